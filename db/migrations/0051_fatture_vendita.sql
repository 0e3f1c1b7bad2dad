-- Sales invoices: the accounts the editor posts on, and deleting an invoice.

-- The editor's ledger accounts (configuration rows the user may change).
INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES
    ('FATTURE CLIENTI', 'CODICI CONTO', 'Crediti vs Clienti', '05.01'),
    ('FATTURE CLIENTI', 'CODICI CONTO', 'Iva', '15.01'),
    ('FATTURE CLIENTI', 'CODICI CONTO', 'Spese Incasso', '31.13'),
    ('FATTURE CLIENTI', 'CODICI CONTO', 'Spese Trasporto', '31.01')
ON CONFLICT (categoria, sub_categoria, key) DO NOTHING;

-- Deletes an invoice: its ledger rows, the link of the order rows it billed
-- (they stay delivered) and the header with its rows. A credit note, an
-- interest invoice or an electronic transmission on it refuses through the
-- foreign keys (texts in errori_db); nothing is deleted then.
CREATE FUNCTION elimina_fattura_vendita(p_id_fattura_vendita integer)
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM fatture_vendita WHERE id_fattura_vendita = p_id_fattura_vendita) THEN
        RAISE EXCEPTION 'Fattura % inesistente', p_id_fattura_vendita USING ERRCODE = 'no_data_found';
    END IF;
    DELETE FROM movimenti_contabili WHERE id_fattura_vendita = p_id_fattura_vendita;
    UPDATE ordini_clienti_righe SET id_fattura_vendita = NULL WHERE id_fattura_vendita = p_id_fattura_vendita;
    DELETE FROM fatture_vendita WHERE id_fattura_vendita = p_id_fattura_vendita;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.051');
