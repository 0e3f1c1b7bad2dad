-- Indexes of the article registry's search.
--
-- "Codice o Descrizione Articolo" looks for the text anywhere in the code,
-- the secondary code and both descriptions, without regard to case (ILIKE
-- '%...%'). A B-tree index only serves a prefix, so every search read the
-- whole table; trigram indexes answer it from the index, and the four of
-- them combine for the OR of the four fields.
CREATE EXTENSION IF NOT EXISTS pg_trgm;

CREATE INDEX ix_articoli_codice_trgm ON articoli USING gin (codice_articolo gin_trgm_ops);
CREATE INDEX ix_articoli_codice_secondario_trgm ON articoli USING gin (codice_articolo_secondario gin_trgm_ops);
CREATE INDEX ix_articoli_descrizione_trgm ON articoli USING gin (descrizione_articolo gin_trgm_ops);
CREATE INDEX ix_articoli_descrizione_secondaria_trgm ON articoli USING gin (descrizione_secondaria gin_trgm_ops);

INSERT INTO db_info (versione) VALUES ('0.0.018');
