/*
 * Drives the feasibility request window through its real widgets and actions against a test
 * database. The fixture seeds an offer and opens the window through the registry. Each test then
 * fills fields, triggers an action and compares the window's state with what the tables hold.
 * Dialogs are answered and recorded by `risposte()`, so a refusal is read back as the last
 * message. Saving or deleting a request also changes the `fattibile` flag of offer rows, and
 * `fattibili()` makes that side effect visible after each step.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/report/LogoReport.h"
#include "db/Errors.h"
#include "sales/RegistrazioniVendite.h"
#include "sales/fattibilita/Fattibilita.h"
#include "sales/fattibilita/TFormFattibilitaProgetti.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace fattibilita {

namespace {

// Customer C1, operators 1 (Rossi Mario) and 2 (Bianchi Anna); offer 100 in
// revisions 0 and 1 with rows 1 and 2 each; the print's template stored.
class FinestraFattibilitaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The last insert crosses the two revisions inserted just before it with 1..2, so it has
        // to come after them. `fattibile` is not given a value, and the tests start from it being
        // false on all four rows.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C1', 'Alfa Srl', true);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES (1, 'Rossi', 'Mario'),"
            "  (2, 'Bianchi', 'Anna');"
            "INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto) VALUES (100, 0, 'C1'),"
            "  (100, 1, 'C1');"
            "INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, descrizione_riga)"
            "  SELECT o.id_offerta, o.revisione_offerta, r, 'Riga' FROM offerte_clienti o, generate_series(1, 2) r;");
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/Fattibilita_Progetti.fr3");
        // A fatal failure in SetUp keeps the test body from running, but TearDown still runs. `f`
        // is then null, and deleting a null pointer does nothing.
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('Fattibilita_Progetti', :corpo)",
                  {{"corpo", modello.readAll()}});
        // `crea` finds the window by its class name, so the registrations must come first.
        // `azzera` drops answers and messages left by an earlier test.
        registraFinestreVendite();
        risposte().azzera();
        f = qobject_cast<TFormFattibilitaProgetti*>(registroFinestre().crea("TFormFattibilitaProgetti", nullptr));
        ASSERT_TRUE(f);
    }
    void TearDown() override {
        // The window goes first, while the registry and the database it works with are still
        // there.
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Chooses the entry shown as `testo` in a combo, as the user does.
    static void scegli(QComboBox* c, const QString& testo) {
        const int i = c->findText(testo);
        // A fatal assertion leaves only this helper. The calling test goes on with the combo
        // unchanged.
        ASSERT_GE(i, 0) << testo.toStdString();
        c->setCurrentIndex(i);
        // Qt emits `activated` only for a choice made by the user, not for `setCurrentIndex`, so
        // it is emitted by hand to run the slots tied to a real choice.
        emit c->activated(i);
    }
    // The request for row 2 of offer 100 revision 1, as the offers window opens it.
    void richiestaDaOfferta() {
        // The values are offer, revision, row, product, date and customer. Only the request's
        // author is chosen here. The opinion's author stays empty so that a test can check the
        // refusal.
        f->ApriPerInserimento({100, 1, 2, "A1 - Staffa", QDate(2026, 12, 1), "C1"});
        ASSERT_EQ(f->Stato(), fgAfterInsert);
        scegli(f->lcbAutoreRichiesta, "Rossi Mario");
    }
    QString fattibili() {
        // One entry per row as revision/row:flag, so "0/2:1" means that row 2 of revision 0 is
        // feasible.
        return db().scalar<QString>(
            "SELECT string_agg(revisione_offerta || '/' || numero_riga || ':' || fattibile::int, ' '"
            " ORDER BY revisione_offerta, numero_riga) FROM offerte_clienti_righe");
    }
    QString ultimoMessaggio() const {
        // Empty when no dialog has appeared, so failure messages can stream it without a check.
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }

    // Becomes null by itself if the window is destroyed before TearDown, which avoids a second
    // delete.
    QPointer<TFormFattibilitaProgetti> f;
};

// A request from an offer row: refused without the opinion author (the window
// stays modified), then saved "BUONA" onto that row number in every
// revision, saved "NO" to clear it, and deleted.
TEST_F(FinestraFattibilitaTest, RichiestaDaRigaOffertaSalvataEdEliminata) {
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Fattibilità Progetti"));
    richiestaDaOfferta();
    EXPECT_TRUE(f->chkProvieneDaOfferta->isChecked());
    EXPECT_FALSE(f->chkProvieneDaOfferta->isEnabled());
    EXPECT_EQ(f->editIdOffertaProv->text(), "100");
    EXPECT_EQ(f->editRevOffertaProv->text(), "1");
    EXPECT_EQ(f->editRigaOffertaProv->text(), "2");
    EXPECT_EQ(f->editNomeProdotto->text(), "A1 - Staffa");
    EXPECT_EQ(f->lcbCommittente->currentText(), "Alfa Srl");

    scegli(f->cbFattibilita, "BUONA");
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Attenzione! Inserire l'Autore del parere tencico");
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM qualita_fattibilita_progetto"), 0);
    EXPECT_EQ(fattibili(), "0/1:0 0/2:0 1/1:0 1/2:0");

    scegli(f->lcbAutoreParere, "Bianchi Anna");
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(f->Stato(), fgIniziale);
    const int id = f->IdProgetto().toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(f->editIdProgetto->text(), QString::number(id));
    EXPECT_EQ(fattibili(), "0/1:0 0/2:1 1/1:0 1/2:1");
    // The registry beside the form is read without reopening the window, so the save itself must
    // have refreshed it.
    const RowSet& registro = f->FrameRegistroSpallaPrincipale->GetQueryRegistro();
    ASSERT_EQ(registro.rowCount(), 1);
    EXPECT_EQ(registro.at(0, "nome_soggetto").asString(), "Alfa Srl");
    EXPECT_EQ(registro.at(0, "fattibilita").asString(), "BUONA");

    scegli(f->cbFattibilita, "NO");
    EXPECT_TRUE(f->DatiModificati());
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(fattibili(), "0/1:0 0/2:0 1/1:0 1/2:0");

    // "ELEVATA" counts as feasible just like "BUONA". Setting the flags again gives the delete
    // below something to clear.
    scegli(f->cbFattibilita, "ELEVATA");
    f->actSalva->trigger();
    EXPECT_EQ(fattibili(), "0/1:0 0/2:1 1/1:0 1/2:1");
    f->actElimina->trigger();   // the base confirmation answers Si by default
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM qualita_fattibilita_progetto"), 0);
    EXPECT_EQ(fattibili(), "0/1:0 0/2:0 1/1:0 1/2:0");
    EXPECT_TRUE(f->Progetto().isEmpty());
    EXPECT_EQ(f->Stato(), fgIniziale);
}

// "&Nuovo" starts a standalone request; saved and reopened through the
// registry's ApriPerModifica it shows what was stored, and touches no offer row.
TEST_F(FinestraFattibilitaTest, NuovaRichiestaAutonoma) {
    // All flags start true, so a "NO" wrongly written to the offer rows would show as a 0.
    db().exec("UPDATE offerte_clienti_righe SET fattibile = true");
    f->actNuovo->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_FALSE(f->chkProvieneDaOfferta->isChecked());
    EXPECT_EQ(f->editIdOffertaProv->text(), "0");
    f->editNomeProdotto->setText("Nuovo banco prova");
    scegli(f->lcbCommittente, "Alfa Srl");
    scegli(f->lcbAutoreRichiesta, "Rossi Mario");
    scegli(f->lcbAutoreParere, "Bianchi Anna");
    scegli(f->cbFattibilita, "NO");
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    const QVariant id = f->IdProgetto();
    EXPECT_EQ(fattibili(), "0/1:1 0/2:1 1/1:1 1/2:1");

    // A second window shares no widgets with `f`, so what it shows can only come from the
    // database.
    TFormFattibilitaProgetti g;
    g.ApriPerModifica({id});
    EXPECT_EQ(g.editNomeProdotto->text(), "Nuovo banco prova");
    EXPECT_EQ(g.cbFattibilita->currentText(), "NO");
    EXPECT_EQ(g.lcbAutoreParere->currentText(), "Bianchi Anna");
    // Filling the widgets while loading must not count as an edit by the user.
    EXPECT_FALSE(g.DatiModificati());

    f->actElimina->trigger();
    EXPECT_EQ(fattibili(), "0/1:1 0/2:1 1/1:1 1/2:1");
}

// "Annulla" drops the edits of a stored request and a new request not saved.
TEST_F(FinestraFattibilitaTest, AnnullaRipristina) {
    richiestaDaOfferta();
    scegli(f->lcbAutoreParere, "Bianchi Anna");
    scegli(f->cbFattibilita, "BUONA");
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    const QVariant id = f->IdProgetto();
    scegli(f->cbFattibilita, "NO");
    f->editNomeProdotto->setText("Altro");
    f->actAnnulla->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgIniziale);
    // Cancelling goes back to the same stored request, not to an empty form.
    EXPECT_EQ(f->IdProgetto(), id);
    EXPECT_EQ(f->cbFattibilita->currentText(), "BUONA");
    EXPECT_EQ(f->editNomeProdotto->text(), "A1 - Staffa");

    f->actNuovo->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    f->editNomeProdotto->setText("Mai salvata");
    f->actAnnulla->trigger();
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_EQ(f->IdProgetto(), id);   // the registry's line again
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM qualita_fattibilita_progetto"), 1);
    EXPECT_EQ(fattibili(), "0/1:0 0/2:1 1/1:0 1/2:1");
}

// A delete that fails is shown (not swallowed) and changes nothing.
TEST_F(FinestraFattibilitaTest, ErroreDiEliminazioneMostrato) {
    richiestaDaOfferta();
    scegli(f->lcbAutoreParere, "Bianchi Anna");
    scegli(f->cbFattibilita, "BUONA");
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    // Changes the stored record behind the window's back, so it no longer matches the copy loaded
    // there and the delete is refused.
    db().exec("UPDATE qualita_fattibilita_progetto SET parere_tecnico = 'altrove'");
    // Clears the messages of the save, so the one checked below can only come from the delete.
    risposte().azzera();
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), ERecordModificato().messaggio());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM qualita_fattibilita_progetto"), 1);
    EXPECT_EQ(fattibili(), "0/1:0 0/2:1 1/1:0 1/2:1");
}

// "&Stampa": both pages in the preview, with operators, customer, opinion,
// the printing user and the two logos.
TEST_F(FinestraFattibilitaTest, StampaDellaRichiesta) {
    // Opening a file for writing does not create its folder.
    ASSERT_TRUE(QDir().mkpath(md().CartellaImmagini()));
    // The two sizes differ so that each logo can be recognised in the PDF by its dimensions alone.
    const std::pair<QString, QSize> loghi[] = {{logoReport::FileLogoAzienda, {37, 23}},
                                               {logoReport::FileLogoEnte, {21, 13}}};
    for (const auto& [file, misura] : loghi) {
        // Folder and file name are joined without a separator, so one of the two must already
        // carry it.
        QFile logo(md().CartellaImmagini() + file);
        ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
        QImage(misura, QImage::Format_RGB32).save(&logo, "BMP");
    }
    richiestaDaOfferta();
    scegli(f->lcbAutoreParere, "Bianchi Anna");
    scegli(f->cbFattibilita, "BUONA");
    f->memoParereTecnico->setPlainText("Fattibile con stampo nuovo");
    // Typed with a decimal comma, the cost is stored as 1234.5 and printed as "1.234,50".
    f->editCostoProgettazione->setText("1234,5");
    f->editTempiStudio->setText("12");
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    // Saved again as read back from the database.
    scegli(f->cbFattibilita, "ELEVATA");
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT fattibilita || ' ' || tempi_studio || ' ' || costo_progettazione"
                                   " FROM qualita_fattibilita_progetto"),
              "ELEVATA 12 1234.5");

    const QString pdf = cartellaTemporanea() + "/fattibilita.pdf";
    // This answer is taken by the preview request and names the file that the PDF is written to.
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_EQ(risposte().richieste().last().genere, "anteprima");
    const QString testo = testoPdf(pdf);
    // The date is the one passed by `richiestaDaOfferta`, and "ELEVATA" shows that the print uses
    // the second save, not the first.
    for (const char* atteso : {"Richiesta di Fattibilità Progetto", "Alfa Srl", "A1 - Staffa", "Rossi Mario",
                               "01/12/2026", "Parere Tecnico", "Bianchi Anna", "ELEVATA",
                               "Fattibile con stampo nuovo", "1.234,50", "12 gg/uomo", "USER:"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    QStringList immagini = immaginiPdf(pdf);
    // A logo can occur more than once in the PDF and in no fixed order, so the list is sorted and
    // reduced to distinct sizes before comparing.
    immagini.sort();
    immagini.removeDuplicates();
    EXPECT_EQ(immagini, QStringList({"21x13", "37x23"}));
}

}  // namespace

}  // namespace fattibilita
