-- 0200_produzione_demo.sql — the plant and the bills of materials of the
-- demonstration road.
--
-- Holds: two line warehouses (work in progress, counted like the system's
-- WP03), the workshop area, the machines and their classes (each class's
-- default machine is one of its members; the fixed machine BANCO01 joins the
-- benches and the workshop), the activities with the classes they may use,
-- one operator, and
-- revision 0 of the machined body and of the valve with their work categories,
-- phases and components: the valve's bill holds the body, whose own bill is
-- exploded under it. Phase times are minutes, as the BOM editor stores them.

-- Line warehouses ------------------------------------------------------------

INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_di_sistema, magazzino_stoccaggio,
                       magazzino_conto_lavoro, magazzino_conto_deposito, magazzino_working_progress,
                       magazzino_attesa_controllo, magazzino_zona_franca, magazzino_attesa_spedizione,
                       magazzino_controllo_tecnico, magazzino_non_conformi, magazzino_conto_visione_esterno,
                       magazzino_conto_visione_presso_azienda, magazzino_sfridi,
                       determina_giacenza, determina_disponibilita) VALUES
    ('LIN01', 'Linea lavorazioni meccaniche', false, false, false, false, true, false, false, false, false, false,
     false, false, false, true, true),
    ('LIN02', 'Linea di montaggio',           false, false, false, false, true, false, false, false, false, false,
     false, false, false, true, true);

-- Area, machines and classes -------------------------------------------------

INSERT INTO aree (codice_area, nome_area, magazzino_di_riferimento, codice_magazzino_nc, codice_magazzino_scarti,
                  da_monitorare, anti_pass_back)
VALUES ('OFF', 'Officina', 'MAG01', 'MNC', 'MSC', false, 0);

INSERT INTO risorse_tecnologiche
    (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica, codice_area, tempo_battuta,
     tempo_preparazione_risorsa, tempo_limite_avvio_sospensione, risorsa_attiva, flag_macchina,
     lavorazione_tempo_pezzi)
VALUES
    ('SEGA-01',   'Segatrice a nastro automatica',     'OFF', 0, 0, 0, true, true,  'T'),
    ('TORNIO-01', 'Tornio CNC a due assi',             'OFF', 0, 0, 0, true, true,  'T'),
    ('TORNIO-02', 'Tornio CNC con caricatore a barre', 'OFF', 0, 0, 0, true, true,  'T'),
    ('BANCO-02',  'Banco di collaudo a tenuta',        'OFF', 0, 0, 0, true, false, 'T');

-- The bench the schema ships stands in the workshop, so the shop-floor
-- monitor of the area lists the work recorded on it.
UPDATE risorse_tecnologiche SET codice_area = 'OFF' WHERE codice_risorsa_tecnologica = 'BANCO01';

INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa, codice_risorsa_default)
VALUES
    ('SEGATRICI', 'Segatrici',                       'SEGA-01'),
    ('TORNI-CNC', 'Torni CNC',                       'TORNIO-01'),
    ('BANCHI',    'Banchi di montaggio e collaudo',  'BANCO01');

INSERT INTO risorse_tecnologiche_x_classi (codice_risorsa_tecnologica, codice_classe_risorsa)
VALUES
    ('SEGA-01',   'SEGATRICI'),
    ('TORNIO-01', 'TORNI-CNC'),
    ('TORNIO-02', 'TORNI-CNC'),
    ('BANCO01',   'BANCHI'),
    ('BANCO-02',  'BANCHI');

-- Activities -----------------------------------------------------------------

-- In minutes; the reference warehouse is the line warehouse a phase of the
-- activity takes when dropped into a bill of materials.
INSERT INTO attivita (codice_attivita, nome_attivita, codice_area, codice_unita_misura, classe_risorsa_di_default,
                      magazzino_di_riferimento, quantita_default_attivita)
VALUES
    ('TAGLIO',    'Taglio barra',        'OFF', 'MIN', 'SEGATRICI', 'LIN01', 1),
    ('TORNITURA', 'Tornitura CNC',       'OFF', 'MIN', 'TORNI-CNC', 'LIN01', 4),
    ('MONTAGGIO', 'Montaggio',           'OFF', 'MIN', 'BANCHI',    'LIN02', 3),
    ('COLLAUDO',  'Collaudo a tenuta',   'OFF', 'MIN', 'BANCHI',    'LIN02', 2),
    ('IMBALLO',   'Imballo',             'OFF', 'MIN', 'BANCHI',    'LIN02', 1);

INSERT INTO attivita_x_classi_risorse_tecnologiche (codice_attivita, codice_classe_risorsa)
VALUES
    ('TAGLIO',    'SEGATRICI'),
    ('TORNITURA', 'TORNI-CNC'),
    ('MONTAGGIO', 'BANCHI'),
    ('COLLAUDO',  'BANCHI'),
    ('IMBALLO',   'BANCHI');

INSERT INTO operatori (codice_operatore, cognome_operatore, nome_operatore, in_servizio, codice_area,
                       flag_operatore_esterno, card_bloccata)
VALUES ('001', 'Rossi', 'Marco', true, 'OFF', false, false);

-- The workshop's acquisition terminal and the causes a work in progress is
-- started with there ("Avvio Lavorazioni In Corso").
INSERT INTO terminali (numero_terminale, descrizione_terminale, codice_area) VALUES (1, 'Terminale Officina', 'OFF');
INSERT INTO causali_lavorazione (nome_causale_lavorazione) VALUES ('Produzione'), ('Attrezzaggio');
INSERT INTO causali_lavorazione_per_area (codice_area, id_causale_lavorazione)
SELECT 'OFF', id_causale_lavorazione FROM causali_lavorazione
 WHERE nome_causale_lavorazione IN ('Produzione', 'Attrezzaggio');

-- Bills of materials ---------------------------------------------------------

-- Revision 0 as the article window creates it, with one work category per
-- work type.
INSERT INTO distinta_base (id_distinta, codice_articolo, quantita_etichetta, data_ora_revisione, revisione_articolo,
                           codice_magazzino)
SELECT get_next_id('id_distinta', 0)::integer, codice_articolo, 1, now(), 0, magazzino_destinazione
  FROM articoli
 WHERE codice_articolo IN ('CORPO-DN20', 'VS-DN20');

INSERT INTO categorie_lavorazioni_x_distinta (id_distinta, tempo_standard, tipologia_lavorazione)
SELECT d.id_distinta, 0, t.tipologia_lavorazione
  FROM distinta_base d CROSS JOIN tipologia_lavorazione t
 WHERE d.codice_articolo IN ('CORPO-DN20', 'VS-DN20');

INSERT INTO attivita_x_distinta_base
    (id_distinta, fase, codice_attivita, descrizione_fase, codice_magazzino, quantita, percentuale_uomo,
     percentuale_sovrapposizione_fase_precedente, tempo_di_setup, flag_prevede_allestimento,
     quantita_minima_lavorabile, quantita_minima_fase_successiva, codice_classe_risorsa, flag_campionatura)
SELECT d.id_distinta, f.fase, f.attivita, f.descrizione, f.magazzino, f.minuti, f.uomo, 0, f.setup, false,
       0, 0, f.classe, false
  FROM (VALUES
    ('CORPO-DN20', 10, 'TAGLIO',    'Taglio barra a misura',       'LIN01', 0.8, 100, 10, 'SEGATRICI'),
    ('CORPO-DN20', 20, 'TORNITURA', 'Tornitura e filettatura',     'LIN01', 4.5, 25,  30, 'TORNI-CNC'),
    ('VS-DN20',    10, 'MONTAGGIO', 'Montaggio valvola',           'LIN02', 3,   100, 0,  'BANCHI'),
    ('VS-DN20',    20, 'COLLAUDO',  'Collaudo a tenuta',           'LIN02', 1.5, 100, 0,  'BANCHI'),
    ('VS-DN20',    30, 'IMBALLO',   'Imballo',                     'LIN02', 0.5, 100, 0,  'BANCHI'))
    AS f (articolo, fase, attivita, descrizione, magazzino, minuti, uomo, setup, classe)
  JOIN distinta_base d ON d.codice_articolo = f.articolo AND d.revisione_articolo = 0;

-- A component with a bill of materials names its revision; the others -1.
INSERT INTO articoli_x_distinta_base
    (id_distinta, fase, codice_articolo, revisione_articolo, id_sequenza_articolo, quantita, quantita_sfrido,
     costo_manipolazione_articolo)
SELECT d.id_distinta, c.fase, c.componente, c.revisione, 1, c.quantita, c.sfrido, 0
  FROM (VALUES
    ('CORPO-DN20', 10, 'BARRA-OT58-D40',  -1, 0.065, 0.005),
    ('VS-DN20',    10, 'CORPO-DN20',       0, 1,     0),
    ('VS-DN20',    10, 'SFERA-DN20',      -1, 1,     0),
    ('VS-DN20',    10, 'GUARN-PTFE-DN20', -1, 2,     0),
    ('VS-DN20',    10, 'LEVA-DN20',       -1, 1,     0),
    ('VS-DN20',    10, 'DADO-M8',         -1, 1,     0),
    ('VS-DN20',    30, 'SCATOLA-S',       -1, 1,     0))
    AS c (articolo, fase, componente, revisione, quantita, sfrido)
  JOIN distinta_base d ON d.codice_articolo = c.articolo AND d.revisione_articolo = 0;
