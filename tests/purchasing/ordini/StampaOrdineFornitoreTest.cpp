/*
 * Checks what leaves the program when a supplier order is printed, faxed or e-mailed. One test
 * calls the function that prepares the report data directly; the others open the order window on
 * the seeded order, trigger its actions and read the resulting PDF text, design preview or
 * captured mail. Dialog answers are queued before an action runs and are used up in the order they
 * were pushed. After a change made directly in the database, the window tests load the order again
 * before acting on it.
 */
#include "purchasing/ordini/StampaOrdineFornitore.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/Portachiavi.h"
#include "core/RegistroFinestre.h"
#include "core/TFormKanvatra.h"
#include "core/TMDPrincipale.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include "support/DbTest.h"
#include "DisegnoStampaOrdine.h"
#include "support/PortachiaviMemoria.h"
#include "support/PozzoSmtp.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace ofp = ordini_fornitore;

namespace {

// Supplier F1 (fiscal fax 0599, contact Anna with fax 0511 and a "MAILTO:"
// address), buyer "acquisti" (Mario Rossi, like user "omonimo"); order 100 to F1 with lines 1
// VITE-01 10 × 5 (state 0), 2 DADO-02 3 × 8 (9), 3 RONDELLA-03 2 × 3 (2,
// cancelled); the shipped template stored as the standard report.
class StampaOrdineFornitoreTest : public DbTest {
protected:
    // The three lines cover a confirmed, an unconfirmed and a cancelled state. Two users share one
    // full name with different addresses, so a lookup by name instead of by user name could pick
    // the wrong one.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('VITE-01', 'Vite', 'MP', 'PZ'), ('DADO-02', 'Dado', 'MP', 'PZ'),"
            "  ('RONDELLA-03', 'Rondella', 'MP', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo, email)"
            "  VALUES ('F1', 'Fornitore Uno', true, true, 'ordini@f1.it');"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo, fax) VALUES ('F1', 1, true, 'Via Roma 1', '0599');"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, fax, email)"
            "  VALUES ('F1', 'Anna', '0511', 'MAILTO:anna@f1.it');"
            "INSERT INTO utenti_software (nome_utente, nome_completo, e_mail)"
            "  VALUES ('omonimo', 'Mario Rossi', 'altro@noi.it'), ('acquisti', 'Mario Rossi', 'acq@noi.it');"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento, descrizione_modalita_pagamento)"
            "  VALUES ('BB', 'Bonifico bancario');"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, data_consegna_prevista,"
            "  relatore_ordine, referente_fornitore, modalita_pagamento, note)"
            "  VALUES (100, 'F1', '2025-04-01', '2025-04-30', 'acquisti', 'Anna', 'BB', 'Imballo accurato');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            "  codice_marca, codice_unita_misura, descrizione_aggiuntiva, codice_articolo_fornitore, quantita,"
            "  prezzo_unitario, sconto1, data_consegna_prevista, stato_riga) VALUES"
            "  (100, 1, 1, 'VITE-01', 'ND', 'PZ', 'Vite', 'V-77', 10, 5, 10, '2025-04-30', 0),"
            "  (100, 2, 2, 'DADO-02', 'ND', 'PZ', 'Dado', NULL, 3, 8, 0, '2025-04-30', 9),"
            "  (100, 3, 3, 'RONDELLA-03', 'ND', 'PZ', 'Rondella', NULL, 2, 3, 0, '2025-04-30', 2);");
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/ordini_a_fornitore.fr3");
        // A fatal failure in SetUp keeps the test body from running, so a template that cannot be
        // opened shows up here and not as an empty print later.
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
        // The template goes in as a bound parameter, so its quotes and line breaks need no
        // escaping.
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('ordini_a_fornitore', :corpo)",
                  {{"corpo", modello.readAll()}});
    }
    // The window is deleted before the base class tears down the database fixture. In a test that
    // never called apri the pointer is null, and deleting null does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Loads order 100 under the type that covers all orders, so that lines in different states are
    // loaded together. Tests call it again to make the window read changes made by SQL.
    void carica() {
        f->SelezionaTipologia(ofp::TipoTutti);
        f->ApriPerModifica({100});
    }
    // Returns void because ASSERT_EQ needs it. A failed assertion leaves just this helper, not the
    // test that called it.
    void apri() {
        f = new TFormOrdiniFornitore;
        f->creaConfermaStampa();
        carica();
        ASSERT_EQ(f->Dati().righe.rowCount(), 3);
    }
    // Prints with `azione`, answering `risposta` to the draft question; the PDF's text.
    QString stampa(QAction* azione, QVariant risposta = {}) {
        const QString pdf = cartellaTemporanea() + "/anteprima.pdf";
        // Removes the PDF of an earlier call, since a print that is refused would otherwise return
        // the old text and look successful.
        QFile::remove(pdf);
        // Clearing here also means the recorded requests read afterwards belong to this print
        // alone.
        risposte().azzera();
        // The answer to the draft question must be queued before the file path, because the
        // question comes before the preview. Without an answer the path is the first reply in the
        // queue.
        if (risposta.isValid()) risposte().push(risposta);
        risposte().push(pdf);
        azione->trigger();
        return testoPdf(pdf);
    }
    // A QPointer turns null if the window is destroyed elsewhere, so TearDown cannot delete it
    // twice.
    QPointer<TFormOrdiniFornitore> f;
};

TEST_F(StampaOrdineFornitoreTest, VariabiliDelReport) {
    const RowSet testata = db().query("SELECT * FROM ordini_fornitori WHERE id_ordine_fornitore = 100");
    const RowSet righe = db().query("SELECT * FROM ordini_fornitori_righe ORDER BY numero_riga");
    // Both row sets are passed as read, with the cancelled line still among them; leaving it out
    // is the work of the function under test.
    ofp::DatiStampaOrdine s = ofp::datiStampaOrdine(db(), testata, righe);
    ASSERT_EQ(s.righe.rowCount(), 2);   // no cancelled line
    // A line with a supplier code carries it on a second text row, separated by CR LF.
    EXPECT_EQ(s.righe.at(0, "descrizione_stampa").asString(), "Vite\r\nVs. Codice V-77");
    // 10 × 5 = 50, less the line's 10% discount = 45.
    EXPECT_EQ(s.righe.at(0, "sub_totale").asDecimal(), Decimal(45));
    EXPECT_EQ(s.righe.at(1, "stato").asString(), "Da Stampare");
    // The buyer has no operator yet, so the role is the default text. The seeded order names no
    // carrier, which must give an empty string.
    const QVariantMap attese = {{"ruolo", "Addetto Approvigionamento"},
                                {"DescModalitaPagamento", "Bonifico bancario"},
                                {"ragSociale", "Fornitore Uno"},
                                {"relatore", "Mario Rossi"},
                                {"note", "Imballo accurato"},
                                {"fax", "0511"},
                                {"corriere", ""}};
    // Values are compared as text, and the key is added to the failure message to show which
    // variable differs.
    for (auto a = attese.cbegin(); a != attese.cend(); ++a)
        EXPECT_EQ(Campo(s.variabili.value(a.key())).asString(), a.value().toString()) << a.key().toStdString();
    // 45 for the first line plus 3 × 8 = 24 for the second. The cancelled line's 6 stays out.
    EXPECT_EQ(Campo(s.variabili.value("totale")).asDecimal(), Decimal(69));

    // Without the contact's fax, the fiscal address's; the buyer's profile names the role.
    db().execScript(
        "UPDATE clienti_fornitori_contatti SET fax = NULL;"
        "INSERT INTO profili_professionali (descrizione_profilo) VALUES ('Responsabile Acquisti');"
        "INSERT INTO operatori (id_operatore, cognome_operatore) VALUES (5, 'Rossi');"
        "UPDATE utenti_software SET id_operatore = 5 WHERE nome_utente = 'acquisti';"
        "INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale, data_inizio)"
        "  SELECT 5, codice_profilo_professionale, '2020-01-01' FROM profili_professionali;");
    // The same header and lines are passed again: the new fax and role come from lookups made
    // during the call. The role is reached from the user through its operator to the operator's
    // profile.
    s = ofp::datiStampaOrdine(db(), testata, righe);
    EXPECT_EQ(s.variabili.value("fax").toString(), "0599");
    EXPECT_EQ(s.variabili.value("ruolo").toString(), "Responsabile Acquisti");
}

TEST_F(StampaOrdineFornitoreTest, StampaConRigheDaConfermareEUnaBozza) {
    apri();
    // No: nothing printed.
    EXPECT_TRUE(stampa(f->actStampa, Dlg::No).isEmpty());
    // Guards the call to first() below, which needs a list that is not empty.
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().first().testo,
              "Attenzione si sta Stampando un ordine con delle Righe non confermate\r\nContinuare comunque?");

    const QString testo = stampa(f->actStampa, Dlg::Si);
    // The last request is the preview, so the queued path went to it after the question had been
    // answered.
    EXPECT_EQ(risposte().richieste().last().genere, "anteprima");
    EXPECT_TRUE(testo.contains("ATTENZIONE QUESTA STAMPA E' UNA BOZZA")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("VITE-01"));
    EXPECT_TRUE(testo.contains("Vs. Codice V-77"));
    EXPECT_TRUE(testo.contains("DADO-02"));
    EXPECT_FALSE(testo.contains("RONDELLA-03"));
    EXPECT_FALSE(testo.contains("Trasmissione via Fax"));
    EXPECT_EQ(f->RigheStampate().rowCount(), 2);

    // Confirmed: no question, no mark; the fax adds its cover page.
    db().exec("UPDATE ordini_fornitori_righe SET stato_riga = 0 WHERE stato_riga = 9");
    carica();
    const QString fax = stampa(f->actStampaFax);
    // The one request left is the preview itself, which proves the draft question was not asked.
    EXPECT_EQ(risposte().richieste().size(), 1);
    EXPECT_FALSE(fax.contains("BOZZA"));
    EXPECT_TRUE(fax.contains("Trasmissione via Fax"));
    EXPECT_TRUE(fax.contains("0511"));
}

// Shift held at "&Stampa" and "Stampa Fax" opens the template's design:
// its preview carries the draft mark and, for the fax only, the cover page.
TEST_F(StampaOrdineFornitoreTest, ShiftApreIlDisegnoConBozzaECopertina) {
    apri();
    TFormKanvatra::SimulaShift(true);
    // The simulated key is static state shared by the windows. The guard clears it even when an
    // assertion ends the test early, so later tests do not run with Shift held.
    const auto ripristina = qScopeGuard([] { TFormKanvatra::SimulaShift(std::nullopt); });
    for (QAction* azione : {f->actStampa, f->actStampaFax}) {
        const QString anteprima = anteprimaDelDisegno(db(), azione);
        EXPECT_TRUE(anteprima.contains(ofp::TestoBozza)) << anteprima.toStdString();
        EXPECT_TRUE(anteprima.contains("VITE-01"));
        // One comparison covers both actions: the cover page must be present for the fax and
        // absent for the plain print.
        EXPECT_EQ(anteprima.contains("Trasmissione via Fax"), azione == f->actStampaFax);
    }
    // The template stored by "copia" has no mark of its own.
    EXPECT_FALSE(db().scalar<QString>("SELECT convert_from(report_body, 'UTF8') FROM report_personalizzati")
                     .contains(ofp::TestoBozza));
}

TEST_F(StampaOrdineFornitoreTest, EmailAlContattoConIlPdfDellOrdine) {
    QMap<QString, QString> segreti;
    impostaPortachiavi(std::make_unique<PortachiaviMemoria>(segreti));
    // Locals are destroyed in reverse order, so the keychain is taken out before the map it was
    // built from goes away. This also happens when an assertion leaves the test early.
    const auto ripristina = qScopeGuard([] { impostaPortachiavi(nullptr); });
    md().EmailMethod = 1;
    PozzoSmtp pozzo;
    // The mail settings point at the local sink before the window is opened, and the sink keeps
    // each session for the checks below.
    configuraSmtp(db(), pozzo);
    apri();

    risposte().azzera();
    risposte().push(Dlg::Si);
    f->btnInviaEMail->trigger();
    ASSERT_EQ(pozzo.sessioni().size(), 1) << risposte().richieste().last().testo.toStdString();
    PozzoSmtp::Sessione sessione = pozzo.sessioni().first();
    EXPECT_EQ(sessione.rcptTo, QList<QByteArray>({"anna@f1.it"}));
    EXPECT_EQ(sessione.mailFrom, "acq@noi.it");   // the order's buyer, by user name
    ParteMime m = leggiParteMime(sessione.dati);
    // The degree sign is not ASCII, so the subject travels as encoded words and is decoded before
    // the comparison.
    EXPECT_EQ(decodificaParole(m.intestazioni.value("subject")), "Ordine n°:100");
    QList<ParteMime> parti = partiMultipart(m);
    // The message has two parts, the text first and the PDF second. The size is asserted because
    // both are read by index.
    ASSERT_EQ(parti.size(), 2);
    EXPECT_TRUE(QString::fromUtf8(corpoDecodificato(parti[0])).contains("Si invia In Allegato l'Ordine n°:100"));
    EXPECT_EQ(nomeFileAllegato(parti[1]), "ordine_n100.pdf");

    // A configured subject with a header column; a contact not among the
    // supplier's: the supplier's own address.
    db().execScript(
        "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
        "  VALUES ('ORDINI FORNITORI', 'EMAIL', 'OGGETTO', 'Ordine <id_ordine_fornitore> del <data_ordine>');"
        "UPDATE ordini_fornitori SET referente_fornitore = 'Piero';");
    // Without loading again, the window would still hold Anna as the contact and the fallback
    // address would not be tried.
    carica();
    risposte().push(Dlg::Si);
    f->btnInviaEMail->trigger();
    ASSERT_EQ(pozzo.sessioni().size(), 2);
    sessione = pozzo.sessioni().last();
    EXPECT_EQ(sessione.rcptTo, QList<QByteArray>({"ordini@f1.it"}));
    m = leggiParteMime(sessione.dati);
    const QString oggetto = decodificaParole(m.intestazioni.value("subject"));
    // The text after "del" is left open because the date's format is not under test. That no '<'
    // remains shows that both placeholders were replaced.
    EXPECT_TRUE(oggetto.startsWith("Ordine 100 del ")) << oggetto.toStdString();
    EXPECT_FALSE(oggetto.contains('<'));
}

}  // namespace
