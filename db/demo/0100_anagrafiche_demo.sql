-- 0100_anagrafiche_demo.sql — the master data of the demonstration road
-- (customer order, job order, fulfilment, invoice).
--
-- Holds: three customers and two suppliers with their registered office,
-- payment terms and methods, the contact that receives the invoices (and the
-- customers' banks for bank receipts); two sales price lists with quantity
-- breaks; the articles of a ball valve: raw materials (MP), the machined body
-- (SL) and the finished valve (PR), each with its unit, the company as owner,
-- the main warehouse and costs; the suppliers' articles with their price
-- breaks. Rows are written as the master-data windows write them (typed codes,
-- address serials from their counter, revision -1 for articles without a bill
-- of materials). Bills of materials are in 0200, stock in 0300.

-- Customers and suppliers ----------------------------------------------------

INSERT INTO clienti_fornitori
    (codice_soggetto, nome_soggetto, partita_iva, prefisso_piva, codice_fiscale, email, pec,
     cliente, fornitore, soggetto_attivo, non_soggetto_iva, persona_fisica,
     codice_termine_pagamento, codice_modalita_pagamento, codice_listino,
     sconto_1, sconto_2, sconto_3, sconto_4, fe_codice_interscambio)
VALUES
    ('CL0001', 'Termoidraulica Valfiorita S.r.l.', '02345670981', 'IT', '02345670981',
     'info@valfiorita.example', 'valfiorita@pec.example', true, false, true, false, false,
     '30 GG DF FM', 'RB', 'BASE', 5, 0, 0, 0, '0000000'),
    ('CL0002', 'Serramenti Borgoalto S.n.c.', '03456780372', 'IT', '03456780372',
     'info@borgoalto.example', 'borgoalto@pec.example', true, false, true, false, false,
     'VISTA FATTURA', 'BB', 'BASE', 0, 0, 0, 0, '0000000'),
    ('CL0003', 'Impianti Montesolare S.p.A.', '04567890011', 'IT', '04567890011',
     'info@montesolare.example', 'montesolare@pec.example', true, false, true, false, false,
     '30-60 GG DF FM', 'RB', 'RIVENDITORI', 3, 2, 0, 0, '0000000'),
    ('FO0001', 'Metalli Pietrachiara S.p.A.', '05678900173', 'IT', '05678900173',
     'vendite@pietrachiara.example', 'pietrachiara@pec.example', false, true, true, false, false,
     '60 GG DF FM', 'BB', NULL, 0, 0, 0, 0, NULL),
    ('FO0002', 'Minuterie Lunacorta S.r.l.', '06789010131', 'IT', '06789010131',
     'ordini@lunacorta.example', 'lunacorta@pec.example', false, true, true, false, false,
     '30 GG DF FM', 'RB', NULL, 0, 0, 0, 0, NULL);

-- The registered office of each, with a serial from the addresses' counter.
INSERT INTO clienti_fornitori_indirizzi
    (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale, tipo_indirizzo,
     indirizzo, cap, citta, provincia, stato, telefono, fax)
SELECT s.codice_soggetto, get_next_id('clienti_fornitori_indirizzi', 0), true, 'SEDE LEGALE',
       s.indirizzo, s.cap, s.citta, s.provincia, 'ITALIA', s.telefono, NULL
  FROM (VALUES
    ('CL0001', 'Via dei Mestieri 8',        '37135', 'Verona',  'VR', '045 0000101'),
    ('CL0002', 'Via delle Officine 21',     '40138', 'Bologna', 'BO', '051 0000202'),
    ('CL0003', 'Corso del Lavoro 144',      '10156', 'Torino',  'TO', '011 0000303'),
    ('FO0001', 'Via delle Fonderie 3',      '25125', 'Brescia', 'BS', '030 0000404'),
    ('FO0002', 'Via Torneria 17',           '23900', 'Lecco',   'LC', '0341 000505'))
    AS s (codice_soggetto, indirizzo, cap, citta, provincia, telefono);

-- Contacts at the registered office; the invoices go to the flagged one.
INSERT INTO clienti_fornitori_contatti
    (codice_soggetto, contatto, seriale_indirizzi, telefono, email, mansione, contatto_x_invio_fatture)
SELECT c.codice_soggetto, c.contatto, i.seriale_indirizzi, c.telefono, c.email, c.mansione, c.fatture
  FROM (VALUES
    ('CL0001', 'Amministrazione',    '045 0000102', 'amministrazione@valfiorita.example', 'Contabilità', true),
    ('CL0001', 'Ufficio acquisti',   '045 0000103', 'acquisti@valfiorita.example',        'Acquisti',    false),
    ('CL0002', 'Contabilità',        '051 0000203', 'contabilita@borgoalto.example',      'Contabilità', true),
    ('CL0003', 'Ufficio fatture',    '011 0000304', 'fatture@montesolare.example',        'Contabilità', true),
    ('CL0003', 'Ufficio tecnico',    '011 0000305', 'tecnico@montesolare.example',        'Tecnico',     false),
    ('FO0001', 'Amministrazione',    '030 0000405', 'amministrazione@pietrachiara.example', 'Contabilità', true),
    ('FO0002', 'Ufficio commerciale', '0341 000506', 'commerciale@lunacorta.example',     'Vendite',     true))
    AS c (codice_soggetto, contatto, telefono, email, mansione, fatture)
  JOIN clienti_fornitori_indirizzi i ON i.codice_soggetto = c.codice_soggetto AND i.flag_indirizzo_fiscale;

-- The customers that pay by bank receipt name the bank that collects it.
INSERT INTO banche_x_clienti_fornitori
    (codice_soggetto, nome_banca, nome_agenzia, paese, check_digit, cin, abi, cab, conto_corrente,
     citta, provincia, default_cliente, default_fornitore, riba_accredito_immediato, obsoleta)
VALUES
    ('CL0001', 'Banca Esempio', 'Filiale di Verona', 'IT', '00', 'X', '01234', '11700', '000000200101',
     'Verona', 'VR', true, false, false, false),
    ('CL0003', 'Banca Esempio', 'Filiale di Torino', 'IT', '00', 'X', '01234', '01000', '000000200303',
     'Torino', 'TO', true, false, false, false);

-- Articles --------------------------------------------------------------------

-- As a new article of the article window: its flags and quantities, label
-- type "Tipo A", the VAT code in force and the default ledger account.
INSERT INTO articoli
    (codice_articolo, descrizione_articolo, codice_unita_misura, codice_classe_articolo,
     proprietario_articolo, magazzino_destinazione, soggetto_a_controllo, tracciabile, bene_materiale,
     fittizio, codice_da_attualizzare, articolo_obsoleto, quantita_minima, quantita_massima,
     quantita_x_confezione, flag_richiede_stampa_etichette, percentuale_sfrido, moltiplicatore_di_misura,
     tipo_etichetta_ingresso, prezzo_listino, codice_iva, percentuale_iva, codice_conto,
     valido_x_provvigione, caratteristica, articolo_con_dipendenza_in_ordine)
SELECT a.codice, a.descrizione, a.unita, a.classe, 'AZ0001', 'MAG01', false, false, true,
       false, false, false, a.scorta_minima, 0,
       1, false, 0, 1,
       'Tipo A', a.prezzo, '22', 22, '20.01',
       true, 0, false
  FROM (VALUES
    ('BARRA-OT58-D40',  'Barra tonda in ottone CW617N Ø 40 mm',     'M',  'MP', 12,  0),
    ('SFERA-DN20',      'Sfera in ottone cromato DN20',              'PZ', 'MP', 50,  0),
    ('GUARN-PTFE-DN20', 'Guarnizione di tenuta in PTFE DN20',        'PZ', 'MP', 100, 1.90),
    ('LEVA-DN20',       'Leva di manovra in acciaio zincato DN20',   'PZ', 'MP', 50,  3.40),
    ('DADO-M8',         'Dado esagonale M8 zincato',                 'PZ', 'MP', 200, 0),
    ('SCATOLA-S',       'Scatola in cartone 120x80x60 mm',           'PZ', 'MP', 50,  0),
    ('CORPO-DN20',      'Corpo valvola DN20 lavorato',               'PZ', 'SL', 0,   0),
    ('VS-DN20',         'Valvola a sfera DN20 PN40 filettata',       'PZ', 'PR', 0,   18.50))
    AS a (codice, descrizione, unita, classe, scorta_minima, prezzo);

-- Costs: one row per article and revision, -1 where the article has no bill
-- of materials, revision 0 for the body and the valve.
INSERT INTO costi_x_articolo
    (codice_articolo, revisione_articolo, costo_standard_mp, costo_standard_mo, costo_standard_oh_fisso,
     costo_standard_oh_variabile, costo_standard_cl, costo_ultimo_mp, costo_ultimo_mo, costo_ultimo_oh_fisso,
     costo_ultimo_oh_variabile, costo_ultimo_cl, lotto_economico)
SELECT c.codice, c.revisione, c.mp, c.mo, 0, 0, 0, c.mp, c.mo, 0, 0, 0, 1
  FROM (VALUES
    ('BARRA-OT58-D40',  -1, 9.80,  0),
    ('SFERA-DN20',      -1, 1.35,  0),
    ('GUARN-PTFE-DN20', -1, 0.42,  0),
    ('LEVA-DN20',       -1, 0.95,  0),
    ('DADO-M8',         -1, 0.04,  0),
    ('SCATOLA-S',       -1, 0.55,  0),
    ('CORPO-DN20',       0, 0.69,  2.45),
    ('VS-DN20',          0, 6.87,  2.10))
    AS c (codice, revisione, mp, mo);

-- Sales price lists ----------------------------------------------------------

-- Valid from the start of the year the database is created; a price holds
-- from its quantity up.
INSERT INTO listini
    (codice_listino, revisione_listino, descrizione_listino, valuta_listino, validita_dal, validita_al,
     listino_default, includi_iva)
VALUES
    ('BASE',        0, 'Listino base',        'Euro', date_trunc('year', current_date)::date, '2099-12-31', true,  false),
    ('RIVENDITORI', 0, 'Listino rivenditori', 'Euro', date_trunc('year', current_date)::date, '2099-12-31', false, false);

INSERT INTO articoli_x_listino (codice_listino, revisione_listino, codice_articolo, revisione_articolo, quantita, prezzo)
VALUES
    ('BASE',        0, 'VS-DN20',         -1, 1,  18.50),
    ('BASE',        0, 'VS-DN20',         -1, 10, 17.20),
    ('BASE',        0, 'GUARN-PTFE-DN20', -1, 1,  1.90),
    ('BASE',        0, 'LEVA-DN20',       -1, 1,  3.40),
    ('RIVENDITORI', 0, 'VS-DN20',         -1, 1,  15.90),
    ('RIVENDITORI', 0, 'VS-DN20',         -1, 50, 14.80),
    ('RIVENDITORI', 0, 'GUARN-PTFE-DN20', -1, 1,  1.60),
    ('RIVENDITORI', 0, 'LEVA-DN20',       -1, 1,  2.90);

-- Suppliers' articles and their price breaks ---------------------------------

INSERT INTO articoli_x_fornitore
    (codice_articolo, codice_soggetto, codice_marca, codice_articolo_fornitore, descrizione_articolo_fornitore,
     lotto_minimo, lead_time, sconto, principale, obsoleto, prezzo_pattuito, fornitore_qualificato,
     quantita_x_confezione, codice_unita_misura_acquisto)
VALUES
    ('BARRA-OT58-D40',  'FO0001', 'ND', 'OT58-T40',  'Tondo ottone CW617N D.40 barre 3 m', 6,   10, 0, true, false, 0, true, 1, 'M'),
    ('SFERA-DN20',      'FO0002', 'ND', 'SF-20-CR',  'Sfera cromata DN20',                 100, 15, 0, true, false, 0, true, 1, 'PZ'),
    ('GUARN-PTFE-DN20', 'FO0002', 'ND', 'GT-PTFE-20', 'Guarnizione PTFE DN20',             500, 15, 0, true, false, 0, true, 1, 'PZ'),
    ('LEVA-DN20',       'FO0002', 'ND', 'LV-20-ZN',  'Leva zincata DN20',                  100, 20, 0, true, false, 0, true, 1, 'PZ'),
    ('DADO-M8',         'FO0002', 'ND', 'DE-M8-ZN',  'Dado esagonale M8 zincato',          1000, 7, 0, true, false, 0, true, 1, 'PZ'),
    ('SCATOLA-S',       'FO0002', 'ND', 'SC-120',    'Scatola cartone 120x80x60',          100, 7,  0, true, false, 0, true, 1, 'PZ');

INSERT INTO listini_x_articoli_fornitore
    (codice_articolo, codice_soggetto, quantita_da, prezzo_fornitore, sconto_fornitore, data_inserimento, codice_marca)
VALUES
    ('BARRA-OT58-D40',  'FO0001', 1,    9.80, 0, current_date, 'ND'),
    ('BARRA-OT58-D40',  'FO0001', 30,   9.20, 0, current_date, 'ND'),
    ('SFERA-DN20',      'FO0002', 1,    1.35, 0, current_date, 'ND'),
    ('SFERA-DN20',      'FO0002', 100,  1.20, 0, current_date, 'ND'),
    ('GUARN-PTFE-DN20', 'FO0002', 1,    0.42, 0, current_date, 'ND'),
    ('GUARN-PTFE-DN20', 'FO0002', 500,  0.36, 0, current_date, 'ND'),
    ('LEVA-DN20',       'FO0002', 1,    0.95, 0, current_date, 'ND'),
    ('DADO-M8',         'FO0002', 1,    0.04, 0, current_date, 'ND'),
    ('DADO-M8',         'FO0002', 1000, 0.03, 0, current_date, 'ND'),
    ('SCATOLA-S',       'FO0002', 1,    0.55, 0, current_date, 'ND');
