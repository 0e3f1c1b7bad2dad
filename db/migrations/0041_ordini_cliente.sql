-- 0041_ordini_cliente.sql — what the customer-order window needs beyond the
-- tables of 0009_vendite.sql.
--
-- get_attributi_riga_ordine_stringa(id_ordine_cliente, rif_riga): the
-- attribute values of one order line as text, "code=value" pairs joined by
-- CR LF in attribute-code order; empty text when the line has none.
--
-- Partial indexes for the registry filters "Da Evadere" (lines in state 0, 6
-- or 9), "Evasi" (state 1) and "In Ritardo" (state 0 by delivery date), so
-- that the registry finds its orders without reading every line.

CREATE OR REPLACE FUNCTION get_attributi_riga_ordine_stringa(p_id_ordine_cliente integer, p_rif_riga integer)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT coalesce(string_agg(codice_attributo || '=' || coalesce(valore_attributo, ''), E'\r\n'
                               ORDER BY codice_attributo), '')
      FROM ordini_clienti_righe_attributi_valori
     WHERE id_ordine_cliente = p_id_ordine_cliente
       AND rif_riga = p_rif_riga
$$;

CREATE INDEX ix_ordini_clienti_righe_da_evadere ON ordini_clienti_righe (id_ordine_cliente)
    WHERE stato_riga IN (0, 6, 9);
CREATE INDEX ix_ordini_clienti_righe_evase ON ordini_clienti_righe (id_ordine_cliente)
    WHERE stato_riga = 1;
CREATE INDEX ix_ordini_clienti_righe_in_ritardo ON ordini_clienti_righe (data_consegna_prevista, id_ordine_cliente)
    WHERE stato_riga = 0;

INSERT INTO db_info (versione) VALUES ('0.0.041');
