-- Numbers of a counter taken a block at a time. Drawing them one by one
-- locks and rewrites the counter row once a number: within one transaction
-- each rewrite leaves a row version the next lock walks past, so a
-- statement numbering many rows grows with the square of their number.
-- get_next_ids gives, in order, the numbers as many calls of get_next_id in
-- a row would give, with one lock and one write; get_next_id is its block
-- of one, so both keep one rule.
CREATE OR REPLACE FUNCTION get_next_ids(p_contatore text, p_anno integer, p_quanti integer) RETURNS bigint[]
LANGUAGE plpgsql AS $$
DECLARE
    v_nome      text := lower(btrim(p_contatore));
    v_colonna   name;
    v_sequenza  regclass;
    v_prec      bigint;
    v_n         bigint;
    v_ultimo    bigint;
    v_righe     bigint;
    v_giri      integer := 0;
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
    IF p_quanti IS NULL OR p_quanti < 0 THEN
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
        -- Only a real integer column other than `anno` is a counter: the
        -- name reaches the dynamic SQL below only after this lookup.
        SELECT a.attname INTO v_colonna
          FROM pg_attribute a
         WHERE a.attrelid = 'public.parametri_contatori'::regclass
           AND a.attname = v_nome
           AND a.attname <> 'anno'
           AND a.attnum > 0
           AND NOT a.attisdropped
           AND a.atttypid IN ('int2'::regtype, 'int4'::regtype, 'int8'::regtype);
    END IF;

    -- Lock the counter row, creating it when missing. The loop only repeats
    -- when the row is deleted by someone else between the insert and the lock.
    LOOP
        v_giri := v_giri + 1;
        IF v_giri > 10 THEN
            RAISE EXCEPTION 'Attenzione: impossibile bloccare il contatore "%" per l''anno %', v_nome, p_anno;
        END IF;
        IF v_colonna IS NOT NULL THEN
            EXECUTE format('SELECT %I FROM public.parametri_contatori WHERE anno = $1 FOR UPDATE', v_colonna)
               INTO v_prec USING p_anno;
            GET DIAGNOSTICS v_righe = ROW_COUNT;
            EXIT WHEN v_righe > 0;
            INSERT INTO public.parametri_contatori (anno) VALUES (p_anno) ON CONFLICT (anno) DO NOTHING;
        ELSE
            SELECT ultimo INTO v_prec FROM public.contatori WHERE nome = v_nome AND anno = p_anno FOR UPDATE;
            EXIT WHEN FOUND;
            INSERT INTO public.contatori (nome, anno, ultimo) VALUES (v_nome, p_anno, 0)
                ON CONFLICT (nome, anno) DO NOTHING;
        END IF;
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

    IF v_colonna IS NOT NULL THEN
        EXECUTE format('UPDATE public.parametri_contatori SET %I = $2 WHERE anno = $1', v_colonna)
            USING p_anno, v_ultimo;
    ELSE
        UPDATE public.contatori SET ultimo = v_ultimo WHERE nome = v_nome AND anno = p_anno;
    END IF;

    IF p_anno = 0 THEN
        RETURN ARRAY(SELECT g FROM generate_series(v_n, v_ultimo) g);
    END IF;
    RETURN ARRAY(SELECT p_anno::bigint * 100000 + g FROM generate_series(v_n, v_ultimo) g);
END;
$$;

CREATE OR REPLACE FUNCTION get_next_id(p_contatore text, p_anno integer) RETURNS bigint
LANGUAGE sql AS $$
    SELECT (public.get_next_ids(p_contatore, p_anno, 1))[1];
$$;

INSERT INTO db_info (versione) VALUES ('0.0.119');
