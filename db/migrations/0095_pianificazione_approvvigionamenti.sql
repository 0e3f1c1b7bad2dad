-- 0095_pianificazione_approvvigionamenti.sql — material planning: the
-- requirements and supplies window, purchase planning and periodic reorder
-- planning.
--
-- Working tables per session. The five working tables of 0008 carry the
-- session that wrote a row (id_sessione, the backend's pid), part of every
-- key; every statement, function and stored query of these windows reads and
-- writes only its own session's rows. A computation first empties its table
-- with acq_custom.svuota_tabella_di_lavoro, which also drops the rows of
-- sessions that are gone (a pid no longer in pg_stat_activity), so rows of a
-- closed program do not pile up and a reused pid starts empty.

ALTER TABLE impegni_e_approvvigionamenti
    ADD COLUMN id_sessione integer NOT NULL DEFAULT pg_backend_pid();
DROP INDEX ix_impegni_e_approvvigionamenti_articolo;
CREATE INDEX ix_impegni_e_approvvigionamenti_articolo
    ON impegni_e_approvvigionamenti (id_sessione, codice_articolo, revisione_articolo, data);

ALTER TABLE acquisti_ordini_clienti_in_pianificazione
    ADD COLUMN id_sessione integer NOT NULL DEFAULT pg_backend_pid();
ALTER TABLE acquisti_ordini_clienti_in_pianificazione
    DROP CONSTRAINT pk_acquisti_ordini_clienti_in_pianificazione;
ALTER TABLE acquisti_ordini_clienti_in_pianificazione
    ADD CONSTRAINT pk_acquisti_ordini_clienti_in_pianificazione
        PRIMARY KEY (id_sessione, id_ordine_cliente, numero_riga);
-- The reference to the order line (0015) needs an index of its own now.
CREATE INDEX ix_acquisti_ordini_clienti_in_pianificazione_riga
    ON acquisti_ordini_clienti_in_pianificazione (id_ordine_cliente, numero_riga);

-- id_ordine_cliente stays the first column: the picker inserts with
-- "VALUES (:id_ordine_cliente)" and the session comes from the default.
ALTER TABLE acq_custom.ordini_clienti_array
    ADD COLUMN id_sessione integer NOT NULL DEFAULT pg_backend_pid();
ALTER TABLE acq_custom.ordini_clienti_array DROP CONSTRAINT pk_ordini_clienti_array;
ALTER TABLE acq_custom.ordini_clienti_array
    ADD CONSTRAINT pk_ordini_clienti_array PRIMARY KEY (id_sessione, id_ordine_cliente);
CREATE INDEX ix_ordini_clienti_array_ordine ON acq_custom.ordini_clienti_array (id_ordine_cliente);

ALTER TABLE acq_custom.articoli_in_pianificazione
    ADD COLUMN id_sessione integer NOT NULL DEFAULT pg_backend_pid();
DROP INDEX acq_custom.ix_articoli_in_pianificazione_codice_articolo;
CREATE INDEX ix_articoli_in_pianificazione_codice_articolo
    ON acq_custom.articoli_in_pianificazione (id_sessione, codice_articolo, revisione_articolo);

ALTER TABLE acq_custom.articoli_esplosi_in_pianificazione
    ADD COLUMN id_sessione integer NOT NULL DEFAULT pg_backend_pid();
CREATE INDEX ix_articoli_esplosi_in_pianificazione_sessione
    ON acq_custom.articoli_esplosi_in_pianificazione (id_sessione, codice_articolo, revisione_articolo);

-- Empties the calling session's rows of one working table, and those of
-- sessions that no longer exist. Only the five working tables are accepted.
CREATE OR REPLACE FUNCTION acq_custom.svuota_tabella_di_lavoro(p_tabella text)
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF p_tabella NOT IN ('impegni_e_approvvigionamenti', 'acquisti_ordini_clienti_in_pianificazione',
                         'acq_custom.ordini_clienti_array', 'acq_custom.articoli_in_pianificazione',
                         'acq_custom.articoli_esplosi_in_pianificazione') THEN
        RAISE EXCEPTION 'Tabella di lavoro sconosciuta: %', p_tabella USING ERRCODE = 'invalid_parameter_value';
    END IF;
    EXECUTE format('DELETE FROM %s t WHERE t.id_sessione = pg_backend_pid()'
                   ' OR NOT EXISTS (SELECT 1 FROM pg_stat_activity s WHERE s.pid = t.id_sessione)', p_tabella);
END;
$$;

-- ---------------------------------------------------------------------------
-- Standard time
-- ---------------------------------------------------------------------------

-- Hours per piece of an article revision: its BOM's phase times (stored in
-- minutes, 0033) summed and divided by 60; 0 without a BOM or phases.
CREATE OR REPLACE FUNCTION acq_custom.valorizza_tempo_standard(p_codice_articolo text, p_revisione_articolo integer)
RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT coalesce(sum(f.quantita), 0) / 60
      FROM public.distinta_base d
      JOIN public.attivita_x_distinta_base f ON f.id_distinta = d.id_distinta
     WHERE d.codice_articolo = p_codice_articolo AND d.revisione_articolo = p_revisione_articolo;
$$;

-- ---------------------------------------------------------------------------
-- Bills of materials
-- ---------------------------------------------------------------------------

-- Every article of the given bills of materials, their own articles and the
-- components down to the last level (a component's revision with a BOM is
-- opened too); a stored loop ends the walk. One row per article and revision.
CREATE OR REPLACE FUNCTION esploso_articoli_x_distinte_base(p_distinte integer[])
RETURNS TABLE (codice text, revisione integer)
LANGUAGE sql STABLE AS $$
    WITH RECURSIVE albero AS (
        SELECT d.codice_articolo AS codice, d.revisione_articolo AS revisione, d.id_distinta,
               ARRAY[d.id_distinta] AS percorso
          FROM public.distinta_base d
         WHERE d.id_distinta = ANY (p_distinte)
        UNION ALL
        SELECT x.codice_articolo, x.revisione_articolo, s.id_distinta, a.percorso || s.id_distinta
          FROM albero a
          JOIN public.articoli_x_distinta_base x ON x.id_distinta = a.id_distinta
          LEFT JOIN public.distinta_base s ON s.codice_articolo = x.codice_articolo
                                          AND s.revisione_articolo = x.revisione_articolo
         WHERE a.id_distinta IS NOT NULL AND NOT (a.id_distinta = ANY (a.percorso[1:cardinality(a.percorso) - 1]))
    )
    SELECT DISTINCT codice, revisione FROM albero WHERE codice IS NOT NULL;
$$;

-- ---------------------------------------------------------------------------
-- Stock views
-- ---------------------------------------------------------------------------

-- Stock on hand per article: the movements without phase in warehouses that
-- count for stock.
CREATE OR REPLACE VIEW acq_custom.giacenza_articoli AS
SELECT m.codice_articolo, sum(m.quantita_movimento) AS giacenza
  FROM ONLY public.movimenti_magazzino m
  JOIN public.magazzini g ON g.codice_magazzino = m.codice_magazzino
 WHERE m.fase IS NULL AND g.determina_giacenza
 GROUP BY m.codice_articolo;

-- The same without offcuts: scrap movements and the offcut ("sfridi")
-- warehouses left out.
CREATE OR REPLACE VIEW acq_custom.giacenza_articoli_no_sfrido AS
SELECT m.codice_articolo, sum(m.quantita_movimento) AS giacenza
  FROM ONLY public.movimenti_magazzino m
  JOIN public.magazzini g ON g.codice_magazzino = m.codice_magazzino
 WHERE m.fase IS NULL AND g.determina_giacenza AND NOT coalesce(g.magazzino_sfridi, false)
   AND NOT coalesce(m.scarto, false)
 GROUP BY m.codice_articolo;

-- Dated demands (negative) and supplies (positive) of every article, from
-- the netting over all dates, without the balance rows.
CREATE OR REPLACE VIEW impegni_approvvigionamenti AS
SELECT s.codice_articolo, s.revisione_articolo, s.data, s.quantita, s.causale, s.riferimento, s.codice_magazzino
  FROM aggiungisaldo(NULL, NULL) s
 WHERE s.causale NOT IN ('SM', 'DM');

-- ---------------------------------------------------------------------------
-- Purchase planning
-- ---------------------------------------------------------------------------

-- The netting of bought and made articles with the open customer orders
-- exploded through their bills of materials:
--   IO    an open customer-order line of the article itself (states 0, 6, 9,
--         as the netting), with its line number
--   IO-E  a component need of an open line not yet planned into a job order
--         (no planning link): line quantity times the BOM's quantities down
--         to the last level; a planned line's needs are the job orders' IC rows
--   the netting's SM, AO, AC, IC, IL, II and AP rows as they are
-- disponibilita_residua is the running balance per article and revision
-- partition (stock first, then by day, supplies before demands). Rows of the
-- bought partition carry revision -1 (also the stock rows, which the netting
-- gives without revision), so that a reader selects bought articles with
-- revisione_articolo < 0.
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
        SELECT CAST(r.data_consegna_prevista AS timestamp) AS data, r.codice_articolo, r.revisione_articolo,
               'IO'::text AS causale, CAST(r.id_ordine_cliente AS text) AS riferimento, r.numero_riga AS riga,
               r.codice_articolo AS articolo_riferimento, -coalesce(r.quantita, 0) AS quantita, 2 AS gruppo
          FROM righe_aperte r
        UNION ALL
        SELECT CAST(e.data_consegna_prevista AS timestamp), e.codice_articolo, e.revisione_articolo, 'IO-E',
               CAST(e.id_ordine_cliente AS text), e.numero_riga, e.articolo_ordinato, -e.quantita, 2
          FROM esploso e
         WHERE e.quantita <> 0
        UNION ALL
        SELECT s.data, s.codice_articolo, s.revisione_articolo, s.causale, s.riferimento, NULL,
               CASE WHEN s.causale IN ('IC', 'AC') THEN c.codice_articolo END, s.quantita,
               CASE WHEN s.causale = 'SM' THEN 0 ELSE 2 END
          FROM public.aggiungisaldo(NULL, NULL) s
          LEFT JOIN public.commesse c ON s.causale IN ('IC', 'AC') AND c.codice_commessa = s.riferimento
         WHERE s.causale NOT IN ('IO', 'DM')
    )
    SELECT e.data, e.codice_articolo, CASE WHEN e.revisione_articolo >= 0 THEN e.revisione_articolo ELSE -1 END,
           e.causale, e.riferimento, e.riga,
           e.articolo_riferimento, e.quantita,
           sum(e.quantita) OVER (PARTITION BY e.codice_articolo,
                                              CASE WHEN e.revisione_articolo >= 0 THEN e.revisione_articolo END
                                 ORDER BY e.gruppo, CAST(e.data AS date) NULLS LAST, e.quantita < 0, e.data,
                                          e.causale, e.riferimento, e.riga, e.quantita DESC
                                 ROWS UNBOUNDED PRECEDING),
           a.proprietario_articolo, a.locazione, a.magazzino_destinazione
      FROM eventi e
      LEFT JOIN public.articoli a ON a.codice_articolo = e.codice_articolo;
$$;

-- Planned once per call over every open line: compiling it for JIT costs
-- more than it saves (as for the BOM tree, 0060).
ALTER FUNCTION iea_esploso_ordine_cliente_con_disponibilita() SET jit = off;

-- The requests for quotation of the article not yet followed by a purchase
-- order: a request counts until its supplier has an order with a line of
-- the article dated on or after it. "<id> del <dd/mm/yyyy> (<supplier>)",
-- joined by ", "; NULL when none.
CREATE OR REPLACE FUNCTION get_richieste_offerta_in_corso_articolo(p_codice_articolo text)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT string_agg(q.testo, ', ' ORDER BY q.id_richiesta_offerta_fornitore)
      FROM (SELECT DISTINCT t.id_richiesta_offerta_fornitore,
                   t.id_richiesta_offerta_fornitore || ' del ' || coalesce(to_char(t.data_richiesta_offerta,
                   'DD/MM/YYYY'), '') || ' (' || coalesce(t.codice_soggetto, '') || ')' AS testo
              FROM public.richiesta_offerta_fornitori t
              JOIN public.richiesta_offerta_fornitori_righe r
                ON r.id_richiesta_offerta_fornitore = t.id_richiesta_offerta_fornitore
             WHERE r.codice_articolo = p_codice_articolo
               AND NOT EXISTS (SELECT 1
                                 FROM public.ordini_fornitori o
                                 JOIN public.ordini_fornitori_righe orr
                                   ON orr.id_ordine_fornitore = o.id_ordine_fornitore
                                WHERE o.codice_soggetto = t.codice_soggetto
                                  AND orr.codice_articolo = p_codice_articolo
                                  AND o.data_ordine >= t.data_richiesta_offerta)) q;
$$;

-- The customer orders and lines a job order is planned for: its planning
-- links' id_ppp, then the links of those ids that name an order line;
-- "<order> (<line>)" joined by ", ", NULL when none.
CREATE OR REPLACE FUNCTION get_ordini_legame_commessa(p_codice_commessa text)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT string_agg(DISTINCT o.id_ordine_cliente || ' (' || o.numero_riga || ')', ', ')
      FROM public.legami_pianificazione c
      JOIN public.legami_pianificazione o ON o.id_ppp = c.id_ppp AND o.id_ordine_cliente IS NOT NULL
     WHERE c.codice_commessa = p_codice_commessa;
$$;

-- The customer references (riferimento_cliente) of the orders a job order is
-- planned for (its links, and the job order's own order lines), distinct,
-- joined by ", "; NULL when none.
CREATE OR REPLACE FUNCTION get_riferimenti_cliente_da_commessa(p_codice_commessa text)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT string_agg(DISTINCT oc.riferimento_cliente, ', ')
      FROM (SELECT o.id_ordine_cliente
              FROM public.legami_pianificazione c
              JOIN public.legami_pianificazione o ON o.id_ppp = c.id_ppp AND o.id_ordine_cliente IS NOT NULL
             WHERE c.codice_commessa = p_codice_commessa
            UNION
            SELECT x.id_ordine_cliente FROM public.commesse_x_ordini_cliente x
             WHERE x.codice_commessa = p_codice_commessa) k
      JOIN public.ordini_clienti oc ON oc.id_ordine_cliente = k.id_ordine_cliente
     WHERE coalesce(oc.riferimento_cliente, '') <> '';
$$;

-- ---------------------------------------------------------------------------
-- Periodic reorder planning
-- ---------------------------------------------------------------------------

-- Explodes the session's list to plan into its explosion: livello 0 the
-- articles of the list (quantita and quantita_necessaria the quantity to
-- produce), then each made component (revision 0 or more: only those can
-- become job orders) of a made revision, one level deeper, with
-- quantita = the parent's quantity times the BOM quantity and
-- quantita_necessaria the same plus the BOM's scrap per piece. A component
-- reached through several parents gives one row per path.
CREATE OR REPLACE FUNCTION acq_custom.popola_esploso_articoli_in_pianificazione()
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM acq_custom.svuota_tabella_di_lavoro('acq_custom.articoli_esplosi_in_pianificazione');
    INSERT INTO acq_custom.articoli_esplosi_in_pianificazione
           (codice_articolo, revisione_articolo, quantita, quantita_necessaria, livello)
    WITH RECURSIVE esploso AS (
        SELECT p.codice_articolo, p.revisione_articolo, p.quantita, p.quantita AS quantita_necessaria, 0 AS livello,
               d.id_distinta, ARRAY[]::integer[] AS percorso
          FROM acq_custom.articoli_in_pianificazione p
          LEFT JOIN public.distinta_base d ON d.codice_articolo = p.codice_articolo
                                          AND d.revisione_articolo = p.revisione_articolo
         WHERE p.id_sessione = pg_backend_pid()
        UNION ALL
        SELECT x.codice_articolo, x.revisione_articolo, e.quantita * coalesce(x.quantita, 0),
               e.quantita * (coalesce(x.quantita, 0) + coalesce(x.quantita_sfrido, 0)), e.livello + 1,
               s.id_distinta, e.percorso || e.id_distinta
          FROM esploso e
          JOIN public.articoli_x_distinta_base x ON x.id_distinta = e.id_distinta
          LEFT JOIN public.distinta_base s ON s.codice_articolo = x.codice_articolo
                                          AND s.revisione_articolo = x.revisione_articolo
         WHERE NOT (e.id_distinta = ANY (e.percorso)) AND x.revisione_articolo >= 0
    )
    SELECT codice_articolo, revisione_articolo, quantita, quantita_necessaria, livello FROM esploso;
END;
$$;

-- One job order for the article revision: number from "id_commessa" of the
-- fiscal year, the quantity, start and planned close, confirmed, not
-- launched, in the warehouse of the revision's BOM; one work category per
-- work typology (time 0, open) and the copy of the revision's BOM. Returns
-- the new code. The caller launches it (lot, tickets) in its own unit of
-- work.
CREATE OR REPLACE FUNCTION genera_commessa_per_articolo(p_codice_articolo text, p_revisione_articolo text,
                                                        p_quantita numeric, p_data_inizio date, p_data_fine date)
RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    v_revisione integer := CAST(nullif(btrim(p_revisione_articolo), '') AS integer);
    v_codice text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM public.articoli a WHERE a.codice_articolo = p_codice_articolo) THEN
        RAISE EXCEPTION 'Articolo % inesistente', p_codice_articolo USING ERRCODE = 'no_data_found';
    END IF;
    v_codice := CAST(public.get_next_id('id_commessa', (SELECT anno_esercizio FROM public.parametri_aziendali LIMIT 1))
                     AS text);
    INSERT INTO public.commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,
                                 quantita_prodotta, chiusa, descrizione_commessa, data_avvio_previsto,
                                 data_chiusura_prevista, codice_magazzino, commessa_confermata)
    SELECT v_codice, a.codice_articolo, v_revisione, p_quantita, 0, false, a.descrizione_articolo, p_data_inizio,
           p_data_fine, d.codice_magazzino, true
      FROM public.articoli a
      LEFT JOIN public.distinta_base d ON d.codice_articolo = a.codice_articolo AND d.revisione_articolo = v_revisione
     WHERE a.codice_articolo = p_codice_articolo;
    INSERT INTO public.categorie_lavorazioni_x_commessa (codice_commessa, tempo_standard, tipologia_lavorazione, chiusa)
    SELECT v_codice, 0, t.tipologia_lavorazione, false FROM public.tipologia_lavorazione t;
    PERFORM public.bom_crea_distinta_per_commessa_da_articolo(v_codice, p_codice_articolo, v_revisione);
    RETURN v_codice;
END;
$$;

CREATE OR REPLACE FUNCTION acq_custom.genera_commessa_per_articolo(p_codice_articolo text, p_revisione_articolo text,
                                                                   p_quantita numeric, p_data_inizio date,
                                                                   p_data_fine date)
RETURNS text
LANGUAGE sql AS $$
    SELECT public.genera_commessa_per_articolo(p_codice_articolo, p_revisione_articolo, p_quantita, p_data_inizio,
                                               p_data_fine);
$$;

-- The rows of the connection's purchase explosion
-- (esploso_pianificazione_acquisti_temp, created by the purchase planning
-- window) of bought articles, with the sums the window shows per row, by the
-- limit date (in_data) or after it. A chosen line is one of the session's
-- acquisti_ordini_clienti_in_pianificazione; a direct job order one linked to
-- a chosen line through its planning id; a direct demand a negative IO... row
-- of a chosen line or an IC row of a direct job order. With
-- p_solo_impegni_ordini_scelti only customer-order rows of chosen lines and
-- rows that are neither IO... nor IC... are kept.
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
LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN QUERY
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
        SELECT t.*, CAST(t.data AS date) <= p_data_limite AS entro,
               (t.causale ILIKE 'IO%' AND a.numero_riga IS NOT NULL) AS scelta,
               (t.causale = 'IC' AND d.codice_commessa IS NOT NULL) AS diretta
          FROM esploso_pianificazione_acquisti_temp t
          LEFT JOIN (SELECT CAST(s.id_ordine_cliente AS text) AS ordine, s.numero_riga
                       FROM public.acquisti_ordini_clienti_in_pianificazione s
                      WHERE s.id_sessione = pg_backend_pid()) a
            ON a.ordine = t.riferimento AND a.numero_riga = t.riga_riferimento
          LEFT JOIN dirette d ON d.codice_commessa = t.riferimento
         WHERE t.revisione_articolo < 0
    ),
    filtrate AS (
        SELECT r.*, r.quantita < 0 AND (r.scelta OR r.diretta) AS domanda_diretta,
               r.quantita < 0 AND ((r.causale ILIKE 'IO%' AND NOT r.scelta) OR (r.causale = 'IC' AND NOT r.diretta))
                   AS altra_domanda,
               r.quantita > 0 AND r.causale NOT IN ('IO', 'IO-E', 'SM') AS fornitura
          FROM righe r
         WHERE NOT p_solo_impegni_ordini_scelti OR (r.causale ILIKE 'IO%' AND r.scelta)
            OR NOT (r.causale ILIKE 'IO%' OR r.causale ILIKE 'IC%')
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
END;
$$;

ALTER FUNCTION acq_custom.righe_pianificazione_acquisti(date, boolean) SET jit = off;

-- The purchase explosion of the customer orders the picker chose (the
-- session's acq_custom.ordini_clienti_array): the need of every bought
-- article ("esploso_ordine_per_acquisti_array") or made component
-- ("esploso_ordine_per_acquisti2_array") of their open lines through the
-- bills of materials, beside stock and open supplier-order lines; with
-- solo_mancanti 'SI' only what they do not cover. Stored queries of the query
-- builder with their reports.
INSERT INTO querybuilder_items (querybuilder_name, codice_classe_querybuilder, sql_text, parameters_text, report)
VALUES ('esploso_ordine_per_acquisti_array', 'PIAN', $q$WITH RECURSIVE righe AS (
    SELECT r.id_ordine_cliente, r.codice_articolo, r.revisione_articolo, r.quantita
      FROM ordini_clienti_righe r
      JOIN acq_custom.ordini_clienti_array s
        ON s.id_ordine_cliente = r.id_ordine_cliente AND s.id_sessione = pg_backend_pid()
     WHERE r.stato_riga = 0
),
esploso AS (
    SELECT x.codice_articolo, x.revisione_articolo, coalesce(r.quantita, 0) * coalesce(x.quantita, 0) AS quantita,
           t.id_distinta, ARRAY[d.id_distinta] AS percorso
      FROM righe r
      JOIN distinta_base d ON d.codice_articolo = r.codice_articolo AND d.revisione_articolo = r.revisione_articolo
      JOIN articoli_x_distinta_base x ON x.id_distinta = d.id_distinta
      LEFT JOIN distinta_base t ON t.codice_articolo = x.codice_articolo AND t.revisione_articolo = x.revisione_articolo
    UNION ALL
    SELECT x.codice_articolo, x.revisione_articolo, e.quantita * coalesce(x.quantita, 0), t.id_distinta,
           e.percorso || e.id_distinta
      FROM esploso e
      JOIN articoli_x_distinta_base x ON x.id_distinta = e.id_distinta
      LEFT JOIN distinta_base t ON t.codice_articolo = x.codice_articolo AND t.revisione_articolo = x.revisione_articolo
     WHERE NOT (e.id_distinta = ANY (e.percorso))
),
fabbisogni AS (
    SELECT e.codice_articolo, sum(e.quantita) AS fabbisogno FROM esploso e WHERE coalesce(e.revisione_articolo, -1) < 0 GROUP BY 1
)
SELECT f.codice_articolo, a.descrizione_articolo, a.codice_unita_misura, f.fabbisogno,
       coalesce(g.giacenza, 0) AS giacenza, coalesce(o.ordinato, 0) AS ordinato,
       coalesce(g.giacenza, 0) + coalesce(o.ordinato, 0) - f.fabbisogno AS disponibilita
  FROM fabbisogni f
  JOIN articoli a ON a.codice_articolo = f.codice_articolo
  LEFT JOIN acq_custom.giacenza_articoli g ON g.codice_articolo = f.codice_articolo
  LEFT JOIN (SELECT r.codice_articolo, sum(r.quantita) AS ordinato FROM ordini_fornitori_righe r
              WHERE r.stato_riga IN (0, 9) GROUP BY 1) o ON o.codice_articolo = f.codice_articolo
 WHERE :solo_mancanti <> 'SI' OR coalesce(g.giacenza, 0) + coalesce(o.ordinato, 0) - f.fabbisogno < 0
 ORDER BY f.codice_articolo$q$, $p$<FORM Caption="Esploso Ordini per Acquisti">
  <P1 name="solo_mancanti" Caption="Solo articoli Mancanti" DefaultValue="SELECT 'SI'"/>
</FORM>$p$,
        convert_to($r$<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page name="Pagina1" size="A4" orientation="portrait" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10">
    <band type="title" name="Titolo" height="12">
      <text x="0" y="0" w="190" h="8" size="14" bold="1">Esploso Ordini per Acquisto Materie Prime</text>
    </band>
    <band type="pageHeader" name="Intestazione" height="7">
      <text x="0" y="0" w="35" h="5" bold="1">Articolo</text>
      <text x="36" y="0" w="70" h="5" bold="1">Descrizione</text>
      <text x="107" y="0" w="10" h="5" bold="1">UM</text>
      <text x="118" y="0" w="18" h="5" bold="1" align="right">Fabbisogno</text>
      <text x="137" y="0" w="17" h="5" bold="1" align="right">Giacenza</text>
      <text x="155" y="0" w="17" h="5" bold="1" align="right">Ordinato</text>
      <text x="173" y="0" w="17" h="5" bold="1" align="right">Disponib.</text>
      <line x1="0" y1="6" x2="190" y2="6" width="0.3"/>
    </band>
    <band type="masterData" name="Righe" height="5" dataset="frxDBDSQueryBuilder">
      <text x="0" y="0" w="35" h="5" wrap="0">[frxDBDSQueryBuilder."codice_articolo"]</text>
      <text x="36" y="0" w="70" h="5" wrap="0">[frxDBDSQueryBuilder."descrizione_articolo"]</text>
      <text x="107" y="0" w="10" h="5" wrap="0">[frxDBDSQueryBuilder."codice_unita_misura"]</text>
      <text x="118" y="0" w="18" h="5" align="right" format="#,##0.##">[frxDBDSQueryBuilder."fabbisogno"]</text>
      <text x="137" y="0" w="17" h="5" align="right" format="#,##0.##">[frxDBDSQueryBuilder."giacenza"]</text>
      <text x="155" y="0" w="17" h="5" align="right" format="#,##0.##">[frxDBDSQueryBuilder."ordinato"]</text>
      <text x="173" y="0" w="17" h="5" align="right" format="#,##0.##">[frxDBDSQueryBuilder."disponibilita"]</text>
    </band>
    <band type="pageFooter" name="Piede" height="6">
      <text x="0" y="0" w="190" h="5" align="right">Pagina [PAGE] di [TOTALPAGES]</text>
    </band>
  </page>
</report>$r$, 'UTF8')),
       ('esploso_ordine_per_acquisti2_array', 'PIAN', $q$WITH RECURSIVE righe AS (
    SELECT r.id_ordine_cliente, r.codice_articolo, r.revisione_articolo, r.quantita
      FROM ordini_clienti_righe r
      JOIN acq_custom.ordini_clienti_array s
        ON s.id_ordine_cliente = r.id_ordine_cliente AND s.id_sessione = pg_backend_pid()
     WHERE r.stato_riga = 0
),
esploso AS (
    SELECT x.codice_articolo, x.revisione_articolo, coalesce(r.quantita, 0) * coalesce(x.quantita, 0) AS quantita,
           t.id_distinta, ARRAY[d.id_distinta] AS percorso
      FROM righe r
      JOIN distinta_base d ON d.codice_articolo = r.codice_articolo AND d.revisione_articolo = r.revisione_articolo
      JOIN articoli_x_distinta_base x ON x.id_distinta = d.id_distinta
      LEFT JOIN distinta_base t ON t.codice_articolo = x.codice_articolo AND t.revisione_articolo = x.revisione_articolo
    UNION ALL
    SELECT x.codice_articolo, x.revisione_articolo, e.quantita * coalesce(x.quantita, 0), t.id_distinta,
           e.percorso || e.id_distinta
      FROM esploso e
      JOIN articoli_x_distinta_base x ON x.id_distinta = e.id_distinta
      LEFT JOIN distinta_base t ON t.codice_articolo = x.codice_articolo AND t.revisione_articolo = x.revisione_articolo
     WHERE NOT (e.id_distinta = ANY (e.percorso))
),
fabbisogni AS (
    SELECT e.codice_articolo, sum(e.quantita) AS fabbisogno FROM esploso e WHERE e.revisione_articolo >= 0 GROUP BY 1
)
SELECT f.codice_articolo, a.descrizione_articolo, a.codice_unita_misura, f.fabbisogno,
       coalesce(g.giacenza, 0) AS giacenza, coalesce(o.ordinato, 0) AS ordinato,
       coalesce(g.giacenza, 0) + coalesce(o.ordinato, 0) - f.fabbisogno AS disponibilita
  FROM fabbisogni f
  JOIN articoli a ON a.codice_articolo = f.codice_articolo
  LEFT JOIN acq_custom.giacenza_articoli g ON g.codice_articolo = f.codice_articolo
  LEFT JOIN (SELECT r.codice_articolo, sum(r.quantita) AS ordinato FROM ordini_fornitori_righe r
              WHERE r.stato_riga IN (0, 9) GROUP BY 1) o ON o.codice_articolo = f.codice_articolo
 WHERE :solo_mancanti <> 'SI' OR coalesce(g.giacenza, 0) + coalesce(o.ordinato, 0) - f.fabbisogno < 0
 ORDER BY f.codice_articolo$q$, $p$<FORM Caption="Esploso Ordini per Acquisti">
  <P1 name="solo_mancanti" Caption="Solo articoli Mancanti" DefaultValue="SELECT 'SI'"/>
</FORM>$p$,
        convert_to($r$<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page name="Pagina1" size="A4" orientation="portrait" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10">
    <band type="title" name="Titolo" height="12">
      <text x="0" y="0" w="190" h="8" size="14" bold="1">Esploso Ordini per Semilavorati</text>
    </band>
    <band type="pageHeader" name="Intestazione" height="7">
      <text x="0" y="0" w="35" h="5" bold="1">Articolo</text>
      <text x="36" y="0" w="70" h="5" bold="1">Descrizione</text>
      <text x="107" y="0" w="10" h="5" bold="1">UM</text>
      <text x="118" y="0" w="18" h="5" bold="1" align="right">Fabbisogno</text>
      <text x="137" y="0" w="17" h="5" bold="1" align="right">Giacenza</text>
      <text x="155" y="0" w="17" h="5" bold="1" align="right">Ordinato</text>
      <text x="173" y="0" w="17" h="5" bold="1" align="right">Disponib.</text>
      <line x1="0" y1="6" x2="190" y2="6" width="0.3"/>
    </band>
    <band type="masterData" name="Righe" height="5" dataset="frxDBDSQueryBuilder">
      <text x="0" y="0" w="35" h="5" wrap="0">[frxDBDSQueryBuilder."codice_articolo"]</text>
      <text x="36" y="0" w="70" h="5" wrap="0">[frxDBDSQueryBuilder."descrizione_articolo"]</text>
      <text x="107" y="0" w="10" h="5" wrap="0">[frxDBDSQueryBuilder."codice_unita_misura"]</text>
      <text x="118" y="0" w="18" h="5" align="right" format="#,##0.##">[frxDBDSQueryBuilder."fabbisogno"]</text>
      <text x="137" y="0" w="17" h="5" align="right" format="#,##0.##">[frxDBDSQueryBuilder."giacenza"]</text>
      <text x="155" y="0" w="17" h="5" align="right" format="#,##0.##">[frxDBDSQueryBuilder."ordinato"]</text>
      <text x="173" y="0" w="17" h="5" align="right" format="#,##0.##">[frxDBDSQueryBuilder."disponibilita"]</text>
    </band>
    <band type="pageFooter" name="Piede" height="6">
      <text x="0" y="0" w="190" h="5" align="right">Pagina [PAGE] di [TOTALPAGES]</text>
    </band>
  </page>
</report>$r$, 'UTF8'));

-- The article classes the periodic planning of one installation lists
-- (TFormPianificazionePeriodica), comma separated.
INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value, commento) VALUES
    ('PRODUZIONE', 'ORDINI_INTERNI', 'CLASSI_PIANIFICAZIONE_PERIODICA', 'SL,PR',
     'Classi articolo elencate da TFormPianificazionePeriodica, separate da virgola')
ON CONFLICT (categoria, sub_categoria, key) DO NOTHING;

INSERT INTO db_info (versione) VALUES ('0.0.095');
