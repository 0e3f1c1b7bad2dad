-- 0042_ddt_uscita.sql — server function of the outgoing delivery note.
--
-- if_temp_table_exists: whether the calling session holds a temporary table
-- of that name. The delivery-note window keeps its working rows in the
-- temporary table ddt_uscita_righe_in_corso and creates it only when its
-- session has none; a table of another session, or a permanent table of the
-- same name, does not count.

CREATE OR REPLACE FUNCTION if_temp_table_exists(nome text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT EXISTS (
        SELECT 1
          FROM pg_catalog.pg_class c
         WHERE c.relnamespace = pg_catalog.pg_my_temp_schema()
           AND c.relpersistence = 't'
           AND c.relkind IN ('r', 'p')
           AND c.relname = lower(nome));
$$;

INSERT INTO db_info (versione) VALUES ('0.0.042');
