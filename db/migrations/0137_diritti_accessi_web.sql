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

CREATE FUNCTION protegge_utenti_web() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM verifica_diritto_utenti_web();
    RETURN NULL;
END $$;

CREATE TRIGGER tr_protegge_utenti_web BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON utenti_web
    FOR EACH STATEMENT EXECUTE FUNCTION protegge_utenti_web();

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

INSERT INTO db_info (versione) VALUES ('0.0.137');
