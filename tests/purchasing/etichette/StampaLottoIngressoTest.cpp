/*
 * Each label is rendered to PDF and its text read back, so the tests check what would be on the
 * paper. The fixture seeds the goods, stores the report templates in the database and registers
 * the print services. The tests then reach those services by name through the window registry,
 * call the data module directly, or press the button of the warehouse window. A preview takes its
 * file path from a queue of prepared answers, so the path must be queued before the print starts.
 * Templates and registrations must be in place before the first print, and the registry is emptied
 * after each test.
 */
#include "purchasing/etichette/TDataModuleStampaLottoIngresso.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/Dialoghi.h"
#include "db/Errors.h"
#include "masterdata/magazzini/TFormGestioneMagazzini.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Supplier F1's note 50 ("B77") of 12 + 8 AL; AL (label "Tipo A", under
// control) in lot 900 (supplier lot LF-9, 5 pieces) and lot 901 (company lot
// AZ-1 of job order C1); AN without label type in lot 902; AB (label code AB)
// received on the note as serials 42 and 1234567; picking 70 of C1 took 3 and
// 4 of lot 900.
class StampaLottoIngressoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The values are picked to tell cases apart. The two note lines add up to 20, the total a
        // label shows after the slash. Picking 70 has two rows on the same lot, so lot and picking
        // alone do not identify one. The serials have two and seven digits, below and above the
        // six-digit padding.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore) VALUES ('F1', 'Fornitore Uno', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  tipo_etichetta_ingresso, soggetto_a_controllo, codice_etichetta) VALUES"
            "  ('AL', 'Lamiera zincata', 'MP', 'PZ', 'Tipo A', true, NULL),"
            "  ('AN', 'Senza etichetta', 'MP', 'PZ', NULL, false, NULL),"
            "  ('AB', 'Scheda seriale', 'MP', 'PZ', NULL, false, 'AB'),"
            "  ('PF', 'Prodotto finito', 'PR', 'PZ', NULL, false, NULL);"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, codice_soggetto)"
            "  VALUES (50, 'B77', '2026-03-02', 'F1');"
            "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita)"
            "  VALUES (50, 1, 'AL', 12), (50, 2, 'AL', 8);"
            "INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('C1', 'PF');"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto, id_ddt_ingresso,"
            "  codice_lotto_fornitore, codice_lotto_azienda, codice_commessa) VALUES"
            "  (900, 'AL', 5, 50, 'LF-9', NULL, NULL), (901, 'AL', 6, NULL, NULL, 'AZ-1', 'C1'),"
            "  (902, 'AN', 1, NULL, NULL, NULL, NULL);"
            "INSERT INTO prelievi_x_produzione (id_prelievo, codice_commessa) VALUES (70, 'C1');"
            "INSERT INTO prelievi_x_produzione_componenti_dett_mag_lot (id_prelievo, codice_articolo,"
            "  id_lotto_materiale, quantita_lotto) VALUES (70, 'AL', 900, 3), (70, 'AL', 900, 4);"
            "INSERT INTO sn (codice_articolo, sn) VALUES ('AB', 42), ('AB', 1234567);"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, codice_causale,"
            "  sn, id_ddt_ingresso) VALUES ('AB', 'AI00', 1, '997', 42, 50), ('AB', 'AI00', 1, '997', 1234567, 50);");
        // Templates come from the reports directory, reached by a path relative to the migrations,
        // and are stored without the .fr3 suffix. A file that cannot be opened is a fatal failure
        // in SetUp, so googletest skips the test body instead of reporting missing labels.
        for (const char* nome : {"etichetta_ingresso_materiali", "etichetta_ingresso_materiali_sn",
                                 "etichetta_lotto_produzione", "etichetta_nuovo_lotto",
                                 "etichetta_prelievo_materiali"}) {
            QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
            ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome;
            db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:nome, :corpo)",
                      {{"nome", nome}, {"corpo", modello.readAll()}});
        }
        registraServiziEtichetteLotto();
    }
    void TearDown() override {
        // The registry does not belong to the fixture, so registrations left in it would still be
        // there for the next test.
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    template <class Firma>
    std::function<Firma> servizio(const QString& nome) {
        // The signature is part of the request, so Firma has to match the one the service was
        // registered with. A miss is only recorded here: the result is still returned, and the
        // caller goes on with it.
        auto f = registroFinestre().servizio<Firma>(TDataModuleStampaLottoIngresso::Prefisso + nome);
        EXPECT_TRUE(f) << nome.toStdString();
        return f;
    }

    // The text of the preview `stampa` opens; empty when none opened.
    QString anteprima(const std::function<void()>& stampa) {
        // The counter gives each preview its own file (anteprima1.pdf, then anteprima2.pdf), so
        // text left by an earlier print cannot satisfy a later check.
        const QString pdf = cartellaTemporanea() + QStringLiteral("/anteprima%1.pdf").arg(++stampe_);
        // Queued first because the preview asks for its path while stampa() is running.
        risposte().push(pdf);
        const int prima = risposte().richieste().size();
        stampa();
        // Exactly one new request, of the preview kind, must have been made. An error message or a
        // second dialog gives an empty text, and the expected strings then fail.
        if (risposte().richieste().size() != prima + 1 || risposte().richieste().last().genere != "anteprima")
            return {};
        return testoPdf(pdf);
    }

    int stampe_ = 0;
};

TEST_F(StampaLottoIngressoTest, OgniServizioStampaIlSuoModelloConIDatiDelLotto) {
    using Decimal = ::Decimal;
    // Every string in attesi must appear and none in assenti may. An empty preview would pass the
    // assenti check by itself, so each case also lists something that must be present.
    struct Caso {
        const char* nome;
        std::function<void()> stampa;
        QStringList attesi;
        QStringList assenti;
    };
    // The serial cases fix the format of the code: article label code plus the number padded to
    // six digits, so 42 becomes AB000042, while 1234567 is longer and is printed whole, not cut.
    const std::vector<Caso> casi{
        {"lotto",
         [&] { servizio<void(int, bool)>("StampaEtichettaLotto")(900, true); },
         {"LT900", "Lamiera zincata", "LF-9", "B77", "Fornitore Uno", "/ 20"},
         {}},
        {"lotto di produzione: lotto azienda della commessa",
         [&] { servizio<void(int, bool, int)>("StampaEtichettaLottoProduzione")(901, true, 3); },
         {"LT901", "AZ-1", "Commessa C1"},
         {}},
        {"nuovo lotto comprato: il lotto fornitore come lotto azienda",
         [&] { servizio<void(int)>("StampaEtichettaNuovoLotto")(900); },
         {"LT900", "Nuovo Lotto LF-9"},
         {}},
        {"ingresso senza lotto: quantità data e totale della bolla",
         [&] {
             // Lot -1 means no lot, so no seeded lot number may appear. The 7 is the quantity
             // passed by the caller, while the 20 is the sum 12 + 8 of the article's lines on note
             // 50.
             servizio<void(const QString&, int, int, const Decimal&, bool)>("StampaEtichettaIngresso")(
                 "AL", -1, 50, Decimal("7"), true);
         },
         {"Lamiera zincata", "B77", "Qtà 7 / 20", "Fornitore Uno"},
         {"LT9"}},
        {"prelievo: solo la riga della quantità prelevata",
         [&] {
             // Both picking rows share lot 900 and picking 70, so the quantity is what selects the
             // row: passing 4 must leave out the row of 3.
             servizio<void(int, int, bool, const Decimal&)>("StampaEtichettaPrelievo")(900, 70, true, Decimal("4"));
         },
         {"LT900", "Commessa C1 Prodotto PF", "Prelevati 4", "LF-9"},
         {"Prelevati 3"}},
        {"numero di serie",
         [&] { servizio<void(const QString&, int, bool, int)>("StampaEtichettaSN")("AB", 42, false, 50); },
         {"SNAB000042", "Scheda seriale", "B77"},
         {}},
        {"numero di serie di più di sei cifre, intero",
         [&] { servizio<void(const QString&, int, bool, int)>("StampaEtichettaSN")("AB", 1234567, false, 50); },
         {"SNAB1234567"},
         {}},
    };
    // Non-fatal checks let the remaining cases run after a failure, and the case name in the
    // message tells which one broke.
    for (const Caso& c : casi) {
        const QString testo = anteprima(c.stampa);
        for (const QString& atteso : c.attesi)
            EXPECT_TRUE(testo.contains(atteso)) << c.nome << ": " << atteso.toStdString() << "\n" << testo.toStdString();
        for (const QString& assente : c.assenti)
            EXPECT_FALSE(testo.contains(assente)) << c.nome << ": " << assente.toStdString();
    }
}

TEST_F(StampaLottoIngressoTest, LottoSenzaTipoEtichettaEStampaDiretta) {
    TDataModuleStampaLottoIngresso modulo(db());
    try {
        // Article AN of lot 902 has a null label type. The error must come before a preview is
        // opened, which is why the list of requests is still empty afterwards.
        modulo.StampaEtichettaLotto(902, true);
        ADD_FAILURE() << "nessun errore";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "All'articolo AN non è associata alcuna etichetta di ingresso\r\n"
                                 "Aprire l'anagrafica e correggere");
    }
    EXPECT_TRUE(risposte().richieste().isEmpty());
    // An article without a label type gives an empty name rather than an error; the lot print is
    // what turns that into a refusal. The name found for AL carries the .fr3 suffix, although the
    // stored template does not.
    EXPECT_EQ(modulo.NomeReportEtichettaArticolo("AN"), "");
    EXPECT_EQ(modulo.NomeReportEtichettaArticolo("AL"), "etichetta_ingresso_materiali.fr3");

    // The incoming label falls back to the fixed template; printed directly (a PDF here, no printer).
    modulo.StampaEtichettaIngresso("AN", 2, 50, Decimal("1"), false);
    ASSERT_EQ(risposte().richieste().size(), 1);
    // The message holds a text, a carriage return and then the path of the file written, so
    // everything after the first '\r' is the path.
    const QString file = risposte().richieste().last().testo.section('\r', 1);
    EXPECT_TRUE(testoPdf(file).contains("Senza etichetta")) << file.toStdString();

    // A print that fails shows the printer message and ends normally.
    db().exec("UPDATE report_standard SET report_body = convert_to(replace(convert_from(report_body, 'UTF8'),"
              " 'frxDBReportLotti', 'frxDBAssente'), 'UTF8') WHERE report_name = 'etichetta_lotto_produzione'");
    // The update renames a dataset inside the stored template to one that does not exist, so the
    // print fails while the lot itself is valid. The failure must reach the user as a message and
    // not the caller as an exception.
    EXPECT_NO_THROW(modulo.StampaEtichettaLottoProduzione(901, false));
    EXPECT_EQ(risposte().richieste().last().testo, "Impossibile Stampare.\rControllare le impostazioni della Stampante");
    EXPECT_EQ(risposte().richieste().last().tipo, KvaMessageDialog::TipoErrore);
}

// With the services registered, the warehouse window's lot-label button shows and prints its lot.
TEST_F(StampaLottoIngressoTest, IlPulsanteEtichettaDelMagazzinoStampaIlLotto) {
    // The movement of 5 pieces puts lot 900 in stock at M1, which gives the window's stock grid a
    // row that carries a lot.
    db().execScript("UPDATE articoli SET bene_materiale = true WHERE codice_articolo = 'AL';"
                    "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Magazzino uno');"
                    "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
                    " id_lotto_materiale) VALUES ('AL', 'M1', 5, 900);");
    registraFinestreAnagrafiche();
    registraServiziEtichetteLotto();
    QPointer<TFormGestioneMagazzini> f =
        qobject_cast<TFormGestioneMagazzini*>(registroFinestre().apri("TFormGestioneMagazzini", nullptr));
    ASSERT_TRUE(f);
    f->PosizionaSuRecord("codice_magazzino", "M1");
    EXPECT_TRUE(f->nbiEtichettaLotto->isVisible());
    // The stock rows are read after the filters are applied, so the search for the lot has to
    // follow this click.
    f->btnApplicaFiltri->click();
    ASSERT_GE(f->Giacenza().rowCount(), 1);
    // Row order is not assumed: the lot is looked up by its id, and -1 left after the loop stops
    // the test before a row is selected.
    int riga = -1;
    for (int r = 0; r < f->Giacenza().rowCount(); ++r)
        if (f->Giacenza().value(r, "id_lotto_materiale").toInt() == 900) riga = r;
    ASSERT_GE(riga, 0) << f->Giacenza().rowCount();
    f->gridGiacenza->impostaRigaCorrente(riga);
    // The button works on the current grid row, so the row of lot 900 must already be selected.
    const QString testo = anteprima([&] { f->nbiEtichettaLotto->trigger(); });
    EXPECT_TRUE(testo.contains("LT900")) << testo.toStdString();
    // The window goes away while the database connection and the registry are still there;
    // TearDown runs later.
    delete f.data();
}

}  // namespace
