/*
 * Tests the product costing at three levels: the database functions and views, the runs of
 * gestioneCosti called directly, and the page with its buttons. The fixture sets the costs of
 * every article to 99, so a figure that a run did not touch can be recognised. A run reports
 * through the callbacks of Avanzamento, which Registro records and can use to stop it. The page
 * tests act inside a run with a timer that fires when the run handles events. guasto() makes the
 * writing of one chosen row fail, to show what a run has committed and what it takes back.
 */
#include "core/Dialoghi.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include "masterdata/azienda/GestioneCosti.h"
#include "masterdata/azienda/TFormAnagraficaAzienda.h"
#include "masterdata/azienda/TFrameGestioneCosti.h"
#include "support/DbTest.h"
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using gestioneCosti::Avanzamento;
using gestioneCosti::Periodo;

// What a run told its page.
struct Registro {
    QStringList errori;
    QStringList commesse;
    QStringList informazioni;
    // Stays at -1 if the run reports no progress at all, which a start at 0 would hide.
    int percentuale = -1;
    // Also serves as the clock for stopping: fermato compares it with fermaDopo.
    int eventi = 0;
    // The run is stopped once it has handled this many rounds of events.
    int fermaDopo = -1;

    // The callbacks keep a pointer to this object, so it has to stay alive and in place until the
    // run is over.
    Avanzamento avanzamento() {
        Avanzamento a;
        a.percentuale = [this](int p) { percentuale = p; };
        a.errore = [this](const QString& r) { errori << r; };
        a.commessa = [this](const QString& c) { commesse << c; };
        a.informazione = [this](const QString& t) { informazioni << t; };
        a.elaboraEventi = [this] { ++eventi; };
        // With -1 the run is not stopped. With 1 the answer is no until the first round of events
        // has passed, so one item is handled before the stop.
        a.fermato = [this] { return fermaDopo >= 0 && eventi >= fermaDopo; };
        return a;
    }
};

class GestioneCostiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        risposte().azzera();
        // PROD1 and PROD2 belong to a class with a bill of materials and have revision 0. MAT1 is
        // a plain material, with its costs under revision -1. The parameters give 2026 as the
        // fiscal year, which is the period of a run that is given no dates.
        db().execScript(
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ1', 2026);"
            "INSERT INTO classi_articolo (codice_classe_articolo, genera_distinta) VALUES ('KPF', true), ('KMP', "
            "false);"
            "INSERT INTO articoli (codice_articolo, codice_classe_articolo)"
            "  VALUES ('PROD1', 'KPF'), ('PROD2', 'KPF'), ('MAT1', 'KMP');"
            "INSERT INTO distinta_base (codice_articolo, revisione_articolo) VALUES ('PROD1', 0), ('PROD2', 0);"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_consuntivo_mp, "
            "costo_consuntivo_mo,"
            "  costo_consuntivo_ohv, costo_consuntivo_ohf, costo_ultimo_mp)"
            "  VALUES ('PROD1', 0, 99, 99, 99, 99, 99), ('PROD2', 0, 99, 99, 99, 99, 99), ('MAT1', -1, 99, 99, 99, 99, "
            "99);");
    }

    // A level-0 job order of `articolo` (revision 0) started at `avvio`.
    void commessa(const QString& codice, const QString& articolo, const QString& avvio,
                  bool tempiNonSignificativi = false) {
        // The start is passed as text and cast by the server, so the tests can write dates to the
        // minute.
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, data_avvio,"
                  "  rilevazione_tempi_non_significativa)"
                  " VALUES (:c, :a, 0, :avvio::timestamp, :n)",
                  {{"c", codice}, {"a", articolo}, {"avvio", avvio}, {"n", tempiNonSignificativi}});
        db().exec("INSERT INTO legami_pianificazione (codice_commessa, livello_legame) VALUES (:c, 0)",
                  {{"c", codice}});
    }
    // A work ticket with its unit costs; an invalid QVariant is NULL.
    void bolla(const QString& codice, const QString& commessa, QVariant mp, QVariant mo, QVariant ohv, QVariant ohf,
               bool nonSignificativa = false) {
        // The casts give a type to parameters that can be NULL.
        db().exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, costo_mp_unitario,"
                  "  costo_mo_unitario, costo_ohv_unitario, costo_ohf_unitario, rilevazione_tempi_non_significativa)"
                  " VALUES (:b, :c, :mp::numeric, :mo::numeric, :ohv::numeric, :ohf::numeric, :n)",
                  {{"b", codice}, {"c", commessa}, {"mp", mp}, {"mo", mo}, {"ohv", ohv}, {"ohf", ohf},
                   {"n", nonSignificativa}});
    }
    // One incoming note line; `ricevuto` empty: not received yet.
    void acquisto(const QString& articolo, const QString& ricevuto, const char* prezzo, QVariant sconto) {
        // The note comes first, because its line needs the generated number. A note without a date
        // is one not yet received.
        const int id = db().scalar<int>("INSERT INTO ddt_ingresso (data_ricevimento) VALUES (:r::timestamp)"
                                        " RETURNING id_ddt_ingresso",
                                        {{"r", ricevuto.isEmpty() ? QVariant() : QVariant(ricevuto)}});
        // The price travels as text and becomes numeric on the server, so 12.345678 keeps all its
        // decimals.
        db().exec("INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita,"
                  "  prezzo_unitario, sconto1) VALUES (:id, 1, :a, 1, :p::numeric, :s::numeric)",
                  {{"id", id}, {"a", articolo}, {"p", QString::fromLatin1(prezzo)}, {"s", sconto}});
    }
    // Makes writing a row of `tabella` whose `colonna` is `valore` fail.
    void guasto(const char* tabella, const char* colonna, const char* valore) {
        // Table, column and value are put into the text, because names and the body of a function
        // cannot be bound parameters. The function is named after the table, so a test can plant
        // one fault for each table. It fires on both insert and update, whichever the run uses.
        db().execScript(SqlDinamico(
            QStringLiteral(
                "CREATE FUNCTION guasto_%1() RETURNS trigger LANGUAGE plpgsql AS $g$"
                " BEGIN IF NEW.%2 = '%3' THEN RAISE EXCEPTION 'guasto di prova'; END IF; RETURN NEW; END $g$;"
                "CREATE TRIGGER tr_guasto BEFORE INSERT OR UPDATE ON %1"
                " FOR EACH ROW EXECUTE FUNCTION guasto_%1();")
                .arg(QLatin1String(tabella), QLatin1String(colonna), QLatin1String(valore))));
    }
    // The four actual costs of an article, to four decimals.
    QString consuntivo(const QString& articolo) {
        // The order is material, labour, variable overhead, fixed overhead. concat_ws skips NULLs,
        // so a cost that is missing would shorten the string.
        return db().scalar<QString>(
            "SELECT concat_ws('|', round(costo_consuntivo_mp, 4), round(costo_consuntivo_mo, 4),"
            "  round(costo_consuntivo_ohv, 4), round(costo_consuntivo_ohf, 4))"
            " FROM costi_x_articolo WHERE codice_articolo = :a",
            {{"a", articolo}});
    }
    QString elenco(const TestoSql& sql) { return db().scalar<QString>(sql); }
    // The leading false selects the two dates; a default Periodo{} takes the fiscal year instead.
    static Periodo marzo() { return {false, QDate(2026, 3, 1), QDate(2026, 3, 31)}; }
};

// ---- server objects ------------------------------------------------------------------

TEST_F(GestioneCostiTest, CalcoloCostiCommessaSommaLeBolleEDaLUltimoCosto) {
    // C0 started before C1 on the same article, to see which of them sets the last cost. C2 has no
    // labour on its only ticket.
    commessa("C0", "PROD1", "2026-01-10 08:00");
    bolla("B0", "C0", 1, 7, 1, 1);
    commessa("C1", "PROD1", "2026-03-02 08:00");
    bolla("B1", "C1", 10, 5, 1, 2);
    bolla("B2", "C1", 3, QVariant(), QVariant(), 1);
    commessa("C2", "PROD2", "2026-03-03 08:00");
    bolla("B3", "C2", 4, QVariant(), QVariant(), QVariant());

    auto calcola = [&](const char* c) {
        // Here fixed overhead comes before variable overhead. NULL costs are skipped, which is why
        // C2 returns just its code and material.
        return db().scalar<QString>("SELECT concat_ws('|', codice_commessa, costo_mp, costo_mo, costo_ohf, costo_ohv)"
                                    " FROM acq.calcolo_costi_commessa(:c)",
                                    {{"c", QString::fromLatin1(c)}});
    };
    // Material 10 + 3 = 13, labour 5, fixed overhead 2 + 1 = 3, variable overhead 1: a NULL on one
    // ticket does not spoil the sum.
    EXPECT_EQ(calcola("C1"), "C1|13|5|3|1");
    EXPECT_EQ(calcola("C1"), "C1|13|5|3|1");   // again: the valuation is replaced, not added
    EXPECT_EQ(elenco("SELECT string_agg(concat_ws('|', codice_commessa, costo_mp, costo_mo), ',')"
                     " FROM valorizzazione_attivita_x_commessa"),
              "C1|13|5");
    // The date is compared on the server and printed as t, so the expected text does not depend on
    // the day of the test.
    constexpr const char* ultimo = "SELECT concat_ws('|', costo_ultimo_mp, costo_ultimo_mo, costo_ultimo_oh_fisso,"
                         " costo_ultimo_oh_variabile, commessa_ultimo_costo, data_ultimo_costo = current_date)"
                         " FROM costi_x_articolo WHERE codice_articolo = 'PROD1'";
    EXPECT_EQ(elenco(ultimo), "13|5|3|1|C1|t");
    // An older job order costed later does not take the last cost back.
    EXPECT_EQ(calcola("C0"), "C0|1|7|1|1");
    EXPECT_EQ(elenco(ultimo), "13|5|3|1|C1|t");
    // No labour on any ticket: no labour cost, and no last cost either.
    EXPECT_EQ(calcola("C2"), "C2|4");
    EXPECT_EQ(elenco("SELECT costo_ultimo_mp::text FROM costi_x_articolo WHERE codice_articolo = 'PROD2'"), "99");
    // An unknown job order is an error raised by the server, not an empty result.
    EXPECT_THROW(calcola("NESSUNA"), EDatabaseError);
}

TEST_F(GestioneCostiTest, VisteCommesseEscluseEUltimiAcquisti) {
    // C1 has a ticket with its times and must not be listed. SENZA has no ticket at all. NONSIGN
    // has one, but its times are declared not significant, and this is enough to leave it out of
    // the costing.
    commessa("C1", "PROD1", "2026-03-02 08:00");
    bolla("B1", "C1", 1, 1, 1, 1);
    commessa("SENZA", "PROD1", "2026-03-02 08:00");
    commessa("NONSIGN", "PROD1", "2026-03-02 08:00", true);
    bolla("B2", "NONSIGN", 1, 1, 1, 1);
    EXPECT_EQ(elenco("SELECT string_agg(codice_commessa, ',' ORDER BY codice_commessa)"
                     " FROM acq.commesse_non_valorizzabili"),
              "NONSIGN,SENZA");

    // For MAT1 the last purchase that is both received and priced is the one at 8: the 10 less 10
    // percent is older. For PROD2 two notes have the same date, so the later one wins over 20 less
    // 25 percent, and its price is rounded to 12.3457.
    acquisto("MAT1", "2026-02-01 10:00", "10", 10);
    acquisto("MAT1", "2026-03-01 10:00", "8", QVariant());   // no discount counts as none
    acquisto("MAT1", "", "1", 0);                            // not received yet
    acquisto("MAT1", "2026-04-01 10:00", "0", 0);            // no price
    acquisto("PROD2", "2026-01-05 10:00", "20", 25);
    acquisto("PROD2", "2026-01-05 10:00", "12.345678", 0);   // same moment: the later note
    EXPECT_EQ(elenco("SELECT string_agg(codice_articolo || '=' || costo_ultimo_mp, ',' ORDER BY codice_articolo)"
                     " FROM articoli_ultimi_acquisti"),
              "MAT1=8.0000,PROD2=12.3457");
}

// ---- the runs, without a window --------------------------------------------------------

TEST_F(GestioneCostiTest, PeriodoCommesseIncludeLaMezzanotteDopoIlConsuntivoNo) {
    // The labour costs are powers of two, so a result shows which job orders went into it.
    struct Caso { const char* codice; const char* avvio; int mo; };
    for (auto [codice, avvio, mo] : {Caso{"A", "2026-02-28 23:59", 1}, {"B", "2026-03-01 00:00", 2},
                                     {"C", "2026-03-31 15:00", 4}, {"D", "2026-04-01 00:00", 8},
                                     {"E", "2026-04-01 00:01", 16}, {"F", "2025-12-31 23:00", 32}}) {
        commessa(codice, "PROD1", avvio);
        bolla(QString::fromLatin1(codice), codice, 0, mo, 0, 0);
    }
    auto codici = [&](const Periodo& p) {
        // The last argument is the fiscal year, which counts only when the period gives no dates
        // of its own.
        const RowSet righe = gestioneCosti::commesseDaValorizzare(db(), p, 2026);
        QStringList c;
        for (int i = 0; i < righe.rowCount(); ++i) c << righe.at(i, "codice_commessa").asString();
        return c;
    };
    // The list takes the midnight after the last day: D, at 00:00 on 1 April, is in for March. One
    // minute later E is out. F started in 2025 and is missing from the fiscal year too.
    EXPECT_EQ(codici(marzo()), (QStringList{"B", "C", "D"}));
    EXPECT_EQ(codici(Periodo{}), (QStringList{"A", "B", "C", "D", "E"}));

    Registro r;
    gestioneCosti::valorizzaConsuntivo(db(), marzo(), r.avanzamento());
    // B and C: the whole last day counts, the next midnight does not.
    EXPECT_EQ(consuntivo("PROD1"), "0.0000|3.0000|0.0000|0.0000");

    // A start after the end is refused with a validation error.
    EXPECT_THROW(gestioneCosti::valorizzaCommesse(db(), {false, QDate(2026, 3, 2), QDate(2026, 3, 1)}, r.avanzamento()),
                 EKvaValidation);
}

TEST_F(GestioneCostiTest, CommesseElencaGliErroriEAggiornaGliUltimiAcquisti) {
    // C1 and C4 are complete, C2 has no labour, C3 will fail while being written and SENZA has no
    // tickets. The purchase gives the last step of the run something to update.
    commessa("C1", "PROD1", "2026-03-01 08:00");
    bolla("B1", "C1", 10, 5, 1, 1);
    commessa("C2", "PROD2", "2026-03-02 08:00");
    bolla("B2", "C2", 10, QVariant(), 1, 1);
    commessa("C3", "PROD2", "2026-03-03 08:00");
    bolla("B3", "C3", 10, 5, 1, 1);
    commessa("C4", "PROD1", "2026-03-04 08:00");
    bolla("B4", "C4", 10, 5, 1, 1);
    commessa("SENZA", "PROD1", "2026-03-05 08:00");
    acquisto("MAT1", "2026-02-01 10:00", "50", 0);
    guasto("valorizzazione_attivita_x_commessa", "codice_commessa", "C3");

    Registro r;
    // True means that the run got to the end, not that it had no errors.
    EXPECT_TRUE(gestioneCosti::valorizzaCommesse(db(), Periodo{}, r.avanzamento()));
    // The job orders with errors are announced like the others; SENZA is not, because it is not
    // among those to be costed.
    EXPECT_EQ(r.commesse, (QStringList{"C1", "C2", "C3", "C4"}));
    EXPECT_EQ(r.errori, (QStringList{"ERRORE CALCOLO COMMESSA: C2VALORI COSTO NON RILEVABILI, CONTROLLARE LAVORAZIONI",
                                     "ERRORE: guasto di prova"}));
    EXPECT_EQ(r.percentuale, 100);
    // One round of events for each job order, the failed one included.
    EXPECT_EQ(r.eventi, 4);
    // Fewer than six job orders: no estimate, only the end.
    ASSERT_EQ(r.informazioni.size(), 1);
    EXPECT_TRUE(r.informazioni[0].startsWith("Complelato alle ")) << r.informazioni[0].toStdString();
    // Each job order committed on its own; the last purchases set the material last cost.
    EXPECT_EQ(
        elenco(
            "SELECT string_agg(codice_commessa, ',' ORDER BY codice_commessa) FROM valorizzazione_attivita_x_commessa"),
        "C1,C2,C4");
    // PROD1 has the material of its job orders. PROD2 keeps 99, because C2 has no labour and C3
    // failed.
    EXPECT_EQ(elenco("SELECT string_agg(codice_articolo || '=' || costo_ultimo_mp, ',' ORDER BY codice_articolo)"
                     " FROM costi_x_articolo"),
              "MAT1=50.0000,PROD1=10,PROD2=99");
    // The connection must be free for the next run, even after a failure in the middle.
    EXPECT_FALSE(db().inTransaction());

    // STOP after the first job order: the purchases are not looked at.
    db().exec("UPDATE costi_x_articolo SET costo_ultimo_mp = 1 WHERE codice_articolo = 'MAT1'");
    Registro fermato;
    // The stop is seen after C1. The run then returns false and sets the information line back to
    // "-".
    fermato.fermaDopo = 1;
    EXPECT_FALSE(gestioneCosti::valorizzaCommesse(db(), Periodo{}, fermato.avanzamento()));
    EXPECT_EQ(fermato.commesse, QStringList{"C1"});
    EXPECT_EQ(fermato.informazioni, QStringList{"-"});
    EXPECT_EQ(elenco("SELECT costo_ultimo_mp::text FROM costi_x_articolo WHERE codice_articolo = 'MAT1'"), "1");
}

// Works on numbers alone, without the database. The current time is passed in, so the expected
// clock times are fixed.
TEST(GestioneCostiStima, TempoRimanenteDallaSestaCommessa) {
    const QDateTime mezzogiorno(QDate(2026, 3, 1), QTime(12, 0));
    struct Caso { int totale; int fatti; qint64 ms; const char* atteso; };
    // The remaining time is the average so far times what is left. 6 done in 360 seconds is 60
    // each, so 4 left take 4 minutes. 6 in 540 is 90 each: the one left is shown as 2 minutes, but
    // the clock, at 12:01:30, shows 12:01. 190 left at 300 seconds each are 950 minutes, past
    // midnight to 03:50. With 5 done there is no estimate yet.
    for (auto [totale, fatti, ms, atteso] :
         {Caso{10, 5, 300000, ""}, {10, 6, 360000, "Rimanente:4 minuti, Comp. Previsto per :12:04"},
          {6, 6, 360000, "Rimanente:0 minuti, Comp. Previsto per :12:00"},
          {7, 6, 540000, "Rimanente:2 minuti, Comp. Previsto per :12:01"},
          {200, 10, 3000000, "Rimanente:950 minuti, Comp. Previsto per :03:50"}}) {
        EXPECT_EQ(gestioneCosti::stimaRimanente(totale, fatti, ms, mezzogiorno), QString::fromLatin1(atteso))
            << totale << " " << fatti;
    }
}

TEST_F(GestioneCostiTest, ConsuntivoMediaDelleCommesseEAcquistiDellAnno) {
    // Tickets are added up for each job order, then the job orders are averaged. K1 gives 12, 6,
    // 2, 2 without the ticket whose times are not significant, and K2 gives 20, 10, 4, 2. The
    // averages are 16, 8, 3 and 2.
    commessa("K1", "PROD1", "2026-02-01 08:00");
    bolla("K1A", "K1", 10, 4, 2, 1);
    bolla("K1B", "K1", 2, 2, QVariant(), 1);
    bolla("K1C", "K1", 500, 100, 50, 50, true);   // times not significant
    commessa("K2", "PROD1", "2026-05-01 08:00");
    bolla("K2A", "K2", 20, 10, 4, 2);
    commessa("K3", "PROD1", "2025-05-01 08:00");   // another fiscal year
    bolla("K3A", "K3", 1000, 1000, 1000, 1000);
    // The purchases of the year are averaged after discount: 10 less 10 percent is 9, and with 20
    // the average is 14.5. The line without a price and the one from 2025 do not count.
    acquisto("PROD2", "2026-01-10 10:00", "10", 10);
    acquisto("PROD2", "2026-02-10 10:00", "20", QVariant());
    acquisto("PROD2", "2026-03-10 10:00", "0", 0);
    acquisto("PROD2", "2025-12-10 10:00", "100", 0);
    acquisto("MAT1", "2026-06-10 10:00", "4", 0);

    Registro r;
    gestioneCosti::valorizzaConsuntivo(db(), Periodo{}, r.avanzamento());
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(r.percentuale, 100);
    struct Caso { const char* articolo; const char* atteso; };
    for (auto [articolo, atteso] : {Caso{"PROD1", "16.0000|8.0000|3.0000|2.0000"},
                                    // no job orders: zeros, then the material from its purchases
                                    {"PROD2", "14.5000|0.0000|0.0000|0.0000"},
                                    // not a BOM article: only its purchases
                                    {"MAT1", "4.0000|99.0000|99.0000|99.0000"}}) {
        EXPECT_EQ(consuntivo(QString::fromLatin1(articolo)), QString::fromLatin1(atteso)) << articolo;
    }
}

TEST_F(GestioneCostiTest, ConsuntivoFermatoAggiornaGliAcquistiFallitoNonSalvaNulla) {
    // The job order belongs to PROD2, the second article. If the run got that far, labour would
    // become 4, so the 99 checked below shows that it did not.
    commessa("K1", "PROD2", "2026-02-01 08:00");
    bolla("K1A", "K1", 10, 4, 2, 1);
    acquisto("PROD2", "2026-01-10 10:00", "7", 0);

    Registro fermato;
    fermato.fermaDopo = 1;   // after PROD1, the first article
    gestioneCosti::valorizzaConsuntivo(db(), Periodo{}, fermato.avanzamento());
    EXPECT_FALSE(db().inTransaction());
    // PROD1 has no job orders, so having been handled means zeros in place of 99.
    EXPECT_EQ(consuntivo("PROD1"), "0.0000|0.0000|0.0000|0.0000");
    EXPECT_EQ(consuntivo("PROD2"), "7.0000|99.0000|99.0000|99.0000");   // purchases done and committed

    // A third value, different from both the seed and the zeros of the run, so that even a part of
    // the run left behind would be seen.
    db().exec("UPDATE costi_x_articolo SET costo_consuntivo_mo = 55");
    // PROD1 comes first and is already written when PROD2 fails, so it has to be taken back too:
    // this run is a single transaction.
    guasto("costi_x_articolo", "codice_articolo", "PROD2");
    Registro r;
    EXPECT_THROW(gestioneCosti::valorizzaConsuntivo(db(), Periodo{}, r.avanzamento()), EDatabaseError);
    EXPECT_FALSE(db().inTransaction());
    // DISTINCT gives the single value 55 only if no row was changed.
    EXPECT_EQ(elenco("SELECT string_agg(DISTINCT costo_consuntivo_mo::text, ',') FROM costi_x_articolo"), "55");
}

TEST_F(GestioneCostiTest, DistinteBaseSaltaGliErroriPrevisionaleSiFermaAlPrimo) {
    // With the cost table empty, the rows found afterwards name the articles that were costed.
    // PROD0 comes before the article that fails and PROD2 after it, which tells a run that skips
    // from one that stops.
    db().execScript("DELETE FROM costi_x_articolo;"
                    "INSERT INTO articoli (codice_articolo, codice_classe_articolo) VALUES ('PROD0', 'KPF');"
                    "INSERT INTO distinta_base (codice_articolo, revisione_articolo) VALUES ('PROD0', 0);");
    guasto("costi_x_articolo", "codice_articolo", "PROD1");
    constexpr const char* costati =
        "SELECT string_agg(codice_articolo, ',' ORDER BY codice_articolo) FROM costi_x_articolo";

    Registro r;
    // The failure is listed and the run goes on: PROD2 is costed, and the three rounds of events
    // include the failed article.
    gestioneCosti::valorizzaDistinteBase(db(), r.avanzamento());
    EXPECT_EQ(r.errori, QStringList{"ERRORE: guasto di prova"});
    EXPECT_EQ(r.eventi, 3);
    EXPECT_EQ(elenco(costati), "PROD0,PROD2");

    db().exec("DELETE FROM costi_x_articolo");
    Registro fermato;
    // The stop comes after PROD0, so the run ends before it reaches the fault.
    fermato.fermaDopo = 1;
    gestioneCosti::valorizzaDistinteBase(db(), fermato.avanzamento());
    EXPECT_EQ(elenco(costati), "PROD0");

    db().exec("DELETE FROM costi_x_articolo");
    // This run lets the error out to its caller instead of listing it.
    EXPECT_THROW(gestioneCosti::valorizzaPrevisionale(db(), r.avanzamento()), EDatabaseError);
    EXPECT_EQ(elenco(costati), "PROD0");   // the one before the failure stays costed
}

// ---- the page ------------------------------------------------------------------------------

class GestioneCostiPaginaTest : public GestioneCostiTest {
protected:
    // Runs `f` from inside the run, at its first round of events.
    static void dallInterno(std::function<void()> f) { QTimer::singleShot(0, std::move(f)); }
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
};

TEST_F(GestioneCostiPaginaTest, PaginaDellaFinestraAziendaComeSiApre) {
    TFormAnagraficaAzienda w;
    // The window is a local variable, so closing it must not delete it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // No company is configured here, so opening the window logs its own warning, which is cleared
    // before the checks.
    risposte().azzera();
    ASSERT_EQ(w.schede->tabText(5), "Gestione Costi");
    TFrameGestioneCosti* f = w.frameGestioneCosti;
    EXPECT_EQ(w.schede->widget(5), f);
    EXPECT_TRUE(f->rbCommesseAnno->isChecked());
    EXPECT_EQ(f->editDal->date(), QDate(QDate::currentDate().year(), 1, 1));
    EXPECT_EQ(f->editAl->date(), QDate::currentDate());
    // isHidden() tells whether the button itself was hidden. isVisible() would be false in any
    // case, because the window is not shown.
    EXPECT_TRUE(f->btnStop->isHidden());
    EXPECT_EQ(f->lblInformazioni->text(), "-");
    EXPECT_EQ(f->btnValorizzaPrevisionale->text(), "Valorizzazione  Previsionale");

    // The two dates count only with this choice, and here the first is later than the second.
    f->rbCommesseDal->setChecked(true);
    f->editDal->setDate(QDate(2026, 3, 5));
    f->editAl->setDate(QDate(2026, 3, 1));
    f->btnValorizzaCommesse->click();
    EXPECT_TRUE(messaggi().join('|').contains("successiva alla data finale")) << messaggi().join('|').toStdString();
    // A refused run must leave the page ready for another.
    EXPECT_TRUE(f->btnValorizzaCommesse->isEnabled());
    EXPECT_FALSE(f->inCorso());
}

TEST_F(GestioneCostiPaginaTest, StopDallInternoDelleCommesseEUnaCorsaAllaVolta) {
    // Without labour each job order leaves one line in the error list, so the lines tell how far
    // each run got.
    for (const char* c : {"C1", "C2", "C3"}) {
        commessa(c, "PROD1", "2026-03-01 08:00");
        bolla(QString::fromLatin1(c), c, 1, QVariant(), 1, 1);   // each one is listed as not computable
    }
    acquisto("MAT1", "2026-02-01 10:00", "50", 0);
    TFrameGestioneCosti f;
    // Shown, so that isVisible() on the stop button can become true during the run.
    f.show();
    // Both flags start with the value the test rejects, so it fails if the code inside the run is
    // not reached.
    bool abilitatiDurante = true;
    bool stopVisibile = false;
    // Queued before the click: click() returns only when the run is over, so this can happen only
    // while the run handles events.
    dallInterno([&] {
        stopVisibile = f.btnStop->isVisible();
        for (QPushButton* p : {f.btnValorizzaDistinteBase, f.btnValorizzaPrevisionale, f.btnValorizzaConsuntivo})
            abilitatiDurante = abilitatiDurante && p->isEnabled();
        f.btnValorizzaConsuntivo->click();   // refused: no second run inside the first
        // The run sees the stop after the current job order, so C1 is the only one handled.
        f.btnStop->click();
    });
    f.btnValorizzaCommesse->click();
    EXPECT_TRUE(stopVisibile);
    EXPECT_FALSE(abilitatiDurante);
    EXPECT_EQ(f.editCommessa->text(), "C1");
    EXPECT_EQ(f.lblInformazioni->text(), "-");
    EXPECT_TRUE(f.btnStop->isHidden());
    EXPECT_TRUE(f.btnValorizzaConsuntivo->isEnabled());
    EXPECT_FALSE(f.inCorso());
    EXPECT_EQ(consuntivo("PROD1"), "99.0000|99.0000|99.0000|99.0000");   // the actual-cost run never started
    // A stopped run does not get to the purchases, so MAT1 keeps its seed.
    EXPECT_EQ(elenco("SELECT costo_ultimo_mp::text FROM costi_x_articolo WHERE codice_articolo = 'MAT1'"), "99");

    // Run again to the end: the error list keeps the lines of the run before.
    f.btnValorizzaCommesse->click();
    // C1 was listed by both runs, C3 only by the one that got to the end.
    EXPECT_EQ(f.memoErrori->toPlainText().count("ERRORE CALCOLO COMMESSA: C1"), 2);
    EXPECT_EQ(f.memoErrori->toPlainText().count("ERRORE CALCOLO COMMESSA: C3"), 1);
    EXPECT_EQ(f.pbCommesse->value(), 100);
    EXPECT_TRUE(f.lblInformazioni->text().startsWith("Complelato alle "));
    EXPECT_EQ(elenco("SELECT costo_ultimo_mp::text FROM costi_x_articolo WHERE codice_articolo = 'MAT1'"), "50.0000");
}

TEST_F(GestioneCostiPaginaTest, ConsuntivoDallaPaginaFermatoEFallito) {
    // There are no job orders, so an article that was handled shows zeros and the purchase is the
    // only source of a cost.
    acquisto("PROD2", "2026-01-10 10:00", "7", 0);
    TFrameGestioneCosti f;
    f.show();
    // Arrives with the first round of events, when PROD1 is done and PROD2 is not.
    dallInterno([&] { f.btnStop->click(); });
    f.btnValorizzaConsuntivo->click();
    EXPECT_EQ(consuntivo("PROD1"), "0.0000|0.0000|0.0000|0.0000");
    EXPECT_EQ(consuntivo("PROD2"), "7.0000|99.0000|99.0000|99.0000");
    // The stopped run commits what it did, purchases included, and shows no message.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(messaggi().isEmpty());

    db().exec("UPDATE costi_x_articolo SET costo_consuntivo_mo = 55");
    guasto("costi_x_articolo", "codice_articolo", "PROD2");
    // The fault makes this run throw from within the click. The page has to restore its buttons on
    // this way out too.
    f.btnValorizzaConsuntivo->click();
    EXPECT_EQ(messaggi().size(), 1);   // shown by the application's handler
    EXPECT_FALSE(db().inTransaction());
    // PROD1 is back to 55 as well: the failed run left nothing.
    EXPECT_EQ(elenco("SELECT string_agg(DISTINCT costo_consuntivo_mo::text, ',') FROM costi_x_articolo"), "55");
    EXPECT_TRUE(f.btnStop->isHidden());
    EXPECT_TRUE(f.btnValorizzaConsuntivo->isEnabled());
    // Null when no override cursor is left: one still set would keep covering the whole
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
