-- The netting as before, rows and order unchanged, with less work:
-- - only the partitions with stock or availability are listed before the
--   sort, where the dated rows were grouped once more to list theirs; a
--   partition whose first sorted row is a dated one opens with a stock of
--   nothing;
-- - a partition's stock and availability rows come from its head after the
--   sort, which no longer sorts them;
-- - marked parallel safe, as it only reads: unmarked, it kept every
--   statement that calls it from running in parallel.
CREATE OR REPLACE FUNCTION aggiungisaldo(d1 timestamp, d2 timestamp)
RETURNS TABLE (codice_articolo text, revisione_articolo integer, data timestamp, quantita numeric,
               causale text, riferimento text, codice_magazzino text, saldo numeric)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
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
    -- One head per partition its stock lists (a stock other than nothing,
    -- or warehouses with availability), carrying those warehouses and
    -- quantities in the order their rows take.
    teste AS NOT MATERIALIZED (
        SELECT s.codice_articolo, s.partizione,
               coalesce(sum(s.quantita) FILTER (WHERE s.determina_giacenza), 0) AS giacenza,
               array_agg(s.codice_magazzino ORDER BY s.quantita < 0, s.codice_magazzino)
                   FILTER (WHERE s.determina_disponibilita AND s.quantita <> 0) AS magazzini,
               array_agg(s.quantita ORDER BY s.quantita < 0, s.codice_magazzino)
                   FILTER (WHERE s.determina_disponibilita AND s.quantita <> 0) AS disponibili
          FROM giacenze s
         GROUP BY 1, 2
        HAVING bool_or(s.determina_disponibilita AND s.quantita <> 0)
            OR sum(s.quantita) FILTER (WHERE s.determina_giacenza) <> 0
    ),
    -- The heads and the dated rows, sorted once: the fixed-width keys lead
    -- the sorted rows, where they are read fastest, and a head comes first
    -- in its partition.
    flusso AS NOT MATERIALIZED (
        SELECT t.partizione, 0 AS gruppo, CAST(NULL AS date) AS giorno, CAST(NULL AS boolean) AS negativa,
               CAST(NULL AS timestamp) AS data, CAST(NULL AS integer) AS revisione_articolo, t.codice_articolo,
               t.giacenza AS quantita, CAST(NULL AS text) AS causale, CAST(NULL AS text) AS riferimento,
               CAST(NULL AS text) AS codice_magazzino, t.magazzini, t.disponibili
          FROM teste t
        UNION ALL
        SELECT n.partizione, 2, CAST(n.data AS date), n.quantita < 0, n.data, n.revisione_articolo, n.codice_articolo,
               n.quantita, n.causale, n.riferimento, n.codice_magazzino, NULL, NULL
          FROM nel_periodo n
    ),
    ordinato AS NOT MATERIALIZED (
        SELECT f.* FROM flusso f
         ORDER BY f.codice_articolo, f.partizione, f.gruppo, f.giorno NULLS LAST, f.negativa, f.data, f.causale,
                  f.riferimento, f.codice_magazzino, f.revisione_articolo, f.quantita DESC
    ),
    -- The running sum over the sorted rows: a head's stock, then each dated
    -- row; the availability rows add nothing to it.
    saldi AS NOT MATERIALIZED (
        SELECT o.*, sum(o.quantita) OVER w AS saldo, row_number() OVER w AS posizione
          FROM ordinato o
        WINDOW w AS (PARTITION BY o.codice_articolo, o.partizione
                     ORDER BY o.gruppo, o.giorno NULLS LAST, o.negativa, o.data, o.causale, o.riferimento,
                              o.codice_magazzino, o.revisione_articolo, o.quantita DESC
                     ROWS UNBOUNDED PRECEDING)
    )
    -- Each head opens its partition with the stock row and the availability
    -- rows; a partition without a head opens with a stock of nothing before
    -- its first dated row. Rows tied on the ordering are alike but for the
    -- running sum, which the position keeps in the order it was summed.
    SELECT s.codice_articolo, x.revisione_articolo, x.data, x.quantita, x.causale, x.riferimento, x.codice_magazzino,
           x.saldo
      FROM saldi s
     CROSS JOIN LATERAL (
           SELECT 0 AS parte, nullif(s.partizione, -1) AS revisione_articolo,
                  coalesce(d1, CAST(current_date AS timestamp)) AS data,
                  CASE WHEN s.gruppo = 0 THEN s.quantita ELSE 0 END AS quantita, 'SM'::text AS causale,
                  CAST(NULL AS text) AS riferimento, CAST(NULL AS text) AS codice_magazzino,
                  CASE WHEN s.gruppo = 0 THEN s.saldo ELSE 0 END AS saldo
            WHERE s.gruppo = 0 OR s.posizione = 1
           UNION ALL
           SELECT CAST(u.n AS integer), nullif(s.partizione, -1), coalesce(d1, CAST(current_date AS timestamp)),
                  u.quantita, 'DM', 'DISPONIBILITA', u.codice_magazzino, s.saldo
             FROM unnest(s.magazzini, s.disponibili) WITH ORDINALITY AS u(codice_magazzino, quantita, n)
           UNION ALL
           SELECT 1, s.revisione_articolo, s.data, s.quantita, s.causale, s.riferimento, s.codice_magazzino, s.saldo
            WHERE s.gruppo = 2) x
     ORDER BY s.codice_articolo, s.partizione, s.gruppo, s.giorno NULLS LAST, s.negativa, s.data, s.causale,
              s.riferimento, s.codice_magazzino, s.revisione_articolo, s.quantita DESC, s.posizione, x.parte;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.125');
