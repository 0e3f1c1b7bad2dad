/*
 * Drives the invoice-creation window through its real widgets and checks the outcome in
 * PostgreSQL, in the recorded dialogs, in a printed PDF and in a test SMTP sink. For each test the
 * fixture seeds the tables and opens the window through the window registry. The tests then follow
 * the user's order: set the dates, press "Visualizza" to load customers and DDTs, tick boxes,
 * press "Crea", then print, mail or delete what the run made. Dialogs pile up in risposte(), which
 * the tests share, so it is emptied before a step whose messages are compared exactly. The run's
 * state is read back through Selezione(), FattureCreate() and FattureErrate().
 */
#include "invoicing/creazione/TFormCreazioneFatture.h"
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/Portachiavi.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "core/report/KvaReport.h"
#include "invoicing/RegistrazioniFatturazione.h"
#include "support/DbTest.h"
#include "support/PortachiaviMemoria.h"
#include "support/PozzoSmtp.h"
#include "support/TestoPdf.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Fiscal year 2026, invoice counter at 16, invoice ids from 41. C1 and C2
// (mode RB, term T30) each have a DDT of March 10th at 15:30: C1's DDT 10
// bills order 5 (Vite 2 × 9.12346 and Dado 1 without price), C2's DDT 11
// order 6 (Vite 1 × 20). C2 has a second DDT, 12, of another term (T60).
class FormCreazioneFattureTest : public DbTest {
protected:
    // Rows go in parent first: customers, articles and orders before the DDTs, then the order rows
    // and the links between the two. The window is opened last, so it finds the counters and the
    // fiscal year already in place.
    void SetUp() override {
        DbTest::SetUp();
        md().CodiceIvaCorrente = "22";
        // The counter row holds the last number used and the sequence the last id: 16 makes the
        // first invoice number 17, and setval 40 makes the first id 41. Payment terms sit on the
        // orders, not on the DDTs, so DDT 12 gets T60 from order 7 although customer C2 defaults
        // to T30. The price 9.12346 has five decimals to show the rounding to four, and Dado's
        // price 0 is the "senza prezzo" case.
        db().execScript(SqlDinamico(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('AZ', 'Noi Spa', false);"
            "DELETE FROM parametri_aziendali;"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ', 2026);"
            "INSERT INTO parametri_contatori (anno) SELECT 2026"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = 2026);"
            "UPDATE parametri_contatori SET id_fattura_vendita = 16 WHERE anno = 2026;"
            "SELECT setval('id_fattura_vendita_seq', 40);"
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione, in_vigore, data_vigore)"
            "  VALUES ('22', 'Iva 22', 22, false, true, '2013-10-01');"
            "INSERT INTO causali (codice_causale, fatturabile) VALUES ('V', true);"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento, descrizione_modalita_pagamento)"
            "  VALUES ('RB', 'Ricevuta bancaria');"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, giorni_partenza, fine_mese, numero_rate)"
            "  VALUES ('T30', 30, true, 1), ('T60', 60, true, 1);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, codice_modalita_pagamento,"
            "  codice_termine_pagamento) VALUES ('C1', 'Rossi Srl', true, 'RB', 'T30'),"
            "  ('C2', 'Bianchi Spa', true, 'RB', 'T30');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva)"
            "  VALUES ('A1', 'Vite', 'MP', '22'), ('A2', 'Dado', 'MP', '22');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, riferimento_cliente, data_ordine,"
            "  codice_causale, termini_pagamento, modalita_pagamento) VALUES"
            "  (5, 'C1', 'R5', '2026-03-01', 'V', 'T30', 'RB'), (6, 'C2', 'R6', '2026-03-02', 'V', 'T30', 'RB'),"
            "  (7, 'C2', 'R7', '2026-03-03', 'V', 'T60', 'RB');"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla, codice_soggetto, codice_causale) VALUES"
            "  (10, '202600010', '2026-03-10', 'C1', 'V'), (11, '202600011', '2026-03-10', 'C2', 'V'),"
            "  (12, '202600012', '2026-03-10', 'C2', 'V');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga, data_operazione,"
            "  codice_articolo, descrizione_riga, quantita, prezzo_unitario, id_ddt_uscita, riga_ddt_uscita) VALUES"
            "  (5, 1, 1, 1, '2026-03-10 15:30', 'A1', 'Vite', 2, 9.12346, 10, 1),"
            "  (5, 2, 2, 1, '2026-03-10 15:30', 'A2', 'Dado', 1, 0, 10, 2),"
            "  (6, 1, 1, 1, '2026-03-10 15:30', 'A1', 'Vite', 1, 20, 11, 1),"
            "  (7, 1, 1, 1, '2026-03-10 15:30', 'A1', 'Vite', 1, 30, 12, 1);"
            "INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, id_ordine_cliente, ordine_cliente_numero_riga)"
            "  VALUES (10, 1, 5, 1), (10, 2, 5, 2), (11, 1, 6, 1), (12, 1, 7, 1);"));
        // The window is opened by its class name, so the invoicing windows have to be registered
        // first. Clearing the dialogs before opening means that anything recorded from here on
        // comes from this window.
        registraFinestreFatturazione();
        risposte().azzera();
        f = qobject_cast<TFormCreazioneFatture*>(registroFinestre().apri("TFormCreazioneFatture", nullptr));
        // qobject_cast gives null when the registry returns nothing or another type. A fatal
        // failure in SetUp skips the test body, but TearDown still runs, where deleting a null
        // pointer does nothing.
        ASSERT_TRUE(f);
    }
    // Invoice windows go first because they are children of the form: deleting the form would
    // destroy them along with it. The registry is cleared once no window is left, and the database
    // fixture is closed last, so the windows are destroyed while it is still up.
    void TearDown() override {
        for (QWidget* w : registroFinestre().aperte("TFormFattureVendita")) delete w;
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Used mostly as the text of a failed assertion, so that a run which stopped on a dialog shows
    // why. It looks at every kind of dialog, while messaggi() keeps only those of genere
    // "messaggio", and returns an empty string when none was recorded.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    QStringList messaggi() const {
        QStringList m;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") m << r.testo;
        return m;
    }
    // The signal is emitted by hand because the date is set from code: the form's handlers have to
    // react as they do when the user leaves the field.
    void data(KvaEditData* e, const QDate& d) {
        e->impostaData(d);
        emit e->editingFinished();
    }
    // Period March 2026, invoices of March 31st, the selection shown.
    void visualizza() {
        data(f->editDataDal, QDate(2026, 3, 1));
        data(f->editDataAl, QDate(2026, 3, 10));   // the rows of 15:30 that day are inside
        data(f->editDataFattura, QDate(2026, 3, 31));
        QTest::mouseClick(f->btnVisualizzaDDT, Qt::LeftButton);
        // A fatal assertion in a helper ends the helper, not the test that called it. The test
        // goes on, and its own checks then fail too.
        ASSERT_TRUE(f->btnCreaFatture->isEnabled()) << ultimoMessaggio().toStdString();
    }
    // Emptying the dialogs first lets a test compare messaggi() with the exact list produced by
    // this run. The click returns when the run is over, so results can be read on the next line.
    void crea() {
        risposte().azzera();
        QTest::mouseClick(f->btnCreaFatture, Qt::LeftButton);
    }
    // The "Da Fatturare" box of a grid row ticked or cleared with the space bar.
    static void premiCasella(KvaGriglia* g, int riga) {
        // The key toggles the current cell, so the outcome depends on the box's earlier state:
        // after "Visualizza" the boxes are ticked and the first press clears them. The column is
        // looked up by field name, which keeps the tests independent of the column order.
        QTreeView* v = g->vista();
        v->setFocus();
        v->setCurrentIndex(g->indiceVista(riga, g->modello()->colonnaDi("da_fatturare")));
        QTest::keyClick(v, Qt::Key_Space);
    }
    static QList<bool> caselle(const RowSet& rs) {
        QList<bool> c;
        for (int r = 0; r < rs.rowCount(); ++r) c << rs.at(r, "da_fatturare").asBoolean();
        return c;
    }
    // The index found in the selection is also used as the row of the customer grid, which relies
    // on the two having the same order. It returns -1 for an absent customer, and "Visualizza" may
    // reorder the rows, so look it up again after each one.
    int rigaCliente(const QString& codice) {
        for (int r = 0; r < f->Selezione().clienti.rowCount(); ++r)
            if (f->Selezione().clienti.at(r, "codice_soggetto").asString() == codice) return r;
        return -1;
    }
    // Reads the whole table, so it equals the run only while no other invoice exists. One invoice
    // for C2 numbered 17 gives "C2:17"; several are joined by blanks in id order.
    QString fattureDellaCorsa() {
        return db().scalar<QString>("SELECT string_agg(codice_soggetto || ':' || numero_fattura, ' '"
                                    " ORDER BY id_fattura_vendita) FROM fatture_vendita");
    }

    // A QPointer becomes null if the window is destroyed by someone else, so TearDown cannot
    // delete it twice.
    QPointer<TFormCreazioneFatture> f;
};

// The window at first: today's dates, only "Visualizza"; the result panel
// hidden and the window within the screen.
TEST_F(FormCreazioneFattureTest, StatoInizialeEDateCheBloccanoLaCreazione) {
    EXPECT_EQ(f->windowTitle(), "Creazione Fatture");
    EXPECT_EQ(f->editDataDal->data(), QDate::currentDate());
    EXPECT_EQ(f->editDataFattura->data(), QDate::currentDate());
    EXPECT_TRUE(f->editRagSociale->text().isEmpty());
    for (QPushButton* b : {f->btnCreaFatture, f->btnStampaFatture, f->btnEliminaFatture, f->btnInviaFattureXemail})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(f->PannelloRisultatiVisibile());
    EXPECT_FALSE(f->actNuovo->isVisible());
    EXPECT_TRUE(f->actEsci->isVisible());

    visualizza();
    EXPECT_TRUE(f->PannelloRisultatiVisibile());
    EXPECT_TRUE(f->gridClientiDaFatturare->isVisible());
    EXPECT_FALSE(f->gridFattureErrate->isVisible());
    // "Al" after "Data Fattura" disables the run until the next "Visualizza".
    data(f->editDataAl, QDate(2026, 4, 2));
    EXPECT_FALSE(f->btnCreaFatture->isEnabled());
    // Putting a valid date back is not enough: the button stays off because the selection on
    // screen has not been read again with the new dates.
    data(f->editDataAl, QDate(2026, 3, 10));
    EXPECT_FALSE(f->btnCreaFatture->isEnabled());
    // April 2nd lies after the invoice date of March 31st. This time "Visualizza" is pressed with
    // the wrong dates, and it must refuse with a message instead of switching the run on.
    data(f->editDataAl, QDate(2026, 4, 2));
    QTest::mouseClick(f->btnVisualizzaDDT, Qt::LeftButton);
    EXPECT_EQ(ultimoMessaggio(), "ERRORE: Impossibile creare fatture con data precedente a quella di ricerca DDT");
    EXPECT_FALSE(f->btnCreaFatture->isEnabled());

    // The customer chosen in the look-up shows its name; Delete clears it.
    f->editCliente->setFocus();
    f->editCliente->setCurrentIndex(f->editCliente->findData("C2"));
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it to make the form fill in the name.
    emit f->editCliente->activated(f->editCliente->currentIndex());
    EXPECT_EQ(f->editRagSociale->text(), "Bianchi Spa");
    QTest::keyClick(f->editCliente, Qt::Key_Delete);
    EXPECT_TRUE(f->editRagSociale->text().isEmpty());
    EXPECT_TRUE(f->editCliente->currentData().isNull());
}

// A customer's box sets its DDTs' (and their lines'); a DDT's box only its
// own. The run follows the boxes; nothing ticked: no invoice.
TEST_F(FormCreazioneFattureTest, DaFatturarePropagatoDalClienteEDalDdt) {
    visualizza();
    const int c2 = rigaCliente("C2");
    ASSERT_GE(c2, 0);
    // The DDT grid shows the DDTs of the current customer, so the row of C2 has to be current
    // before its two DDTs can be counted or ticked.
    f->gridClientiDaFatturare->impostaRigaCorrente(c2);
    ASSERT_EQ(f->gridDDTDaFatturare->rowSet()->rowCount(), 2);   // DDT 11 (T30) and 12 (T60)
    premiCasella(f->gridClientiDaFatturare, c2);
    EXPECT_FALSE(f->Selezione().clienti.at(c2, "da_fatturare").asBoolean());
    EXPECT_EQ(caselle(*f->gridDDTDaFatturare->rowSet()), QList<bool>({false, false}));
    // The grid shows only one customer's DDTs, so the same boxes are also counted in the full
    // selection, which holds those of both customers. Both DDTs of C2 must be there and both
    // cleared.
    int spuntateC2 = 0, righeC2 = 0;
    for (int r = 0; r < f->Selezione().ddt.rowCount(); ++r)
        if (f->Selezione().ddt.at(r, "codice_soggetto").asString() == "C2") {
            ++righeC2;
            spuntateC2 += f->Selezione().ddt.at(r, "da_fatturare").asBoolean();
        }
    EXPECT_EQ(righeC2, 2);
    EXPECT_EQ(spuntateC2, 0);

    premiCasella(f->gridClientiDaFatturare, c2);   // ticked again, then only DDT 12 left out
    EXPECT_EQ(caselle(*f->gridDDTDaFatturare->rowSet()), QList<bool>({true, true}));
    const RowSet& ddtC2 = *f->gridDDTDaFatturare->rowSet();
    // The order of the two DDTs in the grid is not assumed: DDT 12 is recognised by its term T60.
    const int riga12 = ddtC2.at(0, "termini_pagamento").asString() == "T60" ? 0 : 1;
    premiCasella(f->gridDDTDaFatturare, riga12);
    // riga_selezione leads from a row of the DDT grid back to its row in the full selection. The
    // tick is checked there because a change left in the grid's own rows would not prove that the
    // selection follows.
    const int origine = f->gridDDTDaFatturare->rowSet()->at(riga12, "riga_selezione").asInteger();
    EXPECT_FALSE(f->Selezione().ddt.at(origine, "da_fatturare").asBoolean());
    premiCasella(f->gridClientiDaFatturare, rigaCliente("C1"));

    // With C1 cleared and DDT 12 left out, only DDT 11 remains. That makes one invoice, so the
    // first and last number in the message are both 17.
    crea();
    EXPECT_EQ(fattureDellaCorsa(), "C2:17") << ultimoMessaggio().toStdString();
    EXPECT_TRUE(messaggi().contains("Create Fatture dal n° 17 al n° 17")) << messaggi().join('|').toStdString();

    // Everything cleared: nothing is made and the after-run buttons stay off.
    QTest::mouseClick(f->btnEliminaFatture, Qt::LeftButton);
    visualizza();
    for (const char* c : {"C1", "C2"}) premiCasella(f->gridClientiDaFatturare, rigaCliente(c));
    crea();
    EXPECT_EQ(messaggi(), QStringList({"Nessuna Fattura generata per il periodo inserito"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita"), 0);
    for (QPushButton* b : {f->btnStampaFatture, f->btnEliminaFatture, f->btnInviaFattureXemail})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

// After the run the invoice with a priceless article is listed once; its
// button opens the invoice, and closing that window checks again.
TEST_F(FormCreazioneFattureTest, FattureConArticoliSenzaPrezzoDopoLaCorsa) {
    visualizza();
    crea();
    // Three DDTs give three invoices, 17 to 19: one for C1 and two for C2, whose DDTs have
    // different terms and so cannot share an invoice.
    ASSERT_EQ(f->FattureCreate().size(), 3) << ultimoMessaggio().toStdString();
    EXPECT_EQ(messaggi(), QStringList({"Create Fatture dal n° 17 al n° 19",
                                       "Attenzione sono presenti delle fatture con articoli senza prezzo"}));
    EXPECT_TRUE(f->isEnabled());
    EXPECT_FALSE(f->btnCreaFatture->isEnabled());
    for (QPushButton* b : {f->btnStampaFatture, f->btnEliminaFatture, f->btnInviaFattureXemail})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    ASSERT_EQ(f->FattureErrate().rowCount(), 1);
    const int id = f->FattureErrate().at(0, "id_fattura_vendita").asInteger();
    EXPECT_EQ(f->FattureErrate().at(0, "codice_soggetto").asString(), "C1");
    EXPECT_TRUE(f->gridFattureErrate->isVisible());
    EXPECT_FALSE(f->gridClientiDaFatturare->isVisible());

    QTreeView* v = f->gridFattureErrate->vista();
    const QRect cella = v->visualRect(f->gridFattureErrate->indiceVista(0, 0));
    // The button sits at the right end of the cell, so the click lands 4 pixels inside its right
    // edge, halfway down. A click in the middle of the cell would not be on the button.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(cella.right() - 4, cella.center().y()));
    const QList<QWidget*> aperte = registroFinestre().aperte("TFormFattureVendita");
    ASSERT_EQ(aperte.size(), 1) << ultimoMessaggio().toStdString();
    EXPECT_EQ(aperte[0]->parentWidget(), f.data());
    // The price is put right in the database while the invoice window is open, so the list can
    // become empty only if closing that window makes the form query again.
    db().exec("UPDATE fatture_vendita_righe SET prezzo_unitario = 5 WHERE id_fattura_vendita = :id"
              " AND codice_articolo IS NOT NULL",
              {{"id", id}});
    risposte().azzera();
    aperte[0]->close();
    EXPECT_EQ(f->FattureErrate().rowCount(), 0) << ultimoMessaggio().toStdString();

    // The next selection takes the panel back.
    visualizza();
    EXPECT_TRUE(f->gridClientiDaFatturare->isVisible());
    EXPECT_FALSE(f->gridFattureErrate->isVisible());
}

// "Stampa Fatture" prints the run's invoices only, not another station's
// invoice whose id lies between them; the window is disabled while the run
// works.
TEST_F(FormCreazioneFattureTest, StampaSoloLeFattureDellaCorsa) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/fatture_vendita.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('fatture_vendita', :corpo)",
              {{"corpo", modello.readAll()}});
    db().exec("INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C9', 'Altra Sede', true)");
    visualizza();
    f->gridClientiDaFatturare->impostaRigaCorrente(rigaCliente("C2"));
    premiCasella(f->gridDDTDaFatturare, f->gridDDTDaFatturare->rowSet()->at(0, "termini_pagamento").asString() == "T30"
                                            ? 0
                                            : 1);   // C2 with its T60 DDT only
    // Another station drew an id between the run's two.
    db().execScript(SqlDinamico(
        "ALTER SEQUENCE id_fattura_vendita_seq INCREMENT BY 2;"
        "SELECT setval('id_fattura_vendita_seq', 39);"
        "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto)"
        "  VALUES (42, 500, 2026, '2026-03-31', 'C9');"));
    bool disabilitata = false;
    // The timer can fire only if the run processes events while it works, since crea() does not
    // return before the end. The flag therefore shows both that events are served and that the
    // window is disabled at that moment.
    QTimer::singleShot(0, f, [&] { disabilitata = !f->isEnabled(); });
    crea();
    EXPECT_TRUE(disabilitata);
    EXPECT_TRUE(f->isEnabled());
    ASSERT_EQ(f->FattureCreate(), QList<int>({41, 43})) << ultimoMessaggio().toStdString();
    // The PDF is written only when there is no default printer. On a machine that has one the test
    // stops here, after checking the ids, and nothing is sent to paper.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "questa macchina ha una stampante predefinita";

    // Both prints go to the same file name, so looking at the folder afterwards could not tell two
    // prints from one. The directory is watched instead, from before the click, and every close
    // after writing counts as one print. Non-blocking mode makes read fail once the queue is
    // empty, which ends the loop.
    const int fd = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(fd, 0);
    const auto chiudi = qScopeGuard([fd] { ::close(fd); });
    const QString pdf = KvaReport::PdfSenzaStampante("fatture_vendita");
    inotify_add_watch(fd, QFile::encodeName(QFileInfo(pdf).absolutePath()).constData(), IN_OPEN | IN_CLOSE_WRITE);
    QTest::mouseClick(f->btnStampaFatture, Qt::LeftButton);
    int stampe = 0;
    // One read may return several events of different length, hence the loop inside the loop. Each
    // event is a fixed header followed by len bytes of name, padding included, so the next one
    // starts at header size plus len. The buffer is aligned because its bytes are read as
    // inotify_event.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t letti; (letti = ::read(fd, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + letti;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if ((e->mask & IN_CLOSE_WRITE) && e->len > 0 && QFile::decodeName(e->name) == QFileInfo(pdf).fileName())
                ++stampe;
            p += sizeof(inotify_event) + e->len;
        }
    EXPECT_EQ(stampe, 2);
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Bianchi Spa")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("Altra Sede"));
}

// Each invoice of the run is previewed and mailed to its customer's invoice
// contact; the checks stop everything before the first mail.
TEST_F(FormCreazioneFattureTest, InvioEmailDelleFattureCreate) {
    // The map is declared before the guard, so it is destroyed after it: the in-memory keychain is
    // replaced while the map it was built on still exists.
    QMap<QString, QString> segreti;
    impostaPortachiavi(std::make_unique<PortachiaviMemoria>(segreti));
    const auto ripristina = qScopeGuard([] { impostaPortachiavi(nullptr); });
    md().EmailMethod = 1;
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/fatture_vendita.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    // The two contacts cover two cases: Anna's address has a "mailto:" prefix that must not reach
    // the SMTP recipient, and Carla has no address at all. The sender's address is stored under
    // the database session user.
    db().execScript(SqlDinamico(
        "INSERT INTO utenti_software (nome_utente, e_mail) VALUES (session_user, 'vendite@noi.it');"
        "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, contatto_x_invio_fatture, email) VALUES"
        "  ('C1', 'Anna', true, 'mailto:anna@rossi.it'), ('C2', 'Carla', true, NULL);"));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('fatture_vendita', :corpo)",
              {{"corpo", modello.readAll()}});
    visualizza();
    crea();
    ASSERT_EQ(f->FattureCreate().size(), 3) << ultimoMessaggio().toStdString();

    risposte().azzera();
    // C1's address is complete, yet no SMTP session may be opened: one missing address stops the
    // whole batch, so no customer is mailed twice when the button is pressed again.
    QTest::mouseClick(f->btnInviaFattureXemail, Qt::LeftButton);
    EXPECT_EQ(ultimoMessaggio(), "Inserire l'indirizzo e-mail per il contatto Carlarelativo al cliente C2");
    EXPECT_TRUE(pozzo.sessioni().isEmpty());
    EXPECT_TRUE(f->btnInviaFattureXemail->isEnabled());

    db().exec("UPDATE clienti_fornitori_contatti SET email = 'carla@bianchi.it' WHERE contatto = 'Carla'");
    risposte().azzera();
    QTest::mouseClick(f->btnInviaFattureXemail, Qt::LeftButton);
    const QList<PozzoSmtp::Sessione> sessioni = pozzo.sessioni();
    // One session per invoice, not per customer: Anna receives one mail and Carla two.
    ASSERT_EQ(sessioni.size(), 3) << ultimoMessaggio().toStdString();
    int anteprime = 0;
    for (const RichiestaDialogo& r : risposte().richieste()) anteprime += r.genere == "anteprima";
    EXPECT_EQ(anteprime, 3);
    // The mails are expected in id order, so row i of this query belongs to session i.
    const RowSet fatture = db().query("SELECT codice_soggetto, numero_fattura FROM fatture_vendita"
                                      " ORDER BY id_fattura_vendita");
    for (int i = 0; i < 3; ++i) {
        const QString numero = fatture.at(i, "numero_fattura").asString();
        const QByteArray indirizzo =
            fatture.at(i, "codice_soggetto").asString() == "C1" ? "anna@rossi.it" : "carla@bianchi.it";
        EXPECT_EQ(sessioni[i].rcptTo, QList<QByteArray>({indirizzo})) << i;
        const ParteMime m = leggiParteMime(sessioni[i].dati);
        EXPECT_EQ(decodificaParole(m.intestazioni.value("subject")), "Fattura n°:" + numero);
        const QList<ParteMime> parti = partiMultipart(m);
        ASSERT_EQ(parti.size(), 2);
        EXPECT_EQ(corpoDecodificato(parti[0]), "Si invia In Allegato la Fattura n°:" + numero +
                                                   "\r\n\r\nDistinti Saluti");
        EXPECT_EQ(nomeFileAllegato(parti[1]), "Fattura_n" + numero + ".pdf");
    }
    // After a complete sending the button goes off, while after the refused attempt above it
    // stayed on for another try.
    EXPECT_FALSE(f->btnInviaFattureXemail->isEnabled());
}

// "Elimina Fatture Create" undoes the run: no header, line or ledger row of
// it, the order rows billable again with the prices the run rounded to four
// decimals. A run the server refuses in part (a credit note stands on one
// invoice) stays whole, with the reason shown, and the buttons stay on.
TEST_F(FormCreazioneFattureTest, EliminaFattureCreate) {
    visualizza();
    crea();
    ASSERT_EQ(f->FattureCreate().size(), 3) << ultimoMessaggio().toStdString();
    // Makes sure the run wrote ledger rows; without this the later check for zero would pass even
    // if deleting never touched the ledger.
    ASSERT_GT(db().scalar<int>("SELECT count(*) FROM movimenti_contabili"), 0);
    const TestoSql prezzo = "SELECT prezzo_unitario FROM ordini_clienti_righe WHERE id_ordine_cliente = 5"
                            " AND numero_riga = 1";
    // 9.12346 has become 9.1235: the run writes the rounded price back to the order row.
    EXPECT_EQ(db().scalar<Decimal>(prezzo), Decimal("9.1235"));
    // The note stands on the last invoice, so the first two could be deleted by themselves.
    // Finding all three afterwards shows that the deletion is a single unit.
    db().exec("INSERT INTO note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita, nota_accredito,"
              " id_fattura_vendita) VALUES (1, true, :id)",
              {{"id", f->FattureCreate().last()}});

    risposte().azzera();
    QTest::mouseClick(f->btnEliminaFatture, Qt::LeftButton);
    ASSERT_EQ(messaggi().size(), 1);
    // The fixed text is followed by a carriage return and the server's reason, from which the
    // "ERROR:" prefix has been removed.
    EXPECT_TRUE(messaggi()[0].startsWith("Impossibile eliminare le fatture create\r")) << messaggi()[0].toStdString();
    EXPECT_FALSE(messaggi()[0].contains("ERROR:")) << messaggi()[0].toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita"), 3);
    EXPECT_TRUE(f->btnEliminaFatture->isEnabled());

    db().exec("DELETE FROM note_accredito_addebito_vendita");
    risposte().azzera();
    QTest::mouseClick(f->btnEliminaFatture, Qt::LeftButton);
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join('|').toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_contabili"), 0);
    // Three rows are expected: two of order 5 and one of order 6. A null invoice id is what makes
    // a row billable again.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_ordine_cliente IN (5, 6)"
                               " AND id_fattura_vendita IS NULL"),
              3);
    // The deletion frees the rows but does not bring back 9.12346: the rounded price stays on the
    // order.
    EXPECT_EQ(db().scalar<Decimal>(prezzo), Decimal("9.1235"));
    EXPECT_FALSE(f->PannelloRisultatiVisibile());
    EXPECT_TRUE(f->btnCreaFatture->isEnabled());
    for (QPushButton* b : {f->btnStampaFatture, f->btnEliminaFatture, f->btnInviaFattureXemail})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(f->FattureErrate().rowCount(), 0);

    // The rows are billed again by the next run.
    visualizza();
    // Two customers, as before the first run: the deleted invoices left nothing behind that would
    // keep their DDTs out of the selection.
    EXPECT_EQ(f->Selezione().clienti.rowCount(), 2);
}

}  // namespace
