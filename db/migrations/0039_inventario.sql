-- Physical inventory: the system quantities an inventory compares its counts
-- with, the movements that apply it, its summary, and the lot a count tag
-- may create.

-- ---------------------------------------------------------------------------
-- System quantity of an inventory
-- ---------------------------------------------------------------------------

-- One rule for the tags without serial number, the application and the
-- summary, so that the summary shows what the application writes: the rows
-- of movimenti_magazzino itself (not of inheriting tables), without phase,
-- stamped at the inventory's date or before, summed per article, revision,
-- warehouse and lot; combinations whose sum is zero are left out. Covered:
-- the selection (articles and warehouses of the inventory, classes that
-- generate no serial numbers) and every tag without serial number, also one
-- added by hand outside the selection.
CREATE FUNCTION inventario_quantita_sistema(p_codice_inventario text)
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
        SELECT m.codice_articolo, m.revisione_articolo, m.codice_magazzino, m.id_lotto_materiale,
               m.quantita_movimento
          FROM ONLY movimenti_magazzino m, testata t
         WHERE m.codice_articolo IN (SELECT s.codice_articolo FROM articoli_sel s)
           AND m.codice_magazzino IN (SELECT s.codice_magazzino FROM magazzini_sel s)
           AND m.fase IS NULL AND m.data_e_ora <= t.data_inventario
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

-- The counted side: the tags without serial number, summed per combination.
CREATE FUNCTION inventario_quantita_contata(p_codice_inventario text)
RETURNS TABLE (codice_articolo text, revisione_articolo integer, codice_magazzino text,
               id_lotto_materiale integer, quantita numeric)
LANGUAGE sql STABLE AS $$
    SELECT d.codice_articolo, d.revisione_articolo, d.codice_magazzino, d.id_lotto_materiale,
           sum(coalesce(d.quantita_inventario, 0))
      FROM inventario_dati d
     WHERE d.codice_inventario = p_codice_inventario AND d.sn IS NULL
     GROUP BY d.codice_articolo, d.revisione_articolo, d.codice_magazzino, d.id_lotto_materiale;
$$;

-- ---------------------------------------------------------------------------
-- Movements that apply an inventory (articles without serial numbers)
-- ---------------------------------------------------------------------------

-- One "999" row per combination whose counted quantity differs from the
-- system quantity: counted - system, stamped with the inventory's date and
-- carrying its code (that is how undoing finds it). A combination without a
-- tag counts 0. Null revisions and lots meet through a sentinel: a full join
-- needs plain equalities.
CREATE FUNCTION get_movimenti_inventario_no_sn(p_codice_inventario text)
RETURNS TABLE (codice_articolo text, data_e_ora timestamp, codice_causale text, codice_magazzino text,
               id_lotto_materiale integer, revisione_articolo integer, quantita_movimento numeric,
               codice_inventario text)
LANGUAGE sql STABLE AS $$
    SELECT coalesce(s.codice_articolo, c.codice_articolo),
           h.data_inventario,
           '999'::text,
           coalesce(s.codice_magazzino, c.codice_magazzino),
           coalesce(s.id_lotto_materiale, c.id_lotto_materiale),
           coalesce(s.revisione_articolo, c.revisione_articolo),
           coalesce(c.quantita, 0) - coalesce(s.quantita, 0),
           p_codice_inventario
      FROM inventario_quantita_sistema(p_codice_inventario) s
      FULL JOIN inventario_quantita_contata(p_codice_inventario) c
        ON c.codice_articolo = s.codice_articolo AND c.codice_magazzino = s.codice_magazzino
       AND coalesce(c.revisione_articolo, -2147483648) = coalesce(s.revisione_articolo, -2147483648)
       AND coalesce(c.id_lotto_materiale, -2147483648) = coalesce(s.id_lotto_materiale, -2147483648)
      CROSS JOIN (SELECT i.data_inventario FROM inventario_anagrafica i
                   WHERE i.codice_inventario = p_codice_inventario) h
     WHERE coalesce(c.quantita, 0) - coalesce(s.quantita, 0) <> 0;
$$;

-- ---------------------------------------------------------------------------
-- Summary ("Riepilogo Inventario")
-- ---------------------------------------------------------------------------

-- One row per tag without serial number (a combination counted on two tags
-- gives two rows, each with the whole system quantity) and one per
-- combination with system stock but no tag (counted 0, no tag number).
CREATE FUNCTION get_riepilogo_inventario(p_codice_inventario text)
RETURNS TABLE (codice_inventario text, id_cartellino integer, codice_articolo text, descrizione_articolo text,
               codice_magazzino text, id_lotto_materiale integer, revisione_articolo integer,
               quantita_inventario numeric, quantita_sistema numeric, differenza numeric,
               codice_unita_misura text, data_inventario timestamp)
LANGUAGE sql STABLE AS $$
    WITH contati AS (
        SELECT d.id_cartellino, d.codice_articolo, d.revisione_articolo, d.codice_magazzino,
               d.id_lotto_materiale, coalesce(d.quantita_inventario, 0) AS quantita
          FROM inventario_dati d
         WHERE d.codice_inventario = p_codice_inventario AND d.sn IS NULL
    ), unione AS (
        SELECT coalesce(s.codice_articolo, c.codice_articolo) AS codice_articolo,
               coalesce(s.codice_magazzino, c.codice_magazzino) AS codice_magazzino,
               coalesce(s.id_lotto_materiale, c.id_lotto_materiale) AS id_lotto_materiale,
               coalesce(s.revisione_articolo, c.revisione_articolo) AS revisione_articolo,
               c.id_cartellino,
               coalesce(c.quantita, 0) AS quantita_inventario,
               coalesce(s.quantita, 0) AS quantita_sistema
          FROM inventario_quantita_sistema(p_codice_inventario) s
          FULL JOIN contati c
            ON c.codice_articolo = s.codice_articolo AND c.codice_magazzino = s.codice_magazzino
           AND coalesce(c.revisione_articolo, -2147483648) = coalesce(s.revisione_articolo, -2147483648)
           AND coalesce(c.id_lotto_materiale, -2147483648) = coalesce(s.id_lotto_materiale, -2147483648)
    )
    SELECT p_codice_inventario, u.id_cartellino, u.codice_articolo, a.descrizione_articolo, u.codice_magazzino,
           u.id_lotto_materiale, u.revisione_articolo, u.quantita_inventario, u.quantita_sistema,
           u.quantita_inventario - u.quantita_sistema, a.codice_unita_misura, h.data_inventario
      FROM unione u
      LEFT JOIN articoli a ON a.codice_articolo = u.codice_articolo
      CROSS JOIN (SELECT i.data_inventario FROM inventario_anagrafica i
                   WHERE i.codice_inventario = p_codice_inventario) h
     ORDER BY u.codice_magazzino, u.codice_articolo, u.id_lotto_materiale, u.id_cartellino;
$$;

-- ---------------------------------------------------------------------------
-- A lot created by a count tag
-- ---------------------------------------------------------------------------

-- The lot only: no movement, since the tag's count brings the stock when the
-- inventory is applied. Returns the new id_lotto_materiale.
CREATE FUNCTION articolo_crea_lotto_da_inventario(p_codice_articolo text, p_quantita numeric,
                                                  p_inventario text)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    v_id integer;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM articoli WHERE codice_articolo = p_codice_articolo) THEN
        RAISE EXCEPTION 'Articolo % non trovato', p_codice_articolo;
    END IF;
    INSERT INTO lotti_materiale (codice_articolo, data_e_ora_creazione, quantita_lotto, note_lotto_materiale)
    VALUES (p_codice_articolo, now(), coalesce(p_quantita, 0), 'Inventario ' || coalesce(p_inventario, ''))
    RETURNING id_lotto_materiale INTO v_id;
    RETURN v_id;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.039');
