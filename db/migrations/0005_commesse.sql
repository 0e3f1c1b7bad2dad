-- 0005_commesse.sql — job orders and bills of materials.
--
-- Holds: production and maintenance job orders (commesse) with their work
-- tickets (bolle_di_lavoro), the job order's own copy of its bill of
-- materials (attivita_x_commessa, articoli_x_commessa, alternatives,
-- attribute values, process-data links, work categories, attachments), the
-- bill of materials of an article revision (attivita_x_distinta_base,
-- articoli_x_distinta_base and their satellites; the header distinta_base is
-- master data), planning links (legami_pianificazione) with the sequence
-- id_ppp_seq, internal orders (ordini_interni, ordini_interni_righe), the
-- job-order cost rows filled by the cost calculation, the serial-group
-- sequence and the view commesse_x_ordini_cliente.
--
-- References to tables of other files (articles, warehouses, activities,
-- machines, documents, customer orders ...) are added by 0015_relazioni.sql.
-- Stock movements, lots and serial numbers are in 0006: nothing here refers
-- to them.

-- ---------------------------------------------------------------------------
-- Job orders
-- ---------------------------------------------------------------------------

-- A job order makes quantita_totale of one article at one BOM revision.
-- "999999999" is only the placeholder of an unsaved record: the real code is
-- drawn from the yearly counter "id_commessa"; the planning's simulated job
-- orders carry "F" + n and are renamed at confirmation (every reference below
-- follows a rename: ON UPDATE CASCADE).
CREATE TABLE commesse (
    codice_commessa                     text        NOT NULL,
    codice_articolo                     text        NOT NULL,
    revisione_articolo                  integer,
    quantita_totale                     numeric     NOT NULL DEFAULT 0,
    quantita_prodotta                   numeric     NOT NULL DEFAULT 0,
    note_commessa                       text,
    chiusa                              boolean     NOT NULL DEFAULT false,
    descrizione_etichetta               varchar(15),
    descrizione_ddt_uscita              text,
    -- the window allows 120 characters, but the extraordinary maintenance
    -- writes the list of its machines unshortened
    descrizione_commessa                text,
    data_avvio                          timestamp,
    data_chiusura                       timestamp,
    data_avvio_previsto                 timestamp,
    data_chiusura_prevista              timestamp,
    data_consegna_prevista              date,
    quantita_simulazione                numeric,
    data_consegna_simulazione           date,
    commessa_confermata                 boolean     NOT NULL DEFAULT false,
    codice_magazzino                    text,
    rilevazione_tempi_non_significativa boolean     NOT NULL DEFAULT false,
    commessa_fuori_standard             boolean     NOT NULL DEFAULT false,
    produzione_parziale_permessa        boolean     NOT NULL DEFAULT false,
    commessa_contabilizzata             boolean     NOT NULL DEFAULT false,
    preavviso_notificato                boolean     NOT NULL DEFAULT false,
    tempo_standard                      numeric,
    id_operatore                        integer,
    livello_legame                      integer,
    CONSTRAINT pk_commesse PRIMARY KEY (codice_commessa),
    CONSTRAINT ck_commesse_codice CHECK (btrim(codice_commessa) <> '')
);
CREATE INDEX ix_commesse_codice_articolo ON commesse (codice_articolo, revisione_articolo);
CREATE INDEX ix_commesse_codice_magazzino ON commesse (codice_magazzino);
CREATE INDEX ix_commesse_id_operatore ON commesse (id_operatore);
CREATE INDEX ix_commesse_aperte ON commesse (data_avvio_previsto) WHERE NOT chiusa;

-- Cached datasets insert every column they carry, so an unticked flag of a
-- new record arrives as NULL (the maintenance window writes chiusa and
-- preavviso_notificato that way): it is stored as false.
CREATE FUNCTION commesse_normalizza_flag() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    NEW.chiusa                              := coalesce(NEW.chiusa, false);
    NEW.commessa_confermata                 := coalesce(NEW.commessa_confermata, false);
    NEW.rilevazione_tempi_non_significativa := coalesce(NEW.rilevazione_tempi_non_significativa, false);
    NEW.commessa_fuori_standard             := coalesce(NEW.commessa_fuori_standard, false);
    NEW.produzione_parziale_permessa        := coalesce(NEW.produzione_parziale_permessa, false);
    NEW.commessa_contabilizzata             := coalesce(NEW.commessa_contabilizzata, false);
    NEW.preavviso_notificato                := coalesce(NEW.preavviso_notificato, false);
    NEW.quantita_totale                     := coalesce(NEW.quantita_totale, 0);
    NEW.quantita_prodotta                   := coalesce(NEW.quantita_prodotta, 0);
    RETURN NEW;
END;
$$;
CREATE TRIGGER tr_commesse_normalizza_flag BEFORE INSERT OR UPDATE ON commesse
    FOR EACH ROW EXECUTE FUNCTION commesse_normalizza_flag();

-- Work categories of a job order. No reference to commesse: the job-order
-- window inserts them, in a statement of its own, right after drawing the
-- new number and before the job order itself is written. The trigger on
-- commesse below carries them along when the job order is renamed or deleted.
CREATE TABLE categorie_lavorazioni_x_commessa (
    codice_commessa         text    NOT NULL,
    tipologia_lavorazione   integer NOT NULL,
    tempo_standard          numeric DEFAULT 0,
    chiusa                  boolean DEFAULT false,
    CONSTRAINT pk_categorie_lavorazioni_x_commessa PRIMARY KEY (codice_commessa, tipologia_lavorazione)
);
CREATE INDEX ix_categorie_lavorazioni_x_commessa_tipologia ON categorie_lavorazioni_x_commessa (tipologia_lavorazione);

CREATE FUNCTION commesse_allinea_categorie() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        DELETE FROM public.categorie_lavorazioni_x_commessa WHERE codice_commessa = OLD.codice_commessa;
        RETURN OLD;
    END IF;
    UPDATE public.categorie_lavorazioni_x_commessa
       SET codice_commessa = NEW.codice_commessa
     WHERE codice_commessa = OLD.codice_commessa;
    RETURN NEW;
END;
$$;
CREATE TRIGGER tr_commesse_allinea_categorie_upd AFTER UPDATE OF codice_commessa ON commesse
    FOR EACH ROW WHEN (OLD.codice_commessa IS DISTINCT FROM NEW.codice_commessa)
    EXECUTE FUNCTION commesse_allinea_categorie();
CREATE TRIGGER tr_commesse_allinea_categorie_del AFTER DELETE ON commesse
    FOR EACH ROW EXECUTE FUNCTION commesse_allinea_categorie();

-- ---------------------------------------------------------------------------
-- Work tickets
-- ---------------------------------------------------------------------------

-- One ticket per phase of the job order's BOM plus one for phase 0 (the job
-- order as a whole). Codes come from the yearly counter "id_bolla_lavoro"
-- (nine digits) or, for provisional tickets of the planning simulation,
-- "id_bolla_lavoro_pro". quantita is the phase's standard time per piece in
-- minutes, as the job order's phase holds it.
-- Deleting a job order that still has tickets is refused: the tickets go
-- first (elimina_commessa, elimina_staccati_commessa, planning cancellation).
CREATE TABLE bolle_di_lavoro (
    codice_bolla_lavoro                     varchar(10) NOT NULL,
    codice_commessa                         text        NOT NULL,
    fase                                    integer,
    codice_attivita                         text,
    quantita                                numeric     DEFAULT 0,
    data_inizio_prevista                    date,
    data_fine_prevista                      date,
    codice_risorsa_tecnologica_associata    text,
    data_inizio                             date,
    data_fine                               date,
    codice_gruppo_bolle                     varchar(10),
    flag_campionatura                       boolean     DEFAULT false,
    rilevazione_tempi_non_significativa     boolean     DEFAULT false,
    percentuale_completamento               numeric     DEFAULT 0,
    quantita_prodotta_bolla                 numeric     DEFAULT 0,
    totale_tempo_lavorazioni                numeric,
    totale_tempo_sospensioni                numeric,
    media_percentuale_utilizzo_uomo         numeric,
    tempo_effettivo_risorsa_umana           numeric,
    tempo_effettivo_sospensione             numeric,
    -- unit costs written by the job-order cost calculation
    costo_mp_unitario                       numeric,
    costo_mp_unitario_scarichi              numeric,
    costo_mp_unitario_fase_precedente       numeric,
    costo_mo_unitario                       numeric,
    costo_mo_unitario_scarichi              numeric,
    costo_mo_unitario_fase_precedente       numeric,
    costo_mo_unitario_lavorazioni           numeric,
    costo_ohf_unitario                      numeric,
    costo_ohf_unitario_scarichi             numeric,
    costo_ohf_unitario_fase_precedente      numeric,
    costo_ohf_unitario_lavorazioni          numeric,
    costo_ohv_unitario                      numeric,
    costo_ohv_unitario_scarichi             numeric,
    costo_ohv_unitario_fase_precedente      numeric,
    costo_ohv_unitario_lavorazioni          numeric,
    costo_cl_unitario                       numeric,
    costo_cl_unitario_scarichi              numeric,
    costo_cl_unitario_fase_precedente       numeric,
    costo_cl_unitario_lavorazioni           numeric,
    CONSTRAINT pk_bolle_di_lavoro PRIMARY KEY (codice_bolla_lavoro),
    CONSTRAINT ck_bolle_di_lavoro_codice CHECK (btrim(codice_bolla_lavoro) <> ''),
    CONSTRAINT fk_bolle_di_lavoro_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_bolle_di_lavoro_commessa_fase ON bolle_di_lavoro (codice_commessa, fase);
CREATE INDEX ix_bolle_di_lavoro_codice_attivita ON bolle_di_lavoro (codice_attivita);
CREATE INDEX ix_bolle_di_lavoro_risorsa ON bolle_di_lavoro (codice_risorsa_tecnologica_associata)
    WHERE codice_risorsa_tecnologica_associata IS NOT NULL;
CREATE INDEX ix_bolle_di_lavoro_aperte ON bolle_di_lavoro (data_inizio_prevista) WHERE data_fine IS NULL;

-- ---------------------------------------------------------------------------
-- Bill of materials of an article revision (header distinta_base: master data)
-- ---------------------------------------------------------------------------

-- Phases. quantita is the standard time per piece of the phase.
CREATE TABLE attivita_x_distinta_base (
    id_distinta                                 integer NOT NULL,
    fase                                        integer NOT NULL,
    codice_attivita                             text,
    descrizione_fase                            text,
    codice_magazzino                            text,
    quantita                                    numeric DEFAULT 0,
    percentuale_uomo                            numeric DEFAULT 100,
    percentuale_sovrapposizione_fase_precedente numeric DEFAULT 0,
    codice_classe_risorsa                       text,
    flag_campionatura                           boolean DEFAULT false,
    istruzioni_attivita_x_distinta              text,
    istruzioni_fase                             text,
    tempo_di_setup                              numeric DEFAULT 0,
    percentuale_uomo_setup                      integer,
    quantita_minima_lavorabile                  numeric DEFAULT 0,
    quantita_minima_fase_successiva             numeric DEFAULT 0,
    flag_prevede_allestimento                   boolean DEFAULT false,
    codice_classe_risorsa_allestimento          text,
    carico_massimo_rt_default                   numeric,
    CONSTRAINT pk_attivita_x_distinta_base PRIMARY KEY (id_distinta, fase)
);
CREATE INDEX ix_attivita_x_distinta_base_codice_attivita ON attivita_x_distinta_base (codice_attivita);
CREATE INDEX ix_attivita_x_distinta_base_codice_magazzino ON attivita_x_distinta_base (codice_magazzino);
CREATE INDEX ix_attivita_x_distinta_base_classe ON attivita_x_distinta_base (codice_classe_risorsa);
CREATE INDEX ix_attivita_x_distinta_base_classe_allestimento ON attivita_x_distinta_base (codice_classe_risorsa_allestimento)
    WHERE codice_classe_risorsa_allestimento IS NOT NULL;

-- Components. No key of their own: the same article may appear several
-- times in a phase (id_sequenza_articolo 1, 2 ...); revision -1 = none.
CREATE TABLE articoli_x_distinta_base (
    id_distinta                     integer NOT NULL,
    fase                            integer NOT NULL,
    codice_articolo                 text    NOT NULL,
    revisione_articolo              integer DEFAULT -1,
    id_sequenza_articolo            integer DEFAULT 1,
    quantita                        numeric DEFAULT 0,
    quantita_sfrido                 numeric DEFAULT 0,
    quantita_minima_necessaria      numeric DEFAULT 0,
    magazzino_destinazione          text,
    gruppo_funzionale               text,
    posizioni                       text,
    note                            text,
    costo_manipolazione_articolo    numeric DEFAULT 0,
    tempo_manipolazione_articolo    numeric DEFAULT 0,
    codice_articolo_preformato      text
);
CREATE INDEX ix_articoli_x_distinta_base_distinta_fase ON articoli_x_distinta_base (id_distinta, fase, codice_articolo);
-- where-used: the BOMs that use an article revision
CREATE INDEX ix_articoli_x_distinta_base_codice_articolo ON articoli_x_distinta_base (codice_articolo, revisione_articolo);

CREATE TABLE articoli_x_distinta_base_alternativi (
    id_distinta                     integer NOT NULL,
    fase                            integer NOT NULL,
    codice_articolo                 text    NOT NULL,
    revisione_articolo              integer NOT NULL DEFAULT -1,
    codice_articolo_alternativo     text    NOT NULL,
    revisione_articolo_alternativo  integer NOT NULL DEFAULT -1,
    quantita_articolo_alternativo   numeric,
    CONSTRAINT pk_articoli_x_distinta_base_alternativi PRIMARY KEY
        (id_distinta, fase, codice_articolo, revisione_articolo, codice_articolo_alternativo, revisione_articolo_alternativo)
);
CREATE INDEX ix_articoli_x_distinta_base_alternativi_alternativo ON articoli_x_distinta_base_alternativi (codice_articolo_alternativo);

-- Attributes BOM components may carry (installation data), in tree-column order.
CREATE TABLE attributi_articoli_distinta_base (
    codice_attributo                text    NOT NULL,
    id_sequenza_attributo_distinta  integer,
    CONSTRAINT pk_attributi_articoli_distinta_base PRIMARY KEY (codice_attributo)
);

-- Values per component row; written by aggiorna_attributo_articolo_distinta_base
-- (update or insert), so no key beyond the lookup index.
CREATE TABLE attributi_articoli_distinta_base_valori (
    id_distinta             integer NOT NULL,
    fase                    integer NOT NULL,
    codice_articolo         text    NOT NULL,
    revisione_articolo      integer,
    id_sequenza_articolo    integer,
    codice_attributo        text    NOT NULL,
    valore_attributo        text
);
CREATE INDEX ix_attributi_articoli_distinta_base_valori_riga ON attributi_articoli_distinta_base_valori
    (id_distinta, fase, codice_articolo, codice_attributo);
CREATE INDEX ix_attributi_articoli_distinta_base_valori_attributo ON attributi_articoli_distinta_base_valori (codice_attributo);

-- Direct-cost work categories with their standard time (minutes); a
-- typology appears once per BOM.
CREATE TABLE categorie_lavorazioni_x_distinta (
    id_distinta             integer NOT NULL,
    tipologia_lavorazione   integer NOT NULL,
    tempo_standard          numeric DEFAULT 0,
    CONSTRAINT pk_categorie_lavorazioni_x_distinta PRIMARY KEY (id_distinta, tipologia_lavorazione)
);
CREATE INDEX ix_categorie_lavorazioni_x_distinta_tipologia ON categorie_lavorazioni_x_distinta (tipologia_lavorazione);

-- Process data to record at a phase.
CREATE TABLE info_richieste_x_distinta (
    id_distinta     integer NOT NULL,
    fase            integer NOT NULL,
    codice_info     text    NOT NULL,
    CONSTRAINT pk_info_richieste_x_distinta PRIMARY KEY (id_distinta, fase, codice_info)
);
CREATE INDEX ix_info_richieste_x_distinta_codice_info ON info_richieste_x_distinta (codice_info);

CREATE TABLE allegati_x_distinta_base (
    id_distinta         integer NOT NULL,
    id_file             integer NOT NULL,
    allegato_interno    boolean DEFAULT false,
    provenienza         text,
    CONSTRAINT pk_allegati_x_distinta_base PRIMARY KEY (id_distinta, id_file)
);
CREATE INDEX ix_allegati_x_distinta_base_id_file ON allegati_x_distinta_base (id_file);

-- Attachments of a phase. Also used for the phases of a job order, with the
-- id_distinta of the job order's article revision: no reference to the
-- phase row, which the job order's added phases need not have.
CREATE TABLE allegati_x_fase_distinta_base (
    id_distinta         integer NOT NULL,
    fase                integer NOT NULL,
    id_file             integer NOT NULL,
    allegato_interno    boolean DEFAULT false,
    provenienza         text,
    CONSTRAINT pk_allegati_x_fase_distinta_base PRIMARY KEY (id_distinta, fase, id_file)
);
CREATE INDEX ix_allegati_x_fase_distinta_base_id_file ON allegati_x_fase_distinta_base (id_file);

-- The BOM save deletes every phase and component row and inserts the tree
-- again, then re-inserts the rows that hang on the phases (machine programs,
-- tools and attachments it kept aside, the process-data links and the
-- alternatives it holds in memory). So deleting a phase takes those rows
-- with it, and deleting a component takes its alternatives when no row of
-- the same article and revision is left in that phase. Done by triggers and
-- not by references because the save may insert links and alternatives for
-- phases the user renumbered, and attachments serve job-order phases too.
CREATE FUNCTION distinta_base_elimina_dati_fase() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM public.allegati_x_fase_distinta_base   WHERE id_distinta = OLD.id_distinta AND fase = OLD.fase;
    DELETE FROM public.info_richieste_x_distinta       WHERE id_distinta = OLD.id_distinta AND fase = OLD.fase;
    DELETE FROM public.articoli_x_distinta_base_alternativi WHERE id_distinta = OLD.id_distinta AND fase = OLD.fase;
    -- master-data tables (machine programs and tools per phase)
    DELETE FROM public.programmi_macchina_x_prodotto   WHERE id_distinta = OLD.id_distinta AND fase = OLD.fase;
    DELETE FROM public.attrezzature_x_prodotto         WHERE id_distinta = OLD.id_distinta AND fase = OLD.fase;
    RETURN OLD;
END;
$$;
CREATE TRIGGER tr_attivita_x_distinta_base_elimina_dati_fase AFTER DELETE ON attivita_x_distinta_base
    FOR EACH ROW EXECUTE FUNCTION distinta_base_elimina_dati_fase();

CREATE FUNCTION distinta_base_elimina_alternativi() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM public.articoli_x_distinta_base_alternativi a
     WHERE a.id_distinta = OLD.id_distinta
       AND a.fase = OLD.fase
       AND a.codice_articolo = OLD.codice_articolo
       AND a.revisione_articolo = coalesce(OLD.revisione_articolo, -1)
       AND NOT EXISTS (SELECT 1
                         FROM public.articoli_x_distinta_base c
                        WHERE c.id_distinta = OLD.id_distinta
                          AND c.fase = OLD.fase
                          AND c.codice_articolo = OLD.codice_articolo
                          AND coalesce(c.revisione_articolo, -1) = coalesce(OLD.revisione_articolo, -1));
    RETURN OLD;
END;
$$;
CREATE TRIGGER tr_articoli_x_distinta_base_elimina_alternativi AFTER DELETE ON articoli_x_distinta_base
    FOR EACH ROW EXECUTE FUNCTION distinta_base_elimina_alternativi();

-- ---------------------------------------------------------------------------
-- The job order's own copy of its bill of materials
-- ---------------------------------------------------------------------------

-- Phases; quantita and tempo_di_setup are stored in minutes (the save
-- multiplies the tree values by the activity unit's coefficient).
CREATE TABLE attivita_x_commessa (
    codice_commessa                             text    NOT NULL,
    fase                                        integer NOT NULL,
    codice_attivita                             text,
    descrizione_fase                            text,
    codice_magazzino                            text,
    codice_area                                 text,
    quantita                                    numeric DEFAULT 0,
    percentuale_uomo                            numeric DEFAULT 100,
    percentuale_sovrapposizione_fase_precedente numeric DEFAULT 0,
    codice_classe_risorsa                       text,
    flag_campionatura                           boolean DEFAULT false,
    istruzioni_attivita_x_distinta              text,
    tempo_di_setup                              numeric DEFAULT 0,
    percentuale_uomo_setup                      integer,
    quantita_minima_lavorabile                  numeric DEFAULT 0,
    quantita_minima_fase_successiva             numeric DEFAULT 0,
    flag_prevede_allestimento                   boolean DEFAULT false,
    codice_classe_risorsa_allestimento          text,
    carico_massimo_rt_default                   numeric,
    CONSTRAINT pk_attivita_x_commessa PRIMARY KEY (codice_commessa, fase),
    CONSTRAINT fk_attivita_x_commessa_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_attivita_x_commessa_codice_attivita ON attivita_x_commessa (codice_attivita);
CREATE INDEX ix_attivita_x_commessa_codice_magazzino ON attivita_x_commessa (codice_magazzino);
CREATE INDEX ix_attivita_x_commessa_classe ON attivita_x_commessa (codice_classe_risorsa);
CREATE INDEX ix_attivita_x_commessa_classe_allestimento ON attivita_x_commessa (codice_classe_risorsa_allestimento)
    WHERE codice_classe_risorsa_allestimento IS NOT NULL;

-- Components; quantita is per unit of the job order's article, revision -1
-- or NULL = none; quantita_prelevata and quantita_utilizzata are kept by
-- picking and recording.
CREATE TABLE articoli_x_commessa (
    codice_commessa             text    NOT NULL,
    fase                        integer NOT NULL,
    codice_articolo             text    NOT NULL,
    revisione_articolo          integer DEFAULT -1,
    id_sequenza_articolo        integer DEFAULT 1,
    quantita                    numeric DEFAULT 0,
    quantita_sfrido             numeric DEFAULT 0,
    quantita_prelevata          numeric DEFAULT 0,
    quantita_utilizzata         numeric DEFAULT 0,
    magazzino_destinazione      text,
    gruppo_funzionale           text,
    posizioni                   text,
    note                        text,
    codice_articolo_preformato  text,
    CONSTRAINT fk_articoli_x_commessa_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_articoli_x_commessa_commessa_fase ON articoli_x_commessa (codice_commessa, fase, codice_articolo);
CREATE INDEX ix_articoli_x_commessa_codice_articolo ON articoli_x_commessa (codice_articolo, revisione_articolo);

CREATE TABLE articoli_x_commessa_alternativi (
    codice_commessa                 text    NOT NULL,
    fase                            integer NOT NULL,
    codice_articolo                 text    NOT NULL,
    revisione_articolo              integer NOT NULL DEFAULT -1,
    codice_articolo_alternativo     text    NOT NULL,
    revisione_articolo_alternativo  integer NOT NULL DEFAULT -1,
    quantita_articolo_alternativo   numeric,
    CONSTRAINT pk_articoli_x_commessa_alternativi PRIMARY KEY
        (codice_commessa, fase, codice_articolo, revisione_articolo, codice_articolo_alternativo, revisione_articolo_alternativo),
    CONSTRAINT fk_articoli_x_commessa_alternativi_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_articoli_x_commessa_alternativi_alternativo ON articoli_x_commessa_alternativi (codice_articolo_alternativo);

CREATE TABLE attributi_articoli_commessa_valori (
    codice_commessa         text    NOT NULL,
    fase                    integer NOT NULL,
    codice_articolo         text    NOT NULL,
    revisione_articolo      integer,
    id_sequenza_articolo    integer,
    codice_attributo        text    NOT NULL,
    valore_attributo        text,
    CONSTRAINT fk_attributi_articoli_commessa_valori_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_attributi_articoli_commessa_valori_riga ON attributi_articoli_commessa_valori
    (codice_commessa, fase, codice_articolo, codice_attributo);
CREATE INDEX ix_attributi_articoli_commessa_valori_attributo ON attributi_articoli_commessa_valori (codice_attributo);

CREATE TABLE info_richieste_x_commessa (
    codice_commessa text    NOT NULL,
    fase            integer NOT NULL,
    codice_info     text    NOT NULL,
    CONSTRAINT pk_info_richieste_x_commessa PRIMARY KEY (codice_commessa, fase, codice_info),
    CONSTRAINT fk_info_richieste_x_commessa_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_info_richieste_x_commessa_codice_info ON info_richieste_x_commessa (codice_info);

CREATE TABLE allegati_x_commessa (
    codice_commessa     text    NOT NULL,
    id_file             integer NOT NULL,
    allegato_interno    boolean DEFAULT false,
    provenienza         text,
    CONSTRAINT pk_allegati_x_commessa PRIMARY KEY (codice_commessa, id_file),
    CONSTRAINT fk_allegati_x_commessa_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_commessa_id_file ON allegati_x_commessa (id_file);

-- Same rule as for the article BOM: the job-order save deletes components
-- and phases and inserts them again together with links and alternatives.
CREATE FUNCTION commessa_elimina_dati_fase() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM public.info_richieste_x_commessa       WHERE codice_commessa = OLD.codice_commessa AND fase = OLD.fase;
    DELETE FROM public.articoli_x_commessa_alternativi WHERE codice_commessa = OLD.codice_commessa AND fase = OLD.fase;
    RETURN OLD;
END;
$$;
CREATE TRIGGER tr_attivita_x_commessa_elimina_dati_fase AFTER DELETE ON attivita_x_commessa
    FOR EACH ROW EXECUTE FUNCTION commessa_elimina_dati_fase();

CREATE FUNCTION commessa_elimina_alternativi() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM public.articoli_x_commessa_alternativi a
     WHERE a.codice_commessa = OLD.codice_commessa
       AND a.fase = OLD.fase
       AND a.codice_articolo = OLD.codice_articolo
       AND a.revisione_articolo = coalesce(OLD.revisione_articolo, -1)
       AND NOT EXISTS (SELECT 1
                         FROM public.articoli_x_commessa c
                        WHERE c.codice_commessa = OLD.codice_commessa
                          AND c.fase = OLD.fase
                          AND c.codice_articolo = OLD.codice_articolo
                          AND coalesce(c.revisione_articolo, -1) = coalesce(OLD.revisione_articolo, -1));
    RETURN OLD;
END;
$$;
CREATE TRIGGER tr_articoli_x_commessa_elimina_alternativi AFTER DELETE ON articoli_x_commessa
    FOR EACH ROW EXECUTE FUNCTION commessa_elimina_alternativi();

-- Actual costs per job order, filled by acq.calcolo_costi_commessa.
CREATE TABLE valorizzazione_attivita_x_commessa (
    codice_commessa text    NOT NULL,
    costo_mo        numeric,
    costo_mp        numeric,
    costo_ohv       numeric,
    costo_ohf       numeric,
    CONSTRAINT fk_valorizzazione_attivita_x_commessa_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_valorizzazione_attivita_x_commessa_commessa ON valorizzazione_attivita_x_commessa (codice_commessa);

-- ---------------------------------------------------------------------------
-- Internal orders
-- ---------------------------------------------------------------------------

-- id from the never-restarting counter "id_ordine_interno" (get_next_id, year 0).
CREATE TABLE ordini_interni (
    id_ordine_interno   integer     NOT NULL,
    descrizione_ordine  text,
    data_inizio_periodo timestamp   DEFAULT now(),
    data_fine_periodo   timestamp   DEFAULT now(),
    CONSTRAINT pk_ordini_interni PRIMARY KEY (id_ordine_interno)
);

CREATE TABLE ordini_interni_righe (
    id_ordine_interno       integer NOT NULL,
    numero_riga             integer NOT NULL,
    codice_articolo         text,
    revisione_articolo      integer,
    descrizione_articolo    text,
    codice_unita_misura     text,
    quantita                numeric,
    data_termine            date,
    pianificato             boolean NOT NULL DEFAULT false,
    magazzino_destinazione  text,
    CONSTRAINT pk_ordini_interni_righe PRIMARY KEY (id_ordine_interno, numero_riga),
    CONSTRAINT fk_ordini_interni_righe_ordine FOREIGN KEY (id_ordine_interno)
        REFERENCES ordini_interni (id_ordine_interno) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_ordini_interni_righe_codice_articolo ON ordini_interni_righe (codice_articolo);

-- ---------------------------------------------------------------------------
-- Planning links
-- ---------------------------------------------------------------------------

-- Planning ids: the counter "id_ppp" (year 0) and nextval of this sequence
-- share it (get_next_id draws from public.id_ppp_seq when it exists). The
-- job-order window sets it to the highest id in use after every save.
CREATE SEQUENCE id_ppp_seq;

-- One row per job order and served order line of a planning; all rows of a
-- planning share id_ppp. Level 0 = the job order that makes the ordered
-- article; the planning's head row has no job order and no level. Rows are
-- addressed by their column values (NULL-safe), so there is no key.
-- A job order's rows go with it; the reference to commesse is checked at
-- commit, since the job-order window may write a row under the placeholder
-- code before renaming it in the same transaction.
CREATE TABLE legami_pianificazione (
    id_ppp              integer,
    codice_commessa     text,
    codice_articolo     text,
    id_ordine_cliente   integer,
    numero_riga         integer,
    id_ordine_interno   integer,
    id_ordine_fornitore integer,
    -- no default: the planning's head row has no level
    livello_legame      integer,
    quantita_legame     numeric,
    legame_prodotti     boolean DEFAULT false,
    CONSTRAINT fk_legami_pianificazione_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE CASCADE
        DEFERRABLE INITIALLY DEFERRED,
    CONSTRAINT fk_legami_pianificazione_ordine_interno FOREIGN KEY (id_ordine_interno)
        REFERENCES ordini_interni (id_ordine_interno) ON UPDATE CASCADE ON DELETE RESTRICT
);
CREATE INDEX ix_legami_pianificazione_id_ppp ON legami_pianificazione (id_ppp);
CREATE INDEX ix_legami_pianificazione_commessa ON legami_pianificazione (codice_commessa);
CREATE INDEX ix_legami_pianificazione_ordine_cliente ON legami_pianificazione (id_ordine_cliente, numero_riga)
    WHERE id_ordine_cliente IS NOT NULL;
CREATE INDEX ix_legami_pianificazione_ordine_interno ON legami_pianificazione (id_ordine_interno, numero_riga)
    WHERE id_ordine_interno IS NOT NULL;
CREATE INDEX ix_legami_pianificazione_ordine_fornitore ON legami_pianificazione (id_ordine_fornitore)
    WHERE id_ordine_fornitore IS NOT NULL;
CREATE INDEX ix_legami_pianificazione_codice_articolo ON legami_pianificazione (codice_articolo)
    WHERE codice_articolo IS NOT NULL;

-- The customer-order lines a job order is made for: its own links that name
-- an order line, and, for a job order of a sub-assembly, the lines of the
-- level-0 links of its planning.
CREATE VIEW commesse_x_ordini_cliente AS
    SELECT l.codice_commessa, l.id_ordine_cliente, l.numero_riga
      FROM legami_pianificazione l
     WHERE l.codice_commessa IS NOT NULL
       AND l.id_ordine_cliente IS NOT NULL
    UNION
    SELECT l.codice_commessa, o.id_ordine_cliente, o.numero_riga
      FROM legami_pianificazione l
      JOIN legami_pianificazione o ON o.id_ppp = l.id_ppp
     WHERE l.codice_commessa IS NOT NULL
       AND o.livello_legame = 0
       AND o.id_ordine_cliente IS NOT NULL;

-- ---------------------------------------------------------------------------
-- Serial groups
-- ---------------------------------------------------------------------------

-- sn.serial_group: one number per group of serial numbers bundled together.
CREATE SEQUENCE id_serial_group;

-- ---------------------------------------------------------------------------
-- Fixed rows: texts shown for the constraints above
-- ---------------------------------------------------------------------------

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_commesse"', 'Codice commessa già esistente'),
    ('"ck_commesse_codice"', 'Codice commessa mancante'),
    ('null value in column "codice_articolo" of relation "commesse"', 'Inserire il Codice Articolo da Produrre'),
    ('"pk_categorie_lavorazioni_x_commessa"', 'Tipologia di lavorazione già presente nella commessa'),
    ('"pk_bolle_di_lavoro"', 'Codice bolla di lavoro già esistente'),
    ('"ck_bolle_di_lavoro_codice"', 'Codice bolla di lavoro mancante'),
    ('"fk_bolle_di_lavoro_commessa"', 'Impossibile eliminare: la commessa ha ancora bolle di lavoro (eliminare prima gli staccati), oppure commessa inesistente'),
    ('"pk_attivita_x_distinta_base"', 'Fase già presente in distinta base'),
    ('"pk_articoli_x_distinta_base_alternativi"', 'Articolo alternativo già presente per il componente della distinta base'),
    ('"pk_attributi_articoli_distinta_base"', 'Attributo già presente tra gli attributi della distinta base'),
    ('"pk_categorie_lavorazioni_x_distinta"', 'Tipologia di lavorazione già presente nella distinta base'),
    ('"pk_info_richieste_x_distinta"', 'Dato di processo già richiesto alla fase della distinta base'),
    ('"pk_allegati_x_distinta_base"', 'Allegato già collegato alla distinta base'),
    ('"pk_allegati_x_fase_distinta_base"', 'Allegato già collegato alla fase della distinta base'),
    ('"pk_attivita_x_commessa"', 'Fase già presente nella distinta della commessa'),
    ('"fk_attivita_x_commessa_commessa"', 'Commessa inesistente: impossibile registrare le fasi della distinta'),
    ('"fk_articoli_x_commessa_commessa"', 'Commessa inesistente: impossibile registrare gli articoli della distinta'),
    ('"pk_articoli_x_commessa_alternativi"', 'Articolo alternativo già presente per il componente della commessa'),
    ('"fk_articoli_x_commessa_alternativi_commessa"', 'Commessa inesistente: impossibile registrare gli articoli alternativi'),
    ('"fk_attributi_articoli_commessa_valori_commessa"', 'Commessa inesistente: impossibile registrare gli attributi degli articoli'),
    ('"pk_info_richieste_x_commessa"', 'Dato di processo già richiesto alla fase della commessa'),
    ('"fk_info_richieste_x_commessa_commessa"', 'Commessa inesistente: impossibile registrare i dati di processo'),
    ('"pk_allegati_x_commessa"', 'Allegato già collegato alla commessa'),
    ('"fk_allegati_x_commessa_commessa"', 'Commessa inesistente: impossibile collegare l''allegato'),
    ('"fk_valorizzazione_attivita_x_commessa_commessa"', 'Commessa inesistente: impossibile registrare la valorizzazione'),
    ('"pk_ordini_interni"', 'Ordine interno già esistente'),
    ('"pk_ordini_interni_righe"', 'Riga già presente nell''ordine interno'),
    ('"fk_ordini_interni_righe_ordine"', 'Ordine interno inesistente: impossibile registrare la riga'),
    ('"fk_legami_pianificazione_commessa"', 'Commessa inesistente: impossibile registrare il legame di pianificazione'),
    ('"fk_legami_pianificazione_ordine_interno"', 'Impossibile eliminare: l''ordine interno è ancora legato a una pianificazione, oppure ordine interno inesistente');

INSERT INTO db_info (versione) VALUES ('0.0.005');
