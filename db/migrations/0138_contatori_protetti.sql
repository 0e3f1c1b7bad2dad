-- The counters are moved only by the numbering. No program user writes
-- the counters' rows (get_next_id and the planning's alignment do it with
-- the owner's rights); a write of parametri_contatori, the company window's,
-- asks the right to change the company's data, as its parameters do (the
-- block of numbers a year holds at most is get_next_ids' own bound, 0136);
-- and a key past the range of its sequence is refused instead of moving the
-- sequence to its end.

DELETE FROM tabelle_scritte_dal_programma WHERE tabella = 'public.contatori';

CREATE TRIGGER tr_protegge_azienda BEFORE INSERT OR UPDATE OR DELETE ON parametri_contatori
    FOR EACH STATEMENT EXECUTE FUNCTION protegge_parametri_azienda();

-- The planning's simulation starts the provisional tickets from the real
-- counter: it only follows the numbering, so anyone who plans may.
CREATE FUNCTION allinea_contatore_bolle_provvisorie(p_anno integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM anni_contatori WHERE anno = p_anno) THEN
        PERFORM contatore_imposta('id_bolla_lavoro_pro', p_anno, contatore_ultimo('id_bolla_lavoro', p_anno));
    END IF;
END $$;

CREATE OR REPLACE FUNCTION allinea_sequenza_chiave() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_id        bigint := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint;
    v_sequenza  regclass;
    v_prossimo  bigint;
    v_massimo   bigint;
    i           integer;
BEGIN
    IF v_id IS NULL THEN
        RETURN NULL;
    END IF;
    FOR i IN 1 .. TG_NARGS - 1 LOOP
        v_sequenza := TG_ARGV[i]::regclass;
        SELECT seqmax INTO v_massimo FROM pg_sequence WHERE seqrelid = v_sequenza;
        IF v_id > v_massimo THEN
            RAISE EXCEPTION 'Attenzione: la chiave % di % supera l''ultimo numero della sua sequenza (%)',
                v_id, TG_TABLE_NAME, v_massimo
                USING ERRCODE = 'numeric_value_out_of_range';
        END IF;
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

INSERT INTO db_info (versione) VALUES ('0.0.138');
