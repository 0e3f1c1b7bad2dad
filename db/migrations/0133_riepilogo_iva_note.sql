-- A credit or debit note's VAT summary, as its save works it out: one row per
-- VAT code of its priced lines, the code's taxable amount (the sum of the
-- lines' amounts) and the tax on that sum to the cent. The header's totals
-- are the sums of these rows; the print and the electronic document read
-- them, so the note's stored tax, its posting, its printed summary and its
-- frontier rows are one figure.

SET LOCAL ROLE kanvatra_proprietario;

CREATE TABLE note_accredito_addebito_vendita_iva (
    id_nota_accredito_addebito_vendita  integer     NOT NULL,
    codice_iva                          text        NOT NULL,
    aliquota_iva                        numeric     NOT NULL DEFAULT 0,
    imponibile                          numeric     NOT NULL DEFAULT 0,
    imposta                             numeric     NOT NULL DEFAULT 0,
    CONSTRAINT pk_note_accredito_addebito_vendita_iva PRIMARY KEY (id_nota_accredito_addebito_vendita, codice_iva),
    CONSTRAINT fk_note_accredito_addebito_vendita_iva_nota FOREIGN KEY (id_nota_accredito_addebito_vendita)
        REFERENCES note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita)
        ON UPDATE CASCADE ON DELETE CASCADE
);

-- The line's amount as the save works it out (the discounts on the unit
-- price, then the quantity, to the cent): the frontier's line amounts add up
-- to the summary's taxable amounts. NULL on lines saved before.
ALTER TABLE note_accredito_addebito_vendita_righe ADD COLUMN prezzo_totale numeric;

-- The notes saved before keep the summary their print showed.
INSERT INTO note_accredito_addebito_vendita_iva (id_nota_accredito_addebito_vendita, codice_iva, aliquota_iva,
                                                 imponibile, imposta)
SELECT g.id_nota_accredito_addebito_vendita, g.codice_iva, g.iva, arrotondamentomatematico(g.somma),
       arrotondamentomatematico(g.somma * g.iva / 100)
  FROM (SELECT r.id_nota_accredito_addebito_vendita, r.codice_iva, coalesce(ci.iva, 0) AS iva,
               sum(get_prezzo_scontato(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4)
                   * r.quantita) AS somma
          FROM note_accredito_addebito_vendita_righe r
          LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice_iva
         WHERE r.codice_iva IS NOT NULL AND r.prezzo_unitario IS NOT NULL
         GROUP BY r.id_nota_accredito_addebito_vendita, r.codice_iva, coalesce(ci.iva, 0)) g;

INSERT INTO tabelle_scritte_dal_programma (tabella) VALUES ('public.note_accredito_addebito_vendita_iva');

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_note_accredito_addebito_vendita_iva"', 'Codice IVA già presente nel riepilogo della nota'),
    ('"fk_note_accredito_addebito_vendita_iva_nota"',
     'Nota di accredito/addebito inesistente: impossibile registrare il riepilogo IVA');

-- The frontier's summary is the note's stored one, its header the note's
-- stored totals.
CREATE OR REPLACE FUNCTION fe_crea_notacredito_su_tabelle_frontiera(id_nota integer) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    p integer;
    cliente text;
BEGIN
    SELECT n.codice_soggetto INTO cliente
      FROM note_accredito_addebito_vendita n
     WHERE n.id_nota_accredito_addebito_vendita = id_nota;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Nota di accredito/addebito % inesistente: impossibile creare il documento elettronico', id_nota;
    END IF;

    INSERT INTO fe_principale (id_nota_accredito_addebito_vendita, data_ora_creazione)
    VALUES (id_nota, now())
    RETURNING datitrasmissione_progressivoinvio INTO p;

    INSERT INTO fe_testata (datitrasmissione_progressivoinvio, tipo_documento, numero, data,
                            fattura_collegata_numero, fattura_collegata_data,
                            imponibile, imposta, importo_totale)
    SELECT p, CASE WHEN n.nota_accredito THEN 'TD04' ELSE 'TD05' END,
           (CASE WHEN n.nota_accredito THEN n.numero_nota_accredito_vendita
                 ELSE n.numero_nota_addebito_vendita END)::text,
           n.data_nota_accredito_addebito, f.numero_fattura::text, f.data_fattura,
           n.totale_imponibile, n.totale_nota_accredito - n.totale_imponibile, n.totale_nota_accredito
      FROM note_accredito_addebito_vendita n
      LEFT JOIN fatture_vendita f ON f.id_fattura_vendita = n.id_fattura_vendita
     WHERE n.id_nota_accredito_addebito_vendita = id_nota;
    PERFORM fe_scrivi_soggetti(p, cliente);

    INSERT INTO fe_righe (datitrasmissione_progressivoinvio, numero_linea, codice_articolo, descrizione,
                          unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4,
                          prezzo_totale, codice_iva, aliquota_iva, natura)
    SELECT p, row_number() OVER (ORDER BY r.numero_riga), r.codice_articolo, r.descrizione_riga,
           r.codice_unita_misura, r.quantita, r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4,
           coalesce(r.prezzo_totale,
                    arrotondamentomatematico(get_prezzo_scontato(r.prezzo_unitario, r.sconto_1, r.sconto_2,
                                                                 r.sconto_3, r.sconto_4) * r.quantita)),
           r.codice_iva, ci.iva, ci.codice_fe
      FROM note_accredito_addebito_vendita_righe r
      LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice_iva
     WHERE r.id_nota_accredito_addebito_vendita = id_nota;

    INSERT INTO fe_riepilogo_iva (datitrasmissione_progressivoinvio, codice_iva, aliquota_iva, natura,
                                  imponibile, imposta)
    SELECT p, s.codice_iva, s.aliquota_iva, ci.codice_fe, s.imponibile, s.imposta
      FROM note_accredito_addebito_vendita_iva s
      LEFT JOIN codici_iva ci ON ci.codice_iva = s.codice_iva
     WHERE s.id_nota_accredito_addebito_vendita = id_nota;

    RETURN p;
END;
$$;

SELECT concedi_diritti_utenti();

INSERT INTO db_info (versione) VALUES ('0.0.133');
