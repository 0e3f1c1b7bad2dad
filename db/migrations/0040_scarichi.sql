-- Direct material discharges: the rounding and discount functions their
-- receipt totals are computed with, and the merge of customer-order lines
-- that a deleted discharge gives back.

-- Two decimals, half away from zero (round() of numeric breaks ties that way),
-- as the program's RoundTo2Decimals.
CREATE FUNCTION arrotondamentomatematico(valore numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT round(valore, 2);
$$;

-- A price after four cascaded percentage discounts, by the program's own rule
-- (calcola_sconto: each step to four decimals, ties to even). A NULL discount
-- counts as 0; a NULL price gives NULL.
CREATE FUNCTION get_prezzo_scontato(prezzo numeric, s1 numeric, s2 numeric, s3 numeric, s4 numeric)
RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT calcola_sconto(prezzo, coalesce(s1, 0), coalesce(s2, 0), coalesce(s3, 0), coalesce(s4, 0));
$$;

-- Open lines (stato_riga 0) of one order that agree on rif_riga, article,
-- unit price and the four discounts become one: the lowest-numbered line takes
-- the sum of their quantities and the others are deleted. No line is
-- renumbered. A discharge that split a line and is then deleted reopens the
-- fulfilled part, and this puts the line back as it was before the split.
CREATE FUNCTION compatta_righe_ordini() RETURNS void
LANGUAGE sql VOLATILE AS $$
    WITH gruppi AS (
        SELECT id_ordine_cliente, min(numero_riga) AS prima, sum(quantita) AS totale,
               array_agg(numero_riga) AS righe
          FROM ordini_clienti_righe
         WHERE stato_riga = 0
         GROUP BY id_ordine_cliente, rif_riga, codice_articolo, prezzo_unitario,
                  sconto_1, sconto_2, sconto_3, sconto_4
        HAVING count(*) > 1
    ), unite AS (
        UPDATE ordini_clienti_righe r
           SET quantita = g.totale
          FROM gruppi g
         WHERE r.id_ordine_cliente = g.id_ordine_cliente AND r.numero_riga = g.prima
    )
    DELETE FROM ordini_clienti_righe r
     USING gruppi g
     WHERE r.id_ordine_cliente = g.id_ordine_cliente
       AND r.numero_riga = ANY (g.righe)
       AND r.numero_riga <> g.prima;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.040');
