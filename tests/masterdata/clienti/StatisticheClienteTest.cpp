/*
 * Checks the customer statistics at three levels: the database function that applies cascade
 * discounts, the code that lays out periods and queries documents, and the frame that draws the
 * results. The fixtures insert customers, offers and orders through small helpers, then a test
 * runs the statistics over a date range and compares counts and values period by period. Results
 * are indexed first by period and then by document kind. The frame tests reuse the same data and
 * add a frame created after the database is ready, so a run reads exactly the rows the test
 * inserted.
 */
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "db/KvaUtilsPuri.h"
#include "masterdata/clienti/StatisticheCliente.h"
#include "masterdata/clienti/TFrameStatisticheCliente.h"
#include "support/DbTest.h"
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using statistiche::Documenti;
using statistiche::Periodicita;

namespace {

// Builds the Decimal from text, so a value such as 10.00005 reaches the query without passing
// through a double and losing its exact digits.
QVariant numeroStat(const char* testo) { return QVariant::fromValue(Decimal(testo)); }

// Positions in the num and val arrays of a period. They come from the enum itself, so reordering
// Documenti moves them along with the arrays.
const int DocOfferte = int(Documenti::Offerte);
const int DocTrasformate = int(Documenti::OfferteTrasformate);
const int DocSenzaOfferta = int(Documenti::OrdiniSenzaOfferta);
const int DocOrdini = int(Documenti::Ordini);

// Database fixture that gives each test two articles and the customer C001. Documents are added by
// the test, so the expected totals can be worked out from its own lines.
class StatisticheTest : public DbTest {
protected:
    // The base class goes first because the inserts below already use db().
    void SetUp() override {
        DbTest::SetUp();
        db().exec(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('ART1', 'Vite'), ('ART2', 'Dado')");
        cliente("C001");
    }
    // The same bound value fills both code and name, so a quote in the code, as in O'BRIEN, needs
    // no escaping here.
    void cliente(const QString& codice) {
        db().exec("INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES (:c, :c, true)",
                  {{"c", codice}});
    }
    // Leaving out offerta makes the order count among the orders without offer; passing an offer
    // id takes it out of that group but keeps it among all orders.
    void ordine(int id, const QString& cliente, const QDate& data, const QVariant& offerta = {}) {
        db().exec("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, data_ordine, id_offerta)"
                  " VALUES (:id, :c, :d, :o)",
                  {{"id", id}, {"c", cliente}, {"d", data}, {"o", offerta}});
    }
    // Defaults describe one piece of ART1 at 100 with no discount, worth 100. Tests override
    // single fields with designated initializers, which must follow the order of declaration here.
    struct Riga {
        const char* articolo = "ART1";
        const char* quantita = "1";
        const char* prezzo = "100";
        std::array<const char*, 4> sconti{"0", "0", "0", "0"};
    };
    // The id must be that of the order the line belongs to. The article code doubles as the line's
    // description, and the revision is fixed at 0, so lines differ only by what Riga carries.
    void rigaOrdine(int id, int numero, const Riga& r) {
        db().exec(
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, revisione_articolo,"
            " descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4)"
            " VALUES (:id, :n, :a, 0, :a, 'PZ', :q, :p, :s1, :s2, :s3, :s4)",
            {{"id", id},
             {"n", numero},
             {"a", r.articolo},
             {"q", numeroStat(r.quantita)},
             {"p", numeroStat(r.prezzo)},
             {"s1", numeroStat(r.sconti[0])},
             {"s2", numeroStat(r.sconti[1])},
             {"s3", numeroStat(r.sconti[2])},
             {"s4", numeroStat(r.sconti[3])}});
    }
    // Writes one revision of an offer with a single line of 2 pieces, so its value is twice
    // prezzo. Calling it again with the same id and a higher revision adds a revision instead of a
    // second offer.
    void offerta(int id, int revisione, const QString& cliente, const QDate& data, bool trasformata,
                 const char* prezzo) {
        db().exec("INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto, data_offerta,"
                  " trasformata_in_ordine) VALUES (:id, :r, :c, :d, :t)",
                  {{"id", id}, {"r", revisione}, {"c", cliente}, {"d", data}, {"t", trasformata}});
        db().exec("INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, codice_articolo,"
                  " quantita, prezzo_unitario) VALUES (:id, :r, 1, 'ART1', 2, :p)",
                  {{"id", id}, {"r", revisione}, {"p", numeroStat(prezzo)}});
    }
    // With no customer given the run covers all customers; a code restricts both the periods and
    // the article list to that one.
    statistiche::Risultato esegui(Periodicita p, const QDate& inizio, const QDate& termine,
                                  std::optional<QString> cliente = std::nullopt) {
        return statistiche::Esegui(db(), {p, inizio, termine, std::move(cliente)});
    }
};

// Keeps the order of the periods, so comparing the result also checks that they are sorted.
std::vector<QString> etichettePeriodi(const std::vector<statistiche::Periodo>& periodi) {
    std::vector<QString> v;
    for (const auto& p : periodi) v.push_back(p.nomePeriodo);
    return v;
}

// Searches the series now in the chart and returns null when no bar set has that label, which is
// how a test sees that a series is not drawn. The cast relies on these charts holding only bar
// series. The result still belongs to its series, so the caller must not delete it.
QBarSet* serieDelGrafico(QChart* grafico, const QString& nome) {
    for (QAbstractSeries* s : grafico->series())
        for (QBarSet* b : static_cast<QBarSeries*>(s)->barSets())
            if (b->label() == nome) return b;
    return nullptr;
}

// ---- the server function ------------------------------------------------------------------

// The server's discounted price is the program's own rule, step by step.
TEST_F(StatisticheTest, CalcolaScontoComeLaRegolaDelProgramma) {
    // The expected price is text because the comparison is on toString: 65.6100 also fixes the
    // four decimals, which a numeric comparison would let slip.
    struct Caso {
        const char* prezzo;
        const char* s1;
        const char* s2;
        const char* s3;
        const char* s4;
        const char* atteso;
    };
    // Rounding to four decimals happens after each discount, so their order matters. 10.0003 less
    // 50 is 5.00015, a tie that goes to 5.0002; less 25 that is 3.75015, again a tie, giving
    // 3.7502. With 25 first it becomes 7.500225, kept as 7.5002, and half of that is 3.7501.
    // Rounding only once at the end would give 3.7501 both ways.
    for (auto c : {Caso{"100", "10", "10", "10", "10", "65.6100"},      // 100 * 0.6561
                   {"9.99", "10", "10", "10", "10", "6.5544"},
                   {"100", "10", "5", "0", "0", "85.5000"},
                   {"100", "100", "0", "0", "0", "0.0000"},
                   {"100", "-10", "0", "0", "0", "110.0000"},
                   {"7", "0", "0", "0", "0", "7.0000"},
                   // ties go to the even digit, at every step
                   {"1.0001", "50", "0", "0", "0", "0.5000"},
                   {"1.0003", "50", "0", "0", "0", "0.5002"},
                   {"-1.0001", "50", "0", "0", "0", "-0.5000"},
                   {"10.0003", "50", "25", "0", "0", "3.7502"},
                   {"10.0003", "25", "50", "0", "0", "3.7501"},
                   // the price itself is taken to four decimals first
                   {"10.00005", "0", "0", "0", "0", "10.0000"},
                   {"10.00015", "0", "0", "0", "0", "10.0002"},
                   {"-10.00015", "0", "0", "0", "0", "-10.0002"},
                   {"3", "33.3333333333333333", "0", "0", "0", "2.0000"}}) {
        const Decimal server = db().scalar<Decimal>(
            "SELECT calcola_sconto(:p, :s1, :s2, :s3, :s4)",
            {{"p", numeroStat(c.prezzo)}, {"s1", numeroStat(c.s1)}, {"s2", numeroStat(c.s2)}, {"s3", numeroStat(c.s3)},
             {"s4", numeroStat(c.s4)}});
        const Decimal programma = KvaUtils::ApplyCascadeDiscounts(Decimal(c.prezzo), Decimal(c.s1), Decimal(c.s2),
                                                                  Decimal(c.s3), Decimal(c.s4));
        // Checking the server against the literal as well as against the program catches a change
        // made to both rules in the same way, which the second comparison alone would miss.
        EXPECT_EQ(server.toString(), c.atteso) << c.prezzo << " " << c.s1 << " " << c.s2;
        EXPECT_EQ(server.toString(), programma.toString()) << c.prezzo << " " << c.s1 << " " << c.s2;
    }
}

// A null discount counts as zero, so 100 with only a 10 in second place gives 90. A null price
// gives a null result even when discounts are present.
TEST_F(StatisticheTest, CalcolaScontoConValoriNulli) {
    const RowSet r = db().query("SELECT calcola_sconto(100, NULL, 10, NULL, NULL), calcola_sconto(NULL, 10, 0, 0, 0),"
                                " calcola_sconto(12.5, NULL, NULL, NULL, NULL)");
    EXPECT_EQ(Campo(r.value(0, 0)).asDecimal(), Decimal(90));
    EXPECT_TRUE(r.value(0, 1).isNull());
    EXPECT_EQ(Campo(r.value(0, 2)).asDecimal(), Decimal("12.5"));
}

// ---- periods and validation ---------------------------------------------------------------

TEST(StatistichePeriodi, UnaRigaPerPeriodoDallInizioAlTermine) {
    struct Caso { Periodicita p; QDate inizio; QDate termine; std::vector<QString> attese; std::vector<int> chiavi; };
    // Each case pairs the labels with their sort keys. Months use year times 100 plus the month
    // (202411), quarters and semesters year times 10 plus their number (20254), years the year
    // itself. The keys therefore keep growing across a year end, as from 202412 to 202501, where
    // the label alone goes from 12 back to 1.
    const std::vector<Caso> casi{
        {Periodicita::Trimestri, {2025, 3, 15}, {2025, 4, 2}, {"1/2025", "2/2025"}, {20251, 20252}},
        {Periodicita::Mesi, {2025, 5, 3}, {2025, 5, 28}, {"5/2025"}, {202505}},
        {Periodicita::Mesi, {2024, 11, 30}, {2025, 2, 1}, {"11/2024", "12/2024", "1/2025", "2/2025"},
         {202411, 202412, 202501, 202502}},
        {Periodicita::Anni, {2024, 12, 31}, {2025, 1, 1}, {"2024", "2025"}, {2024, 2025}},
        {Periodicita::Semestri, {2024, 6, 30}, {2025, 7, 1}, {"1/2024", "2/2024", "1/2025", "2/2025"},
         {20241, 20242, 20251, 20252}},
        {Periodicita::Trimestri, {2025, 12, 31}, {2026, 1, 1}, {"4/2025", "1/2026"}, {20254, 20261}},
        {Periodicita::Mesi, {2025, 4, 2}, {2025, 3, 15}, {}, {}},
    };
    for (const Caso& c : casi) {
        // Periods are the calendar ones touched by the range, however short it is: 15 March to 2
        // April gives two quarters. A termine before inizio gives an empty list, not an error,
        // since the dates are refused elsewhere by ValidaParametri.
        const auto periodi = statistiche::PreparaPeriodiStatistica(c.p, c.inizio, c.termine);
        EXPECT_EQ(etichettePeriodi(periodi), c.attese) << c.inizio.toString().toStdString();
        std::vector<int> chiavi;
        for (const auto& p : periodi) {
            chiavi.push_back(p.ordinamento);
            // A period starts with zero for all four kinds of document, so one without documents
            // still has a row.
            EXPECT_EQ(p.num, (std::array<qint64, 4>{})) << p.nomePeriodo.toStdString();
        }
        EXPECT_EQ(chiavi, c.chiavi);
    }
}

TEST(StatistichePeriodi, ValidazioneDellaPeriodicitaEDelleDate) {
    // Turns the outcome into text, with an empty result meaning accepted. Only EKvaValidation is
    // caught, so any other exception makes the test fail instead of passing for a message.
    auto messaggio = [](Periodicita p, const QDate& inizio, const QDate& termine) -> QString {
        try {
            statistiche::ValidaParametri(p, inizio, termine);
        } catch (const EKvaValidation& e) {
            return e.messaggio();
        }
        return {};
    };
    const QDate oggi(2025, 6, 10);
    EXPECT_EQ(messaggio(Periodicita::Nessuna, oggi, oggi), "Inserire il valore per la periodicità");
    // One day before the start is refused while the same day, checked next, is accepted: the rule
    // is termine not earlier than inizio.
    EXPECT_EQ(messaggio(Periodicita::Mesi, oggi, oggi.addDays(-1)),
              "Attenzione: inserire una data di termine succesiva alla data di inizio");
    EXPECT_EQ(messaggio(Periodicita::Mesi, oggi, oggi), QString());
    EXPECT_EQ(messaggio(Periodicita::Anni, QDate(), oggi), statistiche::ErroreDateMancanti);
    EXPECT_EQ(statistiche::PeriodicitaDaTesto(""), Periodicita::Nessuna);
    // The list offered to the user leaves out Nessuna, the value that validation refuses.
    EXPECT_EQ(statistiche::VociPeriodicita(), (QStringList{"Mesi", "Trimestri", "Semestri", "Anni"}));
}

// ---- the document queries -----------------------------------------------------------------

TEST_F(StatisticheTest, TrimestriContaGliOrdiniNelPeriodoGiusto) {
    // Orders 2 and 4 fall exactly on the two limits and both must count. Order 3, on 1 April,
    // checks the boundary between the quarters.
    ordine(1, "C001", {2025, 3, 14});   // before the start
    ordine(2, "C001", {2025, 3, 15});
    ordine(3, "C001", {2025, 4, 1});
    ordine(4, "C001", {2025, 4, 2});
    ordine(5, "C001", {2025, 4, 3});    // after the end
    // Each order is worth 2 x 10 = 20, so the first quarter holds 20 from order 2 and the second
    // 40 from orders 3 and 4.
    for (int id = 1; id <= 5; ++id) rigaOrdine(id, 1, {.quantita = "2", .prezzo = "10"});

    const auto r = esegui(Periodicita::Trimestri, {2025, 3, 15}, {2025, 4, 2});
    // A fatal check, because the lines below index both periods and would read past the end if one
    // were missing.
    ASSERT_EQ(etichettePeriodi(r.periodi), (std::vector<QString>{"1/2025", "2/2025"}));
    EXPECT_EQ(r.periodi[0].num[DocOrdini], 1);
    EXPECT_EQ(r.periodi[0].val[DocOrdini], Decimal(20));
    EXPECT_EQ(r.periodi[1].num[DocOrdini], 2);
    EXPECT_EQ(r.periodi[1].val[DocOrdini], Decimal(40));
    EXPECT_EQ(r.periodi[1].num[DocSenzaOfferta], 2);
}

// Every periodicity's pair of lines: the server's key and label are the period row's.
TEST_F(StatisticheTest, OgniPeriodicitaDaChiaveEdEtichettaDelPeriodo) {
    // 9 August 2024 gives a different key for each periodicity: 202408, 20243, 20242 and 2024. A
    // query that grouped by the wrong unit could not match by chance.
    ordine(1, "C001", {2024, 8, 9});
    rigaOrdine(1, 1, {});
    for (const QString& voce : statistiche::VociPeriodicita()) {
        const Periodicita p = statistiche::PeriodicitaDaTesto(voce);
        for (int k = 0; k < statistiche::NumeroDocumenti; ++k) {
            auto q = statistiche::QueryDocumenti(db(), Documenti(k), p, {2024, 1, 1}, {2024, 12, 31},
                                                 statistiche::CondizioneCliente(std::nullopt));
            const RowSet r = q.Open();
            // Only an order exists, so the two kinds of offer must return no rows. The comparison
            // relies on both offer values coming before OrdiniSenzaOfferta in the enum.
            if (Documenti(k) < Documenti::OrdiniSenzaOfferta) {
                EXPECT_EQ(r.rowCount(), 0) << voce.toStdString();
                continue;
            }
            ASSERT_EQ(r.rowCount(), 1) << voce.toStdString();
            const int chiave = r.at(0, "ordinamento").asInteger();
            // The server computes its key in SQL and ChiavePeriodo computes it in the program.
            // They must agree, or a row of totals would find no period to go to.
            EXPECT_EQ(chiave, statistiche::ChiavePeriodo(p, {2024, 8, 9})) << voce.toStdString();
            EXPECT_EQ(r.at(0, "nomeperiodo").asString(), statistiche::EtichettaPeriodo(p, chiave));
        }
    }
}

TEST_F(StatisticheTest, OffertaConTreRevisioniContaUnaVoltaConLeUltimeRighe) {
    // Counting every revision would give 4 offers worth 130. Only the last revision of each may
    // count, 60 for offer 7 and 10 for offer 8, and the flag of transformation is likewise set on
    // the last revision alone.
    offerta(7, 0, "C001", {2025, 5, 2}, false, "10");
    offerta(7, 1, "C001", {2025, 5, 9}, false, "20");
    offerta(7, 2, "C001", {2025, 5, 20}, true, "30");
    offerta(8, 0, "C001", {2025, 5, 21}, false, "5");
    // The order of offer 7 is not an order without offer.
    ordine(1, "C001", {2025, 5, 22}, 7);
    rigaOrdine(1, 1, {.quantita = "2", .prezzo = "30"});
    ordine(2, "C001", {2025, 5, 23});
    rigaOrdine(2, 1, {.quantita = "1", .prezzo = "4"});

    const auto r = esegui(Periodicita::Mesi, {2025, 5, 1}, {2025, 5, 31});
    ASSERT_EQ(r.periodi.size(), 1u);
    const auto& p = r.periodi[0];
    EXPECT_EQ(p.num[DocOfferte], 2);
    EXPECT_EQ(p.val[DocOfferte], Decimal(70));        // 2 x 30 + 2 x 5
    EXPECT_EQ(p.num[DocTrasformate], 1);
    EXPECT_EQ(p.val[DocTrasformate], Decimal(60));
    EXPECT_EQ(p.num[DocSenzaOfferta], 1);
    EXPECT_EQ(p.val[DocSenzaOfferta], Decimal(4));
    // Both orders count here, 2 x 30 + 4 = 64, although only the second, worth 4, is in the group
    // without offer.
    EXPECT_EQ(p.num[DocOrdini], 2);
    EXPECT_EQ(p.val[DocOrdini], Decimal(64));
}

// The customer O is the part of the code before the apostrophe, so a code cut at the quote would
// pick up order 2 instead of order 1.
TEST_F(StatisticheTest, ClienteConApostrofoSoloISuoiDocumenti) {
    cliente("O'BRIEN");
    cliente("O");
    ordine(1, "O'BRIEN", {2025, 2, 3});
    ordine(2, "O", {2025, 2, 4});
    ordine(3, "C001", {2025, 2, 5});
    // Only the order of O'BRIEN has ART2, so the article list shows whose orders were read.
    for (int id = 1; id <= 3; ++id) rigaOrdine(id, 1, {.articolo = id == 1 ? "ART2" : "ART1"});

    const auto soloLui = esegui(Periodicita::Anni, {2025, 1, 1}, {2025, 12, 31}, "O'BRIEN");
    ASSERT_EQ(soloLui.periodi.size(), 1u);
    EXPECT_EQ(soloLui.periodi[0].num[DocOrdini], 1);
    ASSERT_EQ(soloLui.articoli.rowCount(), 1);
    EXPECT_EQ(soloLui.articoli.at(0, "codice_articolo").asString(), "ART2");

    const auto tutti = esegui(Periodicita::Anni, {2025, 1, 1}, {2025, 12, 31});
    // Without a customer all three orders count, but the list has two rows because orders 2 and 3
    // share ART1.
    EXPECT_EQ(tutti.periodi[0].num[DocOrdini], 3);
    EXPECT_EQ(tutti.articoli.rowCount(), 2);

    // The code is bound, never written into the statement.
    const auto q = statistiche::QueryDocumenti(db(), Documenti::Ordini, Periodicita::Anni, {2025, 1, 1},
                                               {2025, 12, 31}, statistiche::CondizioneCliente("O'BRIEN"));
    // Searches for the part after the apostrophe, so the check would also catch a code written
    // with its quote doubled.
    EXPECT_FALSE(q.GetRealSQL().contains("BRIEN"));
}

// ---- the frame ----------------------------------------------------------------------------

class FrameStatisticheTest : public StatisticheTest {
protected:
    // Made once the database is there: the frame's period starts from its today.
    void SetUp() override {
        StatisticheTest::SetUp();
        frame = std::make_unique<TFrameStatisticheCliente>();
    }
    // Sets the three inputs a run depends on. The periodicity is looked up by its visible text; a
    // text not in the list gives index -1, which clears the choice.
    void imposta(const QDate& inizio, const QDate& termine, const QString& periodicita) {
        frame->editInizio->impostaData(inizio);
        frame->editTermine->impostaData(termine);
        frame->comboPeriodicita->setCurrentIndex(frame->comboPeriodicita->findText(periodicita));
    }
    // Returns empty text when no dialog was requested, since last() must not be called on an empty
    // list.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Destroyed with the fixture object, which happens after TearDown has run.
    std::unique_ptr<TFrameStatisticheCliente> frame;
};

TEST_F(FrameStatisticheTest, SiApreSugliUltimi180GiorniSenzaPeriodicita) {
    EXPECT_EQ(frame->objectName(), "tsStatistiche");
    // Expected dates come from the database's today, not from the local clock, to match the source
    // the frame uses.
    EXPECT_EQ(frame->editTermine->data(), db().oggi());
    EXPECT_EQ(frame->editInizio->data(), db().oggi().addDays(-180));
    EXPECT_TRUE(frame->comboPeriodicita->currentText().isEmpty());
}

TEST_F(FrameStatisticheTest, ArticoliConIlPrimoScontoGraficiConTutti) {
    // The same line has two expected values. The article list applies only the first discount, 2 x
    // 100 x 0.9 = 180, while the periods and charts apply all four and give 131.22.
    ordine(1, "C001", {2025, 1, 10});
    rigaOrdine(1, 1, {.quantita = "2", .prezzo = "100", .sconti = {"10", "10", "10", "10"}});
    imposta({2025, 1, 1}, {2025, 1, 31}, "Mesi");

    frame->StatisticaGenerale();
    ASSERT_EQ(frame->ArticoliOrdinati().rowCount(), 1);
    EXPECT_EQ(frame->ArticoliOrdinati().at(0, "valore").asDecimal(), Decimal(180));
    EXPECT_EQ(frame->ArticoliOrdinati().at(0, "quantita").asDecimal(), Decimal(2));
    EXPECT_EQ(frame->gridArticoli->modello()->rowCount(), 1);
    ASSERT_EQ(frame->Periodi().size(), 1u);
    EXPECT_EQ(frame->Periodi()[0].val[DocOrdini], Decimal("131.22"));   // 2 x 100 x 0.6561

    QBarSet* valori = serieDelGrafico(frame->GraficoValore(), "Val. Ordini");
    ASSERT_TRUE(valori);
    ASSERT_EQ(valori->count(), 1);
    EXPECT_DOUBLE_EQ(valori->at(0), 131.22);
    QBarSet* numeri = serieDelGrafico(frame->GraficoQuantita(), "Totale Ordini");
    ASSERT_TRUE(numeri);
    EXPECT_DOUBLE_EQ(numeri->at(0), 1);
    // A series left out of the legend is not drawn.
    frame->serieValore[3]->setChecked(false);
    // The bar set is searched again instead of testing the earlier pointer, which says nothing
    // about what the chart draws now.
    EXPECT_FALSE(serieDelGrafico(frame->GraficoValore(), "Val. Ordini"));
    // The offers' series stays in the chart even though the period has no offers.
    EXPECT_TRUE(serieDelGrafico(frame->GraficoValore(), "Val. Offerte"));
}

TEST_F(FrameStatisticheTest, DateUgualiSiEseguonoTermineAntecedenteNo) {
    ordine(1, "C001", {2025, 3, 5});
    rigaOrdine(1, 1, {});
    imposta({2025, 3, 5}, {2025, 3, 5}, "Mesi");
    frame->impostaCliente("C001");   // runs by itself
    ASSERT_EQ(frame->Periodi().size(), 1u);
    EXPECT_EQ(frame->Periodi()[0].num[DocOrdini], 1);

    // The button's error reaches the application's handler; the last run stays shown.
    imposta({2025, 3, 5}, {2025, 3, 4}, "Mesi");
    // The frame is shown so that the simulated click lands on a visible button. A click, unlike a
    // direct call to StatisticaCliente, sends the exception through the event loop.
    frame->show();
    QTest::mouseClick(frame->btnStatisticaCliente, Qt::LeftButton);
    EXPECT_EQ(ultimoMessaggio(), "Attenzione: inserire una data di termine succesiva alla data di inizio");
    EXPECT_EQ(frame->Periodi().size(), 1u);
    // Nor does loading another customer run it.
    frame->impostaCliente("C002");
    // C002 has no orders, so the 1 can only come from the earlier run for C001.
    EXPECT_EQ(frame->Periodi()[0].num[DocOrdini], 1);
}

TEST_F(FrameStatisticheTest, SenzaPeriodicitaNienteAggiornamentoAutomatico) {
    // Dated today so that it falls inside the default range, which ends today.
    ordine(1, "C001", QDate::currentDate());
    rigaOrdine(1, 1, {});
    frame->impostaCliente("C001");
    EXPECT_TRUE(frame->Periodi().empty());
    // Called directly, the method lets the exception out to its caller; loading the customer just
    // above skipped the run without any error.
    EXPECT_THROW(frame->StatisticaCliente(), EKvaValidation);
    frame->comboPeriodicita->setCurrentIndex(frame->comboPeriodicita->findText("Anni"));
    frame->StatisticaCliente();
    ASSERT_FALSE(frame->Periodi().empty());
    // The 180 days can span two years and so give one or two periods. Today is in the last one,
    // hence back() and not a fixed index.
    EXPECT_EQ(frame->Periodi().back().num[DocOrdini], 1);
    // A new customer (no code yet) shows nothing.
    frame->impostaCliente(QString());
    EXPECT_TRUE(frame->Periodi().empty());
    EXPECT_EQ(frame->gridArticoli->modello()->rowCount(), 0);
}

TEST_F(FrameStatisticheTest, VisualizzaValoreScambiaIGrafici) {
    frame->resize(900, 600);
    frame->show();
    // Pending events are processed first because the splitter gets its sizes from the layout.
    QCoreApplication::processEvents();
    // Pane 0 holds the count chart and pane 1 the value chart; the hidden one has size 0.
    EXPECT_GT(frame->splitterGrafici->sizes()[0], 0);
    EXPECT_EQ(frame->splitterGrafici->sizes()[1], 0);
    frame->btnVisualizzaValore->click();
    // The button names the chart that the next click will bring, not the one on view.
    EXPECT_EQ(frame->btnVisualizzaValore->text(), "Visualizza Quantita");
    EXPECT_EQ(frame->splitterGrafici->sizes()[0], 0);
    EXPECT_GT(frame->splitterGrafici->sizes()[1], 0);
    frame->btnVisualizzaValore->click();
    EXPECT_EQ(frame->btnVisualizzaValore->text(), "Visualizza Valore");
    EXPECT_GT(frame->splitterGrafici->sizes()[0], 0);
    // The count chart keeps the whole panel when the window grows.
    frame->resize(1200, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->splitterGrafici->sizes()[1], 0);
    // A pane wider than 1000 in a window of 1200 shows that the extra width went to the visible
    // chart and was not shared with the hidden one.
    EXPECT_GT(frame->splitterGrafici->sizes()[0], 1000);
}

}  // namespace
