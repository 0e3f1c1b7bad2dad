-- The counters move only through the numbering and the company window.
-- contatore_imposta, contatore_sequenza and contatore_applica_da_impostare
-- run with the owner's rights and were executable by every program user,
-- who could set the invoice counter to its end, a series back to 0 or
-- create sequences for any year. They are the owner's now: reached from the
-- guarded view's trigger (scrivi_parametri_contatori, behind the company
-- right), from the numbering (get_next_ids) and from the planning's
-- alignment (allinea_contatore_bolle_provvisorie), all running as the owner.
-- A program user's explicit key is one the numbering handed out, so it
-- moves no sequence to the end of its column's range. One call no longer
-- takes a whole series: the series without gaps are drawn one number at a
-- time, the others in blocks no larger than a run needs.

-- The functions only the owner runs, whatever concedi_diritti_utenti grants.
CREATE TABLE funzioni_del_proprietario (
    funzione text NOT NULL,
    CONSTRAINT pk_funzioni_del_proprietario PRIMARY KEY (funzione)
);
INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_funzioni_del_proprietario"', 'Funzione già riservata al proprietario')
ON CONFLICT (parola_chiave) DO NOTHING;

ALTER FUNCTION concedi_diritti_utenti() RENAME TO concedi_diritti_di_base;

CREATE FUNCTION concedi_diritti_utenti() RETURNS void
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    v_funzione regprocedure;
BEGIN
    PERFORM concedi_diritti_di_base();
    FOR v_funzione IN
        SELECT to_regprocedure(funzione) FROM funzioni_del_proprietario WHERE to_regprocedure(funzione) IS NOT NULL
    LOOP
        EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC, kanvatra_utenti, kanvatra_lettura', v_funzione);
    END LOOP;
    REVOKE EXECUTE ON FUNCTION concedi_diritti_utenti() FROM PUBLIC, kanvatra_utenti, kanvatra_lettura;
END $$;

-- The numbering itself, as before, under a name of the owner's; the
-- program's get_next_ids below bounds what one call takes.
ALTER FUNCTION get_next_ids(text, integer, integer) RENAME TO contatore_preleva;

INSERT INTO funzioni_del_proprietario (funzione) VALUES
    ('public.concedi_diritti_di_base()'),
    ('public.contatore_imposta(text, integer, integer)'),
    ('public.contatore_sequenza(text, integer, boolean)'),
    ('public.contatore_applica_da_impostare(text, integer)'),
    ('public.contatore_preleva(text, integer, integer)');

-- A series without gaps (invoices, notes, receipts, DDTs) is drawn one
-- number at a time, as its saves draw it; a series with gaps in blocks of
-- at most 10000 (the planning's tickets of a confirmation, the maintenance
-- plan's job orders), a tenth of what a year holds.
CREATE FUNCTION get_next_ids(p_contatore text, p_anno integer, p_quanti integer) RETURNS bigint[]
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_nome text := lower(btrim(p_contatore));
BEGIN
    IF coalesce(p_anno, 0) <> 0 AND p_quanti > 1 AND v_nome ~ '^[a-z_][a-z0-9_]*$' THEN
        IF NOT contatore_ammette_lacune(v_nome) THEN
            RAISE EXCEPTION 'Attenzione: i numeri del contatore "%" si prendono uno alla volta', v_nome
                USING ERRCODE = 'invalid_parameter_value';
        ELSIF p_quanti > 10000 THEN
            RAISE EXCEPTION 'Attenzione: quantità di numeri non valida per il contatore "%": % (al massimo 10000)',
                v_nome, p_quanti
                USING ERRCODE = 'invalid_parameter_value';
        END IF;
    END IF;
    RETURN contatore_preleva(p_contatore, p_anno, p_quanti);
END;
$$;

-- A key written explicitly moves the sequences past it. A program user's
-- key must be one a sequence of the key has handed out (the credit note
-- numbered in the invoices' series moves the notes' own sequence past it):
-- a key nobody drew, such as 2147483647 written in a transaction that then
-- rolled back, moved the sequence to its end for good (a setval does not
-- roll back) and left every later save "integer out of range". Whoever
-- writes as the owner (loads, the schema's scripts) may write any key up to
-- the end of the column's type, the end itself excluded.
CREATE OR REPLACE FUNCTION allinea_sequenza_chiave() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_id        bigint := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint;
    v_tipo      regtype;
    v_fine      bigint;
    v_sequenza  regclass;
    v_prossimo  bigint;
    v_dati      bigint := 0;
    v_massimo   bigint;
    v_utente    boolean := pg_has_role(session_user, 'kanvatra_utenti', 'MEMBER')
                           AND NOT pg_has_role(session_user, 'kanvatra_proprietario', 'MEMBER');
    i           integer;
BEGIN
    IF v_id IS NULL THEN
        RETURN NULL;
    END IF;
    SELECT a.atttypid::regtype INTO v_tipo FROM pg_attribute a
     WHERE a.attrelid = TG_RELID AND a.attname = TG_ARGV[0] AND NOT a.attisdropped;
    v_fine := CASE v_tipo WHEN 'smallint'::regtype THEN 32767 WHEN 'integer'::regtype THEN 2147483647
                          ELSE 9223372036854775807 END;
    FOR i IN 1 .. TG_NARGS - 1 LOOP
        v_sequenza := TG_ARGV[i]::regclass;
        SELECT least(seqmax, v_fine) INTO v_massimo FROM pg_sequence WHERE seqrelid = v_sequenza;
        IF v_id >= v_massimo THEN
            RAISE EXCEPTION 'Attenzione: la chiave % di % è all''ultimo numero della sua sequenza (%) o oltre',
                v_id, TG_TABLE_NAME, v_massimo
                USING ERRCODE = 'numeric_value_out_of_range';
        END IF;
        EXECUTE format('SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM %s', v_sequenza)
           INTO v_prossimo;
        v_dati := greatest(v_dati, v_prossimo);
    END LOOP;
    IF v_utente AND v_id > v_dati THEN
        RAISE EXCEPTION 'Attenzione: la chiave % di % non è stata assegnata dalla sua numerazione', v_id, TG_TABLE_NAME
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    FOR i IN 1 .. TG_NARGS - 1 LOOP
        v_sequenza := TG_ARGV[i]::regclass;
        EXECUTE format('SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM %s', v_sequenza)
           INTO v_prossimo;
        IF v_id >= v_prossimo THEN
            -- Serialise the writers that move this sequence, so that a lower
            -- setval cannot overtake a higher one.
            PERFORM pg_advisory_xact_lock(1936028483, v_sequenza::oid::integer);
            EXECUTE format('SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM %s', v_sequenza)
               INTO v_prossimo;
            IF v_id >= v_prossimo THEN
                PERFORM setval(v_sequenza, v_id, true);
            END IF;
        END IF;
    END LOOP;
    RETURN NULL;
END;
$$;

SELECT concedi_diritti_utenti();

INSERT INTO db_info (versione) VALUES ('0.0.155');
