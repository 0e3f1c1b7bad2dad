-- 0001_demo.sql — demonstration data for a new database (loaded once, after
-- the migrations).
--
-- Holds: the own company (subject, registered office, a bank, the
-- configuration row that names it), the company parameters (fiscal year
-- 2026) and the 2026 counters row, VAT codes with 22% in force, the display
-- settings, the kit-management switch and the database messages of the
-- production pick store. Roles and their utenti_software rows are created by
-- the administration tool, not here.

-- Own company ---------------------------------------------------------------

INSERT INTO clienti_fornitori
    (codice_soggetto, nome_soggetto, partita_iva, prefisso_piva, codice_fiscale,
     email, pec, sito_web, cliente, fornitore, soggetto_attivo, non_soggetto_iva,
     descrizione_soggetto_iva, persona_fisica, soggetto_pubblico)
VALUES
    ('AZ0001', 'Officine Meccaniche Dimostrative S.r.l.', '01234560789', 'IT', '01234560789',
     'info@officine-demo.example', 'officine-demo@pec.example', 'www.officine-demo.example',
     false, false, true, false,
     'Soggetto IVA', false, false);

-- The address serial comes from its counter, so that sites created later in
-- the program never reuse it.
INSERT INTO clienti_fornitori_indirizzi
    (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale, tipo_indirizzo,
     indirizzo, cap, citta, provincia, stato, telefono, fax)
VALUES
    ('AZ0001', get_next_id('clienti_fornitori_indirizzi', 0), true, 'SEDE LEGALE',
     'Via dell''Industria 12', '20100', 'Milano', 'MI', 'ITALIA', '02 0000001', '02 0000002');

INSERT INTO banche_x_clienti_fornitori
    (codice_soggetto, nome_banca, nome_agenzia, paese, check_digit, cin, abi, cab,
     conto_corrente, bic_swift, indirizzo, cap, citta, provincia,
     default_cliente, default_fornitore, riba_accredito_immediato, obsoleta)
VALUES
    ('AZ0001', 'Banca Dimostrativa', 'Agenzia 1', 'IT', '00', 'X', '01234', '56789',
     '000000123456', 'DEMOITM1XXX', 'Piazza del Credito 1', '20100', 'Milano', 'MI',
     true, false, false, false);

INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value, commento) VALUES
    ('Azienda', '*', 'Codice', 'AZ0001', 'Codice soggetto dell''azienda (clienti_fornitori)');

-- Company parameters and counters ------------------------------------------

INSERT INTO parametri_aziendali
    (codice_soggetto, anno_esercizio, codice_regime_fiscale, soglia_qualificazione_fornitori,
     gestione_nc, sn_creati_in_produzione, gestione_liste_prelievo)
VALUES
    ('AZ0001', 2026, 'RF01', 0, false, false, false);

-- All counters at 0: the first number of each is 2026 * 100000 + 1.
INSERT INTO parametri_contatori (anno) VALUES (2026);

-- VAT codes: the current code is the newest in force, hence the dates --------

INSERT INTO codici_iva
    (codice_iva, descrizione_iva, iva, in_vigore, data_vigore, esenzione, data_esenzione, codice_fe, di_sistema)
VALUES
    ('22',  'IVA 22%',                      22, true,  '2013-10-01', false, NULL, NULL, true),
    ('21',  'IVA 21%',                      21, false, '2011-09-17', false, NULL, NULL, false),
    ('10',  'IVA 10%',                      10, true,  '1995-02-24', false, NULL, NULL, false),
    ('4',   'IVA 4%',                        4, true,  '1989-01-01', false, NULL, NULL, false),
    ('E15', 'Escluso art. 15 DPR 633/72',    0, true,  '1973-01-01', true,  NULL, 'N1', false),
    ('NI8', 'Non imponibile art. 8 DPR 633/72', 0, true, '1973-01-01', true, NULL, 'N3.1', false);

-- Settings ------------------------------------------------------------------

INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value, commento) VALUES
    ('Impostazioni', '*', 'NDecimali', '5', 'Decimali delle quantità'),
    ('Impostazioni', '*', 'FormatoDisplay', '€ #,##0.00######;-€ #,##0.00######', 'Formato di visualizzazione degli importi'),
    ('Produzione', '*', 'GestioneAllestimenti', 'true', 'Gestione allestimenti nell''avanzamento di produzione');

-- Messages ------------------------------------------------------------------

-- A later migration may already ship these texts.
INSERT INTO sys_kanvatra_messages (codice_messaggio, testo_messaggio_ita) VALUES
    ('MSG_NO_MAG_PROD',
     'Attenzione: non è stato configurato il magazzino dei prelievi di produzione (Categoria PRODUZIONE, Sotto Categoria PRELIEVI, Chiave MAGAZZINO)'),
    ('MSG_MAG_PROD_ERROR',
     'Attenzione: il magazzino dei prelievi di produzione %s non è tra i magazzini di destinazione')
ON CONFLICT (codice_messaggio) DO NOTHING;
