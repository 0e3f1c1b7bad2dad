-- 0014_manutenzione.sql — plant maintenance.
--
-- Holds the maintenance definitions: manutenzioni_x_risorse_tecnologiche
-- links a maintenance article (an article of a class with
-- id_tipo_classe_articolo = 1, whose bill of materials is the task list) to
-- the machines it is carried out on, with the periodicity, the notice days
-- and the responsible person. Maintenance job orders, work tickets and
-- stock movements are rows of the job-order, shop-floor and stock tables;
-- the maintenance article code comes from the yearly counters
-- "id_manutenzione" and "id_manutenzione_str" of parametri_contatori.
-- References to articles, machines, units, stop causes and operators are
-- added by the relations file.

-- One row per maintenance and machine. The definitions window copies the
-- header values into every row of a maintenance, so all rows of one
-- maintenance carry the same periodicity (tipo_manutenzione "T" by time,
-- else by pieces; valore in codice_unita_misura "ORE", "GIO", "MES" or
-- "PZ"), notice days and responsible. Extraordinary maintenances
-- (manutenzione_straordinaria true) leave periodicity and responsible empty.
-- valore is numeric: the windows write whole numbers, planning rounds it.
CREATE TABLE manutenzioni_x_risorse_tecnologiche (
    codice_articolo             text        NOT NULL,
    codice_risorsa_tecnologica  text        NOT NULL,
    tipo_manutenzione           varchar(1)  DEFAULT 'T',
    codice_unita_misura         varchar(3),
    valore                      numeric,
    codice_sospensione          varchar(10),
    manutenzione_straordinaria  boolean     NOT NULL DEFAULT false,
    giorni_preavviso            integer     DEFAULT 1,
    id_operatore                integer,
    CONSTRAINT pk_manutenzioni_x_risorse_tecnologiche PRIMARY KEY (codice_articolo, codice_risorsa_tecnologica),
    CONSTRAINT ck_manutenzioni_x_risorse_tecnologiche_valore CHECK (valore IS NULL OR valore >= 0),
    CONSTRAINT ck_manutenzioni_x_risorse_tecnologiche_preavviso CHECK (giorni_preavviso IS NULL OR giorni_preavviso >= 0)
);
CREATE INDEX ix_manutenzioni_x_risorse_tecnologiche_risorsa ON manutenzioni_x_risorse_tecnologiche (codice_risorsa_tecnologica);
CREATE INDEX ix_manutenzioni_x_risorse_tecnologiche_id_operatore ON manutenzioni_x_risorse_tecnologiche (id_operatore);
CREATE INDEX ix_manutenzioni_x_risorse_tecnologiche_unita_misura ON manutenzioni_x_risorse_tecnologiche (codice_unita_misura);
CREATE INDEX ix_manutenzioni_x_risorse_tecnologiche_sospensione ON manutenzioni_x_risorse_tecnologiche (codice_sospensione);

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_manutenzioni_x_risorse_tecnologiche"', 'Risorsa già Associata alla Manutenzione'),
    ('null value in column "codice_risorsa_tecnologica" of relation "manutenzioni_x_risorse_tecnologiche"', 'Indicare la Risorsa Tecnologica Associata alla Manutenzione'),
    ('null value in column "codice_articolo" of relation "manutenzioni_x_risorse_tecnologiche"', 'Indicare il Codice della Manutenzione'),
    ('"ck_manutenzioni_x_risorse_tecnologiche_valore"', 'Periodicità della manutenzione non valida: non può essere negativa'),
    ('"ck_manutenzioni_x_risorse_tecnologiche_preavviso"', 'Giorni di preavviso non validi: non possono essere negativi');

INSERT INTO db_info (versione) VALUES ('0.0.014');
