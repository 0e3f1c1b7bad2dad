-- Production analysis on the server: the OEE figures of chosen machines by
-- period (set_oee) and the times tree of a valued job order
-- (get_albero_tempi_commessa).

-- ---------------------------------------------------------------------------
-- OEE by period
-- ---------------------------------------------------------------------------

-- Fills the session's own grafico_oee: a TEMP table of the public layout
-- (pg_temp comes first in the search path, so the OEE window reads it by the
-- plain name), made again at each call with one column "g" + id per
-- suspension group, so two users' runs never mix; beside it the TEMP
-- oee_sospensioni (anno, periodo, anno_solare, codice_sospensione, ore: the
-- hours of the run's suspension slices), which the window's breakdowns and
-- Pareto read instead of scanning the slices again.
-- Work records: ONLY lavorazioni with a machine row among p_risorse (NULL =
-- every machine), started from p_inizio through p_fine (whole days), grouped
-- by month (p_periodicita 0) or ISO week of their ISO year (1); only periods
-- with work get a row, plus the total row (anno 10000, periodo 0).
-- Per row: the pieces; U = hours of the "PROD" slices; T = standard seconds
-- per piece (lavorazioni.tempo_standard is minutes per piece), weighted by
-- the pieces (the plain mean of the records when none); the efficiency
-- suspensions S (slices other than "PROD" whose cause determina_efficienza)
-- and the others; the quotas
--   Q = 100 B / (B + C), E = 100 T / (3600 U / (B + C + R)), A = 100 U / (U + S)
-- (NULL when a denominator is zero); U split by good, scrap and rework pieces
-- (positions 16-18); uptime beyond the standard hours (19). The total row sums
-- the periods, takes the mean T of the period rows and the same quotas.
-- Returns the number of period rows.
CREATE OR REPLACE FUNCTION set_oee(p_risorse text[], p_inizio date, p_fine date, p_periodicita integer)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    g   record;
    v_n integer;
BEGIN
    DROP TABLE IF EXISTS pg_temp.grafico_oee;
    CREATE TEMP TABLE grafico_oee (LIKE public.grafico_oee INCLUDING ALL);
    DROP TABLE IF EXISTS pg_temp.oee_fette;
    DROP TABLE IF EXISTS pg_temp.oee_sospensioni;

    -- The run's records with their period.
    CREATE TEMP TABLE oee_fette AS
    SELECT l.id_lavorazione,
           CASE WHEN p_periodicita = 1 THEN extract(isoyear FROM l.data_ora_inizio)
                ELSE extract(year FROM l.data_ora_inizio) END::int AS anno,
           CASE WHEN p_periodicita = 1 THEN extract(week FROM l.data_ora_inizio)
                ELSE extract(month FROM l.data_ora_inizio) END::int AS periodo,
           extract(year FROM l.data_ora_inizio)::int AS anno_solare,
           l.quantita_buoni AS b, l.quantita_scarti AS c, l.quantita_da_rilavorare AS r,
           coalesce(l.tempo_standard, 0) * 60 AS ts
      FROM ONLY public.lavorazioni l
     WHERE l.data_ora_inizio >= p_inizio AND l.data_ora_inizio < p_fine + 1
       AND EXISTS (SELECT 1 FROM public.risorse_x_lavorazioni x
                    WHERE x.id_lavorazione = l.id_lavorazione
                      AND x.codice_risorsa_tecnologica IS NOT NULL
                      AND (p_risorse IS NULL OR x.codice_risorsa_tecnologica = ANY (p_risorse)));
    ANALYZE pg_temp.oee_fette;

    -- The suspension slices of the run by period, year and code, which the
    -- window's breakdowns and Pareto read.
    CREATE TEMP TABLE oee_sospensioni AS
    SELECT l.anno, l.periodo, l.anno_solare, lg.codice_sospensione,
           sum(coalesce(extract(epoch FROM lg.data_ora_fine - lg.data_ora_inizio), 0)) / 3600 AS ore
      FROM pg_temp.oee_fette l
      JOIN public.log_lavorazioni lg ON lg.id_lavorazione = l.id_lavorazione
     WHERE lg.codice_causale_produzione <> 'PROD'
     GROUP BY l.anno, l.periodo, l.anno_solare, lg.codice_sospensione;

    -- Per period: the pieces, and the PROD hours and suspensions of its
    -- records' slices summed per record first.
    INSERT INTO pg_temp.grafico_oee (anno, periodo, etichetta, quantita_buoni, quantita_scarti,
                                     quantita_da_rilavorare, up_time_lavorazione, tempo_standard,
                                     data_inizio_periodo, data_fine_periodo, numero_lavorazioni,
                                     tempo_standard_totale, tempo_disponibile, sospensioni_x_efficienza,
                                     sospensioni_non_efficienza)
    SELECT l.anno, l.periodo,
           CASE WHEN p_periodicita = 1 THEN 'Sett. ' || l.periodo || '/' || l.anno
                ELSE lpad(l.periodo::text, 2, '0') || '/' || l.anno END,
           sum(l.b), sum(l.c), sum(l.r), sum(coalesce(f.u, 0)),
           CASE WHEN sum(l.b + l.c + l.r) > 0 THEN sum(l.ts * (l.b + l.c + l.r)) / sum(l.b + l.c + l.r)
                ELSE avg(l.ts) END,
           CASE WHEN p_periodicita = 1 THEN to_date(l.anno || '-' || l.periodo, 'IYYY-IW')
                ELSE make_date(l.anno, l.periodo, 1) END,
           CASE WHEN p_periodicita = 1 THEN to_date(l.anno || '-' || l.periodo, 'IYYY-IW') + 6
                ELSE (make_date(l.anno, l.periodo, 1) + interval '1 month' - interval '1 day')::date END,
           count(*), sum(l.ts * (l.b + l.c + l.r)) / 3600,
           sum(coalesce(f.u, 0) + coalesce(f.s, 0) + coalesce(f.ns, 0)), sum(coalesce(f.s, 0)), sum(coalesce(f.ns, 0))
      FROM pg_temp.oee_fette l
      LEFT JOIN (SELECT lg.id_lavorazione,
                        sum(coalesce(extract(epoch FROM lg.data_ora_fine - lg.data_ora_inizio), 0))
                            FILTER (WHERE lg.codice_causale_produzione = 'PROD') / 3600 AS u,
                        sum(coalesce(extract(epoch FROM lg.data_ora_fine - lg.data_ora_inizio), 0))
                            FILTER (WHERE lg.codice_causale_produzione <> 'PROD'
                                      AND coalesce(so.determina_efficienza, false)) / 3600 AS s,
                        sum(coalesce(extract(epoch FROM lg.data_ora_fine - lg.data_ora_inizio), 0))
                            FILTER (WHERE lg.codice_causale_produzione <> 'PROD'
                                      AND NOT coalesce(so.determina_efficienza, false)) / 3600 AS ns
                   FROM public.log_lavorazioni lg
                   LEFT JOIN public.sospensioni so ON so.codice_sospensione = lg.codice_sospensione
                  WHERE lg.id_lavorazione IN (SELECT id_lavorazione FROM pg_temp.oee_fette)
                  GROUP BY lg.id_lavorazione) f ON f.id_lavorazione = l.id_lavorazione
     GROUP BY l.anno, l.periodo;
    GET DIAGNOSTICS v_n = ROW_COUNT;

    INSERT INTO pg_temp.grafico_oee (anno, periodo, etichetta, quantita_buoni, quantita_scarti,
                                     quantita_da_rilavorare, up_time_lavorazione, tempo_standard,
                                     data_inizio_periodo, data_fine_periodo, numero_lavorazioni,
                                     tempo_standard_totale, tempo_disponibile, sospensioni_x_efficienza,
                                     sospensioni_non_efficienza)
    SELECT 10000, 0, 'Totale', coalesce(sum(quantita_buoni), 0), coalesce(sum(quantita_scarti), 0),
           coalesce(sum(quantita_da_rilavorare), 0), coalesce(sum(up_time_lavorazione), 0), avg(tempo_standard),
           p_inizio, p_fine, coalesce(sum(numero_lavorazioni), 0), coalesce(sum(tempo_standard_totale), 0),
           coalesce(sum(tempo_disponibile), 0), coalesce(sum(sospensioni_x_efficienza), 0),
           coalesce(sum(sospensioni_non_efficienza), 0)
      FROM pg_temp.grafico_oee;

    UPDATE pg_temp.grafico_oee o
       SET quota_di_qualita = 100 * o.quantita_buoni / nullif(o.quantita_buoni + o.quantita_scarti, 0),
           quota_efficienza = 100 * o.tempo_standard
                              / nullif(3600 * o.up_time_lavorazione
                                       / nullif(o.quantita_buoni + o.quantita_scarti + o.quantita_da_rilavorare, 0), 0),
           grado_disponibilita = 100 * o.up_time_lavorazione
                                 / nullif(o.up_time_lavorazione + o.sospensioni_x_efficienza, 0),
           tempo_produzione_buoni = coalesce(o.up_time_lavorazione * o.quantita_buoni
               / nullif(o.quantita_buoni + o.quantita_scarti + o.quantita_da_rilavorare, 0), 0),
           tempo_produzione_scarti = coalesce(o.up_time_lavorazione * o.quantita_scarti
               / nullif(o.quantita_buoni + o.quantita_scarti + o.quantita_da_rilavorare, 0), 0),
           tempo_produzione_da_rilavorare = coalesce(o.up_time_lavorazione * o.quantita_da_rilavorare
               / nullif(o.quantita_buoni + o.quantita_scarti + o.quantita_da_rilavorare, 0), 0),
           tempo_microfermate = greatest(o.up_time_lavorazione - o.tempo_standard_totale, 0);

    FOR g IN SELECT id_gruppo_sospensione AS id FROM public.gruppi_sospensioni ORDER BY 1 LOOP
        EXECUTE format('ALTER TABLE pg_temp.grafico_oee ADD COLUMN %I numeric DEFAULT 0', 'g' || g.id);
        EXECUTE format(
            'UPDATE pg_temp.grafico_oee o SET %I = coalesce(x.ore, 0)
               FROM (SELECT coalesce(s.anno, 10000) AS anno, coalesce(s.periodo, 0) AS periodo, sum(s.ore) AS ore
                       FROM pg_temp.oee_sospensioni s
                       JOIN public.sospensioni so ON so.codice_sospensione = s.codice_sospensione
                      WHERE so.id_gruppo_sospensione = $1
                      GROUP BY GROUPING SETS ((s.anno, s.periodo), ())) x
              WHERE x.anno = o.anno AND x.periodo = o.periodo',
            'g' || g.id) USING g.id;
    END LOOP;
    DROP TABLE pg_temp.oee_fette;
    RETURN v_n;
END;
$$;

-- ---------------------------------------------------------------------------
-- Times tree of a job order
-- ---------------------------------------------------------------------------

-- The job order's node (its article) and below it one node per ticket of a
-- phase above 0 (tipo_codice 1: the activity), numbered from p_padre + 1,
-- the top one hung under p_padre (0 = root). Times in minutes: tempo_standard
-- the phase's minutes per piece (bolle_di_lavoro.quantita); the recorded
-- measures of the ticket (kept in seconds) per produced piece, or whole when
-- nothing was produced (effective human time, effective suspension, net work,
-- net suspension). The job order's node sums its tickets. No row at all while
-- the job order is not valued (no labour cost in
-- valorizzazione_attivita_x_commessa, typically not closed properly).
-- p_dettaglio is kept for the callers' form (they pass 1).
CREATE OR REPLACE FUNCTION get_albero_tempi_commessa(p_codice_commessa text, p_livello integer,
                                                     p_padre integer, p_dettaglio integer)
RETURNS TABLE (id_nodo integer, id_nodo_padre integer, codice text, tipo_codice integer, livello integer,
               fase integer, descrizione text, codice_commessa text, tempo_standard numeric,
               tempo_effettivo_risorsa_umana numeric, tempo_effettivo_sospensione numeric,
               tempo_netto_lavorazione numeric, tempo_netto_sospensione numeric,
               percentuale_uomo_utilizzata numeric)
LANGUAGE sql STABLE AS $$
    WITH c AS (
        SELECT c.codice_commessa, c.codice_articolo, a.descrizione_articolo
          FROM public.commesse c
          JOIN public.articoli a ON a.codice_articolo = c.codice_articolo
         WHERE c.codice_commessa = p_codice_commessa
           AND EXISTS (SELECT 1 FROM public.valorizzazione_attivita_x_commessa v
                        WHERE v.codice_commessa = c.codice_commessa AND v.costo_mo IS NOT NULL)
    ), b AS (
        SELECT (coalesce(p_padre, 0) + 1 + row_number() OVER (ORDER BY b.fase, b.codice_bolla_lavoro))::int AS id,
               b.codice_attivita, b.fase, at.nome_attivita, coalesce(b.quantita, 0) AS ts,
               nullif(b.quantita_prodotta_bolla, 0) AS pezzi, b.tempo_effettivo_risorsa_umana AS eru,
               b.tempo_effettivo_sospensione AS es, b.totale_tempo_lavorazioni AS nl,
               b.totale_tempo_sospensioni AS ns, b.media_percentuale_utilizzo_uomo AS pu
          FROM public.bolle_di_lavoro b
          JOIN c ON c.codice_commessa = b.codice_commessa
          LEFT JOIN public.attivita at ON at.codice_attivita = b.codice_attivita
         WHERE b.fase > 0
    ), t AS (
        SELECT b.*, b.eru / 60 / coalesce(b.pezzi, 1) AS m_eru, b.es / 60 / coalesce(b.pezzi, 1) AS m_es,
               b.nl / 60 / coalesce(b.pezzi, 1) AS m_nl, b.ns / 60 / coalesce(b.pezzi, 1) AS m_ns
          FROM b
    )
    SELECT coalesce(p_padre, 0) + 1, coalesce(p_padre, 0), c.codice_articolo, 0, coalesce(p_livello, 0), NULL::int,
           c.descrizione_articolo, c.codice_commessa,
           (SELECT sum(ts) FROM t), (SELECT sum(m_eru) FROM t), (SELECT sum(m_es) FROM t),
           (SELECT sum(m_nl) FROM t), (SELECT sum(m_ns) FROM t), (SELECT avg(pu) FROM t)
      FROM c
    UNION ALL
    SELECT t.id, coalesce(p_padre, 0) + 1, t.codice_attivita, 1, coalesce(p_livello, 0) + 1, t.fase,
           t.nome_attivita, p_codice_commessa, t.ts, t.m_eru, t.m_es, t.m_nl, t.m_ns, t.pu
      FROM t
     ORDER BY 1;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.094');
