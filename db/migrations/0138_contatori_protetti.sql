-- The counters are moved only by the numbering. No program user writes
-- the counters' rows (get_next_id and the planning's alignments do it with
-- the owner's rights); a write of parametri_contatori, the company window's,
-- asks the right to change the company's data, as its parameters do; a block
-- of numbers is never larger than a year holds; and a key past the range of
-- its sequence is refused instead of moving the sequence to its end.

DELETE FROM tabelle_scritte_dal_programma WHERE tabella = 'public.contatori';

CREATE TRIGGER tr_protegge_azienda BEFORE INSERT OR UPDATE OR DELETE ON parametri_contatori
    FOR EACH STATEMENT EXECUTE FUNCTION protegge_parametri_azienda();

-- The planning's simulation starts the provisional tickets from the real
-- counter, and its confirmation moves the real counter past the tickets it
-- kept (never back): both only follow the numbering, so anyone who plans may.
CREATE FUNCTION allinea_contatore_bolle_provvisorie(p_anno integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM anni_contatori WHERE anno = p_anno) THEN
        PERFORM contatore_imposta('id_bolla_lavoro_pro', p_anno, contatore_ultimo('id_bolla_lavoro', p_anno));
    END IF;
END $$;

CREATE FUNCTION allinea_contatore_bolle(p_anno integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_ultimo integer := contatore_ultimo('id_bolla_lavoro', p_anno);
    v_tenute integer;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM anni_contatori WHERE anno = p_anno) THEN
        RETURN;
    END IF;
    SELECT CAST(substr(max(codice_bolla_lavoro), 5) AS integer) INTO v_tenute
      FROM bolle_di_lavoro
     WHERE substr(codice_bolla_lavoro, 1, 4) = CAST(p_anno AS text) AND substr(codice_bolla_lavoro, 5) ~ '^[0-9]{1,9}$';
    IF v_tenute > v_ultimo THEN
        PERFORM contatore_imposta('id_bolla_lavoro', p_anno, v_tenute);
    END IF;
END $$;

CREATE OR REPLACE FUNCTION get_next_ids(p_contatore text, p_anno integer, p_quanti integer) RETURNS bigint[]
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_nome      text := lower(btrim(p_contatore));
    v_sequenza  regclass;
    v_prec      bigint;
    v_n         bigint;
    v_ultimo    bigint;
    v_giri      integer := 0;
    v_numeri    bigint[];
BEGIN
    IF v_nome IS NULL OR v_nome = '' THEN
        RAISE EXCEPTION 'Attenzione: non è stato indicato il nome del contatore'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF v_nome !~ '^[a-z_][a-z0-9_]*$' THEN
        RAISE EXCEPTION 'Attenzione: nome del contatore non valido: "%"', v_nome
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF p_anno IS NULL OR (p_anno <> 0 AND p_anno NOT BETWEEN 1900 AND 2199) THEN
        RAISE EXCEPTION 'Attenzione: l''anno % non è valido per il contatore "%" (ammessi 0 oppure da 1900 a 2199)',
            coalesce(p_anno::text, 'NULL'), v_nome
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    -- A year holds 99999 numbers: no block is larger.
    IF p_quanti IS NULL OR p_quanti < 0 OR p_quanti > 99999 THEN
        RAISE EXCEPTION 'Attenzione: quantità di numeri non valida per il contatore "%": %',
            v_nome, coalesce(p_quanti::text, 'NULL')
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF p_quanti = 0 THEN
        RETURN ARRAY[]::bigint[];
    END IF;

    IF p_anno = 0 THEN
        SELECT c.oid::regclass INTO v_sequenza
          FROM pg_class c
         WHERE c.relname = v_nome || '_seq'
           AND c.relkind = 'S'
           AND c.relnamespace = 'public'::regnamespace;
        IF v_sequenza IS NOT NULL THEN
            DELETE FROM public.contatori WHERE nome = v_nome AND anno = 0 RETURNING ultimo INTO v_prec;
            IF v_prec > 0 THEN
                EXECUTE format('SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM %s',
                               v_sequenza)
                   INTO v_n;
                IF v_prec >= v_n THEN
                    PERFORM setval(v_sequenza, v_prec);
                END IF;
            END IF;
            RETURN ARRAY(SELECT nextval(v_sequenza) FROM generate_series(1, p_quanti) ORDER BY 1);
        END IF;
    ELSE
        -- A counter shown by parametri_contatori lists its year there.
        IF v_nome = ANY (public.contatori_annuali_in_colonna())
           AND NOT EXISTS (SELECT 1 FROM public.anni_contatori WHERE anno = p_anno) THEN
            INSERT INTO public.anni_contatori (anno) VALUES (p_anno) ON CONFLICT (anno) DO NOTHING;
        END IF;
        IF public.contatore_ammette_lacune(v_nome) THEN
            PERFORM public.contatore_applica_da_impostare(v_nome, p_anno);
            v_sequenza := public.contatore_sequenza(v_nome, p_anno, true);
            -- A block that would pass the year's last number is refused
            -- whole. Two sessions reaching the end at once: the one left
            -- short gets the sequence's own refusal (errori_db gives its text).
            EXECUTE format('SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM %s', v_sequenza)
               INTO v_prec;
            IF v_prec + p_quanti > 99999 THEN
                RAISE EXCEPTION 'Attenzione: il contatore "%" per l''anno % ha raggiunto il numero massimo (99999)',
                    v_nome, p_anno
                    USING ERRCODE = 'numeric_value_out_of_range';
            END IF;
            v_numeri := ARRAY(SELECT nextval(v_sequenza) FROM generate_series(1, p_quanti) ORDER BY 1);
            RETURN ARRAY(SELECT p_anno::bigint * 100000 + g FROM unnest(v_numeri) g ORDER BY g);
        END IF;
    END IF;

    -- Lock the counter row, creating it when missing. The loop only repeats
    -- when the row is deleted by someone else between the insert and the lock.
    LOOP
        v_giri := v_giri + 1;
        IF v_giri > 10 THEN
            RAISE EXCEPTION 'Attenzione: impossibile bloccare il contatore "%" per l''anno %', v_nome, p_anno;
        END IF;
        SELECT ultimo INTO v_prec FROM public.contatori WHERE nome = v_nome AND anno = p_anno FOR UPDATE;
        EXIT WHEN FOUND;
        INSERT INTO public.contatori (nome, anno, ultimo) VALUES (v_nome, p_anno, 0)
            ON CONFLICT (nome, anno) DO NOTHING;
    END LOOP;

    v_n := coalesce(v_prec, 0) + 1;
    IF v_n < 1 THEN
        RAISE EXCEPTION 'Attenzione: il contatore "%" per l''anno % contiene un valore non valido (%)',
            v_nome, p_anno, v_prec
            USING ERRCODE = 'numeric_value_out_of_range';
    END IF;
    v_ultimo := v_n + p_quanti - 1;
    IF p_anno <> 0 AND v_ultimo > 99999 THEN
        RAISE EXCEPTION 'Attenzione: il contatore "%" per l''anno % ha raggiunto il numero massimo (99999)',
            v_nome, p_anno
            USING ERRCODE = 'numeric_value_out_of_range';
    END IF;

    UPDATE public.contatori SET ultimo = v_ultimo WHERE nome = v_nome AND anno = p_anno;

    IF p_anno = 0 THEN
        RETURN ARRAY(SELECT g FROM generate_series(v_n, v_ultimo) g);
    END IF;
    RETURN ARRAY(SELECT p_anno::bigint * 100000 + g FROM generate_series(v_n, v_ultimo) g);
END;
$$;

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
