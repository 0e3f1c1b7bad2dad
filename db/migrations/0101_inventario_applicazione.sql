-- Applying an inventory in one grouping.

-- ---------------------------------------------------------------------------
-- System quantity of an inventory
-- ---------------------------------------------------------------------------

-- The rows the system quantity of 0083 sums, before their grouping: the
-- selection's free stock at the inventory's date (inventario_giacenza_libera,
-- per serial number), and the movements without phase up to that date of
-- each combination of a tag outside the selection (another article or
-- warehouse).
CREATE FUNCTION inventario_righe_sistema(p_codice_inventario text)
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
    )
    SELECT g.codice_articolo, g.revisione_articolo, g.codice_magazzino, g.id_lotto_materiale, g.quantita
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
     WHERE m.fase IS NULL AND m.data_e_ora <= t.data_inventario;
$$;

-- Same signature and rows as in 0083: those rows summed per article,
-- revision, warehouse and lot, zero sums left out.
CREATE OR REPLACE FUNCTION inventario_quantita_sistema(p_codice_inventario text)
RETURNS TABLE (codice_articolo text, revisione_articolo integer, codice_magazzino text,
               id_lotto_materiale integer, quantita numeric)
LANGUAGE sql STABLE AS $$
    SELECT r.codice_articolo, r.revisione_articolo, r.codice_magazzino, r.id_lotto_materiale, sum(r.quantita)
      FROM inventario_righe_sistema(p_codice_inventario) r
     GROUP BY r.codice_articolo, r.revisione_articolo, r.codice_magazzino, r.id_lotto_materiale
    HAVING sum(r.quantita) <> 0;
$$;

-- ---------------------------------------------------------------------------
-- Movements that apply an inventory (articles without serial numbers)
-- ---------------------------------------------------------------------------

-- Same rows as in 0039. The system quantity and the counted quantity were
-- each grouped, sorted by their text codes and merged in a full join; here
-- the system quantity's rows and the tags are grouped once, per article,
-- revision, warehouse and lot, each side in its own sum. A combination whose
-- system sum is zero counts as one without system stock (as the full join met
-- no system row for it: the difference keeps the scale of the counted
-- quantity), and a combination without a tag counts 0. Null revisions and
-- lots form one group, as the sentinel met them. The rows come out in the
-- order of article and warehouse codes (compared as bytes), so that inserting
-- them walks the article indexes of movimenti_magazzino in order instead of
-- at random.
CREATE OR REPLACE FUNCTION get_movimenti_inventario_no_sn(p_codice_inventario text)
RETURNS TABLE (codice_articolo text, data_e_ora timestamp, codice_causale text, codice_magazzino text,
               id_lotto_materiale integer, revisione_articolo integer, quantita_movimento numeric,
               codice_inventario text)
LANGUAGE sql STABLE AS $$
    WITH righe AS (
        SELECT s.codice_articolo, s.revisione_articolo, s.codice_magazzino, s.id_lotto_materiale,
               s.quantita AS sistema, CAST(NULL AS numeric) AS contata
          FROM inventario_righe_sistema(p_codice_inventario) s
        UNION ALL
        SELECT d.codice_articolo, d.revisione_articolo, d.codice_magazzino, d.id_lotto_materiale,
               NULL, coalesce(d.quantita_inventario, 0)
          FROM inventario_dati d
         WHERE d.codice_inventario = p_codice_inventario AND d.sn IS NULL
    ), combinazioni AS (
        SELECT r.codice_articolo, r.revisione_articolo, r.codice_magazzino, r.id_lotto_materiale,
               coalesce(sum(r.contata), 0)
               - CASE WHEN sum(r.sistema) <> 0 THEN sum(r.sistema) ELSE 0 END AS differenza
          FROM righe r
         GROUP BY r.codice_articolo, r.revisione_articolo, r.codice_magazzino, r.id_lotto_materiale
    )
    SELECT c.codice_articolo, h.data_inventario, '999'::text, c.codice_magazzino, c.id_lotto_materiale,
           c.revisione_articolo, c.differenza, p_codice_inventario
      FROM combinazioni c
     CROSS JOIN inventario_anagrafica h
     WHERE h.codice_inventario = p_codice_inventario AND c.differenza <> 0
     ORDER BY c.codice_articolo COLLATE "C", c.codice_magazzino COLLATE "C";
$$;

INSERT INTO db_info (versione) VALUES ('0.0.101');
