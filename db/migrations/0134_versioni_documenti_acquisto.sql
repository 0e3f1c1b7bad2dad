-- The versions of an incoming delivery note and of a request for quotation,
-- as their windows read them and their saves and deletes compare them under
-- the header's lock: the header's row version with those of its rows. A save
-- writes only the rows that changed and leaves an unchanged header as it is,
-- and the direct receipt's confirmation writes a note's rows alone, so the
-- header's own version would not show them. Any change of a row gives it a
-- new xmin; a row added or removed changes the list. As with the purchase
-- orders' version, read in a statement of its own after the lock.
CREATE FUNCTION versione_ddt_ingresso(ddt integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CAST(d.xmin AS text)
           || ':' || coalesce((SELECT md5(string_agg(r.numero_riga || '.' || CAST(r.xmin AS text), ','
                                                     ORDER BY r.numero_riga))
                                 FROM ddt_ingresso_righe r WHERE r.id_ddt_ingresso = d.id_ddt_ingresso), '')
      FROM ddt_ingresso d
     WHERE d.id_ddt_ingresso = $1;
$$;

CREATE FUNCTION versione_richiesta_offerta_fornitore(richiesta integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CAST(t.xmin AS text)
           || ':' || coalesce((SELECT md5(string_agg(r.numero_riga || '.' || CAST(r.xmin AS text), ','
                                                     ORDER BY r.numero_riga))
                                 FROM richiesta_offerta_fornitori_righe r
                                WHERE r.id_richiesta_offerta_fornitore = t.id_richiesta_offerta_fornitore), '')
      FROM richiesta_offerta_fornitori t
     WHERE t.id_richiesta_offerta_fornitore = $1;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.134');
