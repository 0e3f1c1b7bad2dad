-- 0072_provvigioni.sql — agents' commissions on order lines and on the lines
-- of credit and debit notes, kept by the database whenever a line is written.
--
-- The commissions window relies on this: it touches the order lines of the
-- invoices of a period with a no-op update (quantita = quantita) and then
-- reads `provvigione` as the line's current commission.

-- The commission of a line: its net (the price after the four cascaded
-- discounts, as calcola_sconto takes it, times the quantity) times the
-- percentage, to three decimals. Anything missing gives 0.
CREATE FUNCTION provvigione_riga(prezzo numeric, s1 numeric, s2 numeric, s3 numeric, s4 numeric,
                                 quantita numeric, percentuale numeric)
RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT coalesce(round(calcola_sconto(prezzo, coalesce(s1, 0), coalesce(s2, 0), coalesce(s3, 0), coalesce(s4, 0))
                          * quantita * percentuale / 100, 3), 0);
$$;

-- Order lines: on every insert and update, unless the line's commission is
-- locked (blocca_provvigione), when the value written stays as it is.
CREATE FUNCTION ordini_clienti_righe_calcola_provvigione() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT NEW.blocca_provvigione THEN
        NEW.provvigione := provvigione_riga(NEW.prezzo_unitario, NEW.sconto_1, NEW.sconto_2, NEW.sconto_3,
                                            NEW.sconto_4, NEW.quantita, NEW.percentuale_provvigioni);
    END IF;
    RETURN NEW;
END;
$$;

CREATE TRIGGER tr_ordini_clienti_righe_provvigione
    BEFORE INSERT OR UPDATE ON ordini_clienti_righe
    FOR EACH ROW EXECUTE FUNCTION ordini_clienti_righe_calcola_provvigione();

-- Note lines: the percentage is the one of the order line that the note's
-- invoice bills for the same article (the first by order and line number
-- when it bills several); a credit note takes the commission back, so its
-- lines carry it negative. A line without such an order line earns nothing.
CREATE FUNCTION note_accredito_addebito_vendita_righe_calcola_provvigione() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    v_accredito boolean;
    v_percentuale numeric;
BEGIN
    SELECT n.nota_accredito,
           (SELECT o.percentuale_provvigioni
              FROM ordini_clienti_righe o
             WHERE o.id_fattura_vendita = n.id_fattura_vendita
               AND o.codice_articolo = NEW.codice_articolo
             ORDER BY o.id_ordine_cliente, o.numero_riga
             LIMIT 1)
      INTO v_accredito, v_percentuale
      FROM note_accredito_addebito_vendita n
     WHERE n.id_nota_accredito_addebito_vendita = NEW.id_nota_accredito_addebito_vendita;
    NEW.provvigione := provvigione_riga(NEW.prezzo_unitario, NEW.sconto_1, NEW.sconto_2, NEW.sconto_3,
                                        NEW.sconto_4, NEW.quantita, v_percentuale)
                       * CASE WHEN v_accredito THEN -1 ELSE 1 END;
    RETURN NEW;
END;
$$;

CREATE TRIGGER tr_note_accredito_addebito_vendita_righe_provvigione
    BEFORE INSERT OR UPDATE ON note_accredito_addebito_vendita_righe
    FOR EACH ROW EXECUTE FUNCTION note_accredito_addebito_vendita_righe_calcola_provvigione();

INSERT INTO db_info (versione) VALUES ('0.0.072');
