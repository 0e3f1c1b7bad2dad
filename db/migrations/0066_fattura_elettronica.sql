-- Electronic invoice: what a transmission holds besides its fe_principale row.
--
-- fe_crea_fattura_su_tabelle_frontiera and fe_crea_notacredito_su_tabelle_frontiera
-- copy a stored invoice or credit/debit note into the frontier tables and
-- return the new transmission's progressive; the electronic-invoice service
-- builds the XML from these rows alone. Every call is a new transmission: the
-- copy is what the document held at that moment, later edits of the document
-- do not reach it. The rows go with their fe_principale row.

-- ---------------------------------------------------------------------------
-- Frontier content
-- ---------------------------------------------------------------------------

-- The document header: its kind (TD01 invoice, TD02 deposit invoice, TD04
-- credit note, TD05 debit note), number and date, the tax data of the own
-- company (cedente) and of the customer (cessionario) with their fiscal
-- address, and the document's totals as stored. A note names its invoice.
CREATE TABLE fe_testata (
    datitrasmissione_progressivoinvio       integer     NOT NULL,
    tipo_documento                          text        NOT NULL,
    divisa                                  text        NOT NULL DEFAULT 'EUR',
    numero                                  text,
    data                                    date,
    cedente_codice_soggetto                 text,
    cedente_denominazione                   text,
    cedente_prefisso_piva                   text,
    cedente_partita_iva                     text,
    cedente_codice_fiscale                  text,
    cedente_regime_fiscale                  text,
    cedente_indirizzo                       text,
    cedente_cap                             text,
    cedente_comune                          text,
    cedente_provincia                       text,
    cedente_nazione                         text,
    cessionario_codice_soggetto             text,
    cessionario_denominazione               text,
    cessionario_prefisso_piva               text,
    cessionario_partita_iva                 text,
    cessionario_codice_fiscale              text,
    cessionario_codice_destinatario         text,
    cessionario_pec                         text,
    cessionario_indirizzo                   text,
    cessionario_cap                         text,
    cessionario_comune                      text,
    cessionario_provincia                   text,
    cessionario_nazione                     text,
    esigibilita_iva                         text,
    riferimento_normativo_esigibilita_iva   text,
    fattura_collegata_numero                text,
    fattura_collegata_data                  date,
    imponibile                              numeric,
    imposta                                 numeric,
    importo_totale                          numeric,
    CONSTRAINT pk_fe_testata PRIMARY KEY (datitrasmissione_progressivoinvio),
    CONSTRAINT fk_fe_testata_trasmissione FOREIGN KEY (datitrasmissione_progressivoinvio)
        REFERENCES fe_principale (datitrasmissione_progressivoinvio) ON UPDATE CASCADE ON DELETE CASCADE
);

-- The document's lines numbered 1..n in their order; a text line has no
-- quantity and no price. prezzo_totale is the line's amount after discounts.
CREATE TABLE fe_righe (
    datitrasmissione_progressivoinvio   integer     NOT NULL,
    numero_linea                        integer     NOT NULL,
    codice_articolo                     text,
    descrizione                         text,
    unita_misura                        text,
    quantita                            numeric,
    prezzo_unitario                     numeric,
    sconto_1                            numeric,
    sconto_2                            numeric,
    sconto_3                            numeric,
    sconto_4                            numeric,
    prezzo_totale                       numeric,
    codice_iva                          text,
    aliquota_iva                        numeric,
    -- the nature of an exempt VAT code (fe_nature_iva)
    natura                              text,
    CONSTRAINT pk_fe_righe PRIMARY KEY (datitrasmissione_progressivoinvio, numero_linea),
    CONSTRAINT fk_fe_righe_trasmissione FOREIGN KEY (datitrasmissione_progressivoinvio)
        REFERENCES fe_principale (datitrasmissione_progressivoinvio) ON UPDATE CASCADE ON DELETE CASCADE
);

-- The VAT summary, one row per VAT code: the invoice's stored summary, or for
-- a note the groups its print shows.
CREATE TABLE fe_riepilogo_iva (
    datitrasmissione_progressivoinvio   integer     NOT NULL,
    codice_iva                          text        NOT NULL,
    aliquota_iva                        numeric,
    natura                              text,
    imponibile                          numeric,
    imposta                             numeric,
    CONSTRAINT pk_fe_riepilogo_iva PRIMARY KEY (datitrasmissione_progressivoinvio, codice_iva),
    CONSTRAINT fk_fe_riepilogo_iva_trasmissione FOREIGN KEY (datitrasmissione_progressivoinvio)
        REFERENCES fe_principale (datitrasmissione_progressivoinvio) ON UPDATE CASCADE ON DELETE CASCADE
);

-- A subject's tax data with its fiscal address (the first one flagged).
CREATE VIEW fe_dati_fiscali_soggetti AS
    SELECT DISTINCT ON (cf.codice_soggetto)
           cf.codice_soggetto, cf.nome_soggetto, cf.prefisso_piva, cf.partita_iva, cf.codice_fiscale,
           cf.fe_codice_interscambio, cf.pec, ind.indirizzo, ind.cap, ind.citta, ind.provincia, ind.stato
      FROM clienti_fornitori cf
      LEFT JOIN clienti_fornitori_indirizzi ind
             ON ind.codice_soggetto = cf.codice_soggetto AND ind.flag_indirizzo_fiscale
     ORDER BY cf.codice_soggetto, ind.seriale_indirizzi;

-- ---------------------------------------------------------------------------
-- The copy of one document
-- ---------------------------------------------------------------------------

-- The header's party columns for the own company (the code the program's
-- company query reads) and the document's customer, written into the header
-- of transmission p after the document's own columns.
CREATE FUNCTION fe_scrivi_soggetti(p_progressivo integer, p_cliente text) RETURNS void
LANGUAGE sql VOLATILE AS $$
    UPDATE fe_testata t
       SET cedente_codice_soggetto = az.codice_soggetto,
           cedente_denominazione = az.nome_soggetto,
           cedente_prefisso_piva = az.prefisso_piva,
           cedente_partita_iva = az.partita_iva,
           cedente_codice_fiscale = az.codice_fiscale,
           cedente_regime_fiscale = (SELECT pa.codice_regime_fiscale FROM parametri_aziendali pa
                                      WHERE pa.codice_soggetto = az.codice_soggetto),
           cedente_indirizzo = az.indirizzo,
           cedente_cap = az.cap,
           cedente_comune = az.citta,
           cedente_provincia = az.provincia,
           cedente_nazione = az.stato,
           cessionario_codice_soggetto = cl.codice_soggetto,
           cessionario_denominazione = cl.nome_soggetto,
           cessionario_prefisso_piva = cl.prefisso_piva,
           cessionario_partita_iva = cl.partita_iva,
           cessionario_codice_fiscale = cl.codice_fiscale,
           cessionario_codice_destinatario = cl.fe_codice_interscambio,
           cessionario_pec = cl.pec,
           cessionario_indirizzo = cl.indirizzo,
           cessionario_cap = cl.cap,
           cessionario_comune = cl.citta,
           cessionario_provincia = cl.provincia,
           cessionario_nazione = cl.stato
      FROM (SELECT 1) uno
      LEFT JOIN fe_dati_fiscali_soggetti az
             ON az.codice_soggetto = (SELECT c.value FROM sys_config_kanvatra c
                                       WHERE c.categoria = 'Azienda' AND c.sub_categoria = '*' AND c.key = 'Codice'
                                       LIMIT 1)
      LEFT JOIN fe_dati_fiscali_soggetti cl ON cl.codice_soggetto = p_cliente
     WHERE t.datitrasmissione_progressivoinvio = p_progressivo;
$$;

CREATE OR REPLACE FUNCTION fe_crea_fattura_su_tabelle_frontiera(id_fattura integer) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    p integer;
    cliente text;
BEGIN
    SELECT f.codice_soggetto INTO cliente FROM fatture_vendita f WHERE f.id_fattura_vendita = id_fattura;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Fattura di vendita % inesistente: impossibile creare la fattura elettronica', id_fattura;
    END IF;

    INSERT INTO fe_principale (id_fattura_vendita, data_ora_creazione)
    VALUES (id_fattura, now())
    RETURNING datitrasmissione_progressivoinvio INTO p;

    INSERT INTO fe_testata (datitrasmissione_progressivoinvio, tipo_documento, numero, data,
                            esigibilita_iva, riferimento_normativo_esigibilita_iva,
                            imponibile, imposta, importo_totale)
    SELECT p, CASE WHEN f.fattura_acconto THEN 'TD02' ELSE 'TD01' END, f.numero_fattura::text, f.data_fattura,
           f.esigibilita_iva, f.riferimento_normativo_esigibilita_iva, f.imponibile, f.iva, f.totale
      FROM fatture_vendita f
     WHERE f.id_fattura_vendita = id_fattura;
    PERFORM fe_scrivi_soggetti(p, cliente);

    -- The line amount by the invoice editor's rule: quantity times price,
    -- then the cascaded discounts, to the cent.
    INSERT INTO fe_righe (datitrasmissione_progressivoinvio, numero_linea, codice_articolo, descrizione,
                          unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4,
                          prezzo_totale, codice_iva, aliquota_iva, natura)
    SELECT p, row_number() OVER (ORDER BY r.numero_riga), r.codice_articolo, r.descrizione_riga,
           r.codice_unita_misura, r.quantita, r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4,
           arrotondamentomatematico(get_prezzo_scontato(round(r.prezzo_unitario * r.quantita, 4),
                                                        r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4)),
           r.codice_iva, ci.iva, ci.codice_fe
      FROM fatture_vendita_righe r
      LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice_iva
     WHERE r.id_fattura_vendita = id_fattura;

    INSERT INTO fe_riepilogo_iva (datitrasmissione_progressivoinvio, codice_iva, aliquota_iva, natura,
                                  imponibile, imposta)
    SELECT p, s.codice_iva, s.aliquota, ci.codice_fe, s.imponibile, s.imposta
      FROM fatture_vendita f
     CROSS JOIN LATERAL (VALUES (f.iva1, f.percentuale_iva1, f.imponibile1, f.importo_iva1),
                                (f.iva2, f.percentuale_iva2, f.imponibile2, f.importo_iva2),
                                (f.iva3, f.percentuale_iva3, f.imponibile3, f.importo_iva3),
                                (f.iva4, f.percentuale_iva4, f.imponibile4, f.importo_iva4))
           AS s (codice_iva, aliquota, imponibile, imposta)
      LEFT JOIN codici_iva ci ON ci.codice_iva = s.codice_iva
     WHERE f.id_fattura_vendita = id_fattura AND coalesce(btrim(s.codice_iva), '') <> '';

    RETURN p;
END;
$$;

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
           arrotondamentomatematico(get_prezzo_scontato(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3,
                                                        r.sconto_4) * r.quantita),
           r.codice_iva, ci.iva, ci.codice_fe
      FROM note_accredito_addebito_vendita_righe r
      LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice_iva
     WHERE r.id_nota_accredito_addebito_vendita = id_nota;

    -- The groups of the note's print: per VAT code, the discounted lines'
    -- sum to the cent and its tax.
    INSERT INTO fe_riepilogo_iva (datitrasmissione_progressivoinvio, codice_iva, aliquota_iva, natura,
                                  imponibile, imposta)
    SELECT p, g.codice_iva, g.iva, g.codice_fe, arrotondamentomatematico(g.somma),
           arrotondamentomatematico(g.somma * coalesce(g.iva, 0) / 100)
      FROM (SELECT r.codice_iva, ci.iva, ci.codice_fe,
                   sum(get_prezzo_scontato(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4)
                       * r.quantita) AS somma
              FROM note_accredito_addebito_vendita_righe r
              LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice_iva
             WHERE r.id_nota_accredito_addebito_vendita = id_nota AND r.codice_iva IS NOT NULL
             GROUP BY r.codice_iva, ci.iva, ci.codice_fe) g;

    RETURN p;
END;
$$;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_fe_testata"', 'Testata della fattura elettronica già esistente per il progressivo di invio'),
    ('"fk_fe_testata_trasmissione"', 'Trasmissione della fattura elettronica inesistente: impossibile registrare la testata'),
    ('"pk_fe_righe"', 'Numero linea già esistente nella fattura elettronica'),
    ('"fk_fe_righe_trasmissione"', 'Trasmissione della fattura elettronica inesistente: impossibile registrare la linea'),
    ('"pk_fe_riepilogo_iva"', 'Codice IVA già presente nel riepilogo della fattura elettronica'),
    ('"fk_fe_riepilogo_iva_trasmissione"', 'Trasmissione della fattura elettronica inesistente: impossibile registrare il riepilogo IVA');

INSERT INTO db_info (versione) VALUES ('0.0.066');
