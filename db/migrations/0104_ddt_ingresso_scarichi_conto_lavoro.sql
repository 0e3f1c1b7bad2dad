-- The subcontracting consumptions of an incoming note taken back in one
-- place, for the reopening and for the delete of a closed note: the "807"
-- movements the closing wrote go, and the order's materials get back the
-- quantities they counted as consumed.
CREATE OR REPLACE FUNCTION annulla_scarichi_conto_lavoro(id_ddt_ingresso integer) RETURNS void
LANGUAGE sql VOLATILE AS $$
    -- The orders' materials locked first, in key order; the next statement
    -- then reads them as another session left them, and writes them by key,
    -- so a row changed meanwhile is given back to, not passed over.
    SELECT count(*) FROM (
        SELECT 1 FROM articoli_x_conto_lavoro x
         WHERE x.id_ordine_fornitore IN (SELECT m.id_ordine_fornitore FROM movimenti_magazzino m
                                          WHERE m.id_ddt_ingresso = $1 AND m.codice_causale = '807')
         ORDER BY x.id_ordine_fornitore, x.numero_riga, x.codice_articolo, x.revisione_articolo
           FOR UPDATE) bloccati;
    WITH consumi AS (
        SELECT m.id_ordine_fornitore, m.codice_articolo, coalesce(m.revisione_articolo, -1) AS revisione,
               -sum(m.quantita_movimento) AS quantita
          FROM movimenti_magazzino m
         WHERE m.id_ddt_ingresso = $1 AND m.codice_causale = '807'
         GROUP BY m.id_ordine_fornitore, m.codice_articolo, coalesce(m.revisione_articolo, -1)
    ), materiali AS (
        SELECT DISTINCT ON (c.id_ordine_fornitore, c.codice_articolo, c.revisione)
               x.id_ordine_fornitore, x.numero_riga, x.codice_articolo, x.revisione_articolo, c.quantita
          FROM consumi c
          JOIN articoli_x_conto_lavoro x
            ON x.id_ordine_fornitore = c.id_ordine_fornitore AND x.codice_articolo = c.codice_articolo
           AND coalesce(x.revisione_articolo, -1) = c.revisione
         ORDER BY c.id_ordine_fornitore, c.codice_articolo, c.revisione, x.numero_riga
    ), resi AS (
        UPDATE articoli_x_conto_lavoro x
           SET quantita_scaricata = greatest(x.quantita_scaricata - m.quantita, 0)
          FROM materiali m
         WHERE x.id_ordine_fornitore = m.id_ordine_fornitore AND x.numero_riga = m.numero_riga
           AND x.codice_articolo = m.codice_articolo
           AND x.revisione_articolo IS NOT DISTINCT FROM m.revisione_articolo
    )
    DELETE FROM movimenti_magazzino m
     WHERE m.id_ddt_ingresso = $1 AND m.codice_causale = '807';
$$;

-- The note open again: its subcontracting consumptions taken back, its
-- discrepancies ("998") removed. The order lines stay as the closing left them.
CREATE OR REPLACE FUNCTION apri_ddt_ingresso(id_ddt_ingresso integer) RETURNS void
LANGUAGE sql VOLATILE AS $$
    SELECT annulla_scarichi_conto_lavoro($1);
    DELETE FROM movimenti_magazzino m WHERE m.id_ddt_ingresso = $1 AND m.codice_causale = '998';
    UPDATE ddt_ingresso d SET bolla_chiusa = false WHERE d.id_ddt_ingresso = $1;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.104');
