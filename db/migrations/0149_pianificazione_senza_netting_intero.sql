-- Material planning reads stock and supply once, in the form each reader
-- needs, and writes its working rows where nothing waits for the log.
--
-- The netting's sources (the dated demands and supplies, the stock per
-- partition) become two views, read by aggiungisaldo as before and by the
-- purchase explosion, which no longer runs the whole netting (its sort and
-- running balance) only to throw the balance away. The explosion and the
-- purchase rows are plain SQL functions without settings, so that the
-- planner opens them into the statement that reads them, with true
-- estimates, instead of storing their rows first.

-- The dated demands (negative) and supplies (positive) of the netting, one
-- row each, unsorted; a customer-order line carries its line number.
CREATE VIEW netting_eventi AS
        SELECT r.codice_articolo, r.revisione_articolo, CAST(r.data_consegna_prevista AS timestamp) AS data,
               -coalesce(r.quantita, 0) AS quantita, 'IO'::text AS causale,
               CAST(r.id_ordine_cliente AS text) AS riferimento, r.codice_magazzino, r.numero_riga AS riga
          FROM ordini_clienti_righe r
         WHERE r.stato_riga IN (0, 6, 9) AND r.codice_articolo IS NOT NULL
        UNION ALL
        SELECT r.codice_articolo, r.revisione_articolo, r.data_consegna_prevista,
               coalesce(r.quantita, 0), 'AO', CAST(r.id_ordine_fornitore AS text), NULL, NULL
          FROM ordini_fornitori_righe r
         WHERE r.stato_riga IN (0, 9) AND r.codice_articolo IS NOT NULL
        UNION ALL
        SELECT c.codice_articolo, c.revisione_articolo,
               coalesce(c.data_chiusura_prevista, CAST(c.data_consegna_prevista AS timestamp)),
               c.quantita_totale - c.quantita_prodotta, 'AC', c.codice_commessa, c.codice_magazzino, NULL
          FROM commesse c
         WHERE NOT c.chiusa AND c.quantita_totale > c.quantita_prodotta
           AND c.codice_commessa NOT LIKE 'F%' AND c.codice_commessa NOT LIKE '-%'
        UNION ALL
        SELECT x.codice_articolo, x.revisione_articolo,
               coalesce(c.data_avvio_previsto, c.data_avvio, CAST(c.data_consegna_prevista AS timestamp)),
               -(x.quantita * c.quantita_totale - coalesce(x.quantita_utilizzata, 0)), 'IC',
               c.codice_commessa, x.magazzino_destinazione, NULL
          FROM articoli_x_commessa x
          JOIN commesse c ON c.codice_commessa = x.codice_commessa
         WHERE NOT c.chiusa AND c.codice_commessa NOT LIKE 'F%' AND c.codice_commessa NOT LIKE '-%'
           AND x.quantita * c.quantita_totale - coalesce(x.quantita_utilizzata, 0) > 0
        UNION ALL
        SELECT x.codice_articolo, x.revisione_articolo,
               coalesce(c.data_avvio_previsto, c.data_avvio, CAST(c.data_consegna_prevista AS timestamp)),
               -(x.quantita * c.quantita_totale), 'IC', c.codice_commessa, x.magazzino_destinazione, NULL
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
               CAST(o.id_ordine_fornitore AS text), m.magazzino_conto_lavoro, NULL
          FROM articoli_x_conto_lavoro m
          JOIN ordini_fornitori o ON o.id_ordine_fornitore = m.id_ordine_fornitore
         WHERE NOT m.evasa AND coalesce(m.qta_conto_lavoro, 0) - m.quantita_scaricata > 0
        UNION ALL
        SELECT r.codice_articolo, r.revisione_articolo,
               coalesce(CAST(r.data_termine AS timestamp), o.data_fine_periodo),
               -r.quantita, 'II', CAST(o.id_ordine_interno AS text), r.magazzino_destinazione, NULL
          FROM ordini_interni_righe r
          JOIN ordini_interni o ON o.id_ordine_interno = r.id_ordine_interno
         WHERE NOT r.pianificato AND r.quantita > 0 AND r.codice_articolo IS NOT NULL;

-- The stock of each article and revision partition (-1: without revision)
-- whose stock is not nothing or that has availability, with the warehouses
-- of its availability rows and their quantities in the order they are listed.
CREATE VIEW netting_teste AS
    WITH giacenze AS NOT MATERIALIZED (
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
    )
        SELECT s.codice_articolo, s.partizione,
               coalesce(sum(s.quantita) FILTER (WHERE s.determina_giacenza), 0) AS giacenza,
               array_agg(s.codice_magazzino ORDER BY s.quantita < 0, s.codice_magazzino)
                   FILTER (WHERE s.determina_disponibilita AND s.quantita <> 0) AS magazzini,
               array_agg(s.quantita ORDER BY s.quantita < 0, s.codice_magazzino)
                   FILTER (WHERE s.determina_disponibilita AND s.quantita <> 0) AS disponibili
          FROM giacenze s
         GROUP BY 1, 2
        HAVING bool_or(s.determina_disponibilita AND s.quantita <> 0)
            OR sum(s.quantita) FILTER (WHERE s.determina_giacenza) <> 0;

-- The netting as before, rows and order unchanged, its sources read from
-- the views above.
CREATE OR REPLACE FUNCTION aggiungisaldo(d1 timestamp, d2 timestamp)
RETURNS TABLE (codice_articolo text, revisione_articolo integer, data timestamp, quantita numeric,
               causale text, riferimento text, codice_magazzino text, saldo numeric)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    WITH nel_periodo AS NOT MATERIALIZED (
        SELECT e.*, CASE WHEN e.revisione_articolo >= 0 THEN e.revisione_articolo ELSE -1 END AS partizione
          FROM netting_eventi e
         WHERE d2 IS NULL OR e.data IS NULL OR e.data < CAST(d2 AS date) + 1
    ),
    -- The heads and the dated rows, sorted once: the fixed-width keys lead
    -- the sorted rows, where they are read fastest, and a head comes first
    -- in its partition.
    flusso AS NOT MATERIALIZED (
        SELECT t.partizione, 0 AS gruppo, CAST(NULL AS date) AS giorno, CAST(NULL AS boolean) AS negativa,
               CAST(NULL AS timestamp) AS data, CAST(NULL AS integer) AS revisione_articolo, t.codice_articolo,
               t.giacenza AS quantita, CAST(NULL AS text) AS causale, CAST(NULL AS text) AS riferimento,
               CAST(NULL AS text) AS codice_magazzino, t.magazzini, t.disponibili
          FROM netting_teste t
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

-- The explosion with availability, rows unchanged: the netting's own rows
-- (IO with its line number, AO, AC, IC, IL, II, and SM for the stock) come
-- from its sources, not from aggiungisaldo. A partition that the netting
-- opens with a stock of nothing (dated rows without stock) gets that SM row
-- beside its first netting row: being first and of nothing, it changes no
-- balance. The partitions are told apart by their bytes (a partition needs
-- only equality, which every collation of the database gives alike): the
-- sort behind the balance compares the article codes by their bytes, not
-- through the locale. Left without settings so that it is inlined.
CREATE OR REPLACE FUNCTION iea_esploso_ordine_cliente_con_disponibilita()
RETURNS TABLE (data timestamp, codice_articolo text, revisione_articolo integer, causale text, riferimento text,
               riga_riferimento integer, codice_articolo_riferimento text, quantita numeric,
               disponibilita_residua numeric, proprietario_articolo text, locazione text,
               magazzino_destinazione text)
LANGUAGE sql STABLE AS $$
    WITH RECURSIVE righe_aperte AS (
        SELECT r.id_ordine_cliente, r.numero_riga, r.codice_articolo, r.revisione_articolo, r.quantita,
               r.data_consegna_prevista
          FROM public.ordini_clienti_righe r
         WHERE r.stato_riga IN (0, 6, 9) AND r.codice_articolo IS NOT NULL
    ),
    esploso AS (
        SELECT r.id_ordine_cliente, r.numero_riga, r.codice_articolo AS articolo_ordinato,
               r.data_consegna_prevista, x.codice_articolo, x.revisione_articolo,
               coalesce(r.quantita, 0) * coalesce(x.quantita, 0) AS quantita, s.id_distinta,
               ARRAY[d.id_distinta] AS percorso
          FROM righe_aperte r
          JOIN public.distinta_base d ON d.codice_articolo = r.codice_articolo
                                     AND d.revisione_articolo = r.revisione_articolo
          JOIN public.articoli_x_distinta_base x ON x.id_distinta = d.id_distinta
          LEFT JOIN public.distinta_base s ON s.codice_articolo = x.codice_articolo
                                          AND s.revisione_articolo = x.revisione_articolo
         WHERE NOT EXISTS (SELECT 1 FROM public.legami_pianificazione l
                            WHERE l.id_ordine_cliente = r.id_ordine_cliente AND l.numero_riga = r.numero_riga
                              AND l.codice_commessa IS NOT NULL)
        UNION ALL
        SELECT e.id_ordine_cliente, e.numero_riga, e.articolo_ordinato, e.data_consegna_prevista,
               x.codice_articolo, x.revisione_articolo, e.quantita * coalesce(x.quantita, 0), s.id_distinta,
               e.percorso || e.id_distinta
          FROM esploso e
          JOIN public.articoli_x_distinta_base x ON x.id_distinta = e.id_distinta
          LEFT JOIN public.distinta_base s ON s.codice_articolo = x.codice_articolo
                                          AND s.revisione_articolo = x.revisione_articolo
         WHERE NOT (e.id_distinta = ANY (e.percorso))
    ),
    eventi AS (
        SELECT n.codice_articolo, CASE WHEN n.revisione_articolo >= 0 THEN n.revisione_articolo ELSE -1 END AS partizione,
               2 AS gruppo, n.data, n.causale, n.riferimento, n.riga,
               CASE WHEN n.causale = 'IO' THEN n.codice_articolo WHEN n.causale IN ('IC', 'AC') THEN c.codice_articolo END
                   AS articolo_riferimento, n.quantita, true AS netting
          FROM public.netting_eventi n
          LEFT JOIN public.commesse c ON n.causale IN ('IC', 'AC') AND c.codice_commessa = n.riferimento
        UNION ALL
        SELECT e.codice_articolo, CASE WHEN e.revisione_articolo >= 0 THEN e.revisione_articolo ELSE -1 END, 2,
               CAST(e.data_consegna_prevista AS timestamp), 'IO-E', CAST(e.id_ordine_cliente AS text), e.numero_riga,
               e.articolo_ordinato, -e.quantita, false
          FROM esploso e
         WHERE e.quantita <> 0
        UNION ALL
        SELECT t.codice_articolo, t.partizione, 0, CAST(current_date AS timestamp), 'SM', NULL, NULL, NULL,
               t.giacenza, true
          FROM public.netting_teste t
    ),
    saldi AS (
        SELECT e.*, sum(e.quantita) OVER w AS disponibilita_residua,
               count(*) FILTER (WHERE e.netting) OVER w AS netting_prima,
               first_value(e.gruppo) OVER w AS apertura
          FROM eventi e
        WINDOW w AS (PARTITION BY e.codice_articolo COLLATE "C", e.partizione
                     ORDER BY e.gruppo, CAST(e.data AS date) NULLS LAST, e.quantita < 0, e.data,
                              e.causale, e.riferimento, e.riga, e.quantita DESC
                     ROWS UNBOUNDED PRECEDING)
    )
    SELECT x.data, s.codice_articolo, s.partizione, x.causale, x.riferimento, x.riga, x.articolo_riferimento,
           x.quantita, x.disponibilita_residua, a.proprietario_articolo, a.locazione, a.magazzino_destinazione
      FROM saldi s
     CROSS JOIN LATERAL (
           SELECT CAST(current_date AS timestamp) AS data, 'SM'::text AS causale, CAST(NULL AS text) AS riferimento,
                  CAST(NULL AS integer) AS riga, CAST(NULL AS text) AS articolo_riferimento, CAST(0 AS numeric) AS quantita,
                  CAST(0 AS numeric) AS disponibilita_residua
            WHERE s.netting AND s.netting_prima = 1 AND s.apertura = 2
           UNION ALL
           SELECT s.data, s.causale, s.riferimento, s.riga, s.articolo_riferimento, s.quantita, s.disponibilita_residua) x
      LEFT JOIN public.articoli a ON a.codice_articolo = s.codice_articolo;
$$;

ALTER FUNCTION iea_esploso_ordine_cliente_con_disponibilita() RESET ALL;

-- The purchase rows as before, as a plain SQL function: opened into the
-- statement that reads it, with the temporary explosion's own estimates
-- (a PL/pgSQL function was planned at 1,000 rows and returned 340,000). The
-- explosion is a table of the connection, not there when this is created.
-- Its tags are its own, in capitals: "begins with IO" is read without
-- folding case, row by row the cheapest test. Each row's kinds are worked
-- out once (OFFSET 0 keeps the planner from copying their expressions into
-- every sum that reads them).
SET LOCAL check_function_bodies = off;
CREATE OR REPLACE FUNCTION acq_custom.righe_pianificazione_acquisti(p_data_limite date,
                                                                    p_solo_impegni_ordini_scelti boolean)
RETURNS TABLE (data timestamp, codice_articolo text, revisione_articolo integer, causale text, riferimento text,
               riga_riferimento integer, codice_articolo_riferimento text, quantita numeric,
               disponibilita_residua numeric, proprietario_articolo text, locazione text,
               magazzino_destinazione text, in_data boolean, riga_scelta boolean, commessa_diretta boolean,
               giacenza numeric, impegno_diretto_in_data numeric, altri_impegni_in_data numeric,
               approvigionamenti_in_data numeric, impegno_diretto_fuori_data numeric,
               altri_impegni_fuori_data numeric, approvigionamenti_fuori_data numeric, warning boolean,
               warning_order boolean)
LANGUAGE sql STABLE AS $$
    WITH dirette AS (
        SELECT DISTINCT l.codice_commessa
          FROM public.legami_pianificazione l
          JOIN public.legami_pianificazione k ON k.id_ppp = l.id_ppp
          JOIN public.acquisti_ordini_clienti_in_pianificazione a
            ON a.id_sessione = pg_backend_pid() AND a.id_ordine_cliente = k.id_ordine_cliente
           AND a.numero_riga = k.numero_riga
         WHERE l.codice_commessa IS NOT NULL
    ),
    righe AS (
        SELECT t.*, CAST(t.data AS date) <= p_data_limite AS entro, t.causale LIKE 'IO%' AS ordine_cliente,
               (t.causale LIKE 'IO%' AND a.numero_riga IS NOT NULL) AS scelta,
               (t.causale = 'IC' AND d.codice_commessa IS NOT NULL) AS diretta
          FROM esploso_pianificazione_acquisti_temp t
          LEFT JOIN (SELECT CAST(s.id_ordine_cliente AS text) AS ordine, s.numero_riga
                       FROM public.acquisti_ordini_clienti_in_pianificazione s
                      WHERE s.id_sessione = pg_backend_pid()) a
            ON a.ordine = t.riferimento AND a.numero_riga = t.riga_riferimento
          LEFT JOIN dirette d ON d.codice_commessa = t.riferimento
         WHERE t.revisione_articolo < 0
        OFFSET 0
    ),
    filtrate AS (
        SELECT r.*, r.quantita < 0 AND (r.scelta OR r.diretta) AS domanda_diretta,
               r.quantita < 0 AND ((r.ordine_cliente AND NOT r.scelta) OR (r.causale = 'IC' AND NOT r.diretta))
                   AS altra_domanda,
               r.quantita > 0 AND r.causale NOT IN ('IO', 'IO-E', 'SM') AS fornitura
          FROM righe r
         WHERE NOT p_solo_impegni_ordini_scelti OR r.scelta OR NOT (r.ordine_cliente OR r.causale LIKE 'IC%')
        OFFSET 0
    )
    SELECT f.data, f.codice_articolo, f.revisione_articolo, f.causale, f.riferimento, f.riga_riferimento,
           f.codice_articolo_riferimento, f.quantita, f.disponibilita_residua, f.proprietario_articolo, f.locazione,
           f.magazzino_destinazione, f.entro, f.scelta, f.diretta,
           CASE WHEN f.causale = 'SM' THEN f.quantita ELSE 0 END,
           CASE WHEN f.domanda_diretta AND f.entro THEN f.quantita ELSE 0 END,
           CASE WHEN f.altra_domanda AND f.entro AND f.causale <> 'SM' THEN f.quantita ELSE 0 END,
           CASE WHEN f.fornitura AND f.entro THEN f.quantita ELSE 0 END,
           CASE WHEN f.domanda_diretta AND NOT f.entro THEN f.quantita ELSE 0 END,
           CASE WHEN f.altra_domanda AND NOT f.entro THEN f.quantita ELSE 0 END,
           CASE WHEN f.fornitura AND NOT f.entro THEN f.quantita ELSE 0 END,
           f.entro AND f.disponibilita_residua < 0,
           f.causale = 'AO' AND CAST(f.data AS date) <= current_date
      FROM filtrate f;
$$;

RESET check_function_bodies;
ALTER FUNCTION acq_custom.righe_pianificazione_acquisti(date, boolean) RESET ALL;

-- The working tables are refilled at every computation and read right
-- after it: no one needs them after a crash, so they are not logged.
ALTER TABLE impegni_e_approvvigionamenti SET UNLOGGED;

-- The purchase planning's chosen lines are read only beside their
-- explosion rows and their order line, both joined as they stand when read:
-- the reference to the order line checked and locked every chosen line's
-- order line at each computation (25,000 for a month of orders) for nothing
-- a reader needs, and held off the deletion of those lines meanwhile.
ALTER TABLE acquisti_ordini_clienti_in_pianificazione
    DROP CONSTRAINT fk_acquisti_ordini_clienti_in_pianificazione_riga;
DROP INDEX ix_acquisti_ordini_clienti_in_pianificazione_riga;
DELETE FROM errori_db WHERE parola_chiave = '"fk_acquisti_ordini_clienti_in_pianificazione_riga"';
ALTER TABLE acquisti_ordini_clienti_in_pianificazione SET UNLOGGED;

-- The netting rows are read by session and article (one article's detail
-- at each move in the list) or whole per session: a hash of the article
-- finds an article's rows without the sorted tree that each of a
-- computation's 240,000 rows had to be placed in.
DROP INDEX ix_impegni_e_approvvigionamenti_articolo;
CREATE INDEX ix_impegni_e_approvvigionamenti_articolo ON impegni_e_approvvigionamenti USING hash (codice_articolo);

-- Empties the calling session's rows of one working table, and those of
-- sessions that no longer exist: the sessions present in the table are
-- listed once and compared with the sessions alive once, then their rows go
-- in one deletion. Only the five working tables are accepted.
CREATE OR REPLACE FUNCTION acq_custom.svuota_tabella_di_lavoro(p_tabella text)
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_sessioni integer[];
BEGIN
    IF p_tabella NOT IN ('impegni_e_approvvigionamenti', 'acquisti_ordini_clienti_in_pianificazione',
                         'acq_custom.ordini_clienti_array', 'acq_custom.articoli_in_pianificazione',
                         'acq_custom.articoli_esplosi_in_pianificazione') THEN
        RAISE EXCEPTION 'Tabella di lavoro sconosciuta: %', p_tabella USING ERRCODE = 'invalid_parameter_value';
    END IF;
    EXECUTE format('SELECT array_agg(p.id) FROM (SELECT DISTINCT t.id_sessione AS id FROM %s t) p'
                   ' WHERE p.id = pg_backend_pid()'
                   '    OR p.id NOT IN (SELECT s.pid FROM pg_stat_activity s WHERE s.pid IS NOT NULL)', p_tabella)
       INTO v_sessioni;
    IF v_sessioni IS NOT NULL THEN
        EXECUTE format('DELETE FROM %s t WHERE t.id_sessione = ANY ($1)', p_tabella) USING v_sessioni;
    END IF;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.149');
