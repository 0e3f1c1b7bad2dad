/*
 * Drives the maintenance job order window as a user would, triggering its actions and buttons,
 * then checks the database rows, the enabled buttons and the messages shown. The fixture seeds one
 * maintenance, opens the window through the registry and clears the recorded dialogs before each
 * test. Answers to questions and file prompts go into risposte() before the action that asks for
 * them, and the last request there gives the message to check. Prints need their template stored
 * first with modello(), then stampa() returns the text of the PDF. The last test writes through a
 * second connection to make the window's copy out of date.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "maintenance/RegistrazioniManutenzione.h"
#include "maintenance/commesse/CommesseManutenzione.h"
#include "maintenance/commesse/StampeCommessaManutenzione.h"
#include "maintenance/commesse/TFormCommesseManutenzione.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QFile>
#include <QTemporaryDir>
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// The maintenance "MAN01" on M1 (phases of 60 and 30 minutes, spare part A)
// with operator 1 responsible.
class FinestraCommesseManutenzioneTest : public DbTest {
protected:
    // The two revisions differ on purpose: revision 0 (id 90) has no phases and cannot be
    // launched, while revision 1 (id 91) has phases 10 and 20 and the spare part. Adding a phase
    // to revision 0 would break the test of refused launches.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
            "  ('M1', 'Tornio');"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, email) VALUES"
            "  (1, 'Rossi', 'Mario', 'mario@example.com');"
            "INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale, data_inizio)"
            "  VALUES (1, 'RESPMAN', '2020-01-01');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, fittizio,"
            "  magazzino_destinazione) VALUES"
            "  ('MAN01', 'Lubrificazione mensile', 'MAN', true, NULL), ('A', 'Olio', NULL, false, 'MANUT');"
            "INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica,"
            "  codice_unita_misura, valore, id_operatore) VALUES ('MAN01', 'M1', 'MES', 1, 1);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (90, 'MAN01', 0), (91, 'MAN01', 1);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, quantita) VALUES"
            "  (91, 10, 'MAN', 60), (91, 20, 'MAN', 30);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita) VALUES"
            "  (91, 10, 'A', 2);");
        // The registry opens windows by name, so the registrations have to come before apri().
        registraFinestreManutenzione();
        f = qobject_cast<TFormCommesseManutenzione*>(registroFinestre().apri("TFormCommesseManutenzione", nullptr));
        // A failed assertion here ends SetUp and the test body is skipped, but TearDown still
        // runs; that is why it checks the pointer.
        ASSERT_TRUE(f);
        // Requests recorded while the window opened are dropped, so a test that expects no dialog
        // sees just its own.
        risposte().azzera();
    }
    // The window goes first, while the database is still there, and the base teardown last. The
    // modified flag is cleared because some tests end with edits that were refused or never saved.
    void TearDown() override {
        if (f) {
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Stores a report template under its file name without extension, the name the prints look it
    // up by. The local file hides the window pointer of the same name. A failed assertion leaves
    // this helper alone: the calling test goes on without the template.
    void modello(const char* nome) {
        QFile f(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:n, :corpo)",
                  {{"n", QString(nome)}, {"corpo", f.readAll()}});
    }
    // The PDF path is queued before the trigger because the print asks for it while it runs. When
    // no file was written the result is empty, which would also satisfy a check that some text is
    // absent, so pair such a check with one for text that must be there.
    QString stampa(QAction* voce) {
        const QString pdf = cartella_.filePath(voce->text() + ".pdf");
        risposte().push(pdf);
        voce->trigger();
        return QFile::exists(pdf) ? testoPdf(pdf) : QString();
    }
    // Deleted with the fixture object, so the PDFs of one test are not found by the next.
    QTemporaryDir cartella_;
    // Empty when nothing was asked or shown; otherwise the text of the latest request, be it a
    // question or a plain message.
    QString ultimoMessaggio() {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    QPointer<TFormCommesseManutenzione> f;
};

}  // namespace

// One job order goes through its whole life, and each stage starts from the state the previous one
// left, so the blocks cannot be reordered.
TEST_F(FinestraCommesseManutenzioneTest, DallaCreazioneAllaChiusuraERiapertura) {
    f->actNuovo->trigger();
    f->lkArticolo->setCurrentIndex(f->lkArticolo->findData("MAN01"));
    // The newest revision is proposed.
    EXPECT_EQ(f->cbRevisione->currentText(), "1");
    f->editAvvioPrevisto->setDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    f->actSalva->trigger();
    // No dialog at all means the save was accepted. It is an assertion because everything below
    // needs the saved code.
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    const QString codice = f->CodiceCaricato();
    // The expected prefix is the year of today, not that of the planned start entered above.
    EXPECT_TRUE(codice.startsWith(QString::number(QDate::currentDate().year()))) << codice.toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT revisione_articolo FROM commesse WHERE codice_commessa = :c", {{"c", codice}}), 1);
    // The planned start is not an actual start: that column stays null after the save.
    EXPECT_TRUE(db().scalarValue("SELECT data_avvio FROM commesse WHERE codice_commessa = :c", {{"c", codice}}).isNull());
    EXPECT_FALSE(f->btnChiudiCommessa->isEnabled());
    EXPECT_TRUE(f->btnLancio->isEnabled());

    risposte().push(Dlg::Si);
    f->btnLancio->trigger();
    // One ticket for each phase of revision 1, 10 and 20.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", {{"c", codice}}), 2);
    // The launched job order no longer belongs to the list shown before, so the window switches
    // list and still keeps the same job order loaded.
    EXPECT_EQ(f->cbTipologia->currentText(), "Commesse Lanciate");
    EXPECT_EQ(f->CodiceCaricato(), codice);
    EXPECT_TRUE(f->btnChiudiCommessa->isEnabled());
    EXPECT_FALSE(f->btnLancio->isEnabled());

    f->btnCaricaDistinta->click();
    EXPECT_EQ(ultimoMessaggio(), "Distinta Prelevata ");
    // The single row is spare part A, the one component of revision 1.
    ASSERT_EQ(f->Materiali().rowCount(), 1);

    // Close: the question, then the consumption; the registry shows it closed.
    risposte().push(Dlg::Si);
    f->btnChiudiCommessa->trigger();
    EXPECT_TRUE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = :c", {{"c", codice}}));
    // The one material row became one stock movement with this reason code; reopening below must
    // take it away again.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE codice_causale = '805'"), 1);
    EXPECT_EQ(f->windowTitle(), "Commessa n° " + codice + " Chiusa");
    EXPECT_EQ(f->cbTipologia->currentText(), "Commesse Chiuse");
    EXPECT_TRUE(f->btnApriCommessa->isEnabled());
    // The closed view shows what was consumed.
    ASSERT_EQ(f->Materiali().rowCount(), 1);
    // The 2 is the quantity of A that revision 1 asks for at phase 10.
    EXPECT_EQ(f->Materiali().at(0, "quantita_movimento").asDecimal().toString(), "2");

    // Answering no must leave the job order closed; the yes that follows clears the flag and
    // removes the consumption.
    risposte().push(Dlg::No);
    f->btnApriCommessa->trigger();
    EXPECT_TRUE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = :c", {{"c", codice}}));
    risposte().push(Dlg::Si);
    f->btnApriCommessa->trigger();
    EXPECT_FALSE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = :c", {{"c", codice}}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE codice_causale = '805'"), 0);
}

// Each refusal is provoked by one missing condition, which is then supplied so that the next check
// is reached.
TEST_F(FinestraCommesseManutenzioneTest, RifiutiDiLancioEdEliminazione) {
    f->actNuovo->trigger();
    f->editDescrizioneCommessa->setText("Intervento");
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Indicare il Codice Articolo");
    f->lkArticolo->setCurrentIndex(f->lkArticolo->findData("MAN01"));
    f->actSalva->trigger();
    const QString codice = f->CodiceCaricato();
    risposte().azzera();
    // The job order was saved without a planned start, so the launch stops at the date.
    f->btnLancio->trigger();
    EXPECT_EQ(ultimoMessaggio(), commesseManutenzione::ErroreDataAvvio);
    // Revision 0 has no phases. The planned start is filled in as well, otherwise the date check
    // would answer first. Neither edit is saved by the test, so the launch has to work on what the
    // window holds.
    f->cbRevisione->setCurrentIndex(f->cbRevisione->findData(0));
    f->editAvvioPrevisto->setDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    f->btnLancio->trigger();
    EXPECT_EQ(ultimoMessaggio(), commesseManutenzione::ErroreNessunaFase);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro"), 0);

    // A stock movement on the job order blocks its deletion even after the user has confirmed it.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
              " codice_commessa, fase) VALUES ('A', 'WP01', 1, :c, 10)",
              {{"c", codice}});
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), commesseManutenzione::ErroreMovimentiProduzione);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_commessa = :c", {{"c", codice}}), 1);
    // With the movement gone the same deletion passes, which shows that it was the only obstacle.
    db().exec("DELETE FROM movimenti_magazzino");
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_commessa = :c", {{"c", codice}}), 0);
}

TEST_F(FinestraCommesseManutenzioneTest, StampeFoglioInterventoEPickingCard) {
    for (const char* m : {"scheda_intervento_manutenzione", "picking_card_e_bolle_lavoro"}) modello(m);
    // Inserted directly with a fixed code, so that the code can be looked for in the printed text.
    db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
              " data_avvio_previsto) VALUES ('C1', 'MAN01', 1, 1, '2026-03-02 08:00')");
    // The launch takes the row version read just before it. The window opens the job order
    // afterwards and so loads it already launched.
    commesseManutenzione::lancia(db(), "C1", commesseManutenzione::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C1")));
    f->ApriPerModifica({"C1"});
    const QString foglio = stampa(f->actStampaFoglioIntervento);
    for (const char* atteso : {"SCHEDA INTERVENTO MANUTENZIONE", "C1", "- Tornio", "mensile", "Rossi Mario"})
        EXPECT_TRUE(foglio.contains(atteso)) << atteso << "\n" << foglio.toStdString();

    const QString picking = stampa(f->actStampaPickingCard);
    for (const char* atteso : {"PICKING CARD", "Olio", "BOLLE DI LAVORO"})
        EXPECT_TRUE(picking.contains(atteso)) << atteso << "\n" << picking.toStdString();
    // The update has no condition because the fixture holds a single link row. The job order is
    // opened again so that the window reads the new flag.
    db().exec("UPDATE manutenzioni_x_risorse_tecnologiche SET manutenzione_straordinaria = true");
    f->ApriPerModifica({"C1"});
    // The same action gives the same file name, so this PDF replaces the previous one; an old file
    // left in place would still contain the picking card and fail the check.
    const QString straordinaria = stampa(f->actStampaPickingCard);
    EXPECT_FALSE(straordinaria.contains("PICKING CARD")) << straordinaria.toStdString();
    EXPECT_TRUE(straordinaria.contains("BOLLE DI LAVORO")) << straordinaria.toStdString();
}

// The prints get the tickets' work records with their operators and the
// responsible list; "Dati Manutenzione" shows each ticket's work under it.
TEST_F(FinestraCommesseManutenzioneTest, StampeConLavorazioniEResponsabili) {
    modello("gestione_commessa_manutenzione");
    db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
              " data_avvio_previsto) VALUES ('C1', 'MAN01', 1, 1, '2026-03-02 08:00')");
    commesseManutenzione::lancia(db(), "C1", commesseManutenzione::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C1")));
    // The ticket code is assigned by the launch, so the work record finds it by job order and
    // phase. The machine is linked beside the two operators to show that it does not end up among
    // their names.
    db().execScript(
        "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES (2, 'Bianchi', 'Luca');"
        "INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
        "  SELECT 70, codice_bolla_lavoro, '2026-03-02 08:00', '2026-03-02 09:30' FROM bolle_di_lavoro"
        "   WHERE codice_commessa = 'C1' AND fase = 10;"
        "INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (70, 1), (70, 2);"
        "INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica) VALUES (70, 'M1');"
        "UPDATE commesse SET chiusa = true WHERE codice_commessa = 'C1';");
    const stampeCommessaManutenzione::Dataset d = stampeCommessaManutenzione::leggi(db(), "C1");
    ASSERT_EQ(d.lavorazioni.rowCount(), 1);
    EXPECT_EQ(d.lavorazioni.at(0, "id_lavorazione").asInteger(), 70);
    EXPECT_EQ(d.lavorazioni.at(0, "fase").asInteger(), 10);
    // Ordered by name and not by id: Bianchi is operator 2 and comes before Rossi, operator 1.
    EXPECT_EQ(d.lavorazioni.at(0, "operatori").asString(), "Bianchi Luca, Rossi Mario");
    // From 08:00 to 09:30 is 1.5 hours, counted once for the record; counted per operator it would
    // be 3.
    EXPECT_EQ(d.lavorazioni.at(0, "ore_lavorate").asDecimal(), Decimal("1.5"));
    // This set holds the responsible of the maintenance, so Bianchi is absent although he worked
    // on the ticket.
    ASSERT_EQ(d.operatori.rowCount(), 1);
    EXPECT_EQ(d.operatori.at(0, "cognome_nome").asString(), "Rossi Mario");

    f->ApriPerModifica({"C1"});
    ASSERT_TRUE(f->actStampaDatiManutenzione->isEnabled());
    const QString testo = stampa(f->actStampaDatiManutenzione);
    EXPECT_TRUE(testo.contains("Bianchi Luca, Rossi Mario")) << testo.toStdString();
}

// The window saves the job order twice in a row; then another station
// launches it, and the window's copy, read before the launch, does not save
// over it. Read again, the copy is not deleted, tickets and all, over a note
// another station wrote since.
TEST_F(FinestraCommesseManutenzioneTest, CopiaSuperataDaUnLancioAltroveRifiutata) {
    f->actNuovo->trigger();
    f->lkArticolo->setCurrentIndex(f->lkArticolo->findData("MAN01"));
    f->editAvvioPrevisto->setDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    f->actSalva->trigger();
    const QString codice = f->CodiceCaricato();
    f->editDescrizioneCommessa->setText("Prima");
    f->actSalva->trigger();
    // The second save passes only if the window took over the new row version after the first one.
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();

    {
        // The other station reads the version itself, so its launch is valid and the window's copy
        // becomes the old one.
        auto altra = altraConnessione();
        commesseManutenzione::lancia(*altra, codice,
                                     commesseManutenzione::TipoCommessaManutenzione.leggiVersione(*altra, QVariant(codice)));
    }
    f->editDescrizioneCommessa->setText("Dopo");
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    // The text of the first edit is still there, so the refused save wrote nothing.
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_commessa FROM commesse WHERE codice_commessa = :c",
                                   {{"c", codice}}),
              "Prima");
    // Given up and read again, the copy is the launched job order; another
    // station then writes a note on it: the copy's delete is refused.
    f->actAnnulla->trigger();
    ASSERT_EQ(f->CodiceCaricato(), codice);
    altraConnessione()->exec("UPDATE commesse SET note_commessa = 'altra' WHERE codice_commessa = :c", {{"c", codice}});
    // The refused save left the very same message; without clearing it the check after the
    // deletion could pass on the old one.
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_commessa = :c", {{"c", codice}}), 1);
    // The tickets are counted too, since a deletion refused halfway could have removed them before
    // the job order.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", {{"c", codice}}), 2);
}
