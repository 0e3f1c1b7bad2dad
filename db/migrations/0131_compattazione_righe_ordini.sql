-- The compaction of open customer-order lines, by order: a delivery note's
-- save and delete merge only the lines of the orders the note fulfils, under
-- those orders' header lock, and no call merges a line a planning link
-- names (its planned quantity stays apart from the unplanned rest the
-- planning split from it, so the rest can still be planned).

-- A line a planning link names: it is never merged with another one.
CREATE FUNCTION riga_ordine_pianificata(p_ordine integer, p_riga integer) RETURNS boolean
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT EXISTS (SELECT 1 FROM legami_pianificazione l
                    WHERE l.id_ordine_cliente = p_ordine AND l.numero_riga = p_riga);
$$;

-- The open lines of the given orders (NULL: of every order) that share order,
-- reference line, article, revision, price and discounts become their lowest
-- line with the sum of the quantities; the others are deleted. No line is
-- renumbered. The orders' headers are locked first, in key order (the
-- caller that locked them already waits for nothing). Returns each deleted
-- line with the line it was merged into, so the rows linked to it follow.
CREATE FUNCTION compatta_righe_ordini(p_ordini integer[])
RETURNS TABLE (id_ordine_cliente integer, numero_riga integer, unita_in integer)
LANGUAGE sql VOLATILE AS $$
    SELECT 1 FROM ordini_clienti o WHERE o.id_ordine_cliente = ANY (p_ordini)
     ORDER BY o.id_ordine_cliente FOR UPDATE;
    WITH aperte AS (
        SELECT r.id_ordine_cliente, r.numero_riga,
               min(r.numero_riga) OVER g AS prima, sum(r.quantita) OVER g AS totale, count(*) OVER g AS quante
          FROM ordini_clienti_righe r
         WHERE r.stato_riga = 0
           AND (p_ordini IS NULL OR r.id_ordine_cliente = ANY (p_ordini))
           AND NOT riga_ordine_pianificata(r.id_ordine_cliente, r.numero_riga)
        WINDOW g AS (PARTITION BY r.id_ordine_cliente, r.rif_riga, r.codice_articolo, r.revisione_articolo,
                                  r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4)
    ), unite AS (
        UPDATE ordini_clienti_righe r
           SET quantita = a.totale
          FROM aperte a
         WHERE a.quante > 1 AND a.numero_riga = a.prima
           AND r.id_ordine_cliente = a.id_ordine_cliente AND r.numero_riga = a.numero_riga
    ), tolte AS (
        DELETE FROM ordini_clienti_righe r
         USING aperte a
         WHERE a.numero_riga <> a.prima
           AND r.id_ordine_cliente = a.id_ordine_cliente AND r.numero_riga = a.numero_riga
        RETURNING r.id_ordine_cliente, r.numero_riga
    )
    SELECT t.id_ordine_cliente, t.numero_riga, a.prima
      FROM tolte t JOIN aperte a ON a.id_ordine_cliente = t.id_ordine_cliente AND a.numero_riga = t.numero_riga;
$$;

-- Every order, as the stock discharges still call it: without locks, and
-- never across a planning link either.
CREATE OR REPLACE FUNCTION compatta_righe_ordini() RETURNS void
LANGUAGE sql VOLATILE AS $$
    SELECT count(*) FROM compatta_righe_ordini(CAST(NULL AS integer[]));
$$;

INSERT INTO db_info (versione) VALUES ('0.0.131');
