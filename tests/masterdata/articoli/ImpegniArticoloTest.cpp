/*
 * Checks the list of commitments and supplies of an article at three levels: the SQL functions on
 * the server, the impegniArticolo functions that read, filter and style the list, and the page
 * that shows it in the article window. The first fixture seeds events whose signed quantities and
 * dates identify the rows, so a test can compare a whole list as one string of kinds, references
 * and running balances. The second fixture derives from it, adds stock movements and revisions,
 * and opens the real window on that data. Stub document windows write what they are asked to show
 * into a static list, which the fixture clears before each test.
 */
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "core/KvaEditData.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/ImpegniArticolo.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameImpegniArticolo.h"
#include "support/DbTest.h"
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Article A1 (minimum stock 3) with one open event of each kind, and events
// that must not show: a fulfilled customer line, a closed job order, a
// fully picked component, a settled subcontracting material, a fulfilled
// purchase line and an internal order already planned. Dates are far in the
// future, in the order listed below, so the list's order is known.
class ImpegniArticoloTest : public DbTest {
protected:
    // The base set-up runs first because db() is used straight after it. Tests that need other
    // data change these rows with UPDATE before they read the list.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, bene_materiale,"
            "  quantita_minima) VALUES ('A1', 'Vite', 'MP', true, 3), ('P1', 'Telaio', 'PR', true, NULL);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine) VALUES (202600001, '2030-01-01');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, quantita,"
            "  stato_riga, data_consegna_prevista) VALUES"
            "  (202600001, 1, 'A1', 4, 0, '2030-01-05'), (202600001, 2, 'A1', 50, 1, '2030-01-05'),"
            "  (202600001, 3, 'A1', 1, 9, NULL);"   // no date on the line: the order's
            "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale, quantita_prodotta, chiusa,"
            "  data_avvio_previsto, data_chiusura_prevista) VALUES"
            "  ('C-P1', 'P1', 10, 0, false, '2030-01-03', '2030-01-20'),"
            "  ('C-A1', 'A1', 8, 3, false, '2030-01-02', '2030-01-07'),"
            "  ('C-OLD', 'P1', 10, 0, true, '2030-01-03', '2030-01-20');"
            "INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, quantita, quantita_prelevata)"
            "  VALUES ('C-P1', 10, 'A1', 2, 5), ('C-OLD', 10, 'A1', 2, 0), ('C-P1', 20, 'A1', 1, 10);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, data_ordine, per_conto_lavoro, data_invio_merce)"
            "  VALUES (202600010, '2029-12-01', false, NULL), (202600011, '2029-12-01', true, '2030-01-04');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita,"
            "  stato_riga, data_consegna_prevista) VALUES"
            "  (202600010, 1, 'A1', 6, 0, '2030-01-10 00:00'), (202600010, 2, 'A1', 99, 1, '2030-01-10'),"
            "  (202600011, 1, 'A1', 2, 9, '2030-01-11 00:00:01');"
            "INSERT INTO articoli_x_conto_lavoro (id_ordine_fornitore, codice_articolo, qta_conto_lavoro,"
            "  quantita_scaricata, evasa) VALUES (202600011, 'A1', 5, 1, false), (202600011, 'A1', 7, 0, true);"
            "INSERT INTO ordini_interni (id_ordine_interno) VALUES (3);"
            "INSERT INTO ordini_interni_righe (id_ordine_interno, numero_riga, codice_articolo, quantita,"
            "  data_termine, pianificato) VALUES (3, 1, 'A1', 9, '2030-01-12', false),"
            "  (3, 2, 'A1', 9, '2030-01-12', true);");
    }

    // "causale:riferimento:quantita>saldo" per row, in the list's order.
    static std::string righe(const RowSet& rs) {
        // Quantities are normalized before they become text, so the expected strings do not depend
        // on the number of decimals the database returns. A row without a reference keeps its
        // empty place, as in "SM::10>10".
        QStringList r;
        for (int i = 0; i < rs.rowCount(); ++i)
            r << QString("%1:%2:%3>%4")
                     .arg(rs.at(i, "causale").asString(), rs.at(i, "riferimento").asString(),
                          rs.at(i, "quantita").asDecimal().normalized().toString(),
                          rs.at(i, "saldo").asDecimal().normalized().toString());
        return r.join(' ').toStdString();
    }
    // Revision and stock may be null variants, meaning no revision and no stock. The casts give
    // both parameters a type even when their value is NULL.
    RowSet funzione(const QVariant& revisione, const QVariant& giacenza, const QString& articolo = "A1") {
        return db().query("SELECT * FROM disponibilitaarticolo(:a, CAST(:r AS integer), CAST(:g AS numeric))",
                          {{"a", articolo}, {"r", revisione}, {"g", giacenza}});
    }
    // Goes through the application's own reading of the list instead of calling the function
    // directly. Article A1 and the missing revision are fixed, so a test varies just the filter
    // and the opening stock.
    RowSet lista(const impegniArticolo::Filtro& filtro, const QVariant& giacenza = 10) {
        return impegniArticolo::leggiImpegni(db(), {"A1", std::nullopt, giacenza},
                                             impegniArticolo::condizioneFiltro(filtro));
    }
    // Keeps the kinds in list order and drops the quantities, which is enough where a test asks
    // which rows are present and in what sequence.
    static QStringList causali(const RowSet& rs) {
        QStringList c;
        for (int i = 0; i < rs.rowCount(); ++i) c << rs.at(i, "causale").asString();
        return c;
    }
};

// ---- the server functions ----------------------------------------------------------

TEST_F(ImpegniArticoloTest, DisponibilitaDalSaldoInOrdineDiTempo) {
    // The customer line without a date takes the order's date (2030-01-01);
    // the component of C-P1 is 2 x 10 less 5 picked; 5 of C-A1 still to make;
    // 5 - 1 of the subcontracting material; the purchase supply of the 10th.
    EXPECT_EQ(righe(funzione(QVariant(), 10)),
              "SM::10>10 IO:202600001:-1>9 IC:C-P1:-15>-6 IL:202600011:-4>-10 IO:202600001:-4>-14 AC:C-A1:5>-9 "
              "AO:202600010:6>-3 AO:202600011:2>-1 IP:3:9>8");
    // Without stock the first row still stands, at 0.
    const RowSet vuota = funzione(QVariant(), QVariant(), "P1");
    // P1 is supplied by the open job order C-P1, 10 to make and none made yet; C-OLD makes the
    // same article but is closed. A null stock counts as 0, so the balance goes from 0 to 10.
    EXPECT_EQ(righe(vuota), "SM::0>0 AC:C-P1:10>10");
    EXPECT_EQ(vuota.at(0, "codice_articolo").asString(), "P1");
}

// Three cases meet here: a line of another revision (0), lines of the requested one (1), and rows
// without a revision, written either as NULL or as -1.
TEST_F(ImpegniArticoloTest, DisponibilitaDiUnaRevisioneConGliEventiSenzaRevisione) {
    db().execScript(
        "UPDATE ordini_clienti_righe SET revisione_articolo = 0 WHERE numero_riga = 1;"
        "UPDATE ordini_fornitori_righe SET revisione_articolo = 1 WHERE id_ordine_fornitore = 202600010;"
        "UPDATE articoli_x_commessa SET revisione_articolo = -1;");
    // Asking for revision 1 gives eight rows against the nine of the unfiltered list; the missing
    // one is the customer line for 4 pieces.
    const RowSet rs = funzione(1, 10);
    // The revision-0 customer line is left out; rows of no revision stay.
    EXPECT_EQ(causali(rs), QStringList({"SM", "IO", "IC", "IL", "AC", "AO", "AO", "IP"}));
    // The stock row carries back the revision that was asked for, and NULL when none was.
    EXPECT_EQ(rs.at(0, "revisione_articolo").asInteger(), 1);
    EXPECT_TRUE(funzione(QVariant(), 10).at(0, "revisione_articolo").isNull());
}

// The estimate moves an event's date forward by the supplier's lead time, and does so when the
// balance is negative, a supplier qualifies and there is a date to move.
TEST_F(ImpegniArticoloTest, StimaDataSecondoSaldoEFornitore) {
    // Just F1 qualifies. F2 has a shorter lead time but is not the main supplier, and F3 is marked
    // as main but obsolete. A wrong choice would show as 2 days or 1 day instead of 10.
    db().execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore) VALUES"
        "  ('F1', 'Uno', true), ('F2', 'Due', true), ('F3', 'Tre', true);"
        "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, lead_time, principale, obsoleto) VALUES"
        "  ('A1', 'F1', 10, true, false), ('A1', 'F2', 2, false, false), ('A1', 'F3', 1, true, true);");
    // An empty date string is bound as NULL. The result is turned into text to the minute on the
    // server, so a NULL estimate can be compared with an empty string in the same table of cases.
    auto stima = [&](const QString& articolo, const QString& data, const QString& saldo) {
        return db().scalar<QString>(
            "SELECT to_char(stimatempoapprovvigionamentoarticolo(:a, NULL, CAST(:d AS timestamp),"
            "  CAST(:s AS numeric)), 'YYYY-MM-DD HH24:MI')",
            {{"a", articolo}, {"d", data.isEmpty() ? QVariant() : QVariant(data)}, {"s", saldo}});
    };
    struct Caso {
        const char* nome;
        const char* articolo;
        const char* data;
        const char* saldo;
        const char* atteso;
    };
    // A balance of 0 still counts as covered and leaves the date alone. At -1 the 5th plus F1's 10
    // days gives the 15th at the same hour. P1 has no supplier, so its date stays as it is even
    // when uncovered.
    const Caso casi[] = {
        {"coperto", "A1", "2030-01-05 08:00", "0", "2030-01-05 08:00"},
        {"scoperto: fornitore principale", "A1", "2030-01-05 08:00", "-1", "2030-01-15 08:00"},
        {"scoperto senza fornitore", "P1", "2030-01-05 08:00", "-1", "2030-01-05 08:00"},
        {"senza data", "A1", "", "-1", ""},
    };
    for (const Caso& c : casi) EXPECT_EQ(stima(c.articolo, c.data, c.saldo), c.atteso) << c.nome;
    // Uncovered and already past: from now.
    const QDate attesa = db().scalar<QDate>("SELECT (localtimestamp + interval '10 days')::date");
    // The 2020 date is long gone, so the 10 days start from the server's present time. The
    // comparison stops at the day because the clock moves on between the two statements.
    EXPECT_EQ(stima("A1", "2020-01-01 08:00", "-1").left(10), attesa.toString("yyyy-MM-dd"));
}

// ---- the list and its filters --------------------------------------------------------

TEST_F(ImpegniArticoloTest, FiltriDiMostra) {
    using N = impegniArticolo::NaturaEvento;
    using T = impegniArticolo::TipoEvento;
    // One row of the filter table: a name for the failure message, the filter to apply and the
    // kinds expected in list order.
    struct Caso {
        const char* nome;
        impegniArticolo::Filtro filtro;
        QStringList atteso;
    };
    // Empty braces in a date position mean no limit on that side. Nature and type must both hold:
    // commitments plus job orders leave IC alone, while job orders by themselves give IC and AC.
    // The stock row is neither a commitment nor a supply; it also drops out when a start date is
    // set, but stays when there is just an end date. From 5 January the events of the 1st, 3rd and
    // 4th go too.
    const Caso casi[] = {
        {"tutto", {}, {"SM", "IO", "IC", "IL", "IO", "AC", "AO", "AO", "IP"}},
        {"solo impegni", {N::SoloImpegni, T::Tutti, {}, {}}, {"IO", "IC", "IL", "IO", "IP"}},
        {"solo approvvigionamenti", {N::SoloApprovvigionamenti, T::Tutti, {}, {}}, {"AC", "AO", "AO"}},
        {"solo saldi", {N::Tutti, T::SoloSaldi, {}, {}}, {"SM"}},
        {"solo ordini clienti", {N::Tutti, T::SoloOrdiniClienti, {}, {}}, {"IO", "IO"}},
        {"solo commesse: impegni e approvvigionamenti", {N::Tutti, T::SoloCommesse, {}, {}}, {"IC", "AC"}},
        {"solo ordini fornitori", {N::Tutti, T::SoloOrdiniFornitori, {}, {}}, {"AO", "AO"}},
        {"impegni di commessa", {N::SoloImpegni, T::SoloCommesse, {}, {}}, {"IC"}},
        {"dal 5 gennaio", {N::Tutti, T::Tutti, QDate(2030, 1, 5), {}}, {"IO", "AC", "AO", "AO", "IP"}},
        // The end reaches midnight of the next day, and no further.
        {"al 9 gennaio", {N::Tutti, T::Tutti, {}, QDate(2030, 1, 9)}, {"SM", "IO", "IC", "IL", "IO", "AC", "AO"}},
        {"dal 4 al 10 gennaio", {N::Tutti, T::Tutti, QDate(2030, 1, 4), QDate(2030, 1, 10)},
         {"IL", "IO", "AC", "AO"}},
    };
    for (const Caso& c : casi) EXPECT_EQ(causali(lista(c.filtro)), c.atteso) << c.nome;
}

// Expands the query to its final SQL and looks for the values in the text. Dates and article code
// have to travel as parameters, while the fixed condition on the kind of event may be part of the
// statement.
TEST_F(ImpegniArticoloTest, DateLegateMaiNelTesto) {
    // Both dates fall in 2031, a year the seeded data do not use, so one search for that number
    // covers them. The apostrophe in the article code makes a literal easy to recognise.
    const impegniArticolo::Filtro f{impegniArticolo::NaturaEvento::SoloImpegni, impegniArticolo::TipoEvento::Tutti,
                                    QDate(2031, 2, 3), QDate(2031, 4, 5)};
    const TzMacroQuery::Espansione e =
        impegniArticolo::queryImpegni(db(), {"A'1", 2, 7}, impegniArticolo::condizioneFiltro(f)).ExpandMacros();
    // The code is looked for both as given and with its apostrophe doubled, since either form
    // would mean that it had been written into the statement as a literal.
    for (const char* valore : {"2031", "A'1", "A''1"}) EXPECT_FALSE(e.sql.contains(valore)) << valore;
    // Commitments are picked by the first letter of the kind, which is why IO, IC, IL and IP all
    // pass the filter.
    EXPECT_TRUE(e.sql.contains("ilike 'I%'"));
}

// Follows one overdue event through the list: where it sorts, which date is shown, which estimate
// it gets and which style it takes.
TEST_F(ImpegniArticoloTest, EventoScadutoDataOdiernaStimaEStili) {
    db().exec("UPDATE ordini_clienti_righe SET data_consegna_prevista = current_date - 1 WHERE numero_riga = 1");
    const QDate oggi = db().scalar<QDate>("SELECT current_date");
    const RowSet rs = lista({}, 1);
    // Yesterday precedes the 2030 dates of the other events, so the late line stands right after
    // the stock row. Index 1 in the checks below depends on this order.
    ASSERT_EQ(causali(rs).mid(0, 2), QStringList({"SM", "IO"}));
    const int scaduto = 1;
    // The date shown is brought up to today, while the estimate keeps the real date of yesterday.
    // The balance is 1 - 4 = -3, yet the estimate does not move, because this test gives A1 no
    // supplier and so no lead time to add.
    EXPECT_EQ(rs.at(scaduto, "data_visual").asDateTime().date(), oggi);
    EXPECT_EQ(rs.at(scaduto, "stimatempoapprovvigionamentoarticolo").asDateTime().date(), oggi.addDays(-1));
    EXPECT_EQ(impegniArticolo::stileRiga(rs, scaduto, oggi), "cxStyleRigaWarning");
    // Whatever the reading fills in for display must not leave the row set looking edited.
    EXPECT_FALSE(rs.hasPendingUpdates());
    // The stock row: no estimate, always the stock style, even under the minimum.
    EXPECT_TRUE(rs.at(0, "stimatempoapprovvigionamentoarticolo").isNull());
    EXPECT_EQ(impegniArticolo::stileRiga(rs, 0, oggi), "cxStyleDisponibilitaMagazzino");
    EXPECT_EQ(rs.at(0, "descrizione_causale").asString(), "Saldo di Magazzino");
    // The stock row has no document behind it, so its reference cannot be opened; the overdue
    // customer line can be.
    EXPECT_FALSE(impegniArticolo::riferimentoApribile(rs, 0));
    EXPECT_TRUE(impegniArticolo::riferimentoApribile(rs, scaduto));
    // Future rows: below the minimum (3) negative, else positive.
    for (int i = 2; i < rs.rowCount(); ++i) {
        // The threshold is A1's own minimum of 3, not zero. From an opening stock of 1 the
        // balances here run -4, -19, -23, -18, -12, -10, -1, so these rows take the negative
        // style. The internal order adds its 9 to the balance although its kind begins with I.
        const bool sotto = rs.at(i, "saldo").asDecimal() < Decimal(3);
        EXPECT_EQ(impegniArticolo::stileRiga(rs, i, oggi),
                  sotto ? "cxStyleMovimentiMagazzinoNegativi" : "cxStyleMovimentiMagazzinoPositivi")
            << i;
        EXPECT_EQ(rs.at(i, "quantita_minima").asDecimal(), Decimal(3));
    }
}

TEST(ImpegniArticoloRegole, CausaliEGiacenza) {
    // The last two entries hold the rule for unknown input: a kind that is not listed, or an empty
    // one, gives an empty description and no error.
    const std::pair<const char*, const char*> casi[] = {
        {"AO", "Appr.to per Ordine Fornitore"}, {"AC", "Appr.to per Commessa"},
        {"IO", "Impegno per Ordine Cliente"},   {"IC", "Impegno per Commessa"},
        {"IL", "Impegno per C/L"},              {"SM", "Saldo di Magazzino"},
        {"IP", "Ordine Interno"},               {"XX", ""},
        {"", ""}};
    for (auto [causale, descrizione] : casi)
        EXPECT_EQ(impegniArticolo::descrizioneCausale(causale), descrizione) << causale;
    // On activation the nearest whole number, ties to even; "Mostra" keeps the decimals.
    for (auto [giacenza, intera] : {std::pair{"2.5", "2"}, {"3.5", "4"}, {"-2.5", "-2"}, {"2.51", "3"}})
        EXPECT_EQ(impegniArticolo::giacenzaIntera(Decimal(giacenza)).value<Decimal>(), Decimal(intera)) << giacenza;
    // The exact form returns 2.5 unchanged, where the whole-number form above gives 2 for the same
    // input.
    EXPECT_EQ(impegniArticolo::giacenzaEsatta(Decimal("2.5")).value<Decimal>(), Decimal("2.5"));
}

// Maps each kind of event to the window, key field and key that show its document, without opening
// a window.
TEST_F(ImpegniArticoloTest, DocumentoDiOgniCausale) {
    // Flattens the result to "class|field|key|index|reset", the last being 1 when the job-order
    // filter has to be cleared. A kind without a document gives an empty string.
    auto testo = [&](const char* causale, const char* riferimento) {
        const auto d = impegniArticolo::documento(db(), causale, riferimento);
        if (!d) return std::string();
        return QString("%1|%2|%3|%4|%5")
            .arg(d->classe, d->campo, d->chiave.toString())
            .arg(d->indice)
            .arg(int(d->azzeraFiltroCommesse))
            .toStdString();
    };
    // Commitments and supplies of a job order lead to the same window, and they are the two kinds
    // that ask for its filter to be cleared.
    EXPECT_EQ(testo("IC", "C-P1"), "TFormCommesse|codice_commessa|C-P1|1|1");
    EXPECT_EQ(testo("AC", "C-A1"), "TFormCommesse|codice_commessa|C-A1|1|1");
    EXPECT_EQ(testo("IO", "202600001"), "TFormOrdiniCliente|id_ordine_cliente|202600001|0|0");
    EXPECT_EQ(testo("IP", "3"), "TFormOrdiniInterni|id_ordine_interno|3|0|0");
    EXPECT_EQ(testo("IL", "202600011"), "TFormOrdiniFornitoreContoLavoro|id_ordine_fornitore|202600011|1|0");
    // The kind AO alone does not decide the window. Order 202600011 is seeded as subcontracting
    // and 202600010 is not, so the function has to look the order up, and this is why it takes the
    // database.
    EXPECT_EQ(testo("AO", "202600011"), "TFormOrdiniFornitoreContoLavoro|id_ordine_fornitore|202600011|1|0");
    EXPECT_EQ(testo("AO", "202600010"), "TFormOrdiniFornitore|id_ordine_fornitore|202600010|1|0");
    EXPECT_EQ(testo("SM", ""), "");
    EXPECT_EQ(testo("ZZ", "1"), "");
    // References are text in the list, but the key of an order comes back as an int. A job order
    // keeps its text code.
    EXPECT_EQ(impegniArticolo::documento(db(), "IO", "202600001")->chiave.typeId(), QMetaType::Int);
    // A purchase reference that is not a number raises EKvaError instead of returning an empty
    // result.
    EXPECT_THROW(impegniArticolo::documento(db(), "AO", "1; DROP TABLE articoli"), EKvaError);
}

// ---- the page in the article window ----------------------------------------------------

// A document window standing in for those of later subsystems: it records
// how it was located, and the job-order window's state selector at that time.
class DocumentoRegistrato : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    // Records the request instead of looking for a record. The value's type name is part of the
    // entry, so a key passed as text where an int is expected fails the comparison.
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) override {
        QString riga = QString("%1|%2|%3|%4|%5")
                           .arg(objectName(), Campo, Valore.toString(), Valore.typeName())
                           .arg(Indice);
        // The selector is read at the moment of the call. Its position therefore shows whether the
        // caller had already cleared the filter before asking for the record.
        if (auto* stato = findChild<QComboBox*>("cbFiltroStatoCommesse"))
            riga += "|stato " + QString::number(stato->currentIndex());
        chiamate << riga;
    }
    // Shared by the instances and still there after a window is destroyed. Its content would pass
    // from one test to the next, so the fixture's SetUp empties it.
    static inline QStringList chiamate;
};

class ImpegniArticoloFinestraTest : public ImpegniArticoloTest {
protected:
    // The parent's data come first, since the movements refer to its article A1. The stock that
    // counts is 2 + 0.5 in M1 without a phase; the 7 in M2, the 4 in phase 10 and the 9 in AI00
    // stay out. The window classes must be registered before the article window can be opened by
    // name, and it opens after the rows are in place.
    void SetUp() override {
        ImpegniArticoloTest::SetUp();
        DocumentoRegistrato::chiamate.clear();
        // 2.5 in stock: 2 at an ordinary warehouse, 0.5 at one that does not count, a phase, an inspection area.
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, determina_giacenza) VALUES"
            "  ('M1', 'Uno', true), ('M2', 'Non conta', false);"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, fase) VALUES"
            "  ('A1', 'M1', 2, NULL), ('A1', 'M1', 0.5, NULL), ('A1', 'M2', 7, NULL), ('A1', 'M1', 4, 10),"
            "  ('A1', 'AI00', 9, NULL);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (901, 'P1', 0), (902, 'P1', 1);");
        registraFinestreAnagrafiche();
        f = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
        ASSERT_TRUE(f);
        impegni = f->frameImpegni;
        ASSERT_TRUE(impegni);
    }
    // The window goes first, while the registry and the database it works with still exist. The
    // guarded pointer is null if the window has already been destroyed, and deleting null does
    // nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        ImpegniArticoloTest::TearDown();
    }
    // Reloads the side register and moves to the article, as a change of article does. A failed
    // assertion here leaves this helper but does not stop the test that called it.
    void vaiA(const QString& codice) {
        f->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", codice);
        ASSERT_EQ(f->codiceArticolo(), codice);
    }
    void mostraPagina() { f->tcArticoli->setCurrentWidget(f->pagina("Impegni Approvvigionamenti")); }
    // Registers a stub under the name of a document window. The factory runs later, when a
    // reference is opened, so it holds its own copies of the name and the flag; the name also
    // becomes the object name that the stub records.
    static void registra(const QString& classe, bool conStatoCommesse = false) {
        registroFinestre().registraFinestra(classe, [classe, conStatoCommesse](QWidget* owner) {
            auto* w = new DocumentoRegistrato(owner);
            w->setObjectName(classe);
            if (conStatoCommesse) {
                auto* stato = new QComboBox(w);
                stato->setObjectName("cbFiltroStatoCommesse");
                stato->addItems({"<TUTTE>", "APERTE", "CHIUSE", "DA CONFERMARE"});
                // Starts on an entry other than the first, so that "stato 0" in a record can come
                // just from the page having reset the selector.
                stato->setCurrentIndex(3);
            }
            return w;
        });
    }
    // Returns the first matching row, or -1 if there is none. Order 202600001 has two lines in the
    // list, and the earlier one is found.
    int riga(const QString& causale, const QString& riferimento) const {
        const RowSet& rs = impegni->Impegni();
        for (int i = 0; i < rs.rowCount(); ++i)
            if (rs.at(i, "causale").asString() == causale && rs.at(i, "riferimento").asString() == riferimento)
                return i;
        return -1;
    }

    // The guarded pointer becomes null when the window is destroyed; the page pointer below does
    // not, and is valid as long as the window lives.
    QPointer<TFormArticoli> f;
    TFrameImpegniArticolo* impegni = nullptr;
};

// The stock in use is 2.5. Opening the page passes the whole number, where the tie goes to the
// even 2, and the button then passes 2.5.
TEST_F(ImpegniArticoloFinestraTest, GiacenzaInteraAllAperturaEsattaConMostra) {
    vaiA("A1");
    mostraPagina();
    const RowSet& rs = impegni->Impegni();
    ASSERT_GT(rs.rowCount(), 1);
    EXPECT_EQ(rs.at(0, "causale").asString(), "SM");
    EXPECT_EQ(rs.at(0, "quantita").asDecimal(), Decimal(2));
    // No revisions: selector and label hidden, the function had none.
    EXPECT_TRUE(impegni->cbSelezionaRevisioneImpAppr->isHidden());
    EXPECT_TRUE(impegni->lblSelezionaRevisioneImpAppr->isHidden());
    EXPECT_TRUE(rs.at(0, "revisione_articolo").isNull());
    impegni->btApplicaFiltroImpAppr->click();
    EXPECT_EQ(impegni->Impegni().at(0, "quantita").asDecimal(), Decimal("2.5"));
    // Nine rows: the stock row and the eight open events of the seed.
    EXPECT_EQ(impegni->Impegni().rowCount(), 9);
}

// P1 has revisions 0 and 1, so the selector shows, with the highest first and already in use for
// the first reading.
TEST_F(ImpegniArticoloFinestraTest, RevisioniDallaPiuAltaEFiltroCheResta) {
    vaiA("P1");
    mostraPagina();
    QComboBox* rev = impegni->cbSelezionaRevisioneImpAppr;
    EXPECT_FALSE(rev->isHidden());
    EXPECT_FALSE(impegni->lblSelezionaRevisioneImpAppr->isHidden());
    ASSERT_EQ(rev->count(), 2);
    EXPECT_EQ(rev->itemText(0), "1");
    EXPECT_EQ(impegni->Impegni().at(0, "revisione_articolo").asInteger(), 1);

    // The chosen revision goes to the function at "Mostra", not before.
    int cambi = 0;
    QObject::connect(impegni, &TFrameImpegniArticolo::revisioneCambiata, [&] { ++cambi; });
    // Index 1 is revision 0. The signal goes out once, but the rows on show still belong to
    // revision 1 until the button reads the list again.
    rev->setCurrentIndex(1);
    EXPECT_EQ(cambi, 1);
    EXPECT_EQ(impegni->Impegni().at(0, "revisione_articolo").asInteger(), 1);
    impegni->cbNaturaEventoImpAppr->setCurrentIndex(2);   // "Solo Approvvigionamenti"
    impegni->btApplicaFiltroImpAppr->click();
    const RowSet& rs = impegni->Impegni();
    // The supplies of P1 come down to the open job order C-P1.
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.at(0, "causale").asString(), "AC");

    // The filter stays for the next article; revision and stock are taken afresh.
    vaiA("A1");
    EXPECT_TRUE(impegni->cbSelezionaRevisioneImpAppr->isHidden());
    // The filter on supplies set for P1 is still in force, so A1 shows its three supplies without
    // the stock row. A1 has no revisions, hence the hidden selector.
    EXPECT_EQ(causali(impegni->Impegni()), QStringList({"AC", "AO", "AO"}));
}

TEST_F(ImpegniArticoloFinestraTest, RiferimentoApreIlDocumentoRegistrato) {
    vaiA("A1");
    mostraPagina();
    // Nothing registered: no button and nothing opens.
    impegni->ApriRiferimento(riga("IO", "202600001"));
    EXPECT_TRUE(DocumentoRegistrato::chiamate.isEmpty());

    // Just the job-order stub gets the state selector, as the record of the other windows must
    // come out without a state.
    registra("TFormCommesse", true);
    for (const char* classe : {"TFormOrdiniCliente", "TFormOrdiniInterni", "TFormOrdiniFornitore",
                               "TFormOrdiniFornitoreContoLavoro"})
        registra(classe);
    // Eight rows are opened and seven calls are expected, because the stock row has no document.
    // The two AO rows differ in the order behind them and lead to two different windows.
    for (auto [causale, rif] : {std::pair{"SM", ""}, {"IC", "C-P1"}, {"AC", "C-A1"}, {"IO", "202600001"},
                                {"IP", "3"}, {"IL", "202600011"}, {"AO", "202600011"}, {"AO", "202600010"}}) {
        const int r = riga(causale, rif);
        ASSERT_GE(r, 0) << causale;
        impegni->ApriRiferimento(r);
    }
    // Job orders arrive with a text key and the selector already at 0, although the stub started
    // it at 3. Orders arrive with an int key. The last number is the index given by the document
    // mapping.
    EXPECT_EQ(DocumentoRegistrato::chiamate,
              QStringList({"TFormCommesse|codice_commessa|C-P1|QString|1|stato 0",
                           "TFormCommesse|codice_commessa|C-A1|QString|1|stato 0",
                           "TFormOrdiniCliente|id_ordine_cliente|202600001|int|0",
                           "TFormOrdiniInterni|id_ordine_interno|3|int|0",
                           "TFormOrdiniFornitoreContoLavoro|id_ordine_fornitore|202600011|int|1",
                           "TFormOrdiniFornitoreContoLavoro|id_ordine_fornitore|202600011|int|1",
                           "TFormOrdiniFornitore|id_ordine_fornitore|202600010|int|1"}));
    // Each document window belongs to the article window.
    for (const char* classe : {"TFormCommesse", "TFormOrdiniCliente"})
        for (QWidget* w : registroFinestre().aperte(classe)) EXPECT_EQ(w->parent(), f.data()) << classe;
}

}  // namespace
