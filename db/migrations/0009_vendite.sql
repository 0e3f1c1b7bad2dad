-- 0009_vendite.sql — customer offers and orders.
--
-- Holds: customer offers with their revisions and rows (offerte_clienti,
-- offerte_clienti_righe) and attachment links; the project feasibility
-- requests that an offer row may ask for (qualita_fattibilita_progetto) with
-- their attachment links; customer orders with their lines, the attribute
-- values of the lines and the attachment links (ordini_clienti,
-- ordini_clienti_righe, ordini_clienti_righe_attributi_valori,
-- allegati_x_ordini_clienti); the view ordini_clienti_righe_raggruppate read
-- by the outgoing delivery notes; the sequence id_progetto_seq that the
-- counter "id_progetto" draws from.
--
-- An offer is identified by (id_offerta, revisione_offerta): every revision is
-- a header row of its own with its own rows and links, which go with it when
-- the revision is deleted. Order lines go with their order. References to
-- master data and to documents of other files (delivery notes, invoices) are
-- declared by the cross-file script once every table exists.
--
-- Not here (later work): the trigger of ordini_clienti_righe that recomputes
-- `provvigione` from `percentuale_provvigioni` on every update (respecting
-- `blocca_provvigione`), and the server functions of these subsystems
-- (get_attributi_riga_ordine_stringa, clona_ordine_cliente, ...).

-- ---------------------------------------------------------------------------
-- Key generation kept in step with explicitly written keys
-- ---------------------------------------------------------------------------

-- After a row is written with an explicit key, moves the sequences named in
-- TG_ARGV[1..] past that key, so that a later nextval (or get_next_id, which
-- draws from public.<counter>_seq) cannot hand the same number out again.
-- TG_ARGV[0] is the key column. Rows whose key came from the sequence itself
-- take the fast path and lock nothing.
-- 0011_fatturazione.sql uses it too.
CREATE OR REPLACE FUNCTION allinea_sequenza_chiave() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    v_id        bigint := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint;
    v_sequenza  regclass;
    v_prossimo  bigint;
    i           integer;
BEGIN
    IF v_id IS NULL THEN
        RETURN NULL;
    END IF;
    FOR i IN 1 .. TG_NARGS - 1 LOOP
        v_sequenza := TG_ARGV[i]::regclass;
        EXECUTE format('SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM %s', v_sequenza)
           INTO v_prossimo;
        IF v_id >= v_prossimo THEN
            -- Serialise the writers that move this sequence, so that a lower
            -- setval cannot overtake a higher one.
            PERFORM pg_advisory_xact_lock(1936028483, v_sequenza::oid::integer);
            EXECUTE format('SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM %s', v_sequenza)
               INTO v_prossimo;
            IF v_id >= v_prossimo THEN
                PERFORM setval(v_sequenza, v_id, true);
            END IF;
        END IF;
    END LOOP;
    RETURN NULL;
END;
$$;

-- ---------------------------------------------------------------------------
-- Customer offers
-- ---------------------------------------------------------------------------

-- One row per offer revision. id_offerta comes from the yearly counter
-- "id_offerta_cliente" (year of the offer date); revisions count from 0.
CREATE TABLE offerte_clienti (
    id_offerta              integer     NOT NULL,
    revisione_offerta       integer     NOT NULL DEFAULT 0,
    codice_soggetto         text,
    data_offerta            date        DEFAULT current_date,
    data_validita           date,
    descrizione             text,
    note                    text,
    tempi_consegna          text,
    esecuzione_trasporto    text,
    termini_pagamento       text,
    modalita_pagamento      text,
    referente               text,
    relatore_offerta        text,
    -- "IN PREPARAZIONE" or "APERTO"
    stato                   text        DEFAULT 'IN PREPARAZIONE',
    imballo_incluso         boolean     DEFAULT false,
    codice_trasporto        text,
    vs_riferimento          text,
    rifiutata               boolean     DEFAULT false,
    id_progetto             integer,
    trasformata_in_ordine   boolean     DEFAULT false,
    CONSTRAINT pk_offerte_clienti PRIMARY KEY (id_offerta, revisione_offerta),
    CONSTRAINT ck_offerte_clienti_revisione CHECK (revisione_offerta >= 0)
);
CREATE INDEX ix_offerte_clienti_codice_soggetto ON offerte_clienti (codice_soggetto);
CREATE INDEX ix_offerte_clienti_data_offerta ON offerte_clienti (data_offerta);

-- Rows of one revision, numbered 1..n at every save (the save deletes and
-- re-inserts them). trasformata_in_ordine is set by the customer order that
-- took the row, fattibile by the feasibility register.
CREATE TABLE offerte_clienti_righe (
    id_offerta                      integer     NOT NULL,
    revisione_offerta               integer     NOT NULL,
    numero_riga                     integer     NOT NULL,
    data_inserimento                timestamp   NOT NULL DEFAULT now(),
    codice_articolo                 text,
    revisione_articolo              integer,
    descrizione_riga                text,
    codice_unita_misura             text,
    quantita                        numeric,
    prezzo_unitario                 numeric,
    sconto_1                        numeric     DEFAULT 0,
    sconto_2                        numeric     DEFAULT 0,
    sconto_3                        numeric     DEFAULT 0,
    sconto_4                        numeric     DEFAULT 0,
    data_consegna_prevista          date,
    trasformata_in_ordine           boolean     NOT NULL DEFAULT false,
    parere_fattibilita_necessario   boolean     NOT NULL DEFAULT false,
    fattibile                       boolean     NOT NULL DEFAULT false,
    annullata                       boolean     DEFAULT false,
    CONSTRAINT pk_offerte_clienti_righe PRIMARY KEY (id_offerta, revisione_offerta, numero_riga),
    CONSTRAINT fk_offerte_clienti_righe_offerta FOREIGN KEY (id_offerta, revisione_offerta)
        REFERENCES offerte_clienti (id_offerta, revisione_offerta) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_offerte_clienti_righe_codice_articolo ON offerte_clienti_righe (codice_articolo);

-- Column order is part of the interface: the revision copy inserts by
-- position (id_offerta, id_file, revisione_offerta, annullata,
-- allegato_interno, provenienza).
CREATE TABLE allegati_x_offerte_clienti (
    id_offerta          integer     NOT NULL,
    id_file             integer     NOT NULL,
    revisione_offerta   integer     NOT NULL,
    annullata           boolean     DEFAULT false,
    allegato_interno    boolean     NOT NULL DEFAULT false,
    -- 1 incoming document, -1 outgoing document, 0 neither
    provenienza         integer     DEFAULT 0,
    CONSTRAINT pk_allegati_x_offerte_clienti PRIMARY KEY (id_offerta, revisione_offerta, id_file),
    CONSTRAINT fk_allegati_x_offerte_clienti_offerta FOREIGN KEY (id_offerta, revisione_offerta)
        REFERENCES offerte_clienti (id_offerta, revisione_offerta) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_offerte_clienti_id_file ON allegati_x_offerte_clienti (id_file);

-- ---------------------------------------------------------------------------
-- Project feasibility requests
-- ---------------------------------------------------------------------------

-- The feasibility window draws its numbers through get_next_id('id_progetto',
-- 0), which takes them from this sequence; the offer revision copy writes
-- "highest id_progetto + k" itself, and the trigger below moves the sequence
-- past such keys so that the two never collide.
CREATE SEQUENCE id_progetto_seq;

-- A request stands alone (id_offerta_prov 0, esiste_offerta_prov false) or
-- comes from one offer row; it is not a reference to offerte_clienti because
-- standalone requests carry 0 there and a revision copy duplicates the
-- requests of the source revision. Deleting an offer revision leaves its
-- requests in place.
CREATE TABLE qualita_fattibilita_progetto (
    id_progetto                 integer     NOT NULL DEFAULT nextval('id_progetto_seq'),
    -- text, not 50 characters: for a request from an offer row it is the
    -- article code, " - " and the row's whole description
    nome_prodotto               text,
    riferimento                 text,
    oggetto                     text,
    obiettivi                   text,
    requisiti                   text,
    codice_soggetto             text        NOT NULL,
    utente_richiesta            integer     NOT NULL,
    data_richiesta              timestamp,
    utente_parere_tecnico       integer     NOT NULL,
    data_parere_tecnico         timestamp,
    parere_tecnico              text,
    -- "NO", "SCARSA", "BUONA", "ELEVATA" or empty
    fattibilita                 text,
    tempi_studio                integer,
    tempi_realizzazione         integer,
    costo_progettazione         numeric,
    costo_manodopera            numeric,
    costo_materie_prime         numeric,
    esiste_offerta_prov         boolean     NOT NULL DEFAULT false,
    id_offerta_prov             integer     DEFAULT 0,
    numero_riga_offerta_prov    integer     DEFAULT 0,
    revisione_offerta_prov      integer     DEFAULT 0,
    CONSTRAINT pk_qualita_fattibilita_progetto PRIMARY KEY (id_progetto)
);
ALTER SEQUENCE id_progetto_seq OWNED BY qualita_fattibilita_progetto.id_progetto;
CREATE INDEX ix_qualita_fattibilita_progetto_offerta ON qualita_fattibilita_progetto (id_offerta_prov, revisione_offerta_prov, numero_riga_offerta_prov);
CREATE INDEX ix_qualita_fattibilita_progetto_codice_soggetto ON qualita_fattibilita_progetto (codice_soggetto);
CREATE INDEX ix_qualita_fattibilita_progetto_utente_richiesta ON qualita_fattibilita_progetto (utente_richiesta);
CREATE INDEX ix_qualita_fattibilita_progetto_utente_parere ON qualita_fattibilita_progetto (utente_parere_tecnico);

CREATE TRIGGER tr_qualita_fattibilita_progetto_sequenza
    AFTER INSERT OR UPDATE OF id_progetto ON qualita_fattibilita_progetto
    FOR EACH ROW EXECUTE FUNCTION allinea_sequenza_chiave('id_progetto', 'public.id_progetto_seq');

CREATE TABLE allegati_x_fattibilita_progetto (
    id_progetto         integer     NOT NULL,
    id_file             integer     NOT NULL,
    allegato_interno    boolean     NOT NULL DEFAULT false,
    provenienza         integer     DEFAULT 0,
    CONSTRAINT pk_allegati_x_fattibilita_progetto PRIMARY KEY (id_progetto, id_file),
    CONSTRAINT fk_allegati_x_fattibilita_progetto_progetto FOREIGN KEY (id_progetto)
        REFERENCES qualita_fattibilita_progetto (id_progetto) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_fattibilita_progetto_id_file ON allegati_x_fattibilita_progetto (id_file);

-- ---------------------------------------------------------------------------
-- Customer orders
-- ---------------------------------------------------------------------------

-- id_ordine_cliente comes from the yearly counter "id_ordine_cliente"
-- (year * 100000 + progressive); "999999999" is only the unsaved placeholder.
CREATE TABLE ordini_clienti (
    id_ordine_cliente               integer     NOT NULL,
    data_ordine                     date        DEFAULT current_date,
    data_consegna_prevista          date,
    codice_soggetto                 text,
    riferimento_cliente             text,
    referente                       text,
    relatore_ordine                 text,
    codice_causale                  text,
    codice_agente                   text,
    riferimento_agente              text,
    descrizione                     text,
    note                            text,
    termini_pagamento               text,
    modalita_pagamento              text,
    -- empty, "Incluso" or "Escluso"
    esecuzione_trasporto            text,
    codice_vettore                  text,
    codice_soggetto_destinazione    text,
    seriale_indirizzo_destinazione  integer,
    acconto_percentuale             numeric     DEFAULT 0,
    acconto_valore                  numeric     DEFAULT 0,
    qac_percentuale                 numeric     DEFAULT 0,
    qac_valore                      numeric     DEFAULT 0,
    -- 1 "Proporzionale", 2 "A saldo"; anything else: no deposit recall
    richiamo_acconto                integer,
    flag_ordine_cliente_confermato  boolean     DEFAULT true,
    flag_vincolo_di_magazzino       boolean     DEFAULT false,
    scadenza                        date,
    imballo_incluso                 boolean     DEFAULT false,
    id_offerta                      integer,
    revisione_offerta               integer,
    -- the order was generated by an outgoing delivery note
    generato_da_ddt                 boolean     NOT NULL DEFAULT false,
    CONSTRAINT pk_ordini_clienti PRIMARY KEY (id_ordine_cliente)
);
CREATE INDEX ix_ordini_clienti_codice_soggetto ON ordini_clienti (codice_soggetto);
CREATE INDEX ix_ordini_clienti_data_ordine ON ordini_clienti (data_ordine);
CREATE INDEX ix_ordini_clienti_codice_causale ON ordini_clienti (codice_causale);
CREATE INDEX ix_ordini_clienti_codice_agente ON ordini_clienti (codice_agente);
CREATE INDEX ix_ordini_clienti_codice_vettore ON ordini_clienti (codice_vettore);
CREATE INDEX ix_ordini_clienti_soggetto_destinazione ON ordini_clienti (codice_soggetto_destinazione);
CREATE INDEX ix_ordini_clienti_offerta ON ordini_clienti (id_offerta, revisione_offerta);

-- Lines. rif_riga is the number the line was first entered as: lines split
-- off by partial fulfilment keep it, and the line attributes and planning
-- links hang on it.
CREATE TABLE ordini_clienti_righe (
    id_ordine_cliente               integer     NOT NULL,
    numero_riga                     integer     NOT NULL,
    rif_riga                        integer,
    codice_articolo                 text,
    revisione_articolo              integer,
    descrizione_riga                text,
    codice_unita_misura             text,
    quantita                        numeric,
    prezzo_unitario                 numeric,
    sconto_1                        numeric     DEFAULT 0,
    sconto_2                        numeric     DEFAULT 0,
    sconto_3                        numeric     DEFAULT 0,
    sconto_4                        numeric     DEFAULT 0,
    percentuale_provvigioni         numeric     DEFAULT 0,
    provvigione                     numeric     DEFAULT 0,
    blocca_provvigione              boolean     NOT NULL DEFAULT false,
    data_consegna_prevista          date,
    data_spedizione_prevista        date,
    stato_riga                      integer     NOT NULL DEFAULT 0,
    data_inserimento                timestamp   NOT NULL DEFAULT now(),
    -- when the line last changed state (fulfilment date for fulfilled lines)
    data_operazione                 timestamp,
    id_offerta                      integer,
    revisione_offerta               integer,
    riga_offerta                    integer,
    descrizione_aggiuntiva_fattura  text,
    -- numero_riga of the line of the same order this line is fulfilled with
    numero_riga_dipendenza_evasione integer,
    id_ddt_uscita                   integer,
    riga_ddt_uscita                 integer,
    id_fattura_vendita              integer,
    id_progetto                     integer,
    codice_magazzino                text,
    codice_iva                      text,
    generato_da_ddt                 boolean     DEFAULT false,
    CONSTRAINT pk_ordini_clienti_righe PRIMARY KEY (id_ordine_cliente, numero_riga),
    -- 0 to be fulfilled ("Da Evadere"), 1 fulfilled, 2 cancelled
    -- ("Annullate"), 3 to be confirmed, 4 shown as cancelled, 6 forecast
    -- ("Previsionale"), 9 open (counted with 0). 1 is the only "fulfilled"
    -- state: shipping, the fulfilment workbench and "Considera Evaso" write
    -- it and invoicing bills state-1 lines.
    CONSTRAINT ck_ordini_clienti_righe_stato CHECK (stato_riga IN (0, 1, 2, 3, 4, 6, 9)),
    CONSTRAINT fk_ordini_clienti_righe_ordine FOREIGN KEY (id_ordine_cliente)
        REFERENCES ordini_clienti (id_ordine_cliente) ON UPDATE CASCADE ON DELETE CASCADE
);
COMMENT ON COLUMN ordini_clienti_righe.stato_riga IS
    '0 da evadere, 1 evasa, 2 annullata, 3 da confermare, 4 mostrata come annullata, 6 previsionale, 9 aperta (conteggiata con 0)';
CREATE INDEX ix_ordini_clienti_righe_stato ON ordini_clienti_righe (stato_riga, data_consegna_prevista);
CREATE INDEX ix_ordini_clienti_righe_rif_riga ON ordini_clienti_righe (id_ordine_cliente, rif_riga);
CREATE INDEX ix_ordini_clienti_righe_codice_articolo ON ordini_clienti_righe (codice_articolo, revisione_articolo);
CREATE INDEX ix_ordini_clienti_righe_id_ddt_uscita ON ordini_clienti_righe (id_ddt_uscita);
CREATE INDEX ix_ordini_clienti_righe_id_fattura_vendita ON ordini_clienti_righe (id_fattura_vendita);
CREATE INDEX ix_ordini_clienti_righe_offerta ON ordini_clienti_righe (id_offerta, revisione_offerta);
CREATE INDEX ix_ordini_clienti_righe_data_operazione ON ordini_clienti_righe (data_operazione);

-- Attribute values of a line, by the line's rif_riga.
CREATE TABLE ordini_clienti_righe_attributi_valori (
    id_ordine_cliente   integer     NOT NULL,
    rif_riga            integer     NOT NULL,
    codice_attributo    text        NOT NULL,
    valore_attributo    text,
    CONSTRAINT pk_ordini_clienti_righe_attributi_valori PRIMARY KEY (id_ordine_cliente, rif_riga, codice_attributo),
    CONSTRAINT fk_ordini_clienti_righe_attributi_valori_ordine FOREIGN KEY (id_ordine_cliente)
        REFERENCES ordini_clienti (id_ordine_cliente) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_ordini_clienti_righe_attributi_valori_attributo ON ordini_clienti_righe_attributi_valori (codice_attributo);

CREATE TABLE allegati_x_ordini_clienti (
    id_ordine_cliente   integer     NOT NULL,
    id_file             integer     NOT NULL,
    allegato_interno    boolean     NOT NULL DEFAULT false,
    provenienza         integer     DEFAULT 0,
    CONSTRAINT pk_allegati_x_ordini_clienti PRIMARY KEY (id_ordine_cliente, id_file),
    CONSTRAINT fk_allegati_x_ordini_clienti_ordine FOREIGN KEY (id_ordine_cliente)
        REFERENCES ordini_clienti (id_ordine_cliente) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_allegati_x_ordini_clienti_id_file ON allegati_x_ordini_clienti (id_file);

-- Per order line, the columns the outgoing delivery note matches its working
-- rows against (order, line and the note that fulfilled the line).
CREATE VIEW ordini_clienti_righe_raggruppate AS
    SELECT id_ordine_cliente, numero_riga, id_ddt_uscita, quantita, codice_articolo, descrizione_riga
      FROM ordini_clienti_righe;

-- ---------------------------------------------------------------------------
-- Fixed rows: texts shown for the constraints above
-- ---------------------------------------------------------------------------

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_offerte_clienti"', 'Offerta già esistente con lo stesso numero e revisione'),
    ('"ck_offerte_clienti_revisione"', 'Revisione dell''offerta non valida'),
    ('"pk_offerte_clienti_righe"', 'Numero riga già esistente nella revisione dell''offerta'),
    ('"fk_offerte_clienti_righe_offerta"', 'Offerta inesistente: impossibile registrare la riga'),
    ('"pk_allegati_x_offerte_clienti"', 'Documento già allegato alla revisione dell''offerta'),
    ('"fk_allegati_x_offerte_clienti_offerta"', 'Offerta inesistente: salvare l''offerta prima di allegare un file'),
    ('"pk_qualita_fattibilita_progetto"', 'Numero richiesta di fattibilità già esistente'),
    ('null value in column "codice_soggetto" of relation "qualita_fattibilita_progetto"', 'Inserire il committente della richiesta di fattibilità'),
    ('null value in column "utente_richiesta" of relation "qualita_fattibilita_progetto"', 'Inserire l''autore della richiesta del parere'),
    ('null value in column "utente_parere_tecnico" of relation "qualita_fattibilita_progetto"', 'Inserire l''autore del parere tecnico'),
    ('"pk_allegati_x_fattibilita_progetto"', 'Documento già allegato alla richiesta di fattibilità'),
    ('"fk_allegati_x_fattibilita_progetto_progetto"', 'Richiesta di fattibilità inesistente: salvare la richiesta prima di allegare un file'),
    ('"pk_ordini_clienti"', 'Numero ordine cliente già esistente'),
    ('"pk_ordini_clienti_righe"', 'Numero riga già esistente nell''ordine cliente'),
    ('"ck_ordini_clienti_righe_stato"', 'Stato della riga d''ordine cliente non valido'),
    ('"fk_ordini_clienti_righe_ordine"', 'Ordine cliente inesistente: impossibile registrare la riga'),
    ('"pk_ordini_clienti_righe_attributi_valori"', 'Attributo già valorizzato per la riga d''ordine'),
    ('"fk_ordini_clienti_righe_attributi_valori_ordine"', 'Ordine cliente inesistente: impossibile registrare gli attributi della riga'),
    ('"pk_allegati_x_ordini_clienti"', 'Documento già allegato all''ordine cliente'),
    ('"fk_allegati_x_ordini_clienti_ordine"', 'Ordine cliente inesistente: salvare l''ordine prima di allegare un file');

INSERT INTO db_info (versione) VALUES ('0.0.009');
