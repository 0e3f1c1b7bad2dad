/*
 * Drives the supplier's offer request window against a test database, from the stored clone
 * function to printing, mail and the spreadsheet exchange. The base fixture stores request 100 and
 * the report template; a test loads it into the window, triggers the window's own actions and then
 * looks at the tables, the recorded dialogs or the files produced. Dialogs are answered from a
 * queue, so a reply has to be pushed before the action that asks for it. A derived fixture adds
 * the import, feeding answer files written by a Python script to the window.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/Portachiavi.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/querybuilder/EsportazioneXlsx.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TendinaLookup.h"
#include "core/grid/MimeRegistro.h"
#include "purchasing/RegistrazioniAcquisti.h"
#include "purchasing/richieste/FoglioRichiestaOfferta.h"
#include "purchasing/richieste/TFormRichiestaOffertaFornitore.h"
#include "support/ArchivioProva.h"
#include "support/DbTest.h"
#include "support/PortachiaviMemoria.h"
#include "support/PozzoSmtp.h"
#include "support/TestoPdf.h"
#include "core/ListaLookup.h"
#include "core/controlli/TbtnShortCut.h"
#include "core/grid/KvaRowSetModel.h"
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPointer>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace rdo = richieste_offerta;

namespace {

// Supplier F1 with contact Anna ("mailto:" address), buyer "acquisti";
// request 100 of 2025 to F1: line 1 VITE-01 10 x 5 (brand MK, answered: min
// 50, lead time 20), 2 DADO-02 3 x 8, 3 RONDELLA-03 2 with three dates; the
// shipped template stored as the standard report.
class RichiestaOffertaFornitoreTest : public DbTest {
protected:
    // The report template is read from the source tree, by a path relative to the migrations
    // directory. If it can't be opened the fatal assertion ends the set-up there.
    void SetUp() override {
        DbTest::SetUp();
        // Drops replies and questions left by an earlier test; otherwise an old reply could answer
        // a new dialog, and the counts of recorded questions would be wrong.
        risposte().azzera();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('VITE-01', 'Vite', 'MP', 'PZ'), ('DADO-02', 'Dado', 'MP', 'PZ'),"
            "  ('RONDELLA-03', 'Rondella', 'MP', 'PZ');"
            "INSERT INTO marche_articoli (codice_marca, nome_marca) VALUES ('MK', 'Marca K')"
            "  ON CONFLICT DO NOTHING;"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo, email)"
            "  VALUES ('F1', 'Fornitore Uno', true, true, 'offerte@f1.it');"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, email)"
            "  VALUES ('F1', 'Anna', 'mailto:anna@f1.it');"
            "INSERT INTO utenti_software (nome_utente, nome_completo, e_mail)"
            "  VALUES ('acquisti', 'Mario Rossi', 'acq@noi.it');"
            "INSERT INTO richiesta_offerta_fornitori (id_richiesta_offerta_fornitore, data_richiesta_offerta,"
            "  codice_soggetto, referente_fornitore, relatore_richiesta_offerta, note)"
            "  VALUES (100, '2025-04-01', 'F1', 'Anna', 'acquisti', 'Urgente');"
            "INSERT INTO richiesta_offerta_fornitori_righe (id_richiesta_offerta_fornitore, numero_riga,"
            "  codice_articolo, codice_marca, descrizione_aggiuntiva, codice_articolo_fornitore, codice_unita_misura,"
            "  quantita, prezzo_unitario, data_consegna_prevista, quantita_ordinabile, lead_time_consegna) VALUES"
            "  (100, 1, 'VITE-01', 'MK', 'Vite', 'V-77', 'PZ', 10, 5, '2025-05-01', 50, 20),"
            "  (100, 2, 'DADO-02', 'ND', 'Dado', NULL, 'PZ', 3, 8, '2025-05-02', NULL, NULL),"
            "  (100, 3, 'RONDELLA-03', 'ND', 'Rondella', NULL, 'PZ', 2, NULL, '2025-05-03', NULL, NULL);");
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/richiesta_offerta_fornitore.fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
        db().exec("INSERT INTO report_standard (report_name, report_body)"
                  " VALUES ('richiesta_offerta_fornitore', :corpo)",
                  {{"corpo", modello.readAll()}});
    }
    // The window goes before the base class takes down the database side. Deleting a null pointer
    // does nothing, so tests that open no window pass through here too. Emptying the register
    // keeps the windows registered by one test from being found by the next.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // The assertion returns from this helper only, so a caller goes on after a failure here. Three
    // is the number of lines the fixture stores for request 100.
    void apri() {
        f = new TFormRichiestaOffertaFornitore;
        f->ApriPerModifica({100});
        ASSERT_EQ(f->Dati().righe.rowCount(), 3);
    }
    // The text of the latest recorded dialog. The empty case is handled first because last() must
    // not be called on an empty list; several tests print this text to explain a failed save.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    int conta(const TestoSql& sql) { return db().scalar<int>(sql); }
    // The first request number of the current year: the year times 100000, plus one, so 2025 gives
    // 202500001.
    static int primoDellAnno() { return QDate::currentDate().year() * 100000 + 1; }
    // A QPointer turns null by itself when the window is destroyed elsewhere, so the delete in
    // TearDown can't hit it a second time.
    QPointer<TFormRichiestaOffertaFornitore> f;
};

// The copy: the year's next number, dated today, the header and lines of the
// original with the supplier's answers cleared; 0 for an unknown request.
TEST_F(RichiestaOffertaFornitoreTest, ClonaRichiestaOffertaSql) {
    // The only stored request is number 100, far below the range of the current year, so the clone
    // has to take the first number of that range.
    const int nuovo = db().scalar<int>("SELECT clona_richiesta_offerta_fornitore(100)");
    EXPECT_EQ(nuovo, primoDellAnno());
    EXPECT_EQ(db().scalar<QString>("SELECT codice_soggetto || ' ' || (data_richiesta_offerta = current_date)"
                                   " || ' ' || referente_fornitore || ' ' || note FROM richiesta_offerta_fornitori"
                                   " WHERE id_richiesta_offerta_fornitore = :id",
                                   {{"id", nuovo}}),
              "F1 true Anna Urgente");
    EXPECT_EQ(db().scalar<QString>(
                  "SELECT string_agg(numero_riga || ':' || codice_articolo || ':' || codice_marca || ':'"
                  " || trim_scale(quantita) || ':' || coalesce(trim_scale(prezzo_unitario)::text, '-') || ':'"
                  " || coalesce(quantita_ordinabile::text, '-') || ':' || coalesce(lead_time_consegna::text, '-'),"
                  " ' ' ORDER BY numero_riga) FROM richiesta_offerta_fornitori_righe"
                  " WHERE id_richiesta_offerta_fornitore = :id",
                  {{"id", nuovo}}),
              "1:VITE-01:MK:10:5:-:- 2:DADO-02:ND:3:8:-:- 3:RONDELLA-03:ND:2:-:-:-");
    // A second clone of the same request takes the next number. The unknown request 999 returns 0
    // and stores nothing, which the total of three confirms: the original and two clones.
    EXPECT_EQ(db().scalar<int>("SELECT clona_richiesta_offerta_fornitore(100)"), primoDellAnno() + 1);
    EXPECT_EQ(db().scalar<int>("SELECT clona_richiesta_offerta_fornitore(999)"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM richiesta_offerta_fornitori"), 3);
}

// The checks of the save, in the grid's order (article, then brand).
TEST_F(RichiestaOffertaFornitoreTest, ControlliDelSalvataggio) {
    RowSet righe = db().query("SELECT * FROM richiesta_offerta_fornitori_righe ORDER BY numero_riga");
    struct Caso {
        int riga;
        const char* quantita;
        const char* atteso;
    };
    for (const Caso& c : {Caso{0, "0", "Errore: Quantità per articolo non valida nella riga: 3\r\nSalvataggio non eseguito"},
                          Caso{1, "-1", "Errore: Quantità per articolo non valida nella riga: 1\r\nSalvataggio non eseguito"},
                          Caso{2, "", "Errore: Quantità per articolo non valida nella riga: 2\r\nSalvataggio non eseguito"}}) {
        // Each case spoils its own copy. The rows as read stay valid for the next case and for the
        // last check, which expects them to pass.
        RowSet r = righe;
        r.setValue(c.riga, "quantita", QString::fromLatin1(c.quantita));
        try {
            rdo::controllaRighe(r);
            ADD_FAILURE() << c.riga;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.atteso) << c.riga;
        }
    }
    EXPECT_NO_THROW(rdo::controllaRighe(righe));
}

// A new request typed as a user does: refused without lines, then numbered
// from the request date's year; the save writes part number and supplier
// code back to the supplier's article rows.
TEST_F(RichiestaOffertaFornitoreTest, NuovaRichiestaDallaFinestra) {
    // The window is opened without loading a request, and the new one is started by its own
    // action, which leaves it in the insert state.
    f = new TFormRichiestaOffertaFornitore;
    f->actNuovo->trigger();
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    f->ImpostaFornitore("F1");
    // A fixed date makes the expected number independent of the day the test runs: 2025 gives
    // 202500001.
    f->Dati().testata.setValue(0, "data_richiesta_offerta", QDate(2025, 3, 10));
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Attenzione! Impossibile salvare la richiesta Offerta senza righe");
    EXPECT_EQ(conta("SELECT count(*) FROM richiesta_offerta_fornitori"), 1);

    // Built like the data of a drag from the articles side panel: the name of the source register,
    // the key field, and one row with its key value and its fields.
    PayloadRegistro articolo;
    articolo.registro = f->FrameRegistroSpallaArticoli->objectName();
    articolo.campiChiave = {"codice_articolo"};
    articolo.righe << RigaRegistro{{"VITE-01"}, {{"codice_articolo", "VITE-01"}}};
    ASSERT_TRUE(f->rilascioArticoli(articolo));
    RowSet& righe = f->Dati().righe;
    ASSERT_EQ(righe.rowCount(), 1);
    // The drop fills in the brand "ND" and the line number but no valid quantity, so the next save
    // is still refused, this time by the check on the lines.
    EXPECT_EQ(righe.at(0, "codice_marca").asString(), "ND");
    EXPECT_EQ(righe.at(0, "numero_riga").asInteger(), 1);
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(),
              "Errore: Quantità per articolo non valida nella riga: 1\r\nSalvataggio non eseguito");
    // righe is a reference to the window's own data, so these values are what the next save
    // writes.
    righe.setValue(0, "quantita", 7);
    righe.setValue(0, "codice_costruttore", "PN-9");
    righe.setValue(0, "codice_articolo_fornitore", "F-VITE");
    f->actSalva->trigger();
    // A successful save takes the window out of the insert state, and the title shows the number
    // just given. On failure the last dialog's text is printed, as it holds the reason.
    EXPECT_EQ(f->Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    EXPECT_EQ(f->windowTitle(), "Richiesta Offerta Fornitore: 202500001");
    EXPECT_EQ(conta("SELECT count(*) FROM richiesta_offerta_fornitori_righe"
                    " WHERE id_richiesta_offerta_fornitore = 202500001 AND numero_riga = 1 AND quantita = 7"),
              1);
    // The two codes end up in different tables: the supplier's code is kept by article, supplier
    // and brand, the maker's part number by article and brand alone. Neither row was stored by the
    // fixture, so the save has to create them or have them created.
    EXPECT_EQ(db().scalar<QString>("SELECT codice_articolo_fornitore FROM articoli_x_fornitore"
                                   " WHERE codice_articolo = 'VITE-01' AND codice_soggetto = 'F1'"
                                   " AND codice_marca = 'ND'"),
              "F-VITE");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_costruttore FROM marche_x_articolo"
                                   " WHERE codice_articolo = 'VITE-01' AND codice_marca = 'ND'"),
              "PN-9");
}

// "Rev" of a line is picked from its article's revisions, newest first, as
// in every grid of article rows; focusing the line reads them again.
TEST_F(RichiestaOffertaFornitoreTest, RevSceltaTraLeRevisioniDellArticolo) {
    // Two revisions belong to VITE-01 and one to DADO-02; the 4 of the latter must not appear in
    // the list offered for VITE-01.
    db().execScript("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
                    "  (901, 'VITE-01', 0), (902, 'VITE-01', 2), (903, 'DADO-02', 4);");
    apri();
    f->resize(1366, 768);
    f->show();
    RowSet& righe = f->Dati().righe;
    // The line is looked up by article because the grid's order is not the order of the line
    // numbers. Any other line will do as the place to move the focus to.
    int vite = -1;
    for (int r = 0; r < righe.rowCount(); ++r)
        if (righe.at(r, "codice_articolo").asString() == "VITE-01") vite = r;
    ASSERT_GE(vite, 0);
    const int altra = vite == 0 ? 1 : 0;
    KvaRowSetModel* m = f->gridRighe->modello();
    EXPECT_EQ(m->colonna(m->colonnaDi("revisione_articolo")).didascalia, "Rev");
    EXPECT_EQ(tendinaLookup::offerti(f->gridRighe, vite, "revisione_articolo"), QStringList({"2", "0"}));
    ASSERT_TRUE(tendinaLookup::scegli(f->gridRighe, vite, "revisione_articolo", "0"));
    EXPECT_EQ(righe.at(vite, "revisione_articolo").asInteger(), 0);
    // Revision 5 is stored while the window is open. The focus has to leave the line and come back
    // for the list to be read again; only then does 5 appear before 2 and 0.
    db().exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo)"
              " VALUES (904, 'VITE-01', 5)");
    f->gridRighe->impostaRigaCorrente(altra);
    f->gridRighe->impostaRigaCorrente(vite);
    EXPECT_EQ(tendinaLookup::offerti(f->gridRighe, vite, "revisione_articolo"), QStringList({"5", "2", "0"}));
}

// "Copia Data", deletion (asked; No keeps it) and cloning (a new request,
// the window stays on the loaded one).
TEST_F(RichiestaOffertaFornitoreTest, CopiaDataEliminaEClona) {
    apri();
    // In the grid's order row 1 is RONDELLA-03, so the date spread over the lines is 2025-05-03.
    // It is read from the data before the action, to be compared with what the save stores.
    f->gridRighe->impostaRigaCorrente(1);
    const QDate data = f->Dati().righe.at(1, "data_consegna_prevista").asDate();
    risposte().push(Dlg::Si);
    f->actCopiaData->trigger();
    EXPECT_EQ(risposte().richieste().last().testo, "Applicare la data a tutte le righe?");
    f->actSalva->trigger();
    EXPECT_EQ(conta("SELECT count(DISTINCT data_consegna_prevista) FROM richiesta_offerta_fornitori_righe"
                    " WHERE id_richiesta_offerta_fornitore = 100"),
              1);
    // Request 100 is still the only one with lines and the check above found a single date, so the
    // maximum is the date shared by all three.
    EXPECT_EQ(db().scalar<QDate>("SELECT max(data_consegna_prevista) FROM richiesta_offerta_fornitori_righe"), data);

    // Cloning stores a second request but leaves the window on number 100. The deletion below
    // relies on this, as it acts on the loaded request.
    risposte().push(Dlg::Si);
    f->btnClonaRichiestaOfferta->trigger();
    EXPECT_EQ(risposte().richieste().last().testo, "Clonare la richiesta di Offerta?");
    EXPECT_EQ(conta("SELECT count(*) FROM richiesta_offerta_fornitori"), 2);
    EXPECT_EQ(f->Dati().id().toInt(), 100);

    // First the refusal, which must leave the header stored, then the same action confirmed, after
    // which both header and lines are gone.
    risposte().push(Dlg::No);
    f->actElimina->trigger();
    EXPECT_EQ(risposte().richieste().last().testo,
              "ATTENZIONE! Questa Operazione Eliminerà la Richiesta di Offerta\rConfermi Cancellazione?");
    EXPECT_EQ(conta("SELECT count(*) FROM richiesta_offerta_fornitori WHERE id_richiesta_offerta_fornitore = 100"), 1);
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM richiesta_offerta_fornitori WHERE id_richiesta_offerta_fornitore = 100"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM richiesta_offerta_fornitori_righe WHERE id_richiesta_offerta_fornitore = 100"),
              0);
}

// The print: lines with the supplier's code, the brand line with brand
// management on, the fax cover page only for the fax.
TEST_F(RichiestaOffertaFornitoreTest, StampaEStampaFax) {
    // The setting is stored before the window is opened, and the assertion on GestioneMarche makes
    // sure it took effect before the printed brand line is looked for.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('ACQUISTI', '*', 'GESTIONE_MARCHE', 'true')");
    apri();
    ASSERT_TRUE(f->GestioneMarche);
    // Prints through the given action and returns the text of the PDF. The old file is removed
    // first, so that the second print can't pass on the output of the first; the path is queued as
    // the reply to the dialog that asks where to print.
    auto stampa = [this](QAction* azione) {
        const QString pdf = cartellaTemporanea() + "/anteprima.pdf";
        QFile::remove(pdf);
        risposte().azzera();
        risposte().push(pdf);
        azione->trigger();
        return testoPdf(pdf);
    };
    const QString testo = stampa(f->actStampa);
    EXPECT_TRUE(testo.contains("Richiesta Offerta Fornitore")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("VITE-01"));
    EXPECT_TRUE(testo.contains("Marca: Marca K"));
    EXPECT_FALSE(testo.contains("Trasmissione via Fax"));
    // The lines in the grid's order: DADO-02, RONDELLA-03, VITE-01.
    EXPECT_EQ(f->RigheStampate().at(2, "descrizione_stampa").asString(), "Vite\rVs. Codice V-77");
    EXPECT_EQ(f->RigheStampate().at(2, "sub_totale").asDecimal(), Decimal(50));
    // The same request printed through the fax action; the cover's title, checked as absent from
    // the plain print, has to be there now.
    const QString fax = stampa(f->actStampaFax);
    EXPECT_TRUE(fax.contains("Trasmissione via Fax"));
    EXPECT_TRUE(fax.contains("Fornitore Uno"));
}

// The mail: to the contact named in the header (no "mailto:"), from the
// buyer, with the fixed subject, body and file name and no copy.
TEST_F(RichiestaOffertaFornitoreTest, EmailAlContattoConIlPdf) {
    // The in-memory key store replaces the system's for this test. The guard is declared after the
    // map, so at the end of the scope it runs first and takes the store out of use while the map
    // still exists, also when an assertion returns early.
    QMap<QString, QString> segreti;
    impostaPortachiavi(std::make_unique<PortachiaviMemoria>(segreti));
    const auto ripristina = qScopeGuard([] { impostaPortachiavi(nullptr); });
    md().EmailMethod = 1;
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    // A copy address is configured for supplier orders. A request for an offer must not pick it
    // up, which the list of recipients below proves by holding one address.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('ORDINI FORNITORI', 'EMAIL', 'CC', 'copia@noi.it')");
    apri();
    f->btnInviaEMail->trigger();
    ASSERT_EQ(pozzo.sessioni().size(), 1) << ultimoMessaggio().toStdString();
    const PozzoSmtp::Sessione sessione = pozzo.sessioni().first();
    EXPECT_EQ(sessione.rcptTo, QList<QByteArray>({"anna@f1.it"}));
    EXPECT_EQ(sessione.mailFrom, "acq@noi.it");
    const ParteMime m = leggiParteMime(sessione.dati);
    EXPECT_EQ(decodificaParole(m.intestazioni.value("subject")), "Richiesta Offerta n°:100");
    const QList<ParteMime> parti = partiMultipart(m);
    // The parts are read by position, text first and PDF second, so the count has to be certain
    // before they are indexed.
    ASSERT_EQ(parti.size(), 2);
    EXPECT_TRUE(QString::fromUtf8(corpoDecodificato(parti[0]))
                    .contains("Si invia In Allegato la Richiesta Offerta n°:100\r\n\r\nDistinti Saluti"));
    EXPECT_EQ(nomeFileAllegato(parti[1]), "richiesta_offerta_n100.pdf");

    // With an attachment the question comes first; Annulla sends nothing.
    db().execScript(
        "INSERT INTO documentazione_file (id_file, nome_file, nome_utente, stato, wp)"
        "  VALUES (1, 'disegno.pdf', session_user, 0, true);"
        "INSERT INTO allegati_x_richiesta_offerta_fornitori (id_richiesta_offerta_fornitore, id_file) VALUES (100, 1);");
    // The attachment was stored after the window had loaded the request, so the request is loaded
    // again before the mail is sent.
    f->ApriPerModifica({100});
    risposte().azzera();
    risposte().push(Dlg::Annulla);
    f->btnInviaEMail->trigger();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().first().testo, "Inviare allegati?");
    EXPECT_EQ(risposte().richieste().first().tipo, Dlg::TipoInformazione);
    // Still the one session of the first mail: cancelling the question opened no new one.
    EXPECT_EQ(pozzo.sessioni().size(), 1);
}

// The purchase planning fills a new request by name: supplier and lines with
// their dates and quantities, brand "ND".
TEST_F(RichiestaOffertaFornitoreTest, PrecompilaRigheDallaPianificazione) {
    f = new TFormRichiestaOffertaFornitore;
    // The keys of these maps are the contract with the caller: a supplier and a list of lines,
    // each with article, delivery date and quantity.
    const QVariantList righe{
        QVariantMap{{"codice_articolo", "VITE-01"}, {"data_consegna_prevista", QDate(2025, 5, 20)}, {"quantita", 40}},
        QVariantMap{{"codice_articolo", "DADO-02"}, {"data_consegna_prevista", QDate(2025, 5, 10)}, {"quantita", 7}}};
    // The method is called by its name at run time, so the compiler won't notice a renamed method
    // or a changed parameter; invokeMethod then returns false and the test stops here. The extra
    // parentheses keep the commas of the map from being taken as separators of the macro's
    // arguments.
    ASSERT_TRUE(QMetaObject::invokeMethod(f.data(), "PrecompilaRighe",
                                          Q_ARG(QVariantMap, (QVariantMap{{"fornitore", "F1"}, {"righe", righe}}))));
    EXPECT_EQ(f->Dati().testata.at(0, "codice_soggetto").asString(), "F1");
    RowSet& r = f->Dati().righe;
    ASSERT_EQ(r.rowCount(), 2);
    // The lines stay in the order given by the caller, VITE-01 before DADO-02, and are numbered 1
    // and 2 in that order, not sorted by article.
    EXPECT_EQ(r.at(0, "codice_articolo").asString(), "VITE-01");
    EXPECT_EQ(r.at(0, "quantita").asDecimal(), Decimal(40));
    EXPECT_EQ(r.at(1, "data_consegna_prevista").asDate(), QDate(2025, 5, 10));
    EXPECT_EQ(r.at(1, "codice_marca").asString(), "ND");
    EXPECT_EQ(r.at(1, "numero_riga").asInteger(), 2);
    f->actSalva->trigger();
    // The highest number is the new request's, since the only other one is 100 and new numbers
    // start at the year times 100000.
    EXPECT_EQ(conta("SELECT count(*) FROM richiesta_offerta_fornitori_righe WHERE id_richiesta_offerta_fornitore ="
                    " (SELECT max(id_richiesta_offerta_fornitore) FROM richiesta_offerta_fornitori)"),
              2)
        << ultimoMessaggio().toStdString();
}

// The main window's "&Richieste &Offerte" opens the window.
TEST_F(RichiestaOffertaFornitoreTest, RegistrataPerIlMenuPrincipale) {
    registraFinestreAcquisti();
    ASSERT_TRUE(registroFinestre().haFinestra("TFormRichiestaOffertaFornitore"));
    // The register knows windows by class name and returns a general type, so the cast proves that
    // the name leads to the right class. Keeping the result in f lets TearDown delete it.
    f = qobject_cast<TFormRichiestaOffertaFornitore*>(registroFinestre().crea("TFormRichiestaOffertaFornitore", nullptr));
    ASSERT_NE(f.data(), nullptr);
}

// A window that records where it was asked to go.
class FinestraPosizionata : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    // Adds one entry per call, made of the window's name, the field, the value and the index, such
    // as "TFormFornitori codice_soggetto|F1|1".
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) override {
        chiamate << QString("%1 %2|%3|%4").arg(objectName(), Campo, Valore.toString()).arg(Indice);
    }
    // Static because the windows are created by the register, out of the test's reach. It outlives
    // the single test, so it has to be cleared before use.
    static inline QStringList chiamate;
};

// The toolbar: the prints, the e-mail and the spreadsheet under "Stampe e
// Report"; the answer columns in the proposal style; the supplier's
// short-cut and the article's button open their windows on the record.
TEST_F(RichiestaOffertaFornitoreTest, BarraStampeEReportEPulsanti) {
    FinestraPosizionata::chiamate.clear();
    for (const char* nome : {"TFormArticoli", "TFormFornitori"})
        registroFinestre().registraFinestra(
            nome,
            [nome](QWidget* owner) {
                auto* w = new FinestraPosizionata(owner);
                w->setObjectName(nome);
                return w;
            },
            Apertura::S);
    apri();
    QStringList barra;
    // Hidden actions, separators and actions without a text are left out, so the list holds what a
    // user can read on the bar.
    for (QAction* a : f->barraGestione->actions())
        if (a->isVisible() && !a->isSeparator() && !a->text().isEmpty()) barra << a->text();
    const qsizetype stampe = barra.indexOf("Stampe e Report");
    // Only the first six entries are fixed, in this order; what follows them on the bar is not
    // checked.
    EXPECT_EQ(barra.mid(0, 6), (QStringList{"&Nuovo", "&Salva", "&Elimina", "Annulla Modifiche", "Stampe e Report",
                                            "Clona Richiesta Offerta"}))
        << barra.join(", ").toStdString() << stampe;
    QStringList voci;
    for (QAction* a : f->btnStampeEReport->menu()->actions()) voci << a->text();
    EXPECT_EQ(voci, (QStringList{"&Stampa", "Stampa Fax", "Invia x e-mail", "Esporta Foglio Elettronico",
                                 "Importa Foglio Elettronico Compilato"}));

    // Columns are found by field name, so the check on style doesn't depend on their position.
    KvaRowSetModel* m = f->gridRighe->modello();
    for (const char* campo : {"prezzo_unitario", "quantita_ordinabile", "lead_time_consegna"})
        EXPECT_EQ(m->colonna(m->colonnaDi(campo)).stile, "cxStyleRigaProposta") << campo;
    // The quantity is asked by the buyer and not answered by the supplier, so it must not carry
    // the style of the answer columns.
    EXPECT_TRUE(m->colonna(m->colonnaDi("quantita")).stile.isEmpty());
    // The button that opens the article has to stand directly to the right of the revision.
    EXPECT_EQ(m->colonnaDi("apri_articolo"), m->colonnaDi("revisione_articolo") + 1);
    const ColonnaGriglia& prezzo = m->colonna(m->colonnaDi("prezzo_unitario"));
    EXPECT_EQ(prezzo.formato.decimali, md().NDecimali);
    EXPECT_FALSE(prezzo.formato.maschera.isEmpty());

    f->btnApriFornitore->click();
    f->gridRighe->impostaRigaCorrente(0);
    QTreeView* vista = f->gridRighe->vista();
    // The click goes to a point of the viewport, so the window has to be shown and the cell
    // scrolled into view before its rectangle is asked for. The index is converted from the row
    // and column of the data to those of the view.
    f->show();
    const QModelIndex indice = f->gridRighe->indiceVista(0, m->colonnaDi("apri_articolo"));
    vista->scrollTo(indice);
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(indice).center());
    EXPECT_EQ(FinestraPosizionata::chiamate,
              (QStringList{"TFormFornitori codice_soggetto|F1|1",
                           "TFormArticoli codice_articolo|" + f->Dati().righe.at(0, "codice_articolo").asString() +
                               "|1"}));
}

// "Mostra tutte le Marche" reads the brand list again as soon as it changes:
// every brand, or only those of the focused line's article.
TEST_F(RichiestaOffertaFornitoreTest, MostraTutteLeMarcheRileggeSubito) {
    // MK and MZ are both linked to VITE-01, but only MK is linked to it for supplier F1. The list
    // is therefore expected to hold two brands with the box checked and just MK without.
    db().execScript("INSERT INTO marche_articoli (codice_marca, nome_marca) VALUES ('MZ', 'Marca Z')"
                    "  ON CONFLICT DO NOTHING;"
                    "INSERT INTO marche_x_articolo (codice_marca, codice_articolo, codice_costruttore)"
                    "  VALUES ('MK', 'VITE-01', 'PN-1'), ('MZ', 'VITE-01', 'PN-2');"
                    "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_marca)"
                    "  VALUES ('VITE-01', 'F1', 'MK');");
    apri();
    // VITE-01 is either the first or the last line, depending on the order of the grid; the
    // assertion confirms the choice, since the brands offered depend on the focused line.
    f->gridRighe->impostaRigaCorrente(f->Dati().righe.at(0, "codice_articolo").asString() == "VITE-01" ? 0 : 2);
    ASSERT_EQ(f->Dati().righe.at(f->gridRighe->rigaCorrente(), "codice_articolo").asString(), "VITE-01");
    // Unchecked first, so that checking it is a real change: Qt sends no signal when a box is set
    // to the state it already has.
    f->ckMostraTutteMarche->setChecked(false);
    f->ckMostraTutteMarche->setChecked(true);
    ASSERT_TRUE(f->ListaMarche());
    const int tutte = f->ListaMarche()->count();
    EXPECT_EQ(tutte, 2);
    f->ckMostraTutteMarche->setChecked(false);
    ASSERT_TRUE(f->ListaMarche());
    EXPECT_EQ(f->ListaMarche()->count(), 1);
    EXPECT_EQ(f->ListaMarche()->codice(0).toString(), "MK");
    // Going back gives the same number as before, so the list is replaced at each change and
    // doesn't grow.
    f->ckMostraTutteMarche->setChecked(true);
    EXPECT_EQ(f->ListaMarche()->count(), tutte);
}

// ---- the spreadsheet exchange ---------------------------------------------------------

// The request's answers written as the supplier's program would: openpyxl
// (Debian's interpreter, which holds python3-openpyxl), row 12 on.
QString rispostaXlsx(const QString& file, const QString& righe) {
    // The rows are passed as the text of a Python list and put into the script. Each tuple fills
    // columns A, B, F, G and H in turn: code, brand, minimum quantity, price and lead time. The
    // row is 12 plus the position, so the third tuple lands in row 14.
    const QString script = QStringLiteral(
        "import sys\nfrom openpyxl import Workbook\nwb = Workbook()\nws = wb.active\n"
        "for i, r in enumerate(%1):\n    for c, v in zip('ABFGH', r):\n"
        "        ws[c + str(12 + i)] = v\nwb.save(sys.argv[1])\n").arg(righe);
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, file});
    p.waitForFinished();
    // A null text means success; otherwise the interpreter's error output is returned, so a caller
    // that compares with QString() sees the Python error in the failure.
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

// Adds an open window on request 100 to the base fixture, and the helpers to import a file and
// read the answers back.
class FoglioRichiestaOffertaTest : public RichiestaOffertaFornitoreTest {
protected:
    // RONDELLA-03 gets a lead time of 7 before the window loads the request, so a test can tell a
    // kept value from one overwritten with 0.
    void SetUp() override {
        RichiestaOffertaFornitoreTest::SetUp();
        db().exec("UPDATE richiesta_offerta_fornitori_righe SET lead_time_consegna = 7 WHERE numero_riga = 3");
        apri();
    }
    // The lines by code: prezzo_unitario/quantita_ordinabile/lead_time_consegna.
    QString valori(const char* codice) {
        // The order is price, minimum quantity, lead time, not that of the file's columns: 100,
        // 2.5, 15 in F, G and H reads as "2.5/100/15". Missing values leave their place empty, as
        // in "8//", and an unknown code gives an empty text.
        const RowSet& r = f->Dati().righe;
        for (int i = 0; i < r.rowCount(); ++i)
            if (r.at(i, "codice_articolo").asString() == codice)
                return r.at(i, "prezzo_unitario").asString() + "/" + r.at(i, "quantita_ordinabile").asString() + "/" +
                       r.at(i, "lead_time_consegna").asString();
        return {};
    }
    void importa(const QString& file) {
        // Since the record is cleared first, one recorded question after the import means that
        // only the file was asked for, and a second one is a message about the content.
        risposte().azzera();
        risposte().push(file);
        f->btnImportaXLS->trigger();
    }
};

// The export: the shipped template (an .xlsx under its kept name) filled
// with the request, one row per line from row 12 with the code in A and the
// brand name in B, read back by Debian's xlsx2csv; then the file is opened.
TEST_F(FoglioRichiestaOffertaTest, EsportaIlModelloCompilato) {
    if (!QFile::exists("/usr/bin/xlsx2csv")) GTEST_SKIP() << "xlsx2csv non disponibile";
    // The program's path is pointed at a bin directory inside the temporary one, with the reports
    // directory beside it, so the export finds the template there and not in an installation.
    md().PercorsoEseguibile = cartellaTemporanea() + "/bin/";
    ASSERT_TRUE(QDir().mkpath(cartellaTemporanea() + "/bin"));
    ASSERT_TRUE(QDir().mkpath(cartellaTemporanea() + "/reports"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + foglio_richiesta_offerta::ModelloEsportazione,
                            cartellaTemporanea() + "/reports/" + foglio_richiesta_offerta::ModelloEsportazione));
    const QString file = cartellaTemporanea() + "/richiesta.xlsx";
    // A file that is no workbook already lies at the chosen path. If the export left it in place,
    // the conversion below would not yield the expected rows.
    QFile vecchio(file);
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("vecchio");
    vecchio.close();
    risposte().azzera();
    risposte().push(file);
    f->btnEsportaXLS->trigger();
    // The first question asks for the name to save under, the last one opens the result; no file
    // with the added ".tmp" may remain afterwards.
    ASSERT_GE(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste().first().genere, "file_salva");
    EXPECT_EQ(risposte().richieste().last().genere, "apri_url");
    EXPECT_FALSE(QFile::exists(file + ".tmp"));

    QProcess p;
    p.start("/usr/bin/xlsx2csv", {file});
    ASSERT_TRUE(p.waitForFinished());
    const QStringList righe = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    // The output has one text per sheet row, counted from 0, so rows 12 to 14 are at 11 to 13 and
    // at least 14 texts are needed.
    ASSERT_GE(righe.size(), 14) << righe.join('\n').toStdString();
    // The lines in the grid's order: DADO-02, RONDELLA-03, VITE-01.
    EXPECT_TRUE(righe[11].startsWith("DADO-02,Non definita,Dado,3")) << righe[11].toStdString();
    EXPECT_TRUE(righe[13].startsWith("VITE-01,Marca K,Vite,10")) << righe[13].toStdString();
    EXPECT_TRUE(righe[13].contains("05/01/2025 00:00")) << righe[13].toStdString();
    // The row ends in three empty cells although the stored line has price 5, minimum 50 and lead
    // time 20: the answers are left for the supplier to fill in.
    EXPECT_TRUE(righe[13].endsWith(",,,")) << righe[13].toStdString();
    EXPECT_TRUE(righe[4].contains("04/01/2025 00:00")) << righe[4].toStdString();
}

// The answers: price, minimum quantity and lead time on the lines of their
// code and brand name; a lead time of 0 keeps the line's; an unknown pair is
// named and the later rows still apply; the answers are saved with the request.
TEST_F(FoglioRichiestaOffertaTest, ImportaLeRisposteDelFornitore) {
    const QString file = cartellaTemporanea() + "/risposta.xlsx";
    // Row 13 gives the brand's code "ND" where its name is expected, so the pair is not found, yet
    // row 14 is still applied. Row 15 has only blanks in A and ends the reading. Row 17 holds a
    // valid pair for DADO-02 but is never reached.
    ASSERT_EQ(rispostaXlsx(file, "[('VITE-01', 'Marca K', 100, 2.5, 15), ('DADO-02', 'ND', 4, 1, 3),"
                                 " ('RONDELLA-03', 'Non definita', 6, 0.75, 0), ('   ', 'x', 1, 1, 1),"
                                 " (None, 'fine', 1, 1, 1), ('DADO-02', 'Non definita', 9, 9, 9)]"),
              QString());
    importa(file);
    // The question for the file and one message. The rows from 15 on must not add messages of
    // their own.
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste().last().testo, "Impossibile trovare l'Articolo: DADO-02 Marca: ND");
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
    EXPECT_EQ(valori("VITE-01"), "2.5/100/15");
    EXPECT_EQ(valori("RONDELLA-03"), "0.75/6/7");
    EXPECT_EQ(valori("DADO-02"), "8//");   // past the first empty A: not read
    // The import changes only the data held by the window; the table gets the answers with the
    // save that follows.
    EXPECT_TRUE(f->DatiModificati());
    f->actSalva->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM richiesta_offerta_fornitori_righe WHERE codice_articolo = 'VITE-01'"
                    " AND prezzo_unitario = 2.5 AND quantita_ordinabile = 100 AND lead_time_consegna = 15"),
              1);
}

// A value of F or G that is not a number changes no line and names its row.
TEST_F(FoglioRichiestaOffertaTest, UnPrezzoIlleggibileNonCambiaNulla) {
    const QString file = cartellaTemporanea() + "/risposta.xlsx";
    ASSERT_EQ(rispostaXlsx(file, "[('VITE-01', 'Marca K', 100, 2.5, 15), ('RONDELLA-03', 'Non definita', 6, 'abc', 0)]"),
              QString());
    importa(file);
    EXPECT_EQ(risposte().richieste().last().testo, "Errore: valore non numerico nella riga 13, colonna G: abc");
    // Row 12 was good, but its line keeps 5, 50 and 20: one unreadable value holds back the whole
    // file, and the window has nothing to save.
    EXPECT_EQ(valori("VITE-01"), "5/50/20");
    EXPECT_FALSE(f->DatiModificati());
}

// Each kind of cell that is not a number not below zero, in F or in G, ends
// the import naming its row, column and value; no line changes, not even
// the good row before it.
TEST_F(FoglioRichiestaOffertaTest, CelleNonNumericheONegativeRifiutate) {
    // The values for columns F and G are written as Python literals, since they go into the script
    // as they are: texts carry their own quotes, while True and False become boolean cells.
    struct Caso {
        const char* f;
        const char* g;
        QString messaggio;
    };
    const QString nonNumerico = "Errore: valore non numerico nella riga 13, colonna ";
    const QString negativo = "Errore: valore negativo nella riga 13, colonna ";
    // openpyxl stores texts such as #DIV/0! as error cells. Booleans are reported as VERO and
    // FALSO. The text "-2,5" is reported as negative and not as unreadable, so a number written as
    // text with a decimal comma is understood.
    const Caso casi[] = {
        {"6", "'#DIV/0!'", nonNumerico + "G: #DIV/0!"},
        {"'#N/A'", "0.75", nonNumerico + "F: #N/A"},
        {"6", "'#REF!'", nonNumerico + "G: #REF!"},
        {"6", "True", nonNumerico + "G: VERO"},
        {"False", "0.75", nonNumerico + "F: FALSO"},
        {"6", "'12 euro'", nonNumerico + "G: 12 euro"},
        {"'sei'", "0.75", nonNumerico + "F: sei"},
        {"6", "-1.5", negativo + "G: -1.5"},
        {"-6", "0.75", negativo + "F: -6"},
        {"6", "'-2,5'", negativo + "G: -2,5"},
    };
    const QString file = cartellaTemporanea() + "/risposta.xlsx";
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.messaggio.toStdString());
        ASSERT_EQ(rispostaXlsx(file, QString("[('VITE-01', 'Marca K', 100, 2.5, 15),"
                                             " ('RONDELLA-03', 'Non definita', %1, %2, 0)]")
                                         .arg(c.f, c.g)),
                  QString());
        importa(file);
        ASSERT_FALSE(risposte().richieste().isEmpty());
        EXPECT_EQ(risposte().richieste().last().testo, c.messaggio);
        EXPECT_EQ(valori("VITE-01"), "5/50/20");
        EXPECT_FALSE(f->DatiModificati());
    }
    // Nought is a price.
    ASSERT_EQ(rispostaXlsx(file, "[('RONDELLA-03', 'Non definita', 0, 0, 0)]"), QString());
    importa(file);
    // Price and minimum quantity accept 0 and replace the old values, while a lead time of 0
    // leaves the 7 set by the fixture.
    EXPECT_EQ(valori("RONDELLA-03"), "0/0/7");
}

// A workbook of about a megabyte whose sheet inflates to a gigabyte, with its
// true size in the headers or a smaller one: refused with the file's name, no
// line changed.
TEST_F(FoglioRichiestaOffertaTest, FoglioCheSiGonfiaRifiutato) {
    const QString file = cartellaTemporanea() + "/risposta.xlsx";
    struct Caso {
        // The size in bytes that the archive's headers claim for the sheet; -1 leaves the true
        // one.
        qint64 dichiarati;
        QString messaggio;
    };
    // With the true size the 50 MB limit stops the reading. With 1024 bytes claimed the size looks
    // harmless, but the data goes on past it, so the part is reported as damaged.
    for (const Caso& c : {Caso{-1, "Il file \"" + file + "\" è troppo grande per essere letto: oltre 50 MB di dati"
                                   " decompressi in xl/worksheets/sheet1.xml"},
                          Caso{1024, "Il file \"" + file + "\" non è un file .xlsx valido: xl/worksheets/sheet1.xml"
                                     " danneggiato"}}) {
        SCOPED_TRACE(c.messaggio.toStdString());
        // The archive holds the sheet alone, with no workbook part, and the message is still about
        // the size or damage of the sheet.
        ASSERT_TRUE(archivio_prova::scrivi(file, {archivio_prova::zeri("xl/worksheets/sheet1.xml", 1024, c.dichiarati)}));
        importa(file);
        ASSERT_FALSE(risposte().richieste().isEmpty());
        EXPECT_EQ(risposte().richieste().last().testo, c.messaggio);
        EXPECT_EQ(valori("VITE-01"), "5/50/20");
        EXPECT_FALSE(f->DatiModificati());
    }
}

// Parts of the workbook the import does not read (a letterhead's pictures) are
// not inflated: one whose header claims four gigabytes does not stop the answers.
TEST_F(FoglioRichiestaOffertaTest, LePartiNonLetteNonContano) {
    const QString file = cartellaTemporanea() + "/risposta.xlsx";
    ASSERT_EQ(rispostaXlsx(file, "[('VITE-01', 'Marca K', 100, 2.5, 15)]"), QString());
    std::vector<archivio_prova::Voce> voci;
    // The valid answer file is taken apart and written again with each part stored, so that the
    // oversized picture can be added as one more entry.
    for (const auto& v : esportazionexlsx::leggiArchivio(file)) voci.push_back(archivio_prova::memorizzata(v.nome, v.dati));
    // The claimed size is one below 0xffffffff, the value zip reserves to say that the real size
    // is in a Zip64 field, so it counts as a plain size of almost 4 GB.
    voci.push_back(archivio_prova::zeri("xl/media/image1.png", 1, 0xfffffffeLL));
    ASSERT_TRUE(archivio_prova::scrivi(file, voci));
    importa(file);
    // Only the file was asked for: the picture caused no message, and the answers were applied.
    EXPECT_EQ(risposte().richieste().size(), 1) << risposte().richieste().last().testo.toStdString();
    EXPECT_EQ(valori("VITE-01"), "2.5/100/15");
}

// A legacy .xls answer (the committed fixture) is read the same way.
TEST_F(FoglioRichiestaOffertaTest, ImportaUnaRispostaXls) {
    importa(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../tests/purchasing/richieste/risposta_richiesta_offerta.xls");
    EXPECT_EQ(risposte().richieste().size(), 1) << risposte().richieste().last().testo.toStdString();
    EXPECT_EQ(valori("VITE-01"), "2.5/100/15");
    // The price and minimum quantity are filled in, while the lead time, null in the stored line,
    // stays empty.
    EXPECT_EQ(valori("DADO-02"), "1.25/4/");
}

}  // namespace
