-- 0011_fatturazione.sql — sales invoicing and commissions.
--
-- Holds: sales invoices with their rows (fatture_vendita,
-- fatture_vendita_righe); credit and debit notes with their lines
-- (note_accredito_addebito_vendita, note_accredito_addebito_vendita_righe);
-- the ledger rows that invoices and notes write (movimenti_contabili) and the
-- relation scadenze over their instalment rows; the frontier tables of the
-- electronic invoice (fe_principale, fe_allegati); the sequences that key
-- invoices, notes and transmissions.
--
-- Rows go with their invoice or note. An invoice cannot be deleted while
-- ledger rows, notes, interest invoices or electronic transmissions refer to
-- it: the delete of an invoice removes its ledger rows and frees the order
-- lines it billed first (customer-order lines refer to the invoice through
-- ordini_clienti_righe.id_fattura_vendita, declared by the cross-file script).
--
-- Not here (later work): the server functions of invoicing
-- (elimina_fattura_vendita, fe_crea_fattura_su_tabelle_frontiera,
-- fe_crea_notacredito_su_tabelle_frontiera, get_prezzo_scontato, ...).

-- ---------------------------------------------------------------------------
-- Key generation kept in step with explicitly written keys
-- ---------------------------------------------------------------------------

-- allinea_sequenza_chiave(), the trigger that moves a key's sequences past
-- a key written explicitly, comes from 0009_vendite.sql.

-- ---------------------------------------------------------------------------
-- Subject registry: date of the customer's declaration of intent, printed
-- with its number (n_dichiarazione) on the invoices of an exempt customer
-- ---------------------------------------------------------------------------

ALTER TABLE clienti_fornitori ADD COLUMN IF NOT EXISTS data_dichiarazione date;

-- ---------------------------------------------------------------------------
-- Sales invoices
-- ---------------------------------------------------------------------------

-- Key of an invoice; also the key of credit and debit notes under shared
-- numbering. The invoice number comes from the yearly counter
-- "id_fattura_vendita" (the progressive after the four-digit year).
CREATE SEQUENCE id_fattura_vendita_seq;

CREATE TABLE fatture_vendita (
    id_fattura_vendita                      integer     NOT NULL DEFAULT nextval('id_fattura_vendita_seq'),
    -- progressive within the year, up to 99999
    numero_fattura                          integer,
    anno                                    integer,
    data_fattura                            date        DEFAULT current_date,
    codice_soggetto                         text,
    contatto                                text,
    codice_modalita_pagamento               text,
    descrizione_pagamento                   text,
    codice_termine_pagamento                text,
    id_banca                                integer,
    id_banca_riscossione                    integer,
    imponibile                              numeric     DEFAULT 0,
    iva                                     numeric     DEFAULT 0,
    totale                                  numeric     DEFAULT 0,
    -- VAT summary on at most four VAT codes (before the discounts on total)
    imponibile1                             numeric,
    imponibile2                             numeric,
    imponibile3                             numeric,
    imponibile4                             numeric,
    iva1                                    text,
    iva2                                    text,
    iva3                                    text,
    iva4                                    text,
    percentuale_iva1                        numeric     DEFAULT 0,
    percentuale_iva2                        numeric     DEFAULT 0,
    percentuale_iva3                        numeric     DEFAULT 0,
    percentuale_iva4                        numeric     DEFAULT 0,
    importo_iva1                            numeric     DEFAULT 0,
    importo_iva2                            numeric     DEFAULT 0,
    importo_iva3                            numeric     DEFAULT 0,
    importo_iva4                            numeric     DEFAULT 0,
    imponibileni                            numeric,
    spese_incasso                           numeric     DEFAULT 0,
    spese_trasporto                         numeric     DEFAULT 0,
    spese_imballo                           numeric     DEFAULT 0,
    spese_bolli                             numeric     DEFAULT 0,
    -- the invoice editor takes a positive value as a discount, the direct
    -- sale stores it signed (negative = discount)
    sc_maggior_percentuale_su_totale        numeric     DEFAULT 0,
    sc_maggior_valuta_su_totale             numeric     DEFAULT 0,
    totale_sconti_maggiorazioni             numeric,
    fattura_incassata                       boolean     NOT NULL DEFAULT false,
    immediata                               boolean     NOT NULL DEFAULT false,
    trasporto_a_cura_del                    text,
    causale_trasporto                       text,
    codice_vettore                          text,
    aspetto_beni                            text,
    porto                                   text,
    numero_colli                            integer,
    peso_in_chilogrammi                     integer,
    fattura_acconto                         boolean     NOT NULL DEFAULT false,
    -- the customer order a deposit invoice is for
    rif_ordine_x_anticipo                   integer,
    fattura_interessi                       boolean     NOT NULL DEFAULT false,
    -- the invoice whose late payment an interest invoice charges
    rif_fattura_x_interessi                 integer,
    invio_email                             boolean     DEFAULT false,
    data_invio_email                        date,
    blocco_scadenze                         boolean     NOT NULL DEFAULT false,
    esigibilita_iva                         text,
    riferimento_normativo_esigibilita_iva   text,
    ricevuta_fiscale                        boolean     DEFAULT false,
    contabilizzata                          boolean     DEFAULT false,
    note                                    text,
    CONSTRAINT pk_fatture_vendita PRIMARY KEY (id_fattura_vendita),
    CONSTRAINT uq_fatture_vendita_numero UNIQUE (anno, numero_fattura),
    CONSTRAINT fk_fatture_vendita_fattura_interessi FOREIGN KEY (rif_fattura_x_interessi)
        REFERENCES fatture_vendita (id_fattura_vendita) ON UPDATE CASCADE ON DELETE NO ACTION
);
ALTER SEQUENCE id_fattura_vendita_seq OWNED BY fatture_vendita.id_fattura_vendita;
CREATE INDEX ix_fatture_vendita_data_fattura ON fatture_vendita (data_fattura);
CREATE INDEX ix_fatture_vendita_codice_soggetto ON fatture_vendita (codice_soggetto);
CREATE INDEX ix_fatture_vendita_rif_ordine_x_anticipo ON fatture_vendita (rif_ordine_x_anticipo);
CREATE INDEX ix_fatture_vendita_rif_fattura_x_interessi ON fatture_vendita (rif_fattura_x_interessi);
CREATE INDEX ix_fatture_vendita_codice_vettore ON fatture_vendita (codice_vettore);

-- Rows, numbered 1..n at every save. A row without price is a text row.
CREATE TABLE fatture_vendita_righe (
    id_fattura_vendita              integer     NOT NULL,
    numero_riga                     integer     NOT NULL,
    codice_articolo                 text,
    revisione_articolo              integer,
    descrizione_riga                text,
    descrizione_aggiuntiva_fattura  text,
    codice_unita_misura             text,
    quantita                        numeric,
    prezzo_unitario                 numeric,
    sconto_1                        numeric     DEFAULT 0,
    sconto_2                        numeric     DEFAULT 0,
    sconto_3                        numeric     DEFAULT 0,
    sconto_4                        numeric     DEFAULT 0,
    codice_iva                      text,
    codice_conto                    text,
    id_ordine_cliente               integer,
    -- the rif_riga of the customer-order lines the row bills
    rif_riga_ordine                 integer,
    id_ddt_uscita                   integer,
    riga_ddt_uscita                 integer,
    -- the deposit invoice recalled for the row's order (0 when none)
    numero_fattura_acconto          integer     DEFAULT 0,
    data_fattura_acconto            date,
    CONSTRAINT pk_fatture_vendita_righe PRIMARY KEY (id_fattura_vendita, numero_riga),
    CONSTRAINT fk_fatture_vendita_righe_fattura FOREIGN KEY (id_fattura_vendita)
        REFERENCES fatture_vendita (id_fattura_vendita) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_fatture_vendita_righe_ordine ON fatture_vendita_righe (id_ordine_cliente, rif_riga_ordine);
CREATE INDEX ix_fatture_vendita_righe_id_ddt_uscita ON fatture_vendita_righe (id_ddt_uscita);
CREATE INDEX ix_fatture_vendita_righe_codice_articolo ON fatture_vendita_righe (codice_articolo);

-- ---------------------------------------------------------------------------
-- Credit and debit notes
-- ---------------------------------------------------------------------------

-- Key of a note under own numbering; under shared numbering the key comes
-- from id_fattura_vendita_seq. The trigger below moves both sequences past
-- every stored key, so that switching the numbering mode cannot make one
-- sequence hand out a key the other already gave.
CREATE SEQUENCE id_nota_accredito_addebito_vendita_seq;

CREATE TABLE note_accredito_addebito_vendita (
    id_nota_accredito_addebito_vendita  integer     NOT NULL DEFAULT nextval('id_nota_accredito_addebito_vendita_seq'),
    nota_accredito                      boolean     NOT NULL DEFAULT false,
    nota_addebito                       boolean     NOT NULL DEFAULT false,
    -- progressives after the four-digit year; only the one of the note's kind
    numero_nota_accredito_vendita       integer,
    numero_nota_addebito_vendita        integer,
    anno                                integer,
    data_nota_accredito_addebito        date        DEFAULT current_date,
    codice_soggetto                     text,
    id_fattura_vendita                  integer,
    totale_imponibile                   numeric     DEFAULT 0,
    -- total with VAT, for both kinds
    totale_nota_accredito               numeric     DEFAULT 0,
    contatto                            text,
    CONSTRAINT pk_note_accredito_addebito_vendita PRIMARY KEY (id_nota_accredito_addebito_vendita),
    CONSTRAINT ck_note_accredito_addebito_vendita_tipo CHECK (nota_accredito <> nota_addebito),
    CONSTRAINT fk_note_accredito_addebito_vendita_fattura FOREIGN KEY (id_fattura_vendita)
        REFERENCES fatture_vendita (id_fattura_vendita) ON UPDATE CASCADE ON DELETE NO ACTION
);
ALTER SEQUENCE id_nota_accredito_addebito_vendita_seq OWNED BY note_accredito_addebito_vendita.id_nota_accredito_addebito_vendita;
CREATE UNIQUE INDEX uq_note_accredito_addebito_vendita_numero_accredito ON note_accredito_addebito_vendita (anno, numero_nota_accredito_vendita)
    WHERE numero_nota_accredito_vendita IS NOT NULL;
CREATE UNIQUE INDEX uq_note_accredito_addebito_vendita_numero_addebito ON note_accredito_addebito_vendita (anno, numero_nota_addebito_vendita)
    WHERE numero_nota_addebito_vendita IS NOT NULL;
CREATE INDEX ix_note_accredito_addebito_vendita_fattura ON note_accredito_addebito_vendita (id_fattura_vendita);
CREATE INDEX ix_note_accredito_addebito_vendita_codice_soggetto ON note_accredito_addebito_vendita (codice_soggetto);
CREATE INDEX ix_note_accredito_addebito_vendita_data ON note_accredito_addebito_vendita (data_nota_accredito_addebito);

CREATE TRIGGER tr_note_accredito_addebito_vendita_sequenza
    AFTER INSERT OR UPDATE OF id_nota_accredito_addebito_vendita ON note_accredito_addebito_vendita
    FOR EACH ROW EXECUTE FUNCTION allinea_sequenza_chiave('id_nota_accredito_addebito_vendita',
        'public.id_nota_accredito_addebito_vendita_seq', 'public.id_fattura_vendita_seq');

CREATE TABLE note_accredito_addebito_vendita_righe (
    id_nota_accredito_addebito_vendita  integer     NOT NULL,
    numero_riga                         integer     NOT NULL,
    codice_articolo                     text,
    descrizione_riga                    text,
    codice_unita_misura                 text,
    quantita                            numeric,
    prezzo_unitario                     numeric,
    sconto_1                            numeric     NOT NULL DEFAULT 0,
    sconto_2                            numeric     NOT NULL DEFAULT 0,
    sconto_3                            numeric     NOT NULL DEFAULT 0,
    sconto_4                            numeric     NOT NULL DEFAULT 0,
    codice_iva                          text,
    -- revenue account, written only with accounting enabled
    codice_conto                        text,
    -- agent's commission of the line, with the sign the line carries
    provvigione                         numeric     DEFAULT 0,
    CONSTRAINT pk_note_accredito_addebito_vendita_righe PRIMARY KEY (id_nota_accredito_addebito_vendita, numero_riga),
    CONSTRAINT fk_note_accredito_addebito_vendita_righe_nota FOREIGN KEY (id_nota_accredito_addebito_vendita)
        REFERENCES note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_note_accredito_addebito_vendita_righe_articolo ON note_accredito_addebito_vendita_righe (codice_articolo);

-- ---------------------------------------------------------------------------
-- Ledger rows
-- ---------------------------------------------------------------------------

-- One row per posting line. id_movimento_contabile is the accounting movement
-- (counter "id_movimento_contabile", year 0) that every line of one save
-- shares, so it is not a row key: id_riga_movimento_contabile is, and it is
-- what scadenze shows as id_scadenza (in insertion order, so the smallest is
-- an invoice's first instalment).
CREATE TABLE movimenti_contabili (
    id_riga_movimento_contabile         integer     GENERATED BY DEFAULT AS IDENTITY,
    id_movimento_contabile              integer     NOT NULL,
    data_movimento                      date,
    dare                                numeric     DEFAULT 0,
    avere                               numeric     DEFAULT 0,
    codice_conto                        text,
    -- "P" or "E"
    tipo_conto                          text,
    codice_cliente                      text,
    codice_fornitore                    text,
    descrizione_movimento               text,
    id_fattura_vendita                  integer,
    id_nota_accredito_addebito_vendita  integer,
    codice_modalita_pagamento           text,
    id_banca                            integer,
    -- instalment settled for the agents' commissions ("Effettuato")
    effettuato                          boolean     NOT NULL DEFAULT false,
    CONSTRAINT pk_movimenti_contabili PRIMARY KEY (id_riga_movimento_contabile),
    CONSTRAINT fk_movimenti_contabili_fattura FOREIGN KEY (id_fattura_vendita)
        REFERENCES fatture_vendita (id_fattura_vendita) ON UPDATE CASCADE ON DELETE NO ACTION,
    CONSTRAINT fk_movimenti_contabili_nota FOREIGN KEY (id_nota_accredito_addebito_vendita)
        REFERENCES note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita) ON UPDATE CASCADE ON DELETE NO ACTION
);
CREATE INDEX ix_movimenti_contabili_id_movimento_contabile ON movimenti_contabili (id_movimento_contabile);
CREATE INDEX ix_movimenti_contabili_fattura ON movimenti_contabili (id_fattura_vendita, codice_conto);
CREATE INDEX ix_movimenti_contabili_nota ON movimenti_contabili (id_nota_accredito_addebito_vendita);
CREATE INDEX ix_movimenti_contabili_conto ON movimenti_contabili (codice_conto, data_movimento);
CREATE INDEX ix_movimenti_contabili_codice_cliente ON movimenti_contabili (codice_cliente);
CREATE INDEX ix_movimenti_contabili_codice_fornitore ON movimenti_contabili (codice_fornitore);

-- Instalments of invoices and notes: one row per ledger row on the account
-- "XX.Inc_Prev". A plain view of movimenti_contabili, so it is updatable:
-- the commissions window writes data_movimento and effettuato by id_scadenza.
-- Rewriting an invoice's ledger rows (every invoice save does) gives its
-- instalments new ids and effettuato false.
CREATE VIEW scadenze AS
    SELECT id_riga_movimento_contabile AS id_scadenza,
           id_fattura_vendita,
           id_nota_accredito_addebito_vendita,
           codice_conto,
           data_movimento,
           dare,
           avere,
           effettuato
      FROM movimenti_contabili
     WHERE codice_conto = 'XX.Inc_Prev';

-- ---------------------------------------------------------------------------
-- Electronic invoice frontier tables
-- ---------------------------------------------------------------------------

CREATE SEQUENCE fe_progressivo_invio_seq;

-- One row per transmission of an invoice or a note, filled by the server
-- functions fe_crea_*_su_tabelle_frontiera, which return the progressive.
CREATE TABLE fe_principale (
    datitrasmissione_progressivoinvio   integer     NOT NULL DEFAULT nextval('fe_progressivo_invio_seq'),
    data_ora_creazione                  timestamp   NOT NULL DEFAULT now(),
    id_fattura_vendita                  integer,
    id_nota_accredito_addebito_vendita  integer,
    CONSTRAINT pk_fe_principale PRIMARY KEY (datitrasmissione_progressivoinvio),
    CONSTRAINT fk_fe_principale_fattura FOREIGN KEY (id_fattura_vendita)
        REFERENCES fatture_vendita (id_fattura_vendita) ON UPDATE CASCADE ON DELETE NO ACTION,
    CONSTRAINT fk_fe_principale_nota FOREIGN KEY (id_nota_accredito_addebito_vendita)
        REFERENCES note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita) ON UPDATE CASCADE ON DELETE NO ACTION
);
ALTER SEQUENCE fe_progressivo_invio_seq OWNED BY fe_principale.datitrasmissione_progressivoinvio;
CREATE INDEX ix_fe_principale_fattura ON fe_principale (id_fattura_vendita, data_ora_creazione);
CREATE INDEX ix_fe_principale_nota ON fe_principale (id_nota_accredito_addebito_vendita, data_ora_creazione);

-- Attachments of a transmission; the invoice window stores the invoice's PDF
-- as base64 text.
CREATE TABLE fe_allegati (
    datitrasmissione_progressivoinvio   integer     NOT NULL,
    allegati_nomeattachment             text,
    allegati_algoritmocompressione      text,
    allegati_formatoattachment          text,
    allegati_descrizioneattachment      text,
    allegati_attachment                 text,
    CONSTRAINT fk_fe_allegati_trasmissione FOREIGN KEY (datitrasmissione_progressivoinvio)
        REFERENCES fe_principale (datitrasmissione_progressivoinvio) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_fe_allegati_trasmissione ON fe_allegati (datitrasmissione_progressivoinvio);

-- ---------------------------------------------------------------------------
-- Fixed rows: texts shown for the constraints above
-- ---------------------------------------------------------------------------

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_fatture_vendita"', 'Fattura di vendita già esistente'),
    ('"uq_fatture_vendita_numero"', 'Numero fattura già utilizzato per l''anno: controllare il contatore delle fatture in "Parametri Aziendali"'),
    ('"fk_fatture_vendita_fattura_interessi"', 'Impossibile eliminare: la fattura è richiamata da una fattura per interessi, oppure fattura per interessi riferita a una fattura inesistente'),
    ('"pk_fatture_vendita_righe"', 'Numero riga già esistente nella fattura'),
    ('"fk_fatture_vendita_righe_fattura"', 'Fattura inesistente: impossibile registrare la riga'),
    ('"pk_note_accredito_addebito_vendita"', 'Nota di accredito/addebito già esistente'),
    ('"ck_note_accredito_addebito_vendita_tipo"', 'Indicare se il documento è una nota di accredito o una nota di addebito'),
    ('"uq_note_accredito_addebito_vendita_numero_accredito"', 'Numero nota di accredito già utilizzato per l''anno: controllare il contatore in "Parametri Aziendali"'),
    ('"uq_note_accredito_addebito_vendita_numero_addebito"', 'Numero nota di addebito già utilizzato per l''anno: controllare il contatore in "Parametri Aziendali"'),
    ('"fk_note_accredito_addebito_vendita_fattura"', 'Impossibile eliminare: per la fattura sono state emesse note di accredito/addebito, oppure fattura della nota inesistente'),
    ('"pk_note_accredito_addebito_vendita_righe"', 'Numero riga già esistente nella nota di accredito/addebito'),
    ('"fk_note_accredito_addebito_vendita_righe_nota"', 'Nota di accredito/addebito inesistente: impossibile registrare la riga'),
    ('"pk_movimenti_contabili"', 'Movimento contabile già esistente'),
    ('null value in column "id_movimento_contabile" of relation "movimenti_contabili"', 'Numero del movimento contabile mancante'),
    ('"fk_movimenti_contabili_fattura"', 'Impossibile eliminare: la fattura ha ancora movimenti contabili, oppure movimento contabile riferito a una fattura inesistente'),
    ('"fk_movimenti_contabili_nota"', 'Impossibile eliminare: la nota di accredito/addebito ha ancora movimenti contabili, oppure movimento contabile riferito a una nota inesistente'),
    ('"pk_fe_principale"', 'Progressivo di invio della fattura elettronica già esistente'),
    ('"fk_fe_principale_fattura"', 'Impossibile eliminare: la fattura è già stata trasmessa come fattura elettronica, oppure fattura inesistente'),
    ('"fk_fe_principale_nota"', 'Impossibile eliminare: la nota è già stata trasmessa come documento elettronico, oppure nota inesistente'),
    ('"fk_fe_allegati_trasmissione"', 'Trasmissione della fattura elettronica inesistente: impossibile registrare l''allegato');

INSERT INTO db_info (versione) VALUES ('0.0.011');
