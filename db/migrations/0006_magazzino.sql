-- 0006_magazzino.sql — stock, lots, serial numbers and inventory.
--
-- Holds: the stock movements (movimenti_magazzino; the header
-- movimenti_interni is in 0001), the causal codes the system writes with
-- their load/unload kind (causali; the table is master data and is created
-- here only when absent), material lots (lotti_materiale with their
-- attribute values) and the sequence id_lotto_materiale_seq, serial numbers
-- (sn), physical inventories (inventario_* with the device readings of schema
-- acq) and the direct material discharge documents (acq_custom.gestione_
-- scarichi with its rows and sequence).
--
-- References to tables of other files (articles, warehouses, packings,
-- incoming delivery notes ...) are added by 0015_relazioni.sql.

CREATE SCHEMA IF NOT EXISTS acq;
CREATE SCHEMA IF NOT EXISTS acq_custom;

-- ---------------------------------------------------------------------------
-- Causal codes (master data) and the fixed codes of stock movements
-- ---------------------------------------------------------------------------

-- The causal codes table (causali) is master data, created by 0003; its
-- columns carico_scarico, contropartita and attivo_passivo tell the writers
-- which sign a movement takes.

-- ---------------------------------------------------------------------------
-- Material lots
-- ---------------------------------------------------------------------------

-- Lot ids: the counter "id_lotto_materiale" (year 0; goods receipt,
-- realignment) and nextval of this sequence (job-order launch, planning
-- confirmation, lot sectioning) feed the same key; get_next_id draws from
-- public.id_lotto_materiale_seq when it exists, so the two never collide.
CREATE SEQUENCE id_lotto_materiale_seq;

-- quantita_lotto is the quantity at creation: stock is the sum of the lot's
-- movements. codice_commessa is the job order that produced the lot (no
-- reference: lots outlive the job order, whose planning cancellation deletes
-- it and leaves its lots alone). id_lotto_ingresso_padre is the lot it was cut
-- from (0 when none). The lot register may change the key itself, so every
-- reference to a lot follows it (ON UPDATE CASCADE).
CREATE TABLE lotti_materiale (
    id_lotto_materiale      integer     NOT NULL DEFAULT nextval('id_lotto_materiale_seq'),
    codice_articolo         text        NOT NULL,
    revisione_articolo      integer,
    data_e_ora_creazione    timestamp   DEFAULT now(),
    quantita_lotto          numeric     DEFAULT 0,
    id_ddt_ingresso         integer,
    codice_commessa         text,
    sn                      integer,
    codice_lotto_azienda    text,
    codice_lotto_fornitore  varchar(50),
    codice_lotto_cliente    text,
    codice_variante         varchar(50),
    codice_variante_extra   varchar(100),
    codice_marca            text,
    codice_costruttore      text,
    -- expiry: date (and time), as a plain date, and as free printed text
    data_scadenza           timestamp,
    data_scadenza_date      date,
    data_scadenza_string    text,
    esaurito                boolean     DEFAULT false,
    validato                boolean     DEFAULT false,
    id_lotto_ingresso_padre integer,
    note_lotto_materiale    text,
    CONSTRAINT pk_lotti_materiale PRIMARY KEY (id_lotto_materiale)
);
ALTER SEQUENCE id_lotto_materiale_seq OWNED BY lotti_materiale.id_lotto_materiale;
CREATE INDEX ix_lotti_materiale_codice_articolo ON lotti_materiale (codice_articolo, revisione_articolo);
CREATE INDEX ix_lotti_materiale_codice_commessa ON lotti_materiale (codice_commessa) WHERE codice_commessa IS NOT NULL;
CREATE INDEX ix_lotti_materiale_id_ddt_ingresso ON lotti_materiale (id_ddt_ingresso) WHERE id_ddt_ingresso IS NOT NULL;
CREATE INDEX ix_lotti_materiale_lotto_padre ON lotti_materiale (id_lotto_ingresso_padre) WHERE id_lotto_ingresso_padre > 0;
CREATE INDEX ix_lotti_materiale_lotto_azienda ON lotti_materiale (codice_lotto_azienda) WHERE codice_lotto_azienda IS NOT NULL;
CREATE INDEX ix_lotti_materiale_lotto_fornitore ON lotti_materiale (codice_lotto_fornitore) WHERE codice_lotto_fornitore IS NOT NULL;

CREATE TABLE lotti_materiale_attributi_valori (
    id_lotto_materiale  integer         NOT NULL,
    codice_attributo    text            NOT NULL,
    valore_attributo    varchar(100),
    CONSTRAINT pk_lotti_materiale_attributi_valori PRIMARY KEY (id_lotto_materiale, codice_attributo),
    CONSTRAINT fk_lotti_materiale_attributi_valori_lotto FOREIGN KEY (id_lotto_materiale)
        REFERENCES lotti_materiale (id_lotto_materiale) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_lotti_materiale_attributi_valori_attributo ON lotti_materiale_attributi_valori (codice_attributo);

-- ---------------------------------------------------------------------------
-- Serial numbers
-- ---------------------------------------------------------------------------

-- sn is an integer per article. fase is the phase the unit has reached (0 =
-- launched); codice_articolo_base / sn_base the serial this part is mounted
-- in; serial_group from the sequence public.id_serial_group (0005).
-- codice_commessa has no reference: serials outlive a cancelled planning.
CREATE TABLE sn (
    codice_articolo         text            NOT NULL,
    sn                      integer         NOT NULL,
    revisione_articolo      integer,
    codice_commessa         text,
    fase                    integer         DEFAULT 0,
    codice_etichetta        text,
    custom_sn               varchar(100),
    quantita_per_etichetta  numeric         NOT NULL DEFAULT 1,
    data_ora_stampa         timestamp,
    serial_group            integer,
    codice_articolo_base    text,
    sn_base                 integer,
    scarto                  boolean         DEFAULT false,
    consegnato              boolean         DEFAULT false,
    tolto_dal_processo      boolean         DEFAULT false,
    finito                  boolean         DEFAULT false,
    id_packing              integer,
    note                    text,
    CONSTRAINT pk_sn PRIMARY KEY (codice_articolo, sn)
);
CREATE INDEX ix_sn_codice_commessa ON sn (codice_commessa, sn);
CREATE INDEX ix_sn_base ON sn (codice_articolo_base, sn_base) WHERE sn_base IS NOT NULL;
CREATE INDEX ix_sn_serial_group ON sn (serial_group) WHERE serial_group IS NOT NULL;
CREATE INDEX ix_sn_id_packing ON sn (id_packing) WHERE id_packing IS NOT NULL;
CREATE INDEX ix_sn_custom_sn ON sn (custom_sn) WHERE custom_sn IS NOT NULL;

-- ---------------------------------------------------------------------------
-- Stock movements
-- ---------------------------------------------------------------------------

-- One row per movement of one article in one warehouse; stock is the sum of
-- quantita_movimento (positive into codice_magazzino, negative out of it).
-- Rows with a phase are material in process inside a job order, never stock.
--
-- Tables may inherit from this one (work-in-progress movements staged by the
-- shop floor are copied here with INSERT ... SELECT *); stock questions read
-- FROM ONLY movimenti_magazzino. Hence the row id comes from a sequence
-- default (a child inherits it; an identity column would not be inherited),
-- and a child needs its own indexes.
--
-- Deliberately no foreign keys, neither from nor to this table: the inventory
-- application and the outgoing-DDT save run ALTER TABLE ... DISABLE TRIGGER
-- ALL, which PostgreSQL refuses to anyone but a superuser while the table
-- carries the system triggers that enforce foreign keys. The empty causal
-- written when a serial number is taken out of the process is one more reason
-- not to tie codice_causale to causali.
CREATE SEQUENCE id_movimento_magazzino_seq AS bigint;

CREATE TABLE movimenti_magazzino (
    id_movimento_magazzino      bigint      NOT NULL DEFAULT nextval('id_movimento_magazzino_seq'),
    codice_articolo             text        NOT NULL,
    revisione_articolo          integer,
    data_e_ora                  timestamp   NOT NULL DEFAULT now(),
    codice_causale              text,
    codice_magazzino            text        NOT NULL,
    quantita_movimento          numeric     NOT NULL,
    codice_unita_misura         text,
    id_movimento_interno        integer,
    riga_documento              integer,
    id_lotto_materiale          integer,
    sn                          integer,
    codice_articolo_padre       text,
    revisione_articolo_padre    integer,
    sn_padre                    integer,
    fase                        integer,
    fase_padre                  integer,
    codice_commessa             text,
    id_lavorazione              integer,
    id_allestimento             integer,
    id_dettaglio_allestimento   integer,
    id_operatore                integer,
    codice_soggetto             text,
    scarto                      boolean     DEFAULT false,
    contropartita               boolean     DEFAULT false,
    codice_variante             text,
    codice_variante_extra       text,
    codice_vincolo_di_magazzino text,
    -- originating documents
    id_ddt_ingresso             integer,
    id_ddt_uscita               integer,
    id_packing                  integer,
    id_ordine_cliente           integer,
    id_ordine_fornitore         integer,
    id_vendita_diretta          integer,
    id_prelievo                 integer,
    id_nc_rilevata              integer,
    codice_inventario           text,
    -- costs, four decimals
    costo_standard_mp           numeric,
    costo_standard_mo           numeric,
    costo_standard_oh_fisso     numeric,
    costo_standard_oh_variabile numeric,
    costo_ultimo_mp             numeric,
    costo_ultimo_mo             numeric,
    costo_ultimo_oh_fisso       numeric,
    costo_ultimo_oh_variabile   numeric,
    CONSTRAINT pk_movimenti_magazzino PRIMARY KEY (id_movimento_magazzino)
);
ALTER SEQUENCE id_movimento_magazzino_seq OWNED BY movimenti_magazzino.id_movimento_magazzino;

-- Stock of an article (in a warehouse, up to a moment): the sums are read
-- from this index alone; fase and revision are there for the stock rule.
CREATE INDEX ix_movimenti_magazzino_articolo ON movimenti_magazzino
    (codice_articolo, codice_magazzino, data_e_ora)
    INCLUDE (quantita_movimento, fase, revisione_articolo, id_lotto_materiale);
-- per warehouse (contents of a warehouse, machine and intake-area questions)
CREATE INDEX ix_movimenti_magazzino_magazzino ON movimenti_magazzino (codice_magazzino, codice_articolo);
CREATE INDEX ix_movimenti_magazzino_lotto ON movimenti_magazzino (id_lotto_materiale, codice_magazzino)
    INCLUDE (quantita_movimento)
    WHERE id_lotto_materiale IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_data ON movimenti_magazzino (data_e_ora);
CREATE INDEX ix_movimenti_magazzino_sn ON movimenti_magazzino (codice_articolo, sn) WHERE sn IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_sn_padre ON movimenti_magazzino (codice_articolo_padre, sn_padre)
    WHERE codice_articolo_padre IS NOT NULL;
-- the operation or document a movement belongs to (also how they are deleted)
CREATE INDEX ix_movimenti_magazzino_movimento_interno ON movimenti_magazzino (id_movimento_interno);
CREATE INDEX ix_movimenti_magazzino_commessa ON movimenti_magazzino (codice_commessa, fase)
    WHERE codice_commessa IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_lavorazione ON movimenti_magazzino (id_lavorazione) WHERE id_lavorazione IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_ddt_ingresso ON movimenti_magazzino (id_ddt_ingresso) WHERE id_ddt_ingresso IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_ddt_uscita ON movimenti_magazzino (id_ddt_uscita) WHERE id_ddt_uscita IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_packing ON movimenti_magazzino (id_packing) WHERE id_packing IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_ordine_cliente ON movimenti_magazzino (id_ordine_cliente) WHERE id_ordine_cliente IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_ordine_fornitore ON movimenti_magazzino (id_ordine_fornitore) WHERE id_ordine_fornitore IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_vendita_diretta ON movimenti_magazzino (id_vendita_diretta) WHERE id_vendita_diretta IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_prelievo ON movimenti_magazzino (id_prelievo) WHERE id_prelievo IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_nc_rilevata ON movimenti_magazzino (id_nc_rilevata) WHERE id_nc_rilevata IS NOT NULL;
CREATE INDEX ix_movimenti_magazzino_inventario ON movimenti_magazzino (codice_inventario) WHERE codice_inventario IS NOT NULL;

-- ---------------------------------------------------------------------------
-- Physical inventory
-- ---------------------------------------------------------------------------

CREATE TABLE inventario_anagrafica (
    codice_inventario       text        NOT NULL,
    descrizione_inventario  text,
    data_inventario         timestamp,
    data_registrazione      timestamp,
    eseguito                boolean     DEFAULT false,
    chiuso                  boolean     DEFAULT false,
    CONSTRAINT pk_inventario_anagrafica PRIMARY KEY (codice_inventario),
    CONSTRAINT ck_inventario_anagrafica_codice CHECK (btrim(codice_inventario) <> '')
);

-- The selection written by the wizard. Only articles and warehouses drive
-- tag generation; the other three record the choice (their codes are
-- editable in the wizard, so they carry no reference).
CREATE TABLE inventario_articoli (
    codice_inventario   text    NOT NULL,
    codice_articolo     text    NOT NULL,
    CONSTRAINT pk_inventario_articoli PRIMARY KEY (codice_inventario, codice_articolo),
    CONSTRAINT fk_inventario_articoli_inventario FOREIGN KEY (codice_inventario)
        REFERENCES inventario_anagrafica (codice_inventario) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_inventario_articoli_codice_articolo ON inventario_articoli (codice_articolo);

CREATE TABLE inventario_magazzini (
    codice_inventario   text    NOT NULL,
    codice_magazzino    text    NOT NULL,
    CONSTRAINT pk_inventario_magazzini PRIMARY KEY (codice_inventario, codice_magazzino),
    CONSTRAINT fk_inventario_magazzini_inventario FOREIGN KEY (codice_inventario)
        REFERENCES inventario_anagrafica (codice_inventario) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_inventario_magazzini_codice_magazzino ON inventario_magazzini (codice_magazzino);

CREATE TABLE inventario_classi (
    codice_inventario       text    NOT NULL,
    codice_classe_articolo  text    NOT NULL,
    CONSTRAINT pk_inventario_classi PRIMARY KEY (codice_inventario, codice_classe_articolo),
    CONSTRAINT fk_inventario_classi_inventario FOREIGN KEY (codice_inventario)
        REFERENCES inventario_anagrafica (codice_inventario) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE inventario_categorie_merceologiche (
    codice_inventario           text    NOT NULL,
    codice_categoria_articolo   text    NOT NULL,
    CONSTRAINT pk_inventario_categorie_merceologiche PRIMARY KEY (codice_inventario, codice_categoria_articolo),
    CONSTRAINT fk_inventario_categorie_merceologiche_inventario FOREIGN KEY (codice_inventario)
        REFERENCES inventario_anagrafica (codice_inventario) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE inventario_proprietari (
    codice_inventario   text    NOT NULL,
    codice_soggetto     text    NOT NULL,
    CONSTRAINT pk_inventario_proprietari PRIMARY KEY (codice_inventario, codice_soggetto),
    CONSTRAINT fk_inventario_proprietari_inventario FOREIGN KEY (codice_inventario)
        REFERENCES inventario_anagrafica (codice_inventario) ON UPDATE CASCADE ON DELETE CASCADE
);

-- Count tags, numbered from 1 within the inventory (the client's temporary
-- sequence seq_id_cartellino, or highest + 1). quantita_sistema is the
-- system stock of the tag's combination at the inventory date; a serial
-- tag records in fase_inventario the phase where the piece was found.
-- Lot and warehouse carry no reference: device imports write what was read
-- (a lot 0 when the serial has none).
CREATE TABLE inventario_dati (
    codice_inventario   text        NOT NULL,
    id_cartellino       integer     NOT NULL,
    data_e_ora          timestamp   DEFAULT now(),
    codice_articolo     text,
    revisione_articolo  integer,
    id_lotto_materiale  integer,
    codice_magazzino    text,
    fase                integer,
    sn                  integer,
    quantita_sistema    numeric     DEFAULT 0,
    quantita_inventario numeric     DEFAULT 0,
    fase_inventario     integer,
    id_operatore        integer,
    scarto              boolean     DEFAULT false,
    CONSTRAINT pk_inventario_dati PRIMARY KEY (codice_inventario, id_cartellino),
    CONSTRAINT fk_inventario_dati_inventario FOREIGN KEY (codice_inventario)
        REFERENCES inventario_anagrafica (codice_inventario) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_inventario_dati_articolo ON inventario_dati (codice_inventario, codice_articolo, codice_magazzino);
CREATE INDEX ix_inventario_dati_sn ON inventario_dati (codice_inventario, codice_articolo, sn) WHERE sn IS NOT NULL;

-- Readings of the data-collection device, written outside the program; a
-- later reading of the same tag replaces an earlier one, hence the id that
-- orders them. No reference to the inventory: the device must always be
-- able to deliver what it read.
CREATE TABLE acq.cartellini_inventario_rilevati (
    id_rilevazione              integer     GENERATED BY DEFAULT AS IDENTITY,
    codice_inventario           text,
    id_cartellino_inventario    integer,
    quantita                    numeric,
    importato                   boolean     DEFAULT false,
    CONSTRAINT pk_cartellini_inventario_rilevati PRIMARY KEY (id_rilevazione)
);
CREATE INDEX ix_cartellini_inventario_rilevati_inventario ON acq.cartellini_inventario_rilevati
    (codice_inventario, id_cartellino_inventario);

-- sn is the text read from the label: the article's four-character label
-- code followed by the serial number.
CREATE TABLE acq.sn_inventario_rilevati (
    id_rilevazione      integer     GENERATED BY DEFAULT AS IDENTITY,
    codice_inventario   text,
    sn                  text,
    fase                integer,
    codice_magazzino    text,
    quantita            numeric,
    importato           boolean     DEFAULT false,
    CONSTRAINT pk_sn_inventario_rilevati PRIMARY KEY (id_rilevazione)
);
CREATE INDEX ix_sn_inventario_rilevati_inventario ON acq.sn_inventario_rilevati (codice_inventario);

-- ---------------------------------------------------------------------------
-- Direct material discharge documents
-- ---------------------------------------------------------------------------

CREATE SEQUENCE acq_custom.id_scarico_seq;

-- id "999999999" until the first save, then nextval of acq_custom.id_scarico_seq.
-- id_movimento_interno: header of the document's "452" movements, 0 before
-- the first save (so no reference).
CREATE TABLE acq_custom.gestione_scarichi (
    id_gestione_scarichi                integer     NOT NULL DEFAULT nextval('acq_custom.id_scarico_seq'),
    data_ora_vendita                    timestamp   DEFAULT now(),
    anno                                smallint,
    note                                varchar(100),
    corrispettivo_pagato                numeric,
    totale_documento                    numeric,
    sc_maggior_percentuale_su_totale    numeric     NOT NULL DEFAULT 0,
    sc_maggior_valuta_su_totale         numeric     NOT NULL DEFAULT 0,
    totale_sconti_maggiorazioni         numeric     NOT NULL DEFAULT 0,
    imponibile1                         numeric     NOT NULL DEFAULT 0,
    controllata                         boolean     DEFAULT false,
    id_movimento_interno                integer     DEFAULT 0,
    CONSTRAINT pk_gestione_scarichi PRIMARY KEY (id_gestione_scarichi)
);
ALTER SEQUENCE acq_custom.id_scarico_seq OWNED BY acq_custom.gestione_scarichi.id_gestione_scarichi;
CREATE INDEX ix_gestione_scarichi_data ON acq_custom.gestione_scarichi (data_ora_vendita);

-- Rows go with their document: the window deletes only the header. The
-- customer-order line a row fulfils carries no reference, because "Elimina
-- Documento" deletes the orders before the document.
CREATE TABLE acq_custom.gestione_scarichi_righe (
    id_gestione_scarichi    integer NOT NULL,
    numero_riga             integer NOT NULL,
    codice_articolo         text,
    revisione_articolo      integer,
    descrizione_riga        text,
    codice_unita_misura     text,
    quantita                numeric,
    prezzo_unitario         numeric,
    sconto_1                numeric NOT NULL DEFAULT 0,
    sconto_2                numeric NOT NULL DEFAULT 0,
    sconto_3                numeric NOT NULL DEFAULT 0,
    sconto_4                numeric NOT NULL DEFAULT 0,
    codice_magazzino        text,
    id_lotto_materiale      integer,
    sn                      integer,
    id_ordine_cliente       integer,
    numero_riga_ordine      integer,
    CONSTRAINT pk_gestione_scarichi_righe PRIMARY KEY (id_gestione_scarichi, numero_riga),
    CONSTRAINT fk_gestione_scarichi_righe_documento FOREIGN KEY (id_gestione_scarichi)
        REFERENCES acq_custom.gestione_scarichi (id_gestione_scarichi) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_gestione_scarichi_righe_lotto FOREIGN KEY (id_lotto_materiale)
        REFERENCES lotti_materiale (id_lotto_materiale) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_gestione_scarichi_righe_sn FOREIGN KEY (codice_articolo, sn)
        REFERENCES sn (codice_articolo, sn) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_gestione_scarichi_righe_codice_articolo ON acq_custom.gestione_scarichi_righe (codice_articolo);
CREATE INDEX ix_gestione_scarichi_righe_codice_magazzino ON acq_custom.gestione_scarichi_righe (codice_magazzino);
CREATE INDEX ix_gestione_scarichi_righe_lotto ON acq_custom.gestione_scarichi_righe (id_lotto_materiale)
    WHERE id_lotto_materiale IS NOT NULL;
CREATE INDEX ix_gestione_scarichi_righe_sn ON acq_custom.gestione_scarichi_righe (codice_articolo, sn)
    WHERE sn IS NOT NULL;
CREATE INDEX ix_gestione_scarichi_righe_ordine ON acq_custom.gestione_scarichi_righe (id_ordine_cliente, numero_riga_ordine)
    WHERE id_ordine_cliente IS NOT NULL;

-- ---------------------------------------------------------------------------
-- Fixed rows
-- ---------------------------------------------------------------------------

-- The causal codes the system writes itself. Transfers (contropartita) are
-- written as a minus/plus pair; "800" is a load at the job-order launch and
-- also the pair of lot sectioning and of packing creation from a picking
-- list; "998" and "999" are corrections whose sign is the difference found.
-- Re-applied on an existing row, so that the system's own codes keep the
-- kind the writers rely on.
INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo, contropartita,
                     fatturabile, determina_consumo, carico_da_conto_lavoro, scarico_da_conto_lavoro,
                     consegna_parte_di, flag_causale_sistema) VALUES
    ('452', 'Scarico diretto materiali',                      'S',  NULL, false, false, true,  false, false, false, true),
    ('501', 'Vendita diretta',                                'S',  'A',  false, true,  false, false, false, false, true),
    ('702', 'Esecuzione disposizione non conformità',         NULL, NULL, true,  false, false, false, false, false, true),
    ('800', 'Carico di produzione / movimentazione lotti',    'C',  NULL, false, false, false, false, false, false, true),
    ('801', 'Prelievo per commessa di produzione',            NULL, NULL, true,  false, false, false, false, false, true),
    ('803', 'Prelievo per commessa di manutenzione',          NULL, NULL, true,  false, false, false, false, false, true),
    ('804', 'Reso da commessa di manutenzione',               NULL, NULL, true,  false, false, false, false, false, true),
    ('805', 'Consumo materiali commessa di manutenzione',     'S',  NULL, false, false, true,  false, false, false, true),
    ('806', 'Reso da commessa di produzione',                 NULL, NULL, true,  false, false, false, false, false, true),
    ('807', 'Consumo materiali in conto lavoro',              'S',  NULL, false, false, true,  false, false, false, true),
    ('811', 'Scarico per riparazione serial number',          'S',  NULL, false, false, false, false, false, false, true),
    ('996', 'Trasferimento a packing',                        NULL, NULL, true,  false, false, false, false, false, true),
    ('997', 'Uscita da area ingresso merci',                  NULL, NULL, true,  false, false, false, false, false, true),
    ('998', 'Discordanza ricevimento merci',                  NULL, NULL, false, false, false, false, false, false, true),
    ('999', 'Riallineamento giacenza / inventario',           NULL, NULL, false, false, false, false, false, false, true)
ON CONFLICT (codice_causale) DO UPDATE SET
    descrizione_causale     = EXCLUDED.descrizione_causale,
    carico_scarico          = EXCLUDED.carico_scarico,
    attivo_passivo          = EXCLUDED.attivo_passivo,
    contropartita           = EXCLUDED.contropartita,
    fatturabile             = EXCLUDED.fatturabile,
    determina_consumo       = EXCLUDED.determina_consumo,
    carico_da_conto_lavoro  = EXCLUDED.carico_da_conto_lavoro,
    scarico_da_conto_lavoro = EXCLUDED.scarico_da_conto_lavoro,
    consegna_parte_di       = EXCLUDED.consegna_parte_di,
    flag_causale_sistema    = EXCLUDED.flag_causale_sistema;

-- Texts shown for the constraints above. The causal table's rows may already
-- be there when master data created that table.
INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_causali"', 'Codice causale già esistente'),
    ('"ck_causali_carico_scarico"', 'Tipo causale non valido: indicare C (carico), S (scarico) oppure lasciare vuoto'),
    ('"ck_causali_attivo_passivo"', 'Attivo/Passivo non valido: indicare A (attivo), P (passivo) oppure lasciare vuoto')
ON CONFLICT (parola_chiave) DO NOTHING;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_lotti_materiale"', 'ID lotto materiale già esistente'),
    ('null value in column "codice_articolo" of relation "lotti_materiale"', 'Errore: Il codice articolo non può essere nullo'),
    ('"pk_lotti_materiale_attributi_valori"', 'Attributo già presente nel lotto materiale'),
    ('"fk_lotti_materiale_attributi_valori_lotto"', 'Lotto materiale inesistente: impossibile registrare l''attributo'),
    ('"pk_sn"', 'Serial number già esistente per l''articolo'),
    ('null value in column "quantita_per_etichetta" of relation "sn"', 'Inserire la quantità per etichetta del serial number'),
    ('"pk_movimenti_magazzino"', 'Movimento di magazzino già esistente'),
    ('null value in column "codice_magazzino" of relation "movimenti_magazzino"', 'Impossibile registrare il movimento di magazzino: magazzino mancante'),
    ('null value in column "codice_articolo" of relation "movimenti_magazzino"', 'Impossibile registrare il movimento di magazzino: articolo mancante'),
    ('null value in column "quantita_movimento" of relation "movimenti_magazzino"', 'Impossibile registrare il movimento di magazzino: quantità mancante'),
    ('"pk_inventario_anagrafica"', 'Attenzione! Codice Inventario già Esistente'),
    ('"ck_inventario_anagrafica_codice"', 'Indicare il Codice Inventario'),
    ('"pk_inventario_articoli"', 'Articolo già selezionato per l''inventario'),
    ('"fk_inventario_articoli_inventario"', 'Inventario inesistente: impossibile registrare la selezione degli articoli'),
    ('"pk_inventario_magazzini"', 'Magazzino già selezionato per l''inventario'),
    ('"fk_inventario_magazzini_inventario"', 'Inventario inesistente: impossibile registrare la selezione dei magazzini'),
    ('"pk_inventario_classi"', 'Classe articolo già selezionata per l''inventario'),
    ('"fk_inventario_classi_inventario"', 'Inventario inesistente: impossibile registrare la selezione delle classi'),
    ('"pk_inventario_categorie_merceologiche"', 'Categoria merceologica già selezionata per l''inventario'),
    ('"fk_inventario_categorie_merceologiche_inventario"', 'Inventario inesistente: impossibile registrare la selezione delle categorie'),
    ('"pk_inventario_proprietari"', 'Proprietario già selezionato per l''inventario'),
    ('"fk_inventario_proprietari_inventario"', 'Inventario inesistente: impossibile registrare la selezione dei proprietari'),
    ('"pk_inventario_dati"', 'Numero cartellino già esistente nell''inventario'),
    ('"fk_inventario_dati_inventario"', 'Inventario inesistente: impossibile registrare il cartellino'),
    ('"pk_cartellini_inventario_rilevati"', 'Rilevazione del cartellino già esistente'),
    ('"pk_sn_inventario_rilevati"', 'Rilevazione del serial number già esistente'),
    ('"pk_gestione_scarichi"', 'Documento di scarico già esistente'),
    ('"pk_gestione_scarichi_righe"', 'Riga già presente nel documento di scarico'),
    ('"fk_gestione_scarichi_righe_documento"', 'Documento di scarico inesistente: impossibile registrare la riga'),
    ('"fk_gestione_scarichi_righe_lotto"', 'Impossibile eliminare: il lotto materiale è ancora utilizzato nei documenti di scarico, oppure lotto materiale inesistente'),
    ('"fk_gestione_scarichi_righe_sn"', 'Impossibile eliminare: il serial number è ancora utilizzato nei documenti di scarico, oppure serial number inesistente per l''articolo');

INSERT INTO db_info (versione) VALUES ('0.0.006');
