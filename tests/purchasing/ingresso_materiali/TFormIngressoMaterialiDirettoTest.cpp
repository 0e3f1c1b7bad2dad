/*
 * Drives the direct receipt window through its entry panel, its terminal server and the ways of
 * opening it, and checks what each step leaves in the database. A step starts from the focused
 * line or a typed article, takes quantity, packages, warehouse, expiry and attributes from the
 * panel, and writes movements and lots together or not at all. Refusals arrive in two ways: checks
 * on the input throw to the caller, while errors met during the writing are shown as a dialog.
 * Dialog answers must be queued before the click that asks for them, and label printing is
 * replaced by a registered service.
 */
#include "purchasing/ingresso_materiali/TFormIngressoMaterialiDiretto.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/KvaEditData.h"
#include "core/forms/TFormProgress.h"
#include "core/IniFile.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "db/Errors.h"
#include "purchasing/RegistrazioniAcquisti.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ddt_ingresso/TFormIngressoDDT.h"
#include "purchasing/terminali/ServerIngressi.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace im = ingresso_materiali;

namespace {

// Supplier F1, causal CDT; note 10 with a row of 10 AT (traced, lots) and
// note 11 without rows; A1 untraced, barcode "BC" of F1. Warehouses AS00 (default) and MNC
// (non-conforming), the code NC1.
class FormIngressoMaterialiDirettoTest : public DbTest {
protected:
    // Base class first, then the shared dialog queue and window registry are emptied, then the
    // data are inserted in order of dependence. Both notes start with tipo_ingresso_materiali 0,
    // so a test that later reads 1 or 3 knows that a step wrote it.
    void SetUp() override {
        DbTest::SetUp();
        risposte().azzera();
        registroFinestre().azzera();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, cliente, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, false, true);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (1, 'Rossi', 'Mario', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, tracciabile) VALUES"
            "  ('A1', 'Vite', 'MP', 'PZ', 'AS00', false), ('AT', 'Tracciato', 'MP', 'PZ', 'AS00', true);"
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_articolo_fornitore,"
            "  bar_code_fornitore) VALUES ('A1', 'F1', 'VITE-F1', 'BC');"
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES ('COLOR', 'Colore');"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('CDT', 'Carico DDT', 'C', 'P');"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, data_ricevimento, anno,"
            "  codice_soggetto, codice_causale, responsabile_carico, tipo_ingresso_materiali, bolla_chiusa) VALUES"
            "  (10, 'B1', '2024-05-02', '2024-05-03 08:00', '2024', 'F1', 'CDT', 1, 0, false),"
            "  (11, 'B2', '2024-05-02', '2024-05-03 08:00', '2024', 'F1', 'CDT', 1, 0, false);"
            "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita)"
            "  VALUES (10, 1, 'AT', 10);"
            "INSERT INTO classi_codici_non_conformita (codice_classe_nc, necessita_segregazione) VALUES ('X', false);"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc,"
            "  necessita_rilavorazione, consuma_materiale, dichiara_materiale_consumato, altre_informazioni,"
            "  scarto_diretto) VALUES ('NC1', 'Ammaccato', 'X', false, false, false, false, false);");
    }
    // The registry is emptied here as well, because the label services registered by the tests
    // capture local variables that no longer exist at this point.
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // The window on a note, as the incoming-note window opens it.
    std::unique_ptr<TFormIngressoMaterialiDiretto> apri(int id, bool daArea) {
        // The mode goes in as a property before ApriPerModifica loads the note. Delete-on-close is
        // off because the unique_ptr owns the window and some checks read it after close().
        auto f = std::make_unique<TFormIngressoMaterialiDiretto>();
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->setProperty("DaAreaIngresso", daArea);
        f->ApriPerModifica({id});
        return f;
    }
    // Selects by the code stored as item data, not by the visible text. A code not in the list
    // gives index -1, which leaves the combo without a selection.
    static void scegliMagazzino(TFormIngressoMaterialiDiretto& f, const QString& codice) {
        f.editMagazzini->setCurrentIndex(f.editMagazzini->findData(codice));
    }
    QStringList messaggi() const {
        QStringList testi;
        for (const RichiestaDialogo& r : risposte().richieste()) testi << r.testo;
        return testi;
    }
    // Reads one integer; it suits counts and sums that are known to be whole.
    int conta(const char* sql) { return db().scalar<int>(SqlDinamico(sql)); }
};

// "Colli" 3 and "Qtà" 10: three steps (three lots) summing to 10; a lot label
// that fails on the third undoes all three.
TEST_F(FormIngressoMaterialiDirettoTest, ColliInUnaSolaUnitaDiLavoro) {
    int stampe = 0;
    // Counts the labels and throws on the third, when two packages have already been through the
    // print.
    registroFinestre().registraServizio<im::FirmaEtichettaLotto>(im::ServizioEtichettaLotto, [&](int, bool) {
        if (++stampe == 3)
            throw EKvaValidation("All'articolo AT non è associata alcuna etichetta di ingresso\r\n"
                                 "Aprire l'anagrafica e correggere");
    });
    auto f = apri(10, true);
    ASSERT_EQ(f->Righe().rowCount(), 1);
    f->gridRighe->impostaRigaCorrente(0);
    EXPECT_EQ(f->editCodiceArticolo->text(), "AT");
    EXPECT_EQ(f->editMagazzini->currentData().toString(), "AS00");
    f->editQuantita->setValue(10);
    f->editNumeroColli->setText("3");
    f->ckStampaEtichetta->setChecked(true);
    // Asked because AT is traced and the quantity is 10; at quantity 1 the other tests queue no
    // such answer.
    risposte().push(Dlg::Si);   // traced quantity above one
    f->btnInserisciRigheClick();
    // Zero rather than two: the packages already done are rolled back with the one that failed.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale"), 0);
    ASSERT_FALSE(messaggi().isEmpty());
    // The label's own message is kept and follows the general receipt error, so the user sees the
    // cause.
    EXPECT_TRUE(messaggi().last().startsWith(im::ErroreIngresso + "All'articolo AT non è associata"))
        << messaggi().last().toStdString();

    // The next three prints take the counter to -9, -8 and -7, so it never equals 3 and the same
    // service now succeeds.
    stampe = -10;
    f->gridRighe->impostaRigaCorrente(0);
    f->editQuantita->setValue(10);
    f->editNumeroColli->setText("3");
    risposte().push(Dlg::Si);
    f->btnInserisciRigheClick();
    // 10 / 3 is rounded to 3.3333 for the first two lots, 6.6666 together, and the last takes the
    // remainder, 3.3334. Ordering by lot id gives the order of creation.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(trim_scale(quantita_lotto)::text, ',' ORDER BY"
                                   " id_lotto_materiale) FROM lotti_materiale"),
              "3.3333,3.3333,3.3334");
    EXPECT_EQ(conta("SELECT sum(quantita_movimento) FROM movimenti_magazzino WHERE codice_magazzino = 'AS00'"), 10);
    // Each package has its own movement header; three packages do not share one.
    EXPECT_EQ(conta("SELECT count(DISTINCT id_movimento_interno) FROM movimenti_magazzino"), 3);
    // In receiving-area mode the step moves the note's kind from 0 to 1; a direct receipt sets 3
    // instead, as NotaSenzaRighe checks.
    EXPECT_EQ(conta("SELECT tipo_ingresso_materiali FROM ddt_ingresso WHERE id_ddt_ingresso = 10"), 1);
    EXPECT_EQ(f->editLottoFornitore->text(), "");
    // The row asks for 10 and 10 were received, so the difference shown on the line is zero.
    EXPECT_EQ(f->Righe().at(0, "discordanza").asDecimal(), Decimal());
}

// The progress window tells the label while it prints; "Inserisci Data
// Scadenza" unticked empties the date, and ticked again without a date the
// step is refused.
TEST_F(FormIngressoMaterialiDirettoTest, AvanzamentoEtichettaEScadenzaVuota) {
    // The progress window is reached through a global pointer, so a local one takes its place for
    // this test.
    TFormProgress progresso;
    TFormProgress* prima = FormProgress;
    FormProgress = &progresso;
    // Restores the pointer even when an assertion leaves the test early. Being declared after
    // progresso, the guard runs before that object is destroyed, so the global never points to a
    // dead window.
    const auto ripristina = qScopeGuard([prima] { FormProgress = prima; });
    QStringList durante;
    registroFinestre().registraServizio<im::FirmaEtichettaLotto>(im::ServizioEtichettaLotto, [&](int, bool) {
        // Text and position are read from inside the print, the only moment when they show what
        // the user sees while waiting.
        durante << FormProgress->Testo() + " " + QString::number(FormProgress->Posizione());
    });
    auto f = apri(10, true);
    f->gridRighe->impostaRigaCorrente(0);

    f->cbDataScadenza->setChecked(true);
    EXPECT_TRUE(f->editDataScadenza->isEnabled());
    f->editDataScadenza->impostaData(QDate(2026, 6, 30));
    // Unticking does more than disable the field: the date typed above is discarded, so ticking
    // again at the next step finds it empty.
    f->cbDataScadenza->setChecked(false);
    EXPECT_TRUE(f->editDataScadenza->vuota());
    EXPECT_FALSE(f->editDataScadenza->isEnabled());
    f->cbDataScadenza->setChecked(true);
    f->editQuantita->setValue(1);
    // This check runs before any writing and its exception leaves the click handler, unlike the
    // label error in ColliInUnaSolaUnitaDiLavoro, which became a dialog.
    try {
        f->btnInserisciRigheClick();
        ADD_FAILURE() << "accettato senza data di scadenza";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), im::ErroreScadenza);
    }
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale"), 0);

    f->cbDataScadenza->setChecked(false);
    f->ckStampaEtichetta->setChecked(true);
    f->editQuantita->setValue(1);
    f->btnInserisciRigheClick();
    // The whole list is compared, so it also proves that one label was printed and not more.
    EXPECT_EQ(durante, QStringList{"STAMPO ETICHETTA 30"});
    // An unticked expiry is stored as NULL, not as some default date.
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE data_scadenza IS NULL"), 1);
}

// The window was opened before another station closed the note: its
// "Inserisci" is refused with the note's state, none of its packages written.
TEST_F(FormIngressoMaterialiDirettoTest, InserisciSuNotaChiusaDaAltraStazione) {
    // Opening before the update is the point: the window has loaded the note as open and knows
    // nothing of the later change.
    auto f = apri(10, true);
    f->gridRighe->impostaRigaCorrente(0);
    f->editQuantita->setValue(2);
    f->editNumeroColli->setText("2");
    // A separate connection, so the closing is done outside the window's own session, as another
    // station would do it.
    auto stazione = altraConnessione();
    stazione->exec("UPDATE ddt_ingresso SET bolla_chiusa = true WHERE id_ddt_ingresso = 10");
    risposte().push(Dlg::Si);   // traced quantity above one
    // The button is still enabled because the window has not reloaded; the refusal must therefore
    // come from a check of the note made at the time of the insertion.
    ASSERT_TRUE(f->btnInserisci->isEnabled());
    f->btnInserisci->click();
    ASSERT_FALSE(messaggi().isEmpty());
    EXPECT_EQ(messaggi().last(), im::ErroreIngresso + ingresso_ddt::ErroreDDTChiuso);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale"), 0);
    // The refused step must also end its transaction, or the next operation on this connection
    // would run inside it.
    EXPECT_FALSE(db().inTransaction());
}

// A step into the non-conforming warehouse needs a code. Without one it throws before writing;
// with NC1 it asks for confirmation, then records both the movement and the non-conformity.
TEST_F(FormIngressoMaterialiDirettoTest, MagazzinoNonConformiSenzaCodice) {
    auto f = apri(10, false);
    f->gridRighe->impostaRigaCorrente(0);
    f->editQuantita->setValue(1);
    scegliMagazzino(*f, "MNC");
    // isHidden reads the panel's own flag, whereas isVisible would also depend on the whole window
    // being on screen.
    EXPECT_FALSE(f->panelNonConformita->isHidden());
    try {
        f->btnInserisciRigheClick();
        // FAIL returns from the test, so the second half does not run on top of a step that was
        // wrongly accepted.
        FAIL() << "senza codice";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), im::ErroreCodiceNonConformita);
    }
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);

    f->lkNonConformita->setCurrentIndex(f->lkNonConformita->findData("NC1"));
    risposte().push(Dlg::Ok);
    f->btnInserisciRigheClick();
    EXPECT_EQ(messaggi().last(), im::DomandaNonConformita);
    // The quantity of the non-conformity is that of the step, 1.
    EXPECT_EQ(conta("SELECT count(*) FROM non_conformita_rilevate WHERE codice_nc = 'NC1' AND quantita = 1"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_magazzino = 'MNC'"), 1);
}

// A direct receipt on a note without rows works from the entry panel.
TEST_F(FormIngressoMaterialiDirettoTest, NotaSenzaRighe) {
    auto f = apri(11, false);
    EXPECT_EQ(f->windowTitle(), "Ingresso Materiali Diretto");
    EXPECT_EQ(f->Righe().rowCount(), 0);
    f->editCodiceArticolo->setText("A1");
    // Setting the text from code does not emit editingFinished or textEdited as typing would, so
    // the article is loaded by calling this directly.
    f->ImpostaArticolo();
    EXPECT_TRUE(f->btnInserisci->isEnabled());
    f->editQuantita->setValue(4);
    f->btnInserisciRigheClick();
    // The warehouse was not chosen in the panel: AS00 is the default of A1. string_agg would join
    // several movements with commas, so the exact text also proves there is just one.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_magazzino || ' ' || trim_scale(quantita_movimento),"
                                   " ',') FROM movimenti_magazzino WHERE id_ddt_ingresso = 11"),
              "AS00 4");
    EXPECT_EQ(conta("SELECT tipo_ingresso_materiali FROM ddt_ingresso WHERE id_ddt_ingresso = 11"), 3);
    // The note had no lines, yet after the step the window lists the received article as one.
    ASSERT_EQ(f->Righe().rowCount(), 1);
    EXPECT_EQ(f->Righe().at(0, "codice_articolo").asString(), "A1");
}

// Registered, the incoming-note window's two buttons open it in their mode.
TEST_F(FormIngressoMaterialiDirettoTest, ApertaDallaNotaDiIngresso) {
    // Needed because SetUp emptied the registry through which the note's buttons find the window.
    registraFinestreAcquisti();
    TFormIngressoDDT ddt;
    ddt.setAttribute(Qt::WA_DeleteOnClose, false);
    ddt.PosizionaSuRecord("id_ddt_ingresso", 11, 0);
    ASSERT_EQ(ddt.IdDDT(), 11);
    EXPECT_TRUE(ddt.actIngressoMaterialiDiretto->isEnabled());
    ddt.actIngressoMaterialiDiretto->trigger();
    const QList<QWidget*> aperte = registroFinestre().aperte("TFormIngressoMaterialiDiretto");
    ASSERT_EQ(aperte.size(), 1) << messaggi().join(" | ").toStdString();
    auto* f = qobject_cast<TFormIngressoMaterialiDiretto*>(aperte.first());
    ASSERT_TRUE(f);
    // The direct button must open the window in direct mode; the receiving-area mode would have
    // this flag set.
    EXPECT_FALSE(f->DaAreaIngresso());
    EXPECT_EQ(f->IdDDT(), 11);
    EXPECT_EQ(f->windowTitle(), "Ingresso Materiali Diretto");
    // Opened by the action and not held by a smart pointer, so it is deleted by hand.
    delete f;
}

// "Lettura Automatica" serves terminals on the configured port until it is
// pressed again or the window closes; a port already taken leaves it up.
TEST_F(FormIngressoMaterialiDirettoTest, LetturaAutomaticaServeITerminali) {
    // Listening on port 0 lets the system pick a free port. The number is noted and the socket
    // closed, so that the window can take that port.
    QTcpServer libera;
    ASSERT_TRUE(libera.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = libera.serverPort();
    libera.close();
    // The window reads address and port from this file, so they must be saved before the action is
    // triggered.
    IniFile ini(md().PercorsoEseguibile + "Kanvatra.INI");
    ini.scriviIntero("TERMINALI INGRESSO", "Porta", porta);
    ini.scrivi("TERMINALI INGRESSO", "Indirizzo", "127.0.0.1");
    ASSERT_TRUE(ini.salva());

    auto f = apri(11, false);
    f->actLetturaAutomatica->trigger();
    ASSERT_TRUE(f->Server()->attivo()) << messaggi().join(" | ").toStdString();
    EXPECT_EQ(f->Server()->porta(), porta);
    {
        QTcpSocket t;
        t.connectToHost(QHostAddress::LocalHost, porta);
        ASSERT_TRUE(t.waitForConnected(5000));
        // One reading is barcode, supplier lot and quantity separated by semicolons and closed by
        // the byte 03. The quantity has a decimal comma: 2,5 is stored as 2.5.
        t.write("BC;L1;2,5\x03");
        QByteArray letto;
        // The wait keeps the event loop running, which a server in this same thread needs in order
        // to answer. The reply may come in pieces, so they are added up until the closing byte.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (letto += t.readAll()).endsWith('\x03'); }, 5000));
        // The literal is split because a hex escape takes every hex digit that follows: joined, 02
        // and the 0 after it would be read as one character.
        EXPECT_EQ(letto, "\x02" "0;Articolo Ingressato\x03");
    }
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_magazzino || ' ' || trim_scale(quantita_movimento), ',')"
                                   " FROM movimenti_magazzino WHERE id_ddt_ingresso = 11 AND codice_articolo = 'A1'"),
              "AS00 2.5");
    ASSERT_EQ(f->Righe().rowCount(), 1);
    // The barcode belongs to the supplier's code for A1, and the panel follows the terminal's
    // reading by showing it.
    EXPECT_EQ(f->editArticoliFornitore->currentText(), "VITE-F1");

    // A second window reads the same configured port while the first still holds it. Its server
    // stays off, the action goes back to unchecked and the error is shown.
    auto altra = apri(11, false);
    altra->actLetturaAutomatica->trigger();
    EXPECT_FALSE(altra->Server()->attivo());
    EXPECT_FALSE(altra->actLetturaAutomatica->isChecked());
    ASSERT_FALSE(messaggi().isEmpty());
    EXPECT_TRUE(messaggi().last().startsWith("Errore...")) << messaggi().last().toStdString();

    f->actLetturaAutomatica->trigger();
    EXPECT_FALSE(f->Server()->attivo());
    // Starting again on the same port shows that the previous press had really released it.
    f->actLetturaAutomatica->trigger();
    ASSERT_TRUE(f->Server()->attivo());
    // Closing must stop the server by itself. The object survives the close because
    // delete-on-close is off, so its state can still be read.
    f->close();
    EXPECT_FALSE(f->Server()->attivo());
    EXPECT_FALSE(f->actLetturaAutomatica->isChecked());
}

// Attributes come only from "Registro Attributi"; the lot search fills the
// panel of the note's subject, and "Crea Nuovo Lotto" hides what it needs.
TEST_F(FormIngressoMaterialiDirettoTest, AttributiDaInserireERicercaLotto) {
    auto f = apri(10, true);
    f->gridRighe->impostaRigaCorrente(0);
    PayloadRegistro attributo;
    // The drop is accepted by the name of the registry it comes from, so the payload takes the
    // name of the window's own attribute registry.
    attributo.registro = f->FrameRegistroSpallaAttributi->objectName();
    attributo.campiChiave = {"codice_attributo"};
    attributo.righe.append({{"COLOR"}, {{"codice_attributo", "COLOR"}}});
    // Same content with a different origin, so the origin alone explains why it is refused.
    PayloadRegistro altro = attributo;
    altro.registro = "FrameRegistroSpallaArticoli";
    EXPECT_FALSE(f->RilascioAttributiDaInserire(altro));
    EXPECT_EQ(f->gridAttributi->rowCount(), 0);
    EXPECT_TRUE(f->RilascioAttributiDaInserire(attributo));
    ASSERT_EQ(f->gridAttributi->rowCount(), 1);
    // The payload carries only the code COLOR; the description is looked up in the attributes
    // table.
    EXPECT_EQ(f->gridAttributi->item(0, 1)->text(), "Colore");
    // Code and description come from the registry; the user fills in the value, in column 2.
    EXPECT_FALSE(f->gridAttributi->item(0, 0)->flags() & Qt::ItemIsEditable);
    f->gridAttributi->item(0, 2)->setText("Rosso");
    f->editQuantita->setValue(1);
    f->btnInserisciRigheClick();
    EXPECT_EQ(db().scalar<QString>("SELECT codice_attributo || '=' || valore_attributo"
                                   "  FROM lotti_materiale_attributi_valori"),
              "COLOR=Rosso");
    EXPECT_EQ(f->gridAttributi->rowCount(), 1);   // the list stays across steps
    f->gridAttributi->setCurrentCell(0, 0);
    // With No the attribute stays in the list; the question names its code so that the user can
    // see which one is meant.
    risposte().push(Dlg::No);
    f->EliminaAttributoDaInserire();
    EXPECT_EQ(messaggi().last(), "Sicuro di voler eliminare l'attributo COLOR?");
    EXPECT_EQ(f->gridAttributi->rowCount(), 1);
    // Emptying the whole list asks for confirmation too, hence the queued Si.
    risposte().push(Dlg::Si);
    f->EliminaTuttiAttributiDaInserire();
    EXPECT_EQ(f->gridAttributi->rowCount(), 0);

    // These two fields serve only the choice of an existing supplier lot, so they stay hidden
    // until that radio button is ticked.
    EXPECT_TRUE(f->EditIdLottoDaFornitore->isHidden());
    EXPECT_TRUE(f->btnCercaLottoFornitore->isHidden());
    f->rbSceltaLottoFornitore->setChecked(true);
    EXPECT_FALSE(f->EditIdLottoDaFornitore->isHidden());
    // The queued map plays the row chosen in the search; lot 77 need not exist, since the panel
    // copies the returned values.
    risposte().push(QVariantMap{{"id_lotto_materiale", 77}, {"codice_lotto_fornitore", "LF-9"}});
    f->btnCercaLottoFornitore->click();
    EXPECT_EQ(risposte().richieste().last().genere, "cerca_lotto");
    // The search is limited to the article of the focused line, AT.
    EXPECT_EQ(risposte().richieste().last().valori.value("codice_articolo").toString(), "AT");
    EXPECT_EQ(f->EditIdLottoDaFornitore->text(), "77");
    EXPECT_EQ(f->editLottoFornitore->text(), "LF-9");
}

// Opened from the main window, the window shows the note focused in its registry.
TEST_F(FormIngressoMaterialiDirettoTest, ApertaDalRegistro) {
    TFormIngressoMaterialiDiretto f;
    // The window lives on the stack, so it must not delete itself when closed.
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    // The registry must already have a focused row, because ApriDaRegistro takes the note from it.
    ASSERT_GE(f.FrameRegistroSpallaDDT->RigaCorrente(), 0);
    f.ApriDaRegistro();
    // Which note is focused depends on the registry's order, so only a valid id is required.
    EXPECT_GT(f.IdDDT(), 0);
    // No mode property was set here, and without it the window works as a direct receipt.
    EXPECT_FALSE(f.DaAreaIngresso());
}

}  // namespace
