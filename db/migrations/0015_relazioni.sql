-- 0015_relazioni.sql — relations between the tables of different subsystems.
--
-- Each subsystem's file declares the keys among its own tables; the foreign
-- keys that cross from one subsystem's tables to another's are gathered here,
-- once every table exists, with their indexes and the errori_db texts that
-- translate their violations.
--
-- Stock movements carry no foreign key at all (see 0006): the inventory and
-- the outgoing-DDT save switch off the triggers of movimenti_magazzino, which
-- PostgreSQL allows only while the table has no foreign-key triggers. The
-- movements of an outgoing DDT and of a direct sale go with their document
-- through triggers on the documents instead.

-- ===========================================================================
-- From the tables of 0002_core.sql
-- ===========================================================================
-- Foreign keys from the tables of 0002_core.sql to tables of other
-- migration files (0001_core, 0003_anagrafiche, 0004_risorse).
--
-- Needs: a unique key on documentazione_tipologia.codice_tipo_documento
-- (0003) and on risorse_tecnologiche.codice_risorsa_tecnologica (0004, the
-- primary key).
--
-- Not referenced on purpose: querybuilder_links.querybuilder_name and
-- lista_stampe.querybuilder_name (the query builder's export script deletes
-- and re-inserts a stored query, which a reference would refuse or cascade);
-- documentazione_file.nome_utente (machine programs are stored under a fixed
-- technical user name that is no program user); documentazione_file.
-- id_file_padre / id_file_respinto (written back as read, 0 possible).

-- The two document types the program itself writes: attachments (frame of
-- the core) and machine programs (article window). Other columns of
-- documentazione_tipologia keep their defaults.
INSERT INTO documentazione_tipologia (codice_tipo_documento, nome_tipo_documento) VALUES
    ('ALLEGATO ESTERNO', 'Allegato esterno'),
    ('PROGRAMMA MACCHINA', 'Programma macchina')
ON CONFLICT (codice_tipo_documento) DO NOTHING;

ALTER TABLE documentazione_file
    ADD CONSTRAINT fk_documentazione_file_tipo FOREIGN KEY (codice_tipo_documento)
        REFERENCES documentazione_tipologia (codice_tipo_documento) ON UPDATE CASCADE ON DELETE RESTRICT;
-- (documentazione_file.codice_tipo_documento is indexed by 0002.)

-- Roles belong to the program user: renamed and deleted with it.
ALTER TABLE documentazione_ruoli_utente
    ADD CONSTRAINT fk_documentazione_ruoli_utente_utente FOREIGN KEY (nome_utente)
        REFERENCES utenti_software (nome_utente) ON UPDATE CASCADE ON DELETE CASCADE;
-- (nome_utente is the primary key of documentazione_ruoli_utente.)

-- Commands queued and answered for a machine follow a change of its code;
-- a machine with commands cannot be deleted.
ALTER TABLE acq.comandi_per_risorsa_in_corso
    ADD CONSTRAINT fk_comandi_per_risorsa_in_corso_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE acq.comandi_per_risorsa_storico
    ADD CONSTRAINT fk_comandi_per_risorsa_storico_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;
-- (both columns lead an index created by 0002.)

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_documentazione_file_tipo"', 'Impossibile eliminare: la tipologia documento è ancora utilizzata da documenti, oppure tipologia documento inesistente'),
    ('"fk_documentazione_ruoli_utente_utente"', 'Utente inesistente in "Utenti Software": impossibile assegnargli ruoli documentali'),
    ('"fk_comandi_per_risorsa_in_corso_risorsa"', 'Impossibile eliminare: la risorsa tecnologica ha ancora comandi in corso, oppure risorsa tecnologica inesistente'),
    ('"fk_comandi_per_risorsa_storico_risorsa"', 'Impossibile eliminare: la risorsa tecnologica ha uno storico comandi, oppure risorsa tecnologica inesistente');

-- ===========================================================================
-- From the tables of 0003_anagrafiche.sql
-- ===========================================================================
-- Foreign keys between the master-data tables of 0003_anagrafiche.sql and
-- tables of other migration files: from 0003 to 0001 (subjects, VAT codes),
-- 0002 (documents) and 0004 (machines, activities), and from the 0001 tables
-- that belong to master data (clienti_fornitori, parametri_aziendali,
-- codici_iva) to the lookup tables of 0003.
--
-- Needs the primary keys clienti_fornitori.codice_soggetto and
-- codici_iva.codice_iva (0001), documentazione_file.id_file (0002),
-- risorse_tecnologiche.codice_risorsa_tecnologica and attivita.codice_attivita
-- (0004).
--
-- Deliberately without a reference:
--   * etichette_x_articolo.querybuilder_name, articoli.tipo_etichetta_uscita
--     (the query builder's export script deletes and re-inserts a stored
--     query, which a reference would refuse or cascade);
--   * clienti_fornitori.codice_listino (a list code without revision: the
--     key of listini is code and revision);
--   * clienti_fornitori_contatti.seriale_indirizzi (the windows rewrite sites
--     and contacts in turn; a contact may have no site);
--   * attrezzature_x_prodotto / programmi_macchina_x_prodotto (id_distinta,
--     fase) -> the BOM phases (the BOM editor deletes and re-inserts phases,
--     keeping these rows aside meanwhile);
--   * articoli.codice_articolo_sfrido, codice_unita_misura_sfrido,
--     codice_variante (optional texts that may be left empty);
--   * qualita_valutazione_fornitori.responsabile_qualificazione (a user name,
--     written empty for a new evaluation).

-- ---------------------------------------------------------------------------
-- Master-data tables to the subject registry and the VAT codes (0001)
-- ---------------------------------------------------------------------------

-- The owner of an article: a subject with articles cannot be deleted.
ALTER TABLE articoli
    ADD CONSTRAINT fk_articoli_proprietario FOREIGN KEY (proprietario_articolo)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE articoli
    ADD CONSTRAINT fk_articoli_iva FOREIGN KEY (codice_iva)
        REFERENCES codici_iva (codice_iva) ON UPDATE CASCADE ON DELETE RESTRICT;
-- (articoli.proprietario_articolo and codice_iva are indexed by 0003.)

-- What belongs to a subject goes with it: its supplier articles (and with
-- them their price breaks), report codes per article, contacts, attachment
-- links, quality evaluations and quality documents. Documents, orders and
-- movements of other files refuse the delete of a subject.
ALTER TABLE articoli_x_fornitore
    ADD CONSTRAINT fk_articoli_x_fornitore_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE articoli_x_cliente
    ADD CONSTRAINT fk_articoli_x_cliente_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE clienti_fornitori_contatti
    ADD CONSTRAINT fk_clienti_fornitori_contatti_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE allegati_x_clienti
    ADD CONSTRAINT fk_allegati_x_clienti_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE allegati_x_fornitori
    ADD CONSTRAINT fk_allegati_x_fornitori_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE qualita_valutazione_fornitori
    ADD CONSTRAINT fk_qualita_valutazione_fornitori_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE qualita_fornitori_documentazione_qualificazione
    ADD CONSTRAINT fk_qualita_fornitori_documentazione_qualificazione_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE CASCADE;
-- (each codice_soggetto above is indexed by 0003: its own index or the
-- first column of a key.)

-- ---------------------------------------------------------------------------
-- The subject registry, the company parameters and the VAT codes (0001) to
-- the lookup tables of master data (0003)
-- ---------------------------------------------------------------------------

-- An agent, category, municipality or payment condition that customers or
-- suppliers still use cannot be deleted; a change of code is carried along.
ALTER TABLE clienti_fornitori
    ADD CONSTRAINT fk_clienti_fornitori_agente FOREIGN KEY (codice_agente)
        REFERENCES agenti (codice_agente) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE clienti_fornitori
    ADD CONSTRAINT fk_clienti_fornitori_categoria_cliente FOREIGN KEY (codice_categoria_cliente)
        REFERENCES categorie_clienti (codice_categoria_cliente) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE clienti_fornitori
    ADD CONSTRAINT fk_clienti_fornitori_comune FOREIGN KEY (codice_istat_comune)
        REFERENCES aree_geografiche (codice_istat_comune) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE clienti_fornitori
    ADD CONSTRAINT fk_clienti_fornitori_modalita_pagamento FOREIGN KEY (codice_modalita_pagamento)
        REFERENCES modalita_pagamenti (codice_modalita_pagamento) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE clienti_fornitori
    ADD CONSTRAINT fk_clienti_fornitori_termine_pagamento FOREIGN KEY (codice_termine_pagamento)
        REFERENCES termini_pagamento (codice_termine_pagamento) ON UPDATE CASCADE ON DELETE RESTRICT;
CREATE INDEX ix_clienti_fornitori_codice_agente ON clienti_fornitori (codice_agente);
CREATE INDEX ix_clienti_fornitori_codice_categoria_cliente ON clienti_fornitori (codice_categoria_cliente);
CREATE INDEX ix_clienti_fornitori_codice_istat_comune ON clienti_fornitori (codice_istat_comune);
CREATE INDEX ix_clienti_fornitori_codice_modalita_pagamento ON clienti_fornitori (codice_modalita_pagamento);
CREATE INDEX ix_clienti_fornitori_codice_termine_pagamento ON clienti_fornitori (codice_termine_pagamento);

ALTER TABLE parametri_aziendali
    ADD CONSTRAINT fk_parametri_aziendali_regime_fiscale FOREIGN KEY (codice_regime_fiscale)
        REFERENCES fe_regimi_fiscali (codice_regime_fiscale) ON UPDATE CASCADE ON DELETE RESTRICT;
-- (parametri_aziendali holds one row: no index.)

ALTER TABLE codici_iva
    ADD CONSTRAINT fk_codici_iva_natura FOREIGN KEY (codice_fe)
        REFERENCES fe_nature_iva (codice_natura) ON UPDATE CASCADE ON DELETE RESTRICT;
CREATE INDEX ix_codici_iva_codice_fe ON codici_iva (codice_fe);

-- ---------------------------------------------------------------------------
-- Master-data tables to the documents (0002)
-- ---------------------------------------------------------------------------

-- A document that is attached, or that is a machine's program, cannot be
-- deleted; removing the link leaves the document.
ALTER TABLE allegati_x_articoli
    ADD CONSTRAINT fk_allegati_x_articoli_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allegati_x_clienti
    ADD CONSTRAINT fk_allegati_x_clienti_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allegati_x_fornitori
    ADD CONSTRAINT fk_allegati_x_fornitori_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE programmi_macchina_x_prodotto
    ADD CONSTRAINT fk_programmi_macchina_x_prodotto_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;
-- (each id_file above is indexed by 0003.)

-- ---------------------------------------------------------------------------
-- Tools and machine programs per product to machines and activities (0004)
-- ---------------------------------------------------------------------------

-- A machine or an activity that products' tools or programs name cannot be
-- deleted; a change of code is carried along.
ALTER TABLE attrezzature_x_prodotto
    ADD CONSTRAINT fk_attrezzature_x_prodotto_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE attrezzature_x_prodotto
    ADD CONSTRAINT fk_attrezzature_x_prodotto_attivita FOREIGN KEY (codice_attivita)
        REFERENCES attivita (codice_attivita) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE programmi_macchina_x_prodotto
    ADD CONSTRAINT fk_programmi_macchina_x_prodotto_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE programmi_macchina_x_prodotto
    ADD CONSTRAINT fk_programmi_macchina_x_prodotto_attivita FOREIGN KEY (codice_attivita)
        REFERENCES attivita (codice_attivita) ON UPDATE CASCADE ON DELETE RESTRICT;
-- (both columns of both tables are indexed by 0003.)

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_articoli_proprietario"', 'Impossibile eliminare: il soggetto è proprietario di articoli, oppure proprietario dell''articolo inesistente'),
    ('"fk_articoli_iva"', 'Impossibile eliminare: il codice IVA è ancora utilizzato da articoli, oppure codice IVA dell''articolo inesistente'),
    ('"fk_articoli_x_fornitore_soggetto"', 'Fornitore inesistente: impossibile associarlo all''articolo'),
    ('"fk_articoli_x_cliente_soggetto"', 'Cliente inesistente: impossibile registrare il report per articolo'),
    ('"fk_clienti_fornitori_contatti_soggetto"', 'Soggetto inesistente: impossibile registrare il contatto'),
    ('"fk_allegati_x_clienti_soggetto"', 'Cliente inesistente: impossibile allegare il documento'),
    ('"fk_allegati_x_fornitori_soggetto"', 'Fornitore inesistente: impossibile allegare il documento'),
    ('"fk_qualita_valutazione_fornitori_soggetto"', 'Fornitore inesistente: impossibile registrare la valutazione'),
    ('"fk_qualita_fornitori_documentazione_qualificazione_soggetto"', 'Fornitore inesistente: impossibile registrare il documento di qualificazione'),
    ('"fk_clienti_fornitori_agente"', 'Impossibile eliminare: l''agente è ancora associato a clienti, oppure agente inesistente'),
    ('"fk_clienti_fornitori_categoria_cliente"', 'Impossibile eliminare: la categoria cliente è ancora utilizzata, oppure categoria cliente inesistente'),
    ('"fk_clienti_fornitori_comune"', 'Impossibile eliminare: il comune è ancora utilizzato da clienti, oppure comune (codice ISTAT) inesistente'),
    ('"fk_clienti_fornitori_modalita_pagamento"', 'Impossibile eliminare: la modalità di pagamento è ancora utilizzata da clienti o fornitori, oppure modalità di pagamento inesistente'),
    ('"fk_clienti_fornitori_termine_pagamento"', 'Impossibile eliminare: il termine di pagamento è ancora utilizzato da clienti o fornitori, oppure termine di pagamento inesistente'),
    ('"fk_parametri_aziendali_regime_fiscale"', 'Errore: Inserire Regime Fiscale Valido'),
    ('"fk_codici_iva_natura"', 'Impossibile eliminare: la natura IVA è ancora utilizzata da codici IVA, oppure codice in fattura elettronica inesistente'),
    ('"fk_allegati_x_articoli_file"', 'Impossibile eliminare: il documento è ancora allegato a un articolo, oppure documento inesistente'),
    ('"fk_allegati_x_clienti_file"', 'Impossibile eliminare: il documento è ancora allegato a un cliente, oppure documento inesistente'),
    ('"fk_allegati_x_fornitori_file"', 'Impossibile eliminare: il documento è ancora allegato a un fornitore, oppure documento inesistente'),
    ('"fk_programmi_macchina_x_prodotto_file"', 'Impossibile eliminare: il documento è il programma macchina di un prodotto, oppure documento inesistente'),
    ('"fk_attrezzature_x_prodotto_risorsa"', 'Impossibile eliminare: la risorsa tecnologica ha attrezzature associate a prodotti, oppure risorsa tecnologica inesistente'),
    ('"fk_attrezzature_x_prodotto_attivita"', 'Impossibile eliminare: l''attività ha attrezzature associate a prodotti, oppure attività inesistente'),
    ('"fk_programmi_macchina_x_prodotto_risorsa"', 'Impossibile eliminare: la risorsa tecnologica ha programmi macchina associati a prodotti, oppure risorsa tecnologica inesistente'),
    ('"fk_programmi_macchina_x_prodotto_attivita"', 'Impossibile eliminare: l''attività ha programmi macchina associati a prodotti, oppure attività inesistente');

-- ===========================================================================
-- From the tables of 0004_risorse.sql
-- ===========================================================================
-- Foreign keys from the tables of 0004_risorse.sql to tables of other
-- migration files, plus the reference of utenti_software.id_operatore
-- (0001) to operatori (0004).
--
-- Needs a unique key on each referenced column: magazzini.codice_magazzino,
-- gruppi_attivita.codice_gruppo_attivita, unita_misura.codice_unita_misura,
-- gruppi_risorse_tecnologiche.codice_gruppo_risorse_tecnologiche,
-- tipologia_lavorazione.tipologia_lavorazione, titoli_studio.
-- codice_titolo_studio, qualifiche_operatori.codice_qualifica,
-- natura_terminali.natura_terminale, tipologia_terminali_accessi.
-- tipo_terminale_accessi, agenti.codice_agente, attrezzature.
-- codice_attrezzatura (0003); gruppi_lavoro.codice_gruppo (0008);
-- lotti_materiale.id_lotto_materiale (0006); documentazione_file.id_file
-- (0002). The fixed activity "MAN" of 0004 needs the unit "MIN" among the
-- fixed rows of unita_misura.
--
-- Every referencing column is already indexed by 0004 (its own index or the
-- first column of a key), so no index is created here except for
-- utenti_software.id_operatore.
--
-- Not referenced on purpose: risorse_tecnologiche.numero_terminale (typed
-- freely, need not be a terminal), risorse_tecnologiche.id_allestimento,
-- dati_processo.configurazione_acquisizione.risorsa_tecnologica and
-- nome_procedura (emptied to blank text), operatori.codice_soggetto (the
-- visitor's company as free text), aree.codice_attivita.

-- Warehouses of an area and of an activity.
ALTER TABLE aree
    ADD CONSTRAINT fk_aree_magazzino_di_riferimento FOREIGN KEY (magazzino_di_riferimento)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE aree
    ADD CONSTRAINT fk_aree_magazzino_nc FOREIGN KEY (codice_magazzino_nc)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE aree
    ADD CONSTRAINT fk_aree_magazzino_scarti FOREIGN KEY (codice_magazzino_scarti)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE attivita
    ADD CONSTRAINT fk_attivita_magazzino FOREIGN KEY (magazzino_di_riferimento)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Lookups of activities and machines.
ALTER TABLE attivita
    ADD CONSTRAINT fk_attivita_gruppo FOREIGN KEY (codice_gruppo_attivita)
        REFERENCES gruppi_attivita (codice_gruppo_attivita) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE attivita
    ADD CONSTRAINT fk_attivita_unita_misura FOREIGN KEY (codice_unita_misura)
        REFERENCES unita_misura (codice_unita_misura) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE risorse_tecnologiche
    ADD CONSTRAINT fk_risorse_tecnologiche_gruppo FOREIGN KEY (codice_gruppo_risorse_tecnologiche)
        REFERENCES gruppi_risorse_tecnologiche (codice_gruppo_risorse_tecnologiche) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Profile links of a work type. The company window writes these links
-- right after the company row and the work types (tipologia_lavorazione)
-- later in the same transaction, so a link to a new work type is checked
-- at commit. A work type's links go with it.
ALTER TABLE tipologie_lavorazione_x_profili_professionali
    ADD CONSTRAINT fk_tipologie_lavorazione_x_profili_professionali_tipologia FOREIGN KEY (tipologia_lavorazione)
        REFERENCES tipologia_lavorazione (tipologia_lavorazione) ON UPDATE CASCADE ON DELETE CASCADE
        DEFERRABLE INITIALLY DEFERRED;

-- Lookups of operators.
ALTER TABLE operatori
    ADD CONSTRAINT fk_operatori_titolo_studio FOREIGN KEY (codice_titolo_studio)
        REFERENCES titoli_studio (codice_titolo_studio) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE operatori
    ADD CONSTRAINT fk_operatori_qualifica FOREIGN KEY (codice_qualifica)
        REFERENCES qualifiche_operatori (codice_qualifica) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE operatori
    ADD CONSTRAINT fk_operatori_gruppo_lavoro FOREIGN KEY (codice_gruppo)
        REFERENCES gruppi_lavoro (codice_gruppo) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Lookups of terminals.
ALTER TABLE terminali
    ADD CONSTRAINT fk_terminali_natura FOREIGN KEY (natura_terminale)
        REFERENCES natura_terminali (natura_terminale) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE terminali
    ADD CONSTRAINT fk_terminali_tipo_accessi FOREIGN KEY (tipo_terminale_accessi)
        REFERENCES tipologia_terminali_accessi (tipo_terminale_accessi) ON UPDATE CASCADE ON DELETE RESTRICT;

-- The agent of a web account.
ALTER TABLE utenti_web
    ADD CONSTRAINT fk_utenti_web_agente FOREIGN KEY (codice_agente)
        REFERENCES agenti (codice_agente) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Program users: a user's profile links follow the user; a user's linked
-- person, when deleted, leaves the user without one.
ALTER TABLE utenti_sw_x_profili_professionali
    ADD CONSTRAINT fk_utenti_sw_x_profili_professionali_utente FOREIGN KEY (nome_utente)
        REFERENCES utenti_software (nome_utente) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE utenti_software
    ADD CONSTRAINT fk_utenti_software_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE SET NULL;
CREATE INDEX ix_utenti_software_id_operatore ON utenti_software (id_operatore);

-- Machine set-up: lots, tools and programs in progress.
ALTER TABLE lotti_in_corso_x_risorsa
    ADD CONSTRAINT fk_lotti_in_corso_x_risorsa_lotto FOREIGN KEY (id_lotto_materiale)
        REFERENCES lotti_materiale (id_lotto_materiale) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE attrezzature_in_corso_x_risorsa
    ADD CONSTRAINT fk_attrezzature_in_corso_x_risorsa_attrezzatura FOREIGN KEY (codice_attrezzatura)
        REFERENCES attrezzature (codice_attrezzatura) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE programmi_in_corso_x_risorsa
    ADD CONSTRAINT fk_programmi_in_corso_x_risorsa_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Light maintenance: supplier and units.
ALTER TABLE manutenzioni_x_risorsa_lite
    ADD CONSTRAINT fk_manutenzioni_x_risorsa_lite_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE manutenzioni_x_risorsa_lite
    ADD CONSTRAINT fk_manutenzioni_x_risorsa_lite_unita FOREIGN KEY (unita_misura_periodicita)
        REFERENCES unita_misura (codice_unita_misura) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE interventi_x_manutenzioni_x_risorsa_lite
    ADD CONSTRAINT fk_interventi_x_manutenzioni_x_risorsa_lite_unita FOREIGN KEY (unita_misura_tempo_impiegato)
        REFERENCES unita_misura (codice_unita_misura) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Documents attached to operators, profiles and machines.
ALTER TABLE allegati_x_operatori
    ADD CONSTRAINT fk_allegati_x_operatori_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allegati_x_profili_professionali
    ADD CONSTRAINT fk_allegati_x_profili_professionali_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allegati_x_risorse_tecnologiche
    ADD CONSTRAINT fk_allegati_x_risorse_tecnologiche_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_aree_magazzino_di_riferimento"', 'Impossibile eliminare: il magazzino è ancora il magazzino di riferimento di aree, oppure magazzino inesistente'),
    ('"fk_aree_magazzino_nc"', 'Impossibile eliminare: il magazzino è ancora il magazzino non conformi di aree, oppure magazzino inesistente'),
    ('"fk_aree_magazzino_scarti"', 'Impossibile eliminare: il magazzino è ancora il magazzino scarti di aree, oppure magazzino inesistente'),
    ('"fk_attivita_magazzino"', 'Impossibile eliminare: il magazzino è ancora il magazzino di riferimento di attività, oppure magazzino inesistente'),
    ('"fk_attivita_gruppo"', 'Impossibile eliminare: il gruppo attività è ancora utilizzato da attività, oppure gruppo attività inesistente'),
    ('"fk_attivita_unita_misura"', 'Impossibile eliminare: l''unità di misura è ancora utilizzata da attività, oppure unità di misura inesistente'),
    ('"fk_risorse_tecnologiche_gruppo"', 'Impossibile eliminare: il gruppo è ancora utilizzato da risorse tecnologiche, oppure gruppo risorse tecnologiche inesistente'),
    ('"fk_tipologie_lavorazione_x_profili_professionali_tipologia"', 'Tipologia lavorazione inesistente: impossibile associarle il profilo professionale'),
    ('"fk_operatori_titolo_studio"', 'Impossibile eliminare: il titolo di studio è ancora utilizzato da risorse umane, oppure titolo di studio inesistente'),
    ('"fk_operatori_qualifica"', 'Impossibile eliminare: la qualifica è ancora utilizzata da risorse umane, oppure qualifica inesistente'),
    ('"fk_operatori_gruppo_lavoro"', 'Impossibile eliminare: il gruppo turno è ancora utilizzato da risorse umane, oppure gruppo turno inesistente'),
    ('"fk_terminali_natura"', 'Impossibile eliminare: la natura terminale è ancora utilizzata da terminali, oppure natura terminale inesistente'),
    ('"fk_terminali_tipo_accessi"', 'Impossibile eliminare: il tipo terminale accessi è ancora utilizzato da terminali, oppure tipo terminale accessi inesistente'),
    ('"fk_utenti_web_agente"', 'Impossibile eliminare: l''agente ha ancora utenti web, oppure agente inesistente'),
    ('"fk_utenti_sw_x_profili_professionali_utente"', 'Utente inesistente in "Utenti Software": impossibile associarlo al profilo professionale'),
    ('"fk_utenti_software_operatore"', 'Risorsa umana inesistente: impossibile collegarla all''utente'),
    ('"fk_lotti_in_corso_x_risorsa_lotto"', 'Impossibile eliminare: il lotto è ancora caricato su una risorsa tecnologica, oppure lotto inesistente'),
    ('"fk_attrezzature_in_corso_x_risorsa_attrezzatura"', 'Impossibile eliminare: l''attrezzatura è ancora montata su una risorsa tecnologica, oppure attrezzatura inesistente'),
    ('"fk_programmi_in_corso_x_risorsa_file"', 'Impossibile eliminare: il documento è un programma in uso su una risorsa tecnologica, oppure documento inesistente'),
    ('"fk_manutenzioni_x_risorsa_lite_soggetto"', 'Impossibile eliminare: il fornitore esegue ancora manutenzioni di risorse tecnologiche, oppure fornitore inesistente'),
    ('"fk_manutenzioni_x_risorsa_lite_unita"', 'Impossibile eliminare: l''unità di misura è ancora utilizzata come periodicità di manutenzioni, oppure unità di misura inesistente'),
    ('"fk_interventi_x_manutenzioni_x_risorsa_lite_unita"', 'Impossibile eliminare: l''unità di misura è ancora utilizzata negli interventi di manutenzione, oppure unità di misura inesistente'),
    ('"fk_allegati_x_operatori_file"', 'Impossibile eliminare: il documento è ancora allegato a risorse umane, oppure documento inesistente'),
    ('"fk_allegati_x_profili_professionali_file"', 'Impossibile eliminare: il documento è ancora allegato a profili professionali, oppure documento inesistente'),
    ('"fk_allegati_x_risorse_tecnologiche_file"', 'Impossibile eliminare: il documento è ancora allegato a risorse tecnologiche, oppure documento inesistente');

-- ===========================================================================
-- From the tables of 0005_commesse.sql
-- ===========================================================================
-- Foreign keys from the tables of 0005_commesse.sql to tables of other files.
-- The referencing columns are already indexed in 0005 (no CREATE INDEX here).
--
-- Not here, on purpose:
--   * nothing of 0005 refers to 0006 (stock movements, lots, serial numbers);
--   * categorie_lavorazioni_x_commessa -> commesse: the job-order window inserts
--     the categories before the job order; a trigger on commesse carries them;
--   * programmi_macchina_x_prodotto / attrezzature_x_prodotto (0003) ->
--     attivita_x_distinta_base: the trigger tr_attivita_x_distinta_base_elimina_dati_fase
--     of 0005 deletes them with their phase; a RESTRICT reference from 0003 to
--     attivita_x_distinta_base would break the BOM save, which deletes and
--     re-inserts every phase;
--   * articoli_x_commessa.magazzino_destinazione, attivita_x_commessa.codice_area,
--     legami_pianificazione.id_ordine_fornitore (optional, not always a real row).
--   * (codice_articolo, revisione_articolo) of commesse -> distinta_base: a job
--     order may have no revision; depends on 0003 giving distinta_base a unique
--     key on those two columns — add it there if wanted.

-- commesse
ALTER TABLE commesse ADD CONSTRAINT fk_commesse_articolo FOREIGN KEY (codice_articolo)
    REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE commesse ADD CONSTRAINT fk_commesse_magazzino FOREIGN KEY (codice_magazzino)
    REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE commesse ADD CONSTRAINT fk_commesse_operatore FOREIGN KEY (id_operatore)
    REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;

-- bolle_di_lavoro
ALTER TABLE bolle_di_lavoro ADD CONSTRAINT fk_bolle_di_lavoro_attivita FOREIGN KEY (codice_attivita)
    REFERENCES attivita (codice_attivita) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE bolle_di_lavoro ADD CONSTRAINT fk_bolle_di_lavoro_risorsa FOREIGN KEY (codice_risorsa_tecnologica_associata)
    REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;

-- article BOM: lines and satellites go with the BOM header
ALTER TABLE attivita_x_distinta_base ADD CONSTRAINT fk_attivita_x_distinta_base_distinta FOREIGN KEY (id_distinta)
    REFERENCES distinta_base (id_distinta) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE attivita_x_distinta_base ADD CONSTRAINT fk_attivita_x_distinta_base_attivita FOREIGN KEY (codice_attivita)
    REFERENCES attivita (codice_attivita) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE attivita_x_distinta_base ADD CONSTRAINT fk_attivita_x_distinta_base_magazzino FOREIGN KEY (codice_magazzino)
    REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE attivita_x_distinta_base ADD CONSTRAINT fk_attivita_x_distinta_base_classe FOREIGN KEY (codice_classe_risorsa)
    REFERENCES classi_risorse_tecnologiche (codice_classe_risorsa) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE attivita_x_distinta_base ADD CONSTRAINT fk_attivita_x_distinta_base_classe_allestimento FOREIGN KEY (codice_classe_risorsa_allestimento)
    REFERENCES classi_risorse_tecnologiche (codice_classe_risorsa) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE articoli_x_distinta_base ADD CONSTRAINT fk_articoli_x_distinta_base_distinta FOREIGN KEY (id_distinta)
    REFERENCES distinta_base (id_distinta) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE articoli_x_distinta_base ADD CONSTRAINT fk_articoli_x_distinta_base_articolo FOREIGN KEY (codice_articolo)
    REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE articoli_x_distinta_base_alternativi ADD CONSTRAINT fk_articoli_x_distinta_base_alternativi_distinta FOREIGN KEY (id_distinta)
    REFERENCES distinta_base (id_distinta) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE articoli_x_distinta_base_alternativi ADD CONSTRAINT fk_articoli_x_distinta_base_alternativi_alternativo FOREIGN KEY (codice_articolo_alternativo)
    REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE attributi_articoli_distinta_base ADD CONSTRAINT fk_attributi_articoli_distinta_base_attributo FOREIGN KEY (codice_attributo)
    REFERENCES attributi_articoli (codice_attributo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE attributi_articoli_distinta_base_valori ADD CONSTRAINT fk_attributi_articoli_distinta_base_valori_distinta FOREIGN KEY (id_distinta)
    REFERENCES distinta_base (id_distinta) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE attributi_articoli_distinta_base_valori ADD CONSTRAINT fk_attributi_articoli_distinta_base_valori_attributo FOREIGN KEY (codice_attributo)
    REFERENCES attributi_articoli (codice_attributo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE categorie_lavorazioni_x_distinta ADD CONSTRAINT fk_categorie_lavorazioni_x_distinta_distinta FOREIGN KEY (id_distinta)
    REFERENCES distinta_base (id_distinta) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE categorie_lavorazioni_x_distinta ADD CONSTRAINT fk_categorie_lavorazioni_x_distinta_tipologia FOREIGN KEY (tipologia_lavorazione)
    REFERENCES tipologia_lavorazione (tipologia_lavorazione) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE info_richieste_x_distinta ADD CONSTRAINT fk_info_richieste_x_distinta_distinta FOREIGN KEY (id_distinta)
    REFERENCES distinta_base (id_distinta) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE info_richieste_x_distinta ADD CONSTRAINT fk_info_richieste_x_distinta_info FOREIGN KEY (codice_info)
    REFERENCES info_dati_processo (codice_info) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE allegati_x_distinta_base ADD CONSTRAINT fk_allegati_x_distinta_base_distinta FOREIGN KEY (id_distinta)
    REFERENCES distinta_base (id_distinta) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE allegati_x_distinta_base ADD CONSTRAINT fk_allegati_x_distinta_base_file FOREIGN KEY (id_file)
    REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE allegati_x_fase_distinta_base ADD CONSTRAINT fk_allegati_x_fase_distinta_base_distinta FOREIGN KEY (id_distinta)
    REFERENCES distinta_base (id_distinta) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE allegati_x_fase_distinta_base ADD CONSTRAINT fk_allegati_x_fase_distinta_base_file FOREIGN KEY (id_file)
    REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

-- job-order BOM copy
ALTER TABLE attivita_x_commessa ADD CONSTRAINT fk_attivita_x_commessa_attivita FOREIGN KEY (codice_attivita)
    REFERENCES attivita (codice_attivita) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE attivita_x_commessa ADD CONSTRAINT fk_attivita_x_commessa_magazzino FOREIGN KEY (codice_magazzino)
    REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE attivita_x_commessa ADD CONSTRAINT fk_attivita_x_commessa_classe FOREIGN KEY (codice_classe_risorsa)
    REFERENCES classi_risorse_tecnologiche (codice_classe_risorsa) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE attivita_x_commessa ADD CONSTRAINT fk_attivita_x_commessa_classe_allestimento FOREIGN KEY (codice_classe_risorsa_allestimento)
    REFERENCES classi_risorse_tecnologiche (codice_classe_risorsa) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE articoli_x_commessa ADD CONSTRAINT fk_articoli_x_commessa_articolo FOREIGN KEY (codice_articolo)
    REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE articoli_x_commessa_alternativi ADD CONSTRAINT fk_articoli_x_commessa_alternativi_alternativo FOREIGN KEY (codice_articolo_alternativo)
    REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE attributi_articoli_commessa_valori ADD CONSTRAINT fk_attributi_articoli_commessa_valori_attributo FOREIGN KEY (codice_attributo)
    REFERENCES attributi_articoli (codice_attributo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE categorie_lavorazioni_x_commessa ADD CONSTRAINT fk_categorie_lavorazioni_x_commessa_tipologia FOREIGN KEY (tipologia_lavorazione)
    REFERENCES tipologia_lavorazione (tipologia_lavorazione) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE info_richieste_x_commessa ADD CONSTRAINT fk_info_richieste_x_commessa_info FOREIGN KEY (codice_info)
    REFERENCES info_dati_processo (codice_info) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE allegati_x_commessa ADD CONSTRAINT fk_allegati_x_commessa_file FOREIGN KEY (id_file)
    REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

-- internal orders and planning links
ALTER TABLE ordini_interni_righe ADD CONSTRAINT fk_ordini_interni_righe_articolo FOREIGN KEY (codice_articolo)
    REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

-- A customer order's links go with it (the order deletion removes them first
-- anyway; "Elimina Documento" of the direct discharge deletes orders directly).
ALTER TABLE legami_pianificazione ADD CONSTRAINT fk_legami_pianificazione_ordine_cliente FOREIGN KEY (id_ordine_cliente)
    REFERENCES ordini_clienti (id_ordine_cliente) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE legami_pianificazione ADD CONSTRAINT fk_legami_pianificazione_articolo FOREIGN KEY (codice_articolo)
    REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_commesse_articolo"', 'Impossibile eliminare: l''articolo è ancora utilizzato nelle commesse, oppure articolo della commessa inesistente'),
    ('"fk_commesse_magazzino"', 'Impossibile eliminare: il magazzino è ancora utilizzato come magazzino di stoccaggio delle commesse, oppure magazzino inesistente'),
    ('"fk_commesse_operatore"', 'Impossibile eliminare: l''operatore è ancora responsabile di commesse, oppure operatore inesistente'),
    ('"fk_bolle_di_lavoro_attivita"', 'Impossibile eliminare: l''attività è ancora utilizzata nelle bolle di lavoro, oppure attività inesistente'),
    ('"fk_bolle_di_lavoro_risorsa"', 'Impossibile eliminare: la risorsa tecnologica è ancora associata a bolle di lavoro, oppure risorsa tecnologica inesistente'),
    ('"fk_attivita_x_distinta_base_distinta"', 'Distinta base inesistente: impossibile registrare la fase'),
    ('"fk_attivita_x_distinta_base_attivita"', 'Impossibile eliminare: l''attività è ancora utilizzata nelle distinte base, oppure attività inesistente'),
    ('"fk_attivita_x_distinta_base_magazzino"', 'Impossibile eliminare: il magazzino è ancora utilizzato come magazzino di linea nelle distinte base, oppure magazzino inesistente'),
    ('"fk_attivita_x_distinta_base_classe"', 'Impossibile eliminare: la classe risorsa tecnologica è ancora utilizzata nelle distinte base, oppure classe inesistente'),
    ('"fk_attivita_x_distinta_base_classe_allestimento"', 'Impossibile eliminare: la classe risorsa tecnologica è ancora utilizzata per l''allestimento nelle distinte base, oppure classe inesistente'),
    ('"fk_articoli_x_distinta_base_distinta"', 'Distinta base inesistente: impossibile registrare l''articolo'),
    ('"fk_articoli_x_distinta_base_articolo"', 'Impossibile eliminare: l''articolo è ancora utilizzato nelle distinte base, oppure articolo inesistente'),
    ('"fk_articoli_x_distinta_base_alternativi_distinta"', 'Distinta base inesistente: impossibile registrare l''articolo alternativo'),
    ('"fk_articoli_x_distinta_base_alternativi_alternativo"', 'Impossibile eliminare: l''articolo è ancora utilizzato come alternativo nelle distinte base, oppure articolo inesistente'),
    ('"fk_attributi_articoli_distinta_base_attributo"', 'Impossibile eliminare: l''attributo è ancora tra gli attributi della distinta base, oppure attributo inesistente'),
    ('"fk_attributi_articoli_distinta_base_valori_distinta"', 'Distinta base inesistente: impossibile registrare l''attributo'),
    ('"fk_attributi_articoli_distinta_base_valori_attributo"', 'Impossibile eliminare: l''attributo è ancora utilizzato nelle distinte base, oppure attributo inesistente'),
    ('"fk_categorie_lavorazioni_x_distinta_distinta"', 'Distinta base inesistente: impossibile registrare la tipologia di lavorazione'),
    ('"fk_categorie_lavorazioni_x_distinta_tipologia"', 'Impossibile eliminare: la tipologia di lavorazione è ancora utilizzata nelle distinte base, oppure tipologia inesistente'),
    ('"fk_info_richieste_x_distinta_distinta"', 'Distinta base inesistente: impossibile registrare il dato di processo'),
    ('"fk_info_richieste_x_distinta_info"', 'Impossibile eliminare: il dato di processo è ancora richiesto nelle distinte base, oppure dato di processo inesistente'),
    ('"fk_allegati_x_distinta_base_distinta"', 'Distinta base inesistente: impossibile collegare l''allegato'),
    ('"fk_allegati_x_distinta_base_file"', 'Impossibile eliminare: il documento è ancora allegato a distinte base, oppure documento inesistente'),
    ('"fk_allegati_x_fase_distinta_base_distinta"', 'Distinta base inesistente: impossibile collegare l''allegato alla fase'),
    ('"fk_allegati_x_fase_distinta_base_file"', 'Impossibile eliminare: il documento è ancora allegato a fasi di distinta base, oppure documento inesistente'),
    ('"fk_attivita_x_commessa_attivita"', 'Impossibile eliminare: l''attività è ancora utilizzata nelle commesse, oppure attività inesistente'),
    ('"fk_attivita_x_commessa_magazzino"', 'Impossibile eliminare: il magazzino è ancora utilizzato come magazzino di linea nelle commesse, oppure magazzino inesistente'),
    ('"fk_attivita_x_commessa_classe"', 'Impossibile eliminare: la classe risorsa tecnologica è ancora utilizzata nelle commesse, oppure classe inesistente'),
    ('"fk_attivita_x_commessa_classe_allestimento"', 'Impossibile eliminare: la classe risorsa tecnologica è ancora utilizzata per l''allestimento nelle commesse, oppure classe inesistente'),
    ('"fk_articoli_x_commessa_articolo"', 'Impossibile eliminare: l''articolo è ancora utilizzato nelle distinte delle commesse, oppure articolo inesistente'),
    ('"fk_articoli_x_commessa_alternativi_alternativo"', 'Impossibile eliminare: l''articolo è ancora utilizzato come alternativo nelle commesse, oppure articolo inesistente'),
    ('"fk_attributi_articoli_commessa_valori_attributo"', 'Impossibile eliminare: l''attributo è ancora utilizzato nelle commesse, oppure attributo inesistente'),
    ('"fk_categorie_lavorazioni_x_commessa_tipologia"', 'Impossibile eliminare: la tipologia di lavorazione è ancora utilizzata nelle commesse, oppure tipologia inesistente'),
    ('"fk_info_richieste_x_commessa_info"', 'Impossibile eliminare: il dato di processo è ancora richiesto nelle commesse, oppure dato di processo inesistente'),
    ('"fk_allegati_x_commessa_file"', 'Impossibile eliminare: il documento è ancora allegato a commesse, oppure documento inesistente'),
    ('"fk_ordini_interni_righe_articolo"', 'Impossibile eliminare: l''articolo è ancora utilizzato negli ordini interni, oppure articolo inesistente'),
    ('"fk_legami_pianificazione_ordine_cliente"', 'Ordine cliente inesistente: impossibile registrare il legame di pianificazione'),
    ('"fk_legami_pianificazione_articolo"', 'Impossibile eliminare: l''articolo è ancora utilizzato nei legami di pianificazione, oppure articolo inesistente');

-- ---------------------------------------------------------------------------
-- Not a foreign key: a view of 0005's subsystem that needs tables of later
-- files (customer orders of 0009), so it cannot live in 0005. Move it where
-- it fits. The job-order registry joins it USING (codice_commessa) for the
-- customer name, so it must give one row per job order.
-- ---------------------------------------------------------------------------
CREATE VIEW view_legami_pianificazione_x_clienti AS
    SELECT DISTINCT ON (l.codice_commessa) l.codice_commessa, cf.nome_soggetto
      FROM commesse_x_ordini_cliente l
      JOIN ordini_clienti oc ON oc.id_ordine_cliente = l.id_ordine_cliente
      JOIN clienti_fornitori cf ON cf.codice_soggetto = oc.codice_soggetto
     ORDER BY l.codice_commessa, l.id_ordine_cliente, l.numero_riga;

-- ===========================================================================
-- From the tables of 0006_magazzino.sql
-- ===========================================================================
-- Foreign keys from the tables of 0006_magazzino.sql to tables of other files.
-- The referencing columns are already indexed in 0006 (no CREATE INDEX here).
--
-- Not here, on purpose:
--   * movimenti_magazzino: no foreign key at all, in either direction. The
--     inventory application and the outgoing-DDT save run
--     "ALTER TABLE movimenti_magazzino DISABLE TRIGGER ALL", which PostgreSQL
--     refuses to any role but a superuser once the table carries the internal
--     triggers of a foreign key ("permission denied: ... is a system
--     trigger"; checked on 15). Do not add one from another file either (a
--     reference TO movimenti_magazzino puts the same triggers on it).
--   * lotti_materiale.codice_commessa, sn.codice_commessa -> commesse: the
--     planning cancellation deletes job orders and leaves their lots and
--     serials untouched.
--   * lotti_materiale.id_lotto_ingresso_padre (0 when none), inventario_dati
--     lot/warehouse (device readings), acq.* readings, the three selection
--     tables of the inventory wizard other than articles and warehouses, and
--     acq_custom.gestione_scarichi_righe -> customer-order lines ("Elimina
--     Documento" deletes the orders before the document).

ALTER TABLE lotti_materiale ADD CONSTRAINT fk_lotti_materiale_articolo FOREIGN KEY (codice_articolo)
    REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
-- the incoming-DDT deletion deletes the lots it received before the note
ALTER TABLE lotti_materiale ADD CONSTRAINT fk_lotti_materiale_ddt_ingresso FOREIGN KEY (id_ddt_ingresso)
    REFERENCES ddt_ingresso (id_ddt_ingresso) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE lotti_materiale_attributi_valori ADD CONSTRAINT fk_lotti_materiale_attributi_valori_attributo FOREIGN KEY (codice_attributo)
    REFERENCES attributi_articoli (codice_attributo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE sn ADD CONSTRAINT fk_sn_articolo FOREIGN KEY (codice_articolo)
    REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
-- a deleted packing releases its serial numbers
ALTER TABLE sn ADD CONSTRAINT fk_sn_packing FOREIGN KEY (id_packing)
    REFERENCES packing (id_packing) ON UPDATE CASCADE ON DELETE SET NULL;

ALTER TABLE inventario_articoli ADD CONSTRAINT fk_inventario_articoli_articolo FOREIGN KEY (codice_articolo)
    REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE inventario_magazzini ADD CONSTRAINT fk_inventario_magazzini_magazzino FOREIGN KEY (codice_magazzino)
    REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE acq_custom.gestione_scarichi_righe ADD CONSTRAINT fk_gestione_scarichi_righe_articolo FOREIGN KEY (codice_articolo)
    REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE acq_custom.gestione_scarichi_righe ADD CONSTRAINT fk_gestione_scarichi_righe_magazzino FOREIGN KEY (codice_magazzino)
    REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_lotti_materiale_articolo"', 'Impossibile eliminare: l''articolo ha ancora lotti materiale, oppure articolo del lotto inesistente'),
    ('"fk_lotti_materiale_ddt_ingresso"', 'Impossibile eliminare: il DDT di ingresso ha ancora lotti materiale, oppure DDT di ingresso inesistente'),
    ('"fk_lotti_materiale_attributi_valori_attributo"', 'Impossibile eliminare: l''attributo è ancora utilizzato nei lotti materiale, oppure attributo inesistente'),
    ('"fk_sn_articolo"', 'Impossibile eliminare: l''articolo ha ancora serial number, oppure articolo del serial number inesistente'),
    ('"fk_sn_packing"', 'Packing inesistente: impossibile assegnare il serial number'),
    ('"fk_inventario_articoli_articolo"', 'Impossibile eliminare: l''articolo è ancora selezionato in un inventario, oppure articolo inesistente'),
    ('"fk_inventario_magazzini_magazzino"', 'Impossibile eliminare: il magazzino è ancora selezionato in un inventario, oppure magazzino inesistente'),
    ('"fk_gestione_scarichi_righe_articolo"', 'Impossibile eliminare: l''articolo è ancora utilizzato nei documenti di scarico, oppure articolo inesistente'),
    ('"fk_gestione_scarichi_righe_magazzino"', 'Impossibile eliminare: il magazzino è ancora utilizzato nei documenti di scarico, oppure magazzino inesistente');

-- ===========================================================================
-- From the tables of 0007_produzione.sql
-- ===========================================================================
-- Foreign keys from the shop-floor tables (0007_produzione.sql) to tables of
-- other migration files, and the realignment of the staged work-in-progress
-- movements with movimenti_magazzino. Every referencing column is already
-- indexed by 0007 itself, so no index is created here.
--
-- Rows these references need elsewhere:
--   * tipologia_lavorazione row 0 (per-ticket work): lavorazioni written
--     without a typology (serial repair, operator work list) take 0;
--   * risorse_tecnologiche row "BANCO01" (the operator work list writes it as
--     the machine of every new record; 0004 has it).
--
-- Deliberately without a reference: lavorazioni_in_corso.codice_sospensione,
-- log_lavorazioni(.._in_corso).codice_sospensione (they also hold the
-- AVVIO_PROD / RIAVV_PROD / STOP_PROD markers); risorse_x_lavorazioni_in_corso.
-- numero_terminale (0 = no terminal); prelievi_x_produzione_componenti_dett_mag_lot.
-- id_lotto_materiale (0 = no lot in the picking window);
-- prelievi_x_produzione.codice_area_destinazione and
-- prelievi_x_produzione_componenti_dett_mag_lot.codice_magazzino_riversamento
-- (taken from combo texts, may be empty); acq_custom.performances_macchina.
-- numero_terminale (acquisition terminal, not a row of terminali).

-- Work causes per area go with the area.
ALTER TABLE causali_lavorazione_per_area
    ADD CONSTRAINT fk_causali_lavorazione_per_area_area FOREIGN KEY (codice_area)
        REFERENCES aree (codice_area) ON UPDATE CASCADE ON DELETE CASCADE;

ALTER TABLE calendario_aziendale
    ADD CONSTRAINT fk_calendario_aziendale_categoria FOREIGN KEY (id_categoria)
        REFERENCES categorie_giorni (id_categoria) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Kits
ALTER TABLE allestimenti
    ADD CONSTRAINT fk_allestimenti_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allestimenti_dettagli_righe
    ADD CONSTRAINT fk_allestimenti_dettagli_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allestimenti_articoli_inseriti
    ADD CONSTRAINT fk_allestimenti_articoli_inseriti_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allestimenti_lotti_inseriti
    ADD CONSTRAINT fk_allestimenti_lotti_inseriti_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allestimenti_lotti_inseriti
    ADD CONSTRAINT fk_allestimenti_lotti_inseriti_lotto FOREIGN KEY (id_lotto_materiale)
        REFERENCES lotti_materiale (id_lotto_materiale) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allestimenti_materiali
    ADD CONSTRAINT fk_allestimenti_materiali_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allestimenti_materiali
    ADD CONSTRAINT fk_allestimenti_materiali_lotto FOREIGN KEY (id_lotto_materiale)
        REFERENCES lotti_materiale (id_lotto_materiale) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Work records: a ticket with recorded work cannot be deleted.
ALTER TABLE lavorazioni
    ADD CONSTRAINT fk_lavorazioni_bolla FOREIGN KEY (codice_bolla_lavoro)
        REFERENCES bolle_di_lavoro (codice_bolla_lavoro) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE lavorazioni
    ADD CONSTRAINT fk_lavorazioni_tipologia FOREIGN KEY (tipologia_lavorazione)
        REFERENCES tipologia_lavorazione (tipologia_lavorazione) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE risorse_x_lavorazioni
    ADD CONSTRAINT fk_risorse_x_lavorazioni_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE risorse_x_lavorazioni
    ADD CONSTRAINT fk_risorse_x_lavorazioni_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE lavorazioni_x_sn
    ADD CONSTRAINT fk_lavorazioni_x_sn_sn FOREIGN KEY (codice_articolo, sn)
        REFERENCES sn (codice_articolo, sn) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE info_rilevate_x_lavorazione
    ADD CONSTRAINT fk_info_rilevate_x_lavorazione_info FOREIGN KEY (codice_info)
        REFERENCES info_dati_processo (codice_info) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE lavorazioni_articoli_preformatura
    ADD CONSTRAINT fk_lavorazioni_articoli_preformatura_da_preformare FOREIGN KEY (codice_articolo_da_preformare)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE lavorazioni_articoli_preformatura
    ADD CONSTRAINT fk_lavorazioni_articoli_preformatura_preformato FOREIGN KEY (codice_articolo_preformato)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Work in progress: a ticket with running work cannot be deleted.
ALTER TABLE lavorazioni_in_corso
    ADD CONSTRAINT fk_lavorazioni_in_corso_bolla FOREIGN KEY (codice_bolla_lavoro)
        REFERENCES bolle_di_lavoro (codice_bolla_lavoro) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE risorse_x_lavorazioni_in_corso
    ADD CONSTRAINT fk_risorse_x_lavorazioni_in_corso_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE risorse_x_lavorazioni_in_corso
    ADD CONSTRAINT fk_risorse_x_lavorazioni_in_corso_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Picks
ALTER TABLE prelievi_x_produzione
    ADD CONSTRAINT fk_prelievi_x_produzione_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE prelievi_x_produzione
    ADD CONSTRAINT fk_prelievi_x_produzione_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE prelievi_x_produzione
    ADD CONSTRAINT fk_prelievi_x_produzione_mag_destinazione FOREIGN KEY (codice_magazzino_destinazione)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE prelievi_x_produzione
    ADD CONSTRAINT fk_prelievi_x_produzione_mag_provenienza FOREIGN KEY (codice_magazzino_provenienza)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE prelievi_x_produzione_componenti
    ADD CONSTRAINT fk_prelievi_x_produzione_componenti_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE prelievi_x_produzione_componenti
    ADD CONSTRAINT fk_prelievi_x_produzione_componenti_risorsa FOREIGN KEY (codice_risorsa_tecnologica_associata)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE prelievi_x_produzione_componenti_dett_mag_lot
    ADD CONSTRAINT fk_prelievi_dett_mag_lot_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE prelievi_x_produzione_componenti_dett_mag_lot
    ADD CONSTRAINT fk_prelievi_dett_mag_lot_magazzino FOREIGN KEY (codice_magazzino)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE prelievi_x_produzione_componenti_dett_mag_lot
    ADD CONSTRAINT fk_prelievi_dett_mag_lot_mag_prelievo FOREIGN KEY (codice_magazzino_prelievo)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;

-- The feasibility rows are a working copy: they go with the job order.
ALTER TABLE analisi_fattibilita_commesse
    ADD CONSTRAINT fk_analisi_fattibilita_commesse_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE CASCADE;

-- movimenti_magazzino_in_corso must have the columns of movimenti_magazzino
-- in the same order (the recording save copies it with SELECT *). 0007 made
-- it LIKE movimenti_magazzino; a later file may have added columns to the
-- movements since. The staging table holds nothing between saves, so it is
-- simply made again when the two differ.
DO $$
DECLARE
    v_mm    text;
    v_ic    text;
    v_col   record;
BEGIN
    SELECT string_agg(format('%I %s', a.attname, format_type(a.atttypid, a.atttypmod)), ', ' ORDER BY a.attnum)
      INTO v_mm
      FROM pg_attribute a
     WHERE a.attrelid = 'public.movimenti_magazzino'::regclass AND a.attnum > 0 AND NOT a.attisdropped;
    SELECT string_agg(format('%I %s', a.attname, format_type(a.atttypid, a.atttypmod)), ', ' ORDER BY a.attnum)
      INTO v_ic
      FROM pg_attribute a
     WHERE a.attrelid = 'public.movimenti_magazzino_in_corso'::regclass AND a.attnum > 0 AND NOT a.attisdropped;
    IF v_mm IS DISTINCT FROM v_ic THEN
        IF EXISTS (SELECT 1 FROM public.movimenti_magazzino_in_corso) THEN
            RAISE EXCEPTION 'movimenti_magazzino_in_corso non è allineata a movimenti_magazzino e contiene righe';
        END IF;
        DROP TABLE public.movimenti_magazzino_in_corso;
        CREATE TABLE public.movimenti_magazzino_in_corso
            (LIKE public.movimenti_magazzino INCLUDING DEFAULTS);
        FOR v_col IN
            SELECT a.attname
              FROM pg_attribute a
             WHERE a.attrelid = 'public.movimenti_magazzino'::regclass
               AND a.attnum > 0 AND NOT a.attisdropped AND a.attidentity <> ''
        LOOP
            EXECUTE format('ALTER TABLE public.movimenti_magazzino_in_corso ALTER COLUMN %I SET DEFAULT nextval(%L)',
                           v_col.attname,
                           pg_get_serial_sequence('public.movimenti_magazzino', v_col.attname));
        END LOOP;
        CREATE INDEX ix_movimenti_magazzino_in_corso_id_lavorazione
            ON public.movimenti_magazzino_in_corso (id_lavorazione);
    END IF;
END;
$$;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_causali_lavorazione_per_area_area"', 'Area inesistente: impossibile associarle la causale di lavorazione'),
    ('"fk_calendario_aziendale_categoria"', 'Impossibile eliminare: la categoria del giorno è utilizzata nel calendario aziendale, oppure categoria inesistente'),
    ('"fk_allestimenti_commessa"', 'Impossibile eliminare: la commessa ha ancora allestimenti, oppure commessa inesistente'),
    ('"fk_allestimenti_dettagli_righe_articolo"', 'Impossibile eliminare: l''articolo è ancora richiesto negli allestimenti, oppure articolo inesistente'),
    ('"fk_allestimenti_articoli_inseriti_articolo"', 'Impossibile eliminare: l''articolo è ancora inserito negli allestimenti, oppure articolo inesistente'),
    ('"fk_allestimenti_lotti_inseriti_articolo"', 'Impossibile eliminare: l''articolo è ancora inserito negli allestimenti, oppure articolo inesistente'),
    ('"fk_allestimenti_lotti_inseriti_lotto"', 'Impossibile eliminare: il lotto materiale è ancora inserito negli allestimenti, oppure lotto inesistente'),
    ('"fk_allestimenti_materiali_articolo"', 'Impossibile eliminare: l''articolo è ancora utilizzato nei materiali degli allestimenti, oppure articolo inesistente'),
    ('"fk_allestimenti_materiali_lotto"', 'Impossibile eliminare: il lotto materiale è ancora utilizzato nei materiali degli allestimenti, oppure lotto inesistente'),
    ('"fk_lavorazioni_bolla"', 'Impossibile eliminare: la bolla di lavoro ha lavorazioni registrate, oppure bolla di lavoro inesistente'),
    ('"fk_lavorazioni_tipologia"', 'Impossibile eliminare: la tipologia è utilizzata nelle lavorazioni, oppure tipologia di lavorazione inesistente'),
    ('"fk_risorse_x_lavorazioni_risorsa"', 'Impossibile eliminare: la risorsa tecnologica è utilizzata nelle lavorazioni, oppure risorsa tecnologica inesistente'),
    ('"fk_risorse_x_lavorazioni_operatore"', 'Impossibile eliminare: l''operatore ha lavorazioni registrate, oppure operatore inesistente'),
    ('"fk_lavorazioni_x_sn_sn"', 'Impossibile eliminare: il serial number ha lavorazioni registrate, oppure serial number inesistente'),
    ('"fk_info_rilevate_x_lavorazione_info"', 'Impossibile eliminare: l''informazione di processo è stata rilevata nelle lavorazioni, oppure informazione inesistente'),
    ('"fk_lavorazioni_articoli_preformatura_da_preformare"', 'Impossibile eliminare: l''articolo è utilizzato nelle preformature, oppure articolo da preformare inesistente'),
    ('"fk_lavorazioni_articoli_preformatura_preformato"', 'Impossibile eliminare: l''articolo è utilizzato nelle preformature, oppure articolo preformato inesistente'),
    ('"fk_lavorazioni_in_corso_bolla"', 'Impossibile eliminare: la bolla di lavoro ha lavorazioni in corso, oppure bolla di lavoro inesistente'),
    ('"fk_risorse_x_lavorazioni_in_corso_risorsa"', 'Impossibile eliminare: la risorsa tecnologica ha lavorazioni in corso, oppure risorsa tecnologica inesistente'),
    ('"fk_risorse_x_lavorazioni_in_corso_operatore"', 'Impossibile eliminare: l''operatore ha lavorazioni in corso, oppure operatore inesistente'),
    ('"fk_prelievi_x_produzione_commessa"', 'Impossibile eliminare: la commessa ha prelievi di produzione, oppure commessa inesistente'),
    ('"fk_prelievi_x_produzione_operatore"', 'Impossibile eliminare: l''operatore è indicato nei prelievi di produzione, oppure operatore inesistente'),
    ('"fk_prelievi_x_produzione_mag_destinazione"', 'Impossibile eliminare: il magazzino è destinazione di prelievi di produzione, oppure magazzino di destinazione inesistente'),
    ('"fk_prelievi_x_produzione_mag_provenienza"', 'Impossibile eliminare: il magazzino è provenienza di prelievi di produzione, oppure magazzino di provenienza inesistente'),
    ('"fk_prelievi_x_produzione_componenti_articolo"', 'Impossibile eliminare: l''articolo è un componente di prelievi di produzione, oppure articolo inesistente'),
    ('"fk_prelievi_x_produzione_componenti_risorsa"', 'Impossibile eliminare: la risorsa tecnologica è indicata nei prelievi di produzione, oppure risorsa tecnologica inesistente'),
    ('"fk_prelievi_dett_mag_lot_articolo"', 'Impossibile eliminare: l''articolo è stato prelevato per la produzione, oppure articolo inesistente'),
    ('"fk_prelievi_dett_mag_lot_magazzino"', 'Impossibile eliminare: il magazzino è indicato nei prelievi di produzione, oppure magazzino inesistente'),
    ('"fk_prelievi_dett_mag_lot_mag_prelievo"', 'Impossibile eliminare: il magazzino è indicato nei prelievi di produzione, oppure magazzino di prelievo inesistente'),
    ('"fk_analisi_fattibilita_commesse_commessa"', 'Commessa inesistente: impossibile registrarne l''analisi di fattibilità');

-- ===========================================================================
-- From the tables of 0008_pianificazione.sql
-- ===========================================================================
-- Foreign keys from the planning tables (0008_pianificazione.sql) to tables of
-- other migration files. Every referencing column is already indexed by 0008
-- itself, so no index is created here.
--
-- Related references that belong to other files' lists: operatori.codice_gruppo
-- -> gruppi_lavoro (0004's table).
--
-- Deliberately without a reference: the working tables
-- impegni_e_approvvigionamenti, acq_custom.articoli_in_pianificazione and
-- acq_custom.articoli_esplosi_in_pianificazione (computed snapshots), and the
-- operator and machine columns of risorse_x_bolla_di_lavoro_temp (checked
-- when the confirmation copies them into risorse_x_bolla_di_lavoro).

ALTER TABLE orario_turni
    ADD CONSTRAINT fk_orario_turni_categoria FOREIGN KEY (id_categoria)
        REFERENCES categorie_giorni (id_categoria) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE orario_turni
    ADD CONSTRAINT fk_orario_turni_tipo_ora FOREIGN KEY (id_tipo_ora)
        REFERENCES tipo_ore (id_tipo_ora) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE disponibilita_x_operatori
    ADD CONSTRAINT fk_disponibilita_x_operatori_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE CASCADE;

-- A machine's capacity goes with the machine; its allocations and cards
-- keep it from being deleted.
ALTER TABLE disponibilita_risorse_tecnologiche
    ADD CONSTRAINT fk_disponibilita_risorse_tecnologiche_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE CASCADE;

-- Allocations, cards and schedule rows go with their work ticket.
ALTER TABLE allocazione_risorse_x_commessa
    ADD CONSTRAINT fk_allocazione_risorse_x_commessa_bolla FOREIGN KEY (codice_bolla_lavoro)
        REFERENCES bolle_di_lavoro (codice_bolla_lavoro) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE allocazione_risorse_x_commessa
    ADD CONSTRAINT fk_allocazione_risorse_x_commessa_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allocazione_operatori_x_commessa
    ADD CONSTRAINT fk_allocazione_operatori_x_commessa_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE schede_macchina
    ADD CONSTRAINT fk_schede_macchina_bolla FOREIGN KEY (codice_bolla_lavoro)
        REFERENCES bolle_di_lavoro (codice_bolla_lavoro) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE schede_macchina
    ADD CONSTRAINT fk_schede_macchina_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE risorse_x_bolla_di_lavoro
    ADD CONSTRAINT fk_risorse_x_bolla_di_lavoro_bolla FOREIGN KEY (codice_bolla_lavoro)
        REFERENCES bolle_di_lavoro (codice_bolla_lavoro) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE risorse_x_bolla_di_lavoro
    ADD CONSTRAINT fk_risorse_x_bolla_di_lavoro_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE risorse_x_bolla_di_lavoro
    ADD CONSTRAINT fk_risorse_x_bolla_di_lavoro_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;

-- The confirmation of a simulation renames the simulated job order ("F..."
-- to its real code) after its provisional tickets and attribute values were
-- written under the simulated code: the rename must reach them.
ALTER TABLE bolle_di_lavoro_temp
    ADD CONSTRAINT fk_bolle_di_lavoro_temp_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE attributi_x_commessa_valori
    ADD CONSTRAINT fk_attributi_x_commessa_valori_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE attributi_x_commessa_valori
    ADD CONSTRAINT fk_attributi_x_commessa_valori_attributo FOREIGN KEY (codice_attributo)
        REFERENCES attributi_articoli (codice_attributo) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Chosen order lines and orders of purchase planning go with the order.
ALTER TABLE acquisti_ordini_clienti_in_pianificazione
    ADD CONSTRAINT fk_acquisti_ordini_clienti_in_pianificazione_riga FOREIGN KEY (id_ordine_cliente, numero_riga)
        REFERENCES ordini_clienti_righe (id_ordine_cliente, numero_riga) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE acq_custom.ordini_clienti_array
    ADD CONSTRAINT fk_ordini_clienti_array_ordine FOREIGN KEY (id_ordine_cliente)
        REFERENCES ordini_clienti (id_ordine_cliente) ON UPDATE CASCADE ON DELETE CASCADE;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_orario_turni_categoria"', 'Impossibile eliminare: la categoria del giorno è utilizzata negli orari dei turni, oppure categoria inesistente'),
    ('"fk_orario_turni_tipo_ora"', 'Impossibile eliminare: il tipo ora è utilizzato negli orari dei turni, oppure tipo ora inesistente'),
    ('"fk_disponibilita_x_operatori_operatore"', 'Operatore inesistente: impossibile registrarne la disponibilità'),
    ('"fk_disponibilita_risorse_tecnologiche_risorsa"', 'Risorsa tecnologica inesistente: impossibile registrarne la disponibilità'),
    ('"fk_allocazione_risorse_x_commessa_bolla"', 'Bolla di lavoro inesistente: impossibile allocarla alla risorsa'),
    ('"fk_allocazione_risorse_x_commessa_risorsa"', 'Impossibile eliminare: la risorsa tecnologica ha bolle di lavoro allocate, oppure risorsa tecnologica inesistente'),
    ('"fk_allocazione_operatori_x_commessa_operatore"', 'Impossibile eliminare: l''operatore ha ore allocate sulle risorse, oppure operatore inesistente'),
    ('"fk_schede_macchina_bolla"', 'Bolla di lavoro inesistente: impossibile registrare la scheda macchina'),
    ('"fk_schede_macchina_risorsa"', 'Impossibile eliminare: la risorsa tecnologica ha schede macchina, oppure risorsa tecnologica inesistente'),
    ('"fk_risorse_x_bolla_di_lavoro_bolla"', 'Bolla di lavoro inesistente: impossibile assegnarle risorse'),
    ('"fk_risorse_x_bolla_di_lavoro_operatore"', 'Impossibile eliminare: l''operatore è assegnato a bolle di lavoro, oppure operatore inesistente'),
    ('"fk_risorse_x_bolla_di_lavoro_risorsa"', 'Impossibile eliminare: la risorsa tecnologica è assegnata a bolle di lavoro, oppure risorsa tecnologica inesistente'),
    ('"fk_bolle_di_lavoro_temp_commessa"', 'Commessa inesistente: impossibile registrare la bolla di lavoro provvisoria'),
    ('"fk_attributi_x_commessa_valori_commessa"', 'Commessa inesistente: impossibile registrarne gli attributi'),
    ('"fk_attributi_x_commessa_valori_attributo"', 'Impossibile eliminare: l''attributo è utilizzato nelle commesse, oppure attributo inesistente'),
    ('"fk_acquisti_ordini_clienti_in_pianificazione_riga"', 'Riga d''ordine cliente inesistente: impossibile sceglierla per la pianificazione acquisti'),
    ('"fk_ordini_clienti_array_ordine"', 'Ordine cliente inesistente: impossibile sceglierlo');

-- ===========================================================================
-- From the tables of 0009_vendite.sql
-- ===========================================================================
-- Cross-file foreign keys of 0009_vendite.sql (customer offers and orders).
-- Run after every migration file exists. The referencing columns are already
-- indexed by 0009 (ix_<table>_<column>), so no index is created here.
--
-- Master data: a rename carries along (ON UPDATE CASCADE), a delete is
-- refused while documents use the row. Document links: an order line keeps
-- the delivery note and the invoice that closed it; their deletes must first
-- reopen or free the line (the delivery-note delete and elimina_fattura_vendita
-- do), otherwise they are refused.
--
-- Left out on purpose: offer/project links of the order lines and headers
-- (historical references: an offer revision is deleted by header only, and
-- feasibility requests carry 0 when they stand alone); destination address
-- serials (the documents copy the address text); payment terms and methods
-- (the windows blank them as text); warehouse and unit codes of the lines
-- (text lines carry empty values).

ALTER TABLE offerte_clienti
    ADD CONSTRAINT fk_offerte_clienti_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE offerte_clienti_righe
    ADD CONSTRAINT fk_offerte_clienti_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE allegati_x_offerte_clienti
    ADD CONSTRAINT fk_allegati_x_offerte_clienti_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE qualita_fattibilita_progetto
    ADD CONSTRAINT fk_qualita_fattibilita_progetto_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_qualita_fattibilita_progetto_utente_richiesta FOREIGN KEY (utente_richiesta)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_qualita_fattibilita_progetto_utente_parere FOREIGN KEY (utente_parere_tecnico)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE allegati_x_fattibilita_progetto
    ADD CONSTRAINT fk_allegati_x_fattibilita_progetto_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE ordini_clienti
    ADD CONSTRAINT fk_ordini_clienti_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ordini_clienti_soggetto_destinazione FOREIGN KEY (codice_soggetto_destinazione)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ordini_clienti_causale FOREIGN KEY (codice_causale)
        REFERENCES causali (codice_causale) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ordini_clienti_agente FOREIGN KEY (codice_agente)
        REFERENCES agenti (codice_agente) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ordini_clienti_vettore FOREIGN KEY (codice_vettore)
        REFERENCES vettori (codice_vettore) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE ordini_clienti_righe
    ADD CONSTRAINT fk_ordini_clienti_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ordini_clienti_righe_ddt FOREIGN KEY (id_ddt_uscita)
        REFERENCES ddt_uscita (id_ddt_uscita) ON UPDATE CASCADE ON DELETE NO ACTION,
    ADD CONSTRAINT fk_ordini_clienti_righe_fattura FOREIGN KEY (id_fattura_vendita)
        REFERENCES fatture_vendita (id_fattura_vendita) ON UPDATE CASCADE ON DELETE NO ACTION;

ALTER TABLE ordini_clienti_righe_attributi_valori
    ADD CONSTRAINT fk_ordini_clienti_righe_attributi_valori_attributo FOREIGN KEY (codice_attributo)
        REFERENCES attributi_articoli (codice_attributo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE allegati_x_ordini_clienti
    ADD CONSTRAINT fk_allegati_x_ordini_clienti_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_offerte_clienti_soggetto"', 'Impossibile eliminare: il cliente è utilizzato nelle offerte, oppure cliente dell''offerta inesistente'),
    ('"fk_offerte_clienti_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato nelle offerte cliente, oppure articolo della riga d''offerta inesistente'),
    ('"fk_allegati_x_offerte_clienti_file"', 'Impossibile eliminare: il documento è allegato a un''offerta cliente, oppure documento allegato inesistente'),
    ('"fk_qualita_fattibilita_progetto_soggetto"', 'Impossibile eliminare: il soggetto è committente di richieste di fattibilità, oppure committente inesistente'),
    ('"fk_qualita_fattibilita_progetto_utente_richiesta"', 'Impossibile eliminare: l''operatore è autore di richieste di fattibilità, oppure autore della richiesta inesistente'),
    ('"fk_qualita_fattibilita_progetto_utente_parere"', 'Impossibile eliminare: l''operatore è autore di pareri tecnici, oppure autore del parere inesistente'),
    ('"fk_allegati_x_fattibilita_progetto_file"', 'Impossibile eliminare: il documento è allegato a una richiesta di fattibilità, oppure documento allegato inesistente'),
    ('"fk_ordini_clienti_soggetto"', 'Impossibile eliminare: il cliente è utilizzato negli ordini cliente, oppure cliente dell''ordine inesistente'),
    ('"fk_ordini_clienti_soggetto_destinazione"', 'Impossibile eliminare: il soggetto è destinatario di ordini cliente, oppure soggetto di destinazione inesistente'),
    ('"fk_ordini_clienti_causale"', 'Impossibile eliminare: la causale è utilizzata negli ordini cliente, oppure causale dell''ordine inesistente'),
    ('"fk_ordini_clienti_agente"', 'Impossibile eliminare: l''agente è utilizzato negli ordini cliente, oppure agente dell''ordine inesistente'),
    ('"fk_ordini_clienti_vettore"', 'Impossibile eliminare: il vettore è utilizzato negli ordini cliente, oppure vettore dell''ordine inesistente'),
    ('"fk_ordini_clienti_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato negli ordini cliente, oppure articolo della riga d''ordine inesistente'),
    ('"fk_ordini_clienti_righe_ddt"', 'Impossibile eliminare il DDT: righe d''ordine cliente risultano ancora evase dal DDT, oppure DDT della riga d''ordine inesistente'),
    ('"fk_ordini_clienti_righe_fattura"', 'Impossibile eliminare la fattura: righe d''ordine cliente risultano ancora fatturate, oppure fattura della riga d''ordine inesistente'),
    ('"fk_ordini_clienti_righe_attributi_valori_attributo"', 'Impossibile eliminare: l''attributo è valorizzato in righe d''ordine cliente, oppure attributo inesistente'),
    ('"fk_allegati_x_ordini_clienti_file"', 'Impossibile eliminare: il documento è allegato a un ordine cliente, oppure documento allegato inesistente');

-- ===========================================================================
-- From the tables of 0010_spedizioni.sql
-- ===========================================================================
-- Cross-file foreign keys of 0010_spedizioni.sql (shipping and direct sale).
-- Run after every migration file exists. The referencing columns of the
-- shipping tables are already indexed by 0010; the two keys added to
-- movimenti_magazzino create their index here (IF NOT EXISTS, in case 0006
-- indexes the column under the same name).
--
-- Left out on purpose: the customer- and supplier-order links of the shipping
-- rows (ddt_uscita_righe, packing_righe, picking_list_righe): the windows
-- treat them as soft references and check them themselves (the packing save
-- refuses "Ordine inserito inesistente", the delivery-note save drops links to
-- orders that no longer exist); destination warehouse and address serials;
-- payment terms and methods; serial numbers (packing rows carry serials of
-- articles that do not manage them).

ALTER TABLE ddt_uscita
    ADD CONSTRAINT fk_ddt_uscita_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ddt_uscita_causale FOREIGN KEY (codice_causale)
        REFERENCES causali (codice_causale) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ddt_uscita_agente FOREIGN KEY (codice_agente)
        REFERENCES agenti (codice_agente) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ddt_uscita_vettore1 FOREIGN KEY (codice_vettore1)
        REFERENCES vettori (codice_vettore) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ddt_uscita_vettore2 FOREIGN KEY (codice_vettore2)
        REFERENCES vettori (codice_vettore) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE ddt_uscita_righe
    ADD CONSTRAINT fk_ddt_uscita_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE vendita_diretta
    ADD CONSTRAINT fk_vendita_diretta_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE vendita_diretta_righe
    ADD CONSTRAINT fk_vendita_diretta_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_vendita_diretta_righe_lotto FOREIGN KEY (id_lotto_materiale)
        REFERENCES lotti_materiale (id_lotto_materiale) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_vendita_diretta_righe_magazzino FOREIGN KEY (codice_magazzino)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE prelievi_x_vendite_righe
    ADD CONSTRAINT fk_prelievi_x_vendite_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE picking_list_righe
    ADD CONSTRAINT fk_picking_list_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_picking_list_righe_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_picking_list_righe_causale FOREIGN KEY (precarico_causale)
        REFERENCES causali (codice_causale) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE packing
    ADD CONSTRAINT fk_packing_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_packing_causale FOREIGN KEY (precarico_causale)
        REFERENCES causali (codice_causale) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE packing_righe
    ADD CONSTRAINT fk_packing_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_packing_righe_lotto FOREIGN KEY (id_lotto_materiale)
        REFERENCES lotti_materiale (id_lotto_materiale) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE prelievi_x_picking_list
    ADD CONSTRAINT fk_prelievi_x_picking_list_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_prelievi_x_picking_list_lotto FOREIGN KEY (id_lotto_materiale)
        REFERENCES lotti_materiale (id_lotto_materiale) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_prelievi_x_picking_list_magazzino FOREIGN KEY (codice_magazzino)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;


INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_ddt_uscita_soggetto"', 'Impossibile eliminare: il soggetto è intestatario di DDT di uscita, oppure intestatario del DDT inesistente'),
    ('"fk_ddt_uscita_causale"', 'Impossibile eliminare: la causale è utilizzata nei DDT di uscita, oppure causale del DDT inesistente'),
    ('"fk_ddt_uscita_agente"', 'Impossibile eliminare: l''agente è utilizzato nei DDT di uscita, oppure agente del DDT inesistente'),
    ('"fk_ddt_uscita_vettore1"', 'Impossibile eliminare: il vettore è utilizzato nei DDT di uscita, oppure vettore 1 del DDT inesistente'),
    ('"fk_ddt_uscita_vettore2"', 'Impossibile eliminare: il vettore è utilizzato nei DDT di uscita, oppure vettore 2 del DDT inesistente'),
    ('"fk_ddt_uscita_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato nei DDT di uscita, oppure articolo della riga del DDT inesistente'),
    ('"fk_vendita_diretta_soggetto"', 'Impossibile eliminare: il cliente è utilizzato nelle vendite dirette, oppure cliente della vendita inesistente'),
    ('"fk_vendita_diretta_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato nelle vendite dirette, oppure articolo della riga di vendita inesistente'),
    ('"fk_vendita_diretta_righe_lotto"', 'Impossibile eliminare: il lotto è utilizzato nelle vendite dirette, oppure lotto materiale della riga di vendita inesistente'),
    ('"fk_vendita_diretta_righe_magazzino"', 'Impossibile eliminare: il magazzino è utilizzato nelle vendite dirette, oppure magazzino della riga di vendita inesistente'),
    ('"fk_prelievi_x_vendite_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato nei prelievi per vendita, oppure articolo del prelievo inesistente'),
    ('"fk_picking_list_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato nelle picking list, oppure articolo della riga di picking inesistente'),
    ('"fk_picking_list_righe_soggetto"', 'Impossibile eliminare: il cliente è utilizzato nelle picking list, oppure cliente della riga di picking inesistente'),
    ('"fk_picking_list_righe_causale"', 'Impossibile eliminare: la causale è utilizzata nelle picking list, oppure causale della riga di picking inesistente'),
    ('"fk_packing_soggetto"', 'Impossibile eliminare: il soggetto è utilizzato nelle packing, oppure soggetto della packing inesistente'),
    ('"fk_packing_causale"', 'Impossibile eliminare: la causale è utilizzata nelle packing, oppure causale della packing inesistente'),
    ('"fk_packing_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato nelle packing, oppure articolo della riga di packing inesistente'),
    ('"fk_packing_righe_lotto"', 'Impossibile eliminare: il lotto è utilizzato nelle packing, oppure lotto materiale della riga di packing inesistente'),
    ('"fk_prelievi_x_picking_list_articolo"', 'Impossibile eliminare: l''articolo è utilizzato nei prelievi delle picking list, oppure articolo del prelievo inesistente'),
    ('"fk_prelievi_x_picking_list_lotto"', 'Impossibile eliminare: il lotto è utilizzato nei prelievi delle picking list, oppure lotto materiale del prelievo inesistente'),
    ('"fk_prelievi_x_picking_list_magazzino"', 'Impossibile eliminare: il magazzino è utilizzato nei prelievi delle picking list, oppure magazzino di prelievo inesistente');

-- ===========================================================================
-- From the tables of 0011_fatturazione.sql
-- ===========================================================================
-- Cross-file foreign keys of 0011_fatturazione.sql (sales invoicing).
-- Run after every migration file exists. The referencing columns are already
-- indexed by 0011.
--
-- Left out on purpose: VAT codes of rows and slots (the invoice writes "0" for
-- an empty code and deposit lines take the rate's text as code); banks
-- (subject windows rewrite their bank rows); account codes; the e-invoice VAT
-- chargeability code; the order and delivery-note references of invoice rows
-- (the order line's own id_fattura_vendita is the binding link, declared by
-- the 0009 script).

ALTER TABLE fatture_vendita
    ADD CONSTRAINT fk_fatture_vendita_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_fatture_vendita_vettore FOREIGN KEY (codice_vettore)
        REFERENCES vettori (codice_vettore) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_fatture_vendita_ordine_anticipo FOREIGN KEY (rif_ordine_x_anticipo)
        REFERENCES ordini_clienti (id_ordine_cliente) ON UPDATE CASCADE ON DELETE NO ACTION;

ALTER TABLE fatture_vendita_righe
    ADD CONSTRAINT fk_fatture_vendita_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE note_accredito_addebito_vendita
    ADD CONSTRAINT fk_note_accredito_addebito_vendita_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE note_accredito_addebito_vendita_righe
    ADD CONSTRAINT fk_note_accredito_addebito_vendita_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE movimenti_contabili
    ADD CONSTRAINT fk_movimenti_contabili_cliente FOREIGN KEY (codice_cliente)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_movimenti_contabili_fornitore FOREIGN KEY (codice_fornitore)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_fatture_vendita_soggetto"', 'Impossibile eliminare: il cliente è utilizzato nelle fatture di vendita, oppure cliente della fattura inesistente'),
    ('"fk_fatture_vendita_vettore"', 'Impossibile eliminare: il vettore è utilizzato nelle fatture di vendita, oppure vettore della fattura inesistente'),
    ('"fk_fatture_vendita_ordine_anticipo"', 'Impossibile eliminare l''ordine: per l''ordine è stata emessa una fattura di acconto, oppure ordine della fattura di acconto inesistente'),
    ('"fk_fatture_vendita_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato nelle fatture di vendita, oppure articolo della riga di fattura inesistente'),
    ('"fk_note_accredito_addebito_vendita_soggetto"', 'Impossibile eliminare: il cliente è utilizzato nelle note di accredito/addebito, oppure cliente della nota inesistente'),
    ('"fk_note_accredito_addebito_vendita_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato nelle note di accredito/addebito, oppure articolo della riga della nota inesistente'),
    ('"fk_movimenti_contabili_cliente"', 'Impossibile eliminare: il cliente ha movimenti contabili, oppure cliente del movimento contabile inesistente'),
    ('"fk_movimenti_contabili_fornitore"', 'Impossibile eliminare: il fornitore ha movimenti contabili, oppure fornitore del movimento contabile inesistente');

-- ===========================================================================
-- From the tables of 0012_acquisti.sql
-- ===========================================================================
-- Cross-file foreign keys of 0012_acquisti.sql (purchasing and goods receipt).
-- Run after every migration file exists. The referencing columns of the
-- purchasing tables are already indexed by 0012; the key added to
-- non_conformita_rilevate creates its index here (IF NOT EXISTS).
--
-- Left out on purpose: the carrier of a purchase order (free text allowed),
-- brand codes ("ND" need not exist among the brands), the order links of the
-- incoming-note rows (the closing functions fulfil and split order lines),
-- the source warehouse of an incoming note (written empty), payment terms and
-- methods.

ALTER TABLE ordini_fornitori
    ADD CONSTRAINT fk_ordini_fornitori_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ordini_fornitori_causale FOREIGN KEY (codice_causale)
        REFERENCES causali (codice_causale) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE ordini_fornitori_righe
    ADD CONSTRAINT fk_ordini_fornitori_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE articoli_x_conto_lavoro
    ADD CONSTRAINT fk_articoli_x_conto_lavoro_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_articoli_x_conto_lavoro_magazzino_cl FOREIGN KEY (magazzino_conto_lavoro)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_articoli_x_conto_lavoro_magazzino_cd FOREIGN KEY (magazzino_conto_deposito)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE allegati_x_ordini_fornitori
    ADD CONSTRAINT fk_allegati_x_ordini_fornitori_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE ddt_ingresso
    ADD CONSTRAINT fk_ddt_ingresso_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ddt_ingresso_causale FOREIGN KEY (codice_causale)
        REFERENCES causali (codice_causale) ON UPDATE CASCADE ON DELETE RESTRICT,
    ADD CONSTRAINT fk_ddt_ingresso_responsabile FOREIGN KEY (responsabile_carico)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE ddt_ingresso_righe
    ADD CONSTRAINT fk_ddt_ingresso_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE allegati_x_ingresso_materiali
    ADD CONSTRAINT fk_allegati_x_ingresso_materiali_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE richiesta_offerta_fornitori
    ADD CONSTRAINT fk_richiesta_offerta_fornitori_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE richiesta_offerta_fornitori_righe
    ADD CONSTRAINT fk_richiesta_offerta_fornitori_righe_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

ALTER TABLE allegati_x_richiesta_offerta_fornitori
    ADD CONSTRAINT fk_allegati_x_richiesta_offerta_fornitori_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

-- Non-conformities found on an incoming note (table of 0013). Declared here
-- because the note's delete relies on it: the window deletes the header only
-- and the note's non-conformity rows must go with it. Drop any duplicate of
-- this key that the 0013 script declares.
ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_ddt_ingresso FOREIGN KEY (id_ddt_ingresso)
        REFERENCES ddt_ingresso (id_ddt_ingresso) ON UPDATE CASCADE ON DELETE CASCADE;
CREATE INDEX IF NOT EXISTS ix_non_conformita_rilevate_id_ddt_ingresso ON non_conformita_rilevate (id_ddt_ingresso);

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_ordini_fornitori_soggetto"', 'Impossibile eliminare: il fornitore è utilizzato negli ordini fornitore, oppure fornitore dell''ordine inesistente'),
    ('"fk_ordini_fornitori_causale"', 'Impossibile eliminare: la causale è utilizzata negli ordini fornitore, oppure causale dell''ordine inesistente'),
    ('"fk_ordini_fornitori_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato negli ordini fornitore, oppure articolo della riga d''ordine inesistente'),
    ('"fk_articoli_x_conto_lavoro_articolo"', 'Impossibile eliminare: l''articolo è un materiale di ordini per conto lavoro, oppure articolo del materiale inesistente'),
    ('"fk_articoli_x_conto_lavoro_magazzino_cl"', 'Impossibile eliminare: il magazzino è utilizzato negli ordini per conto lavoro, oppure magazzino conto lavoro inesistente'),
    ('"fk_articoli_x_conto_lavoro_magazzino_cd"', 'Impossibile eliminare: il magazzino è utilizzato negli ordini per conto lavoro, oppure magazzino conto deposito inesistente'),
    ('"fk_allegati_x_ordini_fornitori_file"', 'Impossibile eliminare: il documento è allegato a un ordine fornitore, oppure documento allegato inesistente'),
    ('"fk_ddt_ingresso_soggetto"', 'Impossibile eliminare: il soggetto è utilizzato nei DDT di ingresso, oppure fornitore/cliente del DDT inesistente'),
    ('"fk_ddt_ingresso_causale"', 'Impossibile eliminare: la causale è utilizzata nei DDT di ingresso, oppure causale del DDT inesistente'),
    ('"fk_ddt_ingresso_responsabile"', 'Impossibile eliminare: l''operatore ha effettuato carichi di DDT di ingresso, oppure operatore del carico inesistente'),
    ('"fk_ddt_ingresso_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato nei DDT di ingresso, oppure articolo della riga del DDT inesistente'),
    ('"fk_allegati_x_ingresso_materiali_file"', 'Impossibile eliminare: il documento è allegato a un DDT di ingresso, oppure documento allegato inesistente'),
    ('"fk_richiesta_offerta_fornitori_soggetto"', 'Impossibile eliminare: il fornitore è utilizzato nelle richieste di offerta, oppure fornitore della richiesta inesistente'),
    ('"fk_richiesta_offerta_fornitori_righe_articolo"', 'Impossibile eliminare: l''articolo è utilizzato nelle richieste di offerta, oppure articolo della riga inesistente'),
    ('"fk_allegati_x_richiesta_offerta_fornitori_file"', 'Impossibile eliminare: il documento è allegato a una richiesta di offerta, oppure documento allegato inesistente'),
    ('"fk_non_conformita_rilevate_ddt_ingresso"', 'DDT di ingresso della non conformità inesistente');

-- ===========================================================================
-- From the tables of 0013_qualita.sql
-- ===========================================================================
-- Foreign keys from the quality tables (0013_qualita.sql) to tables of other
-- migration files. Every referencing column is already indexed by 0013
-- itself (ix_<table>_<column>, or leading its primary key), so no index is
-- created here.
-- Empty codes must reach these columns as NULL, not as ''.

-- non_conformita_rilevate
ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_magazzino FOREIGN KEY (codice_magazzino)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_magazzino_destinazione FOREIGN KEY (magazzino_destinazione)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_responsabile_valutazione FOREIGN KEY (responsabile_valutazione)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_commessa FOREIGN KEY (codice_commessa)
        REFERENCES commesse (codice_commessa) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_lotto FOREIGN KEY (id_lotto_materiale)
        REFERENCES lotti_materiale (id_lotto_materiale) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_ddt_uscita FOREIGN KEY (id_ddt_uscita)
        REFERENCES ddt_uscita (id_ddt_uscita) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_ordine_cliente FOREIGN KEY (id_ordine_cliente)
        REFERENCES ordini_clienti (id_ordine_cliente) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE non_conformita_rilevate
    ADD CONSTRAINT fk_non_conformita_rilevate_ordine_fornitore FOREIGN KEY (id_ordine_fornitore)
        REFERENCES ordini_fornitori (id_ordine_fornitore) ON UPDATE CASCADE ON DELETE RESTRICT;

-- rapporti_nc
ALTER TABLE rapporti_nc
    ADD CONSTRAINT fk_rapporti_nc_responsabile_rilevazione FOREIGN KEY (responsabile_rilevazione)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;

-- rapporti_nc_disposizioni
ALTER TABLE rapporti_nc_disposizioni
    ADD CONSTRAINT fk_rapporti_nc_disposizioni_incaricato FOREIGN KEY (incaricato)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE rapporti_nc_disposizioni
    ADD CONSTRAINT fk_rapporti_nc_disposizioni_responsabile FOREIGN KEY (responsabile_disposizione)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE rapporti_nc_disposizioni
    ADD CONSTRAINT fk_rapporti_nc_disposizioni_mag_provenienza FOREIGN KEY (codice_magazzino_provenienza)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE rapporti_nc_disposizioni
    ADD CONSTRAINT fk_rapporti_nc_disposizioni_mag_destinazione FOREIGN KEY (codice_magazzino_destinazione)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE rapporti_nc_disposizioni
    ADD CONSTRAINT fk_rapporti_nc_disposizioni_articolo_destinazione FOREIGN KEY (codice_articolo_destinazione)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;

-- attachment links: the document row must exist; removing a link leaves it
ALTER TABLE allegati_x_rapporto_nc
    ADD CONSTRAINT fk_allegati_x_rapporto_nc_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE allegati_x_strumenti_di_misura
    ADD CONSTRAINT fk_allegati_x_strumenti_di_misura_file FOREIGN KEY (id_file)
        REFERENCES documentazione_file (id_file) ON UPDATE CASCADE ON DELETE RESTRICT;

-- process information required by a code
ALTER TABLE info_richieste_x_nc
    ADD CONSTRAINT fk_info_richieste_x_nc_codice_info FOREIGN KEY (codice_info)
        REFERENCES info_dati_processo (codice_info) ON UPDATE CASCADE ON DELETE RESTRICT;

-- technical and functional checks
ALTER TABLE controlli_tecnici
    ADD CONSTRAINT fk_controlli_tecnici_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE articoli_controllati
    ADD CONSTRAINT fk_articoli_controllati_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE articoli_controllati
    ADD CONSTRAINT fk_articoli_controllati_lotto FOREIGN KEY (id_lotto_materiale)
        REFERENCES lotti_materiale (id_lotto_materiale) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE articoli_controllati
    ADD CONSTRAINT fk_articoli_controllati_magazzino_provenienza FOREIGN KEY (magazzino_provenienza)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE articoli_controllati
    ADD CONSTRAINT fk_articoli_controllati_magazzino_destinazione FOREIGN KEY (magazzino_destinazione)
        REFERENCES magazzini (codice_magazzino) ON UPDATE CASCADE ON DELETE RESTRICT;

-- company processes (audits, their check lists, objectives)
ALTER TABLE qualita_verifiche_ispettive_interne
    ADD CONSTRAINT fk_qualita_verifiche_ispettive_interne_processo FOREIGN KEY (codice_processo)
        REFERENCES qualita_processi_aziendali (codice_processo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE qualita_verifiche_ispettive_interne_checklist
    ADD CONSTRAINT fk_qualita_vii_checklist_processo FOREIGN KEY (codice_processo)
        REFERENCES qualita_processi_aziendali (codice_processo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE qualita_obiettivi_strategici
    ADD CONSTRAINT fk_qualita_obiettivi_strategici_processo FOREIGN KEY (codice_processo)
        REFERENCES qualita_processi_aziendali (codice_processo) ON UPDATE CASCADE ON DELETE RESTRICT;

-- training: the teacher's firm and the attendees
ALTER TABLE qualita_attivita_x_corso
    ADD CONSTRAINT fk_qualita_attivita_x_corso_soggetto FOREIGN KEY (codice_soggetto)
        REFERENCES clienti_fornitori (codice_soggetto) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE qualita_destinatari_x_corso
    ADD CONSTRAINT fk_qualita_destinatari_x_corso_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_non_conformita_rilevate_articolo"', 'Impossibile eliminare: l''articolo è ancora utilizzato nelle non conformità rilevate, oppure articolo inesistente'),
    ('"fk_non_conformita_rilevate_magazzino"', 'Impossibile eliminare: il magazzino è ancora utilizzato nelle non conformità rilevate, oppure magazzino inesistente'),
    ('"fk_non_conformita_rilevate_magazzino_destinazione"', 'Impossibile eliminare: il magazzino è ancora la destinazione di non conformità rilevate, oppure magazzino di destinazione inesistente'),
    ('"fk_non_conformita_rilevate_soggetto"', 'Impossibile eliminare: il cliente/fornitore è ancora utilizzato nelle non conformità rilevate, oppure soggetto inesistente'),
    ('"fk_non_conformita_rilevate_responsabile_valutazione"', 'Impossibile eliminare: l''operatore è ancora responsabile della valutazione di non conformità, oppure operatore inesistente'),
    ('"fk_non_conformita_rilevate_commessa"', 'Impossibile eliminare: la commessa è ancora utilizzata nelle non conformità rilevate, oppure commessa inesistente'),
    ('"fk_non_conformita_rilevate_lotto"', 'Impossibile eliminare: il lotto è ancora utilizzato nelle non conformità rilevate, oppure lotto materiale inesistente'),
    ('"fk_non_conformita_rilevate_ddt_uscita"', 'Impossibile eliminare: il DDT di uscita ha ancora non conformità rilevate, oppure DDT di uscita inesistente'),
    ('"fk_non_conformita_rilevate_ordine_cliente"', 'Impossibile eliminare: l''ordine cliente ha ancora non conformità rilevate, oppure ordine cliente inesistente'),
    ('"fk_non_conformita_rilevate_ordine_fornitore"', 'Impossibile eliminare: l''ordine fornitore ha ancora non conformità rilevate, oppure ordine fornitore inesistente'),
    ('"fk_rapporti_nc_responsabile_rilevazione"', 'Impossibile eliminare: l''operatore è ancora il rilevatore di rapporti di non conformità, oppure rilevatore inesistente'),
    ('"fk_rapporti_nc_disposizioni_incaricato"', 'Impossibile eliminare: l''operatore è ancora incaricato di disposizioni di non conformità, oppure incaricato inesistente'),
    ('"fk_rapporti_nc_disposizioni_responsabile"', 'Impossibile eliminare: l''operatore è ancora responsabile di disposizioni di non conformità, oppure responsabile inesistente'),
    ('"fk_rapporti_nc_disposizioni_mag_provenienza"', 'Impossibile eliminare: il magazzino è ancora utilizzato nelle disposizioni di non conformità, oppure magazzino di provenienza inesistente'),
    ('"fk_rapporti_nc_disposizioni_mag_destinazione"', 'Impossibile eliminare: il magazzino è ancora utilizzato nelle disposizioni di non conformità, oppure magazzino di destinazione inesistente'),
    ('"fk_rapporti_nc_disposizioni_articolo_destinazione"', 'Impossibile eliminare: l''articolo è ancora destinazione di disposizioni di non conformità, oppure articolo di destinazione inesistente'),
    ('"fk_allegati_x_rapporto_nc_file"', 'Impossibile eliminare: il documento è ancora allegato a un rapporto di non conformità, oppure documento inesistente'),
    ('"fk_allegati_x_strumenti_di_misura_file"', 'Impossibile eliminare: il documento è ancora allegato a uno strumento, oppure documento inesistente'),
    ('"fk_info_richieste_x_nc_codice_info"', 'Impossibile eliminare: l''informazione di processo è ancora richiesta da codici di non conformità, oppure informazione inesistente'),
    ('"fk_controlli_tecnici_operatore"', 'Impossibile eliminare: l''operatore è ancora utilizzato nei controlli tecnici funzionali, oppure operatore inesistente'),
    ('"fk_articoli_controllati_articolo"', 'Impossibile eliminare: l''articolo è ancora utilizzato nei controlli tecnici funzionali, oppure articolo inesistente'),
    ('"fk_articoli_controllati_lotto"', 'Impossibile eliminare: il lotto è ancora utilizzato nei controlli tecnici funzionali, oppure lotto materiale inesistente'),
    ('"fk_articoli_controllati_magazzino_provenienza"', 'Impossibile eliminare: il magazzino è ancora utilizzato nei controlli tecnici funzionali, oppure magazzino di provenienza inesistente'),
    ('"fk_articoli_controllati_magazzino_destinazione"', 'Impossibile eliminare: il magazzino è ancora utilizzato nei controlli tecnici funzionali, oppure magazzino di destinazione inesistente'),
    ('"fk_qualita_verifiche_ispettive_interne_processo"', 'Impossibile eliminare: il processo ha ancora verifiche ispettive, oppure processo inesistente'),
    ('"fk_qualita_vii_checklist_processo"', 'Impossibile eliminare: il processo ha ancora check list di verifiche ispettive, oppure processo inesistente'),
    ('"fk_qualita_obiettivi_strategici_processo"', 'Impossibile eliminare: il processo è ancora utilizzato negli obiettivi strategici, oppure processo inesistente'),
    ('"fk_qualita_attivita_x_corso_soggetto"', 'Impossibile eliminare: il soggetto è ancora docente di attività formative, oppure società inesistente'),
    ('"fk_qualita_destinatari_x_corso_operatore"', 'Impossibile eliminare: l''operatore è ancora destinatario di corsi di formazione, oppure operatore inesistente');

-- ===========================================================================
-- From the tables of 0014_manutenzione.sql
-- ===========================================================================
-- Foreign keys from the maintenance definitions (0014_manutenzione.sql) to
-- tables of other migration files. Every referencing column is already
-- indexed by 0014 itself (codice_articolo leads the primary key), so no
-- index is created here.
-- The unit reference needs the units "ORE", "GIO", "MES" (and "PZ") among
-- the fixed rows of unita_misura.

ALTER TABLE manutenzioni_x_risorse_tecnologiche
    ADD CONSTRAINT fk_manutenzioni_x_risorse_tecnologiche_articolo FOREIGN KEY (codice_articolo)
        REFERENCES articoli (codice_articolo) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE manutenzioni_x_risorse_tecnologiche
    ADD CONSTRAINT fk_manutenzioni_x_risorse_tecnologiche_risorsa FOREIGN KEY (codice_risorsa_tecnologica)
        REFERENCES risorse_tecnologiche (codice_risorsa_tecnologica) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE manutenzioni_x_risorse_tecnologiche
    ADD CONSTRAINT fk_manutenzioni_x_risorse_tecnologiche_unita_misura FOREIGN KEY (codice_unita_misura)
        REFERENCES unita_misura (codice_unita_misura) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE manutenzioni_x_risorse_tecnologiche
    ADD CONSTRAINT fk_manutenzioni_x_risorse_tecnologiche_sospensione FOREIGN KEY (codice_sospensione)
        REFERENCES sospensioni (codice_sospensione) ON UPDATE CASCADE ON DELETE RESTRICT;
ALTER TABLE manutenzioni_x_risorse_tecnologiche
    ADD CONSTRAINT fk_manutenzioni_x_risorse_tecnologiche_operatore FOREIGN KEY (id_operatore)
        REFERENCES operatori (id_operatore) ON UPDATE CASCADE ON DELETE RESTRICT;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_manutenzioni_x_risorse_tecnologiche_articolo"', 'Impossibile eliminare: l''articolo è una manutenzione ancora associata a risorse tecnologiche, oppure manutenzione inesistente'),
    ('"fk_manutenzioni_x_risorse_tecnologiche_risorsa"', 'Impossibile eliminare: la risorsa tecnologica è ancora associata a manutenzioni, oppure risorsa tecnologica inesistente'),
    ('"fk_manutenzioni_x_risorse_tecnologiche_unita_misura"', 'Impossibile eliminare: l''unità di misura è ancora utilizzata come periodicità di manutenzioni, oppure unità di misura inesistente'),
    ('"fk_manutenzioni_x_risorse_tecnologiche_sospensione"', 'Impossibile eliminare: la causa di sospensione è ancora utilizzata nelle manutenzioni, oppure causa di sospensione inesistente'),
    ('"fk_manutenzioni_x_risorse_tecnologiche_operatore"', 'Impossibile eliminare: l''operatore è ancora responsabile di manutenzioni, oppure responsabile inesistente');

-- ===========================================================================
-- Movements that go with their document
-- ===========================================================================

CREATE FUNCTION elimina_movimenti_del_documento() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_TABLE_NAME = 'ddt_uscita' THEN
        DELETE FROM movimenti_magazzino WHERE id_ddt_uscita = OLD.id_ddt_uscita;
    ELSE
        DELETE FROM movimenti_magazzino WHERE id_vendita_diretta = OLD.id_vendita_diretta;
    END IF;
    RETURN OLD;
END;
$$;

CREATE TRIGGER ddt_uscita_elimina_movimenti AFTER DELETE ON ddt_uscita
    FOR EACH ROW EXECUTE FUNCTION elimina_movimenti_del_documento();
CREATE TRIGGER vendita_diretta_elimina_movimenti AFTER DELETE ON vendita_diretta
    FOR EACH ROW EXECUTE FUNCTION elimina_movimenti_del_documento();

INSERT INTO db_info (versione) VALUES ('0.0.015');
