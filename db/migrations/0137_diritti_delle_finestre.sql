-- Tables whose rows give access, checked on the server by the right of the
-- window that edits them, or an administrator's.
--
-- The web accounts and the agents' web logins open the web service to whoever
-- holds them: they are changed only by a session whose rights give the window
-- that edits them ("Utenti Web", the agents' window), or by an administrator,
-- checked on the server as the company's data is. "Utenti Web" opens from the
-- menu of users and rights, whose right is the one its entry follows.

CREATE FUNCTION verifica_diritto_utenti_web() RETURNS void
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT verifica_diritto_componente('FormPrincipale', 'menuUtentiAutorizzazioni', 'gli utenti web');
$$;

CREATE FUNCTION verifica_diritto_agenti() RETURNS void
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT verifica_diritto_componente('FormPrincipale', 'btnAgenti', 'l''accesso web degli agenti');
$$;

CREATE OR REPLACE FUNCTION imposta_password_utente_web(p_nome_utente text, p_digest text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_diritto_utenti_web();
    SELECT verifica_digest_md5(p_digest);
    UPDATE utenti_web SET passwd = p_digest WHERE nome_utente = p_nome_utente RETURNING nome_utente;
$$;

CREATE OR REPLACE FUNCTION imposta_password_agente(p_codice_agente text, p_digest text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_diritto_agenti();
    SELECT verifica_digest_md5(p_digest);
    UPDATE agenti SET password_agente = p_digest WHERE codice_agente = p_codice_agente RETURNING codice_agente;
$$;

-- A table that only one window writes, guarded by that window's right: the
-- trigger's arguments name the form, the component and what is refused.
CREATE FUNCTION protegge_tabella_della_finestra() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM verifica_diritto_componente(TG_ARGV[0], TG_ARGV[1], TG_ARGV[2]);
    RETURN NULL;
END $$;

CREATE TRIGGER tr_protegge_finestra BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON utenti_web
    FOR EACH STATEMENT EXECUTE FUNCTION
    protegge_tabella_della_finestra('FormPrincipale', 'menuUtentiAutorizzazioni', 'gli utenti web');

-- The door rules decide who enters where and when; the terminals' addresses
-- are where the rules and the programming are sent. The rules are written by
-- the areas' window and its wizard, the operators' access groups by the
-- operators' window, the terminals by theirs, their kinds and natures by the
-- company's tables.
CREATE TRIGGER tr_protegge_finestra BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON policies_x_gruppi_accessi
    FOR EACH STATEMENT EXECUTE FUNCTION
    protegge_tabella_della_finestra('FormPrincipale', 'btnAree', 'le regole di accesso');
CREATE TRIGGER tr_protegge_finestra BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON operatori_x_gruppi_accessi
    FOR EACH STATEMENT EXECUTE FUNCTION
    protegge_tabella_della_finestra('FormPrincipale', 'btnAnagraficaOperatori', 'i gruppi di accesso degli operatori');
CREATE TRIGGER tr_protegge_finestra BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON terminali
    FOR EACH STATEMENT EXECUTE FUNCTION
    protegge_tabella_della_finestra('FormPrincipale', 'btnTerminali', 'i terminali');
CREATE TRIGGER tr_protegge_finestra BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON tipologia_terminali_accessi
    FOR EACH STATEMENT EXECUTE FUNCTION
    protegge_tabella_della_finestra('FormPrincipale', 'btnAnagraficaAzienda', 'i tipi di terminale');
CREATE TRIGGER tr_protegge_finestra BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON natura_terminali
    FOR EACH STATEMENT EXECUTE FUNCTION
    protegge_tabella_della_finestra('FormPrincipale', 'btnAnagraficaAzienda', 'la natura dei terminali');

-- The rest of an agent's row stays the work of the agents' window as before.
CREATE FUNCTION protegge_accesso_web_agente() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    IF (TG_OP = 'INSERT' AND (NEW.nome_utente_agente IS NOT NULL OR NEW.password_agente IS NOT NULL))
       OR (TG_OP = 'UPDATE' AND (NEW.nome_utente_agente IS DISTINCT FROM OLD.nome_utente_agente
                                 OR NEW.password_agente IS DISTINCT FROM OLD.password_agente)) THEN
        PERFORM verifica_diritto_agenti();
    END IF;
    RETURN NEW;
END $$;

CREATE TRIGGER tr_protegge_accesso_web_agente BEFORE INSERT OR UPDATE ON agenti
    FOR EACH ROW EXECUTE FUNCTION protegge_accesso_web_agente();

-- ---------------------------------------------------------------------------
-- Printouts and export workbooks
-- ---------------------------------------------------------------------------

-- A local or customised template replaces the standard one in every user's
-- print (an invoice's bank details among it), and an export workbook is what
-- every run of its query fills: they are the administrators' choice, written
-- through the owner's functions as the standard templates are. The report
-- manager is offered to the system accounts of a station's own settings,
-- which the server cannot see, so the server asks for an administrator.
CREATE FUNCTION inserisci_report_personalizzati(p_report_name text, p_report_body bytea) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('i report');
    INSERT INTO report_personalizzati (report_name, report_body) VALUES (p_report_name, p_report_body)
    RETURNING report_name;
$$;

CREATE FUNCTION modifica_report_personalizzati(p_report_name text, p_report_body bytea) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('i report');
    UPDATE report_personalizzati SET report_body = p_report_body WHERE report_name = p_report_name
    RETURNING report_name;
$$;

CREATE FUNCTION inserisci_report_locali(p_report_name text, p_report_body bytea) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('i report');
    INSERT INTO report_locali (report_name, report_body) VALUES (p_report_name, p_report_body)
    RETURNING report_name;
$$;

CREATE FUNCTION modifica_report_locali(p_report_name text, p_report_body bytea) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('i report');
    UPDATE report_locali SET report_body = p_report_body WHERE report_name = p_report_name
    RETURNING report_name;
$$;

CREATE FUNCTION inserisci_querybuilder_export_templates(p_nome_export text, p_tipo_export text, p_dati_export bytea)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('i modelli di esportazione');
    INSERT INTO querybuilder_export_templates (nome_export, tipo_export, dati_export)
    VALUES (p_nome_export, p_tipo_export, p_dati_export)
    RETURNING nome_export;
$$;

CREATE FUNCTION modifica_querybuilder_export_templates(p_nome_export text, p_tipo_export text, p_dati_export bytea)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('i modelli di esportazione');
    UPDATE querybuilder_export_templates SET dati_export = p_dati_export
     WHERE nome_export = p_nome_export AND COALESCE(tipo_export, '') = p_tipo_export
    RETURNING nome_export;
$$;

CREATE FUNCTION elimina_querybuilder_export_templates(p_nome_export text, p_tipo_export text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('i modelli di esportazione');
    DELETE FROM querybuilder_export_templates
     WHERE nome_export = p_nome_export AND COALESCE(tipo_export, '') = p_tipo_export
    RETURNING nome_export;
$$;

-- ---------------------------------------------------------------------------
-- The database-upgrade lock
-- ---------------------------------------------------------------------------

-- Taken, released and forced only through these, and only by a session that
-- may upgrade the schema (a member of its owner's role): a plain user's row
-- would stop every upgrade, or let one run beside another.
CREATE FUNCTION verifica_chi_aggiorna() RETURNS void
LANGUAGE plpgsql STABLE SET search_path = public, pg_temp AS $$
BEGIN
    IF NOT pg_has_role(session_user, 'kanvatra_proprietario', 'MEMBER') THEN
        RAISE EXCEPTION 'Operazione riservata a chi aggiorna il database: l''utente % non può usare il blocco di aggiornamento',
            session_user USING ERRCODE = 'insufficient_privilege';
    END IF;
END $$;

CREATE FUNCTION prendi_blocco_aggiornamento() RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM verifica_chi_aggiorna();
    -- The unique index on open rows settles two sessions that take it at once.
    INSERT INTO db_update_info (user_name, ip_address, start_datetime)
    SELECT session_user, inet_client_addr(), current_timestamp
     WHERE NOT EXISTS (SELECT 1 FROM db_update_info WHERE finish_datetime IS NULL);
    RETURN FOUND;
EXCEPTION WHEN unique_violation THEN
    RETURN false;
END $$;

CREATE FUNCTION rilascia_blocco_aggiornamento() RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_chiusi integer;
BEGIN
    PERFORM verifica_chi_aggiorna();
    UPDATE db_update_info SET finish_datetime = current_timestamp
     WHERE finish_datetime IS NULL AND user_name = session_user;
    GET DIAGNOSTICS v_chiusi = ROW_COUNT;
    RETURN v_chiusi;
END $$;

-- Another session's lock is forced only once it is older than the program
-- allows (30 minutes), by the server's clock.
CREATE FUNCTION forza_sblocco_aggiornamento() RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_chiusi integer;
BEGIN
    PERFORM verifica_chi_aggiorna();
    UPDATE db_update_info SET finish_datetime = start_datetime
     WHERE finish_datetime IS NULL AND start_datetime <= localtimestamp - interval '30 minutes';
    GET DIAGNOSTICS v_chiusi = ROW_COUNT;
    RETURN v_chiusi;
END $$;

DELETE FROM tabelle_scritte_dal_programma WHERE tabella = 'public.db_update_info';

DELETE FROM tabelle_scritte_dal_programma
 WHERE tabella IN ('public.report_locali', 'public.report_personalizzati', 'public.querybuilder_export_templates');
SELECT concedi_diritti_utenti();

INSERT INTO db_info (versione) VALUES ('0.0.137');
