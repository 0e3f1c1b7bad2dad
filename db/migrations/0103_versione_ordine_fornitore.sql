-- The version of a purchase or subcontracting order as its window reads it
-- and its commands compare it under the header's lock: the header's row
-- version with those of its lines and materials. A receipt closing changes
-- lines only (states, quantities, remainder lines) and leaves the header as
-- it is, so the header's own version alone would not show it. Any change of
-- a row gives it a new xmin; a row added or removed changes the list.
-- Read in a statement of its own after the lock is taken: a statement that
-- waited on the lock still reads with the snapshot it started with.
CREATE FUNCTION versione_ordine_fornitore(ordine integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CAST(o.xmin AS text)
           || ':' || coalesce((SELECT md5(string_agg(r.numero_riga || '.' || CAST(r.xmin AS text), ','
                                                     ORDER BY r.numero_riga))
                                 FROM ordini_fornitori_righe r WHERE r.id_ordine_fornitore = o.id_ordine_fornitore), '')
           || ':' || coalesce((SELECT md5(string_agg(CAST(m.xmin AS text), ',' ORDER BY CAST(m.xmin AS text)))
                                 FROM articoli_x_conto_lavoro m WHERE m.id_ordine_fornitore = o.id_ordine_fornitore), '')
      FROM ordini_fornitori o
     WHERE o.id_ordine_fornitore = $1;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.103');
