-- Two tables the program writes through functions that run with the
-- caller's rights: the job order's activity costs (acq.calcolo_costi_commessa,
-- at the job order's closing and in the costing runs) and the periodic
-- planning's exploded articles (acq_custom.popola_esploso_articoli_in_pianificazione).

SET LOCAL ROLE kanvatra_proprietario;

INSERT INTO tabelle_scritte_dal_programma (tabella) VALUES
    ('public.valorizzazione_attivita_x_commessa'), ('acq_custom.articoli_esplosi_in_pianificazione');

SELECT concedi_diritti_utenti();

INSERT INTO db_info (versione) VALUES ('0.0.124');
