-- Data-acquisition tags following their machine.

-- A tag names its machine by code without a reference (an empty text means
-- "no machine"), so the rename and the delete of a machine are carried over
-- here, as the references of the machine's other rows do: a renamed machine
-- keeps its tags, a deleted one leaves them without machine.
CREATE FUNCTION dati_processo.tags_segue_risorsa() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        UPDATE dati_processo.configurazione_acquisizione SET risorsa_tecnologica = ''
         WHERE risorsa_tecnologica = OLD.codice_risorsa_tecnologica;
        RETURN OLD;
    END IF;
    IF NEW.codice_risorsa_tecnologica IS DISTINCT FROM OLD.codice_risorsa_tecnologica THEN
        UPDATE dati_processo.configurazione_acquisizione SET risorsa_tecnologica = NEW.codice_risorsa_tecnologica
         WHERE risorsa_tecnologica = OLD.codice_risorsa_tecnologica;
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER tags_segue_risorsa
    AFTER UPDATE OF codice_risorsa_tecnologica OR DELETE ON risorse_tecnologiche
    FOR EACH ROW EXECUTE FUNCTION dati_processo.tags_segue_risorsa();

INSERT INTO db_info (versione) VALUES ('0.0.031');
