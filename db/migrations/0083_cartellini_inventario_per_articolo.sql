-- Count tags read article by article, from the rule the system quantity
-- follows too.

-- Tag generation grouped the free stock of the whole selection in one scan:
-- misjudging its two semi-joins, the planner probed
-- ix_movimenti_magazzino_articolo once per article and warehouse (most pairs
-- without a movement), spilled the aggregate to disk, then sorted the groups
-- by their text codes under the collation to number the tags. Here each
-- selected article is one range of that index, grouped on its own, and the
-- tags are numbered by sorting integers. The system quantity of the
-- application and the summary reads the same function, so that the tags,
-- the application and the summary share one rule.

-- ---------------------------------------------------------------------------
-- Free stock of an inventory's selection
-- ---------------------------------------------------------------------------

-- The rows of movimenti_magazzino itself (not of inheriting tables) without
-- phase, stamped at p_data or before, of the selection's articles whose class
-- generates no serial numbers, in the selection's warehouses, summed per
-- warehouse, article, revision, lot and serial number; zero sums left out.
-- ordine_magazzino and ordine_articolo are the places of the warehouse and
-- of the article in the code order of the selection: sorting on them gives
-- the order of the codes without comparing text.
CREATE FUNCTION inventario_giacenza_libera(p_codice_inventario text, p_data timestamp)
RETURNS TABLE (codice_magazzino text, codice_articolo text, revisione_articolo integer,
               id_lotto_materiale integer, sn integer, quantita numeric,
               ordine_magazzino integer, ordine_articolo bigint)
LANGUAGE sql STABLE AS $$
    SELECT g.codice_magazzino, s.codice_articolo, g.revisione_articolo, g.id_lotto_materiale, g.sn, g.quantita,
           array_position(w.magazzini, g.codice_magazzino), s.ordine
      FROM (SELECT ARRAY(SELECT im.codice_magazzino FROM inventario_magazzini im
                          WHERE im.codice_inventario = p_codice_inventario
                          ORDER BY im.codice_magazzino) AS magazzini) w
     CROSS JOIN (SELECT ia.codice_articolo, row_number() OVER (ORDER BY ia.codice_articolo) AS ordine
                   FROM inventario_articoli ia
                   JOIN articoli a ON a.codice_articolo = ia.codice_articolo
                   LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo
                  WHERE ia.codice_inventario = p_codice_inventario AND NOT coalesce(c.genera_sn, false)) s
     CROSS JOIN LATERAL (
        SELECT m.codice_magazzino, m.revisione_articolo, m.id_lotto_materiale, m.sn,
               sum(m.quantita_movimento) AS quantita
          FROM ONLY movimenti_magazzino m
         WHERE m.codice_articolo = s.codice_articolo AND m.fase IS NULL AND m.data_e_ora <= p_data
           AND m.codice_magazzino = ANY (w.magazzini)
         GROUP BY m.codice_magazzino, m.revisione_articolo, m.id_lotto_materiale, m.sn
        HAVING sum(m.quantita_movimento) <> 0) g;
$$;

-- ---------------------------------------------------------------------------
-- System quantity of an inventory
-- ---------------------------------------------------------------------------

-- As in 0039; the selection's part comes from inventario_giacenza_libera,
-- whose sums per serial number add up to the same sums per article,
-- revision, warehouse and lot.
CREATE OR REPLACE FUNCTION inventario_quantita_sistema(p_codice_inventario text)
RETURNS TABLE (codice_articolo text, revisione_articolo integer, codice_magazzino text,
               id_lotto_materiale integer, quantita numeric)
LANGUAGE sql STABLE AS $$
    WITH testata AS (
        SELECT h.data_inventario FROM inventario_anagrafica h WHERE h.codice_inventario = p_codice_inventario
    ), articoli_sel AS (
        SELECT ia.codice_articolo
          FROM inventario_articoli ia
          JOIN articoli a ON a.codice_articolo = ia.codice_articolo
          LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo
         WHERE ia.codice_inventario = p_codice_inventario AND NOT coalesce(c.genera_sn, false)
    ), magazzini_sel AS (
        SELECT im.codice_magazzino FROM inventario_magazzini im WHERE im.codice_inventario = p_codice_inventario
    ), fuori_selezione AS (
        SELECT DISTINCT d.codice_articolo, d.revisione_articolo, d.codice_magazzino, d.id_lotto_materiale
          FROM inventario_dati d
         WHERE d.codice_inventario = p_codice_inventario AND d.sn IS NULL
           AND NOT (d.codice_articolo IN (SELECT s.codice_articolo FROM articoli_sel s)
                    AND d.codice_magazzino IN (SELECT s.codice_magazzino FROM magazzini_sel s))
    ), righe AS (
        SELECT g.codice_articolo, g.revisione_articolo, g.codice_magazzino, g.id_lotto_materiale,
               g.quantita AS quantita_movimento
          FROM testata t
         CROSS JOIN LATERAL inventario_giacenza_libera(p_codice_inventario, t.data_inventario) g
        UNION ALL
        SELECT m.codice_articolo, m.revisione_articolo, m.codice_magazzino, m.id_lotto_materiale,
               m.quantita_movimento
          FROM fuori_selezione f
          JOIN ONLY movimenti_magazzino m
            ON m.codice_articolo = f.codice_articolo AND m.codice_magazzino = f.codice_magazzino
           AND m.revisione_articolo IS NOT DISTINCT FROM f.revisione_articolo
           AND m.id_lotto_materiale IS NOT DISTINCT FROM f.id_lotto_materiale
          CROSS JOIN testata t
         WHERE m.fase IS NULL AND m.data_e_ora <= t.data_inventario
    )
    SELECT r.codice_articolo, r.revisione_articolo, r.codice_magazzino, r.id_lotto_materiale,
           sum(r.quantita_movimento)
      FROM righe r
     GROUP BY r.codice_articolo, r.revisione_articolo, r.codice_magazzino, r.id_lotto_materiale
    HAVING sum(r.quantita_movimento) <> 0;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.083');
