/*
 * Checks the price and VAT lookups of KvaDBUtils against a real database. The fixture loads a
 * small set of articles and price lists before each test, and the tests on suppliers, offers and
 * VAT codes add their own rows. Most tests go through a table of cases, so a change in the shared
 * rows can alter expected prices further down. Amounts are written as text and turned into
 * Decimal, so that no case passes through a double.
 */
#include "shared_units/KvaDBUtils.h"

#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include "support/DbTest.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Articles and lists shared by the tests. Article revision -1 marks rows valid for any revision,
// and ART2 has no VAT rate.
class PrezziTest : public DbTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the inserts below go through db().
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, percentuale_iva) VALUES"
            " ('ART1', 22), ('ART2', NULL), ('ART3', 22), ('ART4', 10), ('ART5', 22);"
            "INSERT INTO listini (codice_listino, revisione_listino, validita_dal, validita_al, includi_iva) VALUES"
            " ('L1', 0, '2024-01-01', '2024-12-31', false),"
            " ('LIVA', 0, '2024-01-01', '2024-12-31', true),"
            " ('LAPERTO', 0, '2024-01-01', NULL, false),"
            " ('L2', 0, '2024-01-01', '2024-12-31', false),"
            " ('L2', 1, '2024-06-01', '2024-12-31', false);"
            "INSERT INTO articoli_x_listino (codice_listino, revisione_listino, codice_articolo,"
            " revisione_articolo, quantita, prezzo) VALUES"
            " ('L1', 0, 'ART1', -1, 1, 10.00), ('L1', 0, 'ART1', -1, 100, 8.00),"
            " ('L1', 0, 'ART5', -1, 1, 10.00), ('L1', 0, 'ART5', -1, 100, 8.00), ('L1', 0, 'ART5', 2, 1, 9.50),"
            " ('L1', 0, 'ART2', 3, 1, 5.00),"
            " ('L1', 0, 'ART3', -1, 1, 7), ('L1', 0, 'ART3', -1, 2.5, 6), ('L1', 0, 'ART3', -1, 3, 5),"
            " ('L1', 0, 'ART4', -1, 1, 3.33335),"
            " ('LIVA', 0, 'ART1', -1, 1, 10.00), ('LIVA', 0, 'ART1', -1, 100, 8.00),"
            " ('LIVA', 0, 'ART2', -1, 1, 10.00), ('LIVA', 0, 'ART4', -1, 1, 3.33335),"
            " ('LAPERTO', 0, 'ART1', -1, 1, 1),"
            " ('L2', 0, 'ART1', -1, 1, 20), ('L2', 1, 'ART1', -1, 1, 21);");
    }
};

// One lookup and its expected price. The revision is text because empty text is a case of its own,
// and the quantity is text to keep it exact.
struct CasoListino {
    const char* listino;
    const char* articolo;
    const char* revisione;
    const char* quantita;
    QDate data;
    const char* atteso;
};

// This day lies inside both revisions of L2, the second of which starts on 1 June, so it forces a
// choice between them.
const QDate Giugno(2024, 6, 15);

}  // namespace

TEST_F(PrezziTest, GetPrezzoListino) {
    // Zero or a negative quantity means that none was given and takes the lowest break, whereas
    // 0.5 is a real quantity below the first break and finds no price. With ART5 revision 2 and
    // quantity 150 the result is 9.50, its only own row, although the -1 rows have a break at 100
    // for 8.00: once a revision has rows of its own, the others aren't considered. On LIVA, 8.00
    // plus 22% is 9.76.
    const CasoListino casi[] = {
        // Quantity breaks: the highest not above the quantity; none = the lowest.
        {"L1", "ART1", "", "50", Giugno, "10.00"},
        {"L1", "ART1", "", "100", Giugno, "8.00"},
        {"L1", "ART1", "-1", "1000", Giugno, "8.00"},
        {"L1", "ART1", "-1", "0", Giugno, "10.00"},
        {"L1", "ART1", "", "-5", Giugno, "10.00"},
        {"L1", "ART1", "", "0.5", Giugno, "0"},
        {"L1", "ART3", "", "2.5", Giugno, "6"},
        {"L1", "ART3", "", "2.4999", Giugno, "7"},
        // Prices to four decimals, ties to even.
        {"L1", "ART4", "", "1", Giugno, "3.3334"},
        // VAT added when the list includes it and the article has a rate.
        {"LIVA", "ART1", "", "1", Giugno, "12.20"},
        {"LIVA", "ART1", "", "100", Giugno, "9.76"},
        {"LIVA", "ART2", "", "1", Giugno, "10.00"},
        {"LIVA", "ART4", "", "1", Giugno, "3.6667"},   // 3.3334 + 0.33334 = 3.66674
        // Validity: both ends included, outside nothing; an open end never matches.
        {"L1", "ART1", "", "1", QDate(2024, 1, 1), "10.00"},
        {"L1", "ART1", "", "1", QDate(2024, 12, 31), "10.00"},
        {"L1", "ART1", "", "1", QDate(2025, 1, 1), "0"},
        {"LAPERTO", "ART1", "", "1", Giugno, "0"},
        // Two list revisions valid on the same day: the newer one.
        {"L2", "ART1", "", "1", Giugno, "21"},
        {"L2", "ART1", "", "1", QDate(2024, 3, 1), "20"},
        // Article revisions: a revision finds its own rows first, then the -1
        // rows; "-1" or empty text finds any revision.
        {"L1", "ART5", "2", "50", Giugno, "9.50"},
        {"L1", "ART5", "2", "150", Giugno, "9.50"},
        {"L1", "ART5", "3", "150", Giugno, "8.00"},
        {"L1", "ART5", "3", "0", Giugno, "10.00"},
        {"L1", "ART2", "", "1", Giugno, "5.00"},
        {"L1", "ART2", "-1", "1", Giugno, "5.00"},
        {"L1", "ART2", "3", "1", Giugno, "5.00"},
        {"L1", "ART2", "4", "1", Giugno, "0"},
        {"NESSUNO", "ART1", "", "1", Giugno, "0"},
    };
    for (const CasoListino& c : casi) {
        const Decimal prezzo = KvaDBUtils::GetPrezzoListino(db(), c.listino, c.articolo, c.revisione,
                                                            Decimal(c.quantita), c.data);
        // A price of 0 is also the answer when nothing matches, so the two can't be told apart
        // from the result.
        EXPECT_EQ(prezzo, Decimal(c.atteso))
            << c.listino << " " << c.articolo << " rev '" << c.revisione << "' qta " << c.quantita << " "
            << c.data.toString(Qt::ISODate).toStdString() << ": " << prezzo.toString().toStdString();
    }
}

TEST_F(PrezziTest, GetPrezzoListinoConLaVirgolaDecimaleItaliana) {
    const QLocale prima;
    // With this locale 2.5 is written "2,5". The quantity must reach the query unchanged: only the
    // break at exactly 2.5 gives 6, while its neighbours give 7 and 5.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    const Decimal prezzo = KvaDBUtils::GetPrezzoListino(db(), "L1", "ART3", "", Decimal("2.5"), Giugno);
    // The locale is put back before the check, so the rest of the program never runs with the
    // Italian one.
    QLocale::setDefault(prima);
    EXPECT_EQ(prezzo, Decimal(6));
}

TEST_F(PrezziTest, GetPrezzoListinoRifiutaUnaRevisioneNonIntera) {
    // The whole text must be an integer. A number followed by something else is refused, not read
    // up to the first character that doesn't fit.
    for (const char* revisione : {"a", "2.5", "1; DROP TABLE listini", "2 OR 1=1"})
        EXPECT_THROW(KvaDBUtils::GetPrezzoListino(db(), "L1", "ART1", revisione, Decimal(1), Giugno), EKvaError)
            << revisione;
    // The five rows of listini inserted by SetUp must all still be there.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM listini"), 5);
}

TEST_F(PrezziTest, GetPrezzoFornitore) {
    // Breaks at 1, 10 and 20 for F1, the last two with one null column each; F2 is a supplier with
    // no prices for the article.
    db().execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, fornitore) VALUES ('F1', true), ('F2', true);"
        "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto) VALUES ('ART1', 'F1');"
        "INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, quantita_da,"
        " prezzo_fornitore, sconto_fornitore) VALUES"
        " ('ART1', 'F1', 1, 5.5, 10), ('ART1', 'F1', 10, 5, NULL), ('ART1', 'F1', 20, NULL, 3);");
    struct Caso { const char* soggetto; const char* quantita; const char* prezzo; const char* sconto; };
    // Quantity 0 takes the lowest break, as in the price lists, while 0.5 is under it and finds
    // nothing. 9.99 still belongs to the break at 1.
    const Caso casi[] = {
        {"F1", "0", "5.5", "10"},
        {"F1", "9.99", "5.5", "10"},
        {"F1", "10", "5", "0"},      // a null discount is 0
        {"F1", "25", "0", "3"},      // a null price is 0
        {"F1", "0.5", "0", "0"},
        {"F2", "10", "0", "0"},
    };
    for (const Caso& c : casi) {
        // Both outputs start from 99, so an expected 0 proves that the function wrote it even when
        // no row was found.
        Decimal prezzo(99), sconto(99);
        KvaDBUtils::GetPrezzoFornitore(db(), c.soggetto, "ART1", prezzo, Decimal(c.quantita), sconto);
        EXPECT_EQ(prezzo, Decimal(c.prezzo)) << c.soggetto << " " << c.quantita;
        EXPECT_EQ(sconto, Decimal(c.sconto)) << c.soggetto << " " << c.quantita;
    }
}

TEST_F(PrezziTest, GetPrezzoRigaOfferta) {
    db().execScript(
        "INSERT INTO offerte_clienti (id_offerta, revisione_offerta) VALUES (7, 1);"
        "INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, codice_articolo,"
        " revisione_articolo, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4) VALUES"
        " (7, 1, 1, 'ART1', 0, 12.34565, 5, 2.5, 0, 1);");
    KvaDBUtils::DatiRigaOfferta dati;
    KvaDBUtils::GetPrezzoRigaOfferta(db(), 7, 1, "ART1", 0, dati);
    EXPECT_TRUE(dati.Trovato);
    // 12.34565 is a tie at the fourth decimal and goes to the even digit, 12.3456. The text is
    // compared so that the number of decimals counts too.
    EXPECT_EQ(dati.PrezzoUnitario.toString(), "12.3456");
    EXPECT_EQ(dati.Sconto1, Decimal(5));
    EXPECT_EQ(dati.Sconto2, Decimal("2.5"));
    EXPECT_EQ(dati.Sconto3, Decimal(0));
    EXPECT_EQ(dati.Sconto4, Decimal(1));

    // The offer is the same but has no line for article revision 1. The structure is reused on
    // purpose: values left from the first call would otherwise pass for the price of this one.
    KvaDBUtils::GetPrezzoRigaOfferta(db(), 7, 1, "ART1", 1, dati);   // the earlier values are cleared
    EXPECT_FALSE(dati.Trovato);
    EXPECT_EQ(dati.PrezzoUnitario, Decimal(0));
    EXPECT_EQ(dati.Sconto1, Decimal(0));
}

TEST_F(PrezziTest, GetCodiceIvaAllaData) {
    // IVA25 has the latest date but isn't in force, and IVA00 has no date at all; neither may be
    // chosen.
    db().execScript(
        "INSERT INTO codici_iva (codice_iva, iva, in_vigore, data_vigore) VALUES"
        " ('IVA20', 20, true, '2000-01-01'), ('IVA22', 22, true, '2013-10-01'),"
        " ('IVA25', 25, false, '2020-01-01'), ('IVA00', 0, true, NULL);");
    // Italian wall-clock times: the session runs in Europe/Rome.
    const QTimeZone Roma("Europe/Rome");
    struct Caso { QDateTime data; const char* atteso; };
    // The latest code in force that has started by the given day wins. Midnight of 1 October 2013
    // in Rome is 22:00 of 30 September in UTC, so comparing UTC days would wrongly give IVA20.
    // Before the first date the code passed as the last argument comes back.
    const Caso casi[] = {
        {QDateTime(QDate(2010, 5, 5), QTime(12, 0), Roma), "IVA20"},
        {QDateTime(QDate(2013, 9, 30), QTime(23, 59), Roma), "IVA20"},
        {QDateTime(QDate(2013, 10, 1), QTime(0, 0), Roma), "IVA22"},
        {QDateTime(QDate(2021, 1, 1), QTime(8, 0), Roma), "IVA22"},   // a code not in force is skipped
        {QDateTime(QDate(1999, 12, 31), QTime(8, 0), Roma), "CORRENTE"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(KvaDBUtils::GetCodiceIvaAllaData(db(), c.data, "CORRENTE"), c.atteso) << c.data.toString().toStdString();
}
