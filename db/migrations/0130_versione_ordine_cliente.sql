-- The version of a customer order as its window reads it and its save and
-- delete compare it under the header's lock: the header's row version with
-- those of its lines and their attribute values. Shipping, invoicing, the
-- fulfilment workbench and an offer's renumbering change lines only (state,
-- date, DDT, invoice, the offer line they point at) and leave the header as
-- it is, so the header's own version alone would not show them. Any change of
-- a row gives it a new xmin; a row added or removed changes the list.
-- Read in a statement of its own after the lock is taken: a statement that
-- waited on the lock still reads with the snapshot it started with.
CREATE FUNCTION versione_ordine_cliente(ordine integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CAST(o.xmin AS text)
           || ':' || coalesce((SELECT md5(string_agg(r.numero_riga || '.' || CAST(r.xmin AS text), ','
                                                     ORDER BY r.numero_riga))
                                 FROM ordini_clienti_righe r WHERE r.id_ordine_cliente = o.id_ordine_cliente), '')
           || ':' || coalesce((SELECT md5(string_agg(CAST(a.xmin AS text), ',' ORDER BY CAST(a.xmin AS text)))
                                 FROM ordini_clienti_righe_attributi_valori a
                                WHERE a.id_ordine_cliente = o.id_ordine_cliente), '')
      FROM ordini_clienti o
     WHERE o.id_ordine_cliente = $1;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.130');
