#include "invoicing/StampaFatture.h"
#include "support/DbTest.h"
#include "core/Dialoghi.h"
#include "support/TestoPdf.h"
#include "core/report/LogoReport.h"
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// Invoice 1 (number 17) of C1 with discounted rows and a text row; id 2 is a
// credit note; invoice 3 (number 18) of C2, exempt with a declaration of intent.
class StampaFattureTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/fatture_vendita.fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('fatture_vendita', :corpo)",
                  {{"corpo", modello.readAll()}});
        md().CodiceIvaCorrente = "22";
        md().AliquotaIvaCorrente = Decimal(22);
        db().execScript(SqlDinamico(
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione, data_esenzione) VALUES"
            "  ('22', 'Iva 22%', 22, false, false), ('N41', 'Non imponibile art. 8', 0, true, true);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C1', 'Rossi Srl', true);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, non_soggetto_iva,"
            "  codice_esenzione, data_esenzione, data_inizio_esenzione, data_fine_esenzione, n_dichiarazione)"
            "  VALUES ('C2', 'Export Spa', true, true, 'N41', '2026-01-10', '2026-01-01', '2026-12-31', '7/2026');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva)"
            "  VALUES ('A1', 'Vite', 'MP', '22'), ('A2', 'Dado', 'MP', '22');"
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            "  imponibile, iva, totale) VALUES (1, 17, 2026, '2026-03-15', 'C1', 107.29, 23.6, 130.89),"
            "  (3, 18, 2026, '2026-03-16', 'C2', 100, 0, 100);"
            "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, codice_articolo, descrizione_riga,"
            "  quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4, codice_iva) VALUES"
            "  (1, 1, 'A1', 'Vite', 2, 50, 10, 5, 2, 1, '22'), (1, 2, 'A2', 'Dado', 1, 30, 10, 0, 5, 0, '22'),"
            "  (1, 3, NULL, 'Rif. Vs Ordine 9', NULL, NULL, 0, 0, 0, 0, NULL),"
            "  (3, 1, 'A1', 'Vite', 1, 100, 0, 0, 0, 0, 'N41');"
            "INSERT INTO note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita, nota_accredito)"
            "  VALUES (2, true);"));
    }
};

}  // namespace

TEST_F(StampaFattureTest, RigheStampateETestiDegliSconti) {
    TMDStampaFatture stampa(db());
    ASSERT_TRUE(stampa.Prepara(1));
    const RowSet& r = stampa.RigheStampa();
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.at(0, "sconto").asString(), "10+5+2+1");
    EXPECT_EQ(r.at(0, "totale").asDecimal(), Decimal("82.95"));   // 100 -10 -5 -2 -1 %: 82.9521
    EXPECT_EQ(r.at(1, "sconto").asString(), "10");
    EXPECT_TRUE(r.at(2, "iva").isNull());
    EXPECT_TRUE(r.at(2, "totale").isNull());
    EXPECT_FALSE(stampa.Esente());
    ASSERT_EQ(stampa.Contabilita().rowCount(), 1);
    EXPECT_EQ(stampa.Contabilita().at(0, "imposta").asDecimal(), Decimal("23.89"));   // 22 % of 82.95 + 25.65
    EXPECT_FALSE(stampa.Prepara(2));   // a credit note's id: no invoice

    const QByteArray pdf = stampa.EsportaFatturaPdf(1, 1);
    ASSERT_FALSE(pdf.isEmpty());
    const QString testo = testoPdf(QDir::temp().filePath("Fatt_17_2026.pdf"));
    for (const char* atteso : {"Fattura Differita", "Rossi Srl", "10+5+2+1", "82,95", "Rif. Vs Ordine 9"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
}

TEST_F(StampaFattureTest, ClienteEsenteConDichiarazioneDiIntento) {
    TMDStampaFatture stampa(db());
    ASSERT_TRUE(stampa.Prepara(3));
    EXPECT_TRUE(stampa.Esente());
    const RowSet& r = stampa.RigheStampa();
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.at(1, "descrizione_riga").asString(), "Dichiarazione di Intento n.7/2026 del 10/01/2026\n"
                                                     "Non imponibile art. 8\nValida dal 01/01/2026al 31/12/2026");
    for (int i = 0; i < stampa.Contabilita().rowCount(); ++i)
        EXPECT_EQ(stampa.Contabilita().at(i, "imposta").asDecimal(), Decimal(0));
    // A range with a credit note's id inside exports only the invoices.
    stampa.EsportaFatturaPdf(1, 3);
    EXPECT_TRUE(QFile::exists(QDir::temp().filePath("Fatt_17_2026.pdf")));
    EXPECT_TRUE(testoPdf(QDir::temp().filePath("Fatt_18_2026.pdf")).contains("Dichiarazione di Intento n."));
    EXPECT_EQ(QDir::temp().entryList({"Fatt_*.pdf"}).size(), 2);
}

TEST_F(StampaFattureTest, UnaFatturaInAnteprima) {
    const QString pdf = cartellaTemporanea() + "/anteprima.pdf";
    risposte().push(pdf);
    TMDStampaFatture stampa(db());
    stampa.StampaFatture(nullptr, 1, 1);
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().genere, "anteprima");
    EXPECT_TRUE(testoPdf(pdf).contains("Fattura Differita"));
}

// The two logos the company window writes into the images folder head the invoice.
TEST_F(StampaFattureTest, LoghiDellAziendaEDellEnte) {
    ASSERT_TRUE(QDir().mkpath(md().CartellaImmagini()));
    const std::pair<QString, QSize> loghi[] = {{logoReport::FileLogoAzienda, {37, 23}},
                                               {logoReport::FileLogoEnte, {21, 13}}};
    for (const auto& [file, misura] : loghi) {
        QFile logo(md().CartellaImmagini() + file);
        ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
        QImage(misura, QImage::Format_RGB32).save(&logo, "BMP");
    }
    const QString pdf = cartellaTemporanea() + "/loghi.pdf";
    risposte().push(pdf);
    TMDStampaFatture stampa(db());
    stampa.StampaFatture(nullptr, 1, 1);
    QStringList immagini = immaginiPdf(pdf);
    immagini.sort();
    EXPECT_EQ(immagini, QStringList({"21x13", "37x23"}));
}

TEST_F(StampaFattureTest, ScontoSulTotaleNelRiepilogoStampato) {
    db().exec("UPDATE fatture_vendita SET sc_maggior_percentuale_su_totale = 10 WHERE id_fattura_vendita = 1");
    TMDStampaFatture stampa(db());
    ASSERT_TRUE(stampa.Prepara(1));
    // 108.602 net at 22 %: 132.49 with VAT, 10 % of it 13.249, without VAT 10.8598.
    EXPECT_EQ(stampa.ScontoImponibile(), Decimal("10.8598"));
    ASSERT_EQ(stampa.Contabilita().rowCount(), 1);
    EXPECT_EQ(stampa.Contabilita().at(0, "imponibile").asDecimal(), Decimal("97.74"));
    EXPECT_EQ(stampa.Contabilita().at(0, "imposta").asDecimal(), Decimal("21.50"));
}
