-- Saving an outgoing delivery note: the identity key of packing rows, the
-- fulfilment check the save ends with, and the revision in the merge of open
-- customer-order lines.

-- ---------------------------------------------------------------------------
-- Packing rows get a key of their own
-- ---------------------------------------------------------------------------

-- Two rows of one packing may agree on every other column (the same article
-- and quantity without lot or serial); the packing window edits and deletes a
-- row by this key.
ALTER TABLE packing_righe
    ADD COLUMN id_riga_packing integer GENERATED ALWAYS AS IDENTITY;
ALTER TABLE packing_righe
    ADD CONSTRAINT pk_packing_righe PRIMARY KEY (id_riga_packing);
INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_packing_righe"', 'Riga di packing già presente');

-- ---------------------------------------------------------------------------
-- The fulfilment check id of the last save of a delivery note
-- ---------------------------------------------------------------------------

-- Drawn from id_evasione_seq by each save and written with the header, so
-- check_evasione_ordine_cliente finds the note it has to verify.
ALTER TABLE ddt_uscita ADD COLUMN id_evasione integer;
CREATE INDEX ix_ddt_uscita_id_evasione ON ddt_uscita (id_evasione);

-- True when the order lines touched by the save of the note carrying this
-- check id are consistent: every order line linked to the note is fulfilled
-- (stato_riga 1), every stored row of the note that names an existing order
-- line is linked back by that line, and no order line of the note's addressee
-- has a negative quantity. False when no note carries the id.
CREATE FUNCTION check_evasione_ordine_cliente(id integer) RETURNS boolean
LANGUAGE sql STABLE AS $$
    WITH ddt AS (
        SELECT d.id_ddt_uscita, d.codice_soggetto
          FROM ddt_uscita d
         WHERE d.id_evasione = check_evasione_ordine_cliente.id
    )
    SELECT EXISTS (SELECT 1 FROM ddt)
       AND NOT EXISTS (
            SELECT 1
              FROM ordini_clienti_righe r
              JOIN ddt ON r.id_ddt_uscita = ddt.id_ddt_uscita
             WHERE r.stato_riga <> 1)
       AND NOT EXISTS (
            SELECT 1
              FROM ddt_uscita_righe dr
              JOIN ddt ON dr.id_ddt_uscita = ddt.id_ddt_uscita
              JOIN ordini_clienti_righe r
                ON r.id_ordine_cliente = dr.id_ordine_cliente
               AND r.numero_riga = dr.ordine_cliente_numero_riga
             WHERE r.id_ddt_uscita IS DISTINCT FROM dr.id_ddt_uscita
                OR r.riga_ddt_uscita IS DISTINCT FROM dr.riga)
       AND NOT EXISTS (
            SELECT 1
              FROM ordini_clienti o
              JOIN ddt ON o.codice_soggetto = ddt.codice_soggetto
              JOIN ordini_clienti_righe r ON r.id_ordine_cliente = o.id_ordine_cliente
             WHERE r.quantita < 0);
$$;

-- ---------------------------------------------------------------------------
-- Merge of open order lines: the revision must agree too
-- ---------------------------------------------------------------------------

-- As before, plus the article revision (NULL matches NULL): lines of two
-- revisions of one article are different goods and stay apart.
CREATE OR REPLACE FUNCTION compatta_righe_ordini() RETURNS void
LANGUAGE sql VOLATILE AS $$
    WITH gruppi AS (
        SELECT id_ordine_cliente, min(numero_riga) AS prima, sum(quantita) AS totale,
               array_agg(numero_riga) AS righe
          FROM ordini_clienti_righe
         WHERE stato_riga = 0
         GROUP BY id_ordine_cliente, rif_riga, codice_articolo, revisione_articolo, prezzo_unitario,
                  sconto_1, sconto_2, sconto_3, sconto_4
        HAVING count(*) > 1
    ), unite AS (
        UPDATE ordini_clienti_righe r
           SET quantita = g.totale
          FROM gruppi g
         WHERE r.id_ordine_cliente = g.id_ordine_cliente AND r.numero_riga = g.prima
    )
    DELETE FROM ordini_clienti_righe r
     USING gruppi g
     WHERE r.id_ordine_cliente = g.id_ordine_cliente
       AND r.numero_riga = ANY (g.righe)
       AND r.numero_riga <> g.prima;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.049');
