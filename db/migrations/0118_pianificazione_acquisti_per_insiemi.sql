-- The requests for quotation still open, per article, as one set: the
-- purchase planning joins it once for all its articles instead of asking
-- the function article by article. A request counts until its supplier has
-- an order with a line of the article dated on or after it.
-- "<id> del <dd/mm/yyyy> (<supplier>)", joined by ", " in request order.
CREATE OR REPLACE VIEW richieste_offerta_in_corso_per_articolo AS
SELECT q.codice_articolo, string_agg(q.testo, ', ' ORDER BY q.id_richiesta_offerta_fornitore) AS richieste
  FROM (SELECT DISTINCT r.codice_articolo, t.id_richiesta_offerta_fornitore,
               t.id_richiesta_offerta_fornitore || ' del ' || coalesce(to_char(t.data_richiesta_offerta,
               'DD/MM/YYYY'), '') || ' (' || coalesce(t.codice_soggetto, '') || ')' AS testo
          FROM public.richiesta_offerta_fornitori t
          JOIN public.richiesta_offerta_fornitori_righe r
            ON r.id_richiesta_offerta_fornitore = t.id_richiesta_offerta_fornitore
         WHERE r.codice_articolo IS NOT NULL
           AND NOT EXISTS (SELECT 1
                             FROM public.ordini_fornitori o
                             JOIN public.ordini_fornitori_righe orr
                               ON orr.id_ordine_fornitore = o.id_ordine_fornitore
                            WHERE o.codice_soggetto = t.codice_soggetto
                              AND orr.codice_articolo = r.codice_articolo
                              AND o.data_ordine >= t.data_richiesta_offerta)) q
 GROUP BY q.codice_articolo;

-- One article's text from the same set; NULL when none.
CREATE OR REPLACE FUNCTION get_richieste_offerta_in_corso_articolo(p_codice_articolo text)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT v.richieste FROM public.richieste_offerta_in_corso_per_articolo v
     WHERE v.codice_articolo = p_codice_articolo;
$$;

-- The explosion with availability as before, the running balance taken over
-- the bare events: the article's columns are joined to its result, so the
-- sort behind the balance carries only what it orders and sums.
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
    SELECT w.data, w.codice_articolo, w.revisione_articolo, w.causale, w.riferimento, w.riga,
           w.articolo_riferimento, w.quantita, w.disponibilita_residua,
           a.proprietario_articolo, a.locazione, a.magazzino_destinazione
      FROM (SELECT e.data, e.codice_articolo,
                   CASE WHEN e.revisione_articolo >= 0 THEN e.revisione_articolo ELSE -1 END AS revisione_articolo,
                   e.causale, e.riferimento, e.riga, e.articolo_riferimento, e.quantita,
                   sum(e.quantita) OVER (PARTITION BY e.codice_articolo,
                                                      CASE WHEN e.revisione_articolo >= 0 THEN e.revisione_articolo END
                                         ORDER BY e.gruppo, CAST(e.data AS date) NULLS LAST, e.quantita < 0, e.data,
                                                  e.causale, e.riferimento, e.riga, e.quantita DESC
                                         ROWS UNBOUNDED PRECEDING) AS disponibilita_residua
              FROM eventi e) w
      LEFT JOIN public.articoli a ON a.codice_articolo = w.codice_articolo;
$$;

ALTER FUNCTION iea_esploso_ordine_cliente_con_disponibilita() SET jit = off;

INSERT INTO db_info (versione) VALUES ('0.0.118');
