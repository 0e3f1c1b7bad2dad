/*
 * Prints sales invoices to PDF and reads the text back to check what the customer sees. The
 * fixture stores the report layout and a few invoices in the test database; TMDStampaFatture then
 * prepares the rows and the VAT summary, exports a range to files in the temporary folder, or
 * opens a preview. Some tests read the prepared row sets directly, others the printed text, the
 * images or the laid-out page elements. The tests on totals first save an invoice through the same
 * functions as the editor and then require print and database to agree.
 */
#include "invoicing/StampaFatture.h"
#include "support/DbTest.h"
#include "core/Dialoghi.h"
#include "support/TestoPdf.h"
#include "core/Gestione.h"
#include "core/report/LogoReport.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/SalvataggioFattura.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace {

// Invoice 1 (number 17) of C1 with discounted rows and a text row; id 2 is a
// credit note; invoice 3 (number 18) of C2, exempt with a declaration of intent.
class StampaFattureTest : public DbTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because db() and md() are used right after it.
        DbTest::SetUp();
        // The layout is the real report file of the source tree, found relative to the migrations
        // folder. Changing that file can therefore change what these tests read from the PDF.
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/fatture_vendita.fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
        // The layout goes in as a bound parameter, so its bytes need no quoting inside the SQL
        // text.
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('fatture_vendita', :corpo)",
                  {{"corpo", modello.readAll()}});
        md().CodiceIvaCorrente = "22";
        md().AliquotaIvaCorrente = Decimal(22);
        // The stored totals of invoice 1 (107.29 and 23.60) differ from what its rows give (108.60
        // and 23.89), so a test can tell figures calculated from the rows from stored ones. Id 2
        // exists only in the credit notes table, between the two invoices, which lets a range from
        // 1 to 3 run across it.
        db().execScript(SqlDinamico(
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione, data_esenzione) VALUES"
            "  ('22', 'Iva 22%', 22, false, false), ('10', 'Iva 10%', 10, false, false),"
            "  ('N41', 'Non imponibile art. 8', 0, true, true);"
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
    // What the editor's save needs: the payment terms and the invoice counter.
    void perIlSalvataggio() {
        // The year's counter row is inserted only if it is not there yet and then updated, so both
        // starting states work. After setval with 10 the sequence hands out 11 next, clear of the
        // fixture's ids 1 and 3.
        db().execScript(SqlDinamico(
            "INSERT INTO termini_pagamento (codice_termine_pagamento, numero_rate) VALUES ('T30', 1);"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento) VALUES ('RB');"
            "INSERT INTO parametri_contatori (anno) SELECT 2026"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = 2026);"
            "UPDATE parametri_contatori SET id_fattura_vendita = 20 WHERE anno = 2026;"
            "SELECT setval('id_fattura_vendita_seq', 10);"));
    }
};

// An invoice of C1 dated 15/03/2026 saved as the editor saves it; returns its id.
QVariant fatturaSalvata(Connection& db, const std::vector<std::pair<const char*, const char*>>& righe,
                        const std::vector<std::pair<const char*, const char*>>& testata) {
    // The steps follow the editor: a new header, the fields the user would fill in, the rows, the
    // VAT code current at the invoice date, then the save. The payment codes T30 and RB exist only
    // after perIlSalvataggio has run.
    fatture::DatiFattura d;
    d.testata = fatture::NuovaTestataFattura(db, 2026, 1, QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
    // Only the first pair spells out its type: the list takes its element type from it, and the
    // shorter pairs convert to that.
    for (const auto& [campo, valore] : {std::pair<const char*, QVariant>{"codice_soggetto", "C1"},
                                        {"contatto", "Ufficio"},
                                        {"codice_termine_pagamento", "T30"},
                                        {"codice_modalita_pagamento", "RB"}})
        d.testata.setValue(0, campo, valore);
    // Header amounts arrive as text and are stored as Decimal, so values such as 15 or 10 never
    // pass through binary floating point.
    for (const auto& [campo, valore] : testata) d.testata.setValue(0, campo, QVariant::fromValue(Decimal(valore)));
    // Loading by the provisional key supplies a row set with the columns the save expects; the
    // rows of the test are then appended to it.
    d.righe = fatture::CaricaRigheFattura(db, gestione::ChiaveProvvisoria.toInt());
    for (const auto& [prezzo, iva] : righe) {
        const int r = d.righe.appendRow();
        d.righe.setValue(r, "descrizione_riga", "Vite");
        // The quantity is fixed at 1, so the price in a test case is also the taxable amount of
        // its row.
        d.righe.setValue(r, "quantita", QVariant::fromValue(Decimal(1)));
        d.righe.setValue(r, "prezzo", QVariant::fromValue(Decimal(prezzo)));
        d.righe.setValue(r, "iva", iva);
    }
    d.codiceIvaCorrente = fatture::CodiceIvaCorrenteAlla(db, QDate(2026, 3, 15));
    return fatture::SalvaFattura(db, d, fatture::TabellaCodiciIva::carica(db));
}

// The amount printed right of a label of the totals, as text ("1.234,50").
QString importoDopo(const QString& testo, const QString& etichetta) {
    // The amount must follow the label directly, with at most a euro sign between them. The label
    // Iva thus does not match a text like "Iva 22%", and it must start the line or follow a space.
    // The label is escaped because it may contain characters that mean something in a pattern.
    const QRegularExpression re("(?:^|\\s)" + QRegularExpression::escape(etichetta) +
                                "\\s+(?:€\\s*)?(-?[\\d.]+,\\d\\d)\\b");
    // The last line that matches wins, and with no match the text stays empty, which then shows up
    // as a failed comparison in the caller.
    QString ultimo;
    for (const QString& riga : testo.split('\n'))
        if (const QRegularExpressionMatch m = re.match(riga); m.hasMatch()) ultimo = m.captured(1);
    return ultimo;
}

}  // namespace

// Covers the prepared rows and the printed page of invoice 1, which has two discounted rows and
// one of text only.
TEST_F(StampaFattureTest, RigheStampateETestiDegliSconti) {
    TMDStampaFatture stampa(db());
    ASSERT_TRUE(stampa.Prepara(1));
    const RowSet& r = stampa.RigheStampa();
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.at(0, "sconto").asString(), "10+5+2+1");
    // Each discount works on what the one before it left: 100, 90, 85.50, 83.79, 82.9521. Adding
    // the percentages up to 18 would give 82.00 instead.
    EXPECT_EQ(r.at(0, "totale").asDecimal(), Decimal("82.95"));   // 100 -10 -5 -2 -1 %: 82.9521
    // The second row has discounts 10, 0, 5 and 0, and the printed text ends before the first
    // zero. The amount still takes the 5 % into account: 30 × 0.90 × 0.95 = 25.65, as the VAT
    // below shows.
    EXPECT_EQ(r.at(1, "sconto").asString(), "10");
    // A text row keeps its VAT code and total null rather than zero, so that it has no amount of
    // its own.
    EXPECT_TRUE(r.at(2, "iva").isNull());
    EXPECT_TRUE(r.at(2, "totale").isNull());
    EXPECT_FALSE(stampa.Esente());
    // Both goods rows carry code 22 and merge into one line of the VAT summary; the text row adds
    // none.
    ASSERT_EQ(stampa.Contabilita().rowCount(), 1);
    EXPECT_EQ(stampa.Contabilita().at(0, "imposta").asDecimal(), Decimal("23.89"));   // 22 % of 82.95 + 25.65
    EXPECT_FALSE(stampa.Prepara(2));   // a credit note's id: no invoice

    // The export returns the PDF and also writes it to the temporary folder, under a name made of
    // the invoice number and year, not of its id.
    const QByteArray pdf = stampa.EsportaFatturaPdf(1, 1);
    ASSERT_FALSE(pdf.isEmpty());
    const QString testo = testoPdf(QDir::temp().filePath("Fatt_17_2026.pdf"));
    for (const char* atteso : {"Fattura Differita", "Rossi Srl", "10+5+2+1", "82,95", "Rif. Vs Ordine 9"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
}

// Invoice 3 has a single stored row. The second one is added while preparing the print, from the
// customer's declaration number and dates and the description of the exemption code.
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
    // The count is exact, so it holds only if the temporary folder has no such files when the test
    // starts. It proves that id 2 produced no file.
    EXPECT_EQ(QDir::temp().entryList({"Fatt_*.pdf"}).size(), 2);
}

TEST_F(StampaFattureTest, UnaFatturaInAnteprima) {
    const QString pdf = cartellaTemporanea() + "/anteprima.pdf";
    // The answer is queued before the print starts, because the preview takes it while
    // StampaFatture runs and writes the PDF to that path.
    risposte().push(pdf);
    TMDStampaFatture stampa(db());
    stampa.StampaFatture(nullptr, 1, 1);
    // Checked first, since last() on an empty list is not allowed.
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().genere, "anteprima");
    EXPECT_TRUE(testoPdf(pdf).contains("Fattura Differita"));
}

// The two logos the company window writes into the images folder head the invoice.
TEST_F(StampaFattureTest, LoghiDellAziendaEDellEnte) {
    // QFile creates a file but not its folder, so the images folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(md().CartellaImmagini()));
    // The two sizes differ, so the images found in the PDF can be told apart by their pixels
    // alone.
    const std::pair<QString, QSize> loghi[] = {{logoReport::FileLogoAzienda, {37, 23}},
                                               {logoReport::FileLogoEnte, {21, 13}}};
    for (const auto& [file, misura] : loghi) {
        // Folder and file name are joined without a separator, so the folder path has to end with
        // one. The file is closed at the end of each pass, before the print reads it.
        QFile logo(md().CartellaImmagini() + file);
        ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
        // The format is named because a device, unlike a file name, gives QImage no extension to
        // derive it from.
        QImage(misura, QImage::Format_RGB32).save(&logo, "BMP");
    }
    const QString pdf = cartellaTemporanea() + "/loghi.pdf";
    risposte().push(pdf);
    TMDStampaFatture stampa(db());
    stampa.StampaFatture(nullptr, 1, 1);
    QStringList immagini = immaginiPdf(pdf);
    // Sorted because the order of the images inside the PDF is not what is tested.
    immagini.sort();
    EXPECT_EQ(immagini, QStringList({"21x13", "37x23"}));
}

// The discount is a percentage on the header, on top of the row discounts: 10 % of 108.60 is
// 10.86, and 22 % of the remaining 97.74 is 21.5028, rounded to 21.50. A discount is reported as a
// positive amount.
TEST_F(StampaFattureTest, ScontoSulTotaleNelRiepilogoStampato) {
    db().exec("UPDATE fatture_vendita SET sc_maggior_percentuale_su_totale = 10 WHERE id_fattura_vendita = 1");
    TMDStampaFatture stampa(db());
    ASSERT_TRUE(stampa.Prepara(1));
    // 108.60 of goods, 97.74 taxable after the 10 %.
    EXPECT_EQ(stampa.Riepilogo().totaleSconti, Decimal("10.86"));
    ASSERT_EQ(stampa.Contabilita().rowCount(), 1);
    EXPECT_EQ(stampa.Contabilita().at(0, "imponibile").asDecimal(), Decimal("97.74"));
    EXPECT_EQ(stampa.Contabilita().at(0, "imposta").asDecimal(), Decimal("21.50"));
}

// The printed invoice shows the totals stored by the editor's save: VAT rows,
// goods and discounts on total (a taxable amount) come from the same summary.
TEST_F(StampaFattureTest, StampaConcordaConLaFatturaSalvata) {
    perIlSalvataggio();
    struct Caso {
        const char* nome;
        std::vector<std::pair<const char*, const char*>> righe, testata;
        QStringList righeIva;   // "imponibile codice imposta" as printed
        const char *imponibile, *iva, *totale, *merce, *sconti;
    };
    // In the second case the 15.00 is split in proportion to the goods, 10.00 on 100 and 5.00 on
    // 50, and the transport goes under code 22: 100 − 10 + 10 = 100.00 and 50 − 5 = 45.00. In the
    // third the 10 % also reduces the 2.00 of stamps, giving 1.80 without VAT, so the discounts
    // come to 10.20 and not 10.00.
    const std::vector<Caso> casi{
        {"sconti/magg 15",
         {{"100", "22"}},
         {{"sc_maggior_valuta_su_totale", "15"}},
         {"85,00 22 18,70"},
         "85,00", "18,70", "103,70", "100,00", "15,00"},
        {"due codici, trasporto e sconti/magg",
         {{"100", "22"}, {"50", "10"}},
         {{"sc_maggior_valuta_su_totale", "15"}, {"spese_trasporto", "10"}},
         {"45,00 10 4,50", "100,00 22 22,00"},
         "145,00", "26,50", "171,50", "150,00", "15,00"},
        {"sconto 10% e bolli",
         {{"100", "22"}},
         {{"sc_maggior_percentuale_su_totale", "10"}, {"spese_bolli", "2"}},
         {"90,00 22 19,80", "1,80 E15 0,00"},
         "91,80", "19,80", "111,60", "100,00", "10,20"},
    };
    for (const Caso& c : casi) {
        // The cases share one database, and each saves a further invoice. The number read back
        // here gives the name of its PDF.
        const QVariant id = fatturaSalvata(db(), c.righe, c.testata);
        const RowSet t = db().query("SELECT numero_fattura, imponibile, iva, totale FROM fatture_vendita"
                                    " WHERE id_fattura_vendita = :id",
                                    {{"id", id}});
        ASSERT_EQ(t.rowCount(), 1) << c.nome;
        TMDStampaFatture stampa(db());
        stampa.EsportaFatturaPdf(id.toInt(), id.toInt());
        const QString testo =
            testoPdf(QDir::temp().filePath(QString("Fatt_%1_2026.pdf").arg(t.at(0, "numero_fattura").asInteger())));
        QStringList righeIva;
        for (const QString& riga : testo.split('\n')) {
            // Takes the lines that begin and end with an amount and have a code after the first
            // one. The description between code and tax is dropped, which leaves the form used in
            // the expected list.
            const QRegularExpressionMatch m =
                QRegularExpression(R"(^\s*(-?[\d.]+,\d\d)\s+(\S+)\s+.*?\s(-?[\d.]+,\d\d)\s*$)").match(riga);
            if (m.hasMatch()) righeIva << m.captured(1) + " " + m.captured(2) + " " + m.captured(3);
        }
        // The lists are joined and compared as standard strings, so a failure shows both as
        // readable text.
        EXPECT_EQ(righeIva.join(" | ").toStdString(), c.righeIva.join(" | ").toStdString())
            << c.nome << "\n" << testo.toStdString();
        const std::pair<const char*, const char*> totali[] = {{"Imponibile", c.imponibile},
                                                              {"Iva", c.iva},
                                                              {"Totale Fattura", c.totale},
                                                              {"Totale merce", c.merce},
                                                              {"Sconti/Maggiorazioni", c.sconti}};
        // Goods and discounts are checked only on paper; taxable amount, VAT and total are also
        // compared with the stored columns below.
        for (const auto& [etichetta, valore] : totali)
            EXPECT_EQ(importoDopo(testo, etichetta).toStdString(), valore)
                << c.nome << ": " << etichetta << "\n" << testo.toStdString();
        // ... and the stored invoice reads the same.
        for (const auto& [colonna, valore] :
             {std::pair{"imponibile", c.imponibile}, {"iva", c.iva}, {"totale", c.totale}})
            EXPECT_EQ(t.at(0, colonna).asDecimal().toString(2).replace('.', ',').toStdString(), valore)
                << c.nome << ": " << colonna;
    }
}

// A row description of 300 characters grows its row: the whole text is
// printed and the rows after it start below it; the invoice runs over two
// sheets, the totals on the last one, equal to the stored ones.
TEST_F(StampaFattureTest, DescrizioneLungaAllungaLaRiga) {
    perIlSalvataggio();
    // Thirty rows of 10.00 are enough, together with the long description, to push the invoice
    // onto a second sheet.
    const QVariant id = fatturaSalvata(db(), std::vector<std::pair<const char*, const char*>>(30, {"10", "22"}), {});
    QStringList parole;
    // The numbers are padded to three digits so that no word is the beginning of another: an
    // unpadded parola1 would also be found inside parola10. Thirty words of 9 characters, 29
    // spaces and the full stop make 300.
    for (int i = 1; i <= 30; ++i) parole << QString("parola%1").arg(i, 3, 10, QChar('0'));
    const QString descrizione = parole.join(' ') + '.';
    ASSERT_EQ(descrizione.size(), 300);
    // The description is changed in the database after the save, so the amounts stay as they were
    // saved.
    db().exec("UPDATE fatture_vendita_righe SET descrizione_riga = :d WHERE id_fattura_vendita = :id"
              " AND numero_riga = 5",
              {{"d", descrizione}, {"id", id}});
    const RowSet t = db().query("SELECT numero_fattura, imponibile, iva, totale FROM fatture_vendita"
                                " WHERE id_fattura_vendita = :id",
                                {{"id", id}});
    ASSERT_EQ(t.rowCount(), 1);
    TMDStampaFatture stampa(db());
    stampa.EsportaFatturaPdf(id.toInt(), id.toInt());
    const QString testo =
        testoPdf(QDir::temp().filePath(QString("Fatt_%1_2026.pdf").arg(t.at(0, "numero_fattura").asInteger())));
    // Each word must start further on than the one before it, which proves that the text wraps in
    // order, with nothing lost or printed twice.
    qsizetype posizione = -1;
    for (const QString& p : parole) {
        EXPECT_EQ(testo.count(p), 1) << p.toStdString();
        EXPECT_GT(testo.indexOf(p), posizione) << p.toStdString();
        posizione = testo.indexOf(p);
    }
    const auto& pagine = stampa.Report().PagineDelDocumento();
    ASSERT_FALSE(pagine.empty());
    // Points into the report's own pages, so stampa has to stay alive and must not print again
    // while it is used.
    const impaginazione::Elemento* lunga = nullptr;
    for (const auto& e : pagine.front().elementi)
        if (e.testo.startsWith("parola001")) lunga = &e;
    ASSERT_TRUE(lunga);
    EXPECT_GT(lunga->rettangolo.height(), 6);
    for (const auto& e : pagine.front().elementi) {
        // The small tolerance absorbs floating-point differences between positions. Whatever
        // starts lower than the long row must start at or after its bottom edge, otherwise the two
        // would overlap.
        if (e.rettangolo.top() <= lunga->rettangolo.top() + 1e-6) continue;   // the same row or above
        EXPECT_GE(e.rettangolo.top(), lunga->rettangolo.bottom() - 1e-6) << e.testo.toStdString();
    }

    // Sheets are separated by a form feed in the extracted text. One at the very end leaves an
    // empty last piece, which would count as a third sheet if it stayed.
    QStringList fogli = testo.split('\f');
    if (!fogli.isEmpty() && fogli.last().trimmed().isEmpty()) fogli.removeLast();
    ASSERT_EQ(fogli.size(), 2) << testo.toStdString();
    EXPECT_FALSE(fogli.front().contains("Totale Fattura"));
    const std::pair<const char*, const char*> totali[] = {
        {"Imponibile", "imponibile"}, {"Iva", "iva"}, {"Totale Fattura", "totale"}};
    // The stored amount is turned into the printed form by changing the point to a comma only.
    // That is enough below 1,000, where no thousands separator is printed.
    for (const auto& [etichetta, colonna] : totali)
        EXPECT_EQ(importoDopo(fogli.back(), etichetta).toStdString(),
                  t.at(0, colonna).asDecimal().toString(2).replace('.', ',').toStdString())
            << etichetta << "\n" << fogli.back().toStdString();
    // 30 × 10.00 is 300.00, and 22 % adds 66.00.
    EXPECT_EQ(t.at(0, "totale").asDecimal(), Decimal("366.00"));
}
