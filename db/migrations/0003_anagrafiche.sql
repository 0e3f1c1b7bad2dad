-- 0003_anagrafiche.sql — master data.
--
-- Holds: articles (articoli) with their satellites (attributes, suppliers and
-- their price breaks, brands, sales prices, costs, labels, images,
-- preforming, machine programs and tools per BOM phase, attachment links) and
-- their revisions (distinta_base, one bill of materials each); sales price
-- lists (listini, articoli_x_listino); customer and supplier contacts, report
-- codes per article, attachment links and the supplier quality evaluation;
-- agents with their areas and commission bands; warehouses (magazzini) with
-- their role flags; the small lookup tables of the company window (units of
-- measure, classes, categories, causal codes, payment terms and methods,
-- carriers, chart of accounts, e-invoicing code lists, ...); the working
-- week, holidays, day categories and the yearly calendar; the default and
-- per-article quantity breaks of the costing runs; the supplier
-- qualification view; and the fixed rows the system relies on (system
-- warehouses, units of measure, article classes, work types, ...).
--
-- Also here, as master data created by 0001: codici_iva.data_esenzione
-- becomes the Boolean the windows use, clienti_fornitori gains
-- data_dichiarazione.
--
-- References to tables of other files (subjects, VAT codes, documents,
-- stored queries, machines, activities) are added by 0015_relazioni.sql.
--
-- Conventions as in 0001: constraints carry explicit names (pk_, uq_, fk_,
-- ck_) because errori_db matches them in the first line of the server's
-- error message. Codes are text; amounts, quantities and times numeric.

CREATE SCHEMA IF NOT EXISTS acq;
CREATE SCHEMA IF NOT EXISTS acq_custom;
CREATE SCHEMA IF NOT EXISTS dati_processo;

-- ---------------------------------------------------------------------------
-- Master data created by 0001
-- ---------------------------------------------------------------------------

-- On a VAT code data_esenzione is a flag: the exemption holds only inside the
-- customer's exemption window (data_inizio_esenzione .. data_fine_esenzione).
-- The customer's own data_esenzione (date of the declaration) stays a date.
ALTER TABLE codici_iva ALTER COLUMN data_esenzione DROP DEFAULT;
ALTER TABLE codici_iva ALTER COLUMN data_esenzione TYPE boolean USING (data_esenzione IS NOT NULL);
ALTER TABLE codici_iva ALTER COLUMN data_esenzione SET DEFAULT false;

-- Date of the declaration of intent, read with the exemption data by the
-- invoicing windows.
ALTER TABLE clienti_fornitori ADD COLUMN data_dichiarazione date;

-- ---------------------------------------------------------------------------
-- Units of measure
-- ---------------------------------------------------------------------------

CREATE TABLE unita_misura_grandezze (
    codice_grandezza    text    NOT NULL,
    CONSTRAINT pk_unita_misura_grandezze PRIMARY KEY (codice_grandezza),
    CONSTRAINT ck_unita_misura_grandezze_codice CHECK (btrim(codice_grandezza) <> '')
);

-- For time units misura_di_riferimento is "MIN" and coefficiente_di_conversione
-- the minutes in one unit (activity times, maintenance periods). A unit stored
-- without a reference measure refers to itself. The self reference is checked
-- at commit, so the company window may save a unit before the one it refers to.
CREATE TABLE unita_misura (
    codice_unita_misura         text    NOT NULL,
    nome_unita_misura           text,
    codice_grandezza            text,
    coefficiente_di_conversione numeric DEFAULT 1,
    divisibile                  boolean DEFAULT false,
    unita_di_riferimento        boolean DEFAULT false,
    flag_di_sistema             boolean DEFAULT false,
    misura_di_riferimento       text,
    CONSTRAINT pk_unita_misura PRIMARY KEY (codice_unita_misura),
    CONSTRAINT ck_unita_misura_codice CHECK (btrim(codice_unita_misura) <> ''),
    CONSTRAINT fk_unita_misura_grandezza FOREIGN KEY (codice_grandezza)
        REFERENCES unita_misura_grandezze (codice_grandezza) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_unita_misura_riferimento FOREIGN KEY (misura_di_riferimento)
        REFERENCES unita_misura (codice_unita_misura) ON UPDATE CASCADE ON DELETE RESTRICT
        DEFERRABLE INITIALLY DEFERRED
);
CREATE INDEX ix_unita_misura_codice_grandezza ON unita_misura (codice_grandezza);
CREATE INDEX ix_unita_misura_misura_di_riferimento ON unita_misura (misura_di_riferimento);

-- ---------------------------------------------------------------------------
-- Warehouses
-- ---------------------------------------------------------------------------

-- Role flags (Part of the warehouse window): the system warehouses carry
-- magazzino_di_sistema and cannot be renamed or deleted (trigger below).
-- determina_giacenza: the warehouse's movements count as stock;
-- determina_disponibilita: they count in availability and consumption (a new
-- warehouse counts for both).
CREATE TABLE magazzini (
    codice_magazzino                        text    NOT NULL,
    nome_magazzino                          text,
    magazzino_di_sistema                    boolean DEFAULT false,
    magazzino_stoccaggio                    boolean DEFAULT false,
    magazzino_conto_lavoro                  boolean DEFAULT false,
    magazzino_conto_deposito                boolean DEFAULT false,
    magazzino_working_progress              boolean DEFAULT false,
    magazzino_attesa_controllo              boolean DEFAULT false,
    magazzino_zona_franca                   boolean DEFAULT false,
    magazzino_attesa_spedizione             boolean DEFAULT false,
    magazzino_controllo_tecnico             boolean DEFAULT false,
    magazzino_non_conformi                  boolean DEFAULT false,
    magazzino_conto_visione_esterno         boolean DEFAULT false,
    magazzino_conto_visione_presso_azienda  boolean DEFAULT false,
    magazzino_sfridi                        boolean DEFAULT false,
    determina_giacenza                      boolean DEFAULT true,
    determina_disponibilita                 boolean DEFAULT true,
    CONSTRAINT pk_magazzini PRIMARY KEY (codice_magazzino),
    CONSTRAINT ck_magazzini_codice CHECK (btrim(codice_magazzino) <> '')
);

-- Warehouses the programs name by code (intake area, work in progress,
-- awaiting shipment, ...) must stay: deleting or renaming one is refused.
CREATE FUNCTION magazzini_proteggi_sistema() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        IF OLD.magazzino_di_sistema THEN
            RAISE EXCEPTION 'Impossibile eliminare il magazzino di sistema "%"', OLD.codice_magazzino
                USING ERRCODE = 'restrict_violation';
        END IF;
        RETURN OLD;
    END IF;
    IF OLD.magazzino_di_sistema AND NEW.codice_magazzino IS DISTINCT FROM OLD.codice_magazzino THEN
        RAISE EXCEPTION 'Impossibile modificare il codice del magazzino di sistema "%"', OLD.codice_magazzino
            USING ERRCODE = 'restrict_violation';
    END IF;
    RETURN NEW;
END;
$$;

CREATE TRIGGER tr_magazzini_proteggi_sistema
    BEFORE UPDATE OR DELETE ON magazzini
    FOR EACH ROW EXECUTE FUNCTION magazzini_proteggi_sistema();

-- ---------------------------------------------------------------------------
-- Chart of accounts, article classifications and small article lookups
-- ---------------------------------------------------------------------------

-- tipo_conto: 'E' income statement, 'P' balance sheet.
CREATE TABLE piano_conti (
    codice_conto        text    NOT NULL,
    codice_gruppo_conto text,
    descrizione_conto   text,
    tipo_conto          text,
    CONSTRAINT pk_piano_conti PRIMARY KEY (codice_conto),
    CONSTRAINT ck_piano_conti_codice CHECK (btrim(codice_conto) <> '')
);

-- id_tipo_classe_articolo: 0 generic, 1 maintenance articles, 2 made articles
-- with a bill of materials, 7 other producible articles.
CREATE TABLE classi_articolo (
    codice_classe_articolo  text    NOT NULL,
    nome_classe_articolo    text,
    id_tipo_classe_articolo integer NOT NULL DEFAULT 0,
    genera_distinta         boolean DEFAULT false,
    genera_sn               boolean DEFAULT false,
    tracciabile             boolean DEFAULT false,
    prodotto_a_listino      boolean DEFAULT false,
    flag_di_sistema         boolean DEFAULT false,
    id_immagine             integer,
    CONSTRAINT pk_classi_articolo PRIMARY KEY (codice_classe_articolo),
    CONSTRAINT ck_classi_articolo_codice CHECK (btrim(codice_classe_articolo) <> '')
);
CREATE INDEX ix_classi_articolo_tipo ON classi_articolo (id_tipo_classe_articolo);

CREATE TABLE classi_acquisto (
    codice_classe_acquisto      text    NOT NULL,
    descrizione_classe_acquisto text,
    CONSTRAINT pk_classi_acquisto PRIMARY KEY (codice_classe_acquisto),
    CONSTRAINT ck_classi_acquisto_codice CHECK (btrim(codice_classe_acquisto) <> '')
);

-- Homogeneous category: the articles a lot can be sectioned into.
CREATE TABLE categorie_omogenee (
    codice_categoria_omogenea       text    NOT NULL,
    descrizione_categoria_omogenea  text,
    costo_montaggio                 numeric DEFAULT 0,
    CONSTRAINT pk_categorie_omogenee PRIMARY KEY (codice_categoria_omogenea),
    CONSTRAINT ck_categorie_omogenee_codice CHECK (btrim(codice_categoria_omogenea) <> '')
);

-- The company window saves merchandise categories before homogeneous ones in
-- one transaction, so the reference is checked at commit.
CREATE TABLE categorie_merceologiche (
    codice_categoria_articolo       text    NOT NULL,
    nome_categoria_articolo         text,
    codice_categoria_omogenea       text,
    costo_manipolazione_categoria   numeric DEFAULT 0,
    CONSTRAINT pk_categorie_merceologiche PRIMARY KEY (codice_categoria_articolo),
    CONSTRAINT ck_categorie_merceologiche_codice CHECK (btrim(codice_categoria_articolo) <> ''),
    CONSTRAINT fk_categorie_merceologiche_omogenea FOREIGN KEY (codice_categoria_omogenea)
        REFERENCES categorie_omogenee (codice_categoria_omogenea) ON UPDATE CASCADE ON DELETE RESTRICT
        DEFERRABLE INITIALLY DEFERRED
);
CREATE INDEX ix_categorie_merceologiche_omogenea ON categorie_merceologiche (codice_categoria_omogenea);

CREATE TABLE famiglie (
    codice_famiglia         text    NOT NULL,
    descrizione_famiglia    text,
    CONSTRAINT pk_famiglie PRIMARY KEY (codice_famiglia),
    CONSTRAINT ck_famiglie_codice CHECK (btrim(codice_famiglia) <> '')
);

-- "ND" is the brand of supplier articles bought without a brand.
CREATE TABLE marche_articoli (
    codice_marca    text    NOT NULL,
    nome_marca      text,
    CONSTRAINT pk_marche_articoli PRIMARY KEY (codice_marca),
    CONSTRAINT ck_marche_articoli_codice CHECK (btrim(codice_marca) <> '')
);

CREATE TABLE varianti_articolo (
    codice_variante         text    NOT NULL,
    descrizione_variante    text,
    CONSTRAINT pk_varianti_articolo PRIMARY KEY (codice_variante),
    CONSTRAINT ck_varianti_articolo_codice CHECK (btrim(codice_variante) <> '')
);

-- Incoming-goods label types: nome_report is the stored report that prints
-- the lot label of articles of the type.
CREATE TABLE tipologia_etichette_ingresso (
    tipo_etichetta_ingresso text    NOT NULL,
    nome_report             text,
    CONSTRAINT pk_tipologia_etichette_ingresso PRIMARY KEY (tipo_etichetta_ingresso),
    CONSTRAINT ck_tipologia_etichette_ingresso_tipo CHECK (btrim(tipo_etichetta_ingresso) <> '')
);

CREATE TABLE attributi_articoli (
    codice_attributo        text    NOT NULL,
    descrizione_attributo   text,
    numerico                boolean DEFAULT false,
    codice_unita_misura     text,
    CONSTRAINT pk_attributi_articoli PRIMARY KEY (codice_attributo),
    CONSTRAINT ck_attributi_articoli_codice CHECK (btrim(codice_attributo) <> ''),
    CONSTRAINT fk_attributi_articoli_unita_misura FOREIGN KEY (codice_unita_misura)
        REFERENCES unita_misura (codice_unita_misura) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_attributi_articoli_unita_misura ON attributi_articoli (codice_unita_misura);

-- Attributes asked for the articles of a merchandise category; they go with
-- the category or the attribute.
CREATE TABLE attributi_x_categorie_articoli (
    codice_categoria_articolo   text    NOT NULL,
    codice_attributo            text    NOT NULL,
    obbligatorio                boolean DEFAULT false,
    determina_quantita          boolean DEFAULT false,
    richiesta_in_ordine_cliente boolean DEFAULT false,
    CONSTRAINT pk_attributi_x_categorie_articoli PRIMARY KEY (codice_categoria_articolo, codice_attributo),
    CONSTRAINT fk_attributi_x_categorie_articoli_categoria FOREIGN KEY (codice_categoria_articolo)
        REFERENCES categorie_merceologiche (codice_categoria_articolo) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_attributi_x_categorie_articoli_attributo FOREIGN KEY (codice_attributo)
        REFERENCES attributi_articoli (codice_attributo) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_attributi_x_categorie_articoli_attributo ON attributi_x_categorie_articoli (codice_attributo);

-- ---------------------------------------------------------------------------
-- Articles
-- ---------------------------------------------------------------------------

-- The code is typed by the user (the window asks for at least four
-- characters). An article without stock movements may be renamed: every
-- satellite of this file follows the new code. Deleting an article takes its
-- attributes, suppliers, brands, prices, costs, revisions, labels, images,
-- preforming rows and attachment links with it; rows of other subsystems
-- (movements, job orders, order rows) refuse the delete.
-- moltiplicatore_di_misura: purchase units per base unit (1 / N for
-- "1 purchase unit = N base units").
-- Not here on purpose: costo_standard_mp and lotto_economico (costi_x_articolo,
-- per revision), quantita_per_etichetta (sn), divisibile (unita_misura).
CREATE TABLE articoli (
    codice_articolo                     text        NOT NULL,
    descrizione_articolo                text,
    codice_articolo_secondario          text,
    descrizione_secondaria              text,
    codice_unita_misura                 text,
    codice_classe_articolo              text,
    codice_categoria_articolo           text,
    codice_categoria_omogenea           text,
    codice_famiglia                     text,
    codice_marca                        text,
    codice_classe_acquisto              text,
    proprietario_articolo               text,
    magazzino_destinazione              text,
    locazione                           text,
    note                                text,
    soggetto_a_controllo                boolean     DEFAULT false,
    istruzioni_di_controllo             text,
    tracciabile                         boolean     DEFAULT false,
    bene_materiale                      boolean     NOT NULL DEFAULT true,
    fittizio                            boolean     DEFAULT false,
    codice_da_attualizzare              boolean     DEFAULT false,
    articolo_obsoleto                   boolean     DEFAULT false,
    quantita_minima                     numeric     DEFAULT 0,
    quantita_massima                    numeric     NOT NULL DEFAULT 0,
    quantita_x_confezione               numeric     NOT NULL DEFAULT 1,
    flag_richiede_stampa_etichette      boolean     NOT NULL DEFAULT false,
    percentuale_sfrido                  numeric     DEFAULT 0,
    codice_articolo_sfrido              text,
    codice_unita_misura_sfrido          text,
    fattore_conversione_sfrido          numeric     DEFAULT 1,
    codice_um_moltiplicatore            text,
    moltiplicatore_di_misura            numeric     DEFAULT 1,
    codice_disegno                      text,
    revisione_disegno                   text,
    data_revisione_disegno              timestamp,
    codice_etichetta                    text,
    codice_variante                     text,
    descrizione_variante                text,
    codice_inventario                   text,
    prezzo_listino                      numeric     DEFAULT 0,
    codice_iva                          text,
    percentuale_iva                     numeric,
    codice_conto                        text,
    valido_x_provvigione                boolean     DEFAULT true,
    codice_articolo_equivalente         text,
    caratteristica                      numeric     DEFAULT 0,
    tipo_etichetta_ingresso             text,
    tipo_etichetta_uscita               text,
    articolo_con_dipendenza_in_ordine   boolean     DEFAULT false,
    CONSTRAINT pk_articoli PRIMARY KEY (codice_articolo),
    CONSTRAINT ck_articoli_codice CHECK (btrim(codice_articolo) <> ''),
    CONSTRAINT ck_articoli_moltiplicatore CHECK (moltiplicatore_di_misura IS NULL OR moltiplicatore_di_misura > 0),
    CONSTRAINT fk_articoli_unita_misura FOREIGN KEY (codice_unita_misura)
        REFERENCES unita_misura (codice_unita_misura) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_um_moltiplicatore FOREIGN KEY (codice_um_moltiplicatore)
        REFERENCES unita_misura (codice_unita_misura) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_classe FOREIGN KEY (codice_classe_articolo)
        REFERENCES classi_articolo (codice_classe_articolo) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_categoria FOREIGN KEY (codice_categoria_articolo)
        REFERENCES categorie_merceologiche (codice_categoria_articolo) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_categoria_omogenea FOREIGN KEY (codice_categoria_omogenea)
        REFERENCES categorie_omogenee (codice_categoria_omogenea) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_famiglia FOREIGN KEY (codice_famiglia)
        REFERENCES famiglie (codice_famiglia) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_marca FOREIGN KEY (codice_marca)
        REFERENCES marche_articoli (codice_marca) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_classe_acquisto FOREIGN KEY (codice_classe_acquisto)
        REFERENCES classi_acquisto (codice_classe_acquisto) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_magazzino FOREIGN KEY (magazzino_destinazione)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_conto FOREIGN KEY (codice_conto)
        REFERENCES piano_conti (codice_conto) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_equivalente FOREIGN KEY (codice_articolo_equivalente)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_tipo_etichetta_ingresso FOREIGN KEY (tipo_etichetta_ingresso)
        REFERENCES tipologia_etichette_ingresso (tipo_etichetta_ingresso) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_articoli_unita_misura ON articoli (codice_unita_misura);
CREATE INDEX ix_articoli_um_moltiplicatore ON articoli (codice_um_moltiplicatore);
CREATE INDEX ix_articoli_classe ON articoli (codice_classe_articolo);
CREATE INDEX ix_articoli_categoria ON articoli (codice_categoria_articolo);
CREATE INDEX ix_articoli_categoria_omogenea ON articoli (codice_categoria_omogenea);
CREATE INDEX ix_articoli_famiglia ON articoli (codice_famiglia);
CREATE INDEX ix_articoli_marca ON articoli (codice_marca);
CREATE INDEX ix_articoli_classe_acquisto ON articoli (codice_classe_acquisto);
CREATE INDEX ix_articoli_proprietario ON articoli (proprietario_articolo);
CREATE INDEX ix_articoli_magazzino ON articoli (magazzino_destinazione);
CREATE INDEX ix_articoli_conto ON articoli (codice_conto);
CREATE INDEX ix_articoli_iva ON articoli (codice_iva);
CREATE INDEX ix_articoli_equivalente ON articoli (codice_articolo_equivalente);
CREATE INDEX ix_articoli_tipo_etichetta_ingresso ON articoli (tipo_etichetta_ingresso);
-- Registry searches: code, secondary code and descriptions without regard to case.
CREATE INDEX ix_articoli_codice_upper ON articoli (upper(codice_articolo) text_pattern_ops);
CREATE INDEX ix_articoli_descrizione_upper ON articoli (upper(descrizione_articolo) text_pattern_ops);
CREATE INDEX ix_articoli_codice_secondario ON articoli (codice_articolo_secondario);
CREATE INDEX ix_articoli_codice_etichetta ON articoli (codice_etichetta);

-- Attribute values of an article; a row needs its attribute.
CREATE TABLE attributi_x_articolo (
    codice_articolo     text    NOT NULL,
    codice_attributo    text    NOT NULL,
    valore              text,
    CONSTRAINT pk_attributi_x_articolo PRIMARY KEY (codice_articolo, codice_attributo),
    CONSTRAINT fk_attributi_x_articolo_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_attributi_x_articolo_attributo FOREIGN KEY (codice_attributo)
        REFERENCES attributi_articoli (codice_attributo) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_attributi_x_articolo_attributo ON attributi_x_articolo (codice_attributo, valore);

-- Brands an article is bought under, with the manufacturer's part number.
CREATE TABLE marche_x_articolo (
    codice_articolo     text    NOT NULL,
    codice_marca        text    NOT NULL,
    codice_costruttore  text,
    CONSTRAINT pk_marche_x_articolo PRIMARY KEY (codice_articolo, codice_marca),
    CONSTRAINT fk_marche_x_articolo_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_marche_x_articolo_marca FOREIGN KEY (codice_marca)
        REFERENCES marche_articoli (codice_marca) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_marche_x_articolo_marca ON marche_x_articolo (codice_marca);

-- Supplier articles. The supplier article-list import inserts rows without a
-- column list: the first sixteen columns keep this order, codice_marca and
-- codice_um_moltiplicatore follow and take their defaults ("ND": no brand).
-- The supplier reference (clienti_fornitori) is added by 0015.
CREATE TABLE articoli_x_fornitore (
    codice_articolo                 text    NOT NULL,
    codice_soggetto                 text    NOT NULL,
    codice_articolo_fornitore       text,
    descrizione_articolo_fornitore  text,
    lotto_minimo                    numeric,
    lead_time                       integer,
    prezzo_ultimo                   numeric DEFAULT 0,
    sconto                          numeric DEFAULT 0,
    tolleranza_percent              numeric,
    principale                      boolean DEFAULT false,
    obsoleto                        boolean DEFAULT false,
    prezzo_pattuito                 numeric DEFAULT 0,
    fornitore_qualificato           boolean DEFAULT false,
    bar_code_fornitore              text,
    quantita_x_confezione           numeric NOT NULL DEFAULT 1,
    codice_unita_misura_acquisto    text,
    codice_marca                    text    NOT NULL DEFAULT 'ND',
    codice_um_moltiplicatore        text,
    CONSTRAINT pk_articoli_x_fornitore PRIMARY KEY (codice_articolo, codice_soggetto, codice_marca),
    CONSTRAINT fk_articoli_x_fornitore_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_articoli_x_fornitore_marca FOREIGN KEY (codice_marca)
        REFERENCES marche_articoli (codice_marca) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_x_fornitore_unita_misura_acquisto FOREIGN KEY (codice_unita_misura_acquisto)
        REFERENCES unita_misura (codice_unita_misura) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_articoli_x_fornitore_um_moltiplicatore FOREIGN KEY (codice_um_moltiplicatore)
        REFERENCES unita_misura (codice_unita_misura) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_articoli_x_fornitore_soggetto ON articoli_x_fornitore (codice_soggetto, codice_articolo);
CREATE INDEX ix_articoli_x_fornitore_marca ON articoli_x_fornitore (codice_marca);
CREATE INDEX ix_articoli_x_fornitore_unita_misura_acquisto ON articoli_x_fornitore (codice_unita_misura_acquisto);
CREATE INDEX ix_articoli_x_fornitore_um_moltiplicatore ON articoli_x_fornitore (codice_um_moltiplicatore);
CREATE INDEX ix_articoli_x_fornitore_codice_fornitore ON articoli_x_fornitore (codice_articolo_fornitore);

-- Supplier price breaks: the price applies from quantita_da up. A break
-- belongs to its supplier article: it follows a change of article, supplier
-- or brand and goes with it. Positional inserts: the first six columns keep
-- this order, codice_marca follows ("ND").
CREATE TABLE listini_x_articoli_fornitore (
    codice_articolo     text    NOT NULL,
    codice_soggetto     text    NOT NULL,
    quantita_da         numeric NOT NULL,
    prezzo_fornitore    numeric DEFAULT 0,
    sconto_fornitore    numeric DEFAULT 0,
    data_inserimento    date,
    codice_marca        text    NOT NULL DEFAULT 'ND',
    CONSTRAINT pk_listini_x_articoli_fornitore PRIMARY KEY (codice_articolo, codice_soggetto, quantita_da, codice_marca),
    CONSTRAINT fk_listini_x_articoli_fornitore_articolo_fornitore FOREIGN KEY (codice_articolo, codice_soggetto, codice_marca)
        REFERENCES articoli_x_fornitore (codice_articolo, codice_soggetto, codice_marca) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_listini_x_articoli_fornitore_articolo_fornitore
    ON listini_x_articoli_fornitore (codice_articolo, codice_soggetto, codice_marca);
CREATE INDEX ix_listini_x_articoli_fornitore_soggetto ON listini_x_articoli_fornitore (codice_soggetto);

-- Report (document layout) code per article of a customer. The id comes from
-- get_next_id('articoli_x_cliente_id_articolo_x_cliente', 0), which draws
-- from this sequence; a row stored without id gets the next one too.
CREATE SEQUENCE articoli_x_cliente_id_articolo_x_cliente_seq;

CREATE TABLE articoli_x_cliente (
    id_articolo_x_cliente   integer NOT NULL DEFAULT nextval('articoli_x_cliente_id_articolo_x_cliente_seq'),
    codice_articolo         text,
    codice_soggetto         text,
    codice_report           text,
    CONSTRAINT pk_articoli_x_cliente PRIMARY KEY (id_articolo_x_cliente),
    CONSTRAINT fk_articoli_x_cliente_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE
);
ALTER SEQUENCE articoli_x_cliente_id_articolo_x_cliente_seq OWNED BY articoli_x_cliente.id_articolo_x_cliente;
CREATE INDEX ix_articoli_x_cliente_articolo ON articoli_x_cliente (codice_articolo);
CREATE INDEX ix_articoli_x_cliente_soggetto ON articoli_x_cliente (codice_soggetto);

CREATE TABLE articoli_immagini (
    codice_articolo text    NOT NULL,
    nome_immagine   text    NOT NULL,
    dati_immagine   bytea,
    CONSTRAINT pk_articoli_immagini PRIMARY KEY (codice_articolo, nome_immagine),
    CONSTRAINT fk_articoli_immagini_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE
);

-- The preformed articles that may replace an article in a bill of materials.
CREATE TABLE articoli_possibili_per_preformatura (
    codice_articolo_da_preformare   text    NOT NULL,
    codice_articolo_preformato      text    NOT NULL,
    CONSTRAINT pk_articoli_possibili_per_preformatura PRIMARY KEY (codice_articolo_da_preformare, codice_articolo_preformato),
    CONSTRAINT fk_articoli_possibili_per_preformatura_da_preformare FOREIGN KEY (codice_articolo_da_preformare)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_articoli_possibili_per_preformatura_preformato FOREIGN KEY (codice_articolo_preformato)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_articoli_possibili_per_preformatura_preformato
    ON articoli_possibili_per_preformatura (codice_articolo_preformato);

-- Preforming operations (installation data).
CREATE TABLE preformatura_articoli (
    codice_preformatura         text    NOT NULL,
    descrizione_preformatura    text,
    tempo_standard_preformatura numeric,
    CONSTRAINT pk_preformatura_articoli PRIMARY KEY (codice_preformatura)
);

-- Documents attached to an article (also to a maintenance, which is an
-- article). provenienza: 1 incoming, -1 outgoing, 0 neither. The document
-- reference (documentazione_file) is added by 0015.
CREATE TABLE allegati_x_articoli (
    codice_articolo     text    NOT NULL,
    id_file             integer NOT NULL,
    allegato_interno    boolean DEFAULT false,
    provenienza         integer DEFAULT 0,
    CONSTRAINT pk_allegati_x_articoli PRIMARY KEY (codice_articolo, id_file),
    CONSTRAINT fk_allegati_x_articoli_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_articoli_id_file ON allegati_x_articoli (id_file);

-- Costs per article and revision (-1 for an article without bill of
-- materials). The standard and forecast columns are also filled by the
-- valuation functions, the actual and last ones by the costing runs.
CREATE TABLE costi_x_articolo (
    codice_articolo                         text    NOT NULL,
    revisione_articolo                      integer NOT NULL,
    costo_standard_mp                       numeric,
    costo_standard_mo                       numeric,
    costo_standard_oh_fisso                 numeric,
    costo_standard_oh_variabile             numeric,
    costo_standard_cl                       numeric,
    costo_ultimo_mp                         numeric,
    costo_ultimo_mo                         numeric,
    costo_ultimo_oh_fisso                   numeric,
    costo_ultimo_oh_variabile               numeric,
    costo_ultimo_cl                         numeric,
    costo_fifo_mp                           numeric,
    costo_fifo_mo                           numeric,
    costo_fifo_oh_fisso                     numeric,
    costo_fifo_oh_variabile                 numeric,
    costo_fifo_cl                           numeric,
    costo_previsionale_standard_mp          numeric,
    costo_previsionale_standard_mo          numeric,
    costo_previsionale_standard_oh_fisso    numeric,
    costo_previsionale_standard_oh_variabile numeric,
    costo_previsionale_standard_cl          numeric,
    costo_consuntivo_mp                     numeric,
    costo_consuntivo_mo                     numeric,
    costo_consuntivo_ohf                    numeric,
    costo_consuntivo_ohv                    numeric,
    costo_consuntivo_cl                     numeric,
    lotto_economico                         numeric NOT NULL DEFAULT 1,
    data_consuntivo                         date,
    data_ultimo_costo                       date,
    commessa_ultimo_costo                   text,
    id_ddt_ultimo_costo                     integer,
    CONSTRAINT pk_costi_x_articolo PRIMARY KEY (codice_articolo, revisione_articolo),
    CONSTRAINT fk_costi_x_articolo_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE
);

-- Quantity breaks of the costs per quantity: defaults for every article, and
-- the article's own (lot size stored as a whole number).
CREATE TABLE lotti_x_calcolo_costi (
    quantita    numeric NOT NULL,
    markup_mp   numeric DEFAULT 0,
    markup_mo   numeric DEFAULT 0,
    CONSTRAINT pk_lotti_x_calcolo_costi PRIMARY KEY (quantita)
);

CREATE TABLE lotti_x_calcolo_costi_articolo (
    codice_articolo text    NOT NULL,
    quantita        numeric NOT NULL,
    markup_mp       numeric DEFAULT 0,
    markup_mo       numeric DEFAULT 0,
    CONSTRAINT pk_lotti_x_calcolo_costi_articolo PRIMARY KEY (codice_articolo, quantita),
    CONSTRAINT fk_lotti_x_calcolo_costi_articolo_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE
);

-- ---------------------------------------------------------------------------
-- Article revisions (bills of materials) and what hangs on their phases
-- ---------------------------------------------------------------------------

-- One row per article revision (0, 1, 2, ...). id_distinta comes from
-- get_next_id('id_distinta', 0), which draws from this sequence, so inserts
-- that omit the id take the same numbering. The BOM rows, phases and
-- attachments (0005) go with the revision.
CREATE SEQUENCE id_distinta_seq;

CREATE TABLE distinta_base (
    id_distinta                 integer     NOT NULL DEFAULT nextval('id_distinta_seq'),
    codice_articolo             text        NOT NULL,
    revisione_articolo          integer     NOT NULL DEFAULT 0,
    data_ora_revisione          timestamp   DEFAULT now(),
    quantita_etichetta          integer     DEFAULT 1,
    codice_magazzino            text,
    note_revisione              text,
    codice_revisione            text,
    soglia_allarme_allestimento numeric,
    CONSTRAINT pk_distinta_base PRIMARY KEY (id_distinta),
    CONSTRAINT uq_distinta_base_articolo_revisione UNIQUE (codice_articolo, revisione_articolo),
    CONSTRAINT ck_distinta_base_revisione CHECK (revisione_articolo >= 0),
    CONSTRAINT fk_distinta_base_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_distinta_base_magazzino FOREIGN KEY (codice_magazzino)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT
);
ALTER SEQUENCE id_distinta_seq OWNED BY distinta_base.id_distinta;
CREATE INDEX ix_distinta_base_magazzino ON distinta_base (codice_magazzino);

CREATE TABLE attrezzature (
    codice_attrezzatura         text    NOT NULL,
    descrizione_attrezzatura    text,
    CONSTRAINT pk_attrezzature PRIMARY KEY (codice_attrezzatura),
    CONSTRAINT ck_attrezzature_codice CHECK (btrim(codice_attrezzatura) <> '')
);

-- Tools a machine needs for a BOM phase of the product. The references to
-- the activity and the machine (0004) are added by 0015.
CREATE TABLE attrezzature_x_prodotto (
    id_distinta                 integer NOT NULL,
    fase                        integer NOT NULL,
    codice_attivita             text,
    codice_risorsa_tecnologica  text    NOT NULL,
    codice_attrezzatura         text    NOT NULL,
    quantita_x_battuta          numeric DEFAULT 1,
    note                        text,
    CONSTRAINT uq_attrezzature_x_prodotto UNIQUE NULLS NOT DISTINCT
        (id_distinta, fase, codice_attivita, codice_risorsa_tecnologica, codice_attrezzatura),
    CONSTRAINT fk_attrezzature_x_prodotto_distinta FOREIGN KEY (id_distinta)
        REFERENCES distinta_base (id_distinta) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_attrezzature_x_prodotto_attrezzatura FOREIGN KEY (codice_attrezzatura)
        REFERENCES attrezzature (codice_attrezzatura) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_attrezzature_x_prodotto_attrezzatura ON attrezzature_x_prodotto (codice_attrezzatura);
CREATE INDEX ix_attrezzature_x_prodotto_risorsa ON attrezzature_x_prodotto (codice_risorsa_tecnologica);
CREATE INDEX ix_attrezzature_x_prodotto_attivita ON attrezzature_x_prodotto (codice_attivita);

-- Program file (a document) a machine runs for a BOM phase of the product.
-- The references to the document, the activity and the machine are added by
-- 0015.
CREATE TABLE programmi_macchina_x_prodotto (
    id_distinta                 integer NOT NULL,
    fase                        integer NOT NULL,
    codice_attivita             text,
    codice_risorsa_tecnologica  text    NOT NULL,
    id_file                     integer,
    note                        text,
    CONSTRAINT uq_programmi_macchina_x_prodotto UNIQUE NULLS NOT DISTINCT
        (id_distinta, fase, codice_attivita, codice_risorsa_tecnologica),
    CONSTRAINT fk_programmi_macchina_x_prodotto_distinta FOREIGN KEY (id_distinta)
        REFERENCES distinta_base (id_distinta) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_programmi_macchina_x_prodotto_id_file ON programmi_macchina_x_prodotto (id_file);
CREATE INDEX ix_programmi_macchina_x_prodotto_risorsa ON programmi_macchina_x_prodotto (codice_risorsa_tecnologica);
CREATE INDEX ix_programmi_macchina_x_prodotto_attivita ON programmi_macchina_x_prodotto (codice_attivita);

-- Label layouts (stored queries) of an article revision (-1: the article has
-- no revisions). The reference to querybuilder_items is added by 0015.
CREATE TABLE etichette_x_articolo (
    codice_articolo     text    NOT NULL,
    querybuilder_name   text    NOT NULL,
    revisione_articolo  integer NOT NULL DEFAULT -1,
    CONSTRAINT pk_etichette_x_articolo PRIMARY KEY (codice_articolo, revisione_articolo, querybuilder_name),
    CONSTRAINT fk_etichette_x_articolo_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_etichette_x_articolo_querybuilder ON etichette_x_articolo (querybuilder_name);

-- ---------------------------------------------------------------------------
-- Sales price lists
-- ---------------------------------------------------------------------------

-- A list code has numbered revisions; a revision is valid from validita_dal
-- to validita_al (both included).
CREATE TABLE listini (
    codice_listino      text    NOT NULL,
    revisione_listino   integer NOT NULL DEFAULT 0,
    descrizione_listino text,
    valuta_listino      text    DEFAULT 'Euro',
    validita_dal        date,
    validita_al         date,
    listino_default     boolean DEFAULT false,
    includi_iva         boolean DEFAULT false,
    sconto_1            numeric DEFAULT 0,
    sconto_2            numeric DEFAULT 0,
    sconto_3            numeric DEFAULT 0,
    sconto_4            numeric DEFAULT 0,
    CONSTRAINT pk_listini PRIMARY KEY (codice_listino, revisione_listino),
    CONSTRAINT ck_listini_codice CHECK (btrim(codice_listino) <> '')
);
CREATE INDEX ix_listini_validita ON listini (validita_dal, validita_al);

-- Prices of a list revision per article, article revision (-1: any) and
-- quantity break (the price applies from that quantity up).
CREATE TABLE articoli_x_listino (
    codice_listino      text    NOT NULL,
    revisione_listino   integer NOT NULL,
    codice_articolo     text    NOT NULL,
    revisione_articolo  integer NOT NULL DEFAULT -1,
    quantita            numeric NOT NULL,
    prezzo              numeric DEFAULT 0,
    CONSTRAINT pk_articoli_x_listino PRIMARY KEY (codice_listino, revisione_listino, codice_articolo, revisione_articolo, quantita),
    CONSTRAINT fk_articoli_x_listino_listino FOREIGN KEY (codice_listino, revisione_listino)
        REFERENCES listini (codice_listino, revisione_listino) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_articoli_x_listino_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_articoli_x_listino_articolo ON articoli_x_listino (codice_articolo, revisione_articolo);

-- ---------------------------------------------------------------------------
-- Causal codes, payment terms and methods, carriers
-- ---------------------------------------------------------------------------

-- carico_scarico: 'C' load, 'S' unload, empty for neither; attivo_passivo:
-- 'A' customer side, 'P' supplier side; contropartita: a transfer between two
-- warehouses. The system's own codes and their kind are fixed rows of 0006.
CREATE TABLE causali (
    codice_causale          text    NOT NULL,
    descrizione_causale     text,
    carico_scarico          text,
    attivo_passivo          text,
    contropartita           boolean DEFAULT false,
    fatturabile             boolean DEFAULT false,
    determina_consumo       boolean DEFAULT false,
    carico_da_conto_lavoro  boolean DEFAULT false,
    scarico_da_conto_lavoro boolean DEFAULT false,
    consegna_parte_di       boolean DEFAULT false,
    flag_causale_sistema    boolean DEFAULT false,
    CONSTRAINT pk_causali PRIMARY KEY (codice_causale),
    CONSTRAINT ck_causali_carico_scarico CHECK (carico_scarico IS NULL OR carico_scarico IN ('', 'C', 'S')),
    CONSTRAINT ck_causali_attivo_passivo CHECK (attivo_passivo IS NULL OR attivo_passivo IN ('', 'A', 'P'))
);

CREATE TABLE termini_pagamento (
    codice_termine_pagamento    text    NOT NULL,
    attivo                      boolean DEFAULT true,
    numero_rate                 integer DEFAULT 1,
    giorni_partenza             integer DEFAULT 0,
    giorni_fissi                integer DEFAULT 0,
    giorni_cadenza              integer DEFAULT 0,
    fine_mese                   boolean DEFAULT false,
    prevede_acconto             boolean DEFAULT false,
    percentuale_acconto         numeric DEFAULT 0,
    prevede_qac                 boolean DEFAULT false,
    CONSTRAINT pk_termini_pagamento PRIMARY KEY (codice_termine_pagamento),
    CONSTRAINT ck_termini_pagamento_codice CHECK (btrim(codice_termine_pagamento) <> '')
);

-- riferimento_nostra_banca: payments go to an own-company bank.
CREATE TABLE modalita_pagamenti (
    codice_modalita_pagamento       text    NOT NULL,
    descrizione_modalita_pagamento  text,
    spese_incasso                   numeric NOT NULL DEFAULT 0,
    riferimento_nostra_banca        boolean NOT NULL DEFAULT false,
    CONSTRAINT pk_modalita_pagamenti PRIMARY KEY (codice_modalita_pagamento),
    CONSTRAINT ck_modalita_pagamenti_codice CHECK (btrim(codice_modalita_pagamento) <> '')
);

CREATE TABLE vettori (
    codice_vettore  text    NOT NULL,
    nome_vettore    text,
    residenza       text,
    indirizzo       text,
    telefono        text,
    CONSTRAINT pk_vettori PRIMARY KEY (codice_vettore),
    CONSTRAINT ck_vettori_codice CHECK (btrim(codice_vettore) <> '')
);

-- ---------------------------------------------------------------------------
-- Customers and suppliers: categories, contacts, attachments, quality
-- ---------------------------------------------------------------------------

CREATE TABLE categorie_clienti (
    codice_categoria_cliente    text    NOT NULL,
    descrizione_categoria       text,
    CONSTRAINT pk_categorie_clienti PRIMARY KEY (codice_categoria_cliente),
    CONSTRAINT ck_categorie_clienti_codice CHECK (btrim(codice_categoria_cliente) <> '')
);

CREATE TABLE categorie_commerciali (
    codice_categoria_commerciale    text    NOT NULL,
    descrizione                     text,
    CONSTRAINT pk_categorie_commerciali PRIMARY KEY (codice_categoria_commerciale),
    CONSTRAINT ck_categorie_commerciali_codice CHECK (btrim(codice_categoria_commerciale) <> '')
);

-- Municipalities by ISTAT code.
CREATE TABLE aree_geografiche (
    codice_istat_comune text    NOT NULL,
    comune              text,
    provincia           text,
    regione             text,
    CONSTRAINT pk_aree_geografiche PRIMARY KEY (codice_istat_comune),
    CONSTRAINT ck_aree_geografiche_codice CHECK (btrim(codice_istat_comune) <> '')
);

-- Contacts of a subject. A contact is told apart by name and site within its
-- subject (an empty site equals an empty site). seriale_indirizzi names the
-- site without a reference: the windows rewrite sites and contacts in turn.
-- The subject reference is added by 0015 (contacts go with the subject).
CREATE TABLE clienti_fornitori_contatti (
    codice_soggetto             text    NOT NULL,
    contatto                    text    NOT NULL,
    seriale_indirizzi           integer,
    telefono                    text,
    fax                         text,
    cellulare                   text,
    email                       text,
    mansione                    text,
    settore_aziendale           text,
    contatto_x_invio_fatture    boolean DEFAULT false,
    CONSTRAINT uq_clienti_fornitori_contatti UNIQUE NULLS NOT DISTINCT (codice_soggetto, contatto, seriale_indirizzi),
    CONSTRAINT ck_clienti_fornitori_contatti_contatto CHECK (btrim(contatto) <> '')
);
CREATE INDEX ix_clienti_fornitori_contatti_contatto ON clienti_fornitori_contatti (contatto);

-- Documents attached to a customer / a supplier (see allegati_x_articoli).
CREATE TABLE allegati_x_clienti (
    codice_soggetto     text    NOT NULL,
    id_file             integer NOT NULL,
    allegato_interno    boolean DEFAULT false,
    provenienza         integer DEFAULT 0,
    CONSTRAINT pk_allegati_x_clienti PRIMARY KEY (codice_soggetto, id_file)
);
CREATE INDEX ix_allegati_x_clienti_id_file ON allegati_x_clienti (id_file);

CREATE TABLE allegati_x_fornitori (
    codice_soggetto     text    NOT NULL,
    id_file             integer NOT NULL,
    allegato_interno    boolean DEFAULT false,
    provenienza         integer DEFAULT 0,
    CONSTRAINT pk_allegati_x_fornitori PRIMARY KEY (codice_soggetto, id_file)
);
CREATE INDEX ix_allegati_x_fornitori_id_file ON allegati_x_fornitori (id_file);

-- Supplier evaluation parameters; the yearly evaluation scores each of them.
CREATE TABLE fornitori_parametri_valutazione (
    id_parametro_fornitore  integer NOT NULL,
    descrizione_parametro   text,
    punteggio_massimo       integer DEFAULT 0,
    criterio_valutazione    text,
    parametro_obbligatorio  boolean DEFAULT false,
    classe                  text,
    CONSTRAINT pk_fornitori_parametri_valutazione PRIMARY KEY (id_parametro_fornitore)
);

-- One row per supplier, parameter and year. responsabile_qualificazione is a
-- user name, possibly empty: no reference.
CREATE TABLE qualita_valutazione_fornitori (
    codice_soggetto                 text        NOT NULL,
    id_parametro_fornitore          integer     NOT NULL,
    anno                            integer     NOT NULL,
    punteggio                       numeric,
    rispetto_parametro_obbligatorio boolean     DEFAULT false,
    parametro_ininfluente           boolean     DEFAULT false,
    responsabile_qualificazione     text,
    data_qualificazione             timestamp   DEFAULT now(),
    iter_qualificazione             text,
    CONSTRAINT pk_qualita_valutazione_fornitori PRIMARY KEY (codice_soggetto, id_parametro_fornitore, anno),
    CONSTRAINT fk_qualita_valutazione_fornitori_parametro FOREIGN KEY (id_parametro_fornitore)
        REFERENCES fornitori_parametri_valutazione (id_parametro_fornitore) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_qualita_valutazione_fornitori_parametro ON qualita_valutazione_fornitori (id_parametro_fornitore);

-- Index of a supplier's quality documents.
CREATE TABLE qualita_fornitori_documentazione_qualificazione (
    codice_soggetto         text    NOT NULL,
    id_documento            integer NOT NULL,
    tipo_documento          text,
    descrizione_documento   text,
    numero_documento        integer,
    scadenza                date,
    note                    text,
    CONSTRAINT pk_qualita_fornitori_documentazione_qualificazione PRIMARY KEY (codice_soggetto, id_documento)
);

-- ---------------------------------------------------------------------------
-- Agents
-- ---------------------------------------------------------------------------

-- The code is the text of get_next_id('id_agente', 0); password_agente holds
-- the MD5 digest of the password.
CREATE TABLE agenti (
    codice_agente           text    NOT NULL,
    nome_agente             text,
    cognome_agente          text,
    codice_fiscale_agente   text,
    partita_iva_agente      text,
    indirizzo               text,
    cap                     text,
    citta                   text,
    provincia               text,
    telefono                text,
    fax                     text,
    cellulare               text,
    email                   text,
    nome_utente_agente      text,
    password_agente         text,
    CONSTRAINT pk_agenti PRIMARY KEY (codice_agente),
    CONSTRAINT ck_agenti_codice CHECK (btrim(codice_agente) <> '')
);
CREATE INDEX ix_agenti_cognome ON agenti (cognome_agente);

-- Municipalities an agent covers, each with a commercial category (chosen
-- after the municipality is dropped in, so it may still be empty).
CREATE TABLE agenti_x_aree_geografiche (
    codice_agente                   text    NOT NULL,
    codice_istat_comune             text    NOT NULL,
    codice_categoria_commerciale    text,
    CONSTRAINT uq_agenti_x_aree_geografiche UNIQUE NULLS NOT DISTINCT
        (codice_istat_comune, codice_agente, codice_categoria_commerciale),
    CONSTRAINT fk_agenti_x_aree_geografiche_agente FOREIGN KEY (codice_agente)
        REFERENCES agenti (codice_agente) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_agenti_x_aree_geografiche_comune FOREIGN KEY (codice_istat_comune)
        REFERENCES aree_geografiche (codice_istat_comune) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_agenti_x_aree_geografiche_categoria FOREIGN KEY (codice_categoria_commerciale)
        REFERENCES categorie_commerciali (codice_categoria_commerciale) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_agenti_x_aree_geografiche_agente ON agenti_x_aree_geografiche (codice_agente);
CREATE INDEX ix_agenti_x_aree_geografiche_categoria ON agenti_x_aree_geografiche (codice_categoria_commerciale);

-- Commission bands: the commission applies up to the discount percentage.
-- provvigioni holds the bands a new agent starts with.
CREATE TABLE provvigioni (
    fino_a_sconto   numeric NOT NULL,
    provvigione     numeric NOT NULL,
    CONSTRAINT pk_provvigioni PRIMARY KEY (fino_a_sconto, provvigione)
);

CREATE TABLE provvigioni_x_agenti (
    codice_agente   text    NOT NULL,
    fino_a_sconto   numeric NOT NULL,
    provvigione     numeric,
    CONSTRAINT pk_provvigioni_x_agenti PRIMARY KEY (codice_agente, fino_a_sconto),
    CONSTRAINT fk_provvigioni_x_agenti_agente FOREIGN KEY (codice_agente)
        REFERENCES agenti (codice_agente) ON UPDATE CASCADE ON DELETE CASCADE
);

-- ---------------------------------------------------------------------------
-- Electronic invoicing code lists (installation data)
-- ---------------------------------------------------------------------------

CREATE TABLE fe_regimi_fiscali (
    codice_regime_fiscale   text    NOT NULL,
    descrizione             text,
    CONSTRAINT pk_fe_regimi_fiscali PRIMARY KEY (codice_regime_fiscale)
);

CREATE TABLE fe_nature_iva (
    codice_natura   text    NOT NULL,
    descrizione     text,
    CONSTRAINT pk_fe_nature_iva PRIMARY KEY (codice_natura)
);

CREATE TABLE fe_esigibilita_iva (
    codice_esigibilita  text    NOT NULL,
    descrizione         text,
    CONSTRAINT pk_fe_esigibilita_iva PRIMARY KEY (codice_esigibilita)
);

-- ---------------------------------------------------------------------------
-- Working time: day categories, working week, holidays, yearly calendar,
-- hour types
-- ---------------------------------------------------------------------------

-- id_categoria 1 is a working day, the others are kinds of holiday.
-- colore_categoria is a colour value as text (decimal, blue byte highest).
CREATE TABLE categorie_giorni (
    id_categoria        integer NOT NULL,
    nome_categoria      text,
    colore_categoria    text,
    CONSTRAINT pk_categorie_giorni PRIMARY KEY (id_categoria)
);

-- The standard week: id_giorno 1 Monday .. 7 Sunday.
CREATE TABLE tipical_week (
    id_giorno       integer NOT NULL,
    nome_giorno     text,
    id_categoria    integer,
    ore_lavorative  numeric DEFAULT 0,
    CONSTRAINT pk_tipical_week PRIMARY KEY (id_giorno),
    CONSTRAINT fk_tipical_week_categoria FOREIGN KEY (id_categoria)
        REFERENCES categorie_giorni (id_categoria) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_tipical_week_categoria ON tipical_week (id_categoria);

-- Holidays recurring every year on giorno/mese. The windows identify a stored
-- holiday by its row: id_festivita is that identity.
CREATE TABLE festivita (
    id_festivita    integer GENERATED BY DEFAULT AS IDENTITY,
    nome_festivita  text    NOT NULL,
    giorno          integer NOT NULL,
    mese            integer NOT NULL,
    id_categoria    integer,
    ore_lavorative  numeric DEFAULT 0,
    CONSTRAINT pk_festivita PRIMARY KEY (id_festivita),
    CONSTRAINT ck_festivita_data CHECK (mese BETWEEN 1 AND 12 AND giorno BETWEEN 1 AND 31),
    CONSTRAINT fk_festivita_categoria FOREIGN KEY (id_categoria)
        REFERENCES categorie_giorni (id_categoria) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_festivita_mese_giorno ON festivita (mese, giorno);
CREATE INDEX ix_festivita_categoria ON festivita (id_categoria);

-- One row per day of a year, generated from the week and the holidays.
CREATE TABLE calendario (
    anno            integer NOT NULL,
    mese            integer NOT NULL,
    giorno          integer NOT NULL,
    id_categoria    integer,
    CONSTRAINT pk_calendario PRIMARY KEY (anno, mese, giorno),
    CONSTRAINT ck_calendario_data CHECK (mese BETWEEN 1 AND 12 AND giorno BETWEEN 1 AND 31),
    CONSTRAINT fk_calendario_categoria FOREIGN KEY (id_categoria)
        REFERENCES categorie_giorni (id_categoria) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_calendario_categoria ON calendario (id_categoria);

CREATE TABLE tipo_ore (
    id_tipo_ora                 integer NOT NULL,
    nome_tipo                   text,
    colore_tipo                 integer,
    determina_ore_turno         boolean DEFAULT false,
    id_tipo_ora_osra            integer,
    no_recupero                 boolean DEFAULT false,
    priorita_report             integer NOT NULL DEFAULT 0,
    flag_recuperabile           boolean NOT NULL DEFAULT false,
    flag_non_sommare_nel_totale boolean NOT NULL DEFAULT false,
    CONSTRAINT pk_tipo_ore PRIMARY KEY (id_tipo_ora)
);

-- ---------------------------------------------------------------------------
-- Other lookup tables of the company window
-- ---------------------------------------------------------------------------

-- Job-order work types: codes below 100 are the system's (0 standard work,
-- 2 set-up), 100 and above the user's.
CREATE TABLE tipologia_lavorazione (
    tipologia_lavorazione           integer NOT NULL,
    nome_tipologia                  text,
    valorizzazione_costo_diretto    boolean DEFAULT true,
    valorizzazione_costi_per_pezzi  boolean DEFAULT false,
    CONSTRAINT pk_tipologia_lavorazione PRIMARY KEY (tipologia_lavorazione),
    CONSTRAINT ck_tipologia_lavorazione_codice CHECK (tipologia_lavorazione >= 0)
);

CREATE TABLE gruppi_attivita (
    codice_gruppo_attivita      text    NOT NULL,
    descrizione_gruppo_attivita text,
    CONSTRAINT pk_gruppi_attivita PRIMARY KEY (codice_gruppo_attivita),
    CONSTRAINT ck_gruppi_attivita_codice CHECK (btrim(codice_gruppo_attivita) <> '')
);

CREATE TABLE gruppi_risorse_tecnologiche (
    codice_gruppo_risorse_tecnologiche      text    NOT NULL,
    descrizione_gruppo_risorse_tecnologiche text,
    CONSTRAINT pk_gruppi_risorse_tecnologiche PRIMARY KEY (codice_gruppo_risorse_tecnologiche),
    CONSTRAINT ck_gruppi_risorse_tecnologiche_codice CHECK (btrim(codice_gruppo_risorse_tecnologiche) <> '')
);

CREATE TABLE titoli_studio (
    codice_titolo_studio    text    NOT NULL,
    nome_titolo_studio      text,
    CONSTRAINT pk_titoli_studio PRIMARY KEY (codice_titolo_studio),
    CONSTRAINT ck_titoli_studio_codice CHECK (btrim(codice_titolo_studio) <> '')
);

-- Installation data.
CREATE TABLE qualifiche_operatori (
    codice_qualifica    text    NOT NULL,
    nome_qualifica      text,
    CONSTRAINT pk_qualifiche_operatori PRIMARY KEY (codice_qualifica)
);

CREATE TABLE natura_terminali (
    natura_terminale                integer NOT NULL,
    descrizione_natura_terminale    text,
    CONSTRAINT pk_natura_terminali PRIMARY KEY (natura_terminale)
);

CREATE TABLE tipologia_terminali_accessi (
    tipo_terminale_accessi              integer NOT NULL,
    descrizione_tipo_terminale_accessi  text,
    CONSTRAINT pk_tipologia_terminali_accessi PRIMARY KEY (tipo_terminale_accessi)
);

-- Document types of attachments and controlled documents.
CREATE TABLE documentazione_tipologia (
    codice_tipo_documento       text    NOT NULL,
    nome_tipo_documento         text,
    gestione_archivio_revisioni boolean DEFAULT false,
    documento_esterno           boolean DEFAULT false,
    di_sistema                  boolean DEFAULT false,
    codifica_documento          text,
    prefisso                    text,
    parte_mobile                text,
    suffisso                    text,
    CONSTRAINT pk_documentazione_tipologia PRIMARY KEY (codice_tipo_documento),
    CONSTRAINT ck_documentazione_tipologia_codice CHECK (btrim(codice_tipo_documento) <> '')
);

-- Process information that work recording may ask for.
CREATE TABLE info_dati_processo (
    codice_info         text    NOT NULL,
    descrizione_info    text,
    flag_persistente    boolean DEFAULT false,
    CONSTRAINT pk_info_dati_processo PRIMARY KEY (codice_info),
    CONSTRAINT ck_info_dati_processo_codice CHECK (btrim(codice_info) <> '')
);

-- The firm's processes (quality audits are planned per process).
CREATE TABLE qualita_processi_aziendali (
    codice_processo     text    NOT NULL,
    descrizione_processo text,
    CONSTRAINT pk_qualita_processi_aziendali PRIMARY KEY (codice_processo),
    CONSTRAINT ck_qualita_processi_aziendali_codice CHECK (btrim(codice_processo) <> '')
);

-- Defect levels (installation data).
CREATE TABLE difettosita (
    codice_difettosita  text    NOT NULL,
    nome_difettosita    text,
    livello_difettosita integer,
    CONSTRAINT pk_difettosita PRIMARY KEY (codice_difettosita)
);

-- ---------------------------------------------------------------------------
-- Supplier qualification
-- ---------------------------------------------------------------------------

-- One row per supplier. With S the highest threshold of parametri_aziendali
-- (0 when none) and U the suppliers whose latest evaluation of some mandatory
-- parameter did not meet it: "Qualif." when the score is above S and the
-- supplier is not in U, "Non Valutato" when it was never scored (valutazione
-- null), "Non Qualif." otherwise (a score equal to S included).
CREATE VIEW qualificazione_fornitori AS
WITH soglia AS (
    SELECT coalesce(max(pa.soglia_qualificazione_fornitori), 0) AS valore
      FROM parametri_aziendali pa
), ultime_obbligatorie AS (
    SELECT DISTINCT ON (v.codice_soggetto, v.id_parametro_fornitore)
           v.codice_soggetto, v.rispetto_parametro_obbligatorio
      FROM qualita_valutazione_fornitori v
      JOIN fornitori_parametri_valutazione p USING (id_parametro_fornitore)
     WHERE p.parametro_obbligatorio
     ORDER BY v.codice_soggetto, v.id_parametro_fornitore, v.anno DESC
), non_rispettati AS (
    SELECT DISTINCT u.codice_soggetto
      FROM ultime_obbligatorie u
     WHERE NOT coalesce(u.rispetto_parametro_obbligatorio, false)
)
SELECT cf.codice_soggetto,
       cf.nome_soggetto,
       CASE
           WHEN cf.valutazione IS NULL THEN 'Non Valutato'
           WHEN cf.valutazione > s.valore AND nr.codice_soggetto IS NULL THEN 'Qualif.'
           ELSE 'Non Qualif.'
       END AS tipo,
       cf.valutazione
  FROM clienti_fornitori cf
 CROSS JOIN soglia s
  LEFT JOIN non_rispettati nr ON nr.codice_soggetto = cf.codice_soggetto
 WHERE cf.fornitore;

-- ---------------------------------------------------------------------------
-- Fixed rows
-- ---------------------------------------------------------------------------

INSERT INTO unita_misura_grandezze (codice_grandezza) VALUES
    ('TEMPO'), ('NUMERO'), ('LUNGHEZZA'), ('MASSA'), ('VOLUME'), ('SUPERFICIE');

-- Time units are counted in minutes (a month as 30 days): activity times
-- ("MIN" for a new activity) and maintenance periods ("ORE", "GIO", "MES").
-- "PZ" counts pieces (maintenance by pieces), "N." is the unit of invoice
-- lines made by the program.
INSERT INTO unita_misura (codice_unita_misura, nome_unita_misura, codice_grandezza, coefficiente_di_conversione,
                          divisibile, unita_di_riferimento, flag_di_sistema, misura_di_riferimento) VALUES
    ('MIN', 'Minuti', 'TEMPO',  1,     true,  true,  true, 'MIN'),
    ('ORE', 'Ore',    'TEMPO',  60,    true,  false, true, 'MIN'),
    ('GIO', 'Giorni', 'TEMPO',  1440,  true,  false, true, 'MIN'),
    ('MES', 'Mesi',   'TEMPO',  43200, true,  false, true, 'MIN'),
    ('PZ',  'Pezzi',  'NUMERO', 1,     false, true,  true, 'PZ'),
    ('N.',  'Numero', 'NUMERO', 1,     false, false, true, 'PZ');

-- The warehouses the programs name by code.
INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_di_sistema, magazzino_stoccaggio,
                       magazzino_conto_lavoro, magazzino_working_progress, magazzino_attesa_controllo,
                       magazzino_zona_franca, magazzino_attesa_spedizione, magazzino_non_conformi,
                       determina_giacenza, determina_disponibilita) VALUES
    ('AI00',  'Area ingresso merci',              true, true,  false, false, true,  false, false, false, false, false),
    ('AS00',  'Merce in attesa di spedizione',    true, false, false, false, false, false, true,  false, true,  true),
    ('WP01',  'Work in progress manutenzione',    true, false, false, true,  false, false, false, false, true,  true),
    ('WP03',  'Work in progress produzione',      true, false, false, true,  false, false, false, false, true,  true),
    ('MNC',   'Materiale non conforme',           true, false, false, false, false, false, false, true,  false, false),
    ('MSC',   'Scarti diretti',                   true, false, false, false, false, true,  false, false, false, false),
    ('MANUT', 'Magazzino articoli manutenzione',  true, false, false, false, false, false, false, false, false, false),
    ('CL',    'Conto lavoro',                     true, false, true,  false, false, false, false, false, true,  true);

-- Accounts the invoicing posts to, the default account of new articles
-- ("20.01") and that of maintenance articles ("04.01").
INSERT INTO piano_conti (codice_conto, codice_gruppo_conto, descrizione_conto, tipo_conto) VALUES
    ('04.01',       '04', 'Manutenzioni',                      'E'),
    ('05.01',       '05', 'Crediti verso clienti',             'P'),
    ('08.01',       '08', 'Cassa',                             'P'),
    ('8.30',        '08', 'Banca',                             'P'),
    ('15.01',       '15', 'Erario c/IVA vendite',              'P'),
    ('20.01',       '20', 'Ricavi vendita prodotti',           'E'),
    ('20.10',       '20', 'Ricavi delle vendite',              'E'),
    ('31.01',       '31', 'Spese di trasporto e imballo',      'E'),
    ('31.13',       '31', 'Spese di incasso',                  'E'),
    ('XX.Inc_Prev', 'XX', 'Incassi previsti',                  'E');

-- Raw materials (named "MP" by lot tracing), semi-finished and finished
-- products (planning takes "SL" and "PR"), and a maintenance class.
INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,
                             genera_distinta, genera_sn, tracciabile, prodotto_a_listino, flag_di_sistema) VALUES
    ('MP',  'Materia prima',  0, false, false, false, false, true),
    ('SL',  'Semilavorato',   2, true,  false, false, false, true),
    ('PR',  'Prodotto finito', 2, true, false, false, true,  true),
    ('MAN', 'Manutenzione',   1, true,  false, false, false, true);

INSERT INTO marche_articoli (codice_marca, nome_marca) VALUES ('ND', 'Non definita');

-- "Tipo A" is the incoming-label type of a new article.
INSERT INTO tipologia_etichette_ingresso (tipo_etichetta_ingresso, nome_report) VALUES
    ('Tipo A', 'etichetta_ingresso_materiali.fr3');

-- Document types the program writes itself (attachments, machine programs).
INSERT INTO documentazione_tipologia (codice_tipo_documento, nome_tipo_documento, di_sistema, documento_esterno) VALUES
    ('ALLEGATO ESTERNO',   'Allegato esterno',   true, true),
    ('PROGRAMMA MACCHINA', 'Programma macchina', true, false);

-- Work types of the system: 0 standard work (work recorded per ticket), 2
-- set-up (machine allocations). Neither is valued as a direct cost.
INSERT INTO tipologia_lavorazione (tipologia_lavorazione, nome_tipologia, valorizzazione_costo_diretto,
                                   valorizzazione_costi_per_pezzi) VALUES
    (0, 'Lavorazione', false, false),
    (2, 'Attrezzaggio', false, false);

-- Day categories: 1 working day (white), 2 holiday (red); the standard week.
INSERT INTO categorie_giorni (id_categoria, nome_categoria, colore_categoria) VALUES
    (1, 'Lavorativo', '16777215'),
    (2, 'Festivo',    '255');

INSERT INTO tipical_week (id_giorno, nome_giorno, id_categoria, ore_lavorative) VALUES
    (1, 'Lunedì',    1, 8),
    (2, 'Martedì',   1, 8),
    (3, 'Mercoledì', 1, 8),
    (4, 'Giovedì',   1, 8),
    (5, 'Venerdì',   1, 8),
    (6, 'Sabato',    2, 0),
    (7, 'Domenica',  2, 0);

-- Electronic invoicing code lists.
INSERT INTO fe_regimi_fiscali (codice_regime_fiscale, descrizione) VALUES
    ('RF01', 'Ordinario'),
    ('RF02', 'Contribuenti minimi'),
    ('RF04', 'Agricoltura e attività connesse e pesca'),
    ('RF05', 'Vendita sali e tabacchi'),
    ('RF06', 'Commercio fiammiferi'),
    ('RF07', 'Editoria'),
    ('RF08', 'Gestione servizi telefonia pubblica'),
    ('RF09', 'Rivendita documenti di trasporto pubblico e di sosta'),
    ('RF10', 'Intrattenimenti, giochi e altre attività'),
    ('RF11', 'Agenzie viaggi e turismo'),
    ('RF12', 'Agriturismo'),
    ('RF13', 'Vendite a domicilio'),
    ('RF14', 'Rivendita beni usati, oggetti d''arte, d''antiquariato o da collezione'),
    ('RF15', 'Agenzie di vendite all''asta di oggetti d''arte, antiquariato o da collezione'),
    ('RF16', 'IVA per cassa P.A.'),
    ('RF17', 'IVA per cassa'),
    ('RF18', 'Altro'),
    ('RF19', 'Regime forfettario');

INSERT INTO fe_nature_iva (codice_natura, descrizione) VALUES
    ('N1',   'Escluse ex art. 15'),
    ('N2.1', 'Non soggette ad IVA ai sensi degli artt. da 7 a 7-septies del DPR 633/72'),
    ('N2.2', 'Non soggette - altri casi'),
    ('N3.1', 'Non imponibili - esportazioni'),
    ('N3.2', 'Non imponibili - cessioni intracomunitarie'),
    ('N3.3', 'Non imponibili - cessioni verso San Marino'),
    ('N3.4', 'Non imponibili - operazioni assimilate alle cessioni all''esportazione'),
    ('N3.5', 'Non imponibili - a seguito di dichiarazioni d''intento'),
    ('N3.6', 'Non imponibili - altre operazioni che non concorrono alla formazione del plafond'),
    ('N4',   'Esenti'),
    ('N5',   'Regime del margine / IVA non esposta in fattura'),
    ('N6.1', 'Inversione contabile - cessione di rottami e altri materiali di recupero'),
    ('N6.2', 'Inversione contabile - cessione di oro e argento'),
    ('N6.3', 'Inversione contabile - subappalto nel settore edile'),
    ('N6.4', 'Inversione contabile - cessione di fabbricati'),
    ('N6.5', 'Inversione contabile - cessione di telefoni cellulari'),
    ('N6.6', 'Inversione contabile - cessione di prodotti elettronici'),
    ('N6.7', 'Inversione contabile - prestazioni comparto edile e settori connessi'),
    ('N6.8', 'Inversione contabile - operazioni settore energetico'),
    ('N6.9', 'Inversione contabile - altri casi'),
    ('N7',   'IVA assolta in altro stato UE');

INSERT INTO fe_esigibilita_iva (codice_esigibilita, descrizione) VALUES
    ('I', 'IVA ad esigibilità immediata'),
    ('D', 'IVA ad esigibilità differita'),
    ('S', 'Scissione dei pagamenti');

-- ---------------------------------------------------------------------------
-- Texts shown for the constraints above
-- ---------------------------------------------------------------------------

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    -- units of measure
    ('"pk_unita_misura_grandezze"', 'Grandezza già esistente'),
    ('"ck_unita_misura_grandezze_codice"', 'Codice grandezza mancante'),
    ('"pk_unita_misura"', 'Codice unità di misura già esistente'),
    ('"ck_unita_misura_codice"', 'Codice unità di misura mancante'),
    ('"fk_unita_misura_grandezza"', 'Impossibile eliminare: la grandezza è ancora utilizzata da unità di misura, oppure grandezza inesistente'),
    ('"fk_unita_misura_riferimento"', 'Impossibile eliminare: l''unità di misura è la misura di riferimento di altre unità, oppure misura di riferimento inesistente'),
    -- warehouses
    ('"pk_magazzini"', 'Codice magazzino già esistente'),
    ('"ck_magazzini_codice"', 'Errore: inserire un codice magazzino valido!'),
    -- chart of accounts, classifications, small article lookups
    ('"pk_piano_conti"', 'Codice conto già esistente'),
    ('"ck_piano_conti_codice"', 'Codice conto mancante'),
    ('"pk_classi_articolo"', 'Codice classe articolo già esistente'),
    ('"ck_classi_articolo_codice"', 'Codice classe articolo mancante'),
    ('"pk_classi_acquisto"', 'Codice classe d''acquisto già esistente'),
    ('"ck_classi_acquisto_codice"', 'Codice classe d''acquisto mancante'),
    ('"pk_categorie_omogenee"', 'Codice categoria omogenea già esistente'),
    ('"ck_categorie_omogenee_codice"', 'Codice categoria omogenea mancante'),
    ('"pk_categorie_merceologiche"', 'Codice categoria merceologica già esistente'),
    ('"ck_categorie_merceologiche_codice"', 'Codice categoria merceologica mancante'),
    ('"fk_categorie_merceologiche_omogenea"', 'Impossibile eliminare: la categoria omogenea è ancora utilizzata da categorie merceologiche, oppure categoria omogenea inesistente'),
    ('"pk_famiglie"', 'Codice famiglia già esistente'),
    ('"ck_famiglie_codice"', 'Codice famiglia mancante'),
    ('"pk_marche_articoli"', 'Codice marca già esistente'),
    ('"ck_marche_articoli_codice"', 'Codice marca mancante'),
    ('"pk_varianti_articolo"', 'Codice variante già esistente'),
    ('"ck_varianti_articolo_codice"', 'Codice variante mancante'),
    ('"pk_tipologia_etichette_ingresso"', 'Tipo etichetta ingresso già esistente'),
    ('"ck_tipologia_etichette_ingresso_tipo"', 'Tipo etichetta ingresso mancante'),
    ('"pk_attributi_articoli"', 'Codice attributo già esistente'),
    ('"ck_attributi_articoli_codice"', 'Codice attributo mancante'),
    ('"fk_attributi_articoli_unita_misura"', 'Impossibile eliminare: l''unità di misura è ancora utilizzata da attributi, oppure unità di misura dell''attributo inesistente'),
    ('"pk_attributi_x_categorie_articoli"', 'Attributo già associato alla categoria merceologica'),
    ('"fk_attributi_x_categorie_articoli_categoria"', 'Categoria merceologica inesistente: impossibile associarle l''attributo'),
    ('"fk_attributi_x_categorie_articoli_attributo"', 'Attributo inesistente: impossibile associarlo alla categoria merceologica'),
    ('null value in column "codice_attributo" of relation "attributi_x_categorie_articoli"', 'Indicare il codice attributo della categoria'),
    ('null value in column "codice_categoria_articolo" of relation "attributi_x_categorie_articoli"', 'Indicare la categoria merceologica dell''attributo'),
    -- articles
    ('"pk_articoli"', 'Codice articolo già esistente'),
    ('"ck_articoli_codice"', 'Codice articolo mancante'),
    ('null value in column "codice_articolo" of relation "articoli"', 'Codice articolo mancante'),
    ('"ck_articoli_moltiplicatore"', 'Attenzione: Moltiplicatore Unità misura acquisto deve essere > 0'),
    ('"fk_articoli_unita_misura"', 'Impossibile eliminare: l''unità di misura è ancora utilizzata da articoli, oppure unità di misura dell''articolo inesistente'),
    ('"fk_articoli_um_moltiplicatore"', 'Impossibile eliminare: l''unità di misura è ancora utilizzata come unità d''acquisto di articoli, oppure unità di misura d''acquisto inesistente'),
    ('"fk_articoli_classe"', 'Impossibile eliminare: la classe è ancora utilizzata da articoli, oppure classe articolo inesistente'),
    ('"fk_articoli_categoria"', 'Impossibile eliminare: la categoria merceologica è ancora utilizzata da articoli, oppure categoria merceologica inesistente'),
    ('"fk_articoli_categoria_omogenea"', 'Impossibile eliminare: la categoria omogenea è ancora utilizzata da articoli, oppure categoria omogenea inesistente'),
    ('"fk_articoli_famiglia"', 'Impossibile eliminare: la famiglia è ancora utilizzata da articoli, oppure famiglia inesistente'),
    ('"fk_articoli_marca"', 'Impossibile eliminare: la marca è ancora utilizzata da articoli, oppure marca inesistente'),
    ('"fk_articoli_classe_acquisto"', 'Impossibile eliminare: la classe d''acquisto è ancora utilizzata da articoli, oppure classe d''acquisto inesistente'),
    ('"fk_articoli_magazzino"', 'Impossibile eliminare: il magazzino è il magazzino di stoccaggio di articoli, oppure magazzino dell''articolo inesistente'),
    ('"fk_articoli_conto"', 'Impossibile eliminare: il conto è ancora utilizzato da articoli, oppure codice conto dell''articolo inesistente'),
    ('"fk_articoli_equivalente"', 'Impossibile eliminare: l''articolo è indicato come compatibile da altri articoli, oppure articolo compatibile inesistente'),
    ('"fk_articoli_tipo_etichetta_ingresso"', 'Impossibile eliminare: il tipo etichetta ingresso è ancora utilizzato da articoli, oppure tipo etichetta ingresso inesistente'),
    ('"pk_attributi_x_articolo"', 'Attributo già presente per l''articolo'),
    ('null value in column "codice_attributo" of relation "attributi_x_articolo"', 'Attributo mancante in una riga degli attributi dell''articolo'),
    ('"fk_attributi_x_articolo_articolo"', 'Articolo inesistente: impossibile registrare gli attributi'),
    ('"fk_attributi_x_articolo_attributo"', 'Impossibile eliminare: l''attributo è ancora utilizzato da articoli, oppure attributo inesistente'),
    ('"pk_marche_x_articolo"', 'Marca già associata all''articolo'),
    ('"fk_marche_x_articolo_articolo"', 'Articolo inesistente: impossibile registrare la marca'),
    ('"fk_marche_x_articolo_marca"', 'Impossibile eliminare: la marca è ancora associata ad articoli, oppure marca inesistente'),
    ('"pk_articoli_x_fornitore"', 'Fornitore già associato all''articolo con la stessa marca'),
    ('null value in column "codice_articolo" of relation "articoli_x_fornitore"', 'Errore: Inserita riga in articoli per fornitore senza il codice articolo'),
    ('null value in column "codice_soggetto" of relation "articoli_x_fornitore"', 'Fornitore mancante in una riga dei fornitori dell''articolo'),
    ('"fk_articoli_x_fornitore_articolo"', 'Articolo inesistente: impossibile associarlo al fornitore'),
    ('"fk_articoli_x_fornitore_marca"', 'Impossibile eliminare: la marca è ancora utilizzata da articoli per fornitore, oppure marca inesistente'),
    ('"fk_articoli_x_fornitore_unita_misura_acquisto"', 'Impossibile eliminare: l''unità di misura è ancora utilizzata come unità d''acquisto di articoli per fornitore, oppure unità di misura inesistente'),
    ('"fk_articoli_x_fornitore_um_moltiplicatore"', 'Impossibile eliminare: l''unità di misura è ancora utilizzata da articoli per fornitore, oppure unità di misura inesistente'),
    ('"pk_listini_x_articoli_fornitore"', 'Prezzo già presente nel listino fornitore per la stessa quantità minima'),
    ('null value in column "quantita_da" of relation "listini_x_articoli_fornitore"', 'Errore: Inserita quantita nulla per il listino fornitore'),
    ('"fk_listini_x_articoli_fornitore_articolo_fornitore"', 'Articolo non associato al fornitore con questa marca: impossibile registrare il prezzo del listino fornitore'),
    ('"pk_articoli_x_cliente"', 'Riga del report per articolo già esistente'),
    ('"fk_articoli_x_cliente_articolo"', 'Articolo inesistente: impossibile registrare il report per articolo'),
    ('"pk_articoli_immagini"', 'Immagine già presente per l''articolo con lo stesso nome'),
    ('"fk_articoli_immagini_articolo"', 'Articolo inesistente: impossibile registrare l''immagine'),
    ('"pk_articoli_possibili_per_preformatura"', 'Articolo preformato già associato all''articolo'),
    ('"fk_articoli_possibili_per_preformatura_da_preformare"', 'Articolo da preformare inesistente'),
    ('"fk_articoli_possibili_per_preformatura_preformato"', 'Articolo preformato inesistente'),
    ('"pk_preformatura_articoli"', 'Codice preformatura già esistente'),
    ('"pk_allegati_x_articoli"', 'Documento già allegato all''articolo'),
    ('"fk_allegati_x_articoli_articolo"', 'Articolo inesistente: impossibile allegare il documento'),
    ('"pk_costi_x_articolo"', 'Costi già presenti per l''articolo e la revisione'),
    ('null value in column "lotto_economico" of relation "costi_x_articolo"', 'Indicare il lotto economico dell''articolo'),
    ('"fk_costi_x_articolo_articolo"', 'Articolo inesistente: impossibile registrare i costi'),
    ('"pk_lotti_x_calcolo_costi"', 'Quantità già presente nei lotti per il calcolo dei costi'),
    ('"pk_lotti_x_calcolo_costi_articolo"', 'Quantità già presente nei lotti per il calcolo dei costi dell''articolo'),
    ('"fk_lotti_x_calcolo_costi_articolo_articolo"', 'Articolo inesistente: impossibile registrare i lotti per il calcolo dei costi'),
    -- article revisions
    ('"pk_distinta_base"', 'Distinta base già esistente'),
    ('"uq_distinta_base_articolo_revisione"', 'Revisione già esistente per l''articolo'),
    ('"ck_distinta_base_revisione"', 'Numero di revisione non valido'),
    ('"fk_distinta_base_articolo"', 'Articolo inesistente: impossibile creare la distinta base'),
    ('"fk_distinta_base_magazzino"', 'Impossibile eliminare: il magazzino è il magazzino di stoccaggio di revisioni di articoli, oppure magazzino della distinta inesistente'),
    ('"pk_attrezzature"', 'Codice attrezzatura già esistente'),
    ('"ck_attrezzature_codice"', 'Codice attrezzatura mancante'),
    ('"uq_attrezzature_x_prodotto"', 'Attenzione: Attrezzatura già associata'),
    ('"fk_attrezzature_x_prodotto_distinta"', 'Distinta base inesistente: impossibile associare l''attrezzatura'),
    ('"fk_attrezzature_x_prodotto_attrezzatura"', 'Impossibile eliminare: l''attrezzatura è ancora associata a prodotti, oppure attrezzatura inesistente'),
    ('"uq_programmi_macchina_x_prodotto"', 'Programma macchina già assegnato alla risorsa per la fase'),
    ('"fk_programmi_macchina_x_prodotto_distinta"', 'Distinta base inesistente: impossibile assegnare il programma macchina'),
    ('"pk_etichette_x_articolo"', 'Attenzione: Etichetta già associata'),
    ('"fk_etichette_x_articolo_articolo"', 'Articolo inesistente: impossibile associare l''etichetta'),
    -- sales price lists
    ('"pk_listini"', 'Listino già esistente con la stessa revisione'),
    ('"ck_listini_codice"', 'Attenzione! Impossibile Inserire il codice listino'),
    ('null value in column "codice_listino" of relation "listini"', 'Attenzione! Impossibile Inserire il codice listino'),
    ('"pk_articoli_x_listino"', 'Prezzo già presente nel listino per l''articolo, la revisione e la quantità'),
    ('null value in column "quantita" of relation "articoli_x_listino"', 'Errore: Inserita quantita nulla per il listino vendita'),
    ('"fk_articoli_x_listino_listino"', 'Listino inesistente: impossibile registrare i prezzi'),
    ('"fk_articoli_x_listino_articolo"', 'Articolo inesistente: impossibile registrare il prezzo di listino'),
    -- causal codes, payments, carriers
    ('"pk_causali"', 'Codice causale già esistente'),
    ('"ck_causali_carico_scarico"', 'Tipo causale non valido: indicare C (carico), S (scarico) oppure lasciare vuoto'),
    ('"ck_causali_attivo_passivo"', 'Attivo/Passivo non valido: indicare A (attivo), P (passivo) oppure lasciare vuoto'),
    ('"pk_termini_pagamento"', 'Codice termine di pagamento già esistente'),
    ('"ck_termini_pagamento_codice"', 'Codice termine di pagamento mancante'),
    ('"pk_modalita_pagamenti"', 'Codice modalità di pagamento già esistente'),
    ('"ck_modalita_pagamenti_codice"', 'Codice modalità di pagamento mancante'),
    ('null value in column "spese_incasso" of relation "modalita_pagamenti"', 'Indicare le spese di incasso della modalità di pagamento'),
    ('null value in column "riferimento_nostra_banca" of relation "modalita_pagamenti"', 'Indicare il riferimento alla banca dell''azienda della modalità di pagamento'),
    ('"pk_vettori"', 'Codice vettore già esistente'),
    ('"ck_vettori_codice"', 'Codice vettore mancante'),
    -- customers and suppliers
    ('"pk_categorie_clienti"', 'Codice categoria cliente già esistente'),
    ('"ck_categorie_clienti_codice"', 'Codice categoria cliente mancante'),
    ('"pk_categorie_commerciali"', 'Codice categoria commerciale già esistente'),
    ('"ck_categorie_commerciali_codice"', 'Codice categoria commerciale mancante'),
    ('"pk_aree_geografiche"', 'Codice ISTAT del comune già esistente'),
    ('"ck_aree_geografiche_codice"', 'Codice ISTAT del comune mancante'),
    ('"uq_clienti_fornitori_contatti"', 'Contatto già presente per il soggetto e la sede'),
    ('"ck_clienti_fornitori_contatti_contatto"', 'Errore: Contatto non assegnato'),
    ('null value in column "contatto" of relation "clienti_fornitori_contatti"', 'Errore: Contatto non assegnato'),
    ('"pk_allegati_x_clienti"', 'Documento già allegato al cliente'),
    ('"pk_allegati_x_fornitori"', 'Documento già allegato al fornitore'),
    ('"pk_fornitori_parametri_valutazione"', 'Parametro di valutazione fornitori già esistente'),
    ('"pk_qualita_valutazione_fornitori"', 'Valutazione già presente per il fornitore, il parametro e l''anno'),
    ('"fk_qualita_valutazione_fornitori_parametro"', 'Impossibile eliminare: il parametro è ancora utilizzato nelle valutazioni dei fornitori, oppure parametro di valutazione inesistente'),
    ('"pk_qualita_fornitori_documentazione_qualificazione"', 'Documento di qualificazione già presente per il fornitore'),
    -- agents
    ('"pk_agenti"', 'Codice agente già esistente'),
    ('"ck_agenti_codice"', 'Codice agente mancante'),
    ('"uq_agenti_x_aree_geografiche"', 'Comune già associato all''agente con la stessa categoria commerciale'),
    ('"fk_agenti_x_aree_geografiche_agente"', 'Agente inesistente: impossibile associare il comune'),
    ('"fk_agenti_x_aree_geografiche_comune"', 'Impossibile eliminare: il comune è ancora associato ad agenti, oppure comune inesistente'),
    ('"fk_agenti_x_aree_geografiche_categoria"', 'Impossibile eliminare: la categoria commerciale è ancora utilizzata dalle aree degli agenti, oppure categoria commerciale inesistente'),
    ('"pk_provvigioni"', 'Fascia di provvigione già esistente'),
    ('null value in column "fino_a_sconto" of relation "provvigioni"', 'Indicare lo sconto della fascia di provvigione'),
    ('null value in column "provvigione" of relation "provvigioni"', 'Indicare la provvigione della fascia'),
    ('"pk_provvigioni_x_agenti"', 'Fascia di provvigione già presente per l''agente con lo stesso sconto'),
    ('null value in column "fino_a_sconto" of relation "provvigioni_x_agenti"', 'Indicare lo sconto della fascia di provvigione'),
    ('"fk_provvigioni_x_agenti_agente"', 'Agente inesistente: impossibile registrare le provvigioni'),
    -- electronic invoicing lists
    ('"pk_fe_regimi_fiscali"', 'Regime fiscale già esistente'),
    ('"pk_fe_nature_iva"', 'Natura IVA già esistente'),
    ('"pk_fe_esigibilita_iva"', 'Esigibilità IVA già esistente'),
    -- working time
    ('"pk_categorie_giorni"', 'Categoria giorni già esistente'),
    ('"pk_tipical_week"', 'Giorno già presente nella settimana lavorativa'),
    ('"fk_tipical_week_categoria"', 'Impossibile eliminare: la categoria è ancora utilizzata dalla settimana lavorativa, oppure categoria giorni inesistente'),
    ('"pk_festivita"', 'Festività già esistente'),
    ('"ck_festivita_data"', 'Giorno o mese della festività non valido'),
    ('null value in column "nome_festivita" of relation "festivita"', 'Indicare il nome della festività'),
    ('null value in column "giorno" of relation "festivita"', 'Indicare il giorno della festività'),
    ('null value in column "mese" of relation "festivita"', 'Indicare il mese della festività'),
    ('"fk_festivita_categoria"', 'Impossibile eliminare: la categoria è ancora utilizzata da festività, oppure categoria giorni inesistente'),
    ('"pk_calendario"', 'Giorno già presente nel calendario'),
    ('"ck_calendario_data"', 'Giorno o mese del calendario non valido'),
    ('"fk_calendario_categoria"', 'Impossibile eliminare: la categoria è ancora utilizzata dal calendario aziendale, oppure categoria giorni inesistente'),
    ('"pk_tipo_ore"', 'Tipo ora già esistente'),
    -- other lookups
    ('"pk_tipologia_lavorazione"', 'Tipologia lavorazione già esistente'),
    ('"ck_tipologia_lavorazione_codice"', 'Codice tipologia lavorazione non valido'),
    ('"pk_gruppi_attivita"', 'Codice gruppo attività già esistente'),
    ('"ck_gruppi_attivita_codice"', 'Codice gruppo attività mancante'),
    ('"pk_gruppi_risorse_tecnologiche"', 'Codice gruppo risorse tecnologiche già esistente'),
    ('"ck_gruppi_risorse_tecnologiche_codice"', 'Codice gruppo risorse tecnologiche mancante'),
    ('"pk_titoli_studio"', 'Codice titolo di studio già esistente'),
    ('"ck_titoli_studio_codice"', 'Codice titolo di studio mancante'),
    ('"pk_qualifiche_operatori"', 'Codice qualifica già esistente'),
    ('"pk_natura_terminali"', 'Natura terminale già esistente'),
    ('"pk_tipologia_terminali_accessi"', 'Tipo terminale accessi già esistente'),
    ('"pk_documentazione_tipologia"', 'Codice tipologia documento già esistente'),
    ('"ck_documentazione_tipologia_codice"', 'Codice tipologia documento mancante'),
    ('"pk_info_dati_processo"', 'Codice informazione di processo già esistente'),
    ('"ck_info_dati_processo_codice"', 'Codice informazione di processo mancante'),
    ('"pk_qualita_processi_aziendali"', 'Codice processo aziendale già esistente'),
    ('"ck_qualita_processi_aziendali_codice"', 'Codice processo aziendale mancante'),
    ('"pk_difettosita"', 'Codice difettosità già esistente');

INSERT INTO db_info (versione) VALUES ('0.0.003');
