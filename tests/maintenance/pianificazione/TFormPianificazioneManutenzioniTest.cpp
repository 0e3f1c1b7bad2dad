/*
 * Drives the maintenance planning window against a test database, from choosing the period to
 * planning, launching, deleting, saving and printing job orders. The fixture seeds the data and
 * opens the window; the tests then call the window's commands directly and check its row sets, the
 * tables or the text of the printed PDF. Dialogs need no user: a test pushes the answer, or a file
 * path, into risposte() before the call that asks, and reads the recorded requests from there
 * afterwards. PianificaCommesse comes before anything that reads rows of Commesse(), because those
 * rows are the job orders it creates.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "core/forms/TFormProgress.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "maintenance/RegistrazioniManutenzione.h"
#include "maintenance/commesse/CommesseManutenzione.h"
#include "maintenance/pianificazione/PianificazioneManutenzioni.h"
#include "maintenance/pianificazione/TFormInserimentoManualeCommesseManutenzione.h"
#include "maintenance/pianificazione/TFormPianificazioneManutenzioni.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QFile>
#include <QTemporaryDir>
#include <QDateEdit>
#include <QListWidget>
#include <QPointer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// "MAN01" (weekly, phases of 60 and 30 minutes, spare part "A") on M1 and M2;
// the window open with both machines ticked, MAN01 ticked, a period ahead.
class FinestraPianificazioneManutenzioniTest : public DbTest {
protected:
    // The fixture owns the window and deletes it in TearDown. A QPointer turns null when its
    // object is destroyed, so that delete does nothing if the window is already gone or never
    // opened.
    QPointer<TFormPianificazioneManutenzioni> f;
    // Worked out once per test object, so every date in a test derives from the same day even if
    // midnight passes while it runs.
    const QDate inizio = QDate::currentDate().addDays(1);

    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
            "  ('M1', 'Tornio'), ('M2', 'Fresa');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, fittizio) VALUES"
            "  ('MAN01', 'Lubrificazione', 'MAN', true), ('A', 'Olio', NULL, false);"
            "INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica,"
            "  codice_unita_misura, valore) VALUES ('MAN01', 'M1', 'GIO', 7), ('MAN01', 'M2', 'GIO', 7);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (90, 'MAN01', 0);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, quantita) VALUES"
            "  (90, 10, 'MAN', 60), (90, 20, 'MAN', 30);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita) VALUES"
            "  (90, 10, 'A', 2);");
        // The window is opened by its name, so its class must be registered before apri is called.
        registraFinestreManutenzione();
        f = qobject_cast<TFormPianificazioneManutenzioni*>(
            registroFinestre().apri("TFormPianificazioneManutenzioni", nullptr));
        // The cast gives null if the registry returns nothing or another class. A fatal failure
        // here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(f);
        f->editInizioPeriodo->setDate(inizio);
        // With a 7-day interval the starts fall on inizio, +7 and +14; the next, +21, lies past
        // this end at +20. That is where the 3 job orders expected by the tests come from.
        f->editFinePeriodo->setDate(inizio.addDays(20));
        f->lvRisTecnologiche->SelezionaTutto();
        // Builds the maintenance list from the ticked machines, so the machines are ticked before
        // it and the row itself after it. MAN01 is on both M1 and M2 yet gives a single row.
        f->AggiornaManutenzioni();
        ASSERT_EQ(f->Manutenzioni().rowCount(), 1);
        f->Manutenzioni().setValue(0, "selezionato", true);
        // Drops whatever the setup recorded, so that a test counting requests or reading the last
        // message sees its own.
        risposte().azzera();
    }
    // Undoes the setup in reverse: the window first, then the registry, and the database base
    // class last.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Text of the latest recorded dialog, or an empty string if there was none, which avoids
    // calling last() on an empty list. An older message stays visible here until azzera, so a test
    // that must tell two runs apart clears in between.
    QString ultimoMessaggio() {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    int numeroCommesse() { return db().scalar<int>("SELECT count(*) FROM commesse"); }
};

}  // namespace

// The period's end typed whole after a click at the start of the field: its
// "0" and "01" on the way (a day 0, a day before the start) do not count;
// the dates read with four-digit years.
TEST_F(FinestraPianificazioneManutenzioniTest, FinePeriodoDigitataIntera) {
    f->show();
    // Simulated clicks and keys need a window that is really on screen, hence the wait before any
    // input.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    f->editFinePeriodo->setDate(QDate(2026, 12, 25));
    EXPECT_EQ(f->editFinePeriodo->text(), "25/12/2026");
    auto* testo = f->editFinePeriodo->findChild<QLineEdit*>();
    // Three pixels from the left edge puts the cursor in the day, so the typing that follows runs
    // through day, month and year in order.
    QTest::mouseClick(testo, Qt::LeftButton, {}, QPoint(3, testo->height() / 2));
    QTest::keyClicks(f->editFinePeriodo, "01/01/27");
    // Leaving the field ends the editing, so the checks below see the final date: the typed year
    // 27 must be read as 2027, not 1927.
    QTest::keyClick(f->editFinePeriodo, Qt::Key_Tab);
    EXPECT_EQ(f->editFinePeriodo->date(), QDate(2027, 1, 1));
    EXPECT_EQ(f->editFinePeriodo->text(), "01/01/2027");
}

// Nothing ticked to plan: the run says what to tick and makes nothing.
TEST_F(FinestraPianificazioneManutenzioniTest, SenzaManutenzioniSpuntateDiceCosaSpuntare) {
    // The row stays listed but unticked, which must give a different message from the empty list
    // tried further down.
    f->Manutenzioni().setValue(0, "selezionato", false);
    f->PianificaCommesse();
    EXPECT_EQ(ultimoMessaggio(), pm::MsgSelezionareManutenzioni);
    EXPECT_EQ(numeroCommesse(), 0);
    // No maintenance listed at all (the ticked machines have none).
    f->Manutenzioni() = RowSet();
    // Without this, a second run that said nothing would leave the first message in place instead
    // of an empty string.
    risposte().azzera();
    f->PianificaCommesse();
    EXPECT_EQ(ultimoMessaggio(), pm::MsgSelezionareRisorse);
    EXPECT_EQ(numeroCommesse(), 0);
}

// Planning over existing job orders replaces them, so it asks first. The first run finds none and
// must stay silent; after that, No keeps the rows and Si makes new ones.
TEST_F(FinestraPianificazioneManutenzioniTest, PianificaAncheRicreandoDopoConferma) {
    f->PianificaCommesse();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    ASSERT_EQ(f->Commesse().rowCount(), 3);
    risposte().push(Dlg::No);
    f->PianificaCommesse();
    EXPECT_TRUE(ultimoMessaggio().startsWith("Sei sicuro di voler ricreare le commesse"));
    EXPECT_EQ(f->Commesse().rowCount(), 3);
    // Taken after the refused run and before the confirmed one. The row count is 3 either way, so
    // only a changed code shows that the job orders were really created again.
    const QString prima = f->Commesse().at(0, "codice_commessa").asString();
    risposte().push(Dlg::Si);
    f->PianificaCommesse();
    ASSERT_EQ(f->Commesse().rowCount(), 3);
    EXPECT_NE(f->Commesse().at(0, "codice_commessa").asString(), prima);
}

// The generation drives the progress window row by row and hides it at the end.
TEST_F(FinestraPianificazioneManutenzioniTest, GenerazioneConLaFinestraDiAvanzamento) {
    // The generation reports through the global FormProgress, so the pointer is set before
    // planning starts. One ticked maintenance means one step: the text ends at 1/1 and the
    // position at 100.
    TFormProgress progresso;
    FormProgress = &progresso;
    f->PianificaCommesse();
    EXPECT_EQ(progresso.Testo(), "MAN01 1/1");
    EXPECT_EQ(progresso.Posizione(), 100);
    EXPECT_TRUE(progresso.isHidden());
    EXPECT_EQ(f->Commesse().rowCount(), 3);
}

TEST_F(FinestraPianificazioneManutenzioniTest, InserimentoFallitoMostraIlMessaggio) {
    // A trigger that raises on every insert into commesse makes the failure come from the database
    // in the middle of the generation. The window must turn it into one error dialog rather than
    // let the exception out.
    db().execScript(
        "CREATE FUNCTION tpmt_rifiuta() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'numerazione esaurita'; END $$;"
        "CREATE TRIGGER tpmt_rifiuta BEFORE INSERT ON commesse FOR EACH ROW EXECUTE FUNCTION tpmt_rifiuta();");
    f->PianificaCommesse();
    // Fatal on purpose: the checks below read the last request, which must exist.
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_TRUE(ultimoMessaggio().startsWith("Creazione Commesse Fallita!\r")) << ultimoMessaggio().toStdString();
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
}

TEST_F(FinestraPianificazioneManutenzioniTest, LancioDelleMarcateONessuna) {
    f->PianificaCommesse();
    risposte().push(Dlg::Si);
    f->LanciaCommesse();
    EXPECT_EQ(ultimoMessaggio(), pianificazioneManutenzioni::ErroreNessunaSelezionata);
    // Rows 0 and 2 are marked and row 1 between them is not, so the checks show that launching
    // follows the mark and not the position in the list.
    f->Commesse().setValue(0, "da_lanciare", true);
    f->Commesse().setValue(2, "da_lanciare", true);
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->LanciaCommesse();
    // The one request is the confirmation; a successful launch adds no further message.
    EXPECT_EQ(risposte().richieste().size(), 1);
    // A job order can have several rows in bolle_di_lavoro, so distinct codes are counted: 2 for
    // the two marked rows.
    EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT codice_commessa) FROM bolle_di_lavoro"), 2);
    EXPECT_TRUE(f->Commesse().at(0, "commessa_lanciata").asBoolean());
    EXPECT_FALSE(f->Commesse().at(1, "commessa_lanciata").asBoolean());
}

// A period ending on the day of its last job order (08:00) lists it, and it
// can be marked and launched from there.
TEST_F(FinestraPianificazioneManutenzioniTest, UltimoGiornoDelPeriodoElencatoELanciabile) {
    // The starts are inizio, +7 and +14, the last at 08:00 on the closing day. Comparing it with
    // midnight of that day would drop it and leave 2 rows instead of 3.
    f->editFinePeriodo->setDate(inizio.addDays(14));
    f->PianificaCommesse();
    ASSERT_EQ(f->Commesse().rowCount(), 3);
    EXPECT_EQ(f->Commesse().at(2, "data_avvio_previsto").asDate(), inizio.addDays(14));
    const QString ultima = f->Commesse().at(2, "codice_commessa").asString();
    f->Commesse().setValue(2, "da_lanciare", true);
    risposte().push(Dlg::Si);
    f->LanciaCommesse();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", {{"c", ultima}}), 2);
    ASSERT_EQ(f->Commesse().rowCount(), 3);
    EXPECT_TRUE(f->Commesse().at(2, "commessa_lanciata").asBoolean());
}

// The list's copy is what the commands compare with: a job order launched by
// another station since the list was read is refused, not launched again
// nor deleted; after a save the list is read again and its rows launch.
TEST_F(FinestraPianificazioneManutenzioniTest, CopiaDellElencoSuperataRifiutata) {
    f->PianificaCommesse();
    const QString altra = f->Commesse().at(0, "codice_commessa").asString();
    // A second connection plays the other station. It reads the current version itself, so its
    // launch is accepted, while the window still holds the version read before that launch.
    auto stazione = altraConnessione();
    pianificazioneManutenzioni::LanciaCommesseSelezionate(
        *stazione, {{altra, commesseManutenzione::TipoCommessaManutenzione.leggiVersione(*stazione, QVariant(altra))}});
    f->Commesse().setValue(0, "da_lanciare", true);
    // The user confirms both commands, so the refusal comes from the version comparison and not
    // from the answer. The count of 3 afterwards shows that nothing was deleted.
    risposte().push(Dlg::Si);
    EXPECT_THROW(f->LanciaCommesse(), ERecordModificato);
    risposte().push(Dlg::Si);
    EXPECT_THROW(f->EliminaCommesse(), ERecordModificato);
    EXPECT_EQ(numeroCommesse(), 3);

    // Reading the list again brings in the current versions, without which the later commands
    // could be refused as well.
    f->CaricaCommessePianificate();
    // Moving the second start from +7 to +8 keeps it between its neighbours at 0 and +14, so index
    // 1 still means the same job order once the list is read again.
    f->Commesse().setValue(1, "data_avvio_previsto", QDateTime(inizio.addDays(8), QTime(9, 0)));
    f->Salva();
    // Marked after Salva, because saving reads the list again and the launch needs the version
    // that the save produced.
    f->Commesse().setValue(1, "da_lanciare", true);
    risposte().push(Dlg::Si);
    f->LanciaCommesse();
    EXPECT_TRUE(f->Commesse().at(1, "commessa_lanciata").asBoolean());
}

TEST_F(FinestraPianificazioneManutenzioniTest, EliminaLaFocalizzataSoloSeConfermato) {
    f->PianificaCommesse();
    // Deletion acts on the grid's current row, not on the da_lanciare marks that launching uses.
    f->gridCommesse->impostaRigaCorrente(1);
    // Kept before the deletion, since afterwards index 1 refers to another job order.
    const QString codice = f->Commesse().at(1, "codice_commessa").asString();
    risposte().push(Dlg::No);
    f->EliminaCommesse();
    EXPECT_EQ(ultimoMessaggio(), "Vuoi eliminare la commessa n°:" + codice);
    EXPECT_EQ(numeroCommesse(), 3);
    risposte().push(Dlg::Si);
    f->EliminaCommesse();
    EXPECT_EQ(numeroCommesse(), 2);
    EXPECT_EQ(f->Commesse().rowCount(), 2);
}

TEST_F(FinestraPianificazioneManutenzioniTest, SalvaResponsabileConEmail) {
    db().execScript("INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, email) VALUES"
                    "  (1, 'Rossi', 'Mario', 'mario@example.com'), (2, 'Bianchi', 'Anna', NULL);");
    f->PianificaCommesse();
    const QDateTime nuovo(inizio.addDays(1), QTime(9, 0));
    f->Commesse().setValue(0, "data_avvio_previsto", nuovo);
    f->Commesse().setValue(0, "id_operatore", 1);
    f->Salva();
    // Matches operator and start date in the same row, so the count is 1 only if both edits were
    // stored together on one job order.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE id_operatore = 1 AND data_avvio_previsto = :d",
                               {{"d", nuovo}}),
              1);
    // Operator 2 exists but has a NULL email, which must count as having none.
    EXPECT_FALSE(pianificazioneManutenzioni::ResponsabileConEmail(db(), 2));
    EXPECT_TRUE(pianificazioneManutenzioni::ResponsabileConEmail(db(), 1));
}

TEST_F(FinestraPianificazioneManutenzioniTest, DisponibilitaDelRicambioPerCommessa) {
    f->PianificaCommesse();
    f->gridCommesse->impostaRigaCorrente(0);
    f->lbComponenti->clearSelection();
    // Clearing the selection does not clear the current row of a QListWidget, so both are reset to
    // reach the case where no article is chosen.
    f->lbComponenti->setCurrentRow(-1);
    f->VisualizzaDati();
    EXPECT_EQ(ultimoMessaggio(), "Scegliere un articolo prima di visualizzare i dati");
    ASSERT_EQ(f->lbComponenti->count(), 1);
    f->lbComponenti->setCurrentRow(0);
    f->VisualizzaDati();
    ASSERT_EQ(f->Disponibilita().rowCount(), 1);
    EXPECT_EQ(f->Disponibilita().at(0, "ref").asString(), "Impegno Per Commessa");
    // The 2 is the quantity of A on phase 10 of the bill. It is not doubled, although the job
    // order covers both machines.
    EXPECT_EQ(f->Disponibilita().at(0, "impegno").asDecimal(), Decimal(2));
    EXPECT_EQ(f->Disponibilita().at(0, "riferimento").asString(), f->Commesse().at(0, "codice_commessa").asString());
}

TEST_F(FinestraPianificazioneManutenzioniTest, CreazioneManualeControllaIlGiornoPrimaDellaDomanda) {
    f->PianificaCommesse();
    // 90 is the id_distinta seeded for MAN01. The dialog has the window as parent but lives on the
    // stack, so it is destroyed at the end of the test, before TearDown deletes the window.
    TFormInserimentoManualeCommesseManutenzione d(90, f);
    d.editData->setDate(inizio);
    // No answer is queued, because the day is checked before the confirmation is asked. inizio
    // already holds the first planned job order, so the single request is the refusal and the
    // count stays at 3.
    EXPECT_FALSE(d.Crea());
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(ultimoMessaggio(), "Commessa già creata in data " + inizio.toString("dd/MM/yyyy"));
    EXPECT_EQ(numeroCommesse(), 3);
    risposte().azzera();
    // A day of a later year that no weekly job order of the period can fall on.
    const QDate anno(inizio.year() + 2, 1, 2);
    d.editData->setDate(anno);
    risposte().push(Dlg::Si);
    EXPECT_TRUE(d.Crea());
    // data_avvio_previsto also holds a time, so it is cast to a date before being compared with
    // the chosen day.
    const RowSet r = db().query("SELECT codice_commessa, data_avvio_previsto, quantita_totale FROM commesse"
                                " WHERE CAST(data_avvio_previsto AS date) = :d",
                                {{"d", anno}});
    ASSERT_EQ(r.rowCount(), 1);
    // The code starts with the year of the planned day, not with the year in which the job order
    // is created.
    EXPECT_TRUE(r.at(0, "codice_commessa").asString().startsWith(QString::number(anno.year())));
}

TEST_F(FinestraPianificazioneManutenzioniTest, StampaCommessePianificate) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/Commesse_Pianificate.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    // The print takes its layout from report_standard, so the template is copied from the reports
    // folder into the table first.
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('Commesse_Pianificate', :corpo)",
              {{"corpo", modello.readAll()}});
    f->PianificaCommesse();
    f->gridCommesse->impostaRigaCorrente(0);
    QTemporaryDir cartella;
    const QString pdf = cartella.filePath("commesse.pdf");
    // The file dialog is answered from the same queue as the questions, here with the path where
    // the PDF goes.
    risposte().push(pdf);
    f->StampaCommessePianificate();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Tutte le Aree"));
    EXPECT_TRUE(testo.contains("Fresa"));
    // The current row is 0, so finding the code of row 2 shows that the whole list is printed and
    // not just the focused job order.
    EXPECT_TRUE(testo.contains(f->Commesse().at(2, "codice_commessa").asString())) << testo.toStdString();
}

TEST_F(FinestraPianificazioneManutenzioniTest, StampeBolleEPickingDellaCommessaLanciata) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/picking_card_e_staccati_manutenzione.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body)"
              " VALUES ('picking_card_e_staccati_manutenzione', :corpo)",
              {{"corpo", modello.readAll()}});
    f->PianificaCommesse();
    f->Commesse().setValue(0, "da_lanciare", true);
    risposte().push(Dlg::Si);
    // The job order is launched first, since the prints below are those of a launched one.
    f->LanciaCommesse();
    f->gridCommesse->impostaRigaCorrente(0);
    QTemporaryDir cartella;
    struct Caso { bool picking, bolle; };
    // Each part is printed alone and then both together. Every expected text belongs to one part,
    // so the checks catch a missing part as well as one printed without being asked for.
    for (const Caso& c : {Caso{true, false}, Caso{false, true}, Caso{true, true}}) {
        // The flags become 1 or 0 in the name, giving stampa10.pdf, stampa01.pdf and stampa11.pdf.
        // Separate names keep the existence check from being met by the file of an earlier pass.
        const QString pdf = cartella.filePath(QString("stampa%1%2.pdf").arg(c.picking).arg(c.bolle));
        risposte().push(pdf);
        f->StampaBolleEPicking(c.picking, c.bolle);
        ASSERT_TRUE(QFile::exists(pdf));
        const QString testo = testoPdf(pdf);
        EXPECT_EQ(testo.contains("PICKING CARD MANUTENZIONE"), c.picking) << testo.toStdString();
        EXPECT_EQ(testo.contains("STACCATI MANUTENZIONE"), c.bolle) << testo.toStdString();
        EXPECT_EQ(testo.contains("Olio"), c.picking) << testo.toStdString();
        EXPECT_EQ(testo.contains("- Tornio"), c.bolle) << testo.toStdString();
    }
}

TEST_F(FinestraPianificazioneManutenzioniTest, StampeRicambiPerFornitoreEPerCommessa) {
    for (const char* nome : {"Ricambi_x_Fornitore", "Ricambi_x_commessa"}) {
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome;
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:n, :corpo)",
                  {{"n", QString(nome)}, {"corpo", modello.readAll()}});
    }
    // Links article A to a supplier, so that the report by supplier has a name to print the spare
    // part under.
    db().execScript("INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
                    "  VALUES ('F1', 'Ricambi Srl', true, true);"
                    "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_marca)"
                    "  VALUES ('A', 'F1', 'ND');");
    f->PianificaCommesse();
    ASSERT_GT(f->Commesse().rowCount(), 0);
    f->gridCommesse->impostaRigaCorrente(0);
    QTemporaryDir cartella;
    const QString fornitore = cartella.filePath("fornitore.pdf");
    risposte().push(fornitore);
    f->StampaRicambiFornitore();
    ASSERT_TRUE(QFile::exists(fornitore));
    const QString testoFornitore = testoPdf(fornitore);
    for (const char* atteso : {"RICAMBI PER FORNITORE", "Ricambi Srl", "Olio"})
        EXPECT_TRUE(testoFornitore.contains(atteso)) << atteso << "\n" << testoFornitore.toStdString();

    const QString commessa = cartella.filePath("commessa.pdf");
    risposte().push(commessa);
    f->StampaRicambiCommessa();
    ASSERT_TRUE(QFile::exists(commessa));
    const QString testoCommessa = testoPdf(commessa);
    // One job order serves both machines, so their codes are expected joined in a single text,
    // M1,M2.
    for (const char* atteso : {"RICAMBI PER COMMESSA", "M1,M2", "Olio"})
        EXPECT_TRUE(testoCommessa.contains(atteso)) << atteso << "\n" << testoCommessa.toStdString();
    EXPECT_TRUE(testoCommessa.contains(f->Commesse().at(0, "codice_commessa").asString())) << testoCommessa.toStdString();
}
