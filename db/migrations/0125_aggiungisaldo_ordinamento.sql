-- The netting as before, rows and order unchanged, with less work in its
-- final sort: the sorted rows carry their fixed-width keys first, and the
-- keys constant within the stock and availability rows are compared only
-- among the dated rows. Marked parallel safe, as it only reads: unmarked,
-- it kept every statement that calls it from using the server's idle cores.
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
    ),
    -- The running sum and the rows in one ordering with every column in it,
    -- so that rows tied on it are alike and their order cannot show. The
    -- fixed-width keys lead the sorted rows, where they are read fastest;
    -- the stock and availability rows share their date, reason and
    -- reference, which are compared only among the dated rows.
    ordinate AS NOT MATERIALIZED (
        SELECT r.partizione, r.gruppo, CAST(r.data AS date) AS giorno, r.quantita < 0 AS negativa, r.data,
               r.revisione_articolo, r.codice_articolo, r.quantita, r.causale, r.riferimento, r.codice_magazzino,
               CASE WHEN r.gruppo = 2 THEN r.causale END AS causale_evento,
               CASE WHEN r.gruppo = 2 THEN r.riferimento END AS riferimento_evento
          FROM righe r
         ORDER BY r.codice_articolo, r.partizione, r.gruppo, giorno NULLS LAST, negativa, r.data, causale_evento,
                  riferimento_evento, r.codice_magazzino, r.revisione_articolo, r.quantita DESC
    )
    SELECT r.codice_articolo, CASE WHEN r.gruppo = 2 THEN r.revisione_articolo ELSE nullif(r.partizione, -1) END,
           r.data, r.quantita, r.causale, r.riferimento, r.codice_magazzino,
           sum(CASE WHEN r.causale = 'DM' THEN 0 ELSE r.quantita END)
               OVER (PARTITION BY r.codice_articolo, r.partizione
                     ORDER BY r.gruppo, r.giorno NULLS LAST, r.negativa, r.data,
                              r.causale_evento, r.riferimento_evento,
                              r.codice_magazzino, r.revisione_articolo, r.quantita DESC
                     ROWS UNBOUNDED PRECEDING) AS saldo
      FROM ordinate r
     ORDER BY r.codice_articolo, r.partizione, r.gruppo, r.giorno NULLS LAST, r.negativa, r.data,
              r.causale_evento, r.riferimento_evento,
              r.codice_magazzino, r.revisione_articolo, r.quantita DESC;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.125');
