-- A detected non-conformity whose disposition was executed stays while its
-- "702" movements do, whichever command deletes it: the report's window
-- refuses it with its own message, and so does the server for the work
-- records and the incoming notes that delete their detected rows.
CREATE FUNCTION rifiuta_nc_trattata_eliminata() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM rapporti_nc_disposizioni x WHERE x.id_nc_rilevata = OLD.id_nc_rilevata AND x.effettuata) THEN
        RAISE EXCEPTION 'Impossibile eliminare la non conformità n° %: ha una disposizione eseguita, eliminare prima la disposizione',
            OLD.id_nc_rilevata USING ERRCODE = 'restrict_violation';
    END IF;
    RETURN OLD;
END $$;

CREATE TRIGGER tr_rifiuta_nc_trattata_eliminata BEFORE DELETE ON non_conformita_rilevate
    FOR EACH ROW EXECUTE FUNCTION rifiuta_nc_trattata_eliminata();

INSERT INTO db_info (versione) VALUES ('0.0.143');
