-- 0004_risorse.sql — resources: people, machines, activities, users,
-- terminals and machine data acquisition.
--
-- Holds: areas (aree) and their access rules; cost centres; machine classes,
-- machines (risorse_tecnologiche) with their class memberships, set-up
-- (lots, tools and programs in progress), light maintenance and commands;
-- activities with the classes, machines, profiles and operators enabled for
-- them; professional profiles and their links to activities, work types,
-- operators, software users and database groups; operators (employees and
-- visitors) with chip cards, cost centre, access groups and attachments;
-- suspension causes and their groups; access groups and rules; access and
-- data-collection terminals with the command list of the terminal protocol;
-- web users; the machine data-acquisition configuration (dati_processo) and
-- the cards programmed by the acquisition service (acq).
--
-- The program's users and user groups (utenti_software, gruppi_utenti,
-- utenti_x_gruppi_utenti, componenti_x_gruppi_utenti) are in 0001 and need
-- no new column here.
--
-- Deletes: a record's own link and detail rows go with it (memberships,
-- enabled classes/profiles/operators, set-up rows, maintenance definitions
-- and their interventions, access rules of an area or group, attachment
-- links); a record still named by other records (an area by machines,
-- activities, terminals, operators or causes; a profile held by operators;
-- a class as an activity's default; a suspension group with causes) is
-- refused. Codes typed by the user may change: references follow them.
--
-- Conventions as in 0001: constraints carry explicit names (pk_, uq_, fk_,
-- ck_, ex_) because errori_db matches them in the first line of the
-- server's error message.

CREATE SCHEMA IF NOT EXISTS acq;
CREATE SCHEMA IF NOT EXISTS dati_processo;

-- ---------------------------------------------------------------------------
-- Areas and cost centres
-- ---------------------------------------------------------------------------

CREATE SEQUENCE id_area_seq;

-- A place of the plant: its default warehouses and its access-control
-- settings. id_area is not shown anywhere; an insert that leaves it out
-- takes the next number. anti_pass_back is 0 (off) or 1 (on).
CREATE TABLE aree (
    codice_area                 varchar(10) NOT NULL,
    nome_area                   varchar(50),
    magazzino_di_riferimento    varchar(10),
    codice_magazzino_nc         text,
    codice_magazzino_scarti     text,
    codice_attivita             text,
    capacita_area               integer,
    soglia_attenzione           numeric,
    da_monitorare               boolean     DEFAULT false,
    anti_pass_back              integer     DEFAULT 0,
    id_area                     integer     DEFAULT nextval('id_area_seq'),
    CONSTRAINT pk_aree PRIMARY KEY (codice_area),
    CONSTRAINT ck_aree_codice CHECK (btrim(codice_area) <> ''),
    CONSTRAINT ck_aree_anti_pass_back CHECK (anti_pass_back IN (0, 1))
);
ALTER SEQUENCE id_area_seq OWNED BY aree.id_area;
CREATE INDEX ix_aree_magazzino_di_riferimento ON aree (magazzino_di_riferimento);
CREATE INDEX ix_aree_codice_magazzino_nc ON aree (codice_magazzino_nc);
CREATE INDEX ix_aree_codice_magazzino_scarti ON aree (codice_magazzino_scarti);

-- Hourly rates (standard and forecast) of labour and overheads.
CREATE TABLE centri_di_costo (
    codice_centro_di_costo          varchar(10) NOT NULL,
    descrizione_centro_di_costo     varchar(50),
    diretto                         boolean     NOT NULL DEFAULT false,
    costo_standard_mo               numeric     NOT NULL DEFAULT 0,
    costo_standard_oh_fisso         numeric     DEFAULT 0,
    costo_standard_oh_variabile     numeric     DEFAULT 0,
    costo_previsionale_mo           numeric     DEFAULT 0,
    costo_previsionale_oh_fisso     numeric     DEFAULT 0,
    costo_previsionale_oh_variabile numeric     DEFAULT 0,
    CONSTRAINT pk_centri_di_costo PRIMARY KEY (codice_centro_di_costo),
    CONSTRAINT ck_centri_di_costo_codice CHECK (btrim(codice_centro_di_costo) <> '')
);

-- ---------------------------------------------------------------------------
-- Machine classes and machines
-- ---------------------------------------------------------------------------

-- A class groups interchangeable machines; codice_risorsa_default is one of
-- them (its reference is added after risorse_tecnologiche).
CREATE TABLE classi_risorse_tecnologiche (
    codice_classe_risorsa       text        NOT NULL,
    descrizione_classe_risorsa  varchar(50),
    codice_risorsa_default      varchar(20),
    CONSTRAINT pk_classi_risorse_tecnologiche PRIMARY KEY (codice_classe_risorsa),
    CONSTRAINT ck_classi_risorse_tecnologiche_codice CHECK (btrim(codice_classe_risorsa) <> '')
);
CREATE INDEX ix_classi_risorse_tecnologiche_default ON classi_risorse_tecnologiche (codice_risorsa_default);

-- A machine, work centre or station. Times are seconds. numero_terminale is
-- the data-collection terminal at the machine, typed freely (no reference).
-- The cost-centre window may write a machine's centre in the same
-- transaction before the centre row itself, so that reference is checked
-- at commit.
CREATE TABLE risorse_tecnologiche (
    codice_risorsa_tecnologica          varchar(20) NOT NULL,
    descrizione_risorsa_tecnologica     varchar(50),
    codice_gruppo_risorse_tecnologiche  varchar(10),
    codice_area                         varchar(10),
    posizione_risorsa_tecnologica       integer,
    capacita_processo                   numeric,
    numero_terminale                    integer,
    codice_centro_di_costo              varchar(10),
    tempo_battuta                       numeric     DEFAULT 0,
    tempo_preparazione_risorsa          numeric     DEFAULT 0,
    tempo_limite_avvio_sospensione      numeric     DEFAULT 0,
    risorsa_attiva                      boolean     NOT NULL DEFAULT true,
    accetta_lavorazioni_multiple        boolean,
    flag_macchina                       boolean     NOT NULL DEFAULT false,
    lavorazione_tempo_pezzi             varchar(1)  DEFAULT 'T',
    flag_capacita_infinita              boolean     NOT NULL DEFAULT false,
    id_allestimento                     integer,
    CONSTRAINT pk_risorse_tecnologiche PRIMARY KEY (codice_risorsa_tecnologica),
    CONSTRAINT ck_risorse_tecnologiche_codice CHECK (btrim(codice_risorsa_tecnologica) <> ''),
    CONSTRAINT fk_risorse_tecnologiche_area FOREIGN KEY (codice_area)
        REFERENCES aree (codice_area) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_risorse_tecnologiche_centro_di_costo FOREIGN KEY (codice_centro_di_costo)
        REFERENCES centri_di_costo (codice_centro_di_costo) ON UPDATE CASCADE ON DELETE RESTRICT
        DEFERRABLE INITIALLY DEFERRED
);
CREATE INDEX ix_risorse_tecnologiche_codice_area ON risorse_tecnologiche (codice_area);
CREATE INDEX ix_risorse_tecnologiche_centro_di_costo ON risorse_tecnologiche (codice_centro_di_costo);
CREATE INDEX ix_risorse_tecnologiche_gruppo ON risorse_tecnologiche (codice_gruppo_risorse_tecnologiche);
CREATE INDEX ix_risorse_tecnologiche_numero_terminale ON risorse_tecnologiche (numero_terminale);

-- Deleting the default machine leaves the class without a default, as
-- removing it from the class's members does in the class window.
ALTER TABLE classi_risorse_tecnologiche
    ADD CONSTRAINT fk_classi_risorse_tecnologiche_default FOREIGN KEY (codice_risorsa_default)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE SET NULL;

-- Class memberships (a machine may be in several classes).
CREATE TABLE risorse_tecnologiche_x_classi (
    codice_risorsa_tecnologica  varchar(20) NOT NULL,
    codice_classe_risorsa       text        NOT NULL,
    CONSTRAINT pk_risorse_tecnologiche_x_classi PRIMARY KEY (codice_risorsa_tecnologica, codice_classe_risorsa),
    CONSTRAINT fk_risorse_tecnologiche_x_classi_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_risorse_tecnologiche_x_classi_classe FOREIGN KEY (codice_classe_risorsa)
        REFERENCES classi_risorse_tecnologiche (codice_classe_risorsa) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_risorse_tecnologiche_x_classi_classe ON risorse_tecnologiche_x_classi (codice_classe_risorsa);

-- ---------------------------------------------------------------------------
-- Activities
-- ---------------------------------------------------------------------------

-- A kind of work a production phase performs. New codes come from the
-- counter "id_attivita" (year 0) as text. The time or quantity unit is
-- "MIN" unless chosen otherwise.
CREATE TABLE attivita (
    codice_attivita                 text        NOT NULL,
    nome_attivita                   text,
    note_attivita                   text,
    istruzioni_attivita             text,
    codice_area                     varchar(10),
    codice_gruppo_attivita          text,
    codice_unita_misura             text        DEFAULT 'MIN',
    classe_risorsa_di_default       text,
    magazzino_di_riferimento        varchar(10),
    quantita_default_attivita       numeric,
    flag_di_sistema                 boolean     NOT NULL DEFAULT false,
    flag_riparazione                boolean     NOT NULL DEFAULT false,
    richiede_materia_prima          boolean     NOT NULL DEFAULT false,
    flag_attivita_non_rilevabile    boolean     NOT NULL DEFAULT false,
    flag_attivita_conto_lavoro      boolean     NOT NULL DEFAULT false,
    flag_non_reversibile            boolean     NOT NULL DEFAULT false,
    flag_di_preformatura            boolean     NOT NULL DEFAULT false,
    flag_prevede_allestimento       boolean     NOT NULL DEFAULT false,
    CONSTRAINT pk_attivita PRIMARY KEY (codice_attivita),
    CONSTRAINT ck_attivita_codice CHECK (btrim(codice_attivita) <> ''),
    CONSTRAINT fk_attivita_area FOREIGN KEY (codice_area)
        REFERENCES aree (codice_area) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_attivita_classe_default FOREIGN KEY (classe_risorsa_di_default)
        REFERENCES classi_risorse_tecnologiche (codice_classe_risorsa) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_attivita_codice_area ON attivita (codice_area);
CREATE INDEX ix_attivita_classe_default ON attivita (classe_risorsa_di_default);
CREATE INDEX ix_attivita_gruppo ON attivita (codice_gruppo_attivita);
CREATE INDEX ix_attivita_unita_misura ON attivita (codice_unita_misura);
CREATE INDEX ix_attivita_magazzino ON attivita (magazzino_di_riferimento);

-- Machine classes enabled for an activity.
CREATE TABLE attivita_x_classi_risorse_tecnologiche (
    codice_attivita         text    NOT NULL,
    codice_classe_risorsa   text    NOT NULL,
    CONSTRAINT pk_attivita_x_classi_risorse_tecnologiche PRIMARY KEY (codice_attivita, codice_classe_risorsa),
    CONSTRAINT fk_attivita_x_classi_risorse_tecnologiche_attivita FOREIGN KEY (codice_attivita)
        REFERENCES attivita (codice_attivita) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_attivita_x_classi_risorse_tecnologiche_classe FOREIGN KEY (codice_classe_risorsa)
        REFERENCES classi_risorse_tecnologiche (codice_classe_risorsa) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_attivita_x_classi_risorse_tecnologiche_classe
    ON attivita_x_classi_risorse_tecnologiche (codice_classe_risorsa);

-- Machines able to do an activity (read by planning; filled outside the
-- program).
CREATE TABLE attivita_x_risorse_tecnologiche (
    codice_attivita             text        NOT NULL,
    codice_risorsa_tecnologica  varchar(20) NOT NULL,
    CONSTRAINT pk_attivita_x_risorse_tecnologiche PRIMARY KEY (codice_attivita, codice_risorsa_tecnologica),
    CONSTRAINT fk_attivita_x_risorse_tecnologiche_attivita FOREIGN KEY (codice_attivita)
        REFERENCES attivita (codice_attivita) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_attivita_x_risorse_tecnologiche_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_attivita_x_risorse_tecnologiche_risorsa
    ON attivita_x_risorse_tecnologiche (codice_risorsa_tecnologica);

-- ---------------------------------------------------------------------------
-- Professional profiles
-- ---------------------------------------------------------------------------

-- New codes are the next value of codice_profilo_professionale_seq as text;
-- the fixed profiles below have letter codes, which the sequence never
-- gives.
CREATE SEQUENCE codice_profilo_professionale_seq;

CREATE TABLE profili_professionali (
    codice_profilo_professionale    text    NOT NULL DEFAULT nextval('codice_profilo_professionale_seq')::text,
    descrizione_profilo             text,
    mansioni_assegnate              text,
    comportamento_richiesto         text,
    requisiti_legislativi           text,
    requisiti_minimi                text,
    requisiti_ideali                text,
    CONSTRAINT pk_profili_professionali PRIMARY KEY (codice_profilo_professionale),
    CONSTRAINT ck_profili_professionali_codice CHECK (btrim(codice_profilo_professionale) <> '')
);
ALTER SEQUENCE codice_profilo_professionale_seq OWNED BY profili_professionali.codice_profilo_professionale;
CREATE INDEX ix_profili_professionali_descrizione ON profili_professionali (descrizione_profilo);

-- Profiles enabled to perform an activity.
CREATE TABLE attivita_x_profili_professionali (
    codice_attivita                 text    NOT NULL,
    codice_profilo_professionale    text    NOT NULL,
    CONSTRAINT pk_attivita_x_profili_professionali PRIMARY KEY (codice_attivita, codice_profilo_professionale),
    CONSTRAINT fk_attivita_x_profili_professionali_attivita FOREIGN KEY (codice_attivita)
        REFERENCES attivita (codice_attivita) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_attivita_x_profili_professionali_profilo FOREIGN KEY (codice_profilo_professionale)
        REFERENCES profili_professionali (codice_profilo_professionale) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_attivita_x_profili_professionali_profilo
    ON attivita_x_profili_professionali (codice_profilo_professionale);

-- Job-order work types (tipologia_lavorazione, master data) a profile may do.
CREATE TABLE tipologie_lavorazione_x_profili_professionali (
    tipologia_lavorazione           integer NOT NULL,
    codice_profilo_professionale    text    NOT NULL,
    CONSTRAINT pk_tipologie_lavorazione_x_profili_professionali
        PRIMARY KEY (tipologia_lavorazione, codice_profilo_professionale),
    CONSTRAINT fk_tipologie_lavorazione_x_profili_professionali_profilo FOREIGN KEY (codice_profilo_professionale)
        REFERENCES profili_professionali (codice_profilo_professionale) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_tipologie_lavorazione_x_profili_professionali_profilo
    ON tipologie_lavorazione_x_profili_professionali (codice_profilo_professionale);

-- Database groups (pg_group.groname) associated with a profile.
CREATE TABLE profili_prof_x_gruppi_utenti (
    codice_profilo_professionale    text    NOT NULL,
    groname                         text    NOT NULL,
    CONSTRAINT pk_profili_prof_x_gruppi_utenti PRIMARY KEY (codice_profilo_professionale, groname),
    CONSTRAINT ck_profili_prof_x_gruppi_utenti_gruppo CHECK (btrim(groname) <> ''),
    CONSTRAINT fk_profili_prof_x_gruppi_utenti_profilo FOREIGN KEY (codice_profilo_professionale)
        REFERENCES profili_professionali (codice_profilo_professionale) ON UPDATE CASCADE ON DELETE CASCADE
);

-- Software users associated with a profile.
CREATE TABLE utenti_sw_x_profili_professionali (
    nome_utente                     text    NOT NULL,
    codice_profilo_professionale    text    NOT NULL,
    CONSTRAINT pk_utenti_sw_x_profili_professionali PRIMARY KEY (nome_utente, codice_profilo_professionale),
    CONSTRAINT fk_utenti_sw_x_profili_professionali_profilo FOREIGN KEY (codice_profilo_professionale)
        REFERENCES profili_professionali (codice_profilo_professionale) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_utenti_sw_x_profili_professionali_profilo
    ON utenti_sw_x_profili_professionali (codice_profilo_professionale);

-- ---------------------------------------------------------------------------
-- Operators (employees and visitors)
-- ---------------------------------------------------------------------------

CREATE SEQUENCE id_operatore_seq;

-- id_carta_chip: the chip card the person carries; -1 = card taken away.
-- A card (positive id) belongs to one person at a time: the card takeover
-- first sets it to -1 on the others. codice_soggetto is the visitor's
-- company as free text. foto_operatore holds JPEG bytes.
CREATE TABLE operatori (
    id_operatore                integer     NOT NULL DEFAULT nextval('id_operatore_seq'),
    codice_operatore            varchar(10),
    cognome_operatore           varchar(40),
    nome_operatore              varchar(40),
    in_servizio                 boolean     NOT NULL DEFAULT false,
    codice_area                 varchar(10),
    codice_gruppo               text,
    flag_operatore_esterno      boolean     NOT NULL DEFAULT false,
    codice_soggetto             text,
    motivo_visita               text,
    qualifica_operatore_esterno text,
    indirizzo                   text,
    cap                         varchar(5),
    citta                       text,
    provincia                   text,
    telefono                    text,
    cellulare                   text,
    email                       text,
    codice_titolo_studio        text,
    codice_qualifica            text,
    data_assunzione             date,
    data_nascita                date,
    luogo_nascita               text,
    nazionalita                 text,
    dati_operatore              text,
    tipo_contratto              text,
    codice_extra                text,
    id_carta_chip               integer,
    card_bloccata               boolean     NOT NULL DEFAULT false,
    data_scadenza_card          date,
    foto_operatore              bytea,
    CONSTRAINT pk_operatori PRIMARY KEY (id_operatore),
    CONSTRAINT fk_operatori_area FOREIGN KEY (codice_area)
        REFERENCES aree (codice_area) ON UPDATE CASCADE ON DELETE RESTRICT
);
ALTER SEQUENCE id_operatore_seq OWNED BY operatori.id_operatore;
CREATE UNIQUE INDEX uq_operatori_carta_chip ON operatori (id_carta_chip) WHERE id_carta_chip > 0;
CREATE INDEX ix_operatori_cognome ON operatori (cognome_operatore, nome_operatore);
CREATE INDEX ix_operatori_codice_operatore ON operatori (codice_operatore);
CREATE INDEX ix_operatori_codice_area ON operatori (codice_area);
CREATE INDEX ix_operatori_codice_gruppo ON operatori (codice_gruppo);
CREATE INDEX ix_operatori_titolo_studio ON operatori (codice_titolo_studio);
CREATE INDEX ix_operatori_qualifica ON operatori (codice_qualifica);

-- Operators able to do an activity (read by planning; filled outside the
-- program).
CREATE TABLE attivita_x_operatori (
    codice_attivita text    NOT NULL,
    id_operatore    integer NOT NULL,
    CONSTRAINT pk_attivita_x_operatori PRIMARY KEY (codice_attivita, id_operatore),
    CONSTRAINT fk_attivita_x_operatori_attivita FOREIGN KEY (codice_attivita)
        REFERENCES attivita (codice_attivita) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_attivita_x_operatori_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_attivita_x_operatori_operatore ON attivita_x_operatori (id_operatore);

-- Profiles held by an operator, each for a period; the same profile may be
-- held again from another start day. A profile still held by someone cannot
-- be deleted (the profiles window refuses it first).
CREATE TABLE operatori_x_profili_professionali (
    id_operatore                    integer NOT NULL,
    codice_profilo_professionale    text    NOT NULL,
    data_inizio                     date    NOT NULL,
    data_termine                    date,
    mansioni_x_operatore            text,
    note                            text,
    CONSTRAINT pk_operatori_x_profili_professionali
        PRIMARY KEY (id_operatore, codice_profilo_professionale, data_inizio),
    CONSTRAINT ck_operatori_x_profili_professionali_periodo
        CHECK (data_termine IS NULL OR data_termine >= data_inizio),
    CONSTRAINT fk_operatori_x_profili_professionali_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_operatori_x_profili_professionali_profilo FOREIGN KEY (codice_profilo_professionale)
        REFERENCES profili_professionali (codice_profilo_professionale) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_operatori_x_profili_professionali_profilo
    ON operatori_x_profili_professionali (codice_profilo_professionale);

-- Operators of a cost centre.
CREATE TABLE operatori_x_centri_di_costo (
    id_operatore            integer     NOT NULL,
    codice_centro_di_costo  varchar(10) NOT NULL,
    CONSTRAINT pk_operatori_x_centri_di_costo PRIMARY KEY (id_operatore, codice_centro_di_costo),
    CONSTRAINT fk_operatori_x_centri_di_costo_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_operatori_x_centri_di_costo_centro FOREIGN KEY (codice_centro_di_costo)
        REFERENCES centri_di_costo (codice_centro_di_costo) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_operatori_x_centri_di_costo_centro ON operatori_x_centri_di_costo (codice_centro_di_costo);

-- Chip cards an operator has had; written outside the program.
CREATE TABLE storico_carte_chip_operatore (
    id_operatore            integer     NOT NULL,
    id_carta_chip           integer     NOT NULL,
    data_ora_assegnazione   timestamp   NOT NULL DEFAULT now(),
    data_ora_revoca         timestamp,
    CONSTRAINT pk_storico_carte_chip_operatore PRIMARY KEY (id_operatore, id_carta_chip, data_ora_assegnazione),
    CONSTRAINT fk_storico_carte_chip_operatore_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_storico_carte_chip_operatore_carta ON storico_carte_chip_operatore (id_carta_chip);

-- ---------------------------------------------------------------------------
-- Access groups and access rules
-- ---------------------------------------------------------------------------

-- id_tipo_gruppi_accessi: the operators window offers the groups of type 2
-- or less.
CREATE TABLE gruppi_accessi (
    id_gruppo_accessi           integer     GENERATED BY DEFAULT AS IDENTITY,
    descrizione_gruppo_accessi  varchar(30),
    id_tipo_gruppi_accessi      integer,
    CONSTRAINT pk_gruppi_accessi PRIMARY KEY (id_gruppo_accessi)
);

-- Access groups of an operator; a group revoked (data_ora_revoca) may be
-- assigned again later. At most one main group per operator, checked at
-- commit so that the main flag can move from one row to another in one save.
CREATE TABLE operatori_x_gruppi_accessi (
    id_operatore            integer     NOT NULL,
    id_gruppo_accessi       integer     NOT NULL,
    data_ora_assegnazione   timestamp   NOT NULL DEFAULT now(),
    data_ora_revoca         timestamp,
    gruppo_principale       boolean     NOT NULL DEFAULT false,
    CONSTRAINT pk_operatori_x_gruppi_accessi PRIMARY KEY (id_operatore, id_gruppo_accessi, data_ora_assegnazione),
    CONSTRAINT ex_operatori_x_gruppi_accessi_principale
        EXCLUDE USING btree (id_operatore WITH =) WHERE (gruppo_principale)
        DEFERRABLE INITIALLY DEFERRED,
    CONSTRAINT fk_operatori_x_gruppi_accessi_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_operatori_x_gruppi_accessi_gruppo FOREIGN KEY (id_gruppo_accessi)
        REFERENCES gruppi_accessi (id_gruppo_accessi) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_operatori_x_gruppi_accessi_gruppo ON operatori_x_gruppi_accessi (id_gruppo_accessi);

CREATE SEQUENCE id_regola_accessi_seq;

-- An access rule: which group may enter which area, in which period, on
-- which weekdays and in which time window. giorni_settimana is one
-- character whose code is the weekday mask (Monday 128 ... Sunday 2, any day
-- 255); it is varchar, not char(1), because the mask of Wednesday alone is
-- the code of a blank, which char(n) would drop on reading.
CREATE TABLE policies_x_gruppi_accessi (
    id_regola_accessi   integer     NOT NULL DEFAULT nextval('id_regola_accessi_seq'),
    id_gruppo_accessi   integer,
    codice_area         varchar(10),
    qualsiasi_orario    boolean     DEFAULT false,
    dalle_ore           time,
    alle_ore            time,
    qualsiasi_periodo   boolean     DEFAULT false,
    dal                 date,
    al                  date,
    giorni_settimana    varchar(1),
    attiva              boolean     NOT NULL DEFAULT false,
    CONSTRAINT pk_policies_x_gruppi_accessi PRIMARY KEY (id_regola_accessi),
    CONSTRAINT fk_policies_x_gruppi_accessi_gruppo FOREIGN KEY (id_gruppo_accessi)
        REFERENCES gruppi_accessi (id_gruppo_accessi) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_policies_x_gruppi_accessi_area FOREIGN KEY (codice_area)
        REFERENCES aree (codice_area) ON UPDATE CASCADE ON DELETE CASCADE
);
ALTER SEQUENCE id_regola_accessi_seq OWNED BY policies_x_gruppi_accessi.id_regola_accessi;
CREATE INDEX ix_policies_x_gruppi_accessi_gruppo ON policies_x_gruppi_accessi (id_gruppo_accessi);
CREATE INDEX ix_policies_x_gruppi_accessi_area ON policies_x_gruppi_accessi (codice_area);

-- Working table of the access-rule wizard: the rules generated for review,
-- emptied whole before each generation and copied into
-- policies_x_gruppi_accessi on confirmation.
CREATE TABLE tmp_policies_x_gruppi_accessi (
    id_regola_accessi   integer     NOT NULL DEFAULT nextval('id_regola_accessi_seq'),
    id_gruppo_accessi   integer,
    codice_area         varchar(10),
    qualsiasi_orario    boolean     DEFAULT false,
    dalle_ore           time,
    alle_ore            time,
    qualsiasi_periodo   boolean     DEFAULT false,
    dal                 date,
    al                  date,
    giorni_settimana    varchar(1),
    attiva              boolean     NOT NULL DEFAULT true,
    CONSTRAINT pk_tmp_policies_x_gruppi_accessi PRIMARY KEY (id_regola_accessi)
);

-- ---------------------------------------------------------------------------
-- Terminals
-- ---------------------------------------------------------------------------

-- Access-control and data-collection terminals, numbered by the user; the
-- number may be changed (command 26). At most one terminal is the one at
-- which chip cards are programmed. second_time_message is never written by
-- the program. output_mode: 0 both relays off, 1 relay 1 on, 2 both on.
CREATE TABLE terminali (
    numero_terminale            integer         NOT NULL,
    descrizione_terminale       varchar(100),
    codice_area                 varchar(10),
    indirizzo_ip                text,
    natura_terminale            integer,
    tipo_terminale_accessi      integer,
    versione_firmware_corrente  text,
    versione_regole_accessi     integer,
    modello_terminale           varchar(50),
    blocca_se_buffer_pieno      boolean         NOT NULL DEFAULT false,
    codice_area_provenienza     varchar(10),
    output_mode                 integer         NOT NULL DEFAULT 0,
    second_time_open            integer         NOT NULL DEFAULT 30,
    second_time_message         integer         NOT NULL DEFAULT 3,
    supervisione_accesso        integer         NOT NULL DEFAULT 0,
    terminale_di_programmazione boolean         NOT NULL DEFAULT false,
    CONSTRAINT pk_terminali PRIMARY KEY (numero_terminale),
    CONSTRAINT ck_terminali_output_mode CHECK (output_mode IN (0, 1, 2)),
    CONSTRAINT ck_terminali_supervisione CHECK (supervisione_accesso IN (0, 1)),
    CONSTRAINT fk_terminali_area FOREIGN KEY (codice_area)
        REFERENCES aree (codice_area) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_terminali_area_provenienza FOREIGN KEY (codice_area_provenienza)
        REFERENCES aree (codice_area) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE UNIQUE INDEX uq_terminali_programmazione ON terminali ((true)) WHERE terminale_di_programmazione;
CREATE INDEX ix_terminali_codice_area ON terminali (codice_area);
CREATE INDEX ix_terminali_area_provenienza ON terminali (codice_area_provenienza);
CREATE INDEX ix_terminali_natura ON terminali (natura_terminale);
CREATE INDEX ix_terminali_tipo_accessi ON terminali (tipo_terminale_accessi);

-- Commands of the terminal protocol (installation data).
CREATE TABLE comandi_terminali_accessi (
    id_comando          integer NOT NULL,
    descrizione_comando text,
    CONSTRAINT pk_comandi_terminali_accessi PRIMARY KEY (id_comando)
);

-- ---------------------------------------------------------------------------
-- Suspension causes
-- ---------------------------------------------------------------------------

-- Group 1 is the system's: its codes are the production events of the work
-- log, not suspensions, and the groups window never lists it.
CREATE TABLE gruppi_sospensioni (
    id_gruppo_sospensione   smallint    NOT NULL,
    nome_gruppo             varchar(50),
    per_commessa            boolean     DEFAULT false,
    colore_gruppo           integer,
    CONSTRAINT pk_gruppi_sospensioni PRIMARY KEY (id_gruppo_sospensione),
    CONSTRAINT ck_gruppi_sospensioni_id CHECK (id_gruppo_sospensione <> 0)
);

-- A cause; its code is unique across groups. codice_a_barre is what the
-- cause's barcode carries ("SO" + code); it follows the code by itself and
-- is never written.
CREATE TABLE sospensioni (
    codice_sospensione              varchar(10) NOT NULL,
    descrizione_sospensione         varchar(50),
    id_gruppo_sospensione           smallint,
    codice_area                     varchar(10),
    sospendi_conteggio              boolean     NOT NULL DEFAULT false,
    chiusura_automatica             boolean     DEFAULT false,
    determina_efficienza            boolean     DEFAULT false,
    assegnazione_multipostazione    boolean     DEFAULT false,
    codice_a_barre                  text        GENERATED ALWAYS AS ('SO' || codice_sospensione) STORED,
    CONSTRAINT pk_sospensioni PRIMARY KEY (codice_sospensione),
    CONSTRAINT ck_sospensioni_codice CHECK (btrim(codice_sospensione) <> ''),
    CONSTRAINT fk_sospensioni_gruppo FOREIGN KEY (id_gruppo_sospensione)
        REFERENCES gruppi_sospensioni (id_gruppo_sospensione) ON UPDATE CASCADE ON DELETE RESTRICT,
    CONSTRAINT fk_sospensioni_area FOREIGN KEY (codice_area)
        REFERENCES aree (codice_area) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_sospensioni_gruppo ON sospensioni (id_gruppo_sospensione);
CREATE INDEX ix_sospensioni_codice_area ON sospensioni (codice_area);

-- ---------------------------------------------------------------------------
-- Web users
-- ---------------------------------------------------------------------------

-- Accounts of the agents' web service; passwd is the unsalted MD5 digest
-- (32 hexadecimal characters) the database computes from the password.
CREATE TABLE utenti_web (
    nome_utente     text    NOT NULL,
    passwd          text,
    codice_agente   text,
    CONSTRAINT pk_utenti_web PRIMARY KEY (nome_utente),
    CONSTRAINT ck_utenti_web_nome CHECK (btrim(nome_utente) <> '')
);
CREATE INDEX ix_utenti_web_codice_agente ON utenti_web (codice_agente);

-- ---------------------------------------------------------------------------
-- Machine set-up, light maintenance, attachments
-- ---------------------------------------------------------------------------

-- Material lots loaded on a machine; a lot is loaded on a machine once.
CREATE TABLE lotti_in_corso_x_risorsa (
    codice_risorsa_tecnologica  varchar(20) NOT NULL,
    id_lotto_materiale          integer     NOT NULL,
    CONSTRAINT pk_lotti_in_corso_x_risorsa PRIMARY KEY (codice_risorsa_tecnologica, id_lotto_materiale),
    CONSTRAINT fk_lotti_in_corso_x_risorsa_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_lotti_in_corso_x_risorsa_lotto ON lotti_in_corso_x_risorsa (id_lotto_materiale);

-- Tools mounted on a machine.
CREATE TABLE attrezzature_in_corso_x_risorsa (
    codice_risorsa_tecnologica  varchar(20) NOT NULL,
    codice_attrezzatura         text        NOT NULL,
    CONSTRAINT pk_attrezzature_in_corso_x_risorsa PRIMARY KEY (codice_risorsa_tecnologica, codice_attrezzatura),
    CONSTRAINT fk_attrezzature_in_corso_x_risorsa_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_attrezzature_in_corso_x_risorsa_attrezzatura
    ON attrezzature_in_corso_x_risorsa (codice_attrezzatura);

-- Machine programs in use (documents of documentazione_file); written
-- outside the program.
CREATE TABLE programmi_in_corso_x_risorsa (
    codice_risorsa_tecnologica  varchar(20) NOT NULL,
    id_file                     integer     NOT NULL,
    CONSTRAINT pk_programmi_in_corso_x_risorsa PRIMARY KEY (codice_risorsa_tecnologica, id_file),
    CONSTRAINT fk_programmi_in_corso_x_risorsa_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_programmi_in_corso_x_risorsa_file ON programmi_in_corso_x_risorsa (id_file);

-- Periodic maintenance of a machine kept in the machine record: one row
-- per intervention to repeat every periodicita units (a unit whose
-- misura_di_riferimento is MIN). The id comes from the counter
-- "id_attivita_manutenzioni_x_risorsa_lite" (year 0).
CREATE TABLE manutenzioni_x_risorsa_lite (
    id_attivita_manutenzioni_x_risorsa_lite integer     NOT NULL,
    codice_risorsa_tecnologica              varchar(20),
    descrizione_attivita                    varchar(50),
    periodicita                             integer,
    unita_misura_periodicita                varchar(3),
    attivita_esterna                        boolean     DEFAULT false,
    codice_soggetto                         text,
    CONSTRAINT pk_manutenzioni_x_risorsa_lite PRIMARY KEY (id_attivita_manutenzioni_x_risorsa_lite),
    CONSTRAINT fk_manutenzioni_x_risorsa_lite_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_manutenzioni_x_risorsa_lite_risorsa ON manutenzioni_x_risorsa_lite (codice_risorsa_tecnologica);
CREATE INDEX ix_manutenzioni_x_risorsa_lite_soggetto ON manutenzioni_x_risorsa_lite (codice_soggetto);
CREATE INDEX ix_manutenzioni_x_risorsa_lite_unita ON manutenzioni_x_risorsa_lite (unita_misura_periodicita);

-- Interventions carried out for a maintenance definition; they go with it.
CREATE TABLE interventi_x_manutenzioni_x_risorsa_lite (
    id_attivita_manutenzioni_x_risorsa_lite integer     NOT NULL,
    data_esecuzione_attivita                timestamp   NOT NULL,
    tempo_impiegato                         integer,
    unita_misura_tempo_impiegato            varchar(3),
    costo_materiali                         numeric,
    note_intervento                         text,
    rif_rapporto_intervento                 varchar(30),
    CONSTRAINT pk_interventi_x_manutenzioni_x_risorsa_lite
        PRIMARY KEY (id_attivita_manutenzioni_x_risorsa_lite, data_esecuzione_attivita),
    CONSTRAINT fk_interventi_x_manutenzioni_x_risorsa_lite_manutenzione
        FOREIGN KEY (id_attivita_manutenzioni_x_risorsa_lite)
        REFERENCES manutenzioni_x_risorsa_lite (id_attivita_manutenzioni_x_risorsa_lite)
        ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_interventi_x_manutenzioni_x_risorsa_lite_unita
    ON interventi_x_manutenzioni_x_risorsa_lite (unita_misura_tempo_impiegato);

-- Attachment links (written by the attachments frame). provenienza:
-- 1 incoming, -1 outgoing, 0 neither.
CREATE TABLE allegati_x_operatori (
    id_file             integer NOT NULL,
    id_operatore        integer NOT NULL,
    allegato_interno    boolean NOT NULL DEFAULT false,
    provenienza         integer DEFAULT 0,
    CONSTRAINT pk_allegati_x_operatori PRIMARY KEY (id_operatore, id_file),
    CONSTRAINT ck_allegati_x_operatori_provenienza CHECK (provenienza IN (-1, 0, 1)),
    CONSTRAINT fk_allegati_x_operatori_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_operatori_file ON allegati_x_operatori (id_file);

CREATE TABLE allegati_x_profili_professionali (
    id_file                         integer NOT NULL,
    codice_profilo_professionale    text    NOT NULL,
    allegato_interno                boolean NOT NULL DEFAULT false,
    provenienza                     integer DEFAULT 0,
    CONSTRAINT pk_allegati_x_profili_professionali PRIMARY KEY (codice_profilo_professionale, id_file),
    CONSTRAINT ck_allegati_x_profili_professionali_provenienza CHECK (provenienza IN (-1, 0, 1)),
    CONSTRAINT fk_allegati_x_profili_professionali_profilo FOREIGN KEY (codice_profilo_professionale)
        REFERENCES profili_professionali (codice_profilo_professionale) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_profili_professionali_file ON allegati_x_profili_professionali (id_file);

CREATE TABLE allegati_x_risorse_tecnologiche (
    id_file                     integer     NOT NULL,
    codice_risorsa_tecnologica  varchar(20) NOT NULL,
    allegato_interno            boolean     NOT NULL DEFAULT false,
    provenienza                 integer     DEFAULT 0,
    CONSTRAINT pk_allegati_x_risorse_tecnologiche PRIMARY KEY (codice_risorsa_tecnologica, id_file),
    CONSTRAINT ck_allegati_x_risorse_tecnologiche_provenienza CHECK (provenienza IN (-1, 0, 1)),
    CONSTRAINT fk_allegati_x_risorse_tecnologiche_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_risorse_tecnologiche_file ON allegati_x_risorse_tecnologiche (id_file);

-- ---------------------------------------------------------------------------
-- Machine data acquisition and machine commands
-- ---------------------------------------------------------------------------

-- Chip cards just programmed at the programming terminal, written by the
-- acquisition service; the terminal command dialog polls the first.
CREATE TABLE acq.card_programmate (
    id_carta_chip   integer NOT NULL
);

-- Custom commands a user may send to a machine. The default value is never
-- NULL (an empty value is an empty text), so the key never holds NULL.
CREATE TABLE acq.comandi_per_risorsa (
    codice_comando              varchar(20)     NOT NULL,
    codice_risorsa_tecnologica  varchar(20)     NOT NULL,
    valore_comando_default      varchar(100)    NOT NULL DEFAULT '',
    descrizione_comando         varchar(250),
    invio_diretto               boolean         NOT NULL DEFAULT false,
    CONSTRAINT pk_comandi_per_risorsa PRIMARY KEY (codice_comando, codice_risorsa_tecnologica, valore_comando_default),
    CONSTRAINT ck_comandi_per_risorsa_codice CHECK (btrim(codice_comando) <> ''),
    CONSTRAINT fk_comandi_per_risorsa_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_comandi_per_risorsa_risorsa ON acq.comandi_per_risorsa (codice_risorsa_tecnologica);

-- Procedures a tag may name; installation data.
CREATE TABLE dati_processo.procedure_per_acquisizione (
    nome_procedura              text    NOT NULL,
    nome_procedura_da_chiamare  text,
    CONSTRAINT pk_procedure_per_acquisizione PRIMARY KEY (nome_procedura)
);

-- Acquisition tags read by the acquisition service. risorsa_tecnologica and
-- nome_procedura may be empty texts (no machine, no procedure), so they
-- carry no reference. The last value and its time are written by the
-- service only.
CREATE TABLE dati_processo.configurazione_acquisizione (
    nome_acquisizione       varchar(50)     NOT NULL,
    tipo_acquisizione       text,
    id_sorgente             integer,
    ip_sorgente             varchar(15),
    locazione_sorgente      integer,
    dimensione_word         integer,
    unita_misura            varchar(10),
    allarme                 boolean         NOT NULL DEFAULT false,
    risorsa_tecnologica     varchar(100),
    nome_procedura          text,
    visibile                boolean         NOT NULL DEFAULT true,
    ultimo_valore           numeric,
    ultimo_valore_stringa   varchar(200),
    data_ora_ultimo_valore  timestamp,
    CONSTRAINT pk_configurazione_acquisizione PRIMARY KEY (nome_acquisizione),
    CONSTRAINT ck_configurazione_acquisizione_nome CHECK (btrim(nome_acquisizione) <> '')
);
CREATE INDEX ix_configurazione_acquisizione_risorsa
    ON dati_processo.configurazione_acquisizione (risorsa_tecnologica, nome_acquisizione);

-- Values of the tags over time, written by the acquisition service.
CREATE TABLE dati_processo.storico_acquisizione (
    nome_acquisizione       varchar(50) NOT NULL,
    timestamp_acquisizione  timestamp   NOT NULL DEFAULT now(),
    valore                  text
);
CREATE INDEX ix_storico_acquisizione_tag
    ON dati_processo.storico_acquisizione (nome_acquisizione, timestamp_acquisizione);

-- ---------------------------------------------------------------------------
-- Fixed rows
-- ---------------------------------------------------------------------------

-- Activity of the extraordinary maintenance job orders.
INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura, flag_di_sistema)
VALUES ('MAN', 'Manutenzione', 'MIN', true);

-- Profiles the system looks for: "RESPMAN" and "MAN" mark who may be
-- responsible for a maintenance; the purchasing and sales prints look for
-- the profiles described "Responsabile Acquisti" and "Responsabile
-- Commerciale".
INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo) VALUES
    ('RESPMAN', 'Responsabile Manutenzione'),
    ('MAN', 'Manutentore'),
    ('RESPACQ', 'Responsabile Acquisti'),
    ('RESPCOMM', 'Responsabile Commerciale');

-- Bench of the operators' day list: its work records name this machine.
INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)
VALUES ('BANCO01', 'Banco di lavoro');

-- System suspension group and the production events of the work log.
INSERT INTO gruppi_sospensioni (id_gruppo_sospensione, nome_gruppo, per_commessa)
VALUES (1, 'Eventi di produzione (sistema)', false);

INSERT INTO sospensioni (codice_sospensione, descrizione_sospensione, id_gruppo_sospensione,
                         sospendi_conteggio, chiusura_automatica, determina_efficienza,
                         assegnazione_multipostazione) VALUES
    ('AVVIO_PROD', 'Avvio produzione', 1, false, false, false, false),
    ('RIAVV_PROD', 'Riavvio produzione', 1, false, false, false, false),
    ('STOP_PROD', 'Fine produzione', 1, false, false, false, false);

-- Commands of the terminal protocol.
INSERT INTO comandi_terminali_accessi (id_comando, descrizione_comando) VALUES
    (1, 'Regola di accesso'),
    (3, 'Programmazione terminale'),
    (5, 'Impostazione data e ora'),
    (6, 'Invio testo'),
    (13, 'Sirene'),
    (14, 'Blocco/Sblocco card'),
    (26, 'Cambio numero terminale'),
    (31, 'Programmazione card');

-- ---------------------------------------------------------------------------
-- Texts shown for the constraints above
-- ---------------------------------------------------------------------------

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_aree"', 'Codice area già esistente'),
    ('"ck_aree_codice"', 'Codice area mancante'),
    ('null value in column "codice_area" of relation "aree"', 'Codice area mancante'),
    ('"ck_aree_anti_pass_back"', 'Anti Pass Back non valido: ammessi 0 (non attivato) o 1 (attivato)'),
    ('"pk_centri_di_costo"', 'Codice centro di costo già esistente'),
    ('"ck_centri_di_costo_codice"', 'Codice centro di costo mancante'),
    ('null value in column "codice_centro_di_costo" of relation "centri_di_costo"', 'Codice centro di costo mancante'),
    ('"pk_classi_risorse_tecnologiche"', 'Codice classe risorsa tecnologica già esistente'),
    ('"ck_classi_risorse_tecnologiche_codice"', 'Codice classe risorsa tecnologica mancante'),
    ('null value in column "codice_classe_risorsa" of relation "classi_risorse_tecnologiche"', 'Codice classe risorsa tecnologica mancante'),
    ('"fk_classi_risorse_tecnologiche_default"', 'Risorsa tecnologica di default inesistente'),
    ('"pk_risorse_tecnologiche"', 'Codice risorsa tecnologica già esistente'),
    ('"ck_risorse_tecnologiche_codice"', 'Codice risorsa tecnologica mancante'),
    ('null value in column "codice_risorsa_tecnologica" of relation "risorse_tecnologiche"', 'Codice risorsa tecnologica mancante'),
    ('"fk_risorse_tecnologiche_area"', 'Area inesistente, oppure area ancora utilizzata da risorse tecnologiche'),
    ('"fk_risorse_tecnologiche_centro_di_costo"', 'Centro di costo inesistente, oppure centro di costo ancora assegnato a risorse tecnologiche'),
    ('"pk_risorse_tecnologiche_x_classi"', 'Risorsa tecnologica già associata alla classe'),
    ('"fk_risorse_tecnologiche_x_classi_risorsa"', 'Risorsa tecnologica inesistente: impossibile associarla alla classe'),
    ('"fk_risorse_tecnologiche_x_classi_classe"', 'Classe risorsa tecnologica inesistente: impossibile associarle la risorsa'),
    ('"pk_attivita"', 'Codice attività già esistente'),
    ('"ck_attivita_codice"', 'Codice attività mancante'),
    ('null value in column "codice_attivita" of relation "attivita"', 'Codice attività mancante'),
    ('"fk_attivita_area"', 'Area inesistente, oppure area ancora utilizzata da attività'),
    ('"fk_attivita_classe_default"', 'Classe risorsa di default inesistente, oppure classe ancora indicata come classe di default di attività'),
    ('"pk_attivita_x_classi_risorse_tecnologiche"', 'Classe risorsa tecnologica già abilitata per l''attività'),
    ('"fk_attivita_x_classi_risorse_tecnologiche_attivita"', 'Attività inesistente: impossibile abilitarle la classe risorsa tecnologica'),
    ('"fk_attivita_x_classi_risorse_tecnologiche_classe"', 'Classe risorsa tecnologica inesistente: impossibile abilitarla per l''attività'),
    ('"pk_attivita_x_risorse_tecnologiche"', 'Risorsa tecnologica già associata all''attività'),
    ('"fk_attivita_x_risorse_tecnologiche_attivita"', 'Attività inesistente: impossibile associarle la risorsa tecnologica'),
    ('"fk_attivita_x_risorse_tecnologiche_risorsa"', 'Risorsa tecnologica inesistente: impossibile associarla all''attività'),
    ('"pk_profili_professionali"', 'Codice profilo professionale già esistente'),
    ('"ck_profili_professionali_codice"', 'Codice profilo professionale mancante'),
    ('"pk_attivita_x_profili_professionali"', 'Profilo professionale già abilitato per l''attività'),
    ('"fk_attivita_x_profili_professionali_attivita"', 'Attività inesistente: impossibile abilitarle il profilo professionale'),
    ('"fk_attivita_x_profili_professionali_profilo"', 'Profilo professionale inesistente: impossibile abilitarlo per l''attività'),
    ('"pk_tipologie_lavorazione_x_profili_professionali"', 'Profilo professionale già associato alla tipologia lavorazione'),
    ('"fk_tipologie_lavorazione_x_profili_professionali_profilo"', 'Profilo professionale inesistente: impossibile associarlo alla tipologia lavorazione'),
    ('"pk_profili_prof_x_gruppi_utenti"', 'Gruppo utenti già associato al profilo professionale'),
    ('"ck_profili_prof_x_gruppi_utenti_gruppo"', 'Indicare il Gruppo Utenti a cui associare il Profilo Professionale'),
    ('"fk_profili_prof_x_gruppi_utenti_profilo"', 'Profilo professionale inesistente: impossibile associargli il gruppo utenti'),
    ('"pk_utenti_sw_x_profili_professionali"', 'Utente già associato al profilo professionale'),
    ('"fk_utenti_sw_x_profili_professionali_profilo"', 'Profilo professionale inesistente: impossibile associargli l''utente'),
    ('"pk_operatori"', 'Id operatore già esistente'),
    ('"uq_operatori_carta_chip"', 'Card già assegnata a un''altra risorsa umana'),
    ('"fk_operatori_area"', 'Area inesistente, oppure area ancora utilizzata da risorse umane'),
    ('"pk_attivita_x_operatori"', 'Operatore già associato all''attività'),
    ('"fk_attivita_x_operatori_attivita"', 'Attività inesistente: impossibile associarle l''operatore'),
    ('"fk_attivita_x_operatori_operatore"', 'Operatore inesistente: impossibile associarlo all''attività'),
    ('"pk_operatori_x_profili_professionali"', 'Profilo professionale già assegnato all''operatore con la stessa data di inizio'),
    ('null value in column "data_inizio" of relation "operatori_x_profili_professionali"', 'Indicare la data di inizio di Abilitazione al profilo professionale dell''operatore'),
    ('"ck_operatori_x_profili_professionali_periodo"', 'La data di fine incarico è precedente alla data di inizio'),
    ('"fk_operatori_x_profili_professionali_operatore"', 'Operatore inesistente: impossibile assegnargli il profilo professionale'),
    ('"fk_operatori_x_profili_professionali_profilo"', 'Profilo professionale inesistente, oppure profilo ancora assegnato a operatori'),
    ('"pk_operatori_x_centri_di_costo"', 'Operatore già associato al centro di costo'),
    ('"fk_operatori_x_centri_di_costo_operatore"', 'Operatore inesistente: impossibile associarlo al centro di costo'),
    ('"fk_operatori_x_centri_di_costo_centro"', 'Centro di costo inesistente: impossibile associargli l''operatore'),
    ('"pk_storico_carte_chip_operatore"', 'Assegnazione della card già registrata'),
    ('"fk_storico_carte_chip_operatore_operatore"', 'Operatore inesistente: impossibile registrare la card'),
    ('"pk_gruppi_accessi"', 'Gruppo accessi già esistente'),
    ('"pk_operatori_x_gruppi_accessi"', 'Gruppo accessi già assegnato all''operatore nella stessa data e ora'),
    ('"ex_operatori_x_gruppi_accessi_principale"', 'Attenzione! E'' possibile selezionare un solo Gruppo Principale'),
    ('"fk_operatori_x_gruppi_accessi_operatore"', 'Operatore inesistente: impossibile assegnargli il gruppo accessi'),
    ('"fk_operatori_x_gruppi_accessi_gruppo"', 'Gruppo accessi inesistente: impossibile assegnarlo all''operatore'),
    ('"pk_policies_x_gruppi_accessi"', 'Regola di accesso già esistente'),
    ('"fk_policies_x_gruppi_accessi_gruppo"', 'Gruppo accessi inesistente: impossibile registrare la regola di accesso'),
    ('"fk_policies_x_gruppi_accessi_area"', 'Area inesistente: impossibile registrare la regola di accesso'),
    ('"pk_tmp_policies_x_gruppi_accessi"', 'Regola di accesso già generata'),
    ('"pk_terminali"', 'Numero terminale già esistente'),
    ('null value in column "numero_terminale" of relation "terminali"', 'Numero terminale mancante'),
    ('"uq_terminali_programmazione"', 'Esiste già un terminale di programmazione delle card'),
    ('"ck_terminali_output_mode"', 'Gestione relay non valida'),
    ('"ck_terminali_supervisione"', 'Supervisione non valida: ammessi 0 o 1'),
    ('"fk_terminali_area"', 'Area inesistente, oppure area ancora utilizzata da terminali'),
    ('"fk_terminali_area_provenienza"', 'Area di provenienza inesistente, oppure area ancora indicata come provenienza di terminali'),
    ('"pk_comandi_terminali_accessi"', 'Comando terminale già esistente'),
    ('"pk_gruppi_sospensioni"', 'Codice gruppo sospensione già esistente'),
    ('"ck_gruppi_sospensioni_id"', 'Errore: Inserire ID Gruppo Sospensione (diverso da 0)'),
    ('null value in column "id_gruppo_sospensione" of relation "gruppi_sospensioni"', 'Errore: Inserire ID Gruppo Sospensione (diverso da 0)'),
    ('"pk_sospensioni"', 'Codice sospensione già esistente (anche in un altro gruppo)'),
    ('"ck_sospensioni_codice"', 'Codice sospensione mancante'),
    ('null value in column "codice_sospensione" of relation "sospensioni"', 'Codice sospensione mancante'),
    ('null value in column "sospendi_conteggio" of relation "sospensioni"', 'Indicare "Conteggio Disabilitato" per la sospensione'),
    ('"fk_sospensioni_gruppo"', 'Gruppo sospensione inesistente, oppure gruppo che contiene ancora sospensioni'),
    ('"fk_sospensioni_area"', 'Area inesistente, oppure area ancora utilizzata da sospensioni'),
    ('"pk_utenti_web"', 'Nome utente web già esistente'),
    ('"ck_utenti_web_nome"', 'Nome utente web mancante'),
    ('null value in column "nome_utente" of relation "utenti_web"', 'Nome utente web mancante'),
    ('"pk_lotti_in_corso_x_risorsa"', 'Lotto già caricato sulla risorsa tecnologica'),
    ('"fk_lotti_in_corso_x_risorsa_risorsa"', 'Risorsa tecnologica inesistente: impossibile caricarle il lotto'),
    ('"pk_attrezzature_in_corso_x_risorsa"', 'Attenzione Attrezzatura già Associata alla risorsa Tecnologica'),
    ('"fk_attrezzature_in_corso_x_risorsa_risorsa"', 'Risorsa tecnologica inesistente: impossibile associarle l''attrezzatura'),
    ('"pk_programmi_in_corso_x_risorsa"', 'Programma già in uso sulla risorsa tecnologica'),
    ('"fk_programmi_in_corso_x_risorsa_risorsa"', 'Risorsa tecnologica inesistente: impossibile associarle il programma'),
    ('"pk_manutenzioni_x_risorsa_lite"', 'Manutenzione già esistente'),
    ('"fk_manutenzioni_x_risorsa_lite_risorsa"', 'Risorsa tecnologica inesistente: impossibile registrare la manutenzione'),
    ('"pk_interventi_x_manutenzioni_x_risorsa_lite"', 'Intervento già registrato per la manutenzione nella stessa data e ora'),
    ('null value in column "data_esecuzione_attivita" of relation "interventi_x_manutenzioni_x_risorsa_lite"', 'Indicare la data di esecuzione dell''intervento'),
    ('"fk_interventi_x_manutenzioni_x_risorsa_lite_manutenzione"', 'Manutenzione inesistente: impossibile registrare l''intervento'),
    ('"pk_allegati_x_operatori"', 'Documento già allegato alla risorsa umana'),
    ('"ck_allegati_x_operatori_provenienza"', 'Provenienza del documento non valida'),
    ('"fk_allegati_x_operatori_operatore"', 'Risorsa umana inesistente: impossibile allegare il documento'),
    ('"pk_allegati_x_profili_professionali"', 'Documento già allegato al profilo professionale'),
    ('"ck_allegati_x_profili_professionali_provenienza"', 'Provenienza del documento non valida'),
    ('"fk_allegati_x_profili_professionali_profilo"', 'Profilo professionale inesistente: impossibile allegare il documento'),
    ('"pk_allegati_x_risorse_tecnologiche"', 'Documento già allegato alla risorsa tecnologica'),
    ('"ck_allegati_x_risorse_tecnologiche_provenienza"', 'Provenienza del documento non valida'),
    ('"fk_allegati_x_risorse_tecnologiche_risorsa"', 'Risorsa tecnologica inesistente: impossibile allegare il documento'),
    ('"pk_comandi_per_risorsa"', 'Comando già definito per la risorsa tecnologica con lo stesso valore di default'),
    ('"ck_comandi_per_risorsa_codice"', 'Codice comando mancante'),
    ('null value in column "codice_comando" of relation "comandi_per_risorsa"', 'Codice comando mancante'),
    ('"fk_comandi_per_risorsa_risorsa"', 'Risorsa tecnologica inesistente: impossibile definire il comando'),
    ('"pk_procedure_per_acquisizione"', 'Procedura di acquisizione già esistente'),
    ('"pk_configurazione_acquisizione"', 'Nome acquisizione (tag) già esistente'),
    ('"ck_configurazione_acquisizione_nome"', 'Nome acquisizione (tag) mancante'),
    ('null value in column "nome_acquisizione" of relation "configurazione_acquisizione"', 'Nome acquisizione (tag) mancante'),
    ('null value in column "allarme" of relation "configurazione_acquisizione"', 'Indicare se il tag segnala un allarme'),
    ('null value in column "visibile" of relation "configurazione_acquisizione"', 'Indicare se il tag è visibile');

INSERT INTO db_info (versione) VALUES ('0.0.004');
