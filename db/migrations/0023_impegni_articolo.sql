-- Commitments and supplies of one article, in time order, with the
-- availability after each event, and the estimated date of an event.

-- One row per open event of the article, after the stock row:
--   "SM" the stock passed in (quantita = saldo = p_giacenza), always first;
--   "IO" open customer-order lines (states 0 and 9), out;
--   "IC" components of open job orders, the part not yet picked, out;
--   "IL" materials of subcontracting orders not yet settled, out;
--   "AO" open purchase and subcontracting order lines (states 0 and 9), in;
--   "AC" open job orders that make the article, the part not yet produced, in;
--   "IP" internal (make-to-stock) order lines not yet planned, in.
-- quantita is signed (commitments negative); saldo is the stock plus every
-- quantity up to and including the row. Events keep their own date, also
-- when it is past: after the stock row they follow by date, supplies before
-- commitments on the same instant. With a revision, events of that revision
-- and events tied to none (NULL or negative revision) are listed; without
-- one, every event of the article.
CREATE FUNCTION disponibilitaarticolo(p_articolo text, p_revisione integer, p_giacenza numeric)
RETURNS TABLE (
    codice_articolo     text,
    revisione_articolo  integer,
    data                timestamp,
    quantita            numeric,
    causale             text,
    riferimento         varchar(200),
    codice_magazzino    text,
    saldo               numeric
)
LANGUAGE sql STABLE AS $$
    WITH eventi AS (
        SELECT r.revisione_articolo,
               coalesce(r.data_consegna_prevista, o.data_consegna_prevista, o.data_ordine,
                        current_date)::timestamp AS data,
               -r.quantita AS quantita, 'IO'::text AS causale,
               o.id_ordine_cliente::text AS riferimento, r.codice_magazzino
          FROM ordini_clienti_righe r
          JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente
         WHERE r.codice_articolo = p_articolo AND r.stato_riga IN (0, 9) AND r.quantita > 0
        UNION ALL
        SELECT x.revisione_articolo,
               coalesce(c.data_avvio_previsto, c.data_avvio, c.data_consegna_prevista::timestamp,
                        localtimestamp),
               -(x.quantita * c.quantita_totale - coalesce(x.quantita_prelevata, 0)), 'IC',
               c.codice_commessa, x.magazzino_destinazione
          FROM articoli_x_commessa x
          JOIN commesse c ON c.codice_commessa = x.codice_commessa
         WHERE x.codice_articolo = p_articolo AND NOT c.chiusa
           AND x.quantita * c.quantita_totale - coalesce(x.quantita_prelevata, 0) > 0
        UNION ALL
        SELECT m.revisione_articolo,
               coalesce(m.data_consegna, o.data_invio_merce, o.data_consegna_prevista, o.data_ordine,
                        current_date)::timestamp,
               -(coalesce(m.qta_conto_lavoro, 0) - m.quantita_scaricata), 'IL',
               o.id_ordine_fornitore::text, m.magazzino_conto_lavoro
          FROM articoli_x_conto_lavoro m
          JOIN ordini_fornitori o ON o.id_ordine_fornitore = m.id_ordine_fornitore
         WHERE m.codice_articolo = p_articolo AND NOT m.evasa
           AND coalesce(m.qta_conto_lavoro, 0) - m.quantita_scaricata > 0
        UNION ALL
        SELECT r.revisione_articolo,
               coalesce(r.data_consegna_prevista, o.data_consegna_prevista::timestamp,
                        o.data_ordine::timestamp, localtimestamp),
               r.quantita, 'AO', o.id_ordine_fornitore::text, NULL::text
          FROM ordini_fornitori_righe r
          JOIN ordini_fornitori o ON o.id_ordine_fornitore = r.id_ordine_fornitore
         WHERE r.codice_articolo = p_articolo AND r.stato_riga IN (0, 9) AND r.quantita > 0
        UNION ALL
        SELECT c.revisione_articolo,
               coalesce(c.data_chiusura_prevista, c.data_consegna_prevista::timestamp, c.data_avvio_previsto,
                        localtimestamp),
               c.quantita_totale - c.quantita_prodotta, 'AC', c.codice_commessa, c.codice_magazzino
          FROM commesse c
         WHERE c.codice_articolo = p_articolo AND NOT c.chiusa AND c.quantita_totale - c.quantita_prodotta > 0
        UNION ALL
        SELECT r.revisione_articolo,
               coalesce(r.data_termine::timestamp, o.data_fine_periodo, localtimestamp),
               r.quantita, 'IP', o.id_ordine_interno::text, r.magazzino_destinazione
          FROM ordini_interni_righe r
          JOIN ordini_interni o ON o.id_ordine_interno = r.id_ordine_interno
         WHERE r.codice_articolo = p_articolo AND NOT r.pianificato AND r.quantita > 0
    ),
    righe AS (
        SELECT 0 AS ordine, p_revisione AS revisione_articolo, localtimestamp AS data,
               coalesce(p_giacenza, 0) AS quantita, 'SM'::text AS causale, NULL::text AS riferimento,
               NULL::text AS codice_magazzino
        UNION ALL
        SELECT 1, e.revisione_articolo, e.data, e.quantita, e.causale, e.riferimento, e.codice_magazzino
          FROM eventi e
         WHERE p_revisione IS NULL OR coalesce(e.revisione_articolo, -1) < 0
            OR e.revisione_articolo = p_revisione
    )
    -- One numbering for the running sum and the order of the rows, so that
    -- rows tied on every key still add up in the order they are listed.
    SELECT p_articolo, n.revisione_articolo, n.data, n.quantita, n.causale, n.riferimento::varchar(200),
           n.codice_magazzino, sum(n.quantita) OVER (ORDER BY n.posizione)
      FROM (SELECT r.*, row_number() OVER (ORDER BY r.ordine, r.data, r.quantita < 0, r.causale,
                                                    r.riferimento) AS posizione
              FROM righe r) n
     ORDER BY n.posizione;
$$;

-- The date an event can be counted on. An event the availability covers
-- (saldo not below zero) keeps its date; an uncovered one waits for a new
-- supply: from its date, or from now when that is already past, plus the lead
-- time of the article's supplier (the main one first, then the quickest;
-- obsolete supplier rows left out), or nothing more without a supplier.
CREATE FUNCTION stimatempoapprovvigionamentoarticolo(p_articolo text, p_revisione integer, p_data timestamp,
                                                     p_saldo numeric)
RETURNS timestamp
LANGUAGE sql STABLE AS $$
    SELECT CASE
               WHEN p_data IS NULL THEN NULL
               WHEN coalesce(p_saldo, 0) >= 0 THEN p_data
               ELSE greatest(p_data, localtimestamp) + make_interval(days => coalesce((
                        SELECT f.lead_time
                          FROM articoli_x_fornitore f
                         WHERE f.codice_articolo = p_articolo AND NOT coalesce(f.obsoleto, false)
                         ORDER BY coalesce(f.principale, false) DESC, f.lead_time NULLS LAST
                         LIMIT 1), 0))
           END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.023');
