-- Numbers of a counter taken a block at a time. Drawing them one by one
-- locks and rewrites the counter row once a number: within one transaction
-- each rewrite leaves a row version the next lock walks past, so a
-- statement numbering many rows grows with the square of their number.
-- get_next_ids gives, in order, the numbers as many calls of get_next_id in
-- a row would give, with one lock and one write; get_next_id is its block
-- of one, so both keep one rule.
-- With the owner's rights, as the single number: users draw from counters and
-- sequences, they never write or set them.
CREATE OR REPLACE FUNCTION get_next_ids(p_contatore text, p_anno integer, p_quanti integer) RETURNS bigint[]
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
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
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT (public.get_next_ids(p_contatore, p_anno, 1))[1];
$$;

-- The netting as before, with the stock of each article, revision class
-- and warehouse summed once: the stock row and the availability rows of a
-- partition come from one reading (the availability rows carried along as
-- arrays), where each used to group every movement again. Still one plain
-- statement, so a caller's condition on the article reaches the movements.
CREATE OR REPLACE FUNCTION aggiungisaldo(d1 timestamp, d2 timestamp)
RETURNS TABLE (codice_articolo text, revisione_articolo integer, data timestamp, quantita numeric,
               causale text, riferimento text, codice_magazzino text, saldo numeric)
LANGUAGE sql STABLE AS $$
    WITH eventi AS NOT MATERIALIZED (
        SELECT r.codice_articolo, r.revisione_articolo, CAST(r.data_consegna_prevista AS timestamp) AS data,
               -coalesce(r.quantita, 0) AS quantita, 'IO'::text AS causale,
               CAST(r.id_ordine_cliente AS text) AS riferimento, r.codice_magazzino
          FROM ordini_clienti_righe r
         WHERE r.stato_riga IN (0, 6, 9) AND r.codice_articolo IS NOT NULL
        UNION ALL
        SELECT r.codice_articolo, r.revisione_articolo, r.data_consegna_prevista,
               coalesce(r.quantita, 0), 'AO', CAST(r.id_ordine_fornitore AS text), NULL
          FROM ordini_fornitori_righe r
         WHERE r.stato_riga IN (0, 9) AND r.codice_articolo IS NOT NULL
        UNION ALL
        SELECT c.codice_articolo, c.revisione_articolo,
               coalesce(c.data_chiusura_prevista, CAST(c.data_consegna_prevista AS timestamp)),
               c.quantita_totale - c.quantita_prodotta, 'AC', c.codice_commessa, c.codice_magazzino
          FROM commesse c
         WHERE NOT c.chiusa AND c.quantita_totale > c.quantita_prodotta
           AND c.codice_commessa NOT LIKE 'F%' AND c.codice_commessa NOT LIKE '-%'
        UNION ALL
        SELECT x.codice_articolo, x.revisione_articolo,
               coalesce(c.data_avvio_previsto, c.data_avvio, CAST(c.data_consegna_prevista AS timestamp)),
               -(x.quantita * c.quantita_totale - coalesce(x.quantita_utilizzata, 0)), 'IC',
               c.codice_commessa, x.magazzino_destinazione
          FROM articoli_x_commessa x
          JOIN commesse c ON c.codice_commessa = x.codice_commessa
         WHERE NOT c.chiusa AND c.codice_commessa NOT LIKE 'F%' AND c.codice_commessa NOT LIKE '-%'
           AND x.quantita * c.quantita_totale - coalesce(x.quantita_utilizzata, 0) > 0
        UNION ALL
        SELECT x.codice_articolo, x.revisione_articolo,
               coalesce(c.data_avvio_previsto, c.data_avvio, CAST(c.data_consegna_prevista AS timestamp)),
               -(x.quantita * c.quantita_totale), 'IC', c.codice_commessa, x.magazzino_destinazione
          FROM commesse c
          JOIN articoli a ON a.codice_articolo = c.codice_articolo
          JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo
          JOIN distinta_base d ON d.codice_articolo = c.codice_articolo
                              AND d.revisione_articolo = c.revisione_articolo
          JOIN articoli_x_distinta_base x ON x.id_distinta = d.id_distinta
         WHERE NOT c.chiusa AND k.id_tipo_classe_articolo = 1
           AND c.codice_commessa NOT LIKE 'F%' AND c.codice_commessa NOT LIKE '-%'
           AND x.quantita * c.quantita_totale > 0
           AND NOT EXISTS (SELECT 1 FROM articoli_x_commessa y WHERE y.codice_commessa = c.codice_commessa)
        UNION ALL
        SELECT m.codice_articolo, m.revisione_articolo,
               CAST(coalesce(m.data_consegna, o.data_invio_merce, o.data_consegna_prevista, o.data_ordine,
                             current_date) AS timestamp),
               -(coalesce(m.qta_conto_lavoro, 0) - m.quantita_scaricata), 'IL',
               CAST(o.id_ordine_fornitore AS text), m.magazzino_conto_lavoro
          FROM articoli_x_conto_lavoro m
          JOIN ordini_fornitori o ON o.id_ordine_fornitore = m.id_ordine_fornitore
         WHERE NOT m.evasa AND coalesce(m.qta_conto_lavoro, 0) - m.quantita_scaricata > 0
        UNION ALL
        SELECT r.codice_articolo, r.revisione_articolo,
               coalesce(CAST(r.data_termine AS timestamp), o.data_fine_periodo),
               -r.quantita, 'II', CAST(o.id_ordine_interno AS text), r.magazzino_destinazione
          FROM ordini_interni_righe r
          JOIN ordini_interni o ON o.id_ordine_interno = r.id_ordine_interno
         WHERE NOT r.pianificato AND r.quantita > 0 AND r.codice_articolo IS NOT NULL
    ),
    nel_periodo AS NOT MATERIALIZED (
        SELECT e.*, CASE WHEN e.revisione_articolo >= 0 THEN e.revisione_articolo ELSE -1 END AS partizione
          FROM eventi e
         WHERE d2 IS NULL OR e.data IS NULL OR e.data < CAST(d2 AS date) + 1
    ),
    giacenze AS NOT MATERIALIZED (
        SELECT m.codice_articolo,
               CASE WHEN m.revisione_articolo >= 0 THEN m.revisione_articolo ELSE -1 END AS partizione,
               m.codice_magazzino, g.determina_giacenza OR g.magazzino_working_progress AS determina_giacenza,
               g.determina_disponibilita,
               sum(m.quantita_movimento) AS quantita
          FROM ONLY movimenti_magazzino m
          JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino
         WHERE m.fase IS NULL
           AND (g.determina_giacenza OR g.magazzino_working_progress OR g.determina_disponibilita)
         GROUP BY 1, 2, 3, 4, 5
    ),
    -- The partitions listed: those with events, stock or availability; the
    -- stock read once, each partition carrying its availability rows.
    partizioni AS NOT MATERIALIZED (
        SELECT p.codice_articolo, p.partizione, sum(p.giacenza) AS giacenza, max(p.magazzini) AS magazzini,
               max(p.disponibili) AS disponibili
          FROM (SELECT DISTINCT n.codice_articolo, n.partizione, 0 AS giacenza, true AS elencata,
                       CAST(NULL AS text[]) AS magazzini, CAST(NULL AS numeric[]) AS disponibili
                  FROM nel_periodo n
                UNION ALL
                SELECT s.codice_articolo, s.partizione, sum(s.quantita) FILTER (WHERE s.determina_giacenza),
                       bool_or(s.determina_disponibilita AND s.quantita <> 0),
                       array_agg(s.codice_magazzino) FILTER (WHERE s.determina_disponibilita AND s.quantita <> 0),
                       array_agg(s.quantita) FILTER (WHERE s.determina_disponibilita AND s.quantita <> 0)
                  FROM giacenze s
                 GROUP BY 1, 2) p
         GROUP BY 1, 2
        HAVING bool_or(p.elencata) OR sum(p.giacenza) <> 0
    ),
    righe AS NOT MATERIALIZED (
        SELECT p.codice_articolo, p.partizione, coalesce(d1, CAST(current_date AS timestamp)) AS data, x.quantita,
               x.causale, x.riferimento, x.codice_magazzino, x.gruppo, CAST(NULL AS integer) AS revisione_articolo
          FROM partizioni p
         CROSS JOIN LATERAL (
               SELECT coalesce(p.giacenza, 0) AS quantita, 'SM'::text AS causale, CAST(NULL AS text) AS riferimento,
                      CAST(NULL AS text) AS codice_magazzino, 0 AS gruppo
               UNION ALL
               SELECT u.quantita, 'DM', 'DISPONIBILITA', u.codice_magazzino, 1
                 FROM unnest(p.magazzini, p.disponibili) AS u(codice_magazzino, quantita)) x
        UNION ALL
        SELECT n.codice_articolo, n.partizione, n.data, n.quantita, n.causale, n.riferimento, n.codice_magazzino, 2,
               n.revisione_articolo
          FROM nel_periodo n
    )
    -- One ordering for the running sum and the rows, with every column in
    -- it, so that rows tied on it are alike and their order cannot show.
    SELECT r.codice_articolo, CASE WHEN r.gruppo = 2 THEN r.revisione_articolo ELSE nullif(r.partizione, -1) END,
           r.data, r.quantita, r.causale, r.riferimento, r.codice_magazzino,
           sum(CASE WHEN r.causale = 'DM' THEN 0 ELSE r.quantita END)
               OVER (PARTITION BY r.codice_articolo, r.partizione
                     ORDER BY r.gruppo, CAST(r.data AS date) NULLS LAST, r.quantita < 0, r.data, r.causale,
                              r.riferimento, r.codice_magazzino, r.revisione_articolo, r.quantita DESC
                     ROWS UNBOUNDED PRECEDING) AS saldo
      FROM righe r
     ORDER BY r.codice_articolo, r.partizione, r.gruppo, CAST(r.data AS date) NULLS LAST, r.quantita < 0, r.data,
              r.causale, r.riferimento, r.codice_magazzino, r.revisione_articolo, r.quantita DESC;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.119');
