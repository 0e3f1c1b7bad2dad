-- Purchase planning computes its per-article figures in one statement, the
-- explosion streamed straight into the sums, instead of writing its 370,000
-- rows into a temporary table and reading them back; the detail of the
-- articles shown or dragged is computed when they are.
--
-- The explosion is split in three, each written once: its dated rows and
-- partition heads (no order, no balance), the running balance over them, and
-- the purchase rows over the balance. A reader can ask them for some articles
-- and for the partitions without revision only (the bought articles'): both
-- limits are applied where the rows are read, on the tables' own columns, so
-- that they use the indexes and the planner's estimates hold, and a
-- partition is never cut (its balance stays whole).

-- The explosion's rows before their balance: the netting's own dated rows
-- (IO with its line number, AO, AC, IC, IL, II), the open customer-order
-- lines exploded through the bills of materials (IO-E, with the article
-- ordered), and a head (SM, group 0) for each partition: its stock, or a
-- stock of nothing for a partition that has the netting's dated rows and no
-- stock, as the netting opens it (on request: a reader that only sums the
-- rows leaves them out, as they add nothing to any sum and finding them
-- reads the dated rows and the stock twice). A component reached only
-- through the explosion has none.
CREATE FUNCTION acq_custom.eventi_esplosione(p_articoli text[], p_solo_senza_revisione boolean,
                                             p_con_giacenze_nulle boolean)
RETURNS TABLE (codice_articolo text, partizione integer, gruppo integer, data timestamp, causale text,
               riferimento text, riga integer, articolo_riferimento text, quantita numeric)
LANGUAGE sql STABLE AS $$
    WITH RECURSIVE righe_aperte AS (
        SELECT r.id_ordine_cliente, r.numero_riga, r.codice_articolo, r.revisione_articolo, r.quantita,
               r.data_consegna_prevista
          FROM public.ordini_clienti_righe r
         WHERE r.stato_riga IN (0, 6, 9) AND r.codice_articolo IS NOT NULL
    ),
    -- For some articles, only the bills of materials that lead to them are
    -- opened: those that list one of them, and those that list the article
    -- of such a bill.
    antenate AS (
        SELECT x.id_distinta
          FROM public.articoli_x_distinta_base x
         WHERE x.codice_articolo = ANY (p_articoli)
        UNION
        SELECT x.id_distinta
          FROM antenate a
          JOIN public.distinta_base d ON d.id_distinta = a.id_distinta
          JOIN public.articoli_x_distinta_base x ON x.codice_articolo = d.codice_articolo
                                               AND x.revisione_articolo = d.revisione_articolo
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
           AND (p_articoli IS NULL OR d.id_distinta IN (SELECT a.id_distinta FROM antenate a))
        UNION ALL
        SELECT e.id_ordine_cliente, e.numero_riga, e.articolo_ordinato, e.data_consegna_prevista,
               x.codice_articolo, x.revisione_articolo, e.quantita * coalesce(x.quantita, 0), s.id_distinta,
               e.percorso || e.id_distinta
          FROM esploso e
          JOIN public.articoli_x_distinta_base x ON x.id_distinta = e.id_distinta
          LEFT JOIN public.distinta_base s ON s.codice_articolo = x.codice_articolo
                                          AND s.revisione_articolo = x.revisione_articolo
         WHERE NOT (e.id_distinta = ANY (e.percorso))
           AND (p_articoli IS NULL OR e.id_distinta IN (SELECT a.id_distinta FROM antenate a))
    ),
    netting AS NOT MATERIALIZED (
        SELECT n.codice_articolo, CASE WHEN n.revisione_articolo >= 0 THEN n.revisione_articolo ELSE -1 END
                   AS partizione,
               n.data, n.causale, n.riferimento, n.riga, n.quantita
          FROM public.netting_eventi n
         WHERE (p_articoli IS NULL OR n.codice_articolo = ANY (p_articoli))
           AND (NOT p_solo_senza_revisione OR n.revisione_articolo IS NULL OR n.revisione_articolo < 0)
    ),
    teste AS NOT MATERIALIZED (
        SELECT t.codice_articolo, t.partizione, t.giacenza
          FROM public.netting_teste t
         WHERE (p_articoli IS NULL OR t.codice_articolo = ANY (p_articoli))
           AND (NOT p_solo_senza_revisione OR t.partizione = -1)
    )
    SELECT n.codice_articolo, n.partizione, 2, n.data, n.causale, n.riferimento, n.riga,
           CASE WHEN n.causale = 'IO' THEN n.codice_articolo END, n.quantita
      FROM netting n
    UNION ALL
    SELECT e.codice_articolo, CASE WHEN e.revisione_articolo >= 0 THEN e.revisione_articolo ELSE -1 END, 2,
           CAST(e.data_consegna_prevista AS timestamp), 'IO-E', CAST(e.id_ordine_cliente AS text), e.numero_riga,
           e.articolo_ordinato, -e.quantita
      FROM esploso e
     WHERE e.quantita <> 0
       AND (p_articoli IS NULL OR e.codice_articolo = ANY (p_articoli))
       AND (NOT p_solo_senza_revisione OR e.revisione_articolo IS NULL OR e.revisione_articolo < 0)
    UNION ALL
    SELECT t.codice_articolo, t.partizione, 0, CAST(current_date AS timestamp), 'SM', NULL, NULL, NULL, t.giacenza
      FROM teste t
    UNION ALL
    SELECT p.codice_articolo, p.partizione, 0, CAST(current_date AS timestamp), 'SM', NULL, NULL, NULL, 0
      FROM (SELECT DISTINCT n.codice_articolo, n.partizione FROM netting n) p
     WHERE p_con_giacenze_nulle
       AND NOT EXISTS (SELECT 1 FROM teste t WHERE t.codice_articolo = p.codice_articolo AND t.partizione = p.partizione);
$$;

-- The explosion's rows with their running balance per article and
-- partition, the heads first, as the explosion has always listed them. The
-- partitions are told apart by their bytes (a partition needs only
-- equality, which every collation of the database gives alike): the sort
-- behind the balance compares the article codes by their bytes, not
-- through the locale. The columns a reader leaves unread (the article's
-- and the job order's) are not joined for it.
CREATE FUNCTION acq_custom.esploso_con_disponibilita(p_articoli text[], p_solo_senza_revisione boolean,
                                                     p_con_giacenze_nulle boolean)
RETURNS TABLE (data timestamp, codice_articolo text, revisione_articolo integer, causale text, riferimento text,
               riga_riferimento integer, codice_articolo_riferimento text, quantita numeric,
               disponibilita_residua numeric, proprietario_articolo text, locazione text,
               magazzino_destinazione text)
LANGUAGE sql STABLE AS $$
    SELECT s.data, s.codice_articolo, s.partizione, s.causale, s.riferimento, s.riga,
           CASE WHEN s.causale IN ('IC', 'AC') THEN c.codice_articolo ELSE s.articolo_riferimento END,
           s.quantita, s.disponibilita_residua, a.proprietario_articolo, a.locazione, a.magazzino_destinazione
      FROM (SELECT e.*,
                   sum(e.quantita) OVER (PARTITION BY e.codice_articolo COLLATE "C", e.partizione
                                         ORDER BY e.gruppo, CAST(e.data AS date) NULLS LAST, e.quantita < 0, e.data,
                                                  e.causale, e.riferimento, e.riga, e.quantita DESC
                                         ROWS UNBOUNDED PRECEDING) AS disponibilita_residua
              FROM acq_custom.eventi_esplosione(p_articoli, p_solo_senza_revisione, p_con_giacenze_nulle) e) s
      LEFT JOIN public.commesse c ON s.causale IN ('IC', 'AC') AND c.codice_commessa = s.riferimento
      LEFT JOIN public.articoli a ON a.codice_articolo = s.codice_articolo;
$$;

-- The explosion with availability, rows unchanged, for every article.
CREATE OR REPLACE FUNCTION iea_esploso_ordine_cliente_con_disponibilita()
RETURNS TABLE (data timestamp, codice_articolo text, revisione_articolo integer, causale text, riferimento text,
               riga_riferimento integer, codice_articolo_riferimento text, quantita numeric,
               disponibilita_residua numeric, proprietario_articolo text, locazione text,
               magazzino_destinazione text)
LANGUAGE sql STABLE AS $$
    SELECT * FROM acq_custom.esploso_con_disponibilita(NULL, false, true);
$$;

-- The purchase rows as before, now over the explosion itself (no table of
-- the connection in between), of every bought article or of those listed
-- (the detail shown for them). Each row's kinds are worked out once (OFFSET 0
-- keeps the planner from copying their expressions into every sum that
-- reads them). Whether a row is of a chosen line or of a job order planned
-- for one is looked up in a hash of those few rows: a join let the planner,
-- once the chosen lines were analysed, sort all the explosion's rows again
-- to merge them in.
DROP FUNCTION acq_custom.righe_pianificazione_acquisti(date, boolean);
CREATE FUNCTION acq_custom.righe_pianificazione_acquisti(p_data_limite date,
                                                         p_solo_impegni_ordini_scelti boolean,
                                                         p_articoli text[] DEFAULT NULL,
                                                         p_con_giacenze_nulle boolean DEFAULT true)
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
               t.causale LIKE 'IO%'
                   AND (t.riferimento, t.riga_riferimento) IN (
                       SELECT CAST(s.id_ordine_cliente AS text), s.numero_riga
                         FROM public.acquisti_ordini_clienti_in_pianificazione s
                        WHERE s.id_sessione = pg_backend_pid()) AS scelta,
               t.causale = 'IC' AND t.riferimento IN (SELECT d.codice_commessa FROM dirette d) AS diretta
          FROM acq_custom.esploso_con_disponibilita(p_articoli, true, p_con_giacenze_nulle) t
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

INSERT INTO db_info (versione) VALUES ('0.0.150');
