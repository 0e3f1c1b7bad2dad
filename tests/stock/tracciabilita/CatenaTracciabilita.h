#pragma once
#include "db/Connection.h"

// A small traced chain, every row written directly:
//  - MAT (class MP) lots 1 (received with DDT 500 of F01) and 2; SEMI (SL) lot
//    3, loaded in MAG1 with MAT of lot 1 (header 10); PROD (PR) lot 4 of job
//    order C1, loaded with SEMI of lot 3 (header 11);
//  - job orders C1 and C2 (PROD) used lot 1 through their pickings A1 and
//    A2; C3 (PROD2) through a consumption movement of work record 3 for
//    serial PROD2/7;
//  - serials PROD/1 (packing 900 on DDT "DU-1" of CL1; base chain SEMI/50 ->
//    MAT/60 -> back to SEMI/50), PROD/2 on C1, PROD/3 on C2; PROD2/8 has
//    PROD/1 as its base; A1 also picked MAT2 without lot, and lot 2 no longer
//    available;
//  - movements of lot 2: a load "100" (C, A) on DDT 500, a "997" transfer
//    MAG1 -> MAG2, a "996" transfer MAG2 -> MAG1, a "800" load, a "200"
//    unload, a "101" load (C), and a "XX" movement of no kind.
inline void seminaCatenaTracciabilita(Connection& db) {
    db.execScript(
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('MAG1', 'Uno'), ('MAG2', 'Due');"
        "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo, contropartita)"
        " VALUES ('100', 'Carico Acquisto', 'C', 'A', false), ('101', 'Carico Rettifica', 'C', 'P', false),"
        " ('200', 'Scarico', 'S', '', false), ('997', 'Trasferimento', '', '', true),"
        " ('996', 'Reso Trasferimento', '', '', true), ('800', 'Carico Produzione', 'C', '', false),"
        " ('XX', 'Nessun Tipo', NULL, NULL, false)"
        " ON CONFLICT (codice_causale) DO UPDATE SET descrizione_causale = EXCLUDED.descrizione_causale,"
        " carico_scarico = EXCLUDED.carico_scarico, attivo_passivo = EXCLUDED.attivo_passivo,"
        " contropartita = EXCLUDED.contropartita;"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
        " magazzino_destinazione) VALUES ('MAT', 'Materia', 'MP', 'PZ', 'MAG1'),"
        " ('MAT2', 'Minuteria', 'MP', 'PZ', 'MAG1'), ('SEMI', 'Semilavorato', 'SL', 'PZ', 'MAG1'),"
        " ('PROD', 'Prodotto', 'PR', 'PZ', 'MAG1'), ('PROD2', 'Prodotto Due', 'PR', 'PZ', 'MAG1');"
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto) VALUES ('F01', 'Fornitore Uno'),"
        " ('CL1', 'Cliente Uno');"
        "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, codice_soggetto)"
        " VALUES (500, 'B-IN', '2027-01-10', 'F01');"
        "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, codice_soggetto) VALUES (800, 'DU-1', 'CL1');"
        "INSERT INTO packing (id_packing, codice_soggetto, id_ddt_uscita) VALUES (900, 'CL1', 800);"
        "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale, data_avvio, data_chiusura) VALUES"
        " ('C1', 'PROD', 10, '2027-02-01', '2027-02-10 12:30'), ('C2', 'PROD', 5, NULL, NULL),"
        " ('C3', 'PROD2', 7, '2027-03-01', NULL);"
        "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto, id_ddt_ingresso,"
        " codice_lotto_fornitore, codice_commessa) VALUES (1, 'MAT', 100, 500, 'LF-1', NULL),"
        " (2, 'MAT', 50, NULL, NULL, NULL), (3, 'SEMI', 5, NULL, NULL, NULL), (4, 'PROD', 1, NULL, NULL, 'C1');"
        "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa) VALUES ('B1', 'C1'), ('B2', 'C2'),"
        " ('B3', 'C3');"
        "INSERT INTO allestimenti (id_allestimento, codice_commessa, fase) VALUES (1, 'C1', 10), (2, 'C2', 10);"
        "INSERT INTO allestimenti_materiali (id_allestimento, codice_articolo, id_lotto_materiale, quantita,"
        " stato_disponibilita) VALUES (1, 'MAT', 1, 4, 0), (1, 'MAT2', NULL, 2, 0), (1, 'MAT', 2, 9, 1),"
        " (2, 'MAT', 1, 2, 0);"
        "INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, quantita_buoni,"
        " id_allestimento) VALUES (1, 'B1', '2027-02-02 08:00', 3, 1), (2, 'B2', '2027-02-03 08:00', 1, 2),"
        " (3, 'B3', '2027-03-02 08:00', 1, NULL);"
        "INSERT INTO sn (codice_articolo, sn, codice_commessa, fase, id_packing, custom_sn) VALUES"
        " ('SEMI', 50, NULL, 0, NULL, NULL), ('MAT', 60, NULL, 0, NULL, NULL),"
        " ('PROD', 1, 'C1', 10, 900, 'CUST-1'), ('PROD', 2, 'C1', 10, NULL, NULL), ('PROD', 3, 'C2', 10, NULL, NULL),"
        " ('PROD2', 7, 'C3', 10, NULL, NULL), ('PROD2', 8, 'C3', 10, NULL, NULL);"
        "UPDATE sn SET codice_articolo_base = 'SEMI', sn_base = 50 WHERE codice_articolo = 'PROD' AND sn = 1;"
        "UPDATE sn SET codice_articolo_base = 'MAT', sn_base = 60 WHERE codice_articolo = 'SEMI' AND sn = 50;"
        "UPDATE sn SET codice_articolo_base = 'SEMI', sn_base = 50 WHERE codice_articolo = 'MAT' AND sn = 60;"
        "UPDATE sn SET codice_articolo_base = 'PROD', sn_base = 1 WHERE codice_articolo = 'PROD2' AND sn = 8;"
        "INSERT INTO lavorazioni_x_sn (id_lavorazione, codice_articolo, sn, fase, data_ora_inizio_lavorazione_sn,"
        " id_allestimento) VALUES (1, 'PROD', 1, 10, '2027-02-02 08:30', 1), (1, 'PROD', 2, 10, '2027-02-02 09:00', 1),"
        " (2, 'PROD', 3, 10, '2027-02-03 08:30', 2), (3, 'PROD2', 7, 10, '2027-03-02 08:30', NULL);"
        "INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
        " quantita_movimento, id_movimento_interno, id_lotto_materiale, id_lavorazione, codice_articolo_padre,"
        " sn_padre, id_ddt_ingresso, codice_commessa) VALUES"
        " ('MAT', '2027-03-02 09:00', '200', 'MAG1', -1, 20, 1, 3, 'PROD2', 7, NULL, NULL),"
        " ('SEMI', '2027-01-20 10:00', '800', 'MAG1', 5, 10, 3, NULL, NULL, NULL, NULL, NULL),"
        " ('MAT', '2027-01-20 10:00', '200', 'MAG1', -2, 10, 1, NULL, 'SEMI', NULL, NULL, NULL),"
        " ('PROD', '2027-02-11 10:00', '800', 'MAG1', 1, 11, 4, 1, NULL, NULL, NULL, 'C1'),"
        " ('SEMI', '2027-02-11 10:00', '200', 'MAG1', -1, 11, 3, 1, 'PROD', NULL, NULL, NULL),"
        " ('MAT', '2027-01-11 08:00', '100', 'MAG1', 10, 30, 2, NULL, NULL, NULL, 500, NULL),"
        " ('MAT', '2027-01-12 08:00', '997', 'MAG1', -4, 31, 2, NULL, NULL, NULL, NULL, NULL),"
        " ('MAT', '2027-01-12 08:00', '997', 'MAG2', 4, 31, 2, NULL, NULL, NULL, NULL, NULL),"
        " ('MAT', '2027-01-13 08:00', '996', 'MAG2', -1, 32, 2, NULL, NULL, NULL, NULL, NULL),"
        " ('MAT', '2027-01-13 08:00', '996', 'MAG1', 1, 32, 2, NULL, NULL, NULL, NULL, NULL),"
        " ('MAT', '2027-01-14 08:00', '800', 'MAG1', 2, 33, 2, NULL, NULL, NULL, NULL, NULL),"
        " ('MAT', '2027-01-15 08:00', '200', 'MAG1', -3, 34, 2, NULL, NULL, NULL, NULL, NULL),"
        " ('MAT', '2027-01-16 08:00', '101', 'MAG1', 1, 35, 2, NULL, NULL, NULL, NULL, NULL),"
        " ('MAT', '2027-01-17 08:00', 'XX', 'MAG1', 1, 36, 2, NULL, NULL, NULL, NULL, NULL);");
}
