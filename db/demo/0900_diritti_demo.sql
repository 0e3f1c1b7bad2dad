-- 0900_diritti_demo.sql — demonstration rights for the main window.
--
-- Holds: the protectable components of the main window (componenti_managed,
-- what an administrator account sees), and the group "Vendite" granting the
-- "Commerciale" menu with its "Ordini Cliente" entry to the program user
-- "vendite". The login roles ("amministratore", "vendite") and their
-- passwords are created by the run script through kanvatra-admin, which also
-- completes the utenti_software rows.

INSERT INTO componenti_managed (nome_form, nome_componente, descrizione, gruppo_funzionale) VALUES
    ('FormPrincipale', 'menuSistemaInformativo', 'Sistema Informativo', 'SISTEMAINFORMATIVO'),
    ('FormPrincipale', 'btnAnagraficaAzienda', 'Anagrafica Azienda', 'SISTEMAINFORMATIVO'),
    ('FormPrincipale', 'btnQueryDebug', 'Modifica Interrogazioni', 'SISTEMAINFORMATIVO'),
    ('FormPrincipale', 'btnConfigurazioneKanvatra', 'Configurazione Kanvatra', 'SISTEMAINFORMATIVO'),
    ('FormPrincipale', 'btnUtilityKanvatraOne', 'Utility Kanvatra One', 'SISTEMAINFORMATIVO'),
    ('FormPrincipale', 'menuInterrogazioni', 'Interrogazioni', 'INTERROGAZIONI'),
    ('FormPrincipale', 'menuCommerciale', 'Gestione Commerciale', 'COMMERCIALE'),
    ('FormPrincipale', 'btnAnagraficaCliente', 'Anagrafica Clienti', 'COMMERCIALE'),
    ('FormPrincipale', 'btnOfferteClienti', 'Offerte Clienti', 'COMMERCIALE'),
    ('FormPrincipale', 'btnOrdiniClienti', 'Ordini Clienti', 'COMMERCIALE'),
    ('FormPrincipale', 'btnEvasioneOrdiniClienti', 'Evasione Ordini Clienti', 'COMMERCIALE'),
    ('FormPrincipale', 'btnGestioneListini', 'Gestione Listini', 'COMMERCIALE'),
    ('FormPrincipale', 'btnRichiesteFattibilita', 'Richiesta Fattibilita', 'COMMERCIALE'),
    ('FormPrincipale', 'btnReclamiClienti', 'Reclami Clienti', 'COMMERCIALE'),
    ('FormPrincipale', 'btnAssistenzaClienti', 'Assistenza Clienti', 'COMMERCIALE'),
    ('FormPrincipale', 'menuAcquisti', 'Gestione Acquisti', 'ACQUISTI'),
    ('FormPrincipale', 'btnOrdiniFornitori', 'Ordini Fornitore', 'ACQUISTI'),
    ('FormPrincipale', 'btnOrdiniFornitoreContoLavoro', 'Ordini Fornitore ContoLavoro', 'ACQUISTI'),
    ('FormPrincipale', 'btnPianificazioneAcquisti', 'Pianificazione Acquisti', 'ACQUISTI'),
    ('FormPrincipale', 'btnRichiesteOfferte', 'Richiesta Offerta Fornitore', 'ACQUISTI'),
    ('FormPrincipale', 'menuRicercaeSviluppo', 'Ricerca e Sviluppo', 'RICERCASVILUPPO'),
    ('FormPrincipale', 'menuIngegnerizzazione', 'Gestione Ingegnerizzazione', 'INGEGNERIZZAZIONE'),
    ('FormPrincipale', 'menuProduzione', 'Gestione Produzione', 'PRODUZIONE'),
    ('FormPrincipale', 'btnPrelieviProduzione', 'Prelievi Produzione', 'PRODUZIONE'),
    ('FormPrincipale', 'btnSospensioni', 'Sospensioni', 'PRODUZIONE'),
    ('FormPrincipale', 'btnRisorseTecnologiche', 'Risorse Tecnologiche', 'PRODUZIONE'),
    ('FormPrincipale', 'btnClassiRisorseTecnologiche', 'Classi Risorse Tecnologiche', 'PRODUZIONE'),
    ('FormPrincipale', 'btnTerminali', 'Gestione Terminali', 'PRODUZIONE'),
    ('FormPrincipale', 'btnAttivita', 'Attivita', 'PRODUZIONE'),
    ('FormPrincipale', 'btnCommesse', 'Commesse', 'PRODUZIONE'),
    ('FormPrincipale', 'btnAree', 'Aree', 'PRODUZIONE'),
    ('FormPrincipale', 'btnSezionaturaMateriali', 'Sezionatura Materiali', 'PRODUZIONE'),
    ('FormPrincipale', 'btnVisualizzaPerformanceRisorse', 'Performace Risorse Tecnologiche', 'PRODUZIONE'),
    ('FormPrincipale', 'menuMagazzino', 'Gestione Magazzino', 'MAGAZZINO'),
    ('FormPrincipale', 'btnCTF', 'Controlli Tecnici Funzionali', 'MAGAZZINO'),
    ('FormPrincipale', 'btnIngressoDDT', 'Ingresso DDT', 'MAGAZZINO'),
    ('FormPrincipale', 'btnEmissioneDDT', 'Emissione DDT', 'MAGAZZINO'),
    ('FormPrincipale', 'btnGestionePacking', 'Gestione Packing', 'MAGAZZINO'),
    ('FormPrincipale', 'btnGestionePicking', 'Gestione Picking', 'MAGAZZINO'),
    ('FormPrincipale', 'btnMovimentiInterni', 'Movimenti Interni', 'MAGAZZINO'),
    ('FormPrincipale', 'btnGestioneMagazzini', 'Gestione Magazzini', 'MAGAZZINO'),
    ('FormPrincipale', 'btnInventario', 'Inventario', 'MAGAZZINO'),
    ('FormPrincipale', 'menuAmministrazione', 'Gestione Vendite', 'AMMINISTRAZIONE'),
    ('FormPrincipale', 'btnCreazioneFatture', 'Creazione Fatture', 'AMMINISTRAZIONE'),
    ('FormPrincipale', 'btnFatturazione', 'Fatture Vendita', 'AMMINISTRAZIONE'),
    ('FormPrincipale', 'btnNoteAccredito', 'Note Accredito - Addebito', 'AMMINISTRAZIONE'),
    ('FormPrincipale', 'btnScaricoMatriali', 'Scarico Materiali', 'AMMINISTRAZIONE'),
    ('FormPrincipale', 'btnVenditaDiretta', 'Vendita Diretta', 'AMMINISTRAZIONE'),
    ('FormPrincipale', 'menuPersonale', 'Gestione Personale', 'PERSONALE'),
    ('FormPrincipale', 'btnAnagraficaOperatori', 'Anagrafica Operatori', 'PERSONALE'),
    ('FormPrincipale', 'btnProfiliProfessionali', 'Profili Professionali', 'PERSONALE'),
    ('FormPrincipale', 'btnFormazione', 'Formazione', 'PERSONALE'),
    ('FormPrincipale', 'btnAgenti', 'Gestione Agenti', 'PERSONALE'),
    ('FormPrincipale', 'btnGestioneDisponibilita', 'Gestione Disponibilita', 'PERSONALE'),
    ('FormPrincipale', 'menuSistemaQualita', 'Gestione Qualità', 'SISTEMA CERTIFICATO'),
    ('FormPrincipale', 'menuControlloDiGestione', 'Controllo di Gestione', 'CONTROLLO_DI_GESTIONE'),
    ('FormPrincipale', 'menuContabilitaIndustriale', 'menu Contabilita Industriale', 'CONTROLLO_DI_GESTIONE'),
    ('FormPrincipale', 'btnCentriDiCosto', 'Centri Di Costo', 'CONTROLLO_DI_GESTIONE'),
    ('FormPrincipale', 'menuUtentiAutorizzazioni', 'menu Gestione Utenti', 'SISTEMAINFORMATIVO;UTENTI'),
    ('FormPrincipale', 'btnUtenti', 'Gestione Utenti', 'SISTEMAINFORMATIVO;UTENTI'),
    ('FormPrincipale', 'btnGruppiUtenti', 'Gestione Gruppi Utenti', 'SISTEMAINFORMATIVO;UTENTI'),
    ('FormPrincipale', 'btnParereFattibilita', 'Parere Fattibilità', 'RICERCAESVILUPPO'),
    ('FormPrincipale', 'btnProgetti', 'Gestione Progetti', 'RICERCAESVILUPPO'),
    ('FormPrincipale', 'menuPianificazioneProduzione', 'menu Pianificazione Produzione', 'PRODUZIONE;PIANIFICAZIONEPRODUZIONE'),
    ('FormPrincipale', 'btnPianificazioneApprovigionamenti', 'Pianificazione Approvigionamenti', 'PRODUZIONE;PIANIFICAZIONEPRODUZIONE'),
    ('FormPrincipale', 'btnSimulazioneProduzione', 'Simulazione Produzione', 'PRODUZIONE;PIANIFICAZIONEPRODUZIONE'),
    ('FormPrincipale', 'btnPianificazionePrevisioniVendita', 'Pianificazione Previsioni Vendita', 'PRODUZIONE;PIANIFICAZIONEPRODUZIONE'),
    ('FormPrincipale', 'btnOrdiniInterni', 'Ordini Interni', 'PRODUZIONE;PIANIFICAZIONEPRODUZIONE'),
    ('FormPrincipale', 'menuManutenzioni', 'Gestione Manutenzioni', 'PRODUZIONE;MANUTENZIONI'),
    ('FormPrincipale', 'menuSerializzati', 'Gestione Serializzati', 'PRODUZIONE;SERIALIZZATI'),
    ('FormPrincipale', 'btnGestioneSN', 'Serializzati', 'PRODUZIONE;SERIALIZZATI'),
    ('FormPrincipale', 'btnGestioneLotti', 'Gestione Lotti', 'PRODUZIONE;SERIALIZZATI'),
    ('FormPrincipale', 'menuReportistica', 'menu Reportistica Produzione', 'PRODUZIONE;REPORTISTICA'),
    ('FormPrincipale', 'btnVisualizzazioneProduzioneArticoli', 'Visualizzazione Produzione Articoli', 'PRODUZIONE;REPORTISTICA'),
    ('FormPrincipale', 'btnVisualizzazioneStatoOrdini', 'Visualizzazione Stato Ordini', 'PRODUZIONE;REPORTISTICA'),
    ('FormPrincipale', 'btnLavorazioneInCorso', 'Lavorazione In Corso', 'PRODUZIONE;REPORTISTICA'),
    ('FormPrincipale', 'btnLavorazioniRisorsa', 'Lavorazioni Risorsa', 'PRODUZIONE;REPORTISTICA'),
    ('FormPrincipale', 'btnCalcoloOEE', 'Calcolo OEE', 'PRODUZIONE;REPORTISTICA'),
    ('FormPrincipale', 'btnDocumentiSistema', 'Documenti Sistema', 'QUALITA'),
    ('FormPrincipale', 'btnAnagraficaNC', 'Anagrafica Non Conformita', 'QUALITA'),
    ('FormPrincipale', 'btnNonConformita', 'Gestione Non Conformita', 'QUALITA'),
    ('FormPrincipale', 'btnVerificheIspettiveInterne', 'Verifiche Ispettive Interne', 'QUALITA'),
    ('FormPrincipale', 'btnIndicatoriProcesso', 'Indicatori Processo', 'QUALITA'),
    ('FormPrincipale', 'btnStrumentazione', 'Gestione Strumenti', 'QUALITA'),
    ('FormPrincipale', 'btnGestioneObiettivi', 'Gestione Obiettivi', 'QUALITA'),
    ('FormPrincipale', 'btnAnagraficaManutenzioni', 'Anagrafica Manutenzioni', 'MANUTENZIONI'),
    ('FormPrincipale', 'btnPianificazioneManutenzioni', 'Pianificazione Manutenzioni', 'MANUTENZIONI'),
    ('FormPrincipale', 'btnCommesseManutenzioni', 'Commesse Manutenzioni', 'MANUTENZIONI'),
    ('FormPrincipale', 'btnCalendarioManutenzioni', 'Calendario Manutenzioni', 'MANUTENZIONI'),
    ('FormPrincipale', 'btnRiepilogoManutanzioni', 'Riepilogo Manutanzioni', 'MANUTENZIONI'),
    ('FormPrincipale', 'btnManutenzioneStraordinaria', 'Manutenzione Straordinaria', 'MANUTENZIONI')
ON CONFLICT (nome_form, nome_componente) DO NOTHING;

INSERT INTO utenti_software (nome_utente, nome_completo, livello, proprieta_amministrazione, login_kanvatra_abilitato)
VALUES ('vendite', 'Ufficio Vendite', 1, false, true)
ON CONFLICT (nome_utente) DO NOTHING;

INSERT INTO gruppi_utenti (descrizione_gruppo_utenti) VALUES ('Vendite');

INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente)
SELECT max(id_gruppo_utenti), 'vendite' FROM gruppi_utenti WHERE descrizione_gruppo_utenti = 'Vendite';

-- An entry is reachable only through its submenu: both are granted.
INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente, componente_abilitato)
SELECT g.id, 'FormPrincipale', c.nome, 'S'
FROM (SELECT max(id_gruppo_utenti) AS id FROM gruppi_utenti WHERE descrizione_gruppo_utenti = 'Vendite') g
CROSS JOIN (VALUES ('menuCommerciale'), ('btnOrdiniClienti')) AS c (nome);
