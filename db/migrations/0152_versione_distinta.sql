-- The versions of a bill of materials as its editor reads them with the tree
-- and its save compares them under the header's lock: bulk changes and other
-- stations write the phases, components and attribute values without
-- touching the header. Each row is named by its columns of the tree
-- (phase, article, attribute) with its xmin, as the other documents' line
-- versions are: any change of a row gives it a new xmin, and a row added or
-- removed changes the list. Read in a statement of its own
-- after the lock: a statement that waited on it still reads with the
-- snapshot it started with.

CREATE FUNCTION versione_righe_distinta(distinta integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT coalesce(md5(string_agg(r.riga, ',' ORDER BY r.riga)), '')
      FROM (SELECT 'f' || f.fase || '.' || CAST(f.xmin AS text) AS riga
              FROM attivita_x_distinta_base f WHERE f.id_distinta = $1
            UNION ALL
            SELECT 'c' || c.fase || '.' || c.codice_articolo || '.' || CAST(c.xmin AS text)
              FROM articoli_x_distinta_base c WHERE c.id_distinta = $1
            UNION ALL
            SELECT 'v' || v.fase || '.' || v.codice_articolo || '.' || v.codice_attributo || '.' || CAST(v.xmin AS text)
              FROM attributi_articoli_distinta_base_valori v WHERE v.id_distinta = $1) r;
$$;

-- An article's BOM: its revision row and its lines.
CREATE FUNCTION versione_distinta(distinta integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CAST(d.xmin AS text) || ':' || versione_righe_distinta(d.id_distinta)
      FROM distinta_base d
     WHERE d.id_distinta = $1;
$$;

-- A job order's copy of the BOM: its lines only. The job order's own row is
-- written by the same save just before them, under the job order's version.
CREATE FUNCTION versione_distinta_commessa(commessa text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT coalesce(md5(string_agg(r.riga, ',' ORDER BY r.riga)), '')
      FROM (SELECT 'f' || f.fase || '.' || CAST(f.xmin AS text) AS riga
              FROM attivita_x_commessa f WHERE f.codice_commessa = $1
            UNION ALL
            SELECT 'c' || c.fase || '.' || c.codice_articolo || '.' || CAST(c.xmin AS text)
              FROM articoli_x_commessa c WHERE c.codice_commessa = $1
            UNION ALL
            SELECT 'v' || v.fase || '.' || v.codice_articolo || '.' || v.codice_attributo || '.' || CAST(v.xmin AS text)
              FROM attributi_articoli_commessa_valori v WHERE v.codice_commessa = $1) r;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.152');
