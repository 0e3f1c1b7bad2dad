-- 0500_qualita_manutenzione_demo.sql — what the quality and maintenance
-- roads start from.
--
-- Holds: the non-conformity origins the report form writes, two classes of
-- codes (documentary ones that need no segregation, material ones that do)
-- with their codes; two operators of the workshop with an e-mail address,
-- the maintenance manager (profile "RESPMAN") and a maintenance fitter
-- ("MAN"), who may be responsible for a maintenance; two planned
-- maintenances as the definitions window saves them: an article of class
-- "MAN" numbered from the year's "id_manutenzione" counter, in the
-- maintenance warehouse, with its task list (revision 0, phases in minutes
-- on the system activity "MAN" in the maintenance work in progress "WP01")
-- and its link rows to demo machines, each with the periodicity, the notice
-- days and the responsible: the lathe's daily lubrication, the saw's monthly
-- blade check. The non-conformity management switch is in 0001 (company
-- parameters).

-- Non-conformity codes -------------------------------------------------------

INSERT INTO origini_nc (codice_origine_nc, descrizione_origine_nc) VALUES
    ('CLIENTI',    'Rilevata su cliente'),
    ('FORNITORI',  'Rilevata su fornitore'),
    ('PRODUZIONE', 'Rilevata in produzione'),
    ('ARTICOLI',   'Rilevata su articolo')
ON CONFLICT (codice_origine_nc) DO NOTHING;

INSERT INTO classi_codici_non_conformita (codice_classe_nc, descrizione_classe_nc, necessita_segregazione) VALUES
    ('DOC', 'Non conformità documentali', false),
    ('MAT', 'Non conformità del materiale', true);

INSERT INTO codifica_non_conformita
    (codice_nc, descrizione_nc, codice_classe_nc, necessita_rilavorazione, consuma_materiale,
     dichiara_materiale_consumato, altre_informazioni, scarto_diretto)
VALUES
    ('DOC01', 'Quantità consegnata diversa dal DDT',        'DOC', false, false, false, false, false),
    ('DOC02', 'Articolo non presente in ordine',            'DOC', false, false, false, false, false),
    ('MAT01', 'Dimensioni fuori tolleranza',                'MAT', true,  false, false, false, false),
    ('MAT02', 'Superficie danneggiata nel trasporto',       'MAT', false, false, false, false, true);

-- Responsible persons --------------------------------------------------------

INSERT INTO operatori (codice_operatore, cognome_operatore, nome_operatore, in_servizio, codice_area,
                       flag_operatore_esterno, card_bloccata, email)
VALUES
    ('002', 'Bianchi', 'Laura', true, 'OFF', false, false, 'manutenzione@officine-demo.example'),
    ('003', 'Verdi',   'Paolo', true, 'OFF', false, false, 'officina@officine-demo.example');

INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale, data_inizio)
SELECT o.id_operatore, p.profilo, date_trunc('year', current_date)::date
  FROM (VALUES ('002', 'RESPMAN'), ('003', 'MAN')) AS p (operatore, profilo)
  JOIN operatori o ON o.codice_operatore = p.operatore;

-- Planned maintenances -------------------------------------------------------

-- The codes come from the counter in the order of the rows: the
-- lubrication first. The link rows and the task lists find their maintenance
-- by its description.
INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,
                      magazzino_destinazione, fittizio, codice_conto, codice_iva)
VALUES
    (CAST(get_next_id('id_manutenzione', extract(year FROM current_date)::integer) AS text),
     'Lubrificazione giornaliera tornio', 'MAN', 'GIO', 'MANUT', true, '04.01', '22'),
    (CAST(get_next_id('id_manutenzione', extract(year FROM current_date)::integer) AS text),
     'Controllo mensile lama segatrice', 'MAN', 'MES', 'MANUT', true, '04.01', '22');

INSERT INTO manutenzioni_x_risorse_tecnologiche
    (codice_articolo, codice_risorsa_tecnologica, tipo_manutenzione, codice_unita_misura, valore,
     manutenzione_straordinaria, giorni_preavviso, id_operatore)
SELECT a.codice_articolo, m.risorsa, 'T', a.codice_unita_misura, m.valore, false, m.preavviso, o.id_operatore
  FROM (VALUES
    ('Lubrificazione giornaliera tornio', 'TORNIO-01', 1, 0, '003'),
    ('Controllo mensile lama segatrice',  'SEGA-01',   1, 3, '002'))
    AS m (descrizione, risorsa, valore, preavviso, responsabile)
  JOIN articoli a ON a.descrizione_articolo = m.descrizione AND a.codice_classe_articolo = 'MAN'
  JOIN operatori o ON o.codice_operatore = m.responsabile;

INSERT INTO distinta_base (id_distinta, codice_articolo, quantita_etichetta, data_ora_revisione, revisione_articolo,
                           codice_magazzino)
SELECT get_next_id('id_distinta', 0)::integer, codice_articolo, 1, now(), 0, magazzino_destinazione
  FROM articoli
 WHERE codice_classe_articolo = 'MAN' AND descrizione_articolo IN
       ('Lubrificazione giornaliera tornio', 'Controllo mensile lama segatrice');

INSERT INTO attivita_x_distinta_base
    (id_distinta, fase, codice_attivita, descrizione_fase, codice_magazzino, quantita, percentuale_uomo,
     percentuale_sovrapposizione_fase_precedente, tempo_di_setup, flag_prevede_allestimento,
     quantita_minima_lavorabile, quantita_minima_fase_successiva, flag_campionatura)
SELECT d.id_distinta, f.fase, 'MAN', f.descrizione, 'WP01', f.minuti, 100, 0, 0, false, 0, 0, false
  FROM (VALUES
    ('Lubrificazione giornaliera tornio', 10, 'Controllo livelli e lubrificazione guide',   10),
    ('Lubrificazione giornaliera tornio', 20, 'Pulizia trucioli e vasca refrigerante',      15),
    ('Controllo mensile lama segatrice',  10, 'Controllo usura e tensione lama',            20),
    ('Controllo mensile lama segatrice',  20, 'Verifica protezioni e arresto di emergenza', 15))
    AS f (manutenzione, fase, descrizione, minuti)
  JOIN articoli a ON a.descrizione_articolo = f.manutenzione AND a.codice_classe_articolo = 'MAN'
  JOIN distinta_base d ON d.codice_articolo = a.codice_articolo AND d.revisione_articolo = 0;
