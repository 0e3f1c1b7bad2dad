/*
 * Fills a test database with two small BOMs and a job order, and gives tests the helpers to load,
 * search, change and lock their trees. The tree helpers read the attribute codes from the database
 * at each call and pass them to the loader, so attributi() has to run before the load whose
 * columns should show them. attivita() and articolo() build the maps that are dropped on a loaded
 * tree. The two guard helpers supply what a save asks for and belong inside the unit of work that
 * does the saving.
 */
#pragma once
#include "production/distinta.h"
#include "db/Connection.h"
#include "support/DbTest.h"
#include <QString>
#include <QStringList>

// Articles, activities and one article BOM shared by the BOM tests:
// PADRE rev 0 (id 100) with phase 10 "MONT" (unit ORE, line warehouse AI00,
// 120 minutes, setup 60) holding VITE ×4; SUB rev 0 (id 200) holding PADRE
// (dropping SUB on PADRE's BOM closes a loop). Job order C1 makes PADRE rev 0.
class DistintaDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Articles and activities go in before the headers, phases and components that name them.
        // The BOM ids are fixed at 100 and 200 so that tests can use them directly in their own
        // SQL.
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_unita_misura, magazzino_destinazione) VALUES"
            "  ('PADRE', 'Assieme', 'SL', 'PZ', 'AI00'), ('VITE', 'Vite M6', 'MP', 'PZ', 'AI00'),"
            "  ('DADO', 'Dado M6', 'MP', 'PZ', 'AI00'), ('SUB', 'Sottoassieme', 'SL', 'PZ', 'AI00');"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura, magazzino_di_riferimento,"
            "  quantita_default_attivita) VALUES ('MONT', 'Montaggio', 'ORE', 'AI00', 2),"
            "  ('TAGL', 'Taglio', 'MIN', NULL, NULL);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (100, 'PADRE', 0), (200, 'SUB', 0);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita,"
            "  tempo_di_setup) VALUES (100, 10, 'MONT', 'AI00', 120, 60), (200, 10, 'TAGL', 'AI00', 5, 0);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita,"
            "  id_sequenza_articolo) VALUES (100, 10, 'VITE', -1, 4, 1), (200, 10, 'PADRE', 0, 1, 1);"
            "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale)"
            "  VALUES ('C1', 'PADRE', 0, 5);");
    }
    // Numbering restarts at 1 on each call, so a test should pass its codes in one list: {"L",
    // "D", "SP"} gets sequences 1, 2 and 3.
    void attributi(const QStringList& codici) {
        int n = 0;
        for (const QString& c : codici) {
            db().exec("INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES (:c, :d)",
                      {{"c", c}, {"d", "Descr " + c}});
            db().exec("INSERT INTO attributi_articoli_distinta_base (codice_attributo, id_sequenza_attributo_distinta)"
                      " VALUES (:c, :n)",
                      {{"c", c}, {"n", ++n}});
        }
    }
    // An id without a BOM, such as 0, gives a row set with no rows, not even a root.
    RowSet albero(int id = 100, bool esploso = false) {
        QStringList codici;
        const RowSet a = distinta::attributiDistinta(db());
        for (int i = 0; i < a.rowCount(); ++i) codici << a.at(i, "codice_attributo").asString();
        return distinta::caricaAlbero(db(), distinta::DistintaArticolo, id, esploso, codici);
    }
    RowSet alberoCommessa(const QString& commessa = "C1") {
        QStringList codici;
        const RowSet a = distinta::attributiDistinta(db());
        for (int i = 0; i < a.rowCount(); ++i) codici << a.at(i, "codice_attributo").asString();
        return distinta::caricaAlbero(db(), distinta::DistintaCommessa, commessa, false, codici);
    }
    // Inside a unit of work: the BOM held as its save wants it, on a copy
    // read just now.
    GuardiaDocumento guardia(int id = 100) {
        // The version is read here and not when the test loaded its tree, so changes stored
        // between that load and this call go unnoticed.
        return distinta::bloccaAlbero(db(), distinta::DistintaArticolo, id,
                                      distinta::versioneAlbero(db(), distinta::DistintaArticolo, id));
    }
    GuardiaDocumento guardiaCommessa(const QString& commessa = "C1") {
        return distinta::bloccaAlbero(db(), distinta::DistintaCommessa, commessa,
                                      distinta::versioneAlbero(db(), distinta::DistintaCommessa, commessa));
    }
    // "fase:codice" of every row, in row order.
    static QStringList nodi(const RowSet& a) {
        // The root has no phase, so it reads as ":PADRE" with nothing before the colon.
        QStringList n;
        for (int r = 0; r < a.rowCount(); ++r) n << a.at(r, "fase").asString() + ":" + a.at(r, "codice").asString();
        return n;
    }
    // Returns the first match, which matters when an article appears twice in a phase, and -1 when
    // there is none. Callers use the result as a row index without checking it. The root cannot be
    // found this way, as its phase is empty.
    static int riga(const RowSet& a, int fase, const QString& codice) {
        for (int r = 0; r < a.rowCount(); ++r)
            if (a.at(r, "fase").asString() == QString::number(fase) && a.at(r, "codice").asString() == codice)
                return r;
        return -1;
    }
    // The unit is MIN whatever the code, even for MONT, whose stored unit is ORE. Passing a null
    // warehouse gives an activity that the save refuses.
    static QVariantMap attivita(const QString& codice, const QVariant& magazzino = "AI00") {
        return {{"codice_attivita", codice},          {"nome_attivita", "Attività " + codice},
                {"codice_unita_misura", "MIN"},       {"magazzino_di_riferimento", magazzino},
                {"quantita_default_attivita", 1},     {"flag_attivita_conto_lavoro", false},
                {"flag_attivita_non_rilevabile", false}, {"flag_prevede_allestimento", false}};
    }
    // Without a revision the map carries a null, which the tree row shows as -1 after the drop.
    static QVariantMap articolo(const QString& codice, const QVariant& revisione = QVariant()) {
        return {{"codice_articolo", codice},
                {"descrizione_articolo", "Articolo " + codice},
                {"revisione_articolo", revisione},
                {"codice_unita_misura", "PZ"}};
    }
    // A recorded work at the job order's phase.
    void lavorazione(const QString& commessa, int fase) {
        // Slip code and work id both come from the phase alone: phase 20 gives "B20" and 20. A
        // second call for the same phase would repeat both keys, even for another job order.
        const QString bolla = QStringLiteral("B%1").arg(fase);
        db().exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita)"
                  " VALUES (:b, :c, :f, 'MONT')",
                  {{"b", bolla}, {"c", commessa}, {"f", fase}});
        // The work names its job order and phase only through the slip, so the slip is inserted
        // first.
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio)"
                  " VALUES (:id, :b, now())",
                  {{"id", fase}, {"b", bolla}});
    }
};
