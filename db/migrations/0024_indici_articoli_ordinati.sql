-- Index of the customer window's list of ordered articles.
--
-- The list takes, article by article, the customer-order lines of the
-- article and keeps the last one of each revision and customer. With the
-- order number and every value the list shows in the index, the lines are
-- read from the index alone instead of one table page each. It starts with
-- the columns of the index it replaces, so lookups by article (and
-- revision) are served as before.
DROP INDEX IF EXISTS ix_ordini_clienti_righe_codice_articolo;
CREATE INDEX ix_ordini_clienti_righe_codice_articolo ON ordini_clienti_righe
    (codice_articolo, revisione_articolo, id_ordine_cliente)
    INCLUDE (numero_riga, quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4);

INSERT INTO db_info (versione) VALUES ('0.0.024');
