-- Stock and netting questions of the order-fulfilment workbench: the stock
-- views and the first body of the netting function aggiungisaldo.
--
-- Stock follows the stock rule of the stock windows: movimenti_magazzino
-- itself (FROM ONLY), no phase rows, warehouses flagged determina_giacenza.

-- The stock of each article and revision.
CREATE VIEW vista_saldo_giacenze_magazzino AS
    SELECT m.codice_articolo, m.revisione_articolo, sum(m.quantita_movimento) AS quantita
      FROM ONLY movimenti_magazzino m
      JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino
     WHERE m.fase IS NULL AND g.determina_giacenza
     GROUP BY m.codice_articolo, m.revisione_articolo;

-- The movement quantities of each article, revision and warehouse, to be
-- summed by the reader.
CREATE VIEW disponibilita_magazzino AS
    SELECT m.codice_articolo, m.revisione_articolo, m.codice_magazzino, g.nome_magazzino, m.quantita_movimento
      FROM ONLY movimenti_magazzino m
      JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino
     WHERE m.fase IS NULL AND g.determina_giacenza;

-- Netting rows: per article the stock on hand ("SM", first, dated d1 or
-- today), then supplies (positive) and demands (negative) in date order, each
-- with the article's running balance after it. Tags of this body:
--   SM  stock on hand (revision NULL: the balance is per article)
--   IO  open customer-order lines (states 0, 6, 9), reference the order id
--   AO  open supplier-order lines (states 0, 9), reference the order id
--   AC  open job orders, what is still to be produced, reference the job code
-- Rows dated after d2 are left out (the stock row never is); d1 only dates
-- the stock row, so overdue demands still weigh on the balance. On one date
-- supplies come before demands.
CREATE FUNCTION aggiungisaldo(d1 timestamp, d2 timestamp)
RETURNS TABLE (codice_articolo text, revisione_articolo integer, data timestamp, quantita numeric,
               causale text, riferimento text, codice_magazzino text, saldo numeric)
LANGUAGE sql STABLE AS $$
    WITH movimenti AS (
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
    ),
    nel_periodo AS (
        SELECT * FROM movimenti m WHERE d2 IS NULL OR m.data IS NULL OR m.data <= d2
    ),
    giacenze AS (
        SELECT m.codice_articolo, sum(m.quantita_movimento) AS quantita
          FROM ONLY movimenti_magazzino m
          JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino
         WHERE m.fase IS NULL AND g.determina_giacenza
         GROUP BY m.codice_articolo
    ),
    articoli_coinvolti AS (
        SELECT n.codice_articolo FROM nel_periodo n
        UNION
        SELECT s.codice_articolo FROM giacenze s WHERE s.quantita <> 0
    ),
    righe AS (
        SELECT a.codice_articolo, CAST(NULL AS integer) AS revisione_articolo,
               coalesce(d1, CAST(current_date AS timestamp)) AS data, coalesce(s.quantita, 0) AS quantita,
               'SM'::text AS causale, CAST(NULL AS text) AS riferimento, CAST(NULL AS text) AS codice_magazzino,
               0 AS gruppo
          FROM articoli_coinvolti a
          LEFT JOIN giacenze s ON s.codice_articolo = a.codice_articolo
        UNION ALL
        SELECT n.codice_articolo, n.revisione_articolo, n.data, n.quantita, n.causale, n.riferimento,
               n.codice_magazzino, 1
          FROM nel_periodo n
    ),
    ordinate AS (
        SELECT r.*, row_number() OVER (PARTITION BY r.codice_articolo
                                       ORDER BY r.gruppo, r.data NULLS LAST, r.quantita DESC, r.riferimento)
                    AS posizione
          FROM righe r
    )
    SELECT o.codice_articolo, o.revisione_articolo, o.data, o.quantita, o.causale, o.riferimento,
           o.codice_magazzino,
           sum(o.quantita) OVER (PARTITION BY o.codice_articolo ORDER BY o.posizione) AS saldo
      FROM ordinate o
     ORDER BY o.codice_articolo, o.posizione;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.053');
