-- 0001_demo.sql — demonstration data for a new database (loaded once, after
-- the migrations).
--
-- Holds: the own company (subject, registered office, a bank, the
-- configuration row that names it), the company parameters with the logo
-- (fiscal year = the year the database is created, non-conformity
-- management on) and that year's counters
-- row, VAT codes with 22% in force, everyday units, payment methods and
-- terms, goods-in and sales causal codes, the main stock warehouse, the
-- display settings, the kit-management switch and the database messages of
-- the production pick store. Fixed rows of the migrations (time units,
-- system warehouses and causal codes) are not repeated here. Roles and their utenti_software rows are created by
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

-- The logo is a small 24-bit bitmap, as the company window stores it.
-- Non-conformity management is on, so the incoming note shows its panel.
INSERT INTO parametri_aziendali
    (codice_soggetto, anno_esercizio, codice_regime_fiscale, soglia_qualificazione_fornitori,
     gestione_nc, sn_creati_in_produzione, gestione_liste_prelievo, logo_azienda)
VALUES
    ('AZ0001', extract(year FROM current_date)::integer, 'RF01', 0, true, false, false,
     decode('424db60100000000000036000000280000001000000008000000010018000000000080010000130b0000130b00000000000000000000a05a14a05a14a05a14a05a14a05a14c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8a05a14a05a14a05a14a05a14a05a14c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8a05a14a05a14a05a14a05a14a05a14c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8a05a14a05a14a05a14a05a14a05a14c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8a05a14a05a14a05a14a05a14a05a14c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8a05a14a05a14a05a14a05a14a05a14c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8a05a14a05a14a05a14a05a14a05a14c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8a05a14a05a14a05a14a05a14a05a14c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8c8', 'hex'));

-- All counters at 0: the first number of each is <year> * 100000 + 1.
INSERT INTO parametri_contatori (anno) VALUES (extract(year FROM current_date)::integer);

-- VAT codes: the current code is the newest in force, hence the dates --------

INSERT INTO codici_iva
    (codice_iva, descrizione_iva, iva, in_vigore, data_vigore, esenzione, data_esenzione, codice_fe, di_sistema)
VALUES
    ('22',  'IVA 22%',                      22, true,  '2013-10-01', false, NULL, NULL, true),
    ('21',  'IVA 21%',                      21, false, '2011-09-17', false, NULL, NULL, false),
    ('10',  'IVA 10%',                      10, true,  '1995-02-24', false, NULL, NULL, false),
    ('4',   'IVA 4%',                        4, true,  '1989-01-01', false, NULL, NULL, false),
    ('E15', 'Escluso art. 15 DPR 633/72',    0, true,  '1973-01-01', true,  NULL, 'N1', false),
    ('NI8', 'Non imponibile art. 8 DPR 633/72', 0, true, '1973-01-01', true, NULL, 'N3.1', false)
ON CONFLICT (codice_iva) DO NOTHING;

-- Units, payment methods and terms, causal codes, warehouses ----------------

INSERT INTO unita_misura (codice_unita_misura, nome_unita_misura, codice_grandezza, coefficiente_di_conversione,
                          divisibile, unita_di_riferimento, flag_di_sistema, misura_di_riferimento) VALUES
    ('KG', 'Chilogrammi', 'MASSA',      1,    true, true,  false, 'KG'),
    ('G',  'Grammi',      'MASSA',      0.001, true, false, false, 'KG'),
    ('M',  'Metri',       'LUNGHEZZA',  1,    true, true,  false, 'M'),
    ('MM', 'Millimetri',  'LUNGHEZZA',  0.001, true, false, false, 'M'),
    ('L',  'Litri',       'VOLUME',     1,    true, true,  false, 'L'),
    ('MQ', 'Metri quadri', 'SUPERFICIE', 1,   true, true,  false, 'MQ')
ON CONFLICT (codice_unita_misura) DO NOTHING;

INSERT INTO modalita_pagamenti (codice_modalita_pagamento, descrizione_modalita_pagamento, spese_incasso,
                                riferimento_nostra_banca) VALUES
    ('RD', 'Rimessa diretta',     0,   false),
    ('BB', 'Bonifico bancario',   0,   true),
    ('RB', 'Ricevuta bancaria',   2.5, true)
ON CONFLICT (codice_modalita_pagamento) DO NOTHING;

INSERT INTO termini_pagamento (codice_termine_pagamento, attivo, numero_rate, giorni_partenza, giorni_fissi,
                               giorni_cadenza, fine_mese) VALUES
    ('VISTA FATTURA',   true, 1, 0,  0, 0,  false),
    ('30 GG DF FM',     true, 1, 30, 0, 0,  true),
    ('60 GG DF FM',     true, 1, 60, 0, 0,  true),
    ('30-60 GG DF FM',  true, 2, 30, 0, 30, true)
ON CONFLICT (codice_termine_pagamento) DO NOTHING;

INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo, contropartita,
                     fatturabile, determina_consumo, carico_da_conto_lavoro, scarico_da_conto_lavoro,
                     consegna_parte_di, flag_causale_sistema) VALUES
    ('001', 'Carico da fornitore',       'C', 'P', false, true,  false, false, false, false, false),
    ('002', 'Reso a fornitore',          'S', 'P', false, true,  false, false, false, false, false),
    ('101', 'Vendita con DDT',           'S', 'A', false, true,  false, false, false, false, false),
    ('102', 'Reso da cliente',           'C', 'A', false, true,  false, false, false, false, false),
    ('201', 'Rettifica inventariale +',  'C', NULL, false, false, false, false, false, false, false),
    ('202', 'Rettifica inventariale -',  'S', NULL, false, false, false, false, false, false, false)
ON CONFLICT (codice_causale) DO NOTHING;

INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_di_sistema, magazzino_stoccaggio,
                       magazzino_conto_lavoro, magazzino_working_progress, magazzino_attesa_controllo,
                       magazzino_zona_franca, magazzino_attesa_spedizione, magazzino_non_conformi,
                       determina_giacenza, determina_disponibilita) VALUES
    ('MAG01', 'Magazzino principale', false, true, false, false, false, false, false, false, true, true)
ON CONFLICT (codice_magazzino) DO NOTHING;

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
