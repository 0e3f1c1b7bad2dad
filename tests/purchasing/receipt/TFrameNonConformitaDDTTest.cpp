/*
 * Drives the delivery-note window and the non-conformity panel inside it against a real database,
 * from the closing of a note to the saved report. The fixture seeds note 500, and apri() loads it
 * into a form and hands back the panel. Tests queue the answers to questions with
 * risposte().push() before triggering the action that asks, then compare the panel's in-memory
 * list, the form's state and the rows in the tables. Dialog answers, registered windows and
 * recorded calls outlive a form, so SetUp and TearDown reset them. One test runs the panel tests
 * again in a child process with its own screen size.
 */
#include "purchasing/receipt/TFrameNonConformitaDDT.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/Immagini.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/grid/TendinaLookup.h"
#include "purchasing/RegistrazioniAcquisti.h"
#include "purchasing/ddt_ingresso/TFormIngressoDDT.h"
#include "support/CellaGriglia.h"
#include "support/DbTest.h"
#include "support/ProcessoFiglio.h"
#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Hover is simulated by handing the event straight to the widget, so nothing depends on where the
// real pointer is. sendEvent delivers before it returns and does not take ownership, which is why
// the event can live on the stack.
void invia(QObject* o, QEvent::Type t) {
    QEvent e(t);
    QCoreApplication::sendEvent(o, &e);
}

// The non-conformity window as "RNC" reaches it.
class GestioneNCRegistrata : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    // Records the request instead of loading a record. The first arg() fills %1 and %2 together
    // and the second fills the marker left over, so a call reads for example "id_rnc|202500001|1".
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) override {
        chiamate << QString("%1|%2|%3").arg(Campo, Valore.toString()).arg(Indice);
    }
    // Static because the window is created by the factory given to the registry and the test holds
    // no pointer to it. Being shared between tests, it is cleared in SetUp.
    static inline QStringList chiamate;
};

// Management on, fiscal year 2025. Note 500 "B1" of F1 under causal CAR by
// operator 1 (Mario Rossi): 1 A1 12 on order 300 (an open line A1 10, F1's
// tolerance 10 %), 2 A2 3 on the same order (not on it); its intake loads
// written. Codes NC01 (no segregation) and NC02 (segregation).
class FrameNonConformitaDDTTest : public DbTest {
protected:
    // The answers queue and the recorded calls are emptied first, so nothing left by an earlier
    // test is used here. GestioneNC is switched on before a test body builds its form.
    void SetUp() override {
        DbTest::SetUp();
        risposte().azzera();
        GestioneNCRegistrata::chiamate.clear();
        md().GestioneNC = true;
        // The quantities are chosen to give two different reasons at closing: A1 has 12 against an
        // open 10, over the limit of 11 that 10 % allows, so the excess is 2; A2 is missing from
        // order 300, so its whole 3 is proposed. The two movements put the same 12 and 3 in AI00,
        // so the note starts without a discrepancy.
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES"
            "  ('M1', 'Magazzino uno', true);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('CAR', 'Carico da fornitore', 'C', 'P');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio, gestione_nc) VALUES ('F1', 2025, true);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (1, 'Rossi', 'Mario', true);"
            "INSERT INTO classi_codici_non_conformita (codice_classe_nc, necessita_segregazione)"
            "  VALUES ('DOC', false), ('SEG', true);"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc)"
            "  VALUES ('NC01', 'Documentale', 'DOC'), ('NC02', 'Da segregare', 'SEG');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  bene_materiale, magazzino_destinazione) VALUES"
            "  ('A1', 'Vite M6', 'MP', 'PZ', true, 'M1'), ('A2', 'Dado M6', 'MP', 'PZ', true, 'M1');"
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, tolleranza_percent)"
            "  VALUES ('A1', 'F1', 10);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (300, 'F1');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita,"
            "  prezzo_unitario, stato_riga) VALUES (300, 1, 'A1', 10, 2.5, 0);"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, data_ricevimento, anno,"
            "  codice_soggetto, codice_causale, responsabile_carico, tipo_ingresso_materiali) VALUES"
            "  (500, 'B1', '2025-03-10', '2025-03-10 09:00', '2025', 'F1', 'CAR', 1, 1);"
            "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, descrizione_articolo,"
            "  quantita, prezzo_unitario, id_ordine_fornitore, ordine_fornitore_numero_riga) VALUES"
            "  (500, 1, 'A1', 'Vite M6', 12, 2.5, 300, 1), (500, 2, 'A2', 'Dado M6', 3, 0.5, 300, NULL);"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_causale, codice_magazzino, quantita_movimento,"
            "  id_ddt_ingresso, riga_documento) VALUES ('A1', 'CAR', 'AI00', 12, 500, 1),"
            "  ('A2', 'CAR', 'AI00', 3, 500, 2);");
        // Does not include the non-conformity window: the "rnc" column is expected to stay hidden
        // until a test registers that window itself.
        registraFinestreAcquisti();
    }
    // The registry outlives the test. Without emptying it, a non-conformity window registered by
    // one test would make the "rnc" column visible in the next.
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // The forms are local variables of the tests, so deletion on close has to be off or a close
    // would delete a stack object. The result is null if the form's panel is of another type,
    // hence the ASSERT_TRUE in the callers; the check in here is an EXPECT because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    static TFrameNonConformitaDDT* apri(TFormIngressoDDT& f) {
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.PosizionaSuRecord("id_ddt_ingresso", 500, 0);
        EXPECT_EQ(f.IdDDT(), 500);
        return dynamic_cast<TFrameNonConformitaDDT*>(f.NonConformita());
    }
    // Text of the latest dialog, or an empty string if none was asked. It also serves as failure
    // output, since a refused action explains itself in a dialog.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    int conta(const TestoSql& sql) { return db().scalar<int>(sql); }
    // concat_ws skips nulls, so a missing value shortens the text instead of leaving a gap: a row
    // without note row and quantity reads "202500001 3 A2 NC01". With no rows string_agg gives
    // null, not an empty list.
    QString scritte() {
        return db().scalar<QString>(
            "SELECT string_agg(concat_ws(' ', id_rnc, id_nc, numero_riga, codice_articolo, trim_scale(quantita),"
            "  codice_nc), ', ' ORDER BY id_nc) FROM non_conformita_rilevate");
    }
    // The movement's own id is part of the text, so movements deleted and written again with equal
    // quantities would still compare as different.
    QString movimenti() {
        return db().scalar<QString>(
            "SELECT string_agg(concat_ws(' ', id_movimento_magazzino, codice_causale, codice_magazzino,"
            "  codice_articolo, trim_scale(quantita_movimento)), ', ' ORDER BY id_movimento_magazzino)"
            "  FROM movimenti_magazzino WHERE id_ddt_ingresso = 500");
    }
};

// "Chiudi Ddt" proposes the excess of 2 and the article off the order; the
// save refuses a row without code and writes nothing; a segregation code is
// refused on a proposal; with codes the save writes the report and its rows
// after the closed note, whose movements stay as they were. Reopening takes
// them away, and the next closing proposes again.
TEST_F(FrameNonConformitaDDTTest, ChiudiDdtProponeEIlSalvaRegistra) {
    // 14 of A1 received: a positive discrepancy of 2 at the closing.
    db().execScript("INSERT INTO movimenti_magazzino (codice_articolo, codice_causale, codice_magazzino,"
                    "  quantita_movimento, id_ddt_ingresso, riga_documento) VALUES"
                    "  ('A1', '997', 'AI00', -14, 500, 1), ('A1', '997', 'M1', 14, 500, 1);");
    TFormIngressoDDT f;
    TFrameNonConformitaDDT* nc = apri(f);
    ASSERT_TRUE(nc);
    f.show();
    EXPECT_FALSE(nc->HaRighe());
    // The answer must be queued before the trigger, because the action asks its question and
    // finishes the closing inside trigger().
    risposte().push(Dlg::Si);
    f.actChiudiDDT->trigger();
    ASSERT_TRUE(f.BollaChiusa()) << ultimoMessaggio().toStdString();
    RowSet& lista = nc->Lista();
    ASSERT_EQ(lista.rowCount(), 2);
    // This 2 is the note's 12 less the ordered 10. It is not the discrepancy of 14 received
    // against 12, which happens to be 2 as well and shows up in the movements below.
    EXPECT_EQ(lista.at(0, "quantita").asDecimal(), Decimal(2));
    EXPECT_EQ(lista.at(0, "hint").asString(), nc_ddt::MotivoQuantitaSuperiore);
    EXPECT_EQ(lista.at(1, "codice_articolo").asString(), "A2");
    EXPECT_EQ(lista.at(1, "hint").asString(), nc_ddt::MotivoArticoloNonInOrdine);
    EXPECT_TRUE(f.findChild<QDockWidget*>("dpNonConformita")->isVisible());
    EXPECT_EQ(f.Stato(), fgInEdit);
    // Kept to compare after the save. The 998 movement of 2 settles the discrepancy: in AI00 the
    // 12 loaded, the 14 taken out and these 2 add up to 0.
    const QString chiusa = movimenti();
    EXPECT_TRUE(chiusa.contains("998 AI00 A1 2")) << chiusa.toStdString();

    // Neither proposal has a code yet, so the message names position 1, the first one missing. The
    // sum over both tables shows that not even the report's header was written, and the proposals
    // are still there to be completed.
    f.actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), nc_ddt::ErroreCodiceRiga + "1");
    EXPECT_EQ(conta("SELECT (SELECT count(*) FROM rapporti_nc) + (SELECT count(*) FROM non_conformita_rilevate)"), 0);
    EXPECT_EQ(lista.rowCount(), 2);
    EXPECT_EQ(f.Stato(), fgInEdit);

    // The first row was proposed for its quantity, so it is not a documentary one and NC02 is not
    // admitted. The cell must go back to null, otherwise the save would accept the refused code.
    // The next two lines enter NC01 once from the drop-down and once by typing, to cover both ways
    // in.
    ASSERT_TRUE(tendinaLookup::scegli(nc->gridNC, 0, "codice_nc", "NC02"));
    EXPECT_EQ(ultimoMessaggio(), nc_ddt::AvvisoSegregazione);
    EXPECT_TRUE(lista.value(0, "codice_nc").isNull());
    ASSERT_TRUE(tendinaLookup::scegli(nc->gridNC, 0, "codice_nc", "NC01"));
    ASSERT_TRUE(cellaGriglia::digita(nc->gridNC, 1, "codice_nc", "NC01"));
    EXPECT_EQ(lista.at(0, "dnc").asString(), "Documentale");

    // The number is the fiscal year followed by a five-digit count, so the first report of 2025 is
    // 202500001. The detector is operator 1, taken from the note's responsabile_carico.
    f.actSalva->trigger();
    EXPECT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT id_rnc || ' ' || responsabile_rilevazione FROM rapporti_nc"),
              "202500001 1");
    EXPECT_EQ(scritte(), "202500001 1 1 A1 2 NC01, 202500001 2 2 A2 3 NC01");
    EXPECT_EQ(movimenti(), chiusa);
    ASSERT_EQ(nc->Lista().rowCount(), 2);
    EXPECT_TRUE(nc->HaNonConformita());
    EXPECT_EQ(nc->Didascalia(), "Non Conformità *");
    EXPECT_EQ(nc->editRNC->text(), "202500001");
    EXPECT_EQ(nc->edNomeRilevatore->text(), "Mario Rossi");
    // Compared with whatever row the grid has as current, so the check does not depend on which
    // row is selected after the save.
    EXPECT_EQ(nc->IdNcRilevataCorrente(), nc->Lista().value(nc->gridNC->rigaCorrente(), "id_nc_rilevata"));

    // Reopening deletes the saved report along with its rows, and the panel must forget the number
    // too, or a later save would refer to a report that no longer exists.
    risposte().push(Dlg::Si);
    f.actApriDDT->trigger();
    EXPECT_FALSE(f.BollaChiusa()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(conta("SELECT (SELECT count(*) FROM rapporti_nc) + (SELECT count(*) FROM non_conformita_rilevate)"), 0);
    EXPECT_FALSE(nc->HaRighe());
    EXPECT_FALSE(nc->HaNonConformita());
    EXPECT_TRUE(nc->IdRncCorrente().isNull());

    // With the order's line open again, the next closing proposes again.
    db().exec("UPDATE ordini_fornitori_righe SET stato_riga = 0 WHERE id_ordine_fornitore = 300");
    // Rows are checked against an order only while it has something open. Without the update
    // above, a fulfilled line on order 300 would leave this closing with nothing to propose.
    risposte().push(Dlg::Si);
    f.actChiudiDDT->trigger();
    EXPECT_EQ(nc->Lista().rowCount(), 2);
}

// The state column shows the state's picture, no text, and names the state
// when the pointer rests on it.
TEST_F(FrameNonConformitaDDTTest, StatoMostratoConLaSuaIcona) {
    // One row for each state: no code, a code but still open, closed. The id_nc order matches the
    // order of the expected cases below, which are compared by position.
    db().execScript("INSERT INTO rapporti_nc (id_rnc, responsabile_rilevazione) VALUES (202500001, 1);"
                    "INSERT INTO non_conformita_rilevate (id_rnc, id_nc, codice_nc, codice_articolo, quantita,"
                    "  id_ddt_ingresso, numero_riga, chiusa) VALUES"
                    "  (202500001, 1, NULL, 'A1', 1, 500, 1, false), (202500001, 2, 'NC01', 'A1', 1, 500, 1, false),"
                    "  (202500001, 3, 'NC01', 'A2', 1, 500, 2, true);");
    TFormIngressoDDT f;
    TFrameNonConformitaDDT* nc = apri(f);
    ASSERT_TRUE(nc);
    KvaRowSetModel* m = nc->gridNC->modello();
    const int colonna = m->colonnaDi("stato_nc");
    ASSERT_GE(colonna, 0);
    struct Caso {
        int immagine;
        const char* suggerimento;
    };
    const Caso casi[] = {{immagini::Attenzione, "NC non assegnata"},
                         {immagini::Informazione, "Disposizioni Non Assegnate"},
                         {immagini::Completato, "NC Chiusa"}};
    ASSERT_EQ(nc->Lista().rowCount(), int(std::size(casi)));
    for (int r = 0; r < int(std::size(casi)); ++r) {
        const QModelIndex i = m->index(r, colonna);
        // The image number and the icon are checked separately, since a right number with no
        // picture behind it would leave the cell blank.
        EXPECT_TRUE(i.data(Qt::DisplayRole).toString().isEmpty()) << r;
        EXPECT_EQ(i.data(KvaRowSetModel::RuoloImmagine).toInt(), casi[r].immagine) << r;
        EXPECT_FALSE(i.data(Qt::DecorationRole).value<QIcon>().isNull()) << r;
        EXPECT_EQ(i.data(Qt::ToolTipRole).toString(), casi[r].suggerimento) << r;
    }
}

// A row dragged from the note's rows, its duplicate and a row added by hand
// are saved numbered 1 to 3 in one report, the first one under the counter
// even after a save that was refused; "RNC" shows only once the
// non-conformity window is registered, and opens it on the row's report.
TEST_F(FrameNonConformitaDDTTest, RigaTrascinataDuplicataERnc) {
    TFormIngressoDDT f;
    TFrameNonConformitaDDT* nc = apri(f);
    ASSERT_TRUE(nc);
    f.show();
    f.findChild<QDockWidget*>("dpNonConformita")->show();
    KvaRowSetModel* m = nc->gridNC->modello();
    // No non-conformity window is registered yet, so the column that would open it is hidden.
    EXPECT_FALSE(m->colonna(m->colonnaDi("rnc")).visibile);

    f.gridRighe->impostaRigaCorrente(0);
    const PayloadRegistro trascinata = f.gridRighe->payloadSelezione();
    ASSERT_TRUE(nc->gridNC->rilascia(trascinata));
    RowSet& lista = nc->Lista();
    ASSERT_EQ(lista.rowCount(), 1);
    EXPECT_EQ(lista.at(0, "numero_riga").asInteger(), 1);
    // A dragged row brings the note's full 12, not the excess of 2 that a closing would propose.
    EXPECT_EQ(lista.at(0, "quantita").asDecimal(), Decimal(12));
    EXPECT_EQ(f.Stato(), fgInEdit);
    // The duplicate keeps the reference to note row 1, so two entries may point at the same row.
    // The row added next by hand refers to no note row and gets only a default warehouse.
    nc->FrameNavBarGrigliaNC->nbiAusiliario[0]->trigger();
    ASSERT_EQ(lista.rowCount(), 2);
    EXPECT_EQ(lista.at(1, "codice_articolo").asString(), "A1");
    EXPECT_EQ(lista.at(1, "numero_riga").asInteger(), 1);
    nc->FrameNavBarGrigliaNC->nbiAggiungi->trigger();
    ASSERT_EQ(lista.rowCount(), 3);
    EXPECT_EQ(lista.at(2, "codice_magazzino").asString(), "AI00");
    ASSERT_TRUE(tendinaLookup::scegli(nc->gridNC, 2, "codice_articolo", "A2"));
    EXPECT_EQ(lista.at(2, "descrizione_articolo").asString(), "Dado M6");
    for (int r = 0; r < 3; ++r) lista.setValue(r, "codice_nc", "NC01");

    // A refused row takes the report back with it and leaves the list as it was.
    db().execScript("CREATE FUNCTION test_rifiuta() RETURNS trigger LANGUAGE plpgsql AS"
                    " $$ BEGIN RAISE EXCEPTION 'rifiutato'; END $$;"
                    "CREATE TRIGGER test_rifiuta BEFORE INSERT ON non_conformita_rilevate"
                    " FOR EACH ROW EXECUTE FUNCTION test_rifiuta();");
    // The trigger fails on the rows, so the report can vanish only if both are written in one
    // transaction. The list must also drop the numbers given during the attempt: a kept id_rnc or
    // IdRapporto would send the next save to a report that was rolled back.
    f.actSalva->trigger();
    EXPECT_EQ(f.Stato(), fgInEdit);
    EXPECT_EQ(conta("SELECT (SELECT count(*) FROM rapporti_nc) + (SELECT count(*) FROM non_conformita_rilevate)"), 0);
    EXPECT_EQ(lista.pendingCount(), 3);
    EXPECT_EQ(lista.at(0, "id_nc").asInteger(), 0);
    EXPECT_TRUE(lista.value(0, "id_rnc").isNull());
    EXPECT_EQ(nc->IdRapporto(), 0);
    db().execScript("DROP TRIGGER test_rifiuta ON non_conformita_rilevate");

    // Registered after the form was built, so the column's visibility cannot be settled once in
    // the constructor.
    registroFinestre().registraFinestra(
        TFrameNonConformitaDDT::FinestraNC, [](QWidget* owner) { return new GestioneNCRegistrata(owner); },
        Apertura::A);
    f.actSalva->trigger();
    EXPECT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    // Still number 202500001: the refused attempt did not use up a number of the counter.
    EXPECT_EQ(scritte(), "202500001 1 1 A1 12 NC01, 202500001 2 1 A1 12 NC01, 202500001 3 A2 NC01");

    ASSERT_TRUE(m->colonna(m->colonnaDi("rnc")).visibile);
    QTreeView* vista = nc->gridNC->vista();
    // The cell is scrolled into sight before its rectangle is read, because a cell outside the
    // viewport cannot be hit. The click goes to the viewport, which is where an item view receives
    // the mouse. Comparing the whole list also proves that one click makes one call.
    const QModelIndex indice = nc->gridNC->indiceVista(1, m->colonnaDi("rnc"));
    vista->scrollTo(indice);
    const QRect cella = vista->visualRect(indice);
    ASSERT_TRUE(vista->viewport()->rect().contains(cella.center()))
        << cella.x() << "," << cella.y() << " " << vista->viewport()->width() << "x" << vista->viewport()->height();
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, cella.center());
    EXPECT_EQ(GestioneNCRegistrata::chiamate, QStringList{"id_rnc|202500001|1"});
}

// With management on, the panel is folded at the window's bottom edge, its
// tab always there: a loaded note's non-conformities are reached through it,
// captioned "Non Conformità *"; "Chiudi Ddt" pins it open in front of the
// notes, where it stays whatever the pointer does.
TEST_F(FrameNonConformitaDDTTest, PannelloRipiegatoAlBordoFissatoDaChiudiDdt) {
    db().execScript("INSERT INTO rapporti_nc (id_rnc, responsabile_rilevazione) VALUES (202500007, 1);"
                    "INSERT INTO non_conformita_rilevate (id_rnc, id_nc, id_ddt_ingresso, numero_riga,"
                    "  codice_articolo, quantita, codice_nc) VALUES (202500007, 1, 500, 1, 'A1', 2, 'NC01');");
    TFormIngressoDDT f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.resize(1366, 768);
    f.show();
    auto* dock = f.findChild<QDockWidget*>("dpNonConformita");
    ASSERT_TRUE(dock);
    PannelloAutoNascosto* pannello = PannelloAutoNascosto::Di(dock);
    ASSERT_TRUE(pannello);
    EXPECT_EQ(f.toolBarArea(pannello->Striscia()), Qt::BottomToolBarArea);
    EXPECT_TRUE(pannello->Linguetta()->isVisible());
    EXPECT_EQ(pannello->Linguetta()->text(), "Non Conformità");
    EXPECT_FALSE(pannello->Aperto());

    TFrameNonConformitaDDT* nc = apri(f);
    ASSERT_TRUE(nc);
    // Loading a note that has non-conformities changes the caption but must not unfold the panel.
    EXPECT_EQ(pannello->Linguetta()->text(), "Non Conformità *");
    EXPECT_FALSE(pannello->Aperto());
    invia(pannello->Linguetta(), QEvent::Enter);
    ASSERT_TRUE(pannello->Aperto());
    EXPECT_TRUE(nc->gridNC->isVisible());
    EXPECT_EQ(nc->gridNC->vista()->model()->rowCount(), 1);
    // The dock's geometry is in the form's coordinates, so this catches a panel that opens beyond
    // the window's edges.
    EXPECT_TRUE(f.rect().contains(dock->geometry())) << dock->geometry().width() << "x" << dock->geometry().height();
    invia(pannello->Linguetta(), QEvent::Leave);
    // The closing check is called directly after the Leave event, so the test does not have to
    // wait for it.
    pannello->VerificaChiusura();
    EXPECT_FALSE(pannello->Aperto());

    risposte().push(Dlg::Si);
    f.actChiudiDDT->trigger();
    ASSERT_TRUE(f.BollaChiusa()) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(pannello->Fissato());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(f.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    // tabifiedDockWidgets lists the other docks sharing the tab group, so the notes must be the
    // sole companion.
    EXPECT_EQ(f.tabifiedDockWidgets(dock), QList<QDockWidget*>{f.findChild<QDockWidget*>("dpNote")});
    EXPECT_EQ(dock->windowTitle(), "Non Conformità *");
    // The same sequence that folded the panel above; once pinned, it must have no effect.
    invia(dock, QEvent::Enter);
    invia(dock, QEvent::Leave);
    pannello->VerificaChiusura();
    EXPECT_TRUE(dock->isVisible());
}

// After "Ingressa e Chiudi DdT" the panel is still at hand on its tab.
TEST_F(FrameNonConformitaDDTTest, PannelloRaggiungibileDopoIngressaEChiudi) {
    // Changed before the form loads the note, since the fixture seeds it with 1.
    db().exec("UPDATE ddt_ingresso SET tipo_ingresso_materiali = 0 WHERE id_ddt_ingresso = 500");
    TFormIngressoDDT f;
    f.resize(1366, 768);
    f.show();
    TFrameNonConformitaDDT* nc = apri(f);
    ASSERT_TRUE(nc);
    risposte().push(Dlg::Si);
    f.actIngressaEChiudi->trigger();
    // The texts of all dialogs are joined for the failure output, because the last one alone may
    // not tell which step stopped the closing.
    QStringList testi;
    for (const RichiestaDialogo& r : risposte().richieste()) testi << r.testo;
    ASSERT_TRUE(f.BollaChiusa()) << testi.join(" | ").toStdString();
    PannelloAutoNascosto* pannello = PannelloAutoNascosto::Di(f.findChild<QDockWidget*>("dpNonConformita"));
    ASSERT_TRUE(pannello);
    EXPECT_TRUE(pannello->Linguetta()->isVisible());
    pannello->Linguetta()->click();
    EXPECT_TRUE(pannello->Aperto());
    EXPECT_TRUE(nc->gridNC->isVisible());
}

// Both on a 1366×768 screen.
TEST(FrameNonConformitaDDTSchermo, PannelloSu1366x768) {
    // The filter picks the two fixture tests whose names start with "Pannello". This test sits in
    // another suite, so the child does not start itself again. The count of 2 guards against a
    // renamed test that the filter would silently miss, and has to be raised when a third one is
    // added.
    const EsitoProcessoFiglio esito = eseguiTestSuSchermo("FrameNonConformitaDDTTest.Pannello*", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
    EXPECT_EQ(esito.superati, 2);
}

// The panel waits hidden until a closing has rows for it; its hidden
// detector and origin columns choose from the operators and from
// origini_nc, both read again by F5; choosing a detector names him.
TEST_F(FrameNonConformitaDDTTest, ListeNascosteRicaricateConF5) {
    TFormIngressoDDT f;
    auto* dock = f.findChild<QDockWidget*>("dpNonConformita");
    ASSERT_TRUE(dock);
    // isHidden() rather than !isVisible(): the form is not shown here, so the dock would be
    // invisible in either case.
    EXPECT_TRUE(dock->isHidden());
    TFrameNonConformitaDDT* nc = apri(f);
    ASSERT_TRUE(nc);
    KvaRowSetModel* m = nc->gridNC->modello();
    // Looks the list up again at each call, so the counts after the refresh come from whatever
    // list the column then uses. It also checks that the column is hidden, and gives null if it
    // has no lookup.
    auto lista = [m](const char* campo) {
        const ColonnaGriglia& c = m->colonna(m->colonnaDi(campo));
        EXPECT_FALSE(c.visibile) << campo;
        return c.lookup ? c.lookup->lista : nullptr;
    };
    ASSERT_TRUE(lista("responsabile_rilevazione") && lista("codice_origine_nc"));
    EXPECT_EQ(lista("responsabile_rilevazione")->count(), 1);
    // Counted rather than fixed, because the fixture adds no origins and the table may already
    // hold some.
    const int origini = db().scalar<int>("SELECT count(*) FROM origini_nc");
    EXPECT_EQ(lista("codice_origine_nc")->count(), origini);
    db().execScript("INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES (2, 'Bianchi', 'Anna');"
                    "INSERT INTO origini_nc (codice_origine_nc, descrizione_origine_nc) VALUES ('ZZPROVA', 'Prova');");
    f.AggiornaDati();
    EXPECT_EQ(lista("responsabile_rilevazione")->count(), 2);
    EXPECT_EQ(lista("codice_origine_nc")->count(), origini + 1);

    const int r = nc->NuovaRiga();
    ASSERT_EQ(r, 0);
    EXPECT_EQ(nc->Didascalia(), "Non Conformità *");
    // Set through the grid's model, as an edit would be, so that the detector's name follows the
    // chosen id. The name is given name first, although the table stores the surname in its own
    // column.
    ASSERT_TRUE(m->impostaValore(r, m->colonnaDi("responsabile_rilevazione"), 2));
    EXPECT_EQ(nc->Lista().at(r, "nome_rilevatore").asString(), "Anna Bianchi");
}

// "Nuova" and a dropped row on a note not saved yet ask to save it first: No
// adds nothing, Si saves the note and then adds the row under its number.
TEST_F(FrameNonConformitaDDTTest, NotaNuovaSalvataPrima) {
    TFormIngressoDDT f;
    TFrameNonConformitaDDT* nc = apri(f);
    ASSERT_TRUE(nc);
    f.actNuovo->trigger();
    EXPECT_EQ(f.Stato(), fgAfterInsert);
    // A refusal is reported as -1 instead of a row index, and the list stays empty.
    risposte().push(Dlg::No);
    EXPECT_EQ(nc->NuovaRiga(), -1);
    EXPECT_EQ(ultimoMessaggio(), nc_ddt::DomandaSalvaNota);
    EXPECT_FALSE(nc->HaRighe());

    RowSet& t = f.Testata();
    t.setValue(0, "codice_bolla", "B9");
    t.setValue(0, "codice_soggetto", "F1");
    t.setValue(0, "codice_causale", "CAR");
    t.setValue(0, "responsabile_carico", 1);
    // The values above go straight into the row set, so the form is told explicitly that it has
    // changes to save.
    f.ImpostaDatiModificati();
    const int righe = f.aggiungiRiga();
    f.Righe().setValue(righe, "numero_riga", 1);
    f.Righe().setValue(righe, "codice_articolo", "A1");
    f.Righe().setValue(righe, "quantita", 5);
    // Read before the save: the new note already has its number, and the non-conformity must end
    // up under that same one.
    const int id = t.at(0, "id_ddt_ingresso").asInteger();
    risposte().push(Dlg::Si);
    // Index 0 also shows that the earlier No left no row behind.
    EXPECT_EQ(nc->NuovaRiga(), 0) << ultimoMessaggio().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_ingresso WHERE codice_bolla = 'B9'"), 1);
    ASSERT_TRUE(nc->HaRighe());
    EXPECT_EQ(nc->Lista().at(0, "id_ddt_ingresso").asInteger(), id);
}

}  // namespace
