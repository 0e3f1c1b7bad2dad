-- The stamp duty of the invoices and the interest invoices' line take the
-- code "E15", which only the demo data shipped: a save refuses a code that
-- codici_iva does not hold. No date of entry into force: the standard code
-- (expenses, the company's current rate) is the newest code in force with
-- one, and an exclusion must never become it.
INSERT INTO codici_iva
    (codice_iva, descrizione_iva, iva, in_vigore, data_vigore, esenzione, data_esenzione, codice_fe, di_sistema)
VALUES ('E15', 'Escluso art. 15 DPR 633/72', 0, true, NULL, true, NULL, 'N1', false)
ON CONFLICT (codice_iva) DO NOTHING;

INSERT INTO db_info (versione) VALUES ('0.0.070');
