/*
 * Checks the printed bills of materials at two levels: the datasets handed to the templates, cell
 * by cell, and the text of the PDF that a print leaves behind. The fixture stores a two-level BOM
 * and the report templates, and prints start from a widget inside a plain window. For the PDF,
 * stampaInPdf queues a file path as the answer to the preview, runs the print and reads the file
 * back. Requests and answers pass through the shared risposte() queue, which has to be cleared
 * before a test counts what was asked.
 */
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "core/TFormKanvatra.h"
#include "db/Connection.h"
#include "production/StampeDistinta.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using stampeDistinta::ChiaveStampa;

// ASS rev. 1 (id 42): phase 10 (MONT, unit ORE, 120 min) with VITE x4 and
// SUB rev. 0; phase 20 (subcontracted VERN, 7 as its cost) with VITE x1.
// SUB rev. 0 (id 43) has phase 10 with DADO x2. VITE has an alternative in
// phase 20 only.
class StampeDistintaTest : public DbTest {
protected:
    // The base SetUp has to run first because db() is used right after it. A failed ASSERT in here
    // makes GoogleTest skip the test body, so a missing template is reported by name and not as a
    // wrong print.
    void SetUp() override {
        DbTest::SetUp();
        // MONT gets its hourly rate through a chain: class CL1, its default resource RT1, cost
        // centre CC1 at 36 an hour with no overheads. VERN has no class and so no rate. Change 36,
        // the 120 minutes or the 30 minutes of set-up and the expected costs of two tests change
        // with them.
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_unita_misura, magazzino_destinazione) VALUES"
            "  ('ASS', 'Assieme', 'SL', 'PZ', 'AI00'), ('SUB', 'Sottoassieme', 'SL', 'PZ', 'AI00'),"
            "  ('VITE', 'Vite M6', 'MP', 'PZ', 'AI00'), ('DADO', 'Dado M6', 'MP', 'PZ', 'AI00'),"
            "  ('ALT1', 'Vite alternativa', 'MP', 'PZ', 'AI00');"
            "INSERT INTO centri_di_costo (codice_centro_di_costo, costo_standard_mo, costo_standard_oh_fisso,"
            "  costo_standard_oh_variabile) VALUES ('CC1', 36, 0, 0);"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, codice_centro_di_costo) VALUES ('RT1', "
            "'CC1');"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, codice_risorsa_default) VALUES ('CL1', "
            "'RT1');"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura, classe_risorsa_di_default,"
            "  flag_attivita_conto_lavoro) VALUES ('MONT', 'Montaggio', 'ORE', 'CL1', false),"
            "  ('VERN', 'Verniciatura esterna', 'MIN', NULL, true);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (42, 'ASS', 1), (43, 'SUB', 0);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita,"
            "  tempo_di_setup, percentuale_uomo_setup, istruzioni_attivita_x_distinta) VALUES"
            "  (42, 10, 'MONT', 'AI00', 120, 30, 100, 'Serrare a fondo'),"
            "  (42, 20, 'VERN', 'AI00', 7, 0, 100, NULL), (43, 10, 'MONT', 'AI00', 60, 0, 100, NULL);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
            "  VALUES (42, 10, 'VITE', -1, 4), (42, 10, 'SUB', 0, 1), (42, 20, 'VITE', -1, 1),"
            "  (43, 10, 'DADO', -1, 2);"
            "INSERT INTO articoli_x_distinta_base_alternativi (id_distinta, fase, codice_articolo,"
            "  codice_articolo_alternativo, quantita_articolo_alternativo) VALUES (42, 20, 'VITE', 'ALT1', 1);"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp, lotto_economico)"
            "  VALUES ('ASS', 1, 10, 50), ('VITE', -1, 0.5, 1);"
            "INSERT INTO lotti_x_calcolo_costi_articolo (codice_articolo, quantita, markup_mp, markup_mo) VALUES"
            "  ('ASS', 10, 0, 0), ('ASS', 50, 10, 20);");
        // The templates are read from the reports directory next to the migrations, so the prints
        // are tested with the .fr3 files themselves. Their file names become the report names in
        // report_standard.
        for (const char* nome : {"distinta_base", "distinta_base_verticale", "distinta_base_esploso",
                                 "distinta_base_esploso_costi", "distinta_costi_x_quantitativi",
                                 "etichetta_articoli_dettaglio"}) {
            QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
            ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome;
            db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:nome, :corpo)",
                      {{"nome", QString::fromUtf8(nome)}, {"corpo", modello.readAll()}});
        }
        // The window owns the frame through the Qt parent link, so frame_ must not be deleted
        // separately.
        finestra_ = std::make_unique<TFormKanvatra>();
        frame_ = new QWidget(finestra_.get());
        risposte().azzera();
    }

    // Prints through the window's preview, answered with a PDF; its text.
    QString stampaInPdf(const std::function<void(QWidget*)>& stampa) {
        const QString pdf = cartellaTemporanea() + "/stampa.pdf";
        // The path is the same for each print of a test. Without the removal, a print that wrote
        // nothing would be judged on the text of the one before it.
        QFile::remove(pdf);
        risposte().azzera();
        // The answer goes in before the print starts, because the preview asks for it while stampa
        // is still running. The clearing above makes the count below cover this print alone.
        risposte().push(pdf);
        stampa(frame_);
        EXPECT_EQ(risposte().richieste().size(), 1);
        // EXPECT_EQ does not stop the function, so an empty list must be kept away from the index.
        if (!risposte().richieste().isEmpty()) {
            EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
        }
        return testoPdf(pdf);
    }

    // The first line of the text that starts, after its blanks, with `inizio`.
    static QString riga(const QString& testo, const QString& inizio) {
        // The line is returned with its blanks, since rientro measures them. When nothing matches
        // the result is an empty string, whose indent is 0.
        for (const QString& r : testo.split('\n'))
            if (r.trimmed().startsWith(inizio)) return r;
        return {};
    }

    // Counts leading spaces and stops at the first other character, so "   10 MONT" gives 3 and an
    // empty line gives 0.
    static int rientro(const QString& r) {
        int n = 0;
        while (n < r.size() && r[n] == ' ') ++n;
        return n;
    }

    // Declared as the owner of the widget tree; frame_ below is a plain pointer into it and is
    // valid as long as this window lives.
    std::unique_ptr<TFormKanvatra> finestra_;
    QWidget* frame_ = nullptr;
};

// The indent grows by four blanks a level, and a component stands one blank right of the phases of
// its level: 7 and 8 at level 1, 11 and 12 at level 2. The rows of SUB follow it at once, before
// VITE of the same phase.
TEST_F(StampeDistintaTest, EsplosoRientraPerLivelloETipo) {
    const auto dati = datiStampa::DatiEsploso(db(), {0, "ASS", 1});
    const RowSet& esploso = dati.at("frxDBStampaEplosoDistinta");
    QStringList righe;
    for (int i = 0; i < esploso.rowCount(); ++i) righe << esploso.at(i, "riga_albero").asString();
    EXPECT_EQ(righe, (QStringList{"ASS", "       10 MONT", "        SUB", "           10 MONT", "            DADO",
                                  "        VITE", "       20 VERN", "        VITE"}));

    // The same tree is now measured on paper. Columns are compared relative to the heading,
    // because the text extraction adds the page margin to each line.
    const QString testo = stampaInPdf([](QWidget* f) { stampeDistinta::StampaEsploso(f, {0, "ASS", 1}); });
    // the code column starts at the left margin, as the heading "Fase / Codice" does; pdftotext
    // keeps the first level's blanks, deeper rows only further right
    const int margine = rientro(riga(testo, "Fase / Codice"));
    EXPECT_EQ(rientro(riga(testo, "ASS ")) - margine, 0) << testo.toStdString();
    EXPECT_EQ(rientro(riga(testo, "10 MONT")) - margine, 7) << testo.toStdString();
    EXPECT_EQ(rientro(riga(testo, "SUB")) - margine, 8) << testo.toStdString();
    EXPECT_GT(rientro(riga(testo, "DADO")), rientro(riga(testo, "SUB"))) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Distinta Base Esplosa ASS Rev. 1"));
    // a job order has no exploded print
    risposte().azzera();
    stampeDistinta::StampaEsploso(frame_, {1, "C1", 0});
    // An empty list rules out a message as well as a preview: for a job order the call returns
    // silently.
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

// VITE stands in both phases but has an alternative in phase 20 alone, so a lookup by article
// without the phase would print "Alternativi:" twice. Both layouts have to show the same texts.
TEST_F(StampeDistintaTest, DistintaPerFasiConAlternativiDellaSuaFase) {
    for (bool verticale : {false, true}) {
        const QString testo = stampaInPdf(
            [verticale](QWidget* f) { stampeDistinta::StampaDistinta(f, {0, "ASS", 1}, verticale); });
        // "Pagina 1 di 1" also shows that the total page count is filled in and that this BOM fits
        // on one page.
        for (const char* atteso : {"Distinta Base ASS Rev. 1", "Montaggio", "Serrare a fondo", "Verniciatura esterna",
                                   "Vite M6", "Alternativi: ALT1", "Pagina 1 di 1"})
            EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
        // the alternative belongs to VITE of phase 20 only
        EXPECT_EQ(testo.count("Alternativi:"), 1) << testo.toStdString();
    }
    const auto dati = datiStampa::DatiDistinta(db(), {0, "ASS", 1});
    // phase 10: 120 minutes shown in hours
    EXPECT_EQ(dati.at("frxDBStampaDistinta").at(0, "quantita_attivita").asDecimal(), Decimal("2"));
    // Two components of phase 10 and one of phase 20. DADO belongs to SUB and is not counted,
    // because this print stops at the first level.
    EXPECT_EQ(dati.at("frxDBStampaDistintaArticoli").rowCount(), 3);

    // a job order prints its own copy
    db().execScript(
        "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo) VALUES ('C1', 'ASS', 1);"
        "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, codice_magazzino,"
        "  quantita) VALUES ('C1', 10, 'MONT', 'AI00', 60);"
        "INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, quantita)"
        "  VALUES ('C1', 10, 'DADO', 3);");
    // C1 is made for ASS rev. 1, whose BOM still holds VITE, while its own rows hold DADO alone.
    // Finding one and not the other proves that the rows come from the job order tables.
    const QString commessa = stampaInPdf([](QWidget* f) { stampeDistinta::StampaDistinta(f, {1, "C1", 0}, false); });
    EXPECT_TRUE(commessa.contains("Dado M6")) << commessa.toStdString();
    EXPECT_FALSE(commessa.contains("Vite M6")) << commessa.toStdString();
}

// The figures are those of single rows, and the total time covers the phases of ASS itself: the 60
// minutes in the BOM of SUB are left out, which is why it is 120 and not 180.
TEST_F(StampeDistintaTest, EsplosoCostiEConteLavoro) {
    const auto dati = datiStampa::DatiEsplosoCosti(db(), {0, "ASS", 1});
    const RowSet& r = dati.at("frxDBStampaEplosoCosti");
    // A code is not enough to find a row: MONT is in phase 10 of ASS at level 1 and of SUB at
    // level 2, and VITE is in two phases. The result is -1 when no row matches, so it has to be
    // checked before it is used as an index.
    auto rigaDi = [&r](const QString& codice, int fase, int livello) {
        for (int i = 0; i < r.rowCount(); ++i)
            if (r.at(i, "codice").asString() == codice && r.at(i, "fase").asInteger() == fase &&
                r.at(i, "livello").asInteger() == livello)
                return i;
        return -1;
    };
    const int vern = rigaDi("VERN", 20, 1);
    ASSERT_GE(vern, 0);
    // The 7 of a subcontracted phase is money, not minutes. It therefore moves to
    // costo_standard_cl, while quantity and time are null, not zero; value() is used here to see
    // the null itself.
    EXPECT_TRUE(r.value(vern, "quantita").isNull());
    EXPECT_EQ(r.at(vern, "costo_standard_cl").asDecimal(), Decimal("7"));
    EXPECT_EQ(r.at(vern, "costo_standard_mo").asDecimal(), Decimal("0"));
    EXPECT_TRUE(r.value(vern, "tempo").isNull());
    const int mont = rigaDi("MONT", 10, 1);
    ASSERT_GE(mont, 0);
    // 120 min at 36/h; set-up 30 min = 0.5 h at 36/h; no handling cost, so no assembly time
    EXPECT_EQ(r.at(mont, "costo_standard_mo").asDecimal(), Decimal("72"));
    EXPECT_EQ(r.at(mont, "costo_di_setup").asDecimal(), Decimal("18"));
    EXPECT_EQ(r.at(mont, "tempo_di_setup").asDecimal(), Decimal("0.5"));
    EXPECT_TRUE(r.at(mont, "flag_tempo_non_calcolato").asBoolean());
    const int vite = rigaDi("VITE", 10, 1);
    // This is the cost of one piece, not of the 4 that phase 10 takes, which would be 2.
    EXPECT_EQ(r.at(vite, "costo_standard_mp").asDecimal(), Decimal("0.5"));
    // 120 + 0 (subcontracted) minutes, as minutes
    EXPECT_EQ(dati.at("frxDBTempoToraleDistinta").at(0, "tempo_totale").asDecimal(), Decimal("120"));
    const QString testo = stampaInPdf([](QWidget* f) { stampeDistinta::StampaEsplosoCosti(f, {0, "ASS", 1}); });
    EXPECT_TRUE(testo.contains("Distinta Base Esplosa con Costi ASS Rev. 1")) << testo.toStdString();
    // The template prints costs with a decimal comma and four decimals, whereas the dataset holds
    // the plain 72.
    EXPECT_TRUE(testo.contains("72,0000")) << testo.toStdString();
}

// There is one row for each lot quantity stored for ASS, here 10 and 50, in rising order. The flag
// marks the row whose quantity equals the economic lot of the article, 50.
TEST_F(StampeDistintaTest, CostiPerQuantitativiSegnaIlLottoEconomico) {
    const auto dati = datiStampa::DatiCostiPerQuantitativi(db(), {0, "ASS", 1});
    const RowSet& r = dati.at("frxDBCostiXQuantitativi");
    ASSERT_EQ(r.rowCount(), 2);
    // rate R = 36 an hour; work 120 minutes + 7 of the subcontracted phase (its activity has no machine)
    // costo_mo = 120/60*36 = 72, as the exploded-costs print; setup = 30/60*36/Q
    EXPECT_EQ(r.at(0, "quantita").asDecimal(), Decimal("10"));
    EXPECT_EQ(r.at(0, "costo_mo").asDecimal(), Decimal("72"));
    // The 18 of set-up are spread over the lot: 18 / 10 = 1.8 a piece, and 18 / 50 = 0.36 in the
    // second row. The labour cost a piece does not depend on the lot.
    EXPECT_EQ(r.at(0, "costo_setup").asDecimal(), Decimal("1.8"));
    EXPECT_EQ(r.at(0, "tempo_lavoro").asDecimal(), Decimal("1270"));   // (120 + 7) minutes x 10
    EXPECT_FALSE(r.at(0, "lotto_ecomico").asBoolean());
    EXPECT_TRUE(r.at(1, "lotto_ecomico").asBoolean());
    // Q 50: (0.36 + 72) x 1.2 = 86.832; MP 10 x 1.1 = 11
    EXPECT_EQ(r.at(1, "costo_mo_mu").asDecimal(), Decimal("86.832"));
    // The 10 is the material cost stored for ASS itself; the 0.5 of its VITE components is not
    // added to it.
    EXPECT_EQ(r.at(1, "costo_standard_mp_mu").asDecimal(), Decimal("11"));
    // The sum of the two marked-up parts: 86.832 + 11.
    EXPECT_EQ(r.at(1, "costo").asDecimal(), Decimal("97.832"));
    const QString testo =
        stampaInPdf([](QWidget* f) { stampeDistinta::StampaCostiPerQuantitativi(f, {0, "ASS", 1}); });
    EXPECT_TRUE(testo.contains("lotto economico")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("97,8320")) << testo.toStdString();
}

// The fixture's window is a plain TFormKanvatra, so the label print refuses with a message and no
// preview follows.
TEST_F(StampeDistintaTest, EtichettaSoloDallaFinestraArticoli) {
    stampeDistinta::StampaEtichettaDettaglio(frame_, "VITE");
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, QString::fromUtf8("Non è possibile stampare da questo Form"));
    EXPECT_EQ(risposte().richieste()[0].genere, "messaggio");
}

// The realignment dialog, recording what it was given.
class RiallineamentoFinto : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // Static because the dialog is created inside the call under test and the test holds no
    // pointer to it; the values must outlive the object.
    static inline QVariantList ricevuti;
    // Q_INVOKABLE makes the method callable by name through the meta-object, which is also why the
    // class needs Q_OBJECT and the .moc include at the end.
    Q_INVOKABLE void ImpostaArticolo(const QVariantList& v) { ricevuti = v; }
    // Returns at once as if confirmed; a real modal loop would block the test.
    int exec() override { return QDialog::Accepted; }
};

// Whether the command is available depends on the registry: it is not until a dialog is registered
// under the expected name.
TEST_F(StampeDistintaTest, RiallineaGiacenzaPassaIQuattroValori) {
    EXPECT_FALSE(stampeDistinta::RiallineamentoDisponibile());
    registroFinestre().registraFinestra("TFormRiallineamentoGiacenzaArticolo",
                                        [](QWidget* o) { return new RiallineamentoFinto(o); });
    EXPECT_TRUE(stampeDistinta::RiallineamentoDisponibile());
    stampeDistinta::RiallineaGiacenza(frame_, "SUB", 0, true);
    ASSERT_EQ(RiallineamentoFinto::ricevuti.size(), 4);
    // The revision travels as text. The fourth value is compared apart, as a number, so that the
    // variant type it is stored in does not matter.
    EXPECT_EQ(RiallineamentoFinto::ricevuti.mid(0, 3), (QVariantList{"SUB", "0", QString()}));
    EXPECT_EQ(Campo(RiallineamentoFinto::ricevuti[3]).asDecimal(), Decimal("0"));
    // With the last argument false the given revision 3 is dropped and -1 is sent, the value that
    // BOM rows use for a component without a revision.
    stampeDistinta::RiallineaGiacenza(frame_, "VITE", 3, false);
    EXPECT_EQ(RiallineamentoFinto::ricevuti.value(1).toString(), "-1");
    // The registry outlives the test; left filled, it would offer the fake dialog to later tests
    // and break the first check here on a repeated run.
    registroFinestre().azzera();
}

}  // namespace

#include "StampeDistintaTest.moc"
