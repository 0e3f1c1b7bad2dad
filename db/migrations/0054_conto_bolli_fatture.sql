-- Sales invoices: the account the stamp duty an invoice charges is posted on,
-- beside the other accounts of the invoice's postings (0051).

INSERT INTO piano_conti (codice_conto, codice_gruppo_conto, descrizione_conto, tipo_conto) VALUES
    ('31.14', '31', 'Spese bolli', 'E')
ON CONFLICT (codice_conto) DO NOTHING;

INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES
    ('FATTURE CLIENTI', 'CODICI CONTO', 'Spese Bolli', '31.14')
ON CONFLICT (categoria, sub_categoria, key) DO NOTHING;

INSERT INTO db_info (versione) VALUES ('0.0.054');
