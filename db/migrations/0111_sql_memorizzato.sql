-- SQL that one user stores and another session runs.
--
-- Stored queries and their links to windows, the replacement queries of the
-- windows, the side registries' statements and the windows' row scripts are
-- run by whoever opens the window that reads them, a superuser's session too.
-- So they are written only by administrators, through the functions below,
-- and what they hold runs as kanvatra_lettura: a role that can read the
-- program's tables and nothing else, none of the server's files or programs,
-- whoever is logged in.

-- Roles belong to the cluster and only a superuser makes them. Every session
-- that applies migrations is a superuser's (nobody else may act as the
-- owner), so this part runs with the session's own rights and the owner
-- takes over again right after it. Another database may have made the role
-- already, or be making it at this moment.
RESET ROLE;

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kanvatra_lettura') THEN
        CREATE ROLE kanvatra_lettura NOLOGIN;
    END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;
END $$;

-- Whatever the role was given by hand, it keeps only what it gets here: no
-- attribute and no membership (pg_read_server_files, pg_write_server_files,
-- pg_execute_server_program or any role that holds them).
DO $$
DECLARE
    v record;
BEGIN
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kanvatra_lettura'
                  AND (rolcanlogin OR rolsuper OR rolcreatedb OR rolcreaterole OR rolreplication OR rolbypassrls)) THEN
        ALTER ROLE kanvatra_lettura NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS;
    END IF;
    FOR v IN
        SELECT m.roleid::regrole AS ruolo FROM pg_auth_members m WHERE m.member = 'kanvatra_lettura'::regrole
    LOOP
        EXECUTE format('REVOKE %s FROM kanvatra_lettura', v.ruolo);
    END LOOP;
END $$;

-- A program user may take the role (SET ROLE asks for membership only). The
-- group does not inherit the role's rights: what the group may read stays
-- what concedi_diritti_utenti grants it, and the role itself never takes the
-- group's rights.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kanvatra_utenti' AND rolinherit) THEN
        ALTER ROLE kanvatra_utenti NOINHERIT;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_auth_members
                    WHERE roleid = 'kanvatra_lettura'::regrole AND member = 'kanvatra_utenti'::regrole) THEN
        GRANT kanvatra_lettura TO kanvatra_utenti;
    END IF;
EXCEPTION WHEN unique_violation THEN
    NULL;
END $$;

SET LOCAL ROLE kanvatra_proprietario;

-- ---------------------------------------------------------------------------
-- Administration, checked by the server
-- ---------------------------------------------------------------------------

-- The one check, with what the caller was about to change in its message.
CREATE FUNCTION verifica_amministratore(p_oggetto text) RETURNS void
LANGUAGE plpgsql STABLE SET search_path = public, pg_temp AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = session_user AND rolsuper)
       AND NOT EXISTS (SELECT 1 FROM utenti_software
                        WHERE nome_utente = session_user AND proprieta_amministrazione) THEN
        RAISE EXCEPTION 'Operazione riservata agli amministratori: l''utente % non può modificare %',
            session_user, p_oggetto
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END $$;

CREATE OR REPLACE FUNCTION verifica_amministratore() RETURNS void
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('utenti, gruppi e diritti');
$$;

-- Each write returns the key of the rows it touched, so the caller counts
-- them as it counts the rows of an UPDATE.

-- Stored queries. Deleting one deletes its links with it.
CREATE FUNCTION inserisci_querybuilder_items(p_querybuilder_name text, p_codice_classe_querybuilder text,
                                             p_sql_text text, p_parameters_text text, p_report bytea)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('le interrogazioni memorizzate');
    INSERT INTO querybuilder_items (querybuilder_name, codice_classe_querybuilder, sql_text, parameters_text, report)
    VALUES (p_querybuilder_name, p_codice_classe_querybuilder, p_sql_text, p_parameters_text, p_report)
    RETURNING querybuilder_name;
$$;

CREATE FUNCTION modifica_querybuilder_items(p_vecchio_querybuilder_name text, p_querybuilder_name text,
                                            p_codice_classe_querybuilder text, p_sql_text text,
                                            p_parameters_text text, p_report bytea)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('le interrogazioni memorizzate');
    UPDATE querybuilder_items
       SET querybuilder_name = p_querybuilder_name, codice_classe_querybuilder = p_codice_classe_querybuilder,
           sql_text = p_sql_text, parameters_text = p_parameters_text, report = p_report
     WHERE querybuilder_name = p_vecchio_querybuilder_name
    RETURNING querybuilder_name;
$$;

CREATE FUNCTION elimina_querybuilder_items(p_querybuilder_name text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('le interrogazioni memorizzate');
    DELETE FROM querybuilder_links WHERE querybuilder_name = p_querybuilder_name;
    DELETE FROM querybuilder_items WHERE querybuilder_name = p_querybuilder_name RETURNING querybuilder_name;
$$;

CREATE FUNCTION inserisci_querybuilder_links(p_querybuilder_name text, p_form_name text, p_caption text,
                                             p_filters_form_link text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('le interrogazioni memorizzate');
    INSERT INTO querybuilder_links (querybuilder_name, form_name, caption, filters_form_link)
    VALUES (p_querybuilder_name, p_form_name, p_caption, p_filters_form_link)
    RETURNING querybuilder_name;
$$;

CREATE FUNCTION modifica_querybuilder_links(p_vecchio_querybuilder_name text, p_vecchio_form_name text,
                                            p_querybuilder_name text, p_form_name text, p_caption text,
                                            p_filters_form_link text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('le interrogazioni memorizzate');
    UPDATE querybuilder_links
       SET querybuilder_name = p_querybuilder_name, form_name = p_form_name, caption = p_caption,
           filters_form_link = p_filters_form_link
     WHERE querybuilder_name = p_vecchio_querybuilder_name AND form_name = p_vecchio_form_name
    RETURNING querybuilder_name;
$$;

CREATE FUNCTION elimina_querybuilder_links(p_querybuilder_name text, p_form_name text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('le interrogazioni memorizzate');
    DELETE FROM querybuilder_links WHERE querybuilder_name = p_querybuilder_name AND form_name = p_form_name
    RETURNING querybuilder_name;
$$;

-- The queries that replace a window's own.
CREATE FUNCTION inserisci_interrogazioni_personalizzate(p_codice_interrogazione text, p_sql_query text,
                                                        p_configurazione_campi text, p_configurazione_stati text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('le interrogazioni personalizzate');
    INSERT INTO interrogazioni_personalizzate (codice_interrogazione, sql_query, configurazione_campi,
                                               configurazione_stati)
    VALUES (p_codice_interrogazione, p_sql_query, p_configurazione_campi, p_configurazione_stati)
    RETURNING codice_interrogazione;
$$;

CREATE FUNCTION modifica_interrogazioni_personalizzate(p_vecchio_codice_interrogazione text,
                                                       p_codice_interrogazione text, p_sql_query text,
                                                       p_configurazione_campi text, p_configurazione_stati text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('le interrogazioni personalizzate');
    UPDATE interrogazioni_personalizzate
       SET codice_interrogazione = p_codice_interrogazione, sql_query = p_sql_query,
           configurazione_campi = p_configurazione_campi, configurazione_stati = p_configurazione_stati
     WHERE codice_interrogazione = p_vecchio_codice_interrogazione
    RETURNING codice_interrogazione;
$$;

CREATE FUNCTION elimina_interrogazioni_personalizzate(p_codice_interrogazione text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('le interrogazioni personalizzate');
    DELETE FROM interrogazioni_personalizzate WHERE codice_interrogazione = p_codice_interrogazione
    RETURNING codice_interrogazione;
$$;

-- The side registries' own statements, columns and filters.
CREATE FUNCTION inserisci_sys_config_kanvatra_spalle(p_nome_form text, p_nome_spalla text, p_sql_query text,
                                                     p_elenco_colonne text, p_elenco_filtri text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('la configurazione dei registri');
    INSERT INTO sys_config_kanvatra_spalle (nome_form, nome_spalla, sql_query, elenco_colonne, elenco_filtri)
    VALUES (p_nome_form, p_nome_spalla, p_sql_query, p_elenco_colonne, p_elenco_filtri)
    RETURNING nome_spalla;
$$;

CREATE FUNCTION modifica_sys_config_kanvatra_spalle(p_vecchio_nome_form text, p_vecchio_nome_spalla text,
                                                    p_nome_form text, p_nome_spalla text, p_sql_query text,
                                                    p_elenco_colonne text, p_elenco_filtri text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('la configurazione dei registri');
    UPDATE sys_config_kanvatra_spalle
       SET nome_form = p_nome_form, nome_spalla = p_nome_spalla, sql_query = p_sql_query,
           elenco_colonne = p_elenco_colonne, elenco_filtri = p_elenco_filtri
     WHERE nome_form = p_vecchio_nome_form AND nome_spalla = p_vecchio_nome_spalla
    RETURNING nome_spalla;
$$;

CREATE FUNCTION elimina_sys_config_kanvatra_spalle(p_nome_form text, p_nome_spalla text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('la configurazione dei registri');
    DELETE FROM sys_config_kanvatra_spalle WHERE nome_form = p_nome_form AND nome_spalla = p_nome_spalla
    RETURNING nome_spalla;
$$;

-- The windows' row scripts. The table has no key: a row is named by all of
-- its values, as read.
CREATE FUNCTION inserisci_kanvatra_custom_functions(p_form_name text, p_form_element text, p_event_name text,
                                                    p_function_priority integer, p_function_body text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('gli script delle finestre');
    INSERT INTO kanvatra_custom_functions (form_name, form_element, event_name, function_priority, function_body)
    VALUES (p_form_name, p_form_element, p_event_name, coalesce(p_function_priority, 0), p_function_body)
    RETURNING form_name;
$$;

CREATE FUNCTION modifica_kanvatra_custom_functions(p_vecchio_form_name text, p_vecchio_form_element text,
                                                   p_vecchio_event_name text, p_vecchio_function_priority integer,
                                                   p_vecchio_function_body text, p_form_name text,
                                                   p_form_element text, p_event_name text,
                                                   p_function_priority integer, p_function_body text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('gli script delle finestre');
    UPDATE kanvatra_custom_functions
       SET form_name = p_form_name, form_element = p_form_element, event_name = p_event_name,
           function_priority = coalesce(p_function_priority, 0), function_body = p_function_body
     WHERE form_name = p_vecchio_form_name AND form_element = p_vecchio_form_element
       AND event_name = p_vecchio_event_name AND function_priority = p_vecchio_function_priority
       AND function_body IS NOT DISTINCT FROM p_vecchio_function_body
    RETURNING form_name;
$$;

CREATE FUNCTION elimina_kanvatra_custom_functions(p_form_name text, p_form_element text, p_event_name text,
                                                  p_function_priority integer, p_function_body text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('gli script delle finestre');
    DELETE FROM kanvatra_custom_functions
     WHERE form_name = p_form_name AND form_element = p_form_element AND event_name = p_event_name
       AND function_priority = p_function_priority AND function_body IS NOT DISTINCT FROM p_function_body
    RETURNING form_name;
$$;

-- ---------------------------------------------------------------------------
-- The program users' rights, and the reading role's
-- ---------------------------------------------------------------------------

-- As before, and: the tables holding SQL or scripts that other sessions run
-- are read only for the group; kanvatra_lettura reads every table and view of
-- the schemas (columns holding a password verifier excepted) and writes
-- nothing. It has no rights on sequences: reading one's value is not a query
-- of the data.
CREATE OR REPLACE FUNCTION concedi_diritti_utenti() RETURNS void
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    v_schema text;
    v_funzione regprocedure;
    v_segreto record;
    v_colonne text;
BEGIN
    FOR v_schema IN
        SELECT nspname FROM pg_namespace WHERE nspname !~ '^pg_' AND nspname <> 'information_schema'
    LOOP
        EXECUTE format('REVOKE CREATE ON SCHEMA %I FROM PUBLIC', v_schema);
        EXECUTE format('REVOKE ALL ON SCHEMA %I FROM kanvatra_utenti, kanvatra_lettura', v_schema);
        EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM kanvatra_utenti, kanvatra_lettura', v_schema);
        EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM kanvatra_utenti, kanvatra_lettura', v_schema);
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO kanvatra_utenti, kanvatra_lettura', v_schema);
        EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO kanvatra_utenti',
                       v_schema);
        EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO kanvatra_lettura', v_schema);
        -- UPDATE: the program sets sequences back (setval) as well as drawing from them.
        EXECUTE format('GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %I TO kanvatra_utenti', v_schema);
    END LOOP;
    -- An extension's functions stay as the extension made them.
    FOR v_funzione IN
        SELECT p.oid::regprocedure
          FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema'
           AND NOT EXISTS (SELECT 1 FROM pg_depend d
                            WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e')
    LOOP
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM kanvatra_utenti', v_funzione);
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO kanvatra_utenti', v_funzione);
    END LOOP;

    REVOKE INSERT, UPDATE, DELETE ON utenti_software, gruppi_utenti, utenti_x_gruppi_utenti,
        componenti_x_gruppi_utenti, componenti_managed, db_info,
        querybuilder_items, querybuilder_links, interrogazioni_personalizzate, sys_config_kanvatra_spalle,
        kanvatra_custom_functions FROM kanvatra_utenti;
    -- Nobody reads a password verifier: such a table is read column by column.
    FOR v_segreto IN
        SELECT s.tabella::regclass AS tabella, s.colonna
          FROM (VALUES ('public.utenti_software', 'password')) AS s (tabella, colonna)
    LOOP
        SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) INTO v_colonne
          FROM pg_attribute
         WHERE attrelid = v_segreto.tabella AND attnum > 0 AND NOT attisdropped AND attname <> v_segreto.colonna;
        EXECUTE format('REVOKE SELECT ON %s FROM kanvatra_utenti, kanvatra_lettura', v_segreto.tabella);
        EXECUTE format('GRANT SELECT (%s) ON %s TO kanvatra_utenti, kanvatra_lettura', v_colonne, v_segreto.tabella);
    END LOOP;
    REVOKE EXECUTE ON FUNCTION concedi_diritti_utenti() FROM PUBLIC, kanvatra_utenti;

    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario
        GRANT USAGE ON SCHEMAS TO kanvatra_utenti, kanvatra_lettura;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario
        GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO kanvatra_utenti;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario GRANT SELECT ON TABLES TO kanvatra_lettura;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario
        GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO kanvatra_utenti;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario GRANT EXECUTE ON FUNCTIONS TO kanvatra_utenti;
END $$;

SELECT concedi_diritti_utenti();

INSERT INTO db_info (versione) VALUES ('0.0.111');
