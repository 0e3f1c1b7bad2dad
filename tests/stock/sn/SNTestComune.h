/*
 * Seeds the database prepared by DbTest with a small serial-number scenario and gives derived
 * tests two helpers. SetUp runs the base fixture first, then one script that inserts parent rows
 * before the rows naming them. No serials are seeded: a test adds its own with creaSeriali before
 * it opens a dialog, and afterwards reads the text of the last recorded request with
 * ultimoMessaggio.
 */
#pragma once
#include "core/Dialoghi.h"
#include "support/DbTest.h"

// Article ART1 (label code PN77) of a serial-making class with a BOM of
// phases 10, 20, 30; job order 202400001 of 10 with serials 10 to 19 (15
// left out where a test asks); repair activity RIP, operator 7.
class SNTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The phases are built in SQL: 'A' || f turns 10, 20 and 30 into A10, A20 and A30, so a
        // new phase needs a matching row in attivita. Job order 202400002 gets no phases.
        db().execScript(
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            " genera_distinta, genera_sn) VALUES ('SNC', 'Con SN', 2, true, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            " codice_etichetta) VALUES ('ART1', 'Articolo Uno', 'SNC', 'PZ', 'PN77'),"
            " ('ART2', 'Articolo Due', 'SNC', 'PZ', 'AB01'), ('MAT', 'Materia', 'MP', 'PZ', NULL);"
            "INSERT INTO attivita (codice_attivita, nome_attivita, flag_riparazione) VALUES"
            " ('A10', 'Taglio', false), ('A20', 'Saldatura', false), ('A30', 'Collaudo', false),"
            " ('RIP', 'Riparazione', true);"
            "INSERT INTO distinta_base (codice_articolo, revisione_articolo) VALUES ('ART1', 0);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita)"
            " SELECT id_distinta, f, 'A' || f FROM distinta_base, unnest(ARRAY[10, 20, 30]) f"
            " WHERE codice_articolo = 'ART1';"
            "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale)"
            " VALUES ('202400001', 'ART1', 0, 10), ('202400002', 'ART1', 0, 5);"
            "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita)"
            " SELECT '202400001', f, 'A' || f FROM unnest(ARRAY[10, 20, 30]) f;"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
            " VALUES (7, 'Rossi', 'Mario', true), (8, 'Bianchi', 'Anna', false);"
            "INSERT INTO difettosita (codice_difettosita, nome_difettosita, livello_difettosita)"
            " VALUES ('D1', 'Graffio', 1), ('D2', 'Crepa', 3);");
    }

    // Both ends are included, and da greater than a inserts nothing. With 10, 19 and saltato 15,
    // nine rows are written; the default -1 skips nothing in a positive range.
    void creaSeriali(int da, int a, const QString& commessa = "202400001", int saltato = -1) {
        for (int sn = da; sn <= a; ++sn)
            if (sn != saltato)
                db().exec("INSERT INTO sn (codice_articolo, sn, revisione_articolo, codice_commessa, fase,"
                          " codice_etichetta) VALUES ('ART1', :sn, 0, :commessa, 0, 'PN77')",
                          {{"sn", sn}, {"commessa", commessa}});
    }

    // last() must not be called on an empty list, so an empty string stands for no request so far.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
};
