-- Count tags read from the article index alone.

-- Tag generation groups the stock by article, warehouse, revision, lot and
-- serial number: with the serial number in the index the grouped scan of the
-- whole stock reads no table row (one index probe per article and
-- warehouse), where it fetched every movement from the table. The keys stay
-- as they were, so every stock question reads it as before.
DROP INDEX IF EXISTS ix_movimenti_magazzino_articolo;
CREATE INDEX ix_movimenti_magazzino_articolo ON movimenti_magazzino
    (codice_articolo, codice_magazzino, data_e_ora)
    INCLUDE (quantita_movimento, fase, revisione_articolo, id_lotto_materiale, sn);

INSERT INTO db_info (versione) VALUES ('0.0.063');
