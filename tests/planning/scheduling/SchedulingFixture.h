/*
 * Fills the test database with one small plant before each test and gives the scheduling tests
 * short helpers to add and read rows. SetUp lays down the fixed records. Helpers then write
 * availability, machine allocations and operator hours straight to the tables, so a test can
 * create states without going through a window. The id returned by allocazione is what operatore
 * needs to attach an operator to that allocation, and allocazioni reads the result back.
 */
#pragma once
#include "support/DbTest.h"
#include <QDate>

// A small plant for the scheduling tests: the lathe class CT (machines T1
// and T2, allowed for activity TORN) and the milling class CF (F1); job
// order C1 of 10 pieces whose phase 10 (TORN) takes 3 minutes a piece and
// 90 minutes of setup, ticket B10 on T1; operator 1 (Rossi Mario) in service.
class SchedulingDbTest : public DbTest {
protected:
    // The base SetUp runs first because db() is used right after it. FRES gets no row in the
    // activity-class table, so TORN on CT is the only allowed pairing. B10 covers 10 x 3 + 90 =
    // 120 minutes by the phase data.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('ART1', 'Albero');"
            "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('TORN', 'Tornitura'), ('FRES', 'Fresatura');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
            "  VALUES ('T1', 'Tornio 1'), ('T2', 'Tornio 2'), ('F1', 'Fresa 1');"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa)"
            "  VALUES ('CT', 'Torni'), ('CF', 'Frese');"
            "INSERT INTO risorse_tecnologiche_x_classi VALUES ('T1', 'CT'), ('T2', 'CT'), ('F1', 'CF');"
            "INSERT INTO attivita_x_classi_risorse_tecnologiche VALUES ('TORN', 'CT');"
            "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale) VALUES ('C1', 'ART1', 10);"
            "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, descrizione_fase, quantita,"
            "  tempo_di_setup, percentuale_uomo, percentuale_uomo_setup)"
            "  VALUES ('C1', 10, 'TORN', 'Tornire', 3, 90, 50, 100);"
            "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita,"
            "  codice_risorsa_tecnologica_associata) VALUES ('B10', 'C1', 10, 'TORN', 'T1');"
            "INSERT INTO operatori (id_operatore, codice_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (1, 'OP1', 'Rossi', 'Mario', true), (2, 'OP2', 'Bianchi', 'Anna', true);");
    }
    // Time is in seconds, so 8 hours is 28800. The INSERT names no columns, so its values must
    // follow the column order of the table.
    void disponibilita(const QString& risorsa, const QDate& giorno, int secondi, int turni = 1) {
        db().exec("INSERT INTO disponibilita_risorse_tecnologiche VALUES (:r, :d, :s, :t)",
                  {{"r", risorsa}, {"d", giorno}, {"s", secondi}, {"t", turni}});
    }
    // The row always belongs to ticket B10, whatever the machine or day, and nothing here compares
    // it with the availability. A test can therefore overload a day or plan in the past.
    int allocazione(const QString& risorsa, const QDate& giorno, int secondi, int tipo = 0, int percentuale = 100) {
        return db().scalar<int>(
            "INSERT INTO allocazione_risorse_x_commessa (codice_bolla_lavoro, codice_risorsa_tecnologica,"
            " data_calendario, tempo_allocazione, tipologia_lavorazione, percentuale_uomo)"
            " VALUES ('B10', :r, :d, :s, :t, :p) RETURNING id_allocazione",
            {{"r", risorsa}, {"d", giorno}, {"s", secondi}, {"t", tipo}, {"p", percentuale}});
    }
    // The first argument is an id returned by allocazione. This INSERT also relies on the column
    // order of its table.
    void operatore(int idAllocazione, int idOperatore, int turno, int secondi) {
        db().exec("INSERT INTO allocazione_operatori_x_commessa VALUES (:a, :o, :t, :s)",
                  {{"a", idAllocazione}, {"o", idOperatore}, {"t", turno}, {"s", secondi}});
    }
    // (day, seconds, kind) of the machine's allocations, by day and id.
    QList<std::tuple<QDate, int, int>> allocazioni(const QString& risorsa) {
        // The id settles the order of rows on the same day, so the list can be compared whole with
        // an expected one.
        const RowSet r = db().query(
            "SELECT data_calendario, tempo_allocazione, tipologia_lavorazione FROM allocazione_risorse_x_commessa"
            " WHERE codice_risorsa_tecnologica = :r ORDER BY data_calendario, id_allocazione",
            {{"r", risorsa}});
        // A machine without allocations gives an empty list, which the tests use to show that
        // nothing was written or nothing is left.
        QList<std::tuple<QDate, int, int>> esito;
        for (int i = 0; i < r.rowCount(); ++i)
            esito.append({r.value(i, 0).toDate(), r.value(i, 1).toInt(), r.value(i, 2).toInt()});
        return esito;
    }
};
