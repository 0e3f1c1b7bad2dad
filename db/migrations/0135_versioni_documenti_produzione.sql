-- The versions of the production-side documents whose lines other commands
-- change apart from the header, as their windows read them and their saves
-- and deletes compare them under the header's lock. Any change of a row gives
-- it a new xmin; a row added or removed changes the list. Read in a statement
-- of its own after the lock is taken: a statement that waited on the lock
-- still reads with the snapshot it started with.

-- A job order: its row, and whether and how it is launched (the tickets a
-- launch writes and an undo removes, neither of them always through the row).
CREATE FUNCTION versione_commessa(codice text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CAST(c.xmin AS text)
           || ':' || (SELECT count(*) FROM bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa)
      FROM commesse c
     WHERE c.codice_commessa = $1;
$$;

-- An internal order: its rows are planned (and un-planned) by the planning,
-- which leaves the header as it is.
CREATE FUNCTION versione_ordine_interno(ordine integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CAST(o.xmin AS text)
           || ':' || coalesce((SELECT md5(string_agg(r.numero_riga || '.' || CAST(r.xmin AS text), ','
                                                     ORDER BY r.numero_riga))
                                 FROM ordini_interni_righe r WHERE r.id_ordine_interno = o.id_ordine_interno), '')
      FROM ordini_interni o
     WHERE o.id_ordine_interno = $1;
$$;

-- A non-conformity report: its rows are also written by the shop floor's
-- work records and by the receipt of goods.
CREATE FUNCTION versione_rapporto_nc(rapporto integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CAST(r.xmin AS text)
           || ':' || coalesce((SELECT md5(string_agg(n.id_nc_rilevata || '.' || CAST(n.xmin AS text), ','
                                                     ORDER BY n.id_nc_rilevata))
                                 FROM non_conformita_rilevate n WHERE n.id_rnc = r.id_rnc), '')
      FROM rapporti_nc r
     WHERE r.id_rnc = $1;
$$;

-- A manual movement: its lines are stock movements, which the save deletes
-- and writes again from the window's copy.
CREATE FUNCTION versione_movimento_interno(movimento integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CAST(t.xmin AS text)
           || ':' || coalesce((SELECT md5(string_agg(m.id_movimento_magazzino || '.' || CAST(m.xmin AS text), ','
                                                     ORDER BY m.id_movimento_magazzino))
                                 FROM movimenti_magazzino m WHERE m.id_movimento_interno = t.id_movimento_interno), '')
      FROM movimenti_interni t
     WHERE t.id_movimento_interno = $1;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.135');
