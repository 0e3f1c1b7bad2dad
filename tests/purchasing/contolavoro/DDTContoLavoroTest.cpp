/*
 * Checks how a subcontracting order window creates, shows and deletes the delivery note for the
 * materials it sends out. Quantities typed into the window's material rows pass through btnCreaDDT
 * into the working table ddt_uscita_righe_in_corso, and a note window opens on them. The tests
 * share the database, the window registry and risposte(), which supplies queued answers to dialogs
 * and records their messages, so an answer must be pushed before the action that asks for it. A
 * note inserted straight into the tables is picked up by the order window when the order is opened
 * again.
 */
#include "core/DDTUscitaInterfacce.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "purchasing/contolavoro/TFormOrdiniFornitoreContoLavoro.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "support/DbTest.h"
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Order 500 of subcontractor F1 for 4 of A (rev. 0), which needs 3 of C
// (no revision) and 2 of D (rev. 1); the real note window registered.
class DDTContoLavoroTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        risposte().azzera();
        registraFinestreCore();
        registraFinestreSpedizioni();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_unita_misura) VALUES"
            "  ('A', 'Gruppo', 'PZ'), ('C', 'Staffa', 'PZ'), ('D', 'Perno', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, cliente, soggetto_attivo)"
            "  VALUES ('F1', 'Terzista Uno', true, true, true);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo, citta) VALUES ('F1', 1, true, 'Via Roma 1', 'Bologna');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (90, 'A', 0);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
            "  VALUES (90, 10, 'C', -1, 3), (90, 10, 'D', 1, 2);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, data_consegna_prevista,"
            "  per_conto_lavoro) VALUES (500, 'F1', '2025-04-01', '2025-04-30', true);"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            "  revisione_articolo, quantita, stato_riga, data_consegna_prevista)"
            "  VALUES (500, 1, 1, 'A', 0, 4, 9, '2025-04-30');");
        f = new TFormOrdiniFornitoreContoLavoro;
        f->SelezionaTipologia(4);
        f->ApriPerModifica({500});
        // The two rows are C and D from the bill of materials of A. A fatal failure here makes
        // googletest skip the test body, so no test runs without its materials, while TearDown
        // still cleans up.
        ASSERT_EQ(f->Dati().materiali.rowCount(), 2);
    }
    // Windows go before the registry is reset and before the database fixture is torn down. The
    // note windows are deleted first, since one created from the order is a child of f.
    void TearDown() override {
        // QPointer turns null if deleting one window also destroys another in the list, and
        // deleting a null pointer does nothing.
        QList<QPointer<QWidget>> finestre;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("TFormDDTUscita")) finestre << w;
        for (const QPointer<QWidget>& w : finestre) delete w.data();
        delete f.data();
        registroFinestre().azzera();
        risposte().azzera();
        DbTest::TearDown();
    }
    // Asks the registry, so it also finds a note window opened without the order as parent; null
    // means that none is open.
    static TFormDDTUscita* ddtAperto() {
        const QList<QWidget*> aperte = registroFinestre().aperte(ClasseDDTUscita);
        return aperte.isEmpty() ? nullptr : qobject_cast<TFormDDTUscita*>(aperte.first());
    }
    // Changes only the rows held by the open window; nothing is written to the database. An
    // article that is not among the materials changes nothing.
    void daInviare(const char* articolo, int quantita) {
        RowSet& m = f->Dati().materiali;
        for (int i = 0; i < m.rowCount(); ++i)
            if (m.at(i, "codice_articolo").asString() == articolo) m.setValue(i, "qta_conto_lavoro", quantita);
    }
    // A saved note of the order.
    void ddtSalvato() {
        // The link to the order is on the note's line, through order 500 and row 1, not on its
        // header.
        db().execScript(
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_soggetto, codice_causale) VALUES (4242, 'F1', '802');"
            "INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_articolo, quantita, id_ordine_fornitore,"
            "  ordine_fornitore_numero_riga) VALUES (4242, 1, 'C', 5, 500, 1);");
    }
    int note() { return db().scalar<int>("SELECT count(*) FROM ddt_uscita"); }
    QPointer<TFormOrdiniFornitoreContoLavoro> f;
};

TEST_F(DDTContoLavoroTest, CreaDDTPrecompilaLaFinestraDelDDT) {
    EXPECT_TRUE(f->btnCreaDDT->isVisible() || !f->isVisible());
    daInviare("C", 5);
    daInviare("D", 2);
    f->btnCreaDDT->trigger();
    TFormDDTUscita* ddt = ddtAperto();
    // If no window opened, the failure shows the last message the program gave. The list is tested
    // first because last() needs at least one element.
    ASSERT_TRUE(ddt) << (risposte().richieste().isEmpty() ? "" : risposte().richieste().last().testo.toStdString());
    EXPECT_EQ(ddt->parent(), f.data());
    EXPECT_EQ(ddt->Testata().at(0, "codice_soggetto").asString(), "F1");
    EXPECT_EQ(ddt->Testata().at(0, "codice_causale").asString(), "802");
    EXPECT_EQ(ddt->Testata().at(0, "indirizzo_destinatario").asString(), "Via Roma 1");
    const RowSet lavoro = db().query("SELECT id_ddt_uscita, riga, descrizione_riga, codice_articolo,"
                                     " revisione_articolo, quantita, id_ordine_fornitore,"
                                     " ordine_fornitore_numero_riga FROM ddt_uscita_righe_in_corso ORDER BY riga");
    // One descriptive row for the ordered article, then one row for each material with a quantity
    // to send. All three carry the reference to the order line.
    ASSERT_EQ(lavoro.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lavoro.at(i, "id_ddt_uscita").asInteger(), 999999999);
        EXPECT_EQ(lavoro.at(i, "riga").asInteger(), i + 1);
        EXPECT_EQ(lavoro.at(i, "id_ordine_fornitore").asInteger(), 500);
        EXPECT_EQ(lavoro.at(i, "ordine_fornitore_numero_riga").asInteger(), 1);
    }
    EXPECT_TRUE(lavoro.at(0, "descrizione_riga").asString().startsWith(
        "Ordine di Conto Lavoro N. 500 del 01/04/2025\rmateriale per articolo A rev. 0"));
    EXPECT_EQ(lavoro.at(1, "codice_articolo").asString(), "C");
    // C has no revision, and its -1 arrives unchanged instead of turning into revision 0.
    EXPECT_EQ(lavoro.at(1, "revisione_articolo").asInteger(), -1);
    EXPECT_EQ(lavoro.at(1, "quantita").asDecimal(), Decimal(5));
    EXPECT_EQ(lavoro.at(2, "codice_articolo").asString(), "D");
    EXPECT_EQ(lavoro.at(2, "revisione_articolo").asInteger(), 1);
    EXPECT_FALSE(f->btnCreaDDT->isVisible());

    // A second attempt while the note window is open is refused.
    f->btnCreaDDT->trigger();
    // trigger() reaches the action even though it is now hidden, so the refusal comes from the
    // action's own check.
    EXPECT_EQ(risposte().richieste().last().testo, "Attenzione!\rForm già aperta");
}

TEST_F(DDTContoLavoroTest, NienteDaInviareOFinestraApertaNonToccanoIlDDTSalvato) {
    ddtSalvato();
    // No quantity has been set, so no window opens and the saved note stays the only one.
    f->btnCreaDDT->trigger();
    EXPECT_EQ(ddtAperto(), nullptr);
    EXPECT_EQ(note(), 1);

    // Opened through the registry with no parent, so the refusal applies to a note window that did
    // not come from this order.
    QPointer<QWidget> aperta = registroFinestre().apri(ClasseDDTUscita, nullptr);
    ASSERT_TRUE(aperta);
    daInviare("C", 5);
    // Clears earlier messages so that last() can only return one caused by the next trigger.
    risposte().azzera();
    f->btnCreaDDT->trigger();
    EXPECT_EQ(risposte().richieste().last().testo, "Attenzione!\rForm già aperta");
    EXPECT_EQ(note(), 1);
    f->actDDTAssociato->trigger();
    EXPECT_EQ(risposte().richieste().last().testo, "Attenzione!\rForm già aperta");
}

TEST_F(DDTContoLavoroTest, ModificaOrdineChiedePrimaDiEliminareIlDDT) {
    ddtSalvato();
    // Reopening makes the window read the note just inserted, which hides btnCreaDDT.
    f->ApriPerModifica({500});
    EXPECT_FALSE(f->btnCreaDDT->isVisible());
    risposte().push(Dlg::No);
    f->btnModificaOrdine->trigger();
    EXPECT_EQ(note(), 1);
    risposte().push(Dlg::Si);
    f->btnModificaOrdine->trigger();
    EXPECT_EQ(note(), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita_righe"), 0);
}

// The window's copy read before another station changed the order: the
// note is not removed from under it.
TEST_F(DDTContoLavoroTest, ModificaOrdineSuCopiaSuperataNonEliminaIlDDT) {
    ddtSalvato();
    f->ApriPerModifica({500});
    // Must follow ApriPerModifica: the line goes from state 9 to 0 on a second connection, while
    // the window still holds the row it read earlier.
    altraConnessione()->exec("UPDATE ordini_fornitori_righe SET stato_riga = 0 WHERE id_ordine_fornitore = 500");
    risposte().push(Dlg::Si);
    f->btnModificaOrdine->trigger();
    EXPECT_EQ(risposte().richieste().last().testo, "Il record è stato modificato o eliminato da un altro utente");
    // The user answered yes, yet the note is still there: a refused change to the order must not
    // cost the note.
    EXPECT_EQ(note(), 1);
}

TEST_F(DDTContoLavoroTest, DDTAssociatoMostraLaNota) {
    ddtSalvato();
    f->ApriPerModifica({500});
    f->actDDTAssociato->trigger();
    TFormDDTUscita* ddt = ddtAperto();
    ASSERT_TRUE(ddt);
    // The window opens on the saved note's own number, whereas the rows of a note being created
    // are held under 999999999.
    EXPECT_EQ(ddt->Testata().at(0, "id_ddt_uscita").asInteger(), 4242);
}

}  // namespace
