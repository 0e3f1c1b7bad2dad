-- 0013_qualita.sql — quality management.
--
-- Holds: the non-conformity code master (classi_codici_non_conformita,
-- codifica_non_conformita, the process information a code requires
-- info_richieste_x_nc, the origins origini_nc), the non-conformity reports
-- (rapporti_nc) with their detected non-conformities
-- (non_conformita_rilevate), the dispositions taken on them
-- (rapporti_nc_disposizioni) and the report attachments; technical and
-- functional checks of lots (controlli_tecnici, articoli_controllati); the
-- register of measuring instruments with their control plan and
-- attachments; internal audits with their check lists and the yearly
-- planning sheet planning_vii; training plans in revisions with courses,
-- training activities and attendees; strategic objectives with their
-- planned activities.
--
-- Controlled documents are rows of documentazione_file (core); processes,
-- document types and process information are master data. References to
-- tables of other files are added by the relations file.

-- ---------------------------------------------------------------------------
-- Non-conformity code master
-- ---------------------------------------------------------------------------

CREATE TABLE classi_codici_non_conformita (
    codice_classe_nc        varchar(255)    NOT NULL,
    descrizione_classe_nc   text,
    necessita_segregazione  boolean         NOT NULL DEFAULT false,
    CONSTRAINT pk_classi_codici_non_conformita PRIMARY KEY (codice_classe_nc),
    CONSTRAINT ck_classi_codici_non_conformita_codice CHECK (btrim(codice_classe_nc) <> '')
);

-- A class is kept with its codes as one record: renaming the class carries
-- its codes along, deleting it deletes them (refused while a detected
-- non-conformity still uses one of them).
CREATE TABLE codifica_non_conformita (
    codice_nc                       text            NOT NULL,
    descrizione_nc                  text,
    codice_classe_nc                varchar(255)    NOT NULL,
    necessita_rilavorazione         boolean         NOT NULL DEFAULT false,
    consuma_materiale               boolean         NOT NULL DEFAULT false,
    dichiara_materiale_consumato    boolean         NOT NULL DEFAULT false,
    altre_informazioni              boolean         NOT NULL DEFAULT false,
    note_nc                         text,
    scarto_diretto                  boolean         NOT NULL DEFAULT false,
    CONSTRAINT pk_codifica_non_conformita PRIMARY KEY (codice_nc),
    CONSTRAINT ck_codifica_non_conformita_codice CHECK (btrim(codice_nc) <> ''),
    CONSTRAINT fk_codifica_non_conformita_classe FOREIGN KEY (codice_classe_nc)
        REFERENCES classi_codici_non_conformita (codice_classe_nc) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_codifica_non_conformita_codice_classe_nc ON codifica_non_conformita (codice_classe_nc);

-- Process information to record with a code. A row can only be written
-- once its code exists, so the code master writes codes before these rows.
CREATE TABLE info_richieste_x_nc (
    codice_nc   text    NOT NULL,
    codice_info text    NOT NULL,
    CONSTRAINT pk_info_richieste_x_nc PRIMARY KEY (codice_nc, codice_info),
    CONSTRAINT fk_info_richieste_x_nc_codice_nc FOREIGN KEY (codice_nc)
        REFERENCES codifica_non_conformita (codice_nc) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_info_richieste_x_nc_codice_info ON info_richieste_x_nc (codice_info);

-- Where a non-conformity was found. codice_origine_nc of a detected
-- non-conformity is not a reference to this list: goods receipt writes the
-- delivery note's party code there.
CREATE TABLE origini_nc (
    codice_origine_nc       text    NOT NULL,
    descrizione_origine_nc  text,
    CONSTRAINT pk_origini_nc PRIMARY KEY (codice_origine_nc)
);

-- ---------------------------------------------------------------------------
-- Non-conformity reports, detected non-conformities, dispositions
-- ---------------------------------------------------------------------------

-- id_rnc: counter "id_rnc" of the fiscal year (year * 100000 + n).
CREATE TABLE rapporti_nc (
    id_rnc                      integer     NOT NULL,
    responsabile_rilevazione    integer,
    data_rapporto               timestamp   DEFAULT current_date,
    CONSTRAINT pk_rapporti_nc PRIMARY KEY (id_rnc)
);
CREATE INDEX ix_rapporti_nc_responsabile_rilevazione ON rapporti_nc (responsabile_rilevazione);

-- id_nc_rilevata is system-wide: get_next_id('id_nc', 0) draws it from
-- id_nc_seq, and a row inserted without one takes the next value of the
-- same sequence, so both ways never collide. (id_rnc, id_nc) is not unique:
-- goods receipt duplicates a row with its id_nc, and rows without a report
-- (serial repairs) have id_rnc null. Deleting a report deletes its
-- non-conformities and their dispositions.
CREATE SEQUENCE id_nc_seq;

CREATE TABLE non_conformita_rilevate (
    id_nc_rilevata              integer     NOT NULL DEFAULT nextval('id_nc_seq'),
    id_rnc                      integer,
    id_nc                       integer,
    data_ora_rilevazione        timestamp   DEFAULT now(),
    codice_nc                   text,
    descrizione_nc              text,
    codice_articolo             text,
    revisione_articolo          integer,
    quantita                    numeric,
    codice_origine_nc           text,
    id_lavorazione              integer,
    numero_riga                 integer,
    sn                          integer,
    id_lotto_materiale          integer,
    lotto_produzione            text,
    codice_magazzino            text,
    chiusa                      boolean     NOT NULL DEFAULT false,
    codice_commessa             text,
    fase                        integer,
    fase_destinazione           integer,
    magazzino_destinazione      text,
    id_ddt_uscita               integer,
    responsabile_valutazione    integer,
    data_valutazione            timestamp,
    valutazione                 varchar(30),
    costo_manodopera            numeric,
    costo_materiali             numeric,
    costo_altre_voci            numeric,
    tempo_impiegato             numeric,
    note_analisi                text,
    note_valutazione            text,
    id_ddt_ingresso             integer,
    id_ordine_fornitore         integer,
    id_ordine_cliente           integer,
    codice_soggetto             text,
    id_controllo_tf             integer,
    codice_statistico_1         text,
    codice_statistico_2         text,
    codice_statistico_3         text,
    richiesta_azione_preventiva boolean     DEFAULT false,
    CONSTRAINT pk_non_conformita_rilevate PRIMARY KEY (id_nc_rilevata),
    CONSTRAINT fk_non_conformita_rilevate_rapporto FOREIGN KEY (id_rnc)
        REFERENCES rapporti_nc (id_rnc) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_non_conformita_rilevate_codice_nc FOREIGN KEY (codice_nc)
        REFERENCES codifica_non_conformita (codice_nc) ON UPDATE CASCADE ON DELETE RESTRICT
);
ALTER SEQUENCE id_nc_seq OWNED BY non_conformita_rilevate.id_nc_rilevata;
CREATE INDEX ix_non_conformita_rilevate_rapporto ON non_conformita_rilevate (id_rnc, id_nc);
CREATE INDEX ix_non_conformita_rilevate_codice_nc ON non_conformita_rilevate (codice_nc);
CREATE INDEX ix_non_conformita_rilevate_codice_articolo ON non_conformita_rilevate (codice_articolo);
CREATE INDEX ix_non_conformita_rilevate_sn ON non_conformita_rilevate (sn, codice_articolo);
CREATE INDEX ix_non_conformita_rilevate_id_lotto_materiale ON non_conformita_rilevate (id_lotto_materiale);
CREATE INDEX ix_non_conformita_rilevate_codice_magazzino ON non_conformita_rilevate (codice_magazzino);
CREATE INDEX ix_non_conformita_rilevate_magazzino_destinazione ON non_conformita_rilevate (magazzino_destinazione);
CREATE INDEX ix_non_conformita_rilevate_codice_commessa ON non_conformita_rilevate (codice_commessa);
CREATE INDEX ix_non_conformita_rilevate_id_lavorazione ON non_conformita_rilevate (id_lavorazione);
CREATE INDEX ix_non_conformita_rilevate_id_ddt_ingresso ON non_conformita_rilevate (id_ddt_ingresso);
CREATE INDEX ix_non_conformita_rilevate_id_ddt_uscita ON non_conformita_rilevate (id_ddt_uscita);
CREATE INDEX ix_non_conformita_rilevate_id_ordine_fornitore ON non_conformita_rilevate (id_ordine_fornitore);
CREATE INDEX ix_non_conformita_rilevate_id_ordine_cliente ON non_conformita_rilevate (id_ordine_cliente);
CREATE INDEX ix_non_conformita_rilevate_codice_soggetto ON non_conformita_rilevate (codice_soggetto);
CREATE INDEX ix_non_conformita_rilevate_responsabile_valutazione ON non_conformita_rilevate (responsabile_valutazione);
CREATE INDEX ix_non_conformita_rilevate_id_controllo_tf ON non_conformita_rilevate (id_controllo_tf);
CREATE INDEX ix_non_conformita_rilevate_codice_origine_nc ON non_conformita_rilevate (codice_origine_nc);
CREATE INDEX ix_non_conformita_rilevate_data_ora_rilevazione ON non_conformita_rilevate (data_ora_rilevazione);

-- Several writers store every column, also those they leave empty: a row
-- written without a number takes the next one of id_nc_seq, and an empty
-- closed / action flag reads false.
CREATE FUNCTION non_conformita_rilevate_completa() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' AND NEW.id_nc_rilevata IS NULL THEN
        NEW.id_nc_rilevata := nextval('public.id_nc_seq');
    END IF;
    NEW.chiusa := coalesce(NEW.chiusa, false);
    NEW.richiesta_azione_preventiva := coalesce(NEW.richiesta_azione_preventiva, false);
    RETURN NEW;
END;
$$;

CREATE TRIGGER tr_non_conformita_rilevate_completa
    BEFORE INSERT OR UPDATE ON non_conformita_rilevate
    FOR EACH ROW EXECUTE FUNCTION non_conformita_rilevate_completa();

-- A disposition is numbered within its non-conformity by the count of the
-- loaded ones + 1, which can repeat a number after a deletion: the key then
-- refuses the second row instead of letting one update hit two rows.
CREATE TABLE rapporti_nc_disposizioni (
    id_nc_rilevata                  integer     NOT NULL,
    id_disposizione                 integer     NOT NULL,
    id_rnc                          integer     NOT NULL,
    id_nc                           integer     NOT NULL,
    descrizione_azione              text,
    incaricato                      integer,
    note_azione                     text,
    scadenza                        timestamp,
    effettuata                      boolean     NOT NULL DEFAULT false,
    data_ora_esecuzione             timestamp,
    codice_magazzino_provenienza    varchar(10),
    codice_magazzino_destinazione   varchar(10),
    fase_destinazione               integer,
    quantita                        numeric,
    responsabile_disposizione       integer,
    data_disposizione               timestamp   DEFAULT current_date,
    tipo_disposizione               varchar(30),
    note_disposizione               text,
    codice_articolo_destinazione    text,
    revisione_articolo_destinazione integer,
    CONSTRAINT pk_rapporti_nc_disposizioni PRIMARY KEY (id_nc_rilevata, id_disposizione),
    CONSTRAINT fk_rapporti_nc_disposizioni_nc_rilevata FOREIGN KEY (id_nc_rilevata)
        REFERENCES non_conformita_rilevate (id_nc_rilevata) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_rapporti_nc_disposizioni_rapporto ON rapporti_nc_disposizioni (id_rnc, id_nc);
CREATE INDEX ix_rapporti_nc_disposizioni_incaricato ON rapporti_nc_disposizioni (incaricato);
CREATE INDEX ix_rapporti_nc_disposizioni_responsabile ON rapporti_nc_disposizioni (responsabile_disposizione);
CREATE INDEX ix_rapporti_nc_disposizioni_mag_provenienza ON rapporti_nc_disposizioni (codice_magazzino_provenienza);
CREATE INDEX ix_rapporti_nc_disposizioni_mag_destinazione ON rapporti_nc_disposizioni (codice_magazzino_destinazione);
CREATE INDEX ix_rapporti_nc_disposizioni_articolo_destinazione ON rapporti_nc_disposizioni (codice_articolo_destinazione);

-- Attachment links of a report; they go with the report.
CREATE TABLE allegati_x_rapporto_nc (
    id_file             integer NOT NULL,
    id_rnc              integer NOT NULL,
    allegato_interno    boolean DEFAULT false,
    provenienza         text,
    CONSTRAINT pk_allegati_x_rapporto_nc PRIMARY KEY (id_rnc, id_file),
    CONSTRAINT fk_allegati_x_rapporto_nc_rapporto FOREIGN KEY (id_rnc)
        REFERENCES rapporti_nc (id_rnc) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_rapporto_nc_id_file ON allegati_x_rapporto_nc (id_file);

-- ---------------------------------------------------------------------------
-- Technical and functional checks of lots
-- ---------------------------------------------------------------------------

-- id_controllo_tecnico: counter "id_controllotf", year 0.
CREATE TABLE controlli_tecnici (
    id_controllo_tecnico    integer NOT NULL,
    data_controllo          date,
    id_operatore            integer,
    esito                   text,
    note                    text,
    CONSTRAINT pk_controlli_tecnici PRIMARY KEY (id_controllo_tecnico)
);
CREATE INDEX ix_controlli_tecnici_id_operatore ON controlli_tecnici (id_operatore);
CREATE INDEX ix_controlli_tecnici_data_controllo ON controlli_tecnici (data_controllo);

-- One row per lot checked: the lot is part of the key, so two lots of one
-- article are kept apart and the same lot is not checked twice in a check.
-- The lots go with their check.
CREATE TABLE articoli_controllati (
    id_controllo_tecnico    integer NOT NULL,
    codice_articolo         text    NOT NULL,
    id_lotto_materiale      integer NOT NULL,
    revisione_articolo      integer,
    quantita                numeric,
    magazzino_provenienza   text,
    magazzino_destinazione  text,
    esito_controllo         text,
    note_articolo           text,
    CONSTRAINT pk_articoli_controllati PRIMARY KEY (id_controllo_tecnico, codice_articolo, id_lotto_materiale),
    CONSTRAINT fk_articoli_controllati_controllo FOREIGN KEY (id_controllo_tecnico)
        REFERENCES controlli_tecnici (id_controllo_tecnico) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_articoli_controllati_codice_articolo ON articoli_controllati (codice_articolo);
CREATE INDEX ix_articoli_controllati_id_lotto_materiale ON articoli_controllati (id_lotto_materiale);
CREATE INDEX ix_articoli_controllati_magazzino_provenienza ON articoli_controllati (magazzino_provenienza);
CREATE INDEX ix_articoli_controllati_magazzino_destinazione ON articoli_controllati (magazzino_destinazione);

ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_controllo_tf FOREIGN KEY (id_controllo_tf)
        REFERENCES controlli_tecnici (id_controllo_tecnico) ON UPDATE CASCADE ON DELETE RESTRICT;

-- ---------------------------------------------------------------------------
-- Measuring instruments
-- ---------------------------------------------------------------------------

CREATE TABLE qualita_gestione_strumenti_di_misura (
    codice_strumento            text    NOT NULL,
    descrizione_strumento       text,
    tipo_strumento              text,
    costruttore                 text,
    serial_number               text,
    part_number                 text,
    frequenza_controllo         integer DEFAULT 0,
    ente_preposto_al_controllo  text,
    non_soggetto_a_controllo    boolean DEFAULT false,
    dismesso                    boolean DEFAULT false,
    scala_valori                text,
    sensibilita                 text,
    anno_costruzione            integer,
    anno_messa_in_esercizio     integer,
    fornitore                   text,
    locazione                   text,
    procedura_operativa         text,
    note_strumento              text,
    CONSTRAINT pk_qualita_gestione_strumenti_di_misura PRIMARY KEY (codice_strumento),
    CONSTRAINT ck_qualita_gestione_strumenti_di_misura_codice CHECK (btrim(codice_strumento) <> ''),
    CONSTRAINT ck_qualita_gestione_strumenti_di_misura_frequenza CHECK (frequenza_controllo IS NULL OR frequenza_controllo >= 0)
);
CREATE INDEX ix_qualita_gestione_strumenti_di_misura_tipo ON qualita_gestione_strumenti_di_misura (tipo_strumento);

-- Controls, planned (effettuato false) or carried out; they go with their
-- instrument.
CREATE TABLE qualita_gestione_strumenti_di_misura_controlli (
    codice_strumento        text        NOT NULL,
    data                    timestamp   NOT NULL,
    effettuato              boolean     DEFAULT false,
    riferimento_certificato text,
    esito                   text,
    note                    text,
    CONSTRAINT pk_qualita_gestione_strumenti_di_misura_controlli PRIMARY KEY (codice_strumento, data),
    CONSTRAINT fk_qualita_gestione_strumenti_di_misura_controlli_strumento FOREIGN KEY (codice_strumento)
        REFERENCES qualita_gestione_strumenti_di_misura (codice_strumento) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_qualita_strumenti_controlli_da_effettuare ON qualita_gestione_strumenti_di_misura_controlli (data)
    WHERE NOT effettuato;

CREATE TABLE allegati_x_strumenti_di_misura (
    id_file             integer NOT NULL,
    codice_strumento    text    NOT NULL,
    allegato_interno    boolean DEFAULT false,
    provenienza         text,
    CONSTRAINT pk_allegati_x_strumenti_di_misura PRIMARY KEY (codice_strumento, id_file),
    CONSTRAINT fk_allegati_x_strumenti_di_misura_strumento FOREIGN KEY (codice_strumento)
        REFERENCES qualita_gestione_strumenti_di_misura (codice_strumento) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_strumenti_di_misura_id_file ON allegati_x_strumenti_di_misura (id_file);

-- ---------------------------------------------------------------------------
-- Internal audits
-- ---------------------------------------------------------------------------

-- id_verifica: counter "id_verifica_ii", year 0; 0 until numbered at save.
CREATE TABLE qualita_verifiche_ispettive_interne (
    codice_processo varchar(10) NOT NULL,
    anno            integer     NOT NULL,
    mese            integer     NOT NULL,
    id_verifica     integer     NOT NULL DEFAULT 0,
    verificatore    varchar(30),
    data            date,
    pianificato     boolean     DEFAULT true,
    eseguito        boolean     DEFAULT false,
    esito           text,
    CONSTRAINT pk_qualita_verifiche_ispettive_interne PRIMARY KEY (codice_processo, anno, mese, id_verifica),
    CONSTRAINT ck_qualita_verifiche_ispettive_interne_mese CHECK (mese BETWEEN 1 AND 12)
);
CREATE INDEX ix_qualita_verifiche_ispettive_interne_anno ON qualita_verifiche_ispettive_interne (anno, codice_processo);

-- Check-list items belong to a process, year and month, not to one audit
-- number: deleting an audit leaves them, and a re-planned audit finds them.
CREATE TABLE qualita_verifiche_ispettive_interne_checklist (
    codice_processo             varchar(10)     NOT NULL,
    anno                        integer         NOT NULL,
    mese                        integer         NOT NULL,
    id_item                     integer         NOT NULL DEFAULT 0,
    domanda                     varchar(1000),
    riferimento_norma           varchar(30),
    riferimento_sistema_qualita varchar(30),
    esito_positivo              boolean         NOT NULL DEFAULT false,
    esito                       text,
    CONSTRAINT pk_qualita_verifiche_ispettive_interne_checklist PRIMARY KEY (codice_processo, anno, mese, id_item),
    CONSTRAINT ck_qualita_verifiche_ispettive_interne_checklist_mese CHECK (mese BETWEEN 1 AND 12)
);
CREATE INDEX ix_qualita_vii_checklist_anno ON qualita_verifiche_ispettive_interne_checklist (anno, codice_processo);

-- Yearly planning sheet: one row per year and process that has audits; a
-- month reads "ESEGUITO" when an audit of that month was carried out, else
-- "PIANIFICATO" when one is planned, else nothing.
CREATE VIEW planning_vii AS
SELECT v.anno,
       v.codice_processo,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 1)  THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 1)  THEN 'PIANIFICATO' END::text AS gennaio,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 2)  THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 2)  THEN 'PIANIFICATO' END::text AS febbraio,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 3)  THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 3)  THEN 'PIANIFICATO' END::text AS marzo,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 4)  THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 4)  THEN 'PIANIFICATO' END::text AS aprile,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 5)  THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 5)  THEN 'PIANIFICATO' END::text AS maggio,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 6)  THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 6)  THEN 'PIANIFICATO' END::text AS giugno,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 7)  THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 7)  THEN 'PIANIFICATO' END::text AS luglio,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 8)  THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 8)  THEN 'PIANIFICATO' END::text AS agosto,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 9)  THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 9)  THEN 'PIANIFICATO' END::text AS settembre,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 10) THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 10) THEN 'PIANIFICATO' END::text AS ottobre,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 11) THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 11) THEN 'PIANIFICATO' END::text AS novembre,
       CASE WHEN bool_or(v.eseguito)    FILTER (WHERE v.mese = 12) THEN 'ESEGUITO'
            WHEN bool_or(v.pianificato) FILTER (WHERE v.mese = 12) THEN 'PIANIFICATO' END::text AS dicembre
  FROM qualita_verifiche_ispettive_interne v
 GROUP BY v.anno, v.codice_processo;

-- ---------------------------------------------------------------------------
-- Training plans
-- ---------------------------------------------------------------------------

-- One row per revision of a year's plan; id_piano_formazione from the
-- counter "id_piano_formazione", year 0 (0 until the first save), so a later
-- revision has a higher id. A year has one plan per revision number: the
-- latest revision (highest revisione) must be a single row.
CREATE TABLE qualita_piani_di_formazione (
    id_piano_formazione integer NOT NULL,
    anno                integer NOT NULL,
    revisione           integer NOT NULL DEFAULT 0,
    budget              numeric,
    data_revisione      date,
    CONSTRAINT pk_qualita_piani_di_formazione PRIMARY KEY (id_piano_formazione),
    CONSTRAINT uq_qualita_piani_di_formazione_anno_revisione UNIQUE (anno, revisione)
);

-- Courses, activities and attendees go with their plan revision.
CREATE TABLE qualita_corsi_x_piano_formazione (
    id_piano_formazione integer         NOT NULL,
    id_corso            integer         NOT NULL,
    descrizione_corso   varchar(100),
    obiettivo           text,
    data_inizio         date,
    data_termine        date,
    ore_totali          integer,
    effettuato          boolean         DEFAULT false,
    note                text,
    richiedente         varchar(50),
    costo_preventivato  numeric,
    costo_consuntivo    numeric,
    durata_prevista     varchar(10),
    durata_consuntiva   varchar(10),
    CONSTRAINT pk_qualita_corsi_x_piano_formazione PRIMARY KEY (id_piano_formazione, id_corso),
    CONSTRAINT fk_qualita_corsi_x_piano_formazione_piano FOREIGN KEY (id_piano_formazione)
        REFERENCES qualita_piani_di_formazione (id_piano_formazione) ON UPDATE CASCADE ON DELETE CASCADE
);

-- docente: the id_operatore of an internal teacher, as text; codice_soggetto
-- the teacher's firm (the own company for an internal teacher).
CREATE TABLE qualita_attivita_x_corso (
    id_piano_formazione         integer         NOT NULL,
    id_corso                    integer         NOT NULL,
    id_attivita_formativa       integer         NOT NULL,
    descrizione_attivita_corso  varchar(200),
    sede                        varchar(50),
    data_inizio                 date,
    data_termine                date,
    docente_interno             boolean         DEFAULT false,
    docente                     varchar(50),
    codice_soggetto             text            NOT NULL,
    CONSTRAINT pk_qualita_attivita_x_corso PRIMARY KEY (id_piano_formazione, id_corso, id_attivita_formativa),
    CONSTRAINT fk_qualita_attivita_x_corso_corso FOREIGN KEY (id_piano_formazione, id_corso)
        REFERENCES qualita_corsi_x_piano_formazione (id_piano_formazione, id_corso) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_qualita_attivita_x_corso_codice_soggetto ON qualita_attivita_x_corso (codice_soggetto);

-- effettuato: the attendee took the course ("Eseguito" in the operators'
-- training tab is this column).
CREATE TABLE qualita_destinatari_x_corso (
    id_piano_formazione integer     NOT NULL,
    id_corso            integer     NOT NULL,
    id_operatore        integer     NOT NULL,
    effettuato          boolean     NOT NULL DEFAULT false,
    esito               text,
    valutatore          varchar(30),
    CONSTRAINT pk_qualita_destinatari_x_corso PRIMARY KEY (id_piano_formazione, id_corso, id_operatore),
    CONSTRAINT fk_qualita_destinatari_x_corso_corso FOREIGN KEY (id_piano_formazione, id_corso)
        REFERENCES qualita_corsi_x_piano_formazione (id_piano_formazione, id_corso) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_qualita_destinatari_x_corso_id_operatore ON qualita_destinatari_x_corso (id_operatore);

-- ---------------------------------------------------------------------------
-- Strategic objectives
-- ---------------------------------------------------------------------------

CREATE TABLE qualita_obiettivi_strategici (
    codice_obiettivo        text    NOT NULL,
    descrizione_obiettivo   text,
    anno                    integer,
    obiettivo               text,
    codice_processo         varchar(10),
    CONSTRAINT pk_qualita_obiettivi_strategici PRIMARY KEY (codice_obiettivo),
    CONSTRAINT ck_qualita_obiettivi_strategici_codice CHECK (btrim(codice_obiettivo) <> '')
);
CREATE INDEX ix_qualita_obiettivi_strategici_anno ON qualita_obiettivi_strategici (anno);
CREATE INDEX ix_qualita_obiettivi_strategici_codice_processo ON qualita_obiettivi_strategici (codice_processo);

-- Planned activities go with their objective.
CREATE TABLE qualita_obiettivi_strategici_attivita (
    codice_obiettivo                    text    NOT NULL,
    id_attivita                         integer NOT NULL,
    attivita_pianificata_per_obiettivo  text,
    descrizione_attivita                text,
    incaricato                          text,
    periodo                             text,
    indicatore_di_costo                 text,
    indicatore_di_raggiungimento        text,
    CONSTRAINT pk_qualita_obiettivi_strategici_attivita PRIMARY KEY (codice_obiettivo, id_attivita),
    CONSTRAINT fk_qualita_obiettivi_strategici_attivita_obiettivo FOREIGN KEY (codice_obiettivo)
        REFERENCES qualita_obiettivi_strategici (codice_obiettivo) ON UPDATE CASCADE ON DELETE CASCADE
);

-- ---------------------------------------------------------------------------
-- Fixed rows
-- ---------------------------------------------------------------------------

INSERT INTO origini_nc (codice_origine_nc, descrizione_origine_nc) VALUES
    ('CLIENTI', 'Clienti'),
    ('FORNITORI', 'Fornitori'),
    ('PRODUZIONE', 'Produzione'),
    ('ARTICOLI', 'Articoli');

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_classi_codici_non_conformita"', 'Codice classe di non conformità già esistente'),
    ('"ck_classi_codici_non_conformita_codice"', 'Codice classe di non conformità mancante'),
    ('null value in column "codice_classe_nc" of relation "classi_codici_non_conformita"', 'Codice classe di non conformità mancante'),
    ('"pk_codifica_non_conformita"', 'Codice di non conformità già esistente'),
    ('"ck_codifica_non_conformita_codice"', 'Codice di non conformità mancante'),
    ('null value in column "codice_nc" of relation "codifica_non_conformita"', 'Codice di non conformità mancante'),
    ('null value in column "codice_classe_nc" of relation "codifica_non_conformita"', 'Indicare la classe del codice di non conformità'),
    ('"fk_codifica_non_conformita_classe"', 'Classe di non conformità inesistente'),
    ('"pk_info_richieste_x_nc"', 'Informazione di processo già richiesta per il codice di non conformità'),
    ('"fk_info_richieste_x_nc_codice_nc"', 'Codice di non conformità inesistente: salvare il codice prima delle informazioni di processo'),
    ('"pk_origini_nc"', 'Origine di non conformità già esistente'),
    ('"pk_rapporti_nc"', 'Rapporto di non conformità già esistente'),
    ('"pk_non_conformita_rilevate"', 'Numero di non conformità rilevata già utilizzato'),
    ('"fk_non_conformita_rilevate_rapporto"', 'Rapporto di non conformità inesistente'),
    ('"fk_non_conformita_rilevate_codice_nc"', 'Codice di non conformità inesistente, oppure ancora utilizzato nelle non conformità rilevate: impossibile eliminarlo'),
    ('"fk_non_conformita_rilevate_controllo_tf"', 'Controllo tecnico funzionale inesistente, oppure ancora collegato a una non conformità rilevata: impossibile eliminarlo'),
    ('"pk_rapporti_nc_disposizioni"', 'Numero di disposizione già utilizzato per la non conformità'),
    ('"fk_rapporti_nc_disposizioni_nc_rilevata"', 'Non conformità rilevata inesistente: salvare la non conformità prima delle disposizioni'),
    ('null value in column "id_rnc" of relation "rapporti_nc_disposizioni"', 'Rapporto di non conformità mancante nella disposizione'),
    ('null value in column "id_nc" of relation "rapporti_nc_disposizioni"', 'Non conformità mancante nella disposizione'),
    ('null value in column "id_nc_rilevata" of relation "rapporti_nc_disposizioni"', 'Non conformità mancante nella disposizione'),
    ('"pk_allegati_x_rapporto_nc"', 'Documento già allegato al rapporto di non conformità'),
    ('"fk_allegati_x_rapporto_nc_rapporto"', 'Rapporto di non conformità inesistente: salvare il rapporto prima di allegare un file'),
    ('"pk_controlli_tecnici"', 'Controllo tecnico funzionale già esistente'),
    ('"pk_articoli_controllati"', 'Lotto già presente nel controllo tecnico funzionale'),
    ('null value in column "codice_articolo" of relation "articoli_controllati"', 'Non è presente il codice articolo'),
    ('null value in column "id_lotto_materiale" of relation "articoli_controllati"', 'Non è presente il n° del lotto materiale'),
    ('"fk_articoli_controllati_controllo"', 'Controllo tecnico funzionale inesistente'),
    ('"pk_qualita_gestione_strumenti_di_misura"', 'Codice strumento già esistente'),
    ('"ck_qualita_gestione_strumenti_di_misura_codice"', 'Codice strumento mancante'),
    ('null value in column "codice_strumento" of relation "qualita_gestione_strumenti_di_misura"', 'Codice strumento mancante'),
    ('"ck_qualita_gestione_strumenti_di_misura_frequenza"', 'Frequenza dei controlli non valida: non può essere negativa'),
    ('"pk_qualita_gestione_strumenti_di_misura_controlli"', 'Controllo già pianificato per lo strumento alla data indicata'),
    ('null value in column "data" of relation "qualita_gestione_strumenti_di_misura_controlli"', 'Indicare la data del controllo'),
    ('"fk_qualita_gestione_strumenti_di_misura_controlli_strumento"', 'Strumento inesistente: salvare lo strumento prima dei controlli'),
    ('"pk_allegati_x_strumenti_di_misura"', 'Documento già allegato allo strumento'),
    ('"fk_allegati_x_strumenti_di_misura_strumento"', 'Strumento inesistente: salvare lo strumento prima di allegare un file'),
    ('"pk_qualita_verifiche_ispettive_interne"', 'Verifica ispettiva già esistente per il processo nel mese indicato'),
    ('"ck_qualita_verifiche_ispettive_interne_mese"', 'Mese della verifica ispettiva non valido: deve essere compreso tra 1 e 12'),
    ('null value in column "codice_processo" of relation "qualita_verifiche_ispettive_interne"', 'Indicare il processo della verifica ispettiva'),
    ('null value in column "anno" of relation "qualita_verifiche_ispettive_interne"', 'Indicare l''anno della verifica ispettiva'),
    ('null value in column "mese" of relation "qualita_verifiche_ispettive_interne"', 'Indicare il mese della verifica ispettiva'),
    ('"pk_qualita_verifiche_ispettive_interne_checklist"', 'Numero di domanda già presente nella check list della verifica ispettiva'),
    ('"ck_qualita_verifiche_ispettive_interne_checklist_mese"', 'Mese della check list non valido: deve essere compreso tra 1 e 12'),
    ('"pk_qualita_piani_di_formazione"', 'Piano di formazione già esistente'),
    ('"uq_qualita_piani_di_formazione_anno_revisione"', 'Piano di formazione già esistente per l''anno e la revisione indicati'),
    ('null value in column "anno" of relation "qualita_piani_di_formazione"', 'Attenzione! Inserire l''Anno'),
    ('"pk_qualita_corsi_x_piano_formazione"', 'Numero di corso già utilizzato nel piano di formazione'),
    ('"fk_qualita_corsi_x_piano_formazione_piano"', 'Piano di formazione inesistente: salvare il piano prima dei corsi'),
    ('"pk_qualita_attivita_x_corso"', 'Attività formativa già esistente per il corso'),
    ('"fk_qualita_attivita_x_corso_corso"', 'Corso inesistente: salvare il corso prima delle attività formative'),
    ('null value in column "codice_soggetto" of relation "qualita_attivita_x_corso"', 'Attenzione! Inserire la Società'),
    ('"pk_qualita_destinatari_x_corso"', 'Attenzione! Operatore già presente'),
    ('"fk_qualita_destinatari_x_corso_corso"', 'Corso inesistente: salvare il corso prima dei destinatari'),
    ('"pk_qualita_obiettivi_strategici"', 'Codice obiettivo già esistente'),
    ('"ck_qualita_obiettivi_strategici_codice"', 'Codice obiettivo mancante'),
    ('null value in column "codice_obiettivo" of relation "qualita_obiettivi_strategici"', 'Codice obiettivo mancante'),
    ('"pk_qualita_obiettivi_strategici_attivita"', 'Numero di attività già utilizzato per l''obiettivo'),
    ('null value in column "id_attivita" of relation "qualita_obiettivi_strategici_attivita"', 'Indicare il numero dell''attività'),
    ('null value in column "codice_obiettivo" of relation "qualita_obiettivi_strategici_attivita"', 'Indicare il codice obiettivo prima delle attività'),
    ('"fk_qualita_obiettivi_strategici_attivita_obiettivo"', 'Obiettivo inesistente: indicare il codice obiettivo prima delle attività');

INSERT INTO db_info (versione) VALUES ('0.0.013');
