-- The schema's owner and the program users' rights.
--
-- Every object of the program's schemas belongs to kanvatra_proprietario, a
-- role nobody logs in as: migrations from here on run as that role (the
-- migration mechanism sets it for each file), and only its default
-- privileges hand rights to the objects they create. The program users'
-- group kanvatra_utenti gets what the program does and nothing more: no
-- TRUNCATE, TRIGGER or REFERENCES, no CREATE on a schema, so no user can
-- plant a trigger or a function that someone else's session would run.
-- Users, groups, memberships and component rights are written only through
-- the functions below, which refuse anyone but an administrator; nobody in
-- the group can read the users' password verifiers.

-- Roles belong to the cluster: another database may have made them already,
-- or be making them at this moment.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kanvatra_proprietario') THEN
        CREATE ROLE kanvatra_proprietario NOLOGIN;
    END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;
END $$;

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kanvatra_utenti') THEN
        CREATE ROLE kanvatra_utenti NOLOGIN;
    END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;
END $$;

DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kanvatra_proprietario'
                  AND (rolcanlogin OR rolsuper OR rolcreatedb OR rolcreaterole)) THEN
        ALTER ROLE kanvatra_proprietario NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE;
    END IF;
END $$;

-- ---------------------------------------------------------------------------
-- Administration, checked by the server
-- ---------------------------------------------------------------------------

-- Administrators are the users flagged proprieta_amministrazione and the
-- cluster's superusers (the system accounts). The caller is the login of the
-- session: inside a SECURITY DEFINER function current_user is the owner.
CREATE FUNCTION verifica_amministratore() RETURNS void
LANGUAGE plpgsql STABLE SET search_path = public, pg_temp AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = session_user AND rolsuper)
       AND NOT EXISTS (SELECT 1 FROM utenti_software
                        WHERE nome_utente = session_user AND proprieta_amministrazione) THEN
        RAISE EXCEPTION 'Operazione riservata agli amministratori: l''utente % non può modificare utenti, gruppi e diritti',
            session_user
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END $$;

-- Each write returns the key of the rows it touched, so the caller counts
-- them as it counts the rows of an UPDATE.
CREATE FUNCTION inserisci_utenti_software(p_nome_utente text, p_password text, p_livello integer,
                                          p_nome_completo text, p_id_operatore integer, p_e_mail text,
                                          p_validita date, p_proprieta_amministrazione boolean)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    INSERT INTO utenti_software (nome_utente, password, livello, nome_completo, id_operatore, e_mail, validita,
                                 proprieta_amministrazione)
    VALUES (p_nome_utente, p_password, p_livello, p_nome_completo, p_id_operatore, p_e_mail, p_validita,
            coalesce(p_proprieta_amministrazione, false))
    RETURNING nome_utente;
$$;

-- A NULL password keeps the stored verifier (which nobody can read back).
CREATE FUNCTION modifica_utenti_software(p_vecchio_nome_utente text, p_nome_utente text, p_password text,
                                         p_livello integer, p_nome_completo text, p_id_operatore integer,
                                         p_e_mail text, p_validita date, p_proprieta_amministrazione boolean)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    UPDATE utenti_software
       SET nome_utente = p_nome_utente, password = coalesce(p_password, password), livello = p_livello,
           nome_completo = p_nome_completo, id_operatore = p_id_operatore, e_mail = p_e_mail,
           validita = p_validita, proprieta_amministrazione = coalesce(p_proprieta_amministrazione, false)
     WHERE nome_utente = p_vecchio_nome_utente
    RETURNING nome_utente;
$$;

CREATE FUNCTION togli_scadenza_utenti_software(p_nome_utente text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    UPDATE utenti_software SET validita = NULL WHERE nome_utente = p_nome_utente RETURNING nome_utente;
$$;

CREATE FUNCTION elimina_utenti_software(p_nome_utente text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    DELETE FROM utenti_software WHERE nome_utente = p_nome_utente RETURNING nome_utente;
$$;

CREATE FUNCTION inserisci_gruppi_utenti(p_id_gruppo_utenti integer, p_descrizione_gruppo_utenti text)
RETURNS SETOF integer
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    INSERT INTO gruppi_utenti (id_gruppo_utenti, descrizione_gruppo_utenti)
    VALUES (p_id_gruppo_utenti, p_descrizione_gruppo_utenti)
    RETURNING id_gruppo_utenti;
$$;

CREATE FUNCTION modifica_gruppi_utenti(p_vecchio_id_gruppo_utenti integer, p_id_gruppo_utenti integer,
                                       p_descrizione_gruppo_utenti text)
RETURNS SETOF integer
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    UPDATE gruppi_utenti
       SET id_gruppo_utenti = p_id_gruppo_utenti, descrizione_gruppo_utenti = p_descrizione_gruppo_utenti
     WHERE id_gruppo_utenti = p_vecchio_id_gruppo_utenti
    RETURNING id_gruppo_utenti;
$$;

CREATE FUNCTION elimina_gruppi_utenti(p_id_gruppo_utenti integer) RETURNS SETOF integer
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    DELETE FROM gruppi_utenti WHERE id_gruppo_utenti = p_id_gruppo_utenti RETURNING id_gruppo_utenti;
$$;

-- A membership that is already there is kept as it is.
CREATE FUNCTION inserisci_utenti_x_gruppi_utenti(p_id_gruppo_utenti integer, p_nome_utente text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente)
    VALUES (p_id_gruppo_utenti, p_nome_utente)
    ON CONFLICT DO NOTHING
    RETURNING nome_utente;
$$;

CREATE FUNCTION modifica_utenti_x_gruppi_utenti(p_vecchio_id_gruppo_utenti integer, p_vecchio_nome_utente text,
                                                p_id_gruppo_utenti integer, p_nome_utente text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    UPDATE utenti_x_gruppi_utenti SET id_gruppo_utenti = p_id_gruppo_utenti, nome_utente = p_nome_utente
     WHERE id_gruppo_utenti = p_vecchio_id_gruppo_utenti AND nome_utente = p_vecchio_nome_utente
    RETURNING nome_utente;
$$;

CREATE FUNCTION elimina_utenti_x_gruppi_utenti(p_id_gruppo_utenti integer, p_nome_utente text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    DELETE FROM utenti_x_gruppi_utenti
     WHERE id_gruppo_utenti = p_id_gruppo_utenti AND nome_utente = p_nome_utente
    RETURNING nome_utente;
$$;

-- A new grant takes the column's default for componente_abilitato.
CREATE FUNCTION inserisci_componenti_x_gruppi_utenti(p_nome_componente text, p_id_gruppo_utenti integer,
                                                     p_nome_form text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    INSERT INTO componenti_x_gruppi_utenti (nome_componente, id_gruppo_utenti, nome_form)
    VALUES (p_nome_componente, p_id_gruppo_utenti, p_nome_form)
    RETURNING nome_componente;
$$;

CREATE FUNCTION modifica_componenti_x_gruppi_utenti(p_vecchio_nome_componente text,
                                                    p_vecchio_id_gruppo_utenti integer, p_vecchio_nome_form text,
                                                    p_nome_componente text, p_id_gruppo_utenti integer,
                                                    p_nome_form text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    UPDATE componenti_x_gruppi_utenti
       SET nome_componente = p_nome_componente, id_gruppo_utenti = p_id_gruppo_utenti, nome_form = p_nome_form
     WHERE nome_componente = p_vecchio_nome_componente AND id_gruppo_utenti = p_vecchio_id_gruppo_utenti
       AND nome_form = p_vecchio_nome_form
    RETURNING nome_componente;
$$;

CREATE FUNCTION elimina_componenti_x_gruppi_utenti(p_nome_componente text, p_id_gruppo_utenti integer,
                                                   p_nome_form text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore();
    DELETE FROM componenti_x_gruppi_utenti
     WHERE nome_componente = p_nome_componente AND id_gruppo_utenti = p_id_gruppo_utenti
       AND nome_form = p_nome_form
    RETURNING nome_componente;
$$;

-- ---------------------------------------------------------------------------
-- The program users' rights
-- ---------------------------------------------------------------------------

-- Run by this migration and by the admin tool after every upgrade; the rights
-- it leaves are the whole of what kanvatra_utenti holds in the schemas.
-- Read only: the administration tables (written through the functions
-- above), the protectable components and db_info (written by the
-- migrations); utenti_software without its password column.
CREATE FUNCTION concedi_diritti_utenti() RETURNS void
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    v_schema text;
    v_funzione regprocedure;
    v_colonne text;
BEGIN
    FOR v_schema IN
        SELECT nspname FROM pg_namespace WHERE nspname !~ '^pg_' AND nspname <> 'information_schema'
    LOOP
        EXECUTE format('REVOKE CREATE ON SCHEMA %I FROM PUBLIC', v_schema);
        EXECUTE format('REVOKE ALL ON SCHEMA %I FROM kanvatra_utenti', v_schema);
        EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM kanvatra_utenti', v_schema);
        EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM kanvatra_utenti', v_schema);
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO kanvatra_utenti', v_schema);
        EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO kanvatra_utenti',
                       v_schema);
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
        componenti_x_gruppi_utenti, componenti_managed, db_info FROM kanvatra_utenti;
    SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) INTO v_colonne
      FROM pg_attribute
     WHERE attrelid = 'public.utenti_software'::regclass AND attnum > 0 AND NOT attisdropped
       AND attname <> 'password';
    REVOKE SELECT ON utenti_software FROM kanvatra_utenti;
    EXECUTE format('GRANT SELECT (%s) ON utenti_software TO kanvatra_utenti', v_colonne);
    REVOKE EXECUTE ON FUNCTION concedi_diritti_utenti() FROM PUBLIC, kanvatra_utenti;

    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario GRANT USAGE ON SCHEMAS TO kanvatra_utenti;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario
        GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO kanvatra_utenti;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario
        GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO kanvatra_utenti;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario GRANT EXECUTE ON FUNCTIONS TO kanvatra_utenti;
END $$;

-- ---------------------------------------------------------------------------
-- Every object to the owner; the old wide rights withdrawn
-- ---------------------------------------------------------------------------

DO $$
DECLARE
    v record;
BEGIN
    EXECUTE format('GRANT CREATE, TEMPORARY ON DATABASE %I TO kanvatra_proprietario', current_database());
    EXECUTE format('GRANT TEMPORARY ON DATABASE %I TO kanvatra_utenti', current_database());

    FOR v IN
        SELECT nspname FROM pg_namespace WHERE nspname !~ '^pg_' AND nspname <> 'information_schema'
    LOOP
        EXECUTE format('ALTER SCHEMA %I OWNER TO kanvatra_proprietario', v.nspname);
    END LOOP;

    -- Tables first: their indexes, row types and owned sequences follow them.
    FOR v IN
        SELECT c.oid::regclass AS oggetto, c.relkind
          FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
         WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema'
           AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')
           AND NOT EXISTS (SELECT 1 FROM pg_depend d
                            WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                              AND (d.deptype = 'e'
                                   OR (c.relkind = 'S' AND d.refclassid = 'pg_class'::regclass
                                       AND d.deptype IN ('a', 'i'))))
         ORDER BY c.relkind NOT IN ('r', 'p'), c.oid
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO kanvatra_proprietario',
                       CASE v.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW'
                                      WHEN 'f' THEN 'FOREIGN TABLE' WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END,
                       v.oggetto);
    END LOOP;

    FOR v IN
        SELECT p.oid::regprocedure AS oggetto, p.prokind
          FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema'
           AND NOT EXISTS (SELECT 1 FROM pg_depend d
                            WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e')
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO kanvatra_proprietario',
                       CASE v.prokind WHEN 'a' THEN 'AGGREGATE' ELSE 'ROUTINE' END, v.oggetto);
    END LOOP;

    -- Domains, enums, ranges and composite types of their own (a table's row
    -- type went with the table).
    FOR v IN
        SELECT t.oid::regtype AS oggetto, t.typtype
          FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
         WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema'
           AND (t.typtype IN ('d', 'e', 'r')
                OR (t.typtype = 'c' AND (SELECT relkind FROM pg_class WHERE oid = t.typrelid) = 'c'))
           AND NOT EXISTS (SELECT 1 FROM pg_depend d
                            WHERE d.classid = 'pg_type'::regclass AND d.objid = t.oid AND d.deptype = 'e')
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO kanvatra_proprietario',
                       CASE v.typtype WHEN 'd' THEN 'DOMAIN' ELSE 'TYPE' END, v.oggetto);
    END LOOP;

    -- Default privileges the group had from other roles (the set-up used to
    -- grant it everything on what the migrating role created).
    FOR v IN
        SELECT a.defaclrole::regrole AS ruolo, n.nspname,
               CASE a.defaclobjtype WHEN 'r' THEN 'TABLES' WHEN 'S' THEN 'SEQUENCES' WHEN 'f' THEN 'FUNCTIONS'
                                    WHEN 'T' THEN 'TYPES' WHEN 'n' THEN 'SCHEMAS' END AS oggetti
          FROM pg_default_acl a LEFT JOIN pg_namespace n ON n.oid = a.defaclnamespace
         WHERE a.defaclrole <> 'kanvatra_proprietario'::regrole
           AND EXISTS (SELECT 1 FROM aclexplode(a.defaclacl) e WHERE e.grantee = 'kanvatra_utenti'::regrole)
    LOOP
        EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE %s %s REVOKE ALL ON %s FROM kanvatra_utenti',
                       v.ruolo, CASE WHEN v.nspname IS NULL THEN '' ELSE format('IN SCHEMA %I', v.nspname) END,
                       v.oggetti);
    END LOOP;
END $$;

SELECT concedi_diritti_utenti();

INSERT INTO db_info (versione) VALUES ('0.0.059');
