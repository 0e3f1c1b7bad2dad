-- The line numbers of a purchase order are never given twice. A remainder
-- the closing of a note split off a line goes away when that closing is
-- taken back (the note reopened and closed again, or deleted); a later
-- remainder numbered max + 1 took its number, and a note still naming the
-- old remainder then fulfilled a line of another article. The order keeps
-- the highest number taken back this way, and a new line is numbered after
-- it, after every line of the order and after every number a stored note
-- row (incoming or outgoing) names.

ALTER TABLE ordini_fornitori ADD COLUMN ultima_riga_tolta integer;

CREATE FUNCTION prossima_riga_ordine_fornitore(ordine integer) RETURNS integer
LANGUAGE sql STABLE AS $$
    SELECT greatest(
               coalesce((SELECT max(o.numero_riga) FROM ordini_fornitori_righe o
                          WHERE o.id_ordine_fornitore = $1), 0),
               coalesce((SELECT t.ultima_riga_tolta FROM ordini_fornitori t
                          WHERE t.id_ordine_fornitore = $1), 0),
               coalesce((SELECT max(r.ordine_fornitore_numero_riga) FROM ddt_ingresso_righe r
                          WHERE r.id_ordine_fornitore = $1), 0),
               coalesce((SELECT max(u.ordine_fornitore_numero_riga) FROM ddt_uscita_righe u
                          WHERE u.id_ordine_fornitore = $1), 0)) + 1;
$$;

-- As in 0.0.102, and the number of a remainder taken back is kept on its
-- order. A remainder a stored note row names stays (the callers hold the
-- order's lock, which a note's save takes before writing its rows, so a row
-- saved meanwhile is seen here).
CREATE OR REPLACE FUNCTION annulla_evasione_ordini_da_ingresso(id_ddt_ingresso integer) RETURNS void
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
            UPDATE ordini_fornitori t
               SET ultima_riga_tolta = greatest(coalesce(t.ultima_riga_tolta, 0), resto.numero_riga)
             WHERE t.id_ordine_fornitore = e.id_ordine_fornitore;
        END IF;
        UPDATE ordini_fornitori_righe o
           SET stato_riga = 0, data_operazione = now(),
               quantita = o.quantita + coalesce(resto.quantita, 0)
         WHERE o.id_ordine_fornitore = e.id_ordine_fornitore AND o.numero_riga = e.numero_riga;
    END LOOP;
    DELETE FROM ddt_ingresso_evasioni x WHERE x.id_ddt_ingresso = $1;
END;
$$;

-- As in 0.0.102, the remainder numbered by prossima_riga_ordine_fornitore.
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
                    nuova := prossima_riga_ordine_fornitore(ordine);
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

INSERT INTO db_info (versione) VALUES ('0.0.140');
