-- An article's movements without phase in the order of their time.
--
-- The article window's movement list groups the movements by time and the
-- other keys of a row, in the order of time. Read in that order, the first
-- page of the list groups only the first movements instead of all the
-- article's, then sorts a few hundred groups.
CREATE INDEX ix_movimenti_magazzino_articolo_data ON movimenti_magazzino (codice_articolo, data_e_ora)
    WHERE fase IS NULL;

INSERT INTO db_info (versione) VALUES ('0.0.065');
