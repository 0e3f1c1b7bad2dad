-- 0012_acquisti.sql — purchasing and goods receipt.
--
-- Holds: purchase orders and subcontracting orders with their lines
-- (ordini_fornitori, ordini_fornitori_righe), the materials sent to the
-- subcontractor for an order (articoli_x_conto_lavoro) and the orders'
-- attachment links; incoming delivery notes with their rows (ddt_ingresso,
-- ddt_ingresso_righe), the attachment links of the direct receipt, and the
-- view ddt_ingresso_righe_raggruppate; requests for quotation with their
-- lines and attachment links (richiesta_offerta_fornitori,
-- richiesta_offerta_fornitori_righe, allegati_x_richiesta_offerta_fornitori).
--
-- The windows delete only the header of an order, a note or a request: lines,
-- subcontracting materials and attachment links go with it here. The stock
-- movements, lots and non-conformities of a note are removed by the note's
-- delete or by the cross-file references.

-- ---------------------------------------------------------------------------
-- Purchase and subcontracting orders
-- ---------------------------------------------------------------------------

-- id_ordine_fornitore comes from the yearly counter "id_ordine_fornitore"
-- (year of the order date); "999999999" is only the unsaved placeholder.
CREATE TABLE ordini_fornitori (
    id_ordine_fornitore             integer     NOT NULL,
    codice_soggetto                 text,
    data_ordine                     date        DEFAULT current_date,
    data_consegna_prevista          date,
    relatore_ordine                 text,
    referente_fornitore             text,
    descrizione_testata             text,
    note                            text,
    termini_pagamento               text,
    modalita_pagamento              text,
    -- "", "Incluso" or "Escluso"
    esecuzione_trasporto            text,
    -- a carrier code or free text
    codice_vettore                  text,
    codice_causale                  text,
    rif_ordine                      text,
    codice_trasporto                text,
    -- true for subcontracting orders; the purchase-order window never writes it
    per_conto_lavoro                boolean     NOT NULL DEFAULT false,
    tipo_ordine                     integer,
    imballo_incluso                 boolean     DEFAULT false,
    -- subcontracting: the day the materials are sent
    data_invio_merce                date,
    seriale_indirizzo_destinazione  integer,
    CONSTRAINT pk_ordini_fornitori PRIMARY KEY (id_ordine_fornitore)
);
CREATE INDEX ix_ordini_fornitori_codice_soggetto ON ordini_fornitori (codice_soggetto);
CREATE INDEX ix_ordini_fornitori_data_ordine ON ordini_fornitori (data_ordine);
CREATE INDEX ix_ordini_fornitori_codice_causale ON ordini_fornitori (codice_causale);
CREATE INDEX ix_ordini_fornitori_per_conto_lavoro ON ordini_fornitori (per_conto_lavoro, id_ordine_fornitore);

-- Lines. A remainder line of a partial fulfilment carries its parent line's
-- number in rif_riga.
CREATE TABLE ordini_fornitori_righe (
    id_ordine_fornitore         integer     NOT NULL,
    numero_riga                 integer     NOT NULL,
    rif_riga                    integer,
    codice_articolo             text,
    revisione_articolo          integer,
    codice_marca                text        DEFAULT 'ND',
    descrizione_aggiuntiva      text,
    codice_articolo_fornitore   text,
    codice_unita_misura         text,
    quantita                    numeric,
    prezzo_unitario             numeric,
    sconto1                     numeric     DEFAULT 0,
    data_consegna_prevista      timestamp,
    data_inserimento            timestamp   DEFAULT now(),
    stato_riga                  integer     NOT NULL DEFAULT 9,
    data_operazione             timestamp,
    CONSTRAINT pk_ordini_fornitori_righe PRIMARY KEY (id_ordine_fornitore, numero_riga),
    -- 9 "Da Stampare" (not yet confirmed), 0 "Da Evadere", 1 "Evasa",
    -- 2 "Annullata"
    CONSTRAINT ck_ordini_fornitori_righe_stato CHECK (stato_riga IN (0, 1, 2, 9)),
    CONSTRAINT fk_ordini_fornitori_righe_ordine FOREIGN KEY (id_ordine_fornitore)
        REFERENCES ordini_fornitori (id_ordine_fornitore) ON UPDATE CASCADE ON DELETE CASCADE
);
COMMENT ON COLUMN ordini_fornitori_righe.stato_riga IS '9 da stampare, 0 da evadere, 1 evasa, 2 annullata';
CREATE INDEX ix_ordini_fornitori_righe_stato ON ordini_fornitori_righe (stato_riga, data_consegna_prevista);
CREATE INDEX ix_ordini_fornitori_righe_rif_riga ON ordini_fornitori_righe (id_ordine_fornitore, rif_riga);
CREATE INDEX ix_ordini_fornitori_righe_codice_articolo ON ordini_fornitori_righe (codice_articolo, revisione_articolo);

-- Materials of a subcontracting order. numero_riga is always 1 (the material
-- list is per order, not per line). The receipt of the worked goods raises
-- quantita_scaricata.
CREATE TABLE articoli_x_conto_lavoro (
    id_ordine_fornitore         integer     NOT NULL,
    numero_riga                 integer     NOT NULL DEFAULT 1,
    codice_articolo             text        NOT NULL,
    revisione_articolo          integer,
    qta_conto_lavoro            numeric     DEFAULT 0,
    qta_conto_deposito          numeric     DEFAULT 0,
    quantita_scaricata          numeric     NOT NULL DEFAULT 0,
    evasa                       boolean     NOT NULL DEFAULT false,
    data_consegna               date,
    -- warehouse codes: the subcontractor's and the deposit warehouse chosen
    -- for the material (NULL when nothing goes there)
    magazzino_conto_lavoro      text,
    magazzino_conto_deposito    text,
    CONSTRAINT fk_articoli_x_conto_lavoro_ordine FOREIGN KEY (id_ordine_fornitore)
        REFERENCES ordini_fornitori (id_ordine_fornitore) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_articoli_x_conto_lavoro_ordine ON articoli_x_conto_lavoro (id_ordine_fornitore, numero_riga, codice_articolo);
CREATE INDEX ix_articoli_x_conto_lavoro_codice_articolo ON articoli_x_conto_lavoro (codice_articolo);
CREATE INDEX ix_articoli_x_conto_lavoro_magazzino_cl ON articoli_x_conto_lavoro (magazzino_conto_lavoro);
CREATE INDEX ix_articoli_x_conto_lavoro_magazzino_cd ON articoli_x_conto_lavoro (magazzino_conto_deposito);

CREATE TABLE allegati_x_ordini_fornitori (
    id_ordine_fornitore integer     NOT NULL,
    id_file             integer     NOT NULL,
    allegato_interno    boolean     NOT NULL DEFAULT false,
    -- 1 incoming document, -1 outgoing document, 0 neither
    provenienza         integer     DEFAULT 0,
    CONSTRAINT pk_allegati_x_ordini_fornitori PRIMARY KEY (id_ordine_fornitore, id_file),
    CONSTRAINT fk_allegati_x_ordini_fornitori_ordine FOREIGN KEY (id_ordine_fornitore)
        REFERENCES ordini_fornitori (id_ordine_fornitore) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_ordini_fornitori_id_file ON allegati_x_ordini_fornitori (id_file);

-- ---------------------------------------------------------------------------
-- Incoming delivery notes
-- ---------------------------------------------------------------------------

CREATE SEQUENCE id_ddt_ingresso_seq;

CREATE TABLE ddt_ingresso (
    id_ddt_ingresso             integer     NOT NULL DEFAULT nextval('id_ddt_ingresso_seq'),
    -- the sender's note number and date
    codice_bolla                text,
    data_bolla                  date,
    -- arrival of the goods; also the time of every movement of the receipt
    data_ricevimento            timestamp,
    -- four-digit year of data_bolla as text, rewritten at every save
    anno                        text,
    codice_soggetto             text,
    codice_causale              text,
    magazzino_provenienza       text,
    -- 0 nothing received yet, 1 lots against the intake area, 2 received and
    -- closed in one step, 3 lots in direct mode
    tipo_ingresso_materiali     integer     NOT NULL DEFAULT 0,
    responsabile_carico         integer,
    note                        text,
    bolla_chiusa                boolean     NOT NULL DEFAULT false,
    ingressata                  boolean     DEFAULT false,
    id_ordine_fornitore         integer,
    id_ordine_cliente           integer,
    codice_ordine_cliente       text,
    id_fattura_acquisto         integer,
    CONSTRAINT pk_ddt_ingresso PRIMARY KEY (id_ddt_ingresso),
    CONSTRAINT ck_ddt_ingresso_anno CHECK (anno ~ '^[0-9]{4}$'),
    CONSTRAINT ck_ddt_ingresso_tipo_ingresso CHECK (tipo_ingresso_materiali IN (0, 1, 2, 3))
);
ALTER SEQUENCE id_ddt_ingresso_seq OWNED BY ddt_ingresso.id_ddt_ingresso;
CREATE INDEX ix_ddt_ingresso_data_bolla ON ddt_ingresso (data_bolla);
CREATE INDEX ix_ddt_ingresso_data_ricevimento ON ddt_ingresso (data_ricevimento);
CREATE INDEX ix_ddt_ingresso_codice_soggetto ON ddt_ingresso (codice_soggetto);
CREATE INDEX ix_ddt_ingresso_codice_causale ON ddt_ingresso (codice_causale);
CREATE INDEX ix_ddt_ingresso_responsabile_carico ON ddt_ingresso (responsabile_carico);
CREATE INDEX ix_ddt_ingresso_codice_bolla ON ddt_ingresso (codice_bolla);

-- Rows, numbered 1..n. Quantities are in the note's unit (the purchase unit
-- for a supplier). ordine_fornitore_numero_riga is the line of the order the
-- row fulfils, supplier or customer order alike.
CREATE TABLE ddt_ingresso_righe (
    id_ddt_ingresso                 integer     NOT NULL,
    numero_riga                     integer     NOT NULL,
    codice_articolo                 text        NOT NULL,
    -- NULL or -1: no revision
    revisione_articolo              integer,
    descrizione_articolo            text,
    quantita                        numeric,
    prezzo_unitario                 numeric,
    sconto1                         numeric     DEFAULT 0,
    codice_articolo_fornitore       text,
    id_ordine_fornitore             integer,
    id_ordine_cliente               integer,
    ordine_fornitore_numero_riga    integer,
    CONSTRAINT pk_ddt_ingresso_righe PRIMARY KEY (id_ddt_ingresso, numero_riga),
    CONSTRAINT fk_ddt_ingresso_righe_ddt FOREIGN KEY (id_ddt_ingresso)
        REFERENCES ddt_ingresso (id_ddt_ingresso) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_ddt_ingresso_righe_codice_articolo ON ddt_ingresso_righe (codice_articolo, revisione_articolo);
CREATE INDEX ix_ddt_ingresso_righe_ordine_fornitore ON ddt_ingresso_righe (id_ordine_fornitore, ordine_fornitore_numero_riga);
CREATE INDEX ix_ddt_ingresso_righe_ordine_cliente ON ddt_ingresso_righe (id_ordine_cliente);

-- Per note and article, the quantity the note delivers (the sum of its rows).
CREATE VIEW ddt_ingresso_righe_raggruppate AS
    SELECT id_ddt_ingresso, codice_articolo, sum(quantita) AS quantita
      FROM ddt_ingresso_righe
     GROUP BY id_ddt_ingresso, codice_articolo;

CREATE TABLE allegati_x_ingresso_materiali (
    id_ddt_ingresso     integer     NOT NULL,
    id_file             integer     NOT NULL,
    allegato_interno    boolean     NOT NULL DEFAULT false,
    provenienza         integer     DEFAULT 0,
    CONSTRAINT pk_allegati_x_ingresso_materiali PRIMARY KEY (id_ddt_ingresso, id_file),
    CONSTRAINT fk_allegati_x_ingresso_materiali_ddt FOREIGN KEY (id_ddt_ingresso)
        REFERENCES ddt_ingresso (id_ddt_ingresso) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_ingresso_materiali_id_file ON allegati_x_ingresso_materiali (id_file);

-- ---------------------------------------------------------------------------
-- Requests for quotation
-- ---------------------------------------------------------------------------

-- Numbered by the yearly counter "id_richiesta_offerta_fornitore" (year of
-- the request date), kept by get_next_id in `contatori`.
CREATE TABLE richiesta_offerta_fornitori (
    id_richiesta_offerta_fornitore  integer     NOT NULL,
    data_richiesta_offerta          date        NOT NULL DEFAULT current_date,
    codice_soggetto                 text        NOT NULL,
    referente_fornitore             text,
    relatore_richiesta_offerta      text,
    descrizione_testata             text,
    note                            text,
    CONSTRAINT pk_richiesta_offerta_fornitori PRIMARY KEY (id_richiesta_offerta_fornitore)
);
CREATE INDEX ix_richiesta_offerta_fornitori_codice_soggetto ON richiesta_offerta_fornitori (codice_soggetto);
CREATE INDEX ix_richiesta_offerta_fornitori_data ON richiesta_offerta_fornitori (data_richiesta_offerta);

CREATE TABLE richiesta_offerta_fornitori_righe (
    id_richiesta_offerta_fornitore  integer     NOT NULL,
    numero_riga                     integer     NOT NULL,
    codice_articolo                 text,
    revisione_articolo              integer,
    codice_marca                    text        NOT NULL DEFAULT 'ND',
    codice_articolo_fornitore       text,
    descrizione_aggiuntiva          text,
    codice_unita_misura             text,
    quantita                        numeric,
    data_consegna_prevista          date,
    prezzo_unitario                 numeric,
    -- the supplier's answer
    quantita_ordinabile             numeric,
    lead_time_consegna              integer,
    CONSTRAINT pk_richiesta_offerta_fornitori_righe PRIMARY KEY (id_richiesta_offerta_fornitore, numero_riga),
    CONSTRAINT fk_richiesta_offerta_fornitori_righe_richiesta FOREIGN KEY (id_richiesta_offerta_fornitore)
        REFERENCES richiesta_offerta_fornitori (id_richiesta_offerta_fornitore) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_richiesta_offerta_fornitori_righe_articolo ON richiesta_offerta_fornitori_righe (codice_articolo, codice_marca);

CREATE TABLE allegati_x_richiesta_offerta_fornitori (
    id_richiesta_offerta_fornitore  integer     NOT NULL,
    id_file                         integer     NOT NULL,
    allegato_interno                boolean     NOT NULL DEFAULT false,
    provenienza                     integer     DEFAULT 0,
    CONSTRAINT pk_allegati_x_richiesta_offerta_fornitori PRIMARY KEY (id_richiesta_offerta_fornitore, id_file),
    CONSTRAINT fk_allegati_x_richiesta_offerta_fornitori_richiesta FOREIGN KEY (id_richiesta_offerta_fornitore)
        REFERENCES richiesta_offerta_fornitori (id_richiesta_offerta_fornitore) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_richiesta_offerta_fornitori_id_file ON allegati_x_richiesta_offerta_fornitori (id_file);

-- ---------------------------------------------------------------------------
-- Fixed rows: texts shown for the constraints above
-- ---------------------------------------------------------------------------

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_ordini_fornitori"', 'Numero ordine fornitore già esistente'),
    ('"pk_ordini_fornitori_righe"', 'Numero riga già esistente nell''ordine fornitore'),
    ('"ck_ordini_fornitori_righe_stato"', 'Stato della riga d''ordine fornitore non valido'),
    ('"fk_ordini_fornitori_righe_ordine"', 'Ordine fornitore inesistente: impossibile registrare la riga'),
    ('null value in column "codice_articolo" of relation "articoli_x_conto_lavoro"', 'Inserire il codice articolo del materiale per conto lavoro'),
    ('"fk_articoli_x_conto_lavoro_ordine"', 'Ordine di conto lavoro inesistente: impossibile registrare i materiali'),
    ('"pk_allegati_x_ordini_fornitori"', 'Documento già allegato all''ordine fornitore'),
    ('"fk_allegati_x_ordini_fornitori_ordine"', 'Ordine fornitore inesistente: salvare l''ordine prima di allegare un file'),
    ('"pk_ddt_ingresso"', 'DDT di ingresso già esistente'),
    ('"ck_ddt_ingresso_anno"', 'Anno del DDT di ingresso non valido: indicare l''anno di quattro cifre'),
    ('"ck_ddt_ingresso_tipo_ingresso"', 'Tipo di ingresso materiali non valido'),
    ('"pk_ddt_ingresso_righe"', 'Numero riga già esistente nel DDT di ingresso'),
    ('null value in column "codice_articolo" of relation "ddt_ingresso_righe"', 'Indicare il codice articolo nella riga del DDT di ingresso'),
    ('"fk_ddt_ingresso_righe_ddt"', 'DDT di ingresso inesistente: impossibile registrare la riga'),
    ('"pk_allegati_x_ingresso_materiali"', 'Documento già allegato al DDT di ingresso'),
    ('"fk_allegati_x_ingresso_materiali_ddt"', 'DDT di ingresso inesistente: impossibile allegare il file'),
    ('"pk_richiesta_offerta_fornitori"', 'Numero richiesta di offerta già esistente'),
    ('null value in column "codice_soggetto" of relation "richiesta_offerta_fornitori"', 'Inserire il fornitore della richiesta di offerta'),
    ('"pk_richiesta_offerta_fornitori_righe"', 'Numero riga già esistente nella richiesta di offerta'),
    ('null value in column "codice_marca" of relation "richiesta_offerta_fornitori_righe"', 'Inserire la marca nella riga della richiesta di offerta'),
    ('"fk_richiesta_offerta_fornitori_righe_richiesta"', 'Richiesta di offerta inesistente: impossibile registrare la riga'),
    ('"pk_allegati_x_richiesta_offerta_fornitori"', 'Documento già allegato alla richiesta di offerta'),
    ('"fk_allegati_x_richiesta_offerta_fornitori_richiesta"', 'Richiesta di offerta inesistente: salvare la richiesta prima di allegare un file');

INSERT INTO db_info (versione) VALUES ('0.0.012');
