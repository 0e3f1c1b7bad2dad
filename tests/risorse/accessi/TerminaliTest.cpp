/*
 * Checks the terminals window against a test database, from typed edits to stored rows. Message
 * boxes and prompts are answered from a queue filled beforehand, and the questions asked are
 * recorded, so an empty record means that nothing complained. The dialog that talks to the device
 * is replaced by a function that logs its arguments and returns a chosen result. One test puts the
 * real dialog back and runs it against a simulated terminal, and the last one prints the terminal
 * sheet and reads the text of the PDF.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "db/Errors.h"
#include "risorse/RegistrazioniRisorse.h"
#include "risorse/accessi/TFormTerminali.h"
#include "risorse/accessi/Terminali.h"
#include "risorse/accessi/TFormConfermaProgrammazioneTerminaleAccessi.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include "support/SimulatoreTerminale.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Area A1 with one rule of group 1; terminal 2 is the programming terminal,
// 5 an access terminal of A1 (nature 3), 7 a plain one.
class TerminaliTest : public DbTest {
protected:
    // The rows must be in place before the window is created. The original dialog function is kept
    // in dialogo before it is replaced, so that one test can restore it.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('A1', 'Reparto uno'), ('A2', 'Reparto due');"
            "INSERT INTO natura_terminali VALUES (1, 'Presenze'), (3, 'Accessi');"
            "INSERT INTO tipologia_terminali_accessi VALUES (1, 'Ingresso'), (3, 'Transito');"
            "INSERT INTO gruppi_accessi (id_gruppo_accessi, descrizione_gruppo_accessi) VALUES (1, 'Operai');"
            "INSERT INTO policies_x_gruppi_accessi (id_regola_accessi, id_gruppo_accessi, codice_area,"
            "  giorni_settimana, attiva) VALUES (40, 1, 'A1', chr(160), true), (41, 1, 'A2', chr(255), true);"
            "INSERT INTO terminali (numero_terminale, descrizione_terminale, codice_area, indirizzo_ip,"
            "  natura_terminale, terminale_di_programmazione) VALUES"
            "  (2, 'Portineria', 'A2', '127.0.0.1', 1, true), (5, 'Ingresso', 'A1', '127.0.0.1', 3, false),"
            "  (7, 'Mensa', NULL, NULL, NULL, false);");
        f = new TFormTerminali(nullptr);
        dialogo = f->EseguiComando;
        // Logs one command as number:id:p1:p2:autoConferma. For example "5:6:Benvenuti::1" is
        // terminal 5, command 6, the text as first parameter, an empty second one and automatic
        // confirmation on.
        f->EseguiComando = [this](int numero, int id, const QString& p1, const QString& p2, bool autoConferma) {
            comandi << QString("%1:%2:%3:%4:%5").arg(numero).arg(id).arg(p1, p2).arg(autoConferma);
            return esito;
        };
        f->show();
    }
    // The window goes first, while the registry and the database it works with still exist.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Checks the record after moving, so that a test cannot go on editing the wrong terminal when
    // the move did not happen.
    void apri(int numero) {
        f->PosizionaSuRecord("numero_terminale", numero);
        ASSERT_EQ(terminali::numero(f->Terminale()), QString::number(numero));
    }
    // Lists every flagged terminal instead of reading one, so two flags left set would show as
    // "2,5" and fail the comparison.
    QString flaggati() {
        return db().scalar<QString>("SELECT string_agg(numero_terminale::text, ',' ORDER BY numero_terminale)"
                                    " FROM terminali WHERE terminale_di_programmazione");
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }

    QPointer<TFormTerminali> f;
    QStringList comandi;
    // By default the replaced dialog reports a command that was not carried out; a test sets
    // Accepted to simulate success.
    int esito = QDialog::Rejected;
    // The terminal command dialog, which the tests above replace.
    std::function<int(int, int, const QString&, const QString&, bool)> dialogo;
};

}  // namespace

// Terminal 2 starts with the flag. Saving 5 with the box ticked must also clear it on 2, which is
// why the expected list is exactly "5".
TEST_F(TerminaliTest, UnSoloTerminaleDiProgrammazione) {
    apri(5);
    f->cbTerminaleDiProgrammazione->setChecked(true);
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(flaggati(), "5");

    // Saving a terminal without the flag leaves the flagged one alone.
    apri(7);
    // The typed text gives the save a real change to write; without one the check on the flag
    // would prove little.
    QTest::keyClicks(f->editDescrizioneTerminale, " nord");
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(flaggati(), "5");
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_terminale FROM terminali WHERE numero_terminale = 7"),
              "Mensa nord");
}

// Only the number is typed, so the other values checked here are the defaults a new record gets.
// The number can be edited while inserting and is locked again once the record is saved.
TEST_F(TerminaliTest, NuovoTerminaleIntattoSiSalva) {
    apri(7);
    EXPECT_TRUE(f->editNumeroTerminale->isReadOnly());
    f->actNuovo->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->windowTitle(), "Nuovo Terminale");
    EXPECT_FALSE(f->editNumeroTerminale->isReadOnly());
    EXPECT_FALSE(f->cbBloccaSeBufferPieno->isChecked());
    QTest::keyClicks(f->editNumeroTerminale, "9");
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    const RowSet t = db().query("SELECT * FROM terminali WHERE numero_terminale = 9");
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_FALSE(t.at(0, "blocca_se_buffer_pieno").asBoolean());
    EXPECT_FALSE(t.at(0, "terminale_di_programmazione").asBoolean());
    EXPECT_EQ(t.at(0, "output_mode").asInteger(), 0);
    EXPECT_EQ(t.at(0, "second_time_message").asInteger(), 3);
    EXPECT_EQ(flaggati(), "2");
    EXPECT_TRUE(f->editNumeroTerminale->isReadOnly());
    EXPECT_EQ(f->windowTitle(), "Terminale N°: 9 - ");

    // A number already used is refused by the database and nothing is written.
    f->actNuovo->trigger();
    QTest::keyClicks(f->editNumeroTerminale, "5");
    // Forgets earlier requests, so the single one counted below is the refusal of this save.
    risposte().azzera();
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    // Three terminals from the fixture plus number 9; the refused 5 adds none.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM terminali"), 4);
    EXPECT_TRUE(f->DatiModificati());
}

// The panels follow the nature and the type shown in the combos, before anything is saved.
// Terminal 5 lists rule 40 alone because rule 41 belongs to area A2.
TEST_F(TerminaliTest, RiquadriPerNaturaETipo) {
    apri(5);
    EXPECT_TRUE(f->gbTerminaleAccessi->isVisible());
    EXPECT_TRUE(f->gbRegole->isVisible());
    EXPECT_FALSE(f->gbAreaProvenienza->isVisible());
    ASSERT_EQ(f->Regole().rowCount(), 1);
    EXPECT_EQ(f->Regole().at(0, "id_regola_accessi").asInteger(), 40);
    EXPECT_EQ(f->windowTitle(), "Terminale N°: 5 - Ingresso");
    EXPECT_EQ(f->editNomeArea->text(), "Reparto uno");

    f->comboTipoTerminaleAccessi->setCurrentIndex(f->comboTipoTerminaleAccessi->findText("3"));
    EXPECT_TRUE(f->gbAreaProvenienza->isVisible());
    // Going back to nature 1 hides the access panels even though the access type chosen above is
    // still 3.
    f->comboNaturaTerminale->setCurrentIndex(f->comboNaturaTerminale->findText("1"));
    EXPECT_FALSE(f->gbTerminaleAccessi->isVisible());
    EXPECT_FALSE(f->gbRegole->isVisible());
    EXPECT_EQ(f->editDescrizioneNatura->text(), "Presenze");
    EXPECT_EQ(f->Stato(), fgInEdit);

    // Drops the pending edits before moving; otherwise the window would ask whether to apply them.
    f->AnnullaModifiche();
    apri(7);
    EXPECT_FALSE(f->gbTerminaleAccessi->isVisible());
}

// Answers are taken from the queue in the order they were pushed, so each push must come just
// before the call that asks. Of the six calls three reach the dialog: command 3, command 13, and
// command 6 with its text.
TEST_F(TerminaliTest, ComandiVersoIlDialogo) {
    apri(5);
    f->Programma();
    f->Sirene();
    // An empty text, a cancelled box and an unchanged number send nothing.
    risposte().push(QString(""));
    f->Testo();
    risposte().push(QVariant());
    f->Testo();
    risposte().push(QString("Benvenuti"));
    f->Testo();
    // 5 is the number the terminal already has, so no command goes out.
    risposte().push(QString("5"));
    f->CambiaNumeroTerminale();
    EXPECT_EQ(comandi, (QStringList{"5:3:::1", "5:13:::1", "5:6:Benvenuti::1"}));

    // Unsaved changes: "Annulla" stops before the dialog, "Si" saves first.
    QTest::keyClicks(f->editDescrizioneTerminale, "!");
    comandi.clear();
    risposte().azzera();
    risposte().push(Dlg::Annulla);
    f->Programma();
    EXPECT_TRUE(comandi.isEmpty());
    EXPECT_EQ(risposte().richieste().last().testo, "Applicare le modifiche?");
    // With "Si" the same call does both things in order: the description is stored, then the
    // command is sent.
    risposte().push(Dlg::Si);
    f->Programma();
    EXPECT_EQ(comandi, QStringList{"5:3:::1"});
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_terminale FROM terminali WHERE numero_terminale = 5"),
              "Ingresso!");
}

// The stored number may change only after the device has accepted its new one; otherwise the
// database would address a terminal that still answers to the old number. With the dialog
// rejected, 26 must not appear in the table.
TEST_F(TerminaliTest, CambiaNumeroSoloDopoOk) {
    apri(5);
    risposte().push(QString("26"));
    f->CambiaNumeroTerminale();
    // The two 26 are different things: the first is the command, the second the new number passed
    // as its parameter. Automatic confirmation is off here, unlike the other commands.
    EXPECT_EQ(comandi, QStringList{"5:26:26::0"});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM terminali WHERE numero_terminale = 26"), 0);

    esito = QDialog::Accepted;
    risposte().push(QString("26"));
    f->CambiaNumeroTerminale();
    // The two requests are the two prompts for the number, so no error message was added to them.
    ASSERT_EQ(risposte().richieste().size(), 2) << ultimoMessaggio().toStdString();
    // One row for the two numbers together shows that the terminal was renumbered, not copied.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM terminali WHERE numero_terminale IN (5, 26)"), 1);
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_terminale FROM terminali WHERE numero_terminale = 26"),
              "Ingresso");
    EXPECT_EQ(f->windowTitle(), "Terminale N°: 26 - Ingresso");
    EXPECT_FALSE(f->DatiModificati());

    // A number another terminal has: refused before the device is told.
    comandi.clear();
    risposte().push(QString("7"));
    f->actCambiaNumeroTerminale->trigger();
    EXPECT_TRUE(comandi.isEmpty());
    EXPECT_TRUE(ultimoMessaggio().startsWith("Il numero 7 è già del terminale")) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM terminali WHERE numero_terminale IN (7, 26)"), 2);

    // Not a number: refused, nothing sent.
    comandi.clear();
    risposte().push(QString("abc"));
    f->actCambiaNumeroTerminale->trigger();
    EXPECT_TRUE(comandi.isEmpty());
    EXPECT_EQ(ultimoMessaggio(), "Errore: Inserire un Numero Terminale valido");
}

// A refused question leaves the row in place; once it is confirmed the row goes and the window
// returns to its initial state with no record open.
TEST_F(TerminaliTest, EliminaSoloDopoSi) {
    apri(7);
    risposte().push(Dlg::No);
    f->actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM terminali WHERE numero_terminale = 7"), 1);
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM terminali WHERE numero_terminale = 7"), 0);
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(TerminaliTest, RegistrataNelRegistroFinestre) {
    registraFinestreRisorse();
    EXPECT_TRUE(registroFinestre().haFinestra("TFormTerminali"));
    EXPECT_TRUE(registroFinestre().haFinestra("TFormWizardRegoleAccessi"));
}

// Runs the whole path with the real dialog: prompt, confirmation window, frame on the socket, then
// the change in the database.
TEST_F(TerminaliTest, CambiaNumeroConfermatoDalTerminale) {
    SimulatoreTerminale terminale(5);
    terminale.avvia();
    QFile ini(md().PercorsoEseguibile + "Kanvatra.INI");
    ASSERT_TRUE(ini.open(QIODevice::Append));
    // The simulator listens on a port known only after it starts, so it is appended to the
    // settings file. The file is closed before the command runs, so that the text is on disk when
    // it is read.
    ini.write(QString("\r\n[TERMINALI ACCESSI]\r\nPorta=%1\r\n").arg(terminale.porta()).toUtf8());
    ini.close();
    f->EseguiComando = dialogo;
    apri(5);
    risposte().push(QString("26"));
    // The modal window blocks the call that opens it, so the click on its confirm button is handed
    // over as a second function.
    conFinestraModale<TFormConfermaProgrammazioneTerminaleAccessi>(
        [this] { f->CambiaNumeroTerminale(); },
        [](TFormConfermaProgrammazioneTerminaleAccessi* d) { d->btnConferma->click(); });
    ASSERT_EQ(terminale.frames().size(), 1);
    EXPECT_EQ(terminale.frames().first().comando, 26);
    // The frame is addressed to 5, the number the device still has when it is told to become 26.
    EXPECT_EQ(terminale.frames().first().terminale, 5);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM terminali WHERE numero_terminale = 26"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM terminali WHERE numero_terminale = 5"), 0);
}

// Stores the report template in the database, where printing looks for it, and answers the preview
// request with a file path so that the PDF can be read back.
TEST_F(TerminaliTest, SchedaDelTerminaleConLeRegoleDellArea) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/terminali.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('terminali', :corpo)",
              {{"corpo", modello.readAll()}});
    apri(5);
    const QString pdf = cartellaTemporanea() + "/terminale.pdf";
    risposte().azzera();
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
    const QString testo = testoPdf(pdf);
    // "10100000" is the weekday mask 160 of rule 40 written in bits: 128 + 32, that is Monday and
    // Wednesday.
    for (const char* atteso : {"Terminale 5 - Ingresso", "Area: A1 - Reparto uno", "Natura: Accessi", "40",
                               "10100000", "USER:"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
}
