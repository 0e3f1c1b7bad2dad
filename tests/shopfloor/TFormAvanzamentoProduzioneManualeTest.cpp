// The recording window driven as a supervisor does, headless.
#include "AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TendinaLookup.h"
#include "production/commesse/FrameLavorazioni.h"
#include "shopfloor/PrelievoMaterialiProduzione.h"
#include "shopfloor/RegistrazioniReparto.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include "support/CellaGriglia.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeView>

namespace Dlg = KvaMessageDialog;

namespace {

// A work list standing in for the job-order window's: counts the call backs.
class ListaLavorazioniProva : public QWidget, public FrameLavorazioni {
public:
    int aggiornamenti = 0;
    void Inizializza() override {}
    void CaricaLavorazioni(bool, const QString&) override {}
    void AggiornaBolle() override {}
    void SalvaBolle() override {}
    void AggiornaDopoAvanzamento() override { ++aggiornamenti; }
    QString AreaScelta() const override { return {}; }
    bool TutteLeAttivita() const override { return true; }
    void ImpostaAltezzaPannelloLavorazioni(int) override {}
};

// Holds the window under test in f. nuova() creates it for a new record; a test that needs another
// opening call builds the window itself and stores it in f, so that TearDown() still finds it.
class FinestraAvanzamento : public AvanzamentoDbTest {
protected:
    // The base class goes first. The recorded dialogs are cleared so that messaggi() starts empty
    // and a test can compare the whole list.
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        registraFinestreReparto();
        risposte().azzera();
    }
    // Runs in the reverse order of SetUp(): the window is deleted while the registry and the base
    // fixture are still in place. When a test has already deleted its window f is null, and
    // deleting null does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        AvanzamentoDbTest::TearDown();
    }
    // Opens the window on the ticket of a job order and phase, ready for a new record lasting four
    // hours. It overwrites f without deleting what was there, so a test that calls it twice must
    // first delete the earlier window or hand it to another owner.
    void nuova(const QString& commessa, int fase, QWidget* owner = nullptr) {
        f = new TFormAvanzamentoProduzioneManuale(owner);
        // A save that succeeds closes the window. With this attribute left on, closing would also
        // schedule its deletion, and the checks made on f afterwards could not rely on it.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        f->ApriPerInserimentoDaBolla({bolla(commessa, fase), "999999999", 1, 0, false});
        // Set after the opening call, so that a known 08:00 to 12:00 replaces whatever start and
        // end that call left in the fields.
        f->editDataOraAvvio->setDateTime(ora("08:00"));
        f->editDataOraFine->setDateTime(ora("12:00"));
    }
    // Builds what a drag from the operators' registry delivers: the source's name, its key column
    // and one row, with the id both as key and as column. First name and code are fixed fillers,
    // so a test that checks the real code must use the registry's own payload.
    static PayloadRegistro operatore(int id, const char* cognome) {
        return PayloadRegistro{"FrameRegistroOperatori", {"id_operatore"},
                               {RigaRegistro{{id},
                                             {{"id_operatore", id}, {"cognome_operatore", cognome},
                                              {"nome_operatore", "N"}, {"codice_operatore", "X"},
                                              {"id_carta_chip", QVariant()}}}}};
    }
    // The same kind of payload for one serial number, standing at phase 0, without a custom number
    // and with one piece per label.
    PayloadRegistro serial(int sn) {
        return PayloadRegistro{"FrameRegistroSN", {"sn"},
                               {RigaRegistro{{sn}, {{"sn", sn}, {"custom_sn", QVariant()}, {"fase", 0},
                                                    {"quantita_per_etichetta", QVariant::fromValue(Decimal(1))}}}}};
    }
    // Keeps the recorded order and leaves out requests of any other kind. The list grows until
    // risposte().azzera(), which is why the longer tests look at its last entry or clear it
    // between steps.
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    // A QPointer turns null by itself when the window is destroyed, whoever deletes it, so
    // TearDown() cannot delete it twice.
    QPointer<TFormAvanzamentoProduzioneManuale> f;
};

}  // namespace

// The full path of a plain record: operators dropped and looked up, resource, pieces,
// non-conformities, save. The list is passed as the window's owner because that is where the call
// back after the save is expected.
TEST_F(FinestraAvanzamento, NuovaSempliceSalvataEChiusa) {
    auto* lista = new ListaLavorazioniProva;
    nuova("C1", 10, lista);
    EXPECT_EQ(f->Tipo(), avanzamento::Tipo::Semplice);
    EXPECT_TRUE(f->pnlProduzione->isVisibleTo(f));
    EXPECT_FALSE(f->pnlGestioneSn->isVisibleTo(f));
    EXPECT_EQ(f->editTipologia->text(), "Lavorazione");
    ASSERT_TRUE(f->gridOperatori->rilascia(operatore(1, "Rossi")));
    // The same id a second time: the drop returns false, one message appears and the grid keeps
    // its single row.
    EXPECT_FALSE(f->gridOperatori->rilascia(operatore(1, "Rossi")));
    EXPECT_EQ(messaggi(), QStringList{"L'operatore è gia stato inserito"});
    EXPECT_EQ(f->Operatori().rowCount(), 1);
    // "Aggiungi" and the ID look-up: a second operator fills his row, the same one again is refused
    f->findChild<QAction*>("actAggiungiOperatore")->trigger();
    // Only the id is chosen here. The surname checked next is not in the test's input, so the
    // look-up must have filled it from the operator's record.
    ASSERT_TRUE(tendinaLookup::scegli(f->gridOperatori, 1, "id_operatore", "2"));
    EXPECT_EQ(f->Operatori().at(1, "cognome_operatore").asString(), "Bianchi");
    f->findChild<QAction*>("actAggiungiOperatore")->trigger();
    ASSERT_TRUE(tendinaLookup::scegli(f->gridOperatori, 2, "id_operatore", "1"));
    EXPECT_EQ(messaggi().size(), 2);
    // A third row had been added for the refused choice. Two rows are left, so a refused look-up
    // does not leave its empty row behind.
    EXPECT_EQ(f->Operatori().rowCount(), 2);
    f->cbRisorsa->setCurrentIndex(f->cbRisorsa->findText("M1"));
    EXPECT_EQ(f->editDescrizioneRisorsa->text(), "Pressa");
    // The field takes digits only: the "a" is dropped and the 8 typed before it stays.
    QTest::keyClicks(f->editQtaBuoni, "8a");
    EXPECT_EQ(f->editQtaBuoni->text(), "8");
    // two non-conformities: only the direct scrap counts in "Scarti Rilevati"
    for (const char* codice : {"SCR", "NC1"}) {
        f->findChild<QAction*>("actAggiungiNC")->trigger();
        // The action appends its row at the end, so the last index is the one to fill: 0 for SCR,
        // 1 for NC1.
        const int r = f->NonConformita().rowCount() - 1;
        ASSERT_TRUE(tendinaLookup::scegli(f->gridNonConformita, r, "codice_nc", codice));
        ASSERT_TRUE(cellaGriglia::digita(f->gridNonConformita, r, "quantita", "1,5"));
    }
    // Both rows carry 1,5. A plain sum would show 3, so the value tells that NC1 was left out.
    EXPECT_EQ(f->editScarti->text(), "1,5");
    EXPECT_TRUE(f->windowTitle().endsWith(" *"));
    // A save that passes every check also closes the window and calls the owner back once.
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(lista->aggiornamenti, 1);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni"), Decimal(8));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_scarti FROM lavorazioni"), Decimal("1.5"));
    // Both non-conformities are stored, including the one that does not count in quantita_scarti.
    EXPECT_EQ(conta("SELECT count(*) FROM non_conformita_rilevate"), 2);
    // The window goes before the list it was given as owner. f is null from here on, and
    // TearDown() finds nothing to delete.
    delete f.data();
    delete lista;
}

// The start and end are typed as digits, the separators of the mask skipped,
// and what is typed is what the record stores.
TEST_F(FinestraAvanzamento, DataOraDigitateConLeCifre) {
    nuova("C1", 10);
    ASSERT_TRUE(f->gridOperatori->rilascia(operatore(1, "Rossi")));
    // Selecting the whole text first makes the digits replace the date set by nuova() from its
    // first position, instead of being inserted at the cursor.
    const auto digita = [](KvaEditDataOra* e, const char* cifre) {
        e->lineEdit()->setFocus();
        e->lineEdit()->selectAll();
        QTest::keyClicks(e->lineEdit(), cifre);
    };
    // Read through the mask as day 01, month 12, year 2026, then 08:30. Day and month differ, so
    // swapping them would give 12 January and fail the checks below.
    digita(f->editDataOraAvvio, "01122026 0830");
    digita(f->editDataOraFine, "01122026 1215");
    f->cbRisorsa->setCurrentIndex(f->cbRisorsa->findText("M1"));
    EXPECT_EQ(f->editDataOraAvvio->lineEdit()->text(), "01/12/2026 08:30");
    EXPECT_EQ(f->editDataOraAvvio->dateTime(), QDateTime(QDate(2026, 12, 1), QTime(8, 30)));
    EXPECT_EQ(f->editDataOraFine->dateTime(), QDateTime(QDate(2026, 12, 1), QTime(12, 15)));
    EXPECT_TRUE(f->windowTitle().endsWith(" *"));
    QTest::keyClicks(f->editQtaBuoni, "8");
    f->actCreaMovimenti->trigger();
    // If the save is refused, the messages shown by the window are printed with the failure and
    // give the reason.
    EXPECT_FALSE(f->isVisible()) << messaggi().join('\n').toStdString();
    // Read back from the table and not from the field, so a shift or a lost part on the way to the
    // database would show.
    EXPECT_EQ(db().scalar<QDateTime>("SELECT data_ora_inizio FROM lavorazioni"),
              QDateTime(QDate(2026, 12, 1), QTime(8, 30)));
    EXPECT_EQ(db().scalar<QDateTime>("SELECT data_ora_fine FROM lavorazioni"),
              QDateTime(QDate(2026, 12, 1), QTime(12, 15)));
}

// A save that fails must leave no trace in the database and lose nothing of what was typed.
TEST_F(FinestraAvanzamento, SalvataggioFallitoLasciaLaFinestraModificata) {
    nuova("C1", 10);
    f->gridOperatori->rilascia(operatore(1, "Rossi"));
    f->cbRisorsa->setCurrentIndex(f->cbRisorsa->findText("M1"));
    QTest::keyClicks(f->editQtaBuoni, "5");
    // the stock call finds no phase warehouse
    db().exec("UPDATE attivita_x_commessa SET codice_magazzino = NULL WHERE codice_commessa = 'C1' AND fase = 10");
    // The warehouse was taken away after the window had opened and the fields were filled, so it
    // is the save that meets its absence.
    f->actCreaMovimenti->trigger();
    EXPECT_TRUE(f->isVisible());
    // The asterisk in the title marks unsaved changes. It must survive the failure, because the
    // data on screen is still not recorded.
    EXPECT_TRUE(f->windowTitle().endsWith(" *"));
    // Neither the record nor its resources may remain: a row left here would be a record without
    // its stock movement.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_lavorazioni"), 0);
    // The failed save has to close its own transaction, or the next statement on this connection
    // would run inside it.
    EXPECT_FALSE(db().inTransaction());
}

// Two windows opened on the same ticket record ten pieces each: the second
// save finds the pieces it read already recorded and keeps its data.
TEST_F(FinestraAvanzamento, SecondaFinestraSullaStessaBollaRifiutata) {
    nuova("C1", 10);
    // Takes over the first window before nuova() points f at the second one. f does not own
    // anything, and TearDown() deletes only the window it points to at the end.
    const std::unique_ptr<TFormAvanzamentoProduzioneManuale> prima(f.data());
    nuova("C1", 10);
    // Both windows are already open before either saves, so they start from the same recorded
    // pieces. Each gets an operator and a resource so that the earlier checks do not stop the
    // second save for another reason.
    for (TFormAvanzamentoProduzioneManuale* finestra : {prima.get(), f.data()}) {
        ASSERT_TRUE(finestra->gridOperatori->rilascia(operatore(1, "Rossi")));
        finestra->cbRisorsa->setCurrentIndex(finestra->cbRisorsa->findText("M1"));
        QTest::keyClicks(finestra->editQtaBuoni, "10");
    }
    prima->actCreaMovimenti->trigger();
    EXPECT_FALSE(prima->isVisible());
    // The ticket has changed since this window read it. The save is refused, the window stays open
    // and its title keeps the asterisk.
    f->actCreaMovimenti->trigger();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->windowTitle().endsWith(" *"));
    EXPECT_EQ(messaggi(), QStringList{"Il record è stato modificato o eliminato da un altro utente"});
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 1);
    // Ten pieces at phase 10 and none at phase 0 are the result of one save. Had the second gone
    // through as well, phase 10 would stand at 20.
    EXPECT_EQ(giacenza("PRD", 10), Decimal(10));
    EXPECT_EQ(giacenza("PRD", 0), Decimal(0));
}

// The checks run in a fixed order and each attempt reports only the first that fails: resource,
// operator, calculated raw materials, lots. The test satisfies them one by one and saves again
// after each step.
TEST_F(FinestraAvanzamento, ControlliPrimaDelSalvataggio) {
    nuova("C1", 10);
    // Entry 0 of the list counts as no resource chosen, which the first message confirms.
    f->cbRisorsa->setCurrentIndex(0);
    f->actCreaMovimenti->trigger();
    f->cbRisorsa->setCurrentIndex(f->cbRisorsa->findText("M1"));
    f->actCreaMovimenti->trigger();
    EXPECT_EQ(messaggi(), (QStringList{"Inserire la Risorsa Tecnologica", "Non è Stato Inserito Nessun Operatore"}));
    // Needed before the second nuova(), which overwrites f without deleting the window it points
    // to.
    delete f.data();
    risposte().azzera();
    // a phase with BOM rows: the raw materials first
    nuova("C1", 20);
    f->cbRisorsa->setCurrentIndex(f->cbRisorsa->findText("M1"));
    f->gridOperatori->rilascia(operatore(2, "Bianchi"));
    f->actCreaMovimenti->trigger();
    EXPECT_EQ(messaggi(), QStringList{"E' necessario premere 'Calcola Materie Prime'"});
    risposte().azzera();
    QTest::keyClicks(f->editQtaBuoni, "3");
    // The answer is queued before the action runs: there is nobody to press a button, so the
    // dialog must find its reply waiting.
    risposte().push(Dlg::Si);
    f->actCalcolaMateriePrime->trigger();
    ASSERT_EQ(f->MateriePrime().rowCount(), 2);
    // Calculated on the 3 pieces typed above: the second material needs 6, two for each piece.
    EXPECT_EQ(f->MateriePrime().at(1, "qta_assoluta").asDecimal(), Decimal(6));
    f->actCreaMovimenti->trigger();
    EXPECT_EQ(messaggi().last(), "Bisogna inserire il lotto nelle Materie Prime Tracciabili");
    // the lot dragged from the registry onto LAM's row
    f->gridMateriePrime->impostaRigaCorrente(0);
    // A lot of article LAM, dropped while row 0 is current. The current row is the target of the
    // drop, and the payload's article code is compared with that row's.
    PayloadRegistro lotto{"FrameRegistroLotti", {"id_lotto_materiale"},
                          {RigaRegistro{{7}, {{"id_lotto_materiale", 7}, {"codice_articolo", "LAM"}}}}};
    EXPECT_TRUE(f->gridMateriePrime->rilascia(lotto));
    // The same lot again is refused even though its article matches the row.
    EXPECT_FALSE(f->gridMateriePrime->rilascia(lotto));
    EXPECT_EQ(messaggi().last(), "Lotto materiale è gia stato inserito");
    f->gridMateriePrime->impostaRigaCorrente(1);
    // Another lot of LAM, so it is no duplicate, but the current row is now a different article
    // and the drop is refused for that reason.
    PayloadRegistro altro{"FrameRegistroLotti", {"id_lotto_materiale"},
                          {RigaRegistro{{8}, {{"id_lotto_materiale", 8}, {"codice_articolo", "LAM"}}}}};
    EXPECT_FALSE(f->gridMateriePrime->rilascia(altro));
    EXPECT_EQ(messaggi().last(), "Articolo trascinato diverso da quello selezionato");
    // Row 1 still has no lot and the save goes through: a lot is demanded for the traceable
    // materials only.
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(giacenza("PRD", 20), Decimal(3));
}

// A suspension just added has no code and starts at midnight, outside the 08:00 to 12:00 of the
// record. Left like that it must be shown as wrong and must block the save.
TEST_F(FinestraAvanzamento, SospensioneNuovaAMezzanotteInErrore) {
    nuova("C1", 10);
    f->findChild<QAction*>("actAggiungiSospensione")->trigger();
    ASSERT_EQ(f->Sospensioni().rowCount(), 1);
    EXPECT_EQ(f->Sospensioni().at(0, "data_ora_inizio").asDateTime(), QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
    // no second row while the focused one has no code
    f->findChild<QAction*>("actAggiungiSospensione")->trigger();
    EXPECT_EQ(f->Sospensioni().rowCount(), 1);
    // The row is marked as soon as it exists, before any attempt to save.
    EXPECT_TRUE(f->gridSospensioni->modello()->stiliCella(0, 0).contains("cxStyleRigaConDiscordanza"));
    // Operator and resource are given so that those earlier checks pass and the refusal can only
    // come from the suspensions.
    f->gridOperatori->rilascia(operatore(1, "Rossi"));
    f->cbRisorsa->setCurrentIndex(f->cbRisorsa->findText("M1"));
    f->actCreaMovimenti->trigger();
    EXPECT_EQ(messaggi().last(), "Errore nell'elenco delle Sospensioni");
}

// The record is written straight through salvaLavorazione(), then read back by the window, so what
// appears on screen comes from the tables alone.
TEST_F(FinestraAvanzamento, RiaperturaMostraLaLavorazione) {
    avanzamento::Lavorazione l = lavorazione("C1", 10, "4");
    l.sospensioni << avanzamento::Sospensione{ora("10:00"), ora("10:30"), "PAUSA"};
    l.nonConformita << avanzamento::NonConformita{Decimal(2), "SCR", "Rottura", true};
    const int id = avanzamento::salvaLavorazione(db(), l);
    // nuova() is not used here: it opens for insertion and then sets start and end, which would
    // change the record and spoil the check on the title.
    f = new TFormAvanzamentoProduzioneManuale;
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    // Same ticket data as for an insertion, but the second field is the id of the saved record.
    f->ApriPerModificaLavorazione({bolla("C1", 10), id, 1, 0, false});
    EXPECT_EQ(f->editQtaBuoni->text(), "4");
    EXPECT_EQ(f->cbRisorsa->currentText(), "M1");
    EXPECT_EQ(f->Operatori().rowCount(), 1);
    EXPECT_EQ(f->Sospensioni().rowCount(), 1);
    EXPECT_EQ(f->NonConformita().rowCount(), 1);
    // Not stored in the record as such by this test: it follows from the one non-conformity of 2
    // pieces flagged as scrap.
    EXPECT_EQ(f->editScarti->text(), "2");
    // Loading fills the same fields a user edits, yet it must not count as a change, or every
    // reopened record would look modified.
    EXPECT_FALSE(f->windowTitle().endsWith(" *"));
    f->close();   // unchanged: nothing asked
    EXPECT_TRUE(messaggi().isEmpty());
}

TEST_F(FinestraAvanzamento, SerialiTrascinatiSelezionatiESaltoFasi) {
    creaCommessaSerializzata();
    nuova("CS", 10);
    // The kind follows from the job order: for a serialised one the serials' panel takes the place
    // of the pieces' panel.
    EXPECT_EQ(f->Tipo(), avanzamento::Tipo::Serializzata);
    EXPECT_TRUE(f->pnlGestioneSn->isVisibleTo(f));
    EXPECT_FALSE(f->pnlProduzione->isVisibleTo(f));
    const int primo = db().scalar<int>("SELECT min(sn) FROM sn WHERE codice_commessa = 'CS'");
    EXPECT_TRUE(f->gridSn->rilascia(serial(primo)));
    // Unlike a repeated operator, a repeated serial is not refused: the drop returns true and
    // simply adds no second row.
    EXPECT_TRUE(f->gridSn->rilascia(serial(primo)));
    EXPECT_EQ(f->SnLavorati().rowCount(), 1);
    // the extra serialised part of phase 10 is asked for
    ASSERT_EQ(f->RichiesteSn().rowCount(), 1);
    EXPECT_EQ(f->RichiesteSn().at(0, "codice_richiesta").asString(), "EXT");
    EXPECT_EQ(f->labelSnLavorati->text(), "Sn Lavorati : 1");
    // No such serial exists for the extra part. The value is not blocked while typing; the row's
    // own note reports it.
    ASSERT_TRUE(cellaGriglia::digita(f->gridRichieste, 0, "dato_richiesta", "777"));
    EXPECT_EQ(f->RichiesteSn().at(0, "Note").asString(), "Sn Inesistente per questo Articolo Aggiuntivo Serializzato");

    // The registry must finish loading before its rows are counted or selected.
    f->FrameRegistroSN->CompletaCaricamento();
    ASSERT_EQ(f->FrameRegistroSN->GetQueryRegistro().rowCount(), 4);
    f->rbSelezionaPrimi->click();
    // Nine rows asked out of four: the message appears and all four are selected all the same.
    QTest::keyClicks(f->editPrimi, "9");
    EXPECT_EQ(messaggi().last(), "Il numero delle righe da selezionare è superiore alle righe totali");
    EXPECT_EQ(f->FrameRegistroSN->GetVistaGriglia()->righeSelezionate().size(), 4u);
    // the selected rows as the registry drags them: the one already worked is not added again
    EXPECT_TRUE(f->gridSn->rilascia(f->FrameRegistroSN->GetVistaGriglia()->payloadSelezione()));
    // Four rows dropped on a grid that already held one of them give four, not five. The requests
    // follow, one for each serial.
    EXPECT_EQ(f->SnLavorati().rowCount(), 4);
    EXPECT_EQ(f->RichiesteSn().rowCount(), 4);
    EXPECT_EQ(f->SnLavorati().at(3, "quantita_per_etichetta").asDecimal(), Decimal(1));
    f->editPrimi->clear();
    // In the emptied field the letter leaves no number to select by, which has a message of its
    // own.
    QTest::keyClicks(f->editPrimi, "x");
    EXPECT_EQ(messaggi().last(), "Inserire Il numero delle righe da selezionare");

    // Phase skipping is not enabled in this test, so the tick is refused with a message and the
    // box goes back to unticked by itself.
    f->ckVisualizzaSnFasiPrecedenti->setChecked(true);
    EXPECT_EQ(messaggi().last(), "Non è possibile avanzare SN se non presenti alla fase precedente\r\n"
                                 "Impostazioni: AVANZAMENTO_MANUALE -> SALTA_FASI");
    EXPECT_FALSE(f->ckVisualizzaSnFasiPrecedenti->isChecked());
}

TEST_F(FinestraAvanzamento, RichiesteSottoIlLoroSerialeConLaLoroImmagine) {
    creaCommessaSerializzata();
    db().execScript("INSERT INTO info_dati_processo (codice_info, descrizione_info) VALUES ('TEMP', 'Temperatura');"
                    "INSERT INTO info_richieste_x_commessa (codice_commessa, fase, codice_info) VALUES ('CS', 10, 'TEMP');"
                    "INSERT INTO info_richieste_x_nc (codice_nc, codice_info) VALUES ('NC1', 'TEMP');");
    nuova("CS", 10);
    const int primo = db().scalar<int>("SELECT min(sn) FROM sn WHERE codice_commessa = 'CS'");
    // Two serials, each asked for the extra part and for the TEMP information of phase 10, make
    // the four requests counted below. primo + 1 relies on the job order's serials being
    // consecutive.
    f->gridSn->rilascia(serial(primo));
    f->gridSn->rilascia(serial(primo + 1));
    ASSERT_EQ(f->RichiesteSn().rowCount(), 4);
    // Each serial shows only its own part and information rows.
    auto richiesteMostrate = [&](int riga) {
        // Changing the current serial is what filters the requests. The row set keeps all four;
        // righeVisualizzate() gives the indexes of those still shown, to be used on the row set.
        f->gridSn->impostaRigaCorrente(riga);
        QList<std::pair<int, QString>> r;
        for (int q : f->gridRichieste->righeVisualizzate())
            r << std::pair{f->RichiesteSn().at(q, "sn_lavorato").asInteger(),
                           f->RichiesteSn().at(q, "codice_richiesta").asString()};
        return r;
    };
    using Righe = QList<std::pair<int, QString>>;
    // Row 1 first and then row 0, so the filter is seen to follow the current serial and not to
    // stay on one of them.
    EXPECT_EQ(richiesteMostrate(1), (Righe{{primo + 1, "EXT"}, {primo + 1, "TEMP"}}));
    EXPECT_EQ(richiesteMostrate(0), (Righe{{primo, "EXT"}, {primo, "TEMP"}}));
    // The "Richiesta" cell's picture: 0 for the part, 1 for the information.
    const int colonna = f->gridRichieste->modello()->colonnaDi("codice_richiesta");
    for (int q : f->gridRichieste->righeVisualizzate()) {
        // q is an index of the row set; with the filter on, the position in the view can differ,
        // hence the conversion. A filled codice_info is what tells an information row from a part.
        const QModelIndex i = f->gridRichieste->indiceVista(q, colonna);
        const bool info = !f->RichiesteSn().at(q, "codice_info").asString().isEmpty();
        EXPECT_EQ(i.data(KvaRowSetModel::RuoloImmagine).toInt(), info ? 1 : 0);
        EXPECT_FALSE(i.data(Qt::DecorationRole).value<QIcon>().isNull());
    }

    // The information of a serial non-conformity hangs under it.
    for (int riga : {0, 1}) {
        f->gridSn->impostaRigaCorrente(riga);
        // The payload carries no rows: the serial is taken from the current row of gridSn, so
        // setting that row beforehand decides whom the non-conformity belongs to.
        ASSERT_TRUE(f->gridSnNc->rilascia(PayloadRegistro{"gridSn", {"sn_lavorato"}, {}}));
        ASSERT_TRUE(tendinaLookup::scegli(f->gridSnNc, riga, "codice_nc", "NC1"));
    }
    ASSERT_EQ(f->InfoPerNc().rowCount(), 2);
    // Backwards again, so the last row added is not the only one tried. Row 0 must show the
    // information of primo, row 1 that of primo + 1.
    for (int riga : {1, 0}) {
        f->gridSnNc->impostaRigaCorrente(riga);
        const std::vector<int> mostrate = f->gridInfoNc->righeVisualizzate();
        ASSERT_EQ(mostrate.size(), 1u);
        EXPECT_EQ(f->InfoPerNc().at(mostrate[0], "sn_lavorato").asInteger(), primo + riga);
    }
}

TEST_F(FinestraAvanzamento, SaltoFasiConsentitoMostraISnFermiPrima) {
    creaCommessaSerializzata();
    // Written before the window opens. It is the setting named in the refusal message of the test
    // on dragged serials, where the same tick is rejected.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('AVANZAMENTO_MANUALE', '*', 'SALTA_FASI', 'true')");
    nuova("CS", 20);   // the serials stand at phase 0, the mandatory one is 10
    f->FrameRegistroSN->CompletaCaricamento();
    // None of the four serials has reached phase 10, so for phase 20 the registry has nothing to
    // offer until the box is ticked.
    EXPECT_EQ(f->FrameRegistroSN->GetQueryRegistro().rowCount(), 0);
    f->ckVisualizzaSnFasiPrecedenti->setChecked(true);
    EXPECT_TRUE(f->ckVisualizzaSnFasiPrecedenti->isChecked());
    // The tick changes what the registry lists, so its loading has to be completed again before
    // counting.
    f->FrameRegistroSN->CompletaCaricamento();
    EXPECT_EQ(f->FrameRegistroSN->GetQueryRegistro().rowCount(), 4);
}

TEST_F(FinestraAvanzamento, SerialeNonConformeConLeSueInformazioni) {
    creaCommessaSerializzata();
    db().execScript("INSERT INTO info_dati_processo (codice_info, descrizione_info) VALUES ('TEMP', 'Temperatura');"
                    "INSERT INTO info_richieste_x_nc (codice_nc, codice_info) VALUES ('NC1', 'TEMP');");
    nuova("CS", 10);
    const int primo = db().scalar<int>("SELECT min(sn) FROM sn WHERE codice_commessa = 'CS'");
    f->gridSn->rilascia(serial(primo));
    f->gridSn->impostaRigaCorrente(0);
    EXPECT_TRUE(f->gridSnNc->rilascia(PayloadRegistro{"gridSn", {"sn_lavorato"}, {RigaRegistro{{primo}, {}}}}));
    // Choosing the code fills the description and also creates the information rows tied to that
    // code, here the single TEMP.
    ASSERT_TRUE(tendinaLookup::scegli(f->gridSnNc, 0, "codice_nc", "NC1"));
    EXPECT_EQ(f->SnNonConformi().at(0, "descrizione_nc").asString(), "Graffio");
    ASSERT_EQ(f->InfoPerNc().rowCount(), 1);
    EXPECT_EQ(f->InfoPerNc().at(0, "codice_info").asString(), "TEMP");
    // removing the serial asks first, then takes its requests with it
    risposte().push(Dlg::Si);
    // The removal acts on the current row, and the reply to its question must already be queued
    // when the action runs.
    f->gridSn->impostaRigaCorrente(0);
    f->findChild<QAction*>("actRimuoviSn")->trigger();
    EXPECT_EQ(f->SnLavorati().rowCount(), 0);
    EXPECT_EQ(f->RichiesteSn().rowCount(), 0);
}

namespace {

// The picking frame's stand-in: what the window asked of it.
class PrelievoProva : public QWidget, public PrelievoMaterialiProduzione {
public:
    using QWidget::QWidget;
    QString commessa;
    Decimal quantita;
    // Stays false until the window calls MostraComandiPrelievo(), so a test can tell whether it
    // did.
    bool comandi = false;
    void CaricaPrelieviCommessa(const QString& c, const Decimal& q) override {
        commessa = c;
        quantita = q;
    }
    void MostraComandiPrelievo() override { comandi = true; }
};

// Completes the loading first, then returns the surnames in the registry's row order, so a
// comparison checks the order as well as the content.
QStringList tapmtCognomi(TFrameRegistroSpalla* r) {
    r->CompletaCaricamento();
    QStringList c;
    for (int i = 0; i < r->GetQueryRegistro().rowCount(); ++i)
        c << r->GetQueryRegistro().at(i, "cognome_operatore").asString();
    return c;
}

}  // namespace

TEST_F(FinestraAvanzamento, RegistriDiOperatoriELotti) {
    // Activity MONT asks for profile MON, which only operator 2 is given; lot 7 of LAM gets 5
    // pieces in stock. Both are prepared before the window opens and fills its registries.
    db().execScript("INSERT INTO profili_professionali (codice_profilo_professionale) VALUES ('MON');"
                    "INSERT INTO attivita_x_profili_professionali (codice_attivita, codice_profilo_professionale)"
                    "  VALUES ('MONT', 'MON');"
                    "INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale, data_inizio)"
                    "  VALUES (2, 'MON', '2026-01-01');"
                    "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
                    "  id_lotto_materiale) VALUES ('LAM', 'AI00', 5, 7);");
    nuova("C1", 20);
    // The registry starts with the operators whose profile suits the phase's activity; the click
    // below widens it to everybody.
    EXPECT_EQ(tapmtCognomi(f->FrameRegistroOperatori), QStringList{"Bianchi"});
    f->ckMostraTutti->click();
    EXPECT_EQ(tapmtCognomi(f->FrameRegistroOperatori), (QStringList{"Bianchi", "Rossi"}));
    // the registry's own payload, as a drag carries it
    KvaGriglia* registro = f->FrameRegistroOperatori->GetVistaGriglia();
    // Row 1 of the widened list is Rossi. His code R01 can only come from the registry, since
    // operatore() would have put "X" there.
    registro->impostaRigaCorrente(1);
    ASSERT_TRUE(f->gridOperatori->rilascia(registro->payloadSelezione()));
    EXPECT_EQ(f->Operatori().at(0, "id_operatore").asInteger(), 1);
    EXPECT_EQ(f->Operatori().at(0, "codice_operatore").asString(), "R01");
    f->FrameRegistroLotti->CompletaCaricamento();
    ASSERT_EQ(f->FrameRegistroLotti->GetQueryRegistro().rowCount(), 1);
    EXPECT_EQ(f->FrameRegistroLotti->GetQueryRegistro().at(0, "id_lotto_materiale").asInteger(), 7);
}

TEST_F(FinestraAvanzamento, PrelieviNelPannelloAlLivelloCommessa) {
    PrelievoProva* frame = nullptr;
    // The factory writes to a local variable of this test through a reference, so it must not be
    // called after the test has ended; TearDown() empties the registry.
    registroFinestre().registraFrame("TFramePrelievoMaterialiProduzione", [&](QWidget* parent) {
        frame = new PrelievoProva(parent);
        return frame;
    });
    f = new TFormAvanzamentoProduzioneManuale;
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    // The ticket is the job order's own, at phase 0. With 4 in the fourth field it opens as
    // Prelievo; the test on preformed articles opens the same ticket with 2 and true and gets
    // Tipologia.
    f->ApriPerInserimentoDaBolla({bolla("C1", 0), "999999999", 0, 4, false});
    EXPECT_EQ(f->Tipo(), avanzamento::Tipo::Prelievo);
    EXPECT_TRUE(f->pnlPrelievi->isVisibleTo(f));
    EXPECT_FALSE(f->pnlProduzione->isVisibleTo(f));
    EXPECT_FALSE(f->pnlMateriePrime->isVisibleTo(f));
    // Still null if the window never asked the registry for the frame; stopping here avoids
    // reading through it.
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->commessa, "C1");
    EXPECT_EQ(frame->quantita, Decimal(10));
    EXPECT_TRUE(frame->comandi);
    // job-order level: everybody listed, the box ticked
    EXPECT_TRUE(f->ckMostraTutti->isChecked());
    EXPECT_EQ(tapmtCognomi(f->FrameRegistroOperatori).size(), 2);
}

TEST_F(FinestraAvanzamento, PreformatiOltreLaGiacenzaRifiutatiPoiSalvati) {
    // VITE is set to be preformed into EXT, with 5 pieces in WP03 and 100 in AI00, so the two
    // warehouses cannot be confused.
    db().execScript("UPDATE articoli_x_commessa SET codice_articolo_preformato = 'EXT'"
                    "  WHERE codice_commessa = 'C1' AND codice_articolo = 'VITE';"
                    "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento)"
                    "  VALUES ('VITE', 'WP03', 5), ('VITE', 'AI00', 100);");
    f = new TFormAvanzamentoProduzioneManuale;
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    f->ApriPerInserimentoDaBolla({bolla("C1", 0), "999999999", 0, 2, true});
    EXPECT_EQ(f->Tipo(), avanzamento::Tipo::Tipologia);
    EXPECT_EQ(f->editTipologia->text(), "Attrezzaggio");
    ASSERT_TRUE(f->pnlPreformati->isVisibleTo(f));
    ASSERT_EQ(f->Preformati().rowCount(), 1);
    // 5 and not 105: the stock in AI00 does not count towards what can be preformed.
    EXPECT_EQ(f->Preformati().at(0, "giacenza_articolo_da_preformare").asDecimal(), Decimal(5));
    f->editDataOraAvvio->setDateTime(ora("08:00"));
    f->editDataOraFine->setDateTime(ora("12:00"));
    f->gridOperatori->rilascia(operatore(1, "Rossi"));
    f->cbRisorsa->setCurrentIndex(f->cbRisorsa->findText("M1"));
    // One more than the 5 in stock. The save is refused, nothing is recorded and the cell is
    // emptied, so the quantity must be typed again.
    ASSERT_TRUE(cellaGriglia::digita(f->gridPreformati, 0, "quantita_preformata", "6"));
    f->actCreaMovimenti->trigger();
    EXPECT_EQ(messaggi(), QStringList{"VITE Non è possibile preformare più articoli di quelli giacenti"});
    EXPECT_TRUE(f->Preformati().at(0, "quantita_preformata").isNull());
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
    ASSERT_TRUE(cellaGriglia::digita(f->gridPreformati, 0, "quantita_preformata", "4"));
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_preformati FROM lavorazioni_articoli_preformatura"
                                   " WHERE codice_articolo_da_preformare = 'VITE' AND codice_articolo_preformato = 'EXT'"),
              Decimal(4));
    // 5 in stock less the 4 just preformed.
    EXPECT_EQ(avanzamento::leggiPreformati(db(), "C1").first().giacenzaDaPreformare, Decimal(1));
}

// Two records are concurrent when the same operator's times overlap, with suspensions taken out of
// the saved ones.
TEST_F(FinestraAvanzamento, LavorazioniConcomitantiNetteDelleSospensioni) {
    avanzamento::Lavorazione a = lavorazione("C1", 10, "0");
    a.sospensioni << avanzamento::Sospensione{ora("10:00"), ora("11:00"), "PAUSA"};
    const int prima = avanzamento::salvaLavorazione(db(), a);
    avanzamento::Lavorazione b = lavorazione("C1", 20, "0");   // inside the first one's suspension
    b.inizio = ora("10:15");
    b.fine = ora("10:45");
    avanzamento::salvaLavorazione(db(), b);
    avanzamento::Lavorazione c = lavorazione("C1", 30, "0");
    c.inizio = ora("11:30");
    c.fine = ora("13:00");
    const int terza = avanzamento::salvaLavorazione(db(), c);
    // Only the third record is found. The second, 10:15 to 10:45, falls wholly inside the 10:00 to
    // 11:00 suspension, while the third starts at 11:30, when the first is running again.
    RowSet r = avanzamento::lavorazioniConcomitanti(db(), 1, prima, {}, {});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "id_lavorazione").asInteger(), terza);
    // a record not yet saved compares its start and end
    EXPECT_EQ(avanzamento::lavorazioniConcomitanti(db(), 1, -1, ora("10:20"), ora("10:30")).rowCount(), 1);
    EXPECT_EQ(avanzamento::lavorazioniConcomitanti(db(), 2, -1, ora("08:00"), ora("18:00")).rowCount(), 0);

    f = new TFormAvanzamentoProduzioneManuale;
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    f->ApriPerModificaLavorazione({bolla("C1", 10), prima, 1, 0, false});
    // Chosen by the id held as the entry's data, not by the text shown. The choice fills the grid
    // that ApriConcomitante() reads its row from.
    f->cbOperatoreConcomitanti->setCurrentIndex(f->cbOperatoreConcomitanti->findData(1));
    ASSERT_EQ(f->gridConcomitanti->rowSet()->rowCount(), 1);
    TFormAvanzamentoProduzioneManuale* altra = f->ApriConcomitante(0);
    // The opened window is a child of the first and is deleted with it, so the test must not
    // delete it.
    EXPECT_EQ(altra->parentWidget(), f.data());
    EXPECT_EQ(altra->IdLavorazione(), terza);
    EXPECT_EQ(altra->editFase->text(), "30");
}

TEST_F(FinestraAvanzamento, SerializzataSalvataDallaFinestra) {
    creaCommessaSerializzata();
    // Phase 20 takes serials that have passed phase 10; without this the registry would be empty
    // and there would be nothing to select.
    db().exec("UPDATE sn SET fase = 10 WHERE codice_commessa = 'CS'");
    nuova("CS", 20);
    f->gridOperatori->rilascia(operatore(1, "Rossi"));
    f->cbRisorsa->setCurrentIndex(f->cbRisorsa->findText("M1"));
    f->FrameRegistroSN->CompletaCaricamento();
    f->rbSelezionaTutti->click();
    ASSERT_TRUE(f->gridSn->rilascia(f->FrameRegistroSN->GetVistaGriglia()->payloadSelezione()));
    EXPECT_EQ(f->labelSnLavorati->text(), "Sn Lavorati : 4");
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    // No quantity was typed: the good pieces are the four serials worked, at one piece each.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni"), Decimal(4));
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_commessa = 'CS' AND fase = 20"), 4);
    EXPECT_EQ(giacenza("PRS", QVariant(), "AS00"), Decimal(4));   // the last phase: to stock
}

TEST_F(FinestraAvanzamento, FaseConAllestimento) {
    // The phase is set to need a set-up, and two are prepared: 31 in state 3 and 32 in state 0.
    db().execScript("UPDATE attivita_x_commessa SET flag_prevede_allestimento = true"
                    "  WHERE codice_commessa = 'C1' AND fase = 20;"
                    "INSERT INTO allestimenti (id_allestimento, codice_commessa, fase, stato) VALUES"
                    "  (31, 'C1', 20, 3), (32, 'C1', 20, 0);");
    nuova("C1", 20);
    EXPECT_TRUE(f->cbAllestimento->isVisibleTo(f));
    // Phase 20 has raw materials, but with a set-up their panel is hidden and the save does not
    // ask for their calculation.
    EXPECT_FALSE(f->pnlMateriePrime->isVisibleTo(f));
    // A blank entry comes first, then the two set-ups, with 32 ahead of 31. State 0 reads as
    // active and state 3 as dismantled.
    ASSERT_EQ(f->cbAllestimento->count(), 3);
    EXPECT_EQ(f->cbAllestimento->itemText(1), "32 - ALLESTIMENTO ATTIVO");
    EXPECT_EQ(f->cbAllestimento->itemText(2), "31 - DISALLESTITO");
    f->gridOperatori->rilascia(operatore(1, "Rossi"));
    f->cbRisorsa->setCurrentIndex(f->cbRisorsa->findText("M1"));
    QTest::keyClicks(f->editQtaBuoni, "2");
    f->actCreaMovimenti->trigger();
    // The blank entry is still selected, and it counts as no set-up chosen.
    EXPECT_EQ(messaggi(), QStringList{"E' necessario indicare un Allestimento"});
    f->cbAllestimento->setCurrentIndex(1);
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(db().scalar<int>("SELECT id_allestimento FROM lavorazioni"), 32);
}
