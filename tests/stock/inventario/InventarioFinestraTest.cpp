// The inventory windows driven as a user would: wizard, background tag
// generation with "Annulla", applying, the new-tag window and the prints.
#include "InventarioTestComune.h"
#include "core/Dialoghi.h"
#include "core/EsecuzioneAttesa.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/TFormAttesa.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include <QCalendarWidget>
#include <QToolButton>
#include "stock/inventario/TFormInventario.h"
#include "stock/inventario/TFormInventarioWizard.h"
#include "stock/inventario/TframeInventarioWizard.h"
#include "stock/inventario/TformGestioneCartelliniInventario.h"
#include "stock/inventario/TformNuovoCartellino.h"
#include "support/FusoDelClient.h"
#include "support/ProcessoFiglio.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace inv = inventario;

namespace {

// Drives the inventory windows through their own widgets and actions, then checks the effect in
// three places: the database, the rows the window holds and the messages recorded by risposte(). A
// test first writes its movements, tags or faults, then calls apri(), which loads INV1 into the
// window kept in f; rows changed in SQL later show there only after another load. Answers to
// dialogs are queued with push() before the command that asks for them. Slow work ends in the
// event loop, so those tests wait with qWaitFor instead of reading at once.
class InventarioFinestraTest : public InventarioDbTest {
protected:
    // The window goes first, while what the base fixture set up still exists. For a test that
    // never called apri(), f is null and the delete does nothing.
    void TearDown() override {
        delete f.data();
        InventarioDbTest::TearDown();
    }
    // ASSERT_EQ leaves only this helper: after a failed load the calling test still runs on, with
    // the failure already recorded.
    void apri(const QString& codice = "INV1") {
        f = new TFormInventario(nullptr);
        f->show();
        f->ApriPerModifica({codice});
        ASSERT_EQ(f->CodiceInventario(), codice);
    }
    // Reads the newest entry of a log, not of the last action: unless risposte().azzera() runs
    // first, a message left by an earlier step can still be returned. Empty when nothing was
    // asked.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // The reports under test are the repository's own .fr3 files, found relative to the migrations
    // directory. A plain INSERT puts the body in report_standard, so each test loads a given model
    // once.
    void caricaModello(const QString& nome) {
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome.toStdString();
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:n, :corpo)",
                  {{"n", nome}, {"corpo", modello.readAll()}});
    }
    // Prints the entry of the "Stampa" menu into a PDF and returns its text.
    QString stampa(const QString& voce, const QString& modello) {
        caricaModello(modello);
        const QString pdf = cartellaTemporanea() + "/" + modello + ".pdf";
        // The log is emptied before the path is queued, so the count below covers this print
        // alone. The one expected request is the file name, answered by the queued path; an error
        // message would make it 2 and is then shown in the failure.
        risposte().azzera();
        risposte().push(pdf);
        f->StampaVoce(voce);
        EXPECT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
        return testoPdf(pdf);
    }
    // Turns null by itself when the window is destroyed, so TearDown never deletes it twice.
    QPointer<TFormInventario> f;
};

// The toolbar in its order, every command on the bar itself: none is left
// to the overflow arrow on a 1366×768 screen.
TEST_F(InventarioFinestraTest, BarraNellOrdineTuttaInVista) {
    // The limit lies below the 1366 pixels of the child run further down, so that run is not
    // skipped for its width, while a narrower desktop does not fail for lack of room.
    if (QApplication::primaryScreen()->availableGeometry().width() < 1200) GTEST_SKIP() << "schermo stretto";
    apri();
    f->showMaximized();
    // Maximizing takes effect through events; without this the buttons could still have the
    // geometry of the smaller window.
    QApplication::processEvents();
    QToolBar* barra = f->barraGestione;
    QList<QAction*> azioni;
    // Leaves out separators, the help button and entries without text, such as spacers. An action
    // without a widget must stay out too, because the checks below dereference widgetForAction().
    for (QAction* a : barra->actions())
        if (a->isVisible() && !a->isSeparator() && a != f->KvaHelpButton && barra->widgetForAction(a) &&
            !a->text().isEmpty())
            azioni << a;
    QStringList testi;
    for (QAction* a : azioni) {
        QWidget* w = barra->widgetForAction(a);
        testi << a->text();
        EXPECT_TRUE(w->isVisible()) << a->text().toStdString();
        // A button's geometry is in its parent's coordinates, here the toolbar's, so it compares
        // directly with the bar's rect(). Being visible is not enough: a button cut at the edge
        // fails here.
        EXPECT_TRUE(barra->rect().contains(w->geometry())) << a->text().toStdString();
    }
    EXPECT_EQ(testi.join(", ").toStdString(),
              "&Nuovo, &Salva, &Elimina Inventario, Crea Cartellini Inventario, Crea Movimenti Inventario, "
              "Annulla Movimenti Inventario, &Stampa, Gestione Cartellini, Crea Nuovo Cartellino, Importa Inventario, "
              "Exit");
    // The joined text proves only the order of the action list. Comparing the x of each
    // neighbouring pair proves that the buttons also stand in that order on screen.
    for (int i = 1; i < azioni.size(); ++i)
        EXPECT_LT(barra->widgetForAction(azioni[i - 1])->x(), barra->widgetForAction(azioni[i])->x())
            << azioni[i]->text().toStdString();
    // This is the object name Qt gives the toolbar's overflow button. Qt may not have created it
    // or may keep it hidden; both mean that nothing overflowed.
    auto* freccia = barra->findChild<QToolButton*>("qt_toolbar_ext_button");
    EXPECT_TRUE(!freccia || !freccia->isVisible());
}

// Runs the test above again in a child process with a screen of the given size, whatever screen
// this process has. The test is found by its name in the string, so renaming it means changing the
// string too.
TEST(InventarioFinestraSchermo, BarraTuttaInVistaSu1366x768) {
    const EsitoProcessoFiglio esito = eseguiTestSuSchermo("InventarioFinestraTest.BarraNellOrdineTuttaInVista", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}

TEST_F(InventarioFinestraTest, WizardCompleto) {
    // The header already present takes the very code the wizard will build for 15 March 2027, to
    // provoke the duplicate check. Only A2 gets an owner, so A1 and S1 later show that articles
    // without one are included.
    db().execScript("INSERT INTO inventario_anagrafica (codice_inventario) VALUES ('INV_TOT_15/03/2027');"
                    "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto) VALUES ('F1', 'Fornitore');"
                    "UPDATE articoli SET proprietario_articolo = 'F1' WHERE codice_articolo = 'A2';");
    auto* w = new TFormInventarioWizard(nullptr);
    // If the wizard has destroyed itself by the end of the test, this pointer is null and the
    // final delete does nothing.
    QPointer<TFormInventarioWizard> guardia = w;
    w->show();
    w->edDataInventario->impostaData(QDate(2027, 3, 15));
    // The date was set from code, without the user leaving the field, so the handler that derives
    // the inventory code is called by hand.
    w->edDataInventarioFocusChanged();
    EXPECT_EQ(w->edCodiceInventario->text(), "15/03/2027") << "no type yet: the date alone";
    w->rbInventarioCompleto->click();
    EXPECT_EQ(w->edCodiceInventario->text(), "INV_TOT_15/03/2027");
    EXPECT_EQ(w->edDescrizioneInventario->text(), "Inventario totale del 15/03/2027");
    risposte().azzera();
    // The duplicate is caught on leaving the first page, before anything is written: the wizard
    // stays there, and the same click passes once the old header is deleted.
    w->btnNext->click();
    EXPECT_EQ(ultimoMessaggio(), inv::MsgCodiceEsistente);
    EXPECT_EQ(w->PaginaCorrente(), TFormInventarioWizard::PaginaInventario);
    db().exec("DELETE FROM inventario_anagrafica WHERE codice_inventario = 'INV_TOT_15/03/2027'");
    w->btnNext->click();
    EXPECT_EQ(w->PaginaCorrente(), TFormInventarioWizard::PaginaMagazzino) << "a complete inventory skips the lists";
    const QStringList scelti =
        inv::codiciSelezionati(w->Lista(TFormInventarioWizard::PaginaMagazzino), "codice_magazzino");
    // The page opens with a preselection that leaves M9 out. SelezionaTutti() then adds it, which
    // is why the final check expects the same list as the whole magazzini table.
    EXPECT_TRUE(scelti.contains("M1") && scelti.contains("M2") && !scelti.contains("M9"))
        << scelti.join(',').toStdString();
    w->frameSelezione->SelezionaTutti();
    w->btnNext->click();
    // A fault in the warehouse rows leaves no header.
    db().execScript("CREATE FUNCTION guasto() RETURNS trigger LANGUAGE plpgsql AS $$"
                    " BEGIN RAISE EXCEPTION 'guasto simulato'; END $$;"
                    "CREATE TRIGGER tr_guasto BEFORE INSERT ON inventario_magazzini"
                    "  FOR EACH ROW EXECUTE FUNCTION guasto();");
    // The failed attempt must leave the wizard usable as well: the second Fine(), with the trigger
    // dropped, succeeds on the same choices.
    EXPECT_FALSE(w->Fine());
    EXPECT_TRUE(ultimoMessaggio().startsWith("Errore! ")) << ultimoMessaggio().toStdString();
    EXPECT_FALSE(inv::esisteInventario(db(), "INV_TOT_15/03/2027"));
    db().exec("DROP TRIGGER tr_guasto ON inventario_magazzini");
    EXPECT_TRUE(w->Fine());
    EXPECT_EQ(valore("SELECT string_agg(codice_articolo, ',' ORDER BY codice_articolo) FROM inventario_articoli"
                     " WHERE codice_inventario = 'INV_TOT_15/03/2027'"),
              "A1,A2,S1")
        << "articles without owner are in a complete inventory";
    EXPECT_EQ(
        valore("SELECT string_agg(codice_magazzino, ',' ORDER BY codice_magazzino) FROM inventario_magazzini"
               " WHERE codice_inventario = 'INV_TOT_15/03/2027'")
            .toStdString(),
        valore("SELECT string_agg(codice_magazzino, ',' ORDER BY codice_magazzino) FROM magazzini").toStdString());
    delete guardia.data();
}

// On a client whose clock is on another day than Rome's, the wizard proposes
// the database's today as the inventory date, and names the inventory by it.
TEST_F(InventarioFinestraTest, WizardDatatoOggiDelDatabase) {
    const FusoDelClient client;
    // A precondition of the test: if both clocks showed the same day, a wizard using the client's
    // date would pass unnoticed.
    ASSERT_NE(QDate::currentDate(), client.oggiARoma());
    auto* w = new TFormInventarioWizard(nullptr);
    QPointer<TFormInventarioWizard> guardia = w;
    w->show();
    EXPECT_EQ(w->edDataInventario->data(), client.oggiARoma());
    w->rbInventarioCompleto->click();
    EXPECT_EQ(w->edCodiceInventario->text(), "INV_TOT_" + client.oggiARoma().toString("dd/MM/yyyy"));
    delete guardia.data();
}

TEST_F(InventarioFinestraTest, GenerazioneInSecondoPianoEAnnulla) {
    movimento("A1", "M1", "5", 10);
    serial(1, 2);
    apri();
    // The table is locked by another session: the generation waits until "Annulla".
    auto altra = altraConnessione();
    // The lock lasts as long as this transaction. ACCESS EXCLUSIVE conflicts even with plain
    // reads, so whatever the generation does first on inventario_dati has to wait.
    altra->startTransaction();
    altra->exec("LOCK TABLE inventario_dati IN ACCESS EXCLUSIVE MODE");
    risposte().azzera();
    const int caricamenti = f->Caricamenti();
    // The guarded pointer doubles as the end signal: it becomes null when the thread object is
    // destroyed, and the waits below look for that.
    QPointer<TThExecWait> th = f->CreaCartelliniInventario();
    ASSERT_TRUE(th);
    TFormAttesa* attesa = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The waiting window is not handed out by the form, so it is searched among the
            // top-level widgets, again at each turn of the event loop until it is visible.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* a = qobject_cast<TFormAttesa*>(w); a && a->isVisible()) attesa = a;
            return attesa != nullptr;
        },
        5000));
    // A third session watches the locks, apart from db() and from the one holding the table.
    auto terza = altraConnessione();
    // Locks waited on in this test's database only: other tests share the server.
    const auto inAttesa = [&] {
        return terza->scalar<int>("SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database"
                                  " WHERE NOT l.granted AND d.datname = current_database()");
    };
    // "Annulla" is pressed only once a statement is really blocked in the server; earlier, the
    // test could cancel before the generation had reached the table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inAttesa() > 0; }, 5000));
    EXPECT_FALSE(f->isEnabled());
    attesa->btnAnnulla->click();
    // The statement stops waiting once cancelled; the lock goes only then, so
    // the generation cannot slip through, and the reload after it does not wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inAttesa() == 0; }, 10000));
    altra->rollback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return th.isNull(); }, 15000));
    EXPECT_TRUE(ultimoMessaggio().startsWith(inv::MsgErroreCartellini)) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM inventario_dati"), 0);
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(f->Caricamenti(), caricamenti + 1) << "reloaded once";

    // Without the lock: the tags, the serial one listed with its phases.
    th = f->CreaCartelliniInventario();
    ASSERT_TRUE(QTest::qWaitFor([&] { return th.isNull(); }, 15000));
    EXPECT_EQ(f->Cartellini().rowCount(), 1);
    ASSERT_EQ(f->Serial().rowCount(), 1);
    // A new serial tag proposes the phase the serial is already in: both values are 2 until
    // someone counts it elsewhere.
    EXPECT_EQ(f->Serial().at(0, "fase").asInteger(), 2);
    EXPECT_EQ(f->Serial().at(0, "fase_inventario").asInteger(), 2);
}

// "Data e Ora Inventario" typed as digits, its calendar at today while it is
// empty; "Crea Cartellini Inventario" at a time before every movement says
// that none was made and why, at the inventory's time how many; the
// system's and the counted quantities read in one format.
TEST_F(InventarioFinestraTest, CreaCartelliniDiceQuantiEPercheNessuno) {
    // The sixteen decimals are deliberate: the grid must show 300, just as the counted 480.0000
    // set later must read 480.
    movimento("A1", "M1", "300.0000000000000000");
    movimento("A2", "M2", "7");
    apri();
    f->editDataInventario->pulisci();
    f->editDataInventario->pulsanteCalendario()->click();
    EXPECT_EQ(f->editDataInventario->calendario()->selectedDate(), QDate::currentDate());
    // The calendar is a popup window; it is closed so that the keys typed next reach the line
    // edit.
    f->editDataInventario->calendario()->window()->hide();
    // Types day, month, year, hour and minute without separators: 010320270700 becomes 01/03/2027
    // 07:00. Selecting the text first makes the digits replace the old date. The message may come
    // after trigger() has returned, hence the wait; it uses EXPECT because ASSERT cannot be used
    // in a lambda that returns a value.
    const auto crea = [&](const QString& digitato) {
        QLineEdit* e = f->editDataInventario->lineEdit();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, digitato);
        risposte().azzera();
        f->actCreaCartellini->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !risposte().richieste().isEmpty(); }, 15000));
        return ultimoMessaggio();
    };
    EXPECT_EQ(crea("010320270700"), "Nessun cartellino creato per l'inventario INV1: i movimenti dei suoi articoli sono"
                                    " tutti successivi alla Data e Ora Inventario 01/03/2027 07:00 (il primo è del"
                                    " 01/03/2027 08:00)");
    EXPECT_EQ(crea("150320271000"), "Creati 2 cartellini per l'inventario INV1");
    ASSERT_EQ(f->Cartellini().rowCount(), 2);
    // The date and time the tags were counted at stays with the inventory,
    // in the window read again and in its header.
    const QDateTime contati(QDate(2027, 3, 15), QTime(10, 0));
    EXPECT_EQ(f->DataInventario(), contati);
    EXPECT_EQ(db().scalar<QDateTime>("SELECT data_inventario FROM inventario_anagrafica WHERE codice_inventario = 'INV1'"),
              contati);
    db().exec("UPDATE inventario_dati SET quantita_inventario = 480.0000 WHERE codice_articolo = 'A1'");
    f->ApriPerModifica({"INV1"});
    KvaRowSetModel* m = f->gridCartellini->modello();
    // The tag is searched by article, without relying on the order of the rows. If A1 is missing,
    // r ends at rowCount() and the ASSERT stops the test before an index out of range is used.
    int r = 0;
    while (r < f->Cartellini().rowCount() && f->Cartellini().at(r, "codice_articolo").asString() != "A1") ++r;
    ASSERT_LT(r, f->Cartellini().rowCount());
    EXPECT_EQ(m->index(r, m->colonnaDi("quantita_sistema")).data().toString(), "300");
    EXPECT_EQ(m->index(r, m->colonnaDi("quantita_inventario")).data().toString(), "480");
}

TEST_F(InventarioFinestraTest, ApplicaDallaFinestra) {
    movimento("A1", "M1", "5", 10);
    inv::generaCartellini(db(), "INV1", dataInventario());
    // With 5 in the system and 7 counted, applying must write a single difference of 2, the sum
    // checked below.
    db().exec("UPDATE inventario_dati SET quantita_inventario = 7");
    apri();
    risposte().azzera();
    risposte().push(Dlg::Ok);
    f->actCreaMovimenti->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Inventario eseguito");
    EXPECT_EQ(valore("SELECT trim_scale(sum(quantita_movimento))::text FROM movimenti_magazzino"
                     " WHERE codice_inventario = 'INV1'"),
              "2");
    EXPECT_FALSE(f->actCreaMovimenti->isEnabled());
    // The action is disabled by now, so the handler is called directly to reach its own check: an
    // inventory already applied is refused there too.
    f->btnApplicaInventarioClick();
    EXPECT_EQ(ultimoMessaggio(), inv::MsgGiaEseguito);
    risposte().push(Dlg::Si);
    f->actAnnullaMovimenti->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Movimenti Inventario Annullati");
    EXPECT_TRUE(f->actCreaMovimenti->isEnabled());

    // A fault in the serial step: the message, nothing written.
    serial(1, 2);
    // The tag moves serial 1 from phase 2 to phase 4, so applying has to update sn, where the
    // trigger raises the error.
    db().execScript("INSERT INTO inventario_dati (codice_inventario, id_cartellino, codice_articolo, codice_magazzino,"
                    "  fase, sn, fase_inventario) VALUES ('INV1', 5, 'S1', 'M1', 2, 1, 4);"
                    "CREATE FUNCTION guasto() RETURNS trigger LANGUAGE plpgsql AS $$"
                    " BEGIN RAISE EXCEPTION 'guasto simulato'; END $$;"
                    "CREATE TRIGGER tr_guasto BEFORE UPDATE ON sn FOR EACH ROW EXECUTE FUNCTION guasto();");
    risposte().push(Dlg::Ok);
    f->btnApplicaInventarioClick();
    EXPECT_TRUE(ultimoMessaggio().startsWith(inv::MsgImpossibileApplicare)) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(ultimoMessaggio().contains("guasto simulato"));
    // Counts the movements of the whole inventory, not only those of the serial: the fault must
    // not leave the correction of A1 behind.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE codice_inventario = 'INV1'"), 0);
}

TEST_F(InventarioFinestraTest, NuovoCartellinoEAggiungiQuantita) {
    apri();
    auto* n = qobject_cast<TformNuovoCartellino*>(f->CreaNuovoCartellino());
    ASSERT_TRUE(n);
    EXPECT_EQ(n->edIdCartellino->text(), "1");
    n->ScegliArticolo("A1");
    EXPECT_EQ(n->cbMagazzino->currentData().toString(), "M1") << "the article's default warehouse";
    // 0 means that no tag exists yet for the chosen article; otherwise the tag's number is
    // returned, as the 1 further down.
    EXPECT_EQ(n->CartellinoEsistente(), 0);
    n->edQtaInventario->setText("5");
    n->btnSalva->click();
    EXPECT_EQ(quantita(1), "5");
    EXPECT_FALSE(n->btnSalva->isEnabled());

    // Choosing A1 again finds tag 1, so the window turns from saving to adding: 5 already read
    // plus 3 gives 8 on the same tag.
    n->GeneraNuovoCartellino();
    n->ScegliArticolo("A1");
    EXPECT_EQ(n->CartellinoEsistente(), 1);
    EXPECT_TRUE(n->btnAggiungiQta->isEnabled());
    EXPECT_FALSE(n->btnSalva->isEnabled());
    EXPECT_EQ(n->edQtaLetta->text(), "5");
    n->edQtaDaAggiungere->setText("3");
    n->btnAggiungiQta->click();
    EXPECT_EQ(quantita(1), "8");

    // A new tag without quantity is refused with the window's message.
    n->GeneraNuovoCartellino();
    n->ScegliArticolo("A2");
    risposte().azzera();
    n->btnSalva->click();
    EXPECT_EQ(ultimoMessaggio(), inv::MsgQtaMancante);
    n->close();
    // The window opened with no tags, so 1 shows that its list was read again. It also shows that
    // the addition made no second tag and the refused one left no row.
    EXPECT_EQ(f->Cartellini().rowCount(), 1);
}

TEST_F(InventarioFinestraTest, GestioneCartelliniSalvaUnCartellino) {
    movimento("A1", "M1", "5", 10);
    serial(1, 2);
    // The phases offered for a serial come from its job: C1 has phases 2 and 4, hence the two rows
    // expected from Fasi().
    db().execScript("INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('T', 'Tornitura');"
                    "INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('C1', 'S1');"
                    "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita) VALUES"
                    "  ('C1', 2, 'T'), ('C1', 4, 'T');"
                    "UPDATE sn SET codice_commessa = 'C1';");
    inv::generaCartellini(db(), "INV1", dataInventario());
    apri();
    {
        TformGestioneCartelliniInventario d(f);
        d.ImpostaModalita(TformGestioneCartelliniInventario::ModalitaCartellini);
        d.edCerca->setText("99");
        risposte().azzera();
        EXPECT_FALSE(d.Cerca());
        EXPECT_EQ(ultimoMessaggio(), "Attenzione! Cartellino non trovato...");
        d.edCerca->setText("1");
        ASSERT_TRUE(d.Cerca());
        // Typed with a decimal comma and stored as 4.5.
        d.edQtaInventario->setText("4,5");
        EXPECT_TRUE(d.Salva());
        EXPECT_EQ(quantita(1), "4.5");
    }
    TformGestioneCartelliniInventario d(f);
    d.ImpostaModalita(TformGestioneCartelliniInventario::ModalitaSerial);
    // The same 1 that found the tag of A1 in the other mode now means the serial number.
    d.edCerca->setText("1");
    ASSERT_TRUE(d.Cerca());
    EXPECT_EQ(d.Fasi().rowCount(), 2);
    d.cbPortaAFase->setCurrentIndex(-1);
    risposte().azzera();
    EXPECT_FALSE(d.Salva());
    EXPECT_EQ(ultimoMessaggio(), "Attenzione! Il campo Porta A Fase deve essere popolato");
    // The phase is chosen by its value, not by its position in the list.
    d.cbPortaAFase->setCurrentIndex(d.cbPortaAFase->findData(4));
    EXPECT_TRUE(d.Salva());
    EXPECT_EQ(valore("SELECT fase_inventario::text FROM inventario_dati WHERE sn = 1"), "4");
}

TEST_F(InventarioFinestraTest, StampeRiepilogoEFasi) {
    movimento("A1", "M1", "5", 10);
    movimento("A2", "M2", "3");
    inv::generaCartellini(db(), "INV1", dataInventario());
    db().exec("UPDATE inventario_dati SET quantita_inventario = 7 WHERE codice_articolo = 'A1'");
    db().execScript("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo)"
                    "  VALUES (1, 'A1', 1);"
                    "INSERT INTO attivita_x_distinta_base (id_distinta, fase) VALUES (1, 2), (1, 10);");
    apri();
    const QString riepilogo = stampa("Riepilogo Inventario", "Riepilogo_inventario");
    EXPECT_TRUE(riepilogo.contains("INVENTARIO : INV1")) << riepilogo.toStdString();
    EXPECT_TRUE(riepilogo.contains("Diff."));
    // After the 10 given to movimento() come the counted 7, the system's 5 and their difference 2.
    // The loose \s+ accepts whatever spacing the PDF text has between columns.
    const QRegularExpression rigaA1("\\b1\\s+A1\\s+Vite\\s+M1\\s+10\\s+7\\s+5\\s+2\\b");
    // A2 was never counted: it prints as 0, so the difference is 0 - 3 = -3.
    const QRegularExpression rigaA2("\\b2\\s+A2\\s+Dado\\s+M2\\s+0\\s+3\\s+-3\\b");
    EXPECT_TRUE(riepilogo.contains(rigaA1)) << riepilogo.toStdString();
    EXPECT_TRUE(riepilogo.contains(rigaA2)) << riepilogo.toStdString();

    const QString fasi = stampa("Elenco Fasi Magazzini", "elenco_fasi_magazzini_inventario");
    const qsizetype f10 = fasi.indexOf("FS10"), f2 = fasi.indexOf("FS2"), fnull = fasi.indexOf("FSnull");
    // Phases run from the highest down, with the missing one last. The chain also proves that all
    // three are present: indexOf gives -1 for an absent text, which fails one of the comparisons.
    EXPECT_TRUE(f10 >= 0 && f2 > f10 && fnull > f2) << fasi.toStdString();
    EXPECT_TRUE(fasi.contains("MGM1")) << fasi.toStdString();

    const QString cartellini = stampa("Cartellini", "cartellini_inventario");
    EXPECT_TRUE(cartellini.contains("CIINV1")) << cartellini.toStdString();
    EXPECT_TRUE(cartellini.contains("IN1"));
    EXPECT_TRUE(cartellini.contains("Al Magazzino : M1"));
}


// Tags of three homogeneous categories: each category starts a sheet of its
// own with the heading, the second one runs over two sheets (the heading
// repeated), and the page numbers count the whole document; both variants.
TEST_F(InventarioFinestraTest, CartelliniUnaCategoriaPerFoglio) {
    // The categories go against the order of the articles (A1 in CAT-B, A2 in CAT-A), so sheets
    // that merely followed the article codes would fail.
    db().execScript(
        "INSERT INTO categorie_omogenee (codice_categoria_omogenea) VALUES ('CAT-A'), ('CAT-B'), ('CAT-C');"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
        "  magazzino_destinazione) VALUES ('A3', 'Rondella', 'MAT', 'M1');"
        "INSERT INTO inventario_articoli VALUES ('INV1', 'A3');"
        "UPDATE articoli SET codice_categoria_omogenea = CASE codice_articolo WHEN 'A1' THEN 'CAT-B'"
        "  WHEN 'A2' THEN 'CAT-A' WHEN 'A3' THEN 'CAT-C' END WHERE codice_articolo IN ('A1', 'A2', 'A3');");
    // Four different last arguments give A1 four tags, one more than a sheet holds: CAT-B fills a
    // sheet with 3 and puts 1 on the next.
    for (int lotto = 11; lotto <= 14; ++lotto) movimento("A1", "M1", "5", lotto);
    movimento("A2", "M1", "3");
    movimento("A3", "M1", "2");
    inv::generaCartellini(db(), "INV1", dataInventario());
    apri();
    const char* categorie[] = {"CAT-A", "CAT-B", "CAT-B", "CAT-C"};
    const int cartelliniPerFoglio[] = {1, 3, 1, 1};
    for (const auto& [voce, modello] : {std::pair{"Cartellini", "cartellini_inventario"},
                                        {"Cartellini Singoli", "cartellini_inventario_colonna_singola"}}) {
        SCOPED_TRACE(modello);
        QStringList fogli = stampa(voce, modello).split('\f');
        // A form feed after the last page leaves an empty piece at the end of the split; it is
        // dropped only when blank, so real text there still counts as a sheet.
        if (!fogli.isEmpty() && fogli.last().trimmed().isEmpty()) fogli.removeLast();
        ASSERT_EQ(fogli.size(), 4) << fogli.join("\n----\n").toStdString();
        for (int i = 0; i < 4; ++i) {
            const QString& foglio = fogli[i];
            // Checks both ways: the sheet's own category must be present and the other two absent.
            for (const char* categoria : {"CAT-A", "CAT-B", "CAT-C"})
                EXPECT_EQ(foglio.contains(categoria), qstrcmp(categoria, categorie[i]) == 0)
                    << i << " " << categoria << "\n" << foglio.toStdString();
            // The normal layout prints the label twice per tag, the single-column one once: 6
            // labels divided by 2 are the 3 tags of the second sheet.
            EXPECT_EQ(foglio.count("Codice Articolo :") / (QString(modello).contains("singola") ? 1 : 2),
                      cartelliniPerFoglio[i])
                << i << "\n" << foglio.toStdString();
            EXPECT_TRUE(foglio.contains("Al Magazzino : M1")) << i;
            EXPECT_TRUE(foglio.contains(QString("Pagina %1 di 4").arg(i + 1))) << i << "\n" << foglio.toStdString();
        }
    }
}

}  // namespace
