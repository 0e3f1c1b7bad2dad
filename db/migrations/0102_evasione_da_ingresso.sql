-- The fulfilment of purchase-order lines by the closing of incoming notes.
--
-- A line and the remainder lines split off it (rif_riga naming their parent,
-- down any number of splits) are one family: a note row naming any line of
-- the family covers the family's open lines in line order, so what arrives on
-- a second note against the original line fulfils its remainder. What each
-- closing fulfilled is kept in ddt_ingresso_evasioni, so that closing a note
-- again (after a reopening) first takes back what it did before, and deleting
-- it takes back exactly what it did. Every change of an order's lines runs
-- under the order's header lock, as the order windows' commands do, so two
-- closings of one order number their remainders one after the other and a
-- stale order window is refused.

CREATE TABLE ddt_ingresso_evasioni (
    id_ddt_ingresso     integer     NOT NULL,
    id_ordine_fornitore integer     NOT NULL,
    -- the line the closing fulfilled, and how much of it
    numero_riga         integer     NOT NULL,
    quantita            numeric     NOT NULL,
    -- the open remainder the closing split off the line, when it did
    riga_resto          integer,
    CONSTRAINT pk_ddt_ingresso_evasioni PRIMARY KEY (id_ddt_ingresso, id_ordine_fornitore, numero_riga),
    CONSTRAINT fk_ddt_ingresso_evasioni_ddt FOREIGN KEY (id_ddt_ingresso)
        REFERENCES ddt_ingresso (id_ddt_ingresso) ON UPDATE CASCADE ON DELETE CASCADE
);
INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_ddt_ingresso_evasioni"', 'Riga d''ordine già evasa da questo DdT'),
    ('"fk_ddt_ingresso_evasioni_ddt"', 'DdT di ingresso inesistente');
CREATE INDEX ix_ddt_ingresso_evasioni_ordine ON ddt_ingresso_evasioni (id_ordine_fornitore, numero_riga);

-- The headers of the orders, locked in order of their ids so that two
-- sessions never wait on each other crosswise.
CREATE FUNCTION blocca_ordini_fornitori(ordini integer[]) RETURNS void
LANGUAGE sql VOLATILE AS $$
    SELECT count(*) FROM (SELECT id_ordine_fornitore FROM ordini_fornitori
                           WHERE id_ordine_fornitore = ANY($1)
                           ORDER BY id_ordine_fornitore FOR UPDATE) o;
$$;

-- Each line of the order with the first line of its family (the line that
-- was split first). A rif_riga naming the line itself, no line or a line
-- already passed ends the walk.
CREATE FUNCTION famiglie_righe_ordine_fornitore(ordine integer)
RETURNS TABLE (numero_riga integer, radice integer)
LANGUAGE sql STABLE AS $$
    WITH RECURSIVE su AS (
        SELECT r.numero_riga AS riga, r.numero_riga AS antenato, r.rif_riga, ARRAY[r.numero_riga] AS percorso
          FROM ordini_fornitori_righe r WHERE r.id_ordine_fornitore = $1
        UNION ALL
        SELECT su.riga, p.numero_riga, p.rif_riga, su.percorso || p.numero_riga
          FROM su
          JOIN ordini_fornitori_righe p ON p.id_ordine_fornitore = $1 AND p.numero_riga = su.rif_riga
         WHERE su.rif_riga <> su.antenato AND NOT p.numero_riga = ANY(su.percorso)
    )
    SELECT DISTINCT ON (riga) riga, antenato FROM su ORDER BY riga, cardinality(percorso) DESC;
$$;

-- Takes back what the closing of the note fulfilled: each line it fulfilled
-- opens again, and a remainder it split off that nothing has touched since
-- goes back into its line. Lines changed by hand since (cancelled, reopened)
-- are left as they are.
CREATE FUNCTION annulla_evasione_ordini_da_ingresso(id_ddt_ingresso integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    e record;
    resto record;
BEGIN
    PERFORM blocca_ordini_fornitori(ARRAY(SELECT DISTINCT x.id_ordine_fornitore FROM ddt_ingresso_evasioni x
                                           WHERE x.id_ddt_ingresso = $1));
    FOR e IN SELECT x.* FROM ddt_ingresso_evasioni x
              WHERE x.id_ddt_ingresso = $1
              ORDER BY x.id_ordine_fornitore, x.numero_riga DESC
    LOOP
        CONTINUE WHEN NOT EXISTS (SELECT 1 FROM ordini_fornitori_righe o
                                   WHERE o.id_ordine_fornitore = e.id_ordine_fornitore
                                     AND o.numero_riga = e.numero_riga AND o.stato_riga = 1);
        SELECT o.numero_riga, o.quantita INTO resto
          FROM ordini_fornitori_righe o
         WHERE o.id_ordine_fornitore = e.id_ordine_fornitore AND o.numero_riga = e.riga_resto
           AND o.stato_riga = 0 AND o.rif_riga = e.numero_riga
           AND NOT EXISTS (SELECT 1 FROM ddt_ingresso_righe d
                            WHERE d.id_ordine_fornitore = e.id_ordine_fornitore
                              AND d.ordine_fornitore_numero_riga = o.numero_riga)
           AND NOT EXISTS (SELECT 1 FROM ordini_fornitori_righe f
                            WHERE f.id_ordine_fornitore = e.id_ordine_fornitore
                              AND f.rif_riga = o.numero_riga AND f.numero_riga <> o.numero_riga);
        IF FOUND THEN
            DELETE FROM ordini_fornitori_righe o
             WHERE o.id_ordine_fornitore = e.id_ordine_fornitore AND o.numero_riga = resto.numero_riga;
        END IF;
        UPDATE ordini_fornitori_righe o
           SET stato_riga = 0, data_operazione = now(),
               quantita = o.quantita + coalesce(resto.quantita, 0)
         WHERE o.id_ordine_fornitore = e.id_ordine_fornitore AND o.numero_riga = e.numero_riga;
    END LOOP;
    DELETE FROM ddt_ingresso_evasioni x WHERE x.id_ddt_ingresso = $1;
END;
$$;

-- The open lines of each family the note's rows name are fulfilled, in line
-- order, by the quantity the rows of the family cover; a line covered in part
-- keeps the covered quantity, fulfilled, and the rest becomes a new open line
-- after the order's last (rif_riga the line's number). What covers more than
-- is open is not counted twice. Closing the note again first takes back what
-- its previous closing did.
CREATE OR REPLACE FUNCTION evasione_ordini_da_ingresso_materiali(id_ddt_ingresso integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    ordine integer;
    f record;
    l record;
    coperta numeric;
    nuova integer;
BEGIN
    PERFORM blocca_ordini_fornitori(ARRAY(
        SELECT r.id_ordine_fornitore FROM ddt_ingresso_righe r WHERE r.id_ddt_ingresso = $1
        UNION SELECT x.id_ordine_fornitore FROM ddt_ingresso_evasioni x WHERE x.id_ddt_ingresso = $1));
    PERFORM annulla_evasione_ordini_da_ingresso($1);
    FOR ordine IN SELECT DISTINCT r.id_ordine_fornitore FROM ddt_ingresso_righe r
                   WHERE r.id_ddt_ingresso = $1 AND r.id_ordine_fornitore IS NOT NULL
                   ORDER BY 1
    LOOP
        FOR f IN SELECT g.radice, sum(r.quantita) AS quantita
                   FROM ddt_ingresso_righe r
                   JOIN famiglie_righe_ordine_fornitore(ordine) g ON g.numero_riga = r.ordine_fornitore_numero_riga
                  WHERE r.id_ddt_ingresso = $1 AND r.id_ordine_fornitore = ordine
                  GROUP BY g.radice
                 HAVING sum(r.quantita) > 0
                  ORDER BY g.radice
        LOOP
            coperta := f.quantita;
            FOR l IN SELECT o.*
                       FROM ordini_fornitori_righe o
                       JOIN famiglie_righe_ordine_fornitore(ordine) g ON g.numero_riga = o.numero_riga
                      WHERE o.id_ordine_fornitore = ordine AND g.radice = f.radice AND o.stato_riga = 0
                      ORDER BY o.numero_riga
            LOOP
                EXIT WHEN coperta <= 0;
                IF coalesce(l.quantita, 0) <= coperta THEN
                    UPDATE ordini_fornitori_righe o SET stato_riga = 1, data_operazione = now()
                     WHERE o.id_ordine_fornitore = ordine AND o.numero_riga = l.numero_riga;
                    INSERT INTO ddt_ingresso_evasioni VALUES ($1, ordine, l.numero_riga, coalesce(l.quantita, 0), NULL);
                    coperta := coperta - coalesce(l.quantita, 0);
                ELSE
                    SELECT max(o.numero_riga) + 1 INTO nuova FROM ordini_fornitori_righe o
                     WHERE o.id_ordine_fornitore = ordine;
                    INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,
                           revisione_articolo, codice_marca, descrizione_aggiuntiva, codice_articolo_fornitore,
                           codice_unita_misura, quantita, prezzo_unitario, sconto1, data_consegna_prevista,
                           data_inserimento, stato_riga)
                    VALUES (ordine, nuova, l.numero_riga, l.codice_articolo, l.revisione_articolo, l.codice_marca,
                            l.descrizione_aggiuntiva, l.codice_articolo_fornitore, l.codice_unita_misura,
                            l.quantita - coperta, l.prezzo_unitario, l.sconto1, l.data_consegna_prevista, now(), 0);
                    UPDATE ordini_fornitori_righe o SET stato_riga = 1, data_operazione = now(), quantita = coperta
                     WHERE o.id_ordine_fornitore = ordine AND o.numero_riga = l.numero_riga;
                    INSERT INTO ddt_ingresso_evasioni VALUES ($1, ordine, l.numero_riga, coperta, nuova);
                    coperta := 0;
                END IF;
            END LOOP;
        END LOOP;
    END LOOP;
END;
$$;

-- "Ingressa e Chiudi DdT" closes through this function: the order lines it
-- received are fulfilled as "Chiudi Ddt" fulfils them.
CREATE OR REPLACE FUNCTION chiudi_ddt_ingresso(id_ddt_ingresso integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM evasione_ordini_da_ingresso_materiali($1);
    UPDATE ddt_ingresso d SET bolla_chiusa = true WHERE d.id_ddt_ingresso = $1;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.102');
