// The operator's day window: opening on an area and operator, adding rows
// with a ticket dropped from the registry, the save and its refusal, the
// pending-changes question on a change of day.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "shopfloor/incorso/TFormLavorazioniOperatori.h"
#include "support/FusoDelClient.h"
#include "support/ProcessoFiglio.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QToolBar>
#include <QToolButton>
#include <QDateEdit>
#include <QPointer>
#include <QPushButton>

namespace Dlg = KvaMessageDialog;

namespace {

// Fixture that gives each test a seeded database, a new window and the fixed day 3 March 2026.
// Replies to the window's questions are queued with risposte().push() before the action that asks
// them, and the requests made are read back through messaggi().
class FinestraLavorazioniOperatori : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        // Puts every operator in area A1, so that choosing A1 offers both of them;
        // ApriPerOperatoreScegliAreaEOperatore counts 2 entries.
        db().exec("UPDATE operatori SET codice_area = 'A1'");
        risposte().azzera();
        f = new TFormLavorazioniOperatori();
        // The window opens on the database's current day, so the date is moved before a test opens
        // an operator; otherwise the lists would depend on the day the suite runs.
        f->editData->setDate(giorno);
    }
    void TearDown() override {
        // Some tests end with changes still pending, such as the refused save, so the flag is
        // cleared before the window is destroyed. The pointer is null if SetUp stopped before
        // building the window.
        if (f) f->SetDatiModificati(false);
        // The window goes before the base class tears down the database it works on. Deleting a
        // null pointer does nothing.
        delete f.data();
        AvanzamentoDbTest::TearDown();
    }
    // An added row from `dalle` to `alle` on the ticket of phase 20.
    void aggiungi(const char* dalle, const char* alle) {
        // The new row is taken to be the last one, so an operator must already be chosen; without
        // one AggiungiLavorazione adds nothing and the index would not point at a new row.
        f->AggiungiLavorazione();
        const int riga = f->Lavorazioni().rowCount() - 1;
        KvaRowSetModel* m = f->gridLavorazioni->modello();
        // Columns are found by field name, so the helper does not depend on their order in the
        // grid.
        m->impostaValore(riga, m->colonnaDi("data_ora_inizio"), ora(dalle));
        m->impostaValore(riga, m->colonnaDi("data_ora_fine"), ora(alle));
        // The drop names no row, so the new row is made the current one before the ticket is
        // released on the grid.
        f->gridLavorazioni->impostaRigaCorrente(riga);
        PayloadRegistro p;
        p.registro = "FrameRegistroBolle";
        // The key field named here matches the first list of the row below, which holds its value;
        // the second list carries the fields by name, the key included.
        p.campiChiave = {"codice_bolla_lavoro"};
        p.righe << RigaRegistro{{bolla("C1", 20)},
                                {{"codice_bolla_lavoro", bolla("C1", 20)},
                                 {"codice_attivita", "MONT"},
                                 {"descrizione_fase", "Fase 20"},
                                 {"codice_commessa", "C1"},
                                 {"descrizione_commessa", "Commessa C1"}}};
        // A failed ASSERT in a helper leaves only the helper: the calling test goes on with a row
        // that has no ticket.
        ASSERT_TRUE(f->gridLavorazioni->rilascia(p));
    }
    // Returns the texts of the plain messages in the order they were asked, leaving out requests
    // of another kind.
    QStringList messaggi() {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    const QDate giorno{2026, 3, 3};
    QPointer<TFormLavorazioniOperatori> f;
};

}  // namespace

// The registry starts folded on the right edge, behind a tab that carries its title, and opens
// when the pointer enters that tab.
TEST_F(FinestraLavorazioniOperatori, RegistroBolleRipiegatoAlBordo) {
    auto* dock = f->findChild<QDockWidget*>("dpBolle");
    ASSERT_NE(dock, nullptr);
    PannelloAutoNascosto* pannello = PannelloAutoNascosto::Di(dock);
    ASSERT_NE(pannello, nullptr);
    EXPECT_EQ(dock->widget(), f->registroBolle);
    EXPECT_EQ(f->toolBarArea(pannello->Striscia()), Qt::RightToolBarArea);
    EXPECT_EQ(pannello->Linguetta()->text(), "Bolle di Lavoro");
    EXPECT_FALSE(pannello->Aperto());
    // The Enter event is sent straight to the tab, so the test needs no real pointer and no shown
    // window.
    QEvent entra(QEvent::Enter);
    QCoreApplication::sendEvent(pannello->Linguetta(), &entra);
    EXPECT_TRUE(pannello->Aperto());
}

// The ticket registry stays open while a list dropped down from it or a
// dialog opened from it has the pointer, and folds once they are closed.
TEST_F(FinestraLavorazioniOperatori, RegistroBolleApertoSottoTendinaEDialogo) {
    // The window has to be visible for a drop-down list to open over it. The size matches the
    // screen used by RegistroBolleSu1366x768.
    f->resize(1366, 768);
    f->show();
    auto* dock = f->findChild<QDockWidget*>("dpBolle");
    ASSERT_NE(dock, nullptr);
    PannelloAutoNascosto* pannello = PannelloAutoNascosto::Di(dock);
    ASSERT_NE(pannello, nullptr);
    auto invia = [](QObject* o, QEvent::Type t) {
        QEvent e(t);
        QCoreApplication::sendEvent(o, &e);
    };
    // Follows the pointer's path onto the panel: over the tab, off it, then into the dock. The
    // panel must still be open after the tab has been left.
    auto apri = [&] {
        invia(pannello->Linguetta(), QEvent::Enter);
        invia(pannello->Linguetta(), QEvent::Leave);
        invia(dock, QEvent::Enter);
        ASSERT_TRUE(pannello->Aperto());
    };

    apri();
    QComboBox* filtro = f->registroBolle->edFiltro;
    // Qt shows no popup for a combo box without entries, so one is added if the registry has
    // loaded none.
    if (filtro->count() == 0) filtro->addItem("C1");
    filtro->showPopup();
    ASSERT_TRUE(QApplication::activePopupWidget());
    invia(dock, QEvent::Leave);   // the pointer went into the list
    // The closing check is called directly, so the outcome does not depend on how much time has
    // passed.
    pannello->VerificaChiusura();
    EXPECT_TRUE(pannello->Aperto());
    filtro->hidePopup();
    // The pointer has already left the dock, so once the list is gone nothing holds the panel open
    // and the same check folds it.
    pannello->VerificaChiusura();
    EXPECT_FALSE(pannello->Aperto());

    apri();
    QDialog dialogo(f->registroBolle);
    // open() makes the dialog modal and returns at once; exec() would block here and the checks
    // below would not run while it is up.
    dialogo.open();
    ASSERT_TRUE(QApplication::activeModalWidget());
    invia(dock, QEvent::Leave);
    pannello->VerificaChiusura();
    EXPECT_TRUE(pannello->Aperto());
    dialogo.reject();
    pannello->VerificaChiusura();
    EXPECT_FALSE(pannello->Aperto());
}

// Repeats the previous test in a child process on a 1366x768 screen. The test is named by a
// string, so renaming it means changing the string too. The child's output is shown on failure.
TEST(FinestraLavorazioniOperatoriSchermo, RegistroBolleSu1366x768) {
    const EsitoProcessoFiglio esito =
        eseguiTestSuSchermo("FinestraLavorazioniOperatori.RegistroBolleApertoSottoTendinaEDialogo", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}

TEST_F(FinestraLavorazioniOperatori, ApriPerOperatoreScegliAreaEOperatore) {
    // Operator 0 stands for no choice: the area is set and its operators are listed, but none is
    // selected.
    f->ApriPerOperatore({QString("A1"), 0});
    EXPECT_EQ(f->AreaScelta(), "A1");
    EXPECT_EQ(f->lkOperatore->count(), 2);
    EXPECT_EQ(f->OperatoreScelto(), 0);
    f->AggiungiLavorazione();
    EXPECT_EQ(f->Lavorazioni().rowCount(), 0);   // without an operator the list stays closed
    f->ApriPerOperatore({QString("A1"), 1});
    EXPECT_EQ(f->OperatoreScelto(), 1);
    EXPECT_EQ(f->lkOperatore->currentText(), "Rossi Mario");
    // Opening on an operator fills the controls and the list without counting as a change by the
    // user.
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(FinestraLavorazioniOperatori, SalvaLeFasceContigueConBollaDalRegistro) {
    f->ApriPerOperatore({QString("A1"), 1});
    aggiungi("08:00", "10:00");
    aggiungi("10:00", "12:00");
    // An unsaved row carries the id -1; after the save the list holds the positive id given by the
    // database.
    EXPECT_EQ(f->Lavorazioni().at(1, "id_lavorazione").asInteger(), -1);
    // The hours follow from the times typed in: 10:00 to 12:00 gives 2.0.
    EXPECT_DOUBLE_EQ(f->Lavorazioni().at(1, "ore_lavoro").asFloat(), 2.0);
    EXPECT_EQ(f->Lavorazioni().at(1, "codice_commessa").asString(), "C1");
    EXPECT_TRUE(f->gridLavorazioni->modello()->stiliCella(1, 0).contains("cxStyleRigaDispariStandard"));
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_TRUE(f->DatiModificati());
    f->salvaDati();
    EXPECT_FALSE(f->DatiModificati());
    // Each of the two records gets one resource row for the operator and one for the bench
    // BANCO01, hence 2 in each of the counts.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_lavorazioni WHERE id_operatore = 1"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_lavorazioni WHERE codice_risorsa_tecnologica = 'BANCO01'"), 2);
    ASSERT_EQ(f->Lavorazioni().rowCount(), 2);
    EXPECT_GT(f->Lavorazioni().at(0, "id_lavorazione").asInteger(), 0);
    EXPECT_FALSE(f->gridLavorazioni->modello()->stiliCella(0, 0).contains("cxStyleRigaDispariStandard"));
    EXPECT_EQ(f->Lavorazioni().at(0, "codice_bolla_lavoro").asString(), bolla("C1", 20));
}

// The second row starts at 09:00, inside 08:00-10:00. The save throws before writing, and the rows
// and the pending flag stay as they were, so the times can be corrected and saved again.
TEST_F(FinestraLavorazioniOperatori, FasceSovrappostePortanoErroreENonScrivono) {
    f->ApriPerOperatore({QString("A1"), 1});
    aggiungi("08:00", "10:00");
    aggiungi("09:00", "11:00");
    try {
        f->salvaDati();
        FAIL() << "salvataggio accettato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "ERRORE INTERVALLI LAVORAZIONE");
    }
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
    EXPECT_EQ(f->Lavorazioni().rowCount(), 2);
    EXPECT_TRUE(f->DatiModificati());
}

TEST_F(FinestraLavorazioniOperatori, CambioGiornoChiedeDiSalvare) {
    f->ApriPerOperatore({QString("A1"), 1});
    aggiungi("08:00", "10:00");
    // The reply is queued before the click because the question is asked while the click is being
    // handled.
    risposte().push(Dlg::No);
    f->btnPiu->click();
    EXPECT_EQ(messaggi(), QStringList{"Salvare le Modifiche Apportate?"});
    // Answering No still changes the day: the added row is dropped, nothing is written and no
    // change stays pending.
    EXPECT_EQ(f->editData->date(), giorno.addDays(1));
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
    EXPECT_FALSE(f->DatiModificati());

    f->btnMeno->click();
    aggiungi("08:00", "10:00");
    risposte().push(Dlg::Si);
    f->btnPiu->click();
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 1);
    // After Yes the next day is shown and is empty; going back lists the one record, now read from
    // the database.
    EXPECT_EQ(f->Lavorazioni().rowCount(), 0);
    f->btnMeno->click();
    EXPECT_EQ(f->Lavorazioni().rowCount(), 1);
}

TEST_F(FinestraLavorazioniOperatori, EliminaDopoLaConfermaConQuantoScritto) {
    // The record is written outside the window together with its stock movements, so the test can
    // see that deleting it removes those too.
    const int registrata = avanzamento::salvaLavorazione(db(), lavorazione("C1", 10, "4"));
    f->ApriPerOperatore({QString("A1"), 1});
    ASSERT_EQ(f->Lavorazioni().rowCount(), 1);
    f->gridLavorazioni->impostaRigaCorrente(0);
    risposte().push(Dlg::No);
    f->EliminaLavorazione();
    // Answering No leaves the row in the list; the same command goes through once Yes is queued.
    EXPECT_EQ(f->Lavorazioni().rowCount(), 1);
    risposte().push(Dlg::Si);
    f->EliminaLavorazione();
    EXPECT_EQ(f->Lavorazioni().rowCount(), 0);
    EXPECT_TRUE(f->DatiModificati());
    // The confirmed deletion takes the row off the list and leaves a pending change; the save then
    // removes the record and its movements.
    f->salvaDati();
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_lavorazione = :id",
                               {{"id", registrata}}), 0);
}

TEST_F(FinestraLavorazioniOperatori, AnnullaRiportaLaListaLetta) {
    avanzamento::salvaLavorazione(db(), lavorazione("C1", 10, "4"));
    f->ApriPerOperatore({QString("A1"), 1});
    aggiungi("13:00", "14:00");
    // Row 0 is the stored record, so an added row and a deleted one are pending together when the
    // changes are undone.
    f->gridLavorazioni->impostaRigaCorrente(0);
    risposte().push(Dlg::Si);
    f->EliminaLavorazione();
    f->AnnullaModifiche();
    EXPECT_EQ(f->Lavorazioni().rowCount(), 1);
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgIniziale);
    // Saving after the undo must find nothing to do: neither the deletion nor the 13:00-14:00 row
    // may reach the table.
    f->salvaDati();
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 1);
}

TEST_F(FinestraLavorazioniOperatori, OraCambiataSuUnaRigaLettaVieneScritta) {
    const int registrata = avanzamento::salvaLavorazione(db(), lavorazione("C1", 10, "4"));
    f->ApriPerOperatore({QString("A1"), 1});
    KvaRowSetModel* m = f->gridLavorazioni->modello();
    m->impostaValore(0, m->colonnaDi("data_ora_fine"), ora("11:30"));
    // Moving the end to 11:30 recomputes the hours at once: the record starts at 08:00, so they
    // become 3.5.
    EXPECT_DOUBLE_EQ(f->Lavorazioni().at(0, "ore_lavoro").asFloat(), 3.5);
    EXPECT_EQ(f->Stato(), fgInEdit);
    f->salvaDati();
    EXPECT_EQ(db().scalar<QDateTime>("SELECT data_ora_fine FROM lavorazioni WHERE id_lavorazione = :id",
                                     {{"id", registrata}}),
              ora("11:30"));
    // Changing a stored record updates its times without adding the bench resource that new rows
    // receive.
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_lavorazioni WHERE codice_risorsa_tecnologica = 'BANCO01'"), 0);
}

// On a client whose clock is on another day than Rome's, the window opens on
// the database's day, the one whose recordings it lists.
TEST_F(FinestraLavorazioniOperatori, ApreSulGiornoDelDatabase) {
    // The changed time zone lasts as long as this object, so it has to live until the last check.
    const FusoDelClient client;
    // Precondition: if the two dates were equal, the last check would pass whichever clock the
    // window used.
    ASSERT_NE(QDate::currentDate(), client.oggiARoma());
    // The window built in SetUp dates from before the zone changed, so a new one is needed. It is
    // kept in f, and TearDown deletes it.
    delete f.data();
    f = new TFormLavorazioniOperatori();
    EXPECT_EQ(f->editData->date(), client.oggiARoma());
}
