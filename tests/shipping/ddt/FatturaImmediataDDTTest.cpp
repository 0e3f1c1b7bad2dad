/*
 * Tests the work that starts from a saved delivery note: handing it to an invoice window, printing
 * it, mailing it and finding the lot codes for its rows. The fixture adds notes, an order and VAT
 * data to the base set, then registers a recording double under the class name of the invoice
 * window. Tests change the rows through SQL, load a note with apriSu and trigger the actions of
 * the form. Results are read back from the double's static lists, from the dialogs kept by
 * risposte(), from the PDF text or from the captured mail session. Data has to be in place before
 * apriSu or the trigger, because the form works out whether the invoice action is enabled when it
 * loads.
 */
#include "core/InvioDocumenti.h"
#include "core/Dialoghi.h"
#include "core/FatturaImmediataInterfacce.h"
#include "core/RegistroFinestre.h"
#include "db/Connection.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "shipping/ddt/DDTUscitaTestComune.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "support/TestoPdf.h"
#include "support/PozzoSmtp.h"
#include "support/PortachiaviMemoria.h"
#include "core/Portachiavi.h"
#include "core/TMDPrincipale.h"
#include "shipping/ddt/StampaDDT.h"
#include <QScopeGuard>
#include <QFile>
#include <QRegularExpression>
#include <QAction>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace du = ddt_uscita;

namespace {

// The invoice window as the note sees it: what it was handed, in order.
class FatturaRegistrata : public QWidget, public IFatturaImmediata {
public:
    // Static because the window is created by the registry's factory and the tests never hold a
    // pointer to it; the record also outlives the window.
    static inline QStringList chiamate;
    static inline TestataFatturaImmediata testata;
    static inline QList<QVariantMap> righe;
    using QWidget::QWidget;
    void NuovaFatturaImmediata() override { chiamate << "Nuova"; }
    void ImpostaTestataImmediata(const TestataFatturaImmediata& t) override {
        chiamate << "Testata";
        testata = t;
    }
    // An arbitrary block number that differs from 0 and 1, so finding 3 in the rows proves that
    // the note asked the invoice for it.
    int NuovoBloccoImmediata() const override { return 3; }
    void AggiungiRigaImmediata(const QVariantMap& valori) override {
        chiamate << "Riga";
        righe << valori;
    }
    void ConcludiFatturaImmediata() override { chiamate << "Concludi"; }
};

// Notes 40 (2031-02-01) and 41 (today) of C1 under VEN; order 500 of C1
// (30GG) with rows 1 (A, discounts 20 and 10) and 2 (B) fulfilled by note 40.
class FatturaImmediataDDTTest : public DDTTest {
protected:
    void SetUp() override {
        DDTTest::SetUp();
        registraFinestreCore();
        registraFinestreSpedizioni();
        // Static lists survive from one test to the next in the same process, so they are emptied
        // before each test.
        FatturaRegistrata::chiamate.clear();
        FatturaRegistrata::righe.clear();
        registroFinestre().registraFinestra(ClasseFatturaImmediata,
                                            [](QWidget* owner) { return new FatturaRegistrata(owner); });
        // The values are chosen to show where each figure comes from. Both note rows carry
        // discount 7, unlike the order's 20 and 10. Row 2 cites order row 9, which does not exist,
        // to exercise the fallback to the note row. Article A gets VAT code 22, while B is given
        // none here.
        db().execScript(
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG'), ('60GG');"
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva) VALUES ('22', 'Iva 22', 22);"
            "UPDATE articoli SET codice_iva = '22' WHERE codice_articolo = 'A';"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, data_bolla, codice_soggetto, nome_intestatario,"
            "  codice_causale, da_evadere, codice_termine_pagamento) VALUES"
            "  (40, '203100001', '2031', '2031-02-01', 'C1', 'Alfa Srl', 'VEN', false, '30GG'),"
            "  (41, '203100002', '2031', current_date, 'C1', 'Alfa Srl', 'VEN', false, '30GG');"
            "INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_articolo, quantita, prezzo_listino,"
            "  sconto_1, id_ordine_cliente, ordine_cliente_numero_riga, posizione_riga_aggiuntiva) VALUES"
            "  (40, 1, 'A', 2, 10, 7, 500, 1, 1), (40, 2, 'B', 1, 4, 7, 500, 9, 2);");
        // The helper writes unit price 5 on the order rows while the note has 10 and 4, so a price
        // read from the wrong table would show up.
        ordine(500, "ABC", QDate(2031, 1, 10), {{"A", 2}, {"B", 1}}, "VEN", "30GG");
        // ordine() leaves rows open with state 0. State 1 together with the note's id is what
        // makes them count as fulfilled by note 40 and still to be invoiced.
        db().exec("UPDATE ordini_clienti_righe SET stato_riga = 1, id_ddt_uscita = 40,"
                  " sconto_1 = CASE numero_riga WHEN 1 THEN 20 ELSE 0 END,"
                  " sconto_2 = CASE numero_riga WHEN 1 THEN 10 ELSE 0 END WHERE id_ordine_cliente = 500");
    }
    void TearDown() override {
        // The form goes first, while the registry and the database it uses still exist. In a test
        // that opened no form the pointer is null and delete does nothing.
        delete f.data();
        registroFinestre().azzera();
        DDTTest::TearDown();
    }
    // Opens the form on the first call and only moves it to another record on later ones, so a
    // test can watch the same window change state. The assertion returns from this helper, not
    // from the calling test.
    void apriSu(int id) {
        if (!f) f = qobject_cast<TFormDDTUscita*>(registroFinestre().apri(ClasseDDTUscita, nullptr));
        ASSERT_TRUE(f);
        f->PosizionaSuRecord("id_ddt_uscita", id);
    }
    // Turns null by itself if the form is destroyed elsewhere, so apriSu opens a new one and
    // TearDown does not delete it twice.
    QPointer<TFormDDTUscita> f;
};

}  // namespace

TEST_F(FatturaImmediataDDTTest, OffertaPerIlDDTPiuRecenteOPerQuelloDiOggi) {
    const QDate oggi = QDate::currentDate();
    // Note 40 starts out in 2031; moved to yesterday, it is neither today's note nor the later of
    // the two.
    db().exec("UPDATE ddt_uscita SET data_bolla = :d WHERE id_ddt_uscita = 40", {{"d", oggi.addDays(-1)}});
    // Runs one case inside a transaction that is rolled back, so its changes do not reach the next
    // case. The check has to come before the rollback, on the same connection.
    const auto caso = [&](const char* nome, int ddt, bool attesa, const std::function<void()>& prepara = {}) {
        SCOPED_TRACE(nome);
        db().exec("BEGIN");
        if (prepara) prepara();
        EXPECT_EQ(du::FatturaImmediataAbilitata(db(), ddt, oggi), attesa);
        db().exec("ROLLBACK");
    };
    caso("di ieri, non il più recente", 40, false);
    // Note 41 has the right date, but the order rows still point to note 40, which leaves it
    // nothing to invoice.
    caso("il più recente, senza righe da fatturare", 41, false);
    // The rows move to note 41 and its date moves off today, so being the most recent is the one
    // condition left to enable it.
    caso("il più recente, di un altro giorno", 41, true, [&] {
        db().execScript("UPDATE ordini_clienti_righe SET id_ddt_uscita = 41;"
                        "UPDATE ddt_uscita SET data_bolla = '2031-01-01' WHERE id_ddt_uscita = 41;");
    });
    // The opposite case: a note dated today qualifies even though another one is more recent.
    caso("di oggi, non il più recente", 40, true,
         [&] { db().exec("UPDATE ddt_uscita SET data_bolla = current_date WHERE id_ddt_uscita = 40"); });
    // Dated today, the note would qualify as in the case above; the invoice id on its order rows
    // is what rules it out.
    caso("righe già fatturate", 40, false, [&] {
        db().execScript("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura,"
                        "  codice_soggetto) VALUES (7, 1, 2031, '2031-02-02', 'C1');"
                        "UPDATE ordini_clienti_righe SET id_fattura_vendita = 7;"
                        "UPDATE ddt_uscita SET data_bolla = current_date WHERE id_ddt_uscita = 40;");
    });
    // Same date again, but with the rows back in state 0 there is nothing fulfilled to invoice.
    caso("righe non evase", 40, false, [&] {
        db().execScript("UPDATE ordini_clienti_righe SET stato_riga = 0;"
                        "UPDATE ddt_uscita SET data_bolla = current_date WHERE id_ddt_uscita = 40;");
    });

    // The window asks after a load and after a save.
    apriSu(40);
    EXPECT_TRUE(f->actFatturaImmediata->isVisible());
    EXPECT_FALSE(f->actFatturaImmediata->isEnabled());
    // Done outside caso, so this change stays and the form sees it when it loads note 41.
    db().exec("UPDATE ordini_clienti_righe SET id_ddt_uscita = 41");
    apriSu(41);
    EXPECT_TRUE(f->actFatturaImmediata->isEnabled());
    // A new note has not been saved yet, so the action must go off even though it was on for the
    // record just left.
    f->actNuovo->trigger();
    EXPECT_FALSE(f->actFatturaImmediata->isEnabled());
}

TEST_F(FatturaImmediataDDTTest, TerminiDiPagamentoDiversiNonSiFatturano) {
    // Order 501 asks for 60GG while order 500 has 30GG; with both fulfilled by note 40, the terms
    // conflict.
    ordine(501, "XYZ", QDate(2031, 1, 12), {{"A", 1}}, "VEN", "60GG");
    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 1, id_ddt_uscita = 40 WHERE id_ordine_cliente = 501");
    db().exec("UPDATE ddt_uscita SET data_bolla = current_date WHERE id_ddt_uscita = 40");
    EXPECT_FALSE(du::TerminiPagamentoUniformi(du::DDTDaFatturare(db(), 40)));
    apriSu(40);
    // Differing terms do not disable the action in advance. The refusal comes on the click, which
    // is why the note is dated today above.
    ASSERT_TRUE(f->actFatturaImmediata->isEnabled());
    f->actFatturaImmediata->trigger();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().testo,
              "Attenzione si sta cercando di fatturare un DDT per cui\rsono stati emessi Ordini con Termini di "
              "Pagamento diversi.\rL'operazione non è ammessa!");
    // After the refusal the action is off, and the invoice window has not received even the
    // opening call.
    EXPECT_FALSE(f->actFatturaImmediata->isEnabled());
    EXPECT_TRUE(FatturaRegistrata::chiamate.isEmpty());
}

TEST_F(FatturaImmediataDDTTest, ConsegnaTestataERigheAllaFattura) {
    // A note made from a direct sale with -10 % on total: handed over as the note shows it.
    db().exec("INSERT INTO vendita_diretta (id_ddt_uscita, sc_maggior_percentuale_su_totale,"
              " sc_maggior_valuta_su_totale) VALUES (40, -10, 0)");
    db().exec("UPDATE ddt_uscita SET data_bolla = current_date WHERE id_ddt_uscita = 40");
    apriSu(40);
    f->actFatturaImmediata->trigger();
    // The order of calls is part of the contract: header before rows, closing call last. Four rows
    // come from two note lines: a reference to the note, one to order 500, which both lines share,
    // then A and B.
    EXPECT_EQ(FatturaRegistrata::chiamate,
              QStringList({"Nuova", "Testata", "Riga", "Riga", "Riga", "Riga", "Concludi"}));
    const TestataFatturaImmediata& t = FatturaRegistrata::testata;
    EXPECT_EQ(t.codiceSoggetto, "C1");
    EXPECT_EQ(t.dataBolla, QDate::currentDate());
    EXPECT_EQ(t.codiceTerminePagamento.toString(), "30GG");
    // The percentage keeps its sign: a reduction of 10 % travels as -10.
    EXPECT_EQ(t.scontoPercentuale, Decimal(-10));
    EXPECT_EQ(t.idDDT, 40);   // the invoice's panel narrows to this note

    const QList<QVariantMap>& r = FatturaRegistrata::righe;
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0].value("descrizione_riga").toString(),
              "Rif. ns DDT n.203100001 del " + QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_TRUE(r[1].value("descrizione_riga").toString().startsWith("Rif. Vs Ordine ABC"));
    // Every line, references included, names the note: reloaded, they stay one block.
    for (const QVariantMap& riga : r) {
        EXPECT_EQ(riga.value("numero_blocco").toInt(), 3);
        EXPECT_EQ(riga.value("id_ddt_uscita").toInt(), 40);
    }
    // A: the order row's discounts and the article's code; B: its own order
    // row missing, the note row's discounts and code "0".
    EXPECT_EQ(r[2].value("codice_articolo").toString(), "A");
    EXPECT_EQ(r[2].value("sconto_1").value<Decimal>(), Decimal(20));
    EXPECT_EQ(r[2].value("sconto_2").value<Decimal>(), Decimal(10));
    EXPECT_EQ(r[2].value("iva").toString(), "22");
    // 10 is the note row's list price; the order row says 5.
    EXPECT_EQ(r[2].value("prezzo").value<Decimal>(), Decimal(10));
    EXPECT_EQ(r[2].value("ddt_corrente").toInt(), 40);
    EXPECT_EQ(r[2].value("id_ddt_uscita").toInt(), 40);
    EXPECT_EQ(r[2].value("data_operazione").toDate(), QDate::currentDate());
    EXPECT_EQ(r[3].value("codice_articolo").toString(), "B");
    EXPECT_EQ(r[3].value("sconto_1").value<Decimal>(), Decimal(7));
    EXPECT_EQ(r[3].value("iva").toString(), "0");
    // Once handed over, the note cannot be sent to the invoice again from the same window.
    EXPECT_FALSE(f->actFatturaImmediata->isEnabled());
}

TEST_F(FatturaImmediataDDTTest, StampaConsegnaParteDiConIlTestoAggiuntivo) {
    // The report template shipped with the project is loaded into the database, so the test prints
    // with the real layout.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/ddt_uscita.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('ddt_uscita', :corpo)",
              {{"corpo", modello.readAll()}});
    // Note 42 uses PAR, the causal flagged as partial delivery. Its first row is tied to order row
    // 500/1, renamed "Telaio completo"; the second has no order, so the text printed under the
    // last row must come from another row's order.
    db().execScript(
        "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
        "  VALUES ('DDT USCITA', 'REPORT', 'TESTO AGGIUNTIVO', 'Merce viaggiante a rischio del committente');"
        "UPDATE ordini_clienti_righe SET descrizione_riga = 'Telaio completo' WHERE id_ordine_cliente = 500"
        "  AND numero_riga = 1;"
        "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, data_bolla, codice_soggetto, nome_intestatario,"
        "  codice_causale, da_evadere) VALUES (42, '203100003', '2031', '2031-02-03', 'C1', 'Alfa Srl', 'PAR', false);"
        "INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_articolo, descrizione_riga, quantita,"
        "  prezzo_listino, id_ordine_cliente, ordine_cliente_numero_riga, posizione_riga_aggiuntiva) VALUES"
        "  (42, 1, 'A', 'Vite', 2, 10, 500, 1, 1), (42, 2, 'B', 'Dado', 1, 4, NULL, NULL, 2);");
    apriSu(42);
    ASSERT_TRUE(f->actStampa->isVisible());
    risposte().azzera();
    f->actStampa->trigger();
    // The last row printed, whichever it is, carries the order row's text.
    const RowSet& righe = f->RigheStampa();
    // The print works on its own copy of the rows: the count stays the same, and the added text
    // appears in the copy while the form's description stays as it was.
    ASSERT_EQ(righe.rowCount(), f->Righe().rowCount());
    const int ultima = righe.rowCount() - 1;
    EXPECT_EQ(righe.at(ultima, "descrizione_riga").asString(),
              f->Righe().at(ultima, "descrizione_riga").asString() + "\r\nconsegna parte di Telaio completo");
    ASSERT_FALSE(risposte().richieste().isEmpty());
    // The dialog text is split by carriage returns and its last piece is the path of the PDF.
    const QString pdf = risposte().richieste().last().testo.section('\r', -1);
    ASSERT_TRUE(QFile::exists(pdf)) << risposte().richieste().last().testo.toStdString();
    const QString testo = testoPdf(pdf);
    // Removed as soon as the text is extracted, so a failure in the checks below leaves no file
    // behind.
    QFile::remove(pdf);
    const QStringList linee = testo.split('\n', Qt::SkipEmptyParts);
    // indexOf with a regular expression needs the whole line to match, hence the wildcards on both
    // sides of the description.
    const int riga = linee.indexOf(QRegularExpression(".*" + f->Righe().at(ultima, "descrizione_riga").asString() + ".*"));
    ASSERT_GE(riga, 0) << testo.toStdString();
    EXPECT_TRUE(linee.value(riga + 1).contains("consegna parte di Telaio completo")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("203100003"));
    EXPECT_TRUE(testo.contains("Merce viaggiante a rischio del committente")) << testo.toStdString();
}

TEST_F(FatturaImmediataDDTTest, InviaEmailAlContattoDelleFatture) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/ddt_uscita.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('ddt_uscita', :corpo)",
              {{"corpo", modello.readAll()}});
    QMap<QString, QString> segreti;
    impostaPortachiavi(std::make_unique<PortachiaviMemoria>(segreti));
    // Restores the default even when an ASSERT leaves the test early. Being declared after
    // segreti, it runs before that map is destroyed.
    const auto ripristina = qScopeGuard([] { impostaPortachiavi(nullptr); });
    md().EmailMethod = 1;
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    apriSu(40);

    // Without an invoice contact, then without the user's address: nothing is sent.
    risposte().azzera();
    f->actInviaEmail->trigger();
    EXPECT_EQ(risposte().richieste().last().testo, invioDocumenti::ErroreContatto);
    // Two contacts, one of them flagged for invoices: the flag must pick Anna, and the "mailto:"
    // prefix must not reach the recipient address.
    db().exec("INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, contatto_x_invio_fatture, email)"
              " VALUES ('C1', 'Anna', true, 'mailto:anna@alfa.it'), ('C1', 'Magazzino', false, 'mag@alfa.it')");
    f->actInviaEmail->trigger();
    EXPECT_TRUE(risposte().richieste().last().testo.startsWith(invioDocumenti::ErroreMittente));
    EXPECT_TRUE(pozzo.sessioni().isEmpty());

    // The sender is looked up by database user, so the row is stored under session_user, whatever
    // role runs the tests.
    db().execScript(SqlDinamico(
        "INSERT INTO utenti_software (nome_utente, e_mail) VALUES (session_user, 'spedizioni@noi.it');"
        "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
        "  VALUES ('DDT USCITA', 'EMAIL', 'TESTO', 'In allegato il DDT.');"));
    f->actInviaEmail->trigger();
    // One session after three clicks: the first two stopped before reaching the server.
    ASSERT_EQ(pozzo.sessioni().size(), 1) << risposte().richieste().last().testo.toStdString();
    const PozzoSmtp::Sessione sessione = pozzo.sessioni().first();
    EXPECT_EQ(sessione.rcptTo, QList<QByteArray>({"anna@alfa.it"}));
    const ParteMime m = leggiParteMime(sessione.dati);
    EXPECT_EQ(decodificaParole(m.intestazioni.value("subject")), "DDT n°:203100001");
    const QList<ParteMime> parti = partiMultipart(m);
    // Body text first, then the PDF, whose name is built from the note's code.
    ASSERT_EQ(parti.size(), 2);
    EXPECT_EQ(nomeFileAllegato(parti[1]), "ddt_n203100001.pdf");
}

// The lot is reached in steps: the order row leads to a planning id, that id to its job orders,
// and the job order with the article to the lot. The date passed in decides which job orders
// count.
TEST_F(FatturaImmediataDDTTest, IlLottoAziendaVieneDallaCommessaAvviataEntroLaDataDelDDT) {
    // Order row 500/1 is served by planning 7: job order K1 started before the
    // note, K2 later, K3 before but with an older start than K1.
    db().execScript(
        "INSERT INTO commesse (codice_commessa, codice_articolo, data_avvio_previsto) VALUES"
        "  ('K1', 'A', '2031-01-20 08:00'), ('K2', 'A', '2031-02-02 08:00'), ('K3', 'A', '2031-01-05 08:00');"
        "INSERT INTO legami_pianificazione (id_ppp, codice_commessa, id_ordine_cliente, numero_riga, livello_legame)"
        "  VALUES (7, NULL, 500, 1, NULL), (7, 'K1', NULL, NULL, 0), (7, 'K2', NULL, NULL, 0),"
        "  (7, 'K3', NULL, NULL, 1);"
        "INSERT INTO lotti_materiale (codice_articolo, codice_commessa, codice_lotto_azienda) VALUES"
        "  ('A', 'K1', 'L-K1'), ('A', 'K2', 'L-K2'), ('A', 'K3', 'L-K3');");
    const RowSet righe = db().query("SELECT * FROM ddt_uscita_righe WHERE id_ddt_uscita = 40 ORDER BY riga");
    // On 1 February K2, starting on the 2nd, is still ahead. K1 (20 January) and K3 (5 January)
    // have both started, and K1 is chosen.
    const RowSet stampa = stampa_ddt::PreparaRigheStampa(db(), righe, false, QDate(2031, 2, 1));
    EXPECT_EQ(stampa.at(0, "codice_lotto_azienda").asString(), "L-K1");
    EXPECT_EQ(stampa.at(1, "codice_lotto_azienda").asString(), "");   // order row 9 has no planning
    // The same rows with an earlier date: on 10 January K1 and K2 have not started, which leaves
    // K3.
    EXPECT_EQ(stampa_ddt::PreparaRigheStampa(db(), righe, false, QDate(2031, 1, 10)).at(0, "codice_lotto_azienda")
                  .asString(),
              "L-K3");
}
