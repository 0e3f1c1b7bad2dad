/*
 * Checks what leaves the subcontracting order window as a document: the printed PDF, the fax
 * version, the design preview opened with Shift, and the e-mail with its attachment. The fixture
 * opens one stored order in a real window, and each test triggers the window's own actions. Dialog
 * answers are queued in risposte() beforehand, and the questions asked can be read from it
 * afterwards. The results are judged by the text found in the PDF or preview, and by the session
 * that a local SMTP sink recorded.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/Portachiavi.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "purchasing/contolavoro/TFormOrdiniFornitoreContoLavoro.h"
#include "support/DbTest.h"
#include "../ordini/DisegnoStampaOrdine.h"
#include "support/PortachiaviMemoria.h"
#include "support/PozzoSmtp.h"
#include "support/TestoPdf.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include "core/TFormKanvatra.h"
#include <QPointer>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Subcontractor F1 with contact Anna; order 300 with lines GRUPPO-01 (state
// 0), GRUPPO-02 (9) and GRUPPO-03 (2, cancelled); the shipped template.
class StampaOrdineContoLavoroTest : public DbTest {
protected:
    // Stores the order and the template first and opens the window last, since the window reads
    // the order when it is opened.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_unita_misura)"
            "  VALUES ('GRUPPO-01', 'Gruppo uno', 'PZ'), ('GRUPPO-02', 'Gruppo due', 'PZ'),"
            "  ('GRUPPO-03', 'Gruppo tre', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo, email)"
            "  VALUES ('F1', 'Terzista Uno', true, true, 'ordini@f1.it');"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, email)"
            "  VALUES ('F1', 'Anna', 'mailto:anna@f1.it');"
            "INSERT INTO utenti_software (nome_utente, nome_completo, e_mail)"
            "  VALUES ('acquisti', 'Mario Rossi', 'acq@noi.it');"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, data_consegna_prevista,"
            "  relatore_ordine, referente_fornitore, per_conto_lavoro)"
            "  VALUES (300, 'F1', '2025-04-01', '2025-04-30', 'acquisti', 'Anna', true);"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            "  codice_unita_misura, descrizione_aggiuntiva, quantita, prezzo_unitario, data_consegna_prevista,"
            "  stato_riga) VALUES"
            "  (300, 1, 1, 'GRUPPO-01', 'PZ', 'Gruppo uno', 10, 5, '2025-04-30', 0),"
            "  (300, 2, 2, 'GRUPPO-02', 'PZ', 'Gruppo due', 3, 8, '2025-04-30', 9),"
            "  (300, 3, 3, 'GRUPPO-03', 'PZ', 'Gruppo tre', 2, 3, '2025-04-30', 2);");
        // The template is the one in the reports folder, found relative to the migrations folder.
        // Texts expected below, such as the draft mark and the fax cover, therefore depend on that
        // file too.
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/ordini_a_fornitore.fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('ordini_a_fornitore', :corpo)",
                  {{"corpo", modello.readAll()}});
        f = new TFormOrdiniFornitoreContoLavoro;
        f->SelezionaTipologia(4);
        f->ApriPerModifica({300});
        // All three lines are loaded, the cancelled one included. When GRUPPO-03 is absent from a
        // print, it is the printing that left it out.
        ASSERT_EQ(f->Dati().righe.rowCount(), 3);
    }
    // The window goes first, while the registry and the database it may use are still there. The
    // QPointer turns null if the window was already destroyed, and deleting null does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    QPointer<TFormOrdiniFornitoreContoLavoro> f;
};

TEST_F(StampaOrdineContoLavoroTest, StampaBozzaSenzaRigheAnnullate) {
    const QString pdf = cartellaTemporanea() + "/anteprima.pdf";
    risposte().azzera();
    // Answers are used in the order they are queued: first the Si to the question about
    // unconfirmed lines, then the path of the PDF.
    risposte().push(Dlg::Si);
    risposte().push(pdf);
    f->actStampa->trigger();
    const QString testo = testoPdf(pdf);
    // GRUPPO-02 has state 9, and that is what raises the question. The queue was cleared just
    // before, so the first request belongs to this print.
    EXPECT_EQ(risposte().richieste().first().testo,
              "Attenzione si sta Stampando un ordine con delle Righe non confermate\r\nContinuare comunque?");
    EXPECT_TRUE(testo.contains("ATTENZIONE QUESTA STAMPA E' UNA BOZZA")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("GRUPPO-01"));
    EXPECT_TRUE(testo.contains("GRUPPO-02"));
    EXPECT_FALSE(testo.contains("GRUPPO-03"));
    EXPECT_FALSE(testo.contains("Trasmissione via Fax"));

    // The fax version goes to a file of its own, so the text found cannot come from the first
    // print.
    const QString fax = cartellaTemporanea() + "/fax.pdf";
    risposte().azzera();
    risposte().push(Dlg::Si);
    risposte().push(fax);
    f->actStampaFax->trigger();
    EXPECT_TRUE(testoPdf(fax).contains("Trasmissione via Fax"));
}

// Shift held opens the template's design, its preview with the draft mark
// and the fax cover page only for "Stampa &Fax"; cancelled lines stay out.
TEST_F(StampaOrdineContoLavoroTest, ShiftApreIlDisegnoConBozzaECopertina) {
    TFormKanvatra::SimulaShift(true);
    // The guard releases the simulated Shift even when an assertion ends the test early. Left on,
    // it would change what the print actions do in later tests.
    const auto ripristina = qScopeGuard([] { TFormKanvatra::SimulaShift(std::nullopt); });
    for (QAction* azione : {f->actStampa, f->actStampaFax}) {
        const QString anteprima = anteprimaDelDisegno(db(), azione);
        EXPECT_TRUE(anteprima.contains("ATTENZIONE QUESTA STAMPA E' UNA BOZZA")) << anteprima.toStdString();
        EXPECT_FALSE(anteprima.contains("GRUPPO-03"));
        // The comparison covers both actions: the cover page must be there for the fax and must be
        // missing for the plain print.
        EXPECT_EQ(anteprima.contains("Trasmissione via Fax"), azione == f->actStampaFax);
    }
}

// The fixed subject and body whatever the purchase orders' configuration says; no copy.
TEST_F(StampaOrdineContoLavoroTest, EmailConTestoFissoAlContatto) {
    // Declared before the guard, so it is destroyed after it: the keychain is taken down while
    // this map still exists.
    QMap<QString, QString> segreti;
    impostaPortachiavi(std::make_unique<PortachiaviMemoria>(segreti));
    const auto ripristina = qScopeGuard([] { impostaPortachiavi(nullptr); });
    md().EmailMethod = 1;
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    // These settings are bait. If the window read them, the subject would change to "Altro
    // oggetto" and a second recipient would appear.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES"
              " ('ORDINI FORNITORI', 'EMAIL', 'OGGETTO', 'Altro oggetto'),"
              " ('ORDINI FORNITORI', 'EMAIL', 'CC', 'copia@noi.it')");
    EXPECT_TRUE(f->btnInviaEMail->isEnabled());
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->btnInviaEMail->trigger();
    ASSERT_EQ(pozzo.sessioni().size(), 1) << risposte().richieste().last().testo.toStdString();
    const PozzoSmtp::Sessione sessione = pozzo.sessioni().first();
    // The list must match exactly. The contact Anna is preferred to the supplier's general
    // address, the "mailto:" prefix is removed, and the configured copy address is absent.
    EXPECT_EQ(sessione.rcptTo, QList<QByteArray>({"anna@f1.it"}));
    // This is the address of the user acquisti, who is also the order's relatore_ordine.
    EXPECT_EQ(sessione.mailFrom, "acq@noi.it");
    const ParteMime m = leggiParteMime(sessione.dati);
    EXPECT_EQ(decodificaParole(m.intestazioni.value("subject")), "Ordine n°:300");
    const QList<ParteMime> parti = partiMultipart(m);
    // The two parts are the body and the attached PDF, in that order.
    ASSERT_EQ(parti.size(), 2);
    EXPECT_TRUE(QString::fromUtf8(corpoDecodificato(parti[0])).contains("Si invia In Allegato l'Ordine n°:300"));
    EXPECT_EQ(nomeFileAllegato(parti[1]), "ordine_n300.pdf");
    // Reads the PDF left in the temporary folder under the attachment's name, not the bytes inside
    // the message.
    EXPECT_FALSE(testoPdf(QDir(KvaUtilsFiles::GetTempDirectory()).filePath("ordine_n300.pdf")).contains("GRUPPO-03"));
}

}  // namespace
