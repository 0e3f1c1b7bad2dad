-- 0010_spedizioni.sql — shipping and direct sale.
--
-- Holds: outgoing delivery notes with their stored rows (ddt_uscita,
-- ddt_uscita_righe); picking lists with the rows they ask for and the picks
-- recorded against them (picking_list, picking_list_righe,
-- prelievi_x_picking_list); packings with their rows (packing,
-- packing_righe); counter sales with their lines (vendita_diretta,
-- vendita_diretta_righe) and the pick lists prepared for them outside the
-- program (prelievi_x_vendite, prelievi_x_vendite_righe); the sequences that
-- number delivery notes, packings, sales and the fulfilment check of a
-- delivery-note save.
--
-- The per-connection working table ddt_uscita_righe_in_corso is not here: the
-- delivery-note window creates it as a temporary table of its connection.
--
-- Deletes: rows go with their header (delivery note, packing, picking list,
-- sale, sale pick list). A packing, a sale or a pick of a deleted delivery
-- note, sale or packing is released (its link becomes NULL) instead of being
-- deleted or blocking the delete: the windows release them the same way
-- before they delete, and a delivery note removed directly (subcontracting
-- orders do so) must not leave links to a note that no longer exists.
-- References to master data, customer orders and stock movements are
-- declared by the cross-file script.

-- ---------------------------------------------------------------------------
-- Sequences
-- ---------------------------------------------------------------------------

-- Key of a delivery note. The printed number (codice_bolla) comes from the
-- yearly counter "id_ddt_uscita" instead.
CREATE SEQUENCE id_ddt_uscita_seq;

-- Key of a packing. The packing window takes nextval; the picking list takes
-- get_next_id('id_packing', 0), which draws from this same sequence.
CREATE SEQUENCE id_packing_seq;

-- Drawn at the start of every delivery-note save and handed to
-- check_evasione_ordine_cliente; get_next_id('id_evasione', 0) draws from it
-- too. It numbers no table.
CREATE SEQUENCE id_evasione_seq;

CREATE SEQUENCE id_vendita_diretta_seq;

CREATE SEQUENCE id_prelievo_x_vendita_seq;

-- ---------------------------------------------------------------------------
-- Outgoing delivery notes
-- ---------------------------------------------------------------------------

CREATE TABLE ddt_uscita (
    id_ddt_uscita                   integer     NOT NULL DEFAULT nextval('id_ddt_uscita_seq'),
    -- year * 100000 + progressive of the counter "id_ddt_uscita", as text;
    -- the highest number of a year is found by text comparison
    codice_bolla                    text,
    -- the year the number belongs to, four digits as text
    anno                            text,
    data_bolla                      date        DEFAULT current_date,
    codice_soggetto                 text,
    nome_intestatario               text,
    partita_iva                     text,
    indirizzo_intestatario          text,
    cap_intestatario                text,
    citta_intestatario              text,
    provincia_intestatario          text,
    stato_intestatario              text,
    codice_causale                  text,
    descrizione_causale             text,
    codice_modalita_pagamento       text,
    codice_termine_pagamento        text,
    codice_agente                   text,
    nome_destinatario               text,
    indirizzo_destinatario          text,
    cap_destinatario                text,
    citta_destinatario              text,
    provincia_destinatario          text,
    stato_destinatario              text,
    -- NULL for a free-text destination
    seriale_indirizzo_destinazione  integer,
    magazzino_destinazione          text,
    codice_vettore1                 text,
    codice_vettore2                 text,
    -- "Porto": "-", "ASSEGNATO", "FRANCO"
    codice_trasporto                text,
    -- "Trasporto a cura del": "-", "MITTENTE", "DESTINATARIO", "VETTORE"
    esecuzione_trasporto            text,
    aspetto_beni                    text,
    numero_colli                    integer,
    peso                            numeric,
    note                            text,
    data_stampa                     timestamp,
    utente_stampa                   text,
    data_ora_ritiro                 timestamp,
    nome_utente                     text        NOT NULL DEFAULT current_user,
    -- true only while a new note is being entered; a stored note is false
    da_evadere                      boolean     DEFAULT false,
    CONSTRAINT pk_ddt_uscita PRIMARY KEY (id_ddt_uscita),
    CONSTRAINT uq_ddt_uscita_codice_bolla UNIQUE (codice_bolla),
    CONSTRAINT ck_ddt_uscita_anno CHECK (anno ~ '^[0-9]{4}$')
);
ALTER SEQUENCE id_ddt_uscita_seq OWNED BY ddt_uscita.id_ddt_uscita;
CREATE INDEX ix_ddt_uscita_anno ON ddt_uscita (anno, codice_bolla);
CREATE INDEX ix_ddt_uscita_data_bolla ON ddt_uscita (data_bolla);
CREATE INDEX ix_ddt_uscita_codice_soggetto ON ddt_uscita (codice_soggetto);
CREATE INDEX ix_ddt_uscita_codice_causale ON ddt_uscita (codice_causale);
CREATE INDEX ix_ddt_uscita_codice_agente ON ddt_uscita (codice_agente);
CREATE INDEX ix_ddt_uscita_codice_vettore1 ON ddt_uscita (codice_vettore1);
CREATE INDEX ix_ddt_uscita_codice_vettore2 ON ddt_uscita (codice_vettore2);

-- Stored rows, numbered 1..n by every save (riga is also the riga_ddt_uscita
-- written on the customer-order lines). Goods shipped from packings are not
-- here: a packing belongs to the note through packing.id_ddt_uscita.
CREATE TABLE ddt_uscita_righe (
    id_ddt_uscita                   integer     NOT NULL,
    riga                            integer     NOT NULL,
    codice_articolo                 text,
    revisione_articolo              integer,
    descrizione_articolo            text,
    descrizione_riga                text,
    codice_unita_misura             text,
    codice_variante                 text,
    codice_variante_extra           text,
    quantita                        numeric,
    prezzo_listino                  numeric,
    magazzino_provenienza           text,
    id_ordine_cliente               integer,
    ordine_cliente_numero_riga      integer,
    id_ordine_fornitore             integer,
    ordine_fornitore_numero_riga    integer,
    sconto_1                        numeric     DEFAULT 0,
    sconto_2                        numeric     DEFAULT 0,
    sconto_3                        numeric     DEFAULT 0,
    sconto_4                        numeric     DEFAULT 0,
    -- > 0 for rows typed in or dragged in, 0 for rows of a packing
    posizione_riga_aggiuntiva       integer,
    CONSTRAINT pk_ddt_uscita_righe PRIMARY KEY (id_ddt_uscita, riga),
    CONSTRAINT fk_ddt_uscita_righe_ddt FOREIGN KEY (id_ddt_uscita)
        REFERENCES ddt_uscita (id_ddt_uscita) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_ddt_uscita_righe_ordine_cliente ON ddt_uscita_righe (id_ordine_cliente, ordine_cliente_numero_riga);
CREATE INDEX ix_ddt_uscita_righe_ordine_fornitore ON ddt_uscita_righe (id_ordine_fornitore, ordine_fornitore_numero_riga);
CREATE INDEX ix_ddt_uscita_righe_codice_articolo ON ddt_uscita_righe (codice_articolo, revisione_articolo);

-- ---------------------------------------------------------------------------
-- Direct (counter) sale
-- ---------------------------------------------------------------------------

CREATE TABLE vendita_diretta (
    id_vendita_diretta                  integer     NOT NULL DEFAULT nextval('id_vendita_diretta_seq'),
    data_ora_vendita                    timestamp   DEFAULT now(),
    -- fiscal year of the sale, the year of its receipt counter
    anno                                integer,
    -- progressive of the counter "numero_ricevuta_fiscale" / "numero_scontrino"
    numero_ricevuta_fiscale             integer,
    numero_scontrino                    integer,
    -- the delivery note made from the sale (invoice kind)
    id_ddt_uscita                       integer,
    -- NULL for an anonymous buyer
    codice_soggetto                     text,
    nome_soggetto                       text,
    indirizzo                           text,
    cap                                 text,
    citta                               text,
    provincia                           text,
    stato                               text,
    prefisso_piva                       text,
    partita_iva                         text,
    codice_fiscale                      text,
    telefono                            text,
    fax                                 text,
    -- NULL when "Non Pagata"
    corrispettivo_pagato                numeric,
    codice_modalita_pagamento           text,
    -- signed: negative = discount, positive = surcharge
    sc_maggior_percentuale_su_totale    numeric     DEFAULT 0,
    sc_maggior_valuta_su_totale         numeric     DEFAULT 0,
    totale_sconti_maggiorazioni         numeric     DEFAULT 0,
    totale_documento                    numeric     DEFAULT 0,
    -- VAT split on at most four VAT codes; empty slots hold 0
    imponibile1                         numeric     DEFAULT 0,
    imponibile2                         numeric     DEFAULT 0,
    imponibile3                         numeric     DEFAULT 0,
    imponibile4                         numeric     DEFAULT 0,
    iva1                                text,
    iva2                                text,
    iva3                                text,
    iva4                                text,
    percentuale_iva1                    numeric     DEFAULT 0,
    percentuale_iva2                    numeric     DEFAULT 0,
    percentuale_iva3                    numeric     DEFAULT 0,
    percentuale_iva4                    numeric     DEFAULT 0,
    importo_iva1                        numeric     DEFAULT 0,
    importo_iva2                        numeric     DEFAULT 0,
    importo_iva3                        numeric     DEFAULT 0,
    importo_iva4                        numeric     DEFAULT 0,
    CONSTRAINT pk_vendita_diretta PRIMARY KEY (id_vendita_diretta),
    CONSTRAINT fk_vendita_diretta_ddt FOREIGN KEY (id_ddt_uscita)
        REFERENCES ddt_uscita (id_ddt_uscita) ON UPDATE CASCADE ON DELETE SET NULL
);
ALTER SEQUENCE id_vendita_diretta_seq OWNED BY vendita_diretta.id_vendita_diretta;
-- A receipt number is given once per year (it is cleared when the sale goes
-- onto a delivery note).
CREATE UNIQUE INDEX uq_vendita_diretta_ricevuta_fiscale ON vendita_diretta (anno, numero_ricevuta_fiscale)
    WHERE numero_ricevuta_fiscale IS NOT NULL;
CREATE UNIQUE INDEX uq_vendita_diretta_scontrino ON vendita_diretta (anno, numero_scontrino)
    WHERE numero_scontrino IS NOT NULL;
CREATE INDEX ix_vendita_diretta_id_ddt_uscita ON vendita_diretta (id_ddt_uscita);
CREATE INDEX ix_vendita_diretta_codice_soggetto ON vendita_diretta (codice_soggetto);
CREATE INDEX ix_vendita_diretta_data_ora_vendita ON vendita_diretta (data_ora_vendita);

CREATE TABLE vendita_diretta_righe (
    id_vendita_diretta  integer     NOT NULL,
    numero_riga         integer     NOT NULL,
    codice_articolo     text,
    revisione_articolo  integer,
    descrizione_riga    text,
    codice_unita_misura text,
    quantita            numeric,
    prezzo_unitario     numeric,
    sconto_1            numeric     NOT NULL DEFAULT 0,
    sconto_2            numeric     NOT NULL DEFAULT 0,
    sconto_3            numeric     NOT NULL DEFAULT 0,
    sconto_4            numeric     NOT NULL DEFAULT 0,
    codice_iva          text,
    codice_conto        text,
    id_lotto_materiale  integer,
    sn                  integer,
    codice_magazzino    text,
    CONSTRAINT pk_vendita_diretta_righe PRIMARY KEY (id_vendita_diretta, numero_riga),
    CONSTRAINT fk_vendita_diretta_righe_vendita FOREIGN KEY (id_vendita_diretta)
        REFERENCES vendita_diretta (id_vendita_diretta) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_vendita_diretta_righe_codice_articolo ON vendita_diretta_righe (codice_articolo);
CREATE INDEX ix_vendita_diretta_righe_id_lotto_materiale ON vendita_diretta_righe (id_lotto_materiale);
CREATE INDEX ix_vendita_diretta_righe_codice_magazzino ON vendita_diretta_righe (codice_magazzino);

-- Pick lists for counter sales, written outside the program; the sale marks
-- one executed when its receipt is printed.
CREATE TABLE prelievi_x_vendite (
    id_prelievo_x_vendita   integer     NOT NULL DEFAULT nextval('id_prelievo_x_vendita_seq'),
    data_e_ora              timestamp   DEFAULT now(),
    eseguita                boolean     NOT NULL DEFAULT false,
    identificativo_vendita  text,
    CONSTRAINT pk_prelievi_x_vendite PRIMARY KEY (id_prelievo_x_vendita)
);
ALTER SEQUENCE id_prelievo_x_vendita_seq OWNED BY prelievi_x_vendite.id_prelievo_x_vendita;

-- Description, unit, destination warehouse and VAT code of a pick line are
-- the article's (the sale joins articoli for them).
CREATE TABLE prelievi_x_vendite_righe (
    id_prelievo_x_vendita   integer     NOT NULL,
    codice_articolo         text,
    revisione_articolo      integer,
    quantita                numeric,
    sn                      integer,
    CONSTRAINT fk_prelievi_x_vendite_righe_prelievo FOREIGN KEY (id_prelievo_x_vendita)
        REFERENCES prelievi_x_vendite (id_prelievo_x_vendita) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_prelievi_x_vendite_righe_prelievo ON prelievi_x_vendite_righe (id_prelievo_x_vendita);
CREATE INDEX ix_prelievi_x_vendite_righe_codice_articolo ON prelievi_x_vendite_righe (codice_articolo);

-- ---------------------------------------------------------------------------
-- Picking lists
-- ---------------------------------------------------------------------------

-- Numbered by the counter "id_picking_list" (year 0).
CREATE TABLE picking_list (
    id_picking_list         integer     NOT NULL,
    data_e_ora_creazione    timestamp   DEFAULT now(),
    eseguita                boolean     NOT NULL DEFAULT false,
    CONSTRAINT pk_picking_list PRIMARY KEY (id_picking_list)
);

-- What the list asks to pick: customer-order rows by their rif_riga. The
-- customer-order delete removes these rows itself; the list's delete leaves
-- them to the cascade.
CREATE TABLE picking_list_righe (
    id_picking_list         integer     NOT NULL,
    id_ordine_cliente       integer,
    rif_riga                integer,
    id_ordine_fornitore     integer,
    codice_articolo         text,
    revisione_articolo      integer,
    quantita_da_prelevare   numeric,
    codice_soggetto         text,
    precarico_causale       text,
    CONSTRAINT fk_picking_list_righe_picking FOREIGN KEY (id_picking_list)
        REFERENCES picking_list (id_picking_list) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_picking_list_righe_picking ON picking_list_righe (id_picking_list, codice_articolo);
CREATE INDEX ix_picking_list_righe_ordine_cliente ON picking_list_righe (id_ordine_cliente, rif_riga);
CREATE INDEX ix_picking_list_righe_codice_articolo ON picking_list_righe (codice_articolo);
CREATE INDEX ix_picking_list_righe_codice_soggetto ON picking_list_righe (codice_soggetto);
CREATE INDEX ix_picking_list_righe_precarico_causale ON picking_list_righe (precarico_causale);

-- ---------------------------------------------------------------------------
-- Packings
-- ---------------------------------------------------------------------------

CREATE TABLE packing (
    id_packing                  integer     NOT NULL DEFAULT nextval('id_packing_seq'),
    data_ora_creazione          timestamp   NOT NULL DEFAULT now(),
    data_ora_consegna           timestamp,
    codice_soggetto             text,
    precarico_causale           text,
    -- the delivery note that shipped the packing; NULL = not yet shipped
    id_ddt_uscita               integer,
    id_vendita_diretta          integer,
    seriale_indirizzi           integer,
    id_raggruppamento_packing   integer,
    CONSTRAINT pk_packing PRIMARY KEY (id_packing),
    CONSTRAINT fk_packing_ddt FOREIGN KEY (id_ddt_uscita)
        REFERENCES ddt_uscita (id_ddt_uscita) ON UPDATE CASCADE ON DELETE SET NULL,
    CONSTRAINT fk_packing_vendita FOREIGN KEY (id_vendita_diretta)
        REFERENCES vendita_diretta (id_vendita_diretta) ON UPDATE CASCADE ON DELETE SET NULL
);
ALTER SEQUENCE id_packing_seq OWNED BY packing.id_packing;
CREATE INDEX ix_packing_id_ddt_uscita ON packing (id_ddt_uscita);
CREATE INDEX ix_packing_id_vendita_diretta ON packing (id_vendita_diretta);
CREATE INDEX ix_packing_codice_soggetto ON packing (codice_soggetto, precarico_causale);
CREATE INDEX ix_packing_precarico_causale ON packing (precarico_causale);

-- No key of its own: a stored row is addressed by all its columns but
-- id_picking_list. Rows go with their packing.
CREATE TABLE packing_righe (
    id_packing              integer     NOT NULL,
    codice_articolo         text        NOT NULL,
    -- -1 when taken from an order row or lot without revision
    revisione_articolo      integer,
    id_lotto_materiale      integer,
    sn                      integer,
    quantita_prelevata      numeric,
    id_picking_list         integer,
    id_ordine_cliente       integer,
    riga_ordine_cliente     integer,
    id_ordine_fornitore     integer,
    riga_ordine_fornitore   integer,
    CONSTRAINT fk_packing_righe_packing FOREIGN KEY (id_packing)
        REFERENCES packing (id_packing) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_packing_righe_picking FOREIGN KEY (id_picking_list)
        REFERENCES picking_list (id_picking_list) ON UPDATE CASCADE ON DELETE SET NULL
);
CREATE INDEX ix_packing_righe_packing ON packing_righe (id_packing, codice_articolo);
CREATE INDEX ix_packing_righe_codice_articolo ON packing_righe (codice_articolo, sn);
CREATE INDEX ix_packing_righe_id_lotto_materiale ON packing_righe (id_lotto_materiale);
CREATE INDEX ix_packing_righe_ordine_cliente ON packing_righe (id_ordine_cliente, riga_ordine_cliente);
CREATE INDEX ix_packing_righe_ordine_fornitore ON packing_righe (id_ordine_fornitore, riga_ordine_fornitore);
CREATE INDEX ix_packing_righe_id_picking_list ON packing_righe (id_picking_list);

-- Picks recorded against a picking list; id_packing is set when a packing
-- takes them. The same picking list, article, revision and pick time identify
-- the picks removed together.
CREATE TABLE prelievi_x_picking_list (
    id_picking_list         integer     NOT NULL,
    codice_articolo         text,
    revisione_articolo      integer,
    id_lotto_materiale      integer,
    sn                      integer,
    quantita_da_prelevare   numeric,
    data_ora_prelievo       timestamp   DEFAULT now(),
    codice_magazzino        text,
    id_packing              integer,
    CONSTRAINT fk_prelievi_x_picking_list_picking FOREIGN KEY (id_picking_list)
        REFERENCES picking_list (id_picking_list) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_prelievi_x_picking_list_packing FOREIGN KEY (id_packing)
        REFERENCES packing (id_packing) ON UPDATE CASCADE ON DELETE SET NULL
);
CREATE INDEX ix_prelievi_x_picking_list_picking ON prelievi_x_picking_list (id_picking_list, codice_articolo, revisione_articolo);
CREATE INDEX ix_prelievi_x_picking_list_id_packing ON prelievi_x_picking_list (id_packing);
CREATE INDEX ix_prelievi_x_picking_list_id_lotto_materiale ON prelievi_x_picking_list (id_lotto_materiale);
CREATE INDEX ix_prelievi_x_picking_list_codice_articolo ON prelievi_x_picking_list (codice_articolo, sn);
CREATE INDEX ix_prelievi_x_picking_list_codice_magazzino ON prelievi_x_picking_list (codice_magazzino);

-- ---------------------------------------------------------------------------
-- Fixed rows: texts shown for the constraints above
-- ---------------------------------------------------------------------------

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_ddt_uscita"', 'DDT di uscita già esistente'),
    ('"uq_ddt_uscita_codice_bolla"', 'Numero DDT già utilizzato: controllare il contatore dei DDT in "Parametri Aziendali"'),
    ('"ck_ddt_uscita_anno"', 'Anno del DDT non valido: indicare l''anno di quattro cifre'),
    ('null value in column "nome_utente" of relation "ddt_uscita"', 'Utente del DDT mancante'),
    ('"pk_ddt_uscita_righe"', 'Numero riga già esistente nel DDT'),
    ('"fk_ddt_uscita_righe_ddt"', 'DDT inesistente: impossibile registrare la riga'),
    ('"pk_vendita_diretta"', 'Vendita diretta già esistente'),
    ('"fk_vendita_diretta_ddt"', 'DDT collegato alla vendita inesistente'),
    ('"uq_vendita_diretta_ricevuta_fiscale"', 'Numero di ricevuta fiscale già utilizzato per l''anno: controllare il contatore in "Parametri Aziendali"'),
    ('"uq_vendita_diretta_scontrino"', 'Numero di scontrino già utilizzato per l''anno: controllare il contatore in "Parametri Aziendali"'),
    ('"pk_vendita_diretta_righe"', 'Numero riga già esistente nella vendita'),
    ('"fk_vendita_diretta_righe_vendita"', 'Vendita inesistente: impossibile registrare la riga'),
    ('"pk_prelievi_x_vendite"', 'Prelievo per vendita già esistente'),
    ('"fk_prelievi_x_vendite_righe_prelievo"', 'Prelievo per vendita inesistente: impossibile registrare la riga'),
    ('"pk_picking_list"', 'Picking list già esistente'),
    ('"fk_picking_list_righe_picking"', 'Picking list inesistente: impossibile registrare la riga'),
    ('"pk_packing"', 'Packing già esistente'),
    ('"fk_packing_ddt"', 'DDT collegato alla packing inesistente'),
    ('"fk_packing_vendita"', 'Vendita diretta collegata alla packing inesistente'),
    ('"fk_packing_righe_packing"', 'Packing inesistente: impossibile registrare la riga'),
    ('null value in column "codice_articolo" of relation "packing_righe"', 'Inserire il codice articolo nella riga della packing'),
    ('"fk_packing_righe_picking"', 'Picking list della riga di packing inesistente'),
    ('"fk_prelievi_x_picking_list_picking"', 'Picking list inesistente: impossibile registrare il prelievo'),
    ('"fk_prelievi_x_picking_list_packing"', 'Packing del prelievo inesistente');

INSERT INTO db_info (versione) VALUES ('0.0.010');
