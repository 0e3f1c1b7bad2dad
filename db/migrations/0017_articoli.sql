-- Articles: cloning an article under a new code.
--
-- What follows an article when it is deleted is decided by the keys of
-- 0003/0015 and stays as it is: its own rows (attributes, brands, supplier
-- rows and their prices, sales prices, customer codes, images, attachments,
-- labels, costs, revisions and what hangs from a revision) cascade; documents
-- and production records that name it (orders, delivery notes, invoices, job
-- orders, lots, serial numbers, BOM rows of other articles, another article
-- that names it as compatible) refuse the delete, each with its message in
-- errori_db. Stock movements have no key: the window counts them first.

-- The new article copies the old one's row, its attribute values, its brands
-- and its supplier rows with their price breaks; movements, revisions and
-- documents stay with the old article. The rows are copied whole
-- (jsonb_populate_record over the stored row), so a column added later to
-- one of these tables is copied without touching this function.
--
-- The answer is always one text for the user: the confirmation, or the reason
-- nothing was copied (no new code, no old article, the new code taken).
-- The new code is stored as given: the window has already typed it upper case.
CREATE FUNCTION copiaarticolo(codice_vecchio text, codice_nuovo text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    nuovo jsonb;
BEGIN
    IF codice_nuovo IS NULL OR btrim(codice_nuovo) = '' THEN
        RETURN 'Inserire il Nuovo Codice Articolo';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM articoli WHERE codice_articolo = codice_vecchio) THEN
        RETURN 'Articolo ' || coalesce(codice_vecchio, '') || ' inesistente';
    END IF;
    IF EXISTS (SELECT 1 FROM articoli WHERE codice_articolo = codice_nuovo) THEN
        RETURN 'Articolo ' || codice_nuovo || ' già esistente';
    END IF;

    nuovo := jsonb_build_object('codice_articolo', codice_nuovo);
    BEGIN
        INSERT INTO articoli
        SELECT (jsonb_populate_record(a, nuovo)).* FROM articoli a
        WHERE a.codice_articolo = codice_vecchio;

        INSERT INTO attributi_x_articolo
        SELECT (jsonb_populate_record(x, nuovo)).* FROM attributi_x_articolo x
        WHERE x.codice_articolo = codice_vecchio;

        INSERT INTO marche_x_articolo
        SELECT (jsonb_populate_record(x, nuovo)).* FROM marche_x_articolo x
        WHERE x.codice_articolo = codice_vecchio;

        -- Supplier rows before their price breaks, which refer to them.
        INSERT INTO articoli_x_fornitore
        SELECT (jsonb_populate_record(x, nuovo)).* FROM articoli_x_fornitore x
        WHERE x.codice_articolo = codice_vecchio;

        INSERT INTO listini_x_articoli_fornitore
        SELECT (jsonb_populate_record(x, nuovo)).* FROM listini_x_articoli_fornitore x
        WHERE x.codice_articolo = codice_vecchio;
    EXCEPTION WHEN unique_violation THEN
        -- Another session created the code between the check and the copy.
        RETURN 'Articolo ' || codice_nuovo || ' già esistente';
    END;

    RETURN 'Articolo ' || codice_vecchio || ' copiato in ' || codice_nuovo;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.017');
