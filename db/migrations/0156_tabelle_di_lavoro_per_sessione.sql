-- The planning's working tables keep each session's rows to that session.
-- They told sessions apart only by id_sessione (the backend's pid, visible
-- to everyone in pg_stat_activity), and every program user may write them:
-- one buyer deleted or forged another's requirements while that one was
-- reading them. Row-level security now gives a program user the rows of
-- his own session only, for reading and for writing; the emptying of the
-- rows of sessions that are gone runs with the owner's rights.

DO $$
DECLARE
    v_tabella regclass;
BEGIN
    FOREACH v_tabella IN ARRAY ARRAY['public.impegni_e_approvvigionamenti',
                                     'public.acquisti_ordini_clienti_in_pianificazione',
                                     'acq_custom.ordini_clienti_array', 'acq_custom.articoli_in_pianificazione',
                                     'acq_custom.articoli_esplosi_in_pianificazione']::regclass[] LOOP
        EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', v_tabella);
        EXECUTE format('CREATE POLICY della_sessione ON %s USING (id_sessione = pg_backend_pid())'
                       ' WITH CHECK (id_sessione = pg_backend_pid())', v_tabella);
    END LOOP;
END $$;

ALTER FUNCTION acq_custom.svuota_tabella_di_lavoro(text) SECURITY DEFINER SET search_path = public, pg_temp;

INSERT INTO db_info (versione) VALUES ('0.0.156');
