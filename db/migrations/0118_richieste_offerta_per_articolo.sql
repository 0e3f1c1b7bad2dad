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

INSERT INTO db_info (versione) VALUES ('0.0.118');
