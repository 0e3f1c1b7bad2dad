-- 0002_core.sql — core schema, second part.
--
-- Holds: the schemas acq (acquisition service), acq_custom (installation
-- functions and working tables) and dati_processo (machine process data);
-- the machine command queue and its history; the document store behind the
-- attachments and the controlled documents (documentazione_file) with the
-- users' document roles; stored reports (standard, customised, local);
-- stored queries of the query builder, their Excel export templates, the
-- print spoolers and the print queue; side-registry layouts; context help
-- texts; installation-defined row scripts and custom queries.
--
-- Conventions as in 0001: constraints carry explicit names (pk_, uq_, fk_,
-- ck_) because errori_db matches them in the first line of the server's
-- error message.

CREATE SCHEMA acq;
CREATE SCHEMA acq_custom;
CREATE SCHEMA dati_processo;

-- ---------------------------------------------------------------------------
-- Machine commands
-- ---------------------------------------------------------------------------

-- A command queued for a machine. The shop-floor monitor writes it with
-- stato_risposta NULL; the acquisition service takes it (-1) and answers
-- (0 or more, with data_ora_risposta, messaggio_risposta, dati_messaggio);
-- the user may cancel it (-2) and send it again (NULL). uuid_comando is
-- written by the monitor in its braced text form, which uuid accepts.
CREATE TABLE acq.comandi_per_risorsa_in_corso (
    uuid_comando                uuid            NOT NULL DEFAULT gen_random_uuid(),
    codice_comando              varchar(20)     NOT NULL,
    codice_risorsa_tecnologica  varchar(20)     NOT NULL,
    valore_comando              varchar(100)    NOT NULL DEFAULT '',
    timestamp_invio             timestamp       NOT NULL DEFAULT now(),
    stato_risposta              integer,
    data_ora_risposta           timestamp,
    messaggio_risposta          text,
    dati_messaggio              json,
    CONSTRAINT pk_comandi_per_risorsa_in_corso PRIMARY KEY (uuid_comando)
);
CREATE INDEX ix_comandi_per_risorsa_in_corso_risorsa
    ON acq.comandi_per_risorsa_in_corso (codice_risorsa_tecnologica, timestamp_invio);

-- Earlier commands of each machine; filled by the acquisition service.
CREATE TABLE acq.comandi_per_risorsa_storico (
    uuid_comando                uuid,
    codice_comando              varchar(20)     NOT NULL,
    codice_risorsa_tecnologica  varchar(20)     NOT NULL,
    valore_comando              varchar(100),
    timestamp_invio             timestamp,
    stato_risposta              integer,
    data_ora_risposta           timestamp,
    messaggio_risposta          text,
    dati_messaggio              json
);
CREATE INDEX ix_comandi_per_risorsa_storico_risorsa
    ON acq.comandi_per_risorsa_storico (codice_risorsa_tecnologica, timestamp_invio);
CREATE INDEX ix_comandi_per_risorsa_storico_uuid
    ON acq.comandi_per_risorsa_storico (uuid_comando);

-- ---------------------------------------------------------------------------
-- Documents: attachments, machine programs, controlled documents
-- ---------------------------------------------------------------------------

-- The attachments frame and the controlled documents draw ids with
-- get_next_id('id_file', 0), the article window's machine programs with
-- nextval('id_file_seq'): get_next_id takes year-0 numbers from
-- public.<counter>_seq when it exists, so both share this sequence.
CREATE SEQUENCE id_file_seq;

-- One row per stored document; the file itself is on the attachment server
-- under the decimal id. stato: 0 drafted, 1 verified, 2 approved,
-- 3 distributed (wp true: still in that step); an attached file has 5.
-- file_pdf is a flag (machine programs are written with false).
CREATE TABLE documentazione_file (
    id_file                     integer     NOT NULL DEFAULT nextval('id_file_seq'),
    nome_file                   text,
    titolo_documento            text,
    codice_tipo_documento       text,
    codice_file                 text,
    nome_utente                 text,
    tipo_blocco                 integer,
    data_e_ora_creazione        timestamp   DEFAULT now(),
    data_e_ora_modifica         timestamp   DEFAULT now(),
    file_size                   bigint,
    revisione                   integer     DEFAULT 0,
    stato                       integer     DEFAULT 0,
    wp                          boolean     DEFAULT false,
    data_e_ora_revisione        timestamp,
    data_e_ora_validita         timestamp,
    verificato_da               text,
    data_e_ora_verifica         timestamp,
    approvato_da                text,
    data_e_ora_approvazione     timestamp,
    distribuito_da              text,
    data_e_ora_distribuzione    timestamp,
    attualmente_impegnato_da    text,
    data_e_ora_impegno          timestamp,
    image_index                 integer,
    file_pdf                    boolean     DEFAULT false,
    id_file_respinto            integer,
    respinto_da                 text,
    data_e_ora_respinto         timestamp,
    id_file_padre               integer,
    ente                        text,
    CONSTRAINT pk_documentazione_file PRIMARY KEY (id_file),
    CONSTRAINT ck_documentazione_file_id CHECK (id_file > 0)
);
ALTER SEQUENCE id_file_seq OWNED BY documentazione_file.id_file;
CREATE INDEX ix_documentazione_file_tipo ON documentazione_file (codice_tipo_documento);
CREATE INDEX ix_documentazione_file_padre ON documentazione_file (id_file_padre);

-- Document roles of a user: redazione lets the user edit the internal
-- documents he stored; the other three are the later steps of a
-- controlled document.
CREATE TABLE documentazione_ruoli_utente (
    nome_utente     text    NOT NULL,
    redazione       boolean NOT NULL DEFAULT false,
    verifica        boolean NOT NULL DEFAULT false,
    approvazione    boolean NOT NULL DEFAULT false,
    distribuzione   boolean NOT NULL DEFAULT false,
    CONSTRAINT pk_documentazione_ruoli_utente PRIMARY KEY (nome_utente)
);

-- ---------------------------------------------------------------------------
-- Stored reports
-- ---------------------------------------------------------------------------

-- The three kinds of stored report: standard (shipped), customised,
-- local. The body is written as a binary parameter and read back with
-- CAST(report_body AS text); names are looked up with ILIKE, so two names
-- differing only in case may coexist.
CREATE TABLE report_standard (
    report_name     text    NOT NULL,
    report_body     bytea,
    CONSTRAINT pk_report_standard PRIMARY KEY (report_name),
    CONSTRAINT ck_report_standard_nome CHECK (btrim(report_name) <> '')
);
CREATE INDEX ix_report_standard_nome ON report_standard (lower(report_name));

CREATE TABLE report_personalizzati (
    report_name     text    NOT NULL,
    report_body     bytea,
    CONSTRAINT pk_report_personalizzati PRIMARY KEY (report_name),
    CONSTRAINT ck_report_personalizzati_nome CHECK (btrim(report_name) <> '')
);
CREATE INDEX ix_report_personalizzati_nome ON report_personalizzati (lower(report_name));

CREATE TABLE report_locali (
    report_name     text    NOT NULL,
    report_body     bytea,
    CONSTRAINT pk_report_locali PRIMARY KEY (report_name),
    CONSTRAINT ck_report_locali_nome CHECK (btrim(report_name) <> '')
);
CREATE INDEX ix_report_locali_nome ON report_locali (lower(report_name));

-- ---------------------------------------------------------------------------
-- Query builder, export templates, print spoolers and print queue
-- ---------------------------------------------------------------------------

-- Stored queries. parameters_text is the XML parameter definition; report
-- the template, written as a binary parameter. querybuilder_links (0001)
-- names these rows without a reference: the query builder's export script
-- deletes and re-inserts an item, which a reference would refuse.
CREATE TABLE querybuilder_items (
    querybuilder_name           text        NOT NULL,
    codice_classe_querybuilder  varchar(10),
    sql_text                    text,
    parameters_text             text,
    report                      bytea,
    CONSTRAINT pk_querybuilder_items PRIMARY KEY (querybuilder_name),
    CONSTRAINT ck_querybuilder_items_nome CHECK (btrim(querybuilder_name) <> '')
);
CREATE INDEX ix_querybuilder_items_classe ON querybuilder_items (codice_classe_querybuilder);

-- Excel templates of "Esporta XLS", found by exact name.
CREATE TABLE querybuilder_export_templates (
    nome_export     varchar(250)    NOT NULL,
    tipo_export     varchar(50)     DEFAULT 'xls_flx',
    dati_export     bytea,
    CONSTRAINT pk_querybuilder_export_templates PRIMARY KEY (nome_export),
    CONSTRAINT ck_querybuilder_export_templates_nome CHECK (btrim(nome_export) <> '')
);

-- Print spooler programs (outside the system) register here; the spooler
-- window writes only locazione_spooler and descrizione_spooler, finding the
-- row by id and driver, so the driver is never NULL.
CREATE TABLE lista_spooler (
    id_spooler              integer     NOT NULL,
    driver_stampa           text        NOT NULL DEFAULT '',
    descrizione_spooler     text,
    locazione_spooler       text,
    data_ora_ultima_stampa  timestamp,
    CONSTRAINT pk_lista_spooler PRIMARY KEY (id_spooler)
);

-- Print queue served by the spoolers. The query builder numbers a row as
-- the highest id + 1 inside its INSERT; the key refuses the second of two
-- simultaneous inserts instead of queueing a duplicate.
CREATE TABLE lista_stampe (
    id                  integer NOT NULL,
    querybuilder_name   text,
    parametri           text,
    id_spooler          integer,
    CONSTRAINT pk_lista_stampe PRIMARY KEY (id),
    CONSTRAINT fk_lista_stampe_spooler FOREIGN KEY (id_spooler)
        REFERENCES lista_spooler (id_spooler) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_lista_stampe_id_spooler ON lista_stampe (id_spooler);

-- Working table the caller fills before showing the printer-driver chooser.
CREATE TABLE lista_driver_spooler_temp (
    locazione_spooler   text,
    driver_stampa       text
);

-- ---------------------------------------------------------------------------
-- Side-registry layouts, custom queries, row scripts, help texts
-- ---------------------------------------------------------------------------

-- Column layout of one registry of one window: a JSON array kept as text
-- (read cast to varchar(1024)).
CREATE TABLE registri_spalla_kanvatra (
    nome_form               text    NOT NULL,
    nome_spalla             text    NOT NULL,
    configurazione_campi    text,
    CONSTRAINT pk_registri_spalla_kanvatra PRIMARY KEY (nome_form, nome_spalla)
);

-- SQL, columns and search entries of one registry of one window. The lists
-- are JSON kept as text: a text of blanks only is valid and means none.
CREATE TABLE sys_config_kanvatra_spalle (
    nome_form       text    NOT NULL,
    nome_spalla     text    NOT NULL,
    sql_query       text,
    elenco_colonne  text,
    elenco_filtri   text,
    CONSTRAINT pk_sys_config_kanvatra_spalle PRIMARY KEY (nome_form, nome_spalla)
);

-- Installation queries that replace a window's built-in one (for instance
-- "lavorazioni_in_corso_x_operatore"); the two configurations are JSON kept
-- as text.
CREATE TABLE interrogazioni_personalizzate (
    codice_interrogazione   text    NOT NULL,
    sql_query               text,
    configurazione_campi    text,
    configurazione_stati    text,
    CONSTRAINT pk_interrogazioni_personalizzate PRIMARY KEY (codice_interrogazione)
);

-- Installation scripts run on a window's dataset event; several bodies may
-- share window, element, event and priority.
CREATE TABLE kanvatra_custom_functions (
    form_name           text    NOT NULL,
    form_element        text    NOT NULL,
    event_name          text    NOT NULL,
    function_priority   integer NOT NULL DEFAULT 0,
    function_body       text
);
CREATE INDEX ix_kanvatra_custom_functions_evento
    ON kanvatra_custom_functions (form_name, form_element, event_name, function_priority);

-- Context help: one row per window (key_class), component (key_id) and kind
-- (tipo, "H" for help), one text column per language.
CREATE TABLE messaggi (
    key_class   text    NOT NULL,
    key_id      text    NOT NULL,
    tipo        text    NOT NULL DEFAULT 'H',
    it          text,
    CONSTRAINT pk_messaggi PRIMARY KEY (key_class, key_id, tipo)
);

-- ---------------------------------------------------------------------------
-- Texts shown for the constraints above
-- ---------------------------------------------------------------------------

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_comandi_per_risorsa_in_corso"', 'Comando già inviato alla risorsa tecnologica (identificativo del comando duplicato)'),
    ('"pk_documentazione_file"', 'Documento già esistente (identificativo del file duplicato)'),
    ('"ck_documentazione_file_id"', 'Identificativo del documento non valido'),
    ('"pk_documentazione_ruoli_utente"', 'Ruoli documentali già definiti per l''utente'),
    ('"pk_report_standard"', 'Report standard già esistente'),
    ('"ck_report_standard_nome"', 'Nome del report mancante'),
    ('"pk_report_personalizzati"', 'Report personalizzato già esistente'),
    ('"ck_report_personalizzati_nome"', 'Nome del report mancante'),
    ('"pk_report_locali"', 'Report locale già esistente'),
    ('"ck_report_locali_nome"', 'Nome del report mancante'),
    ('"pk_querybuilder_items"', 'Interrogazione già esistente'),
    ('"ck_querybuilder_items_nome"', 'Nome dell''interrogazione mancante'),
    ('"pk_querybuilder_export_templates"', 'Template di esportazione già esistente'),
    ('"ck_querybuilder_export_templates_nome"', 'Nome del template di esportazione mancante'),
    ('"pk_lista_spooler"', 'Spooler di stampa già registrato'),
    ('"pk_lista_stampe"', 'Stampa già presente nella coda: riprovare'),
    ('"fk_lista_stampe_spooler"', 'Spooler di stampa inesistente, oppure spooler con stampe ancora in coda'),
    ('"pk_registri_spalla_kanvatra"', 'Configurazione colonne già esistente per la Form e il Registro'),
    ('"pk_sys_config_kanvatra_spalle"', 'Configurazione del registro già esistente per la Form e il Registro'),
    ('"pk_interrogazioni_personalizzate"', 'Interrogazione personalizzata già esistente'),
    ('"pk_messaggi"', 'Testo di aiuto già esistente per la Form e il componente');

INSERT INTO db_info (versione) VALUES ('0.0.002');
