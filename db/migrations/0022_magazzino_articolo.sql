-- The article window's stock page: the note of the document behind a stock
-- movement, the article's stock over every warehouse, and the index its stock
-- figures and movement list read.

-- Every stock figure of one article (total, per warehouse, production,
-- availability, the movement list) reads that article's rows alone; this
-- index carries every column those statements filter, group and sum on, so
-- an article with tens of thousands of movements is read from the index.
CREATE INDEX ix_movimenti_magazzino_giacenza_articolo ON movimenti_magazzino (codice_articolo)
    INCLUDE (codice_magazzino, fase, revisione_articolo, id_lotto_materiale, quantita_movimento,
             codice_unita_misura, codice_commessa);

-- The rich-text note of the document a movement refers to: 'COM' a job order
-- (its code), 'DIN' an incoming delivery note, 'DOU' an outgoing one, 'MVI'
-- a manual movement header (their ids). NULL for any other kind, a key that
-- is not there, or an id that is not a number. Plain SQL, so a list calling
-- it per row has it inlined; the ids are compared as integers so the keys'
-- indexes serve.
CREATE FUNCTION trova_nota(tipo_riferimento text, pk text)
RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE tipo_riferimento
        WHEN 'COM' THEN (SELECT c.note_commessa FROM commesse c WHERE c.codice_commessa = pk)
        WHEN 'DIN' THEN (SELECT d.note FROM ddt_ingresso d
                          WHERE d.id_ddt_ingresso = CASE WHEN btrim(pk) ~ '^[0-9]{1,9}$' THEN btrim(pk)::integer END)
        WHEN 'DOU' THEN (SELECT d.note FROM ddt_uscita d
                          WHERE d.id_ddt_uscita = CASE WHEN btrim(pk) ~ '^[0-9]{1,9}$' THEN btrim(pk)::integer END)
        WHEN 'MVI' THEN (SELECT m.note FROM movimenti_interni m
                          WHERE m.id_movimento_interno =
                                CASE WHEN btrim(pk) ~ '^[0-9]{1,9}$' THEN btrim(pk)::integer END)
    END;
$$;

-- The same with a numeric id.
CREATE FUNCTION trova_nota(tipo_riferimento text, pk integer)
RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT trova_nota(tipo_riferimento, pk::text);
$$;

-- What the company holds of an article: the sum of all its movements in every
-- warehouse, production phases and goods awaiting inspection included (the
-- article window subtracts the stock to show what is in use). With a
-- revision, that revision's movements only; NULL for every revision.
CREATE FUNCTION magazzino_giacenza_articolo(codice_articolo text, revisione_articolo integer)
RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT COALESCE(sum(m.quantita_movimento), 0)
      FROM ONLY movimenti_magazzino m
     WHERE m.codice_articolo = magazzino_giacenza_articolo.codice_articolo
       AND (magazzino_giacenza_articolo.revisione_articolo IS NULL
            OR m.revisione_articolo = magazzino_giacenza_articolo.revisione_articolo);
$$;

INSERT INTO db_info (versione) VALUES ('0.0.022');
