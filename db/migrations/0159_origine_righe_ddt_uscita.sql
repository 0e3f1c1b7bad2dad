-- Where a row of an outgoing delivery note came from, kept with the row: a
-- row of an order's fulfilment (2) is told from one typed in (NULL or 0)
-- when the note is opened again. Packing rows are told by their position.
ALTER TABLE ddt_uscita_righe ADD COLUMN origine_riga smallint;

INSERT INTO db_info (versione) VALUES ('0.0.159');
