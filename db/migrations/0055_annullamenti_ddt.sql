-- The delivery note whose "unlink from the order" cancelled an order line's
-- quantity: the cancelled copy keeps it, so unlocking that note can ask for
-- the lines to be restored first, and deleting it restores them.
ALTER TABLE ordini_clienti_righe ADD COLUMN id_ddt_uscita_annullamento integer;
COMMENT ON COLUMN ordini_clienti_righe.id_ddt_uscita_annullamento IS
    'DDT di uscita che ha annullato la quantità della riga (scollegamento dall''ordine)';
CREATE INDEX ix_ordini_clienti_righe_ddt_annullamento
    ON ordini_clienti_righe (id_ddt_uscita_annullamento) WHERE id_ddt_uscita_annullamento IS NOT NULL;

INSERT INTO db_info (versione) VALUES ('0.0.055');
