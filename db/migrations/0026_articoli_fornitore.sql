-- Supplier articles: the brand "ND" (no brand) is the default of codice_marca
-- in articoli_x_fornitore and listini_x_articoli_fornitore, so it is a fixed
-- row of marche_articoli: always there, never deleted nor renamed.
INSERT INTO marche_articoli (codice_marca, nome_marca) VALUES ('ND', 'Non definita')
    ON CONFLICT (codice_marca) DO NOTHING;

CREATE FUNCTION marche_articoli_nd_fissa() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF OLD.codice_marca = 'ND' AND (TG_OP = 'DELETE' OR NEW.codice_marca IS DISTINCT FROM 'ND') THEN
        RAISE EXCEPTION 'marca_nd_fissa: la marca ND non si elimina e non si rinomina';
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    RETURN NEW;
END;
$$;

CREATE TRIGGER tr_marche_articoli_nd_fissa
    BEFORE UPDATE OF codice_marca OR DELETE ON marche_articoli
    FOR EACH ROW EXECUTE FUNCTION marche_articoli_nd_fissa();

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('marca_nd_fissa', 'La marca ND (non definita) è di sistema: impossibile eliminarla o rinominarla');

INSERT INTO db_info (versione) VALUES ('0.0.026');
