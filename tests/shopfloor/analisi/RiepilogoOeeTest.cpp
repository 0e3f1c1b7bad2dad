// The OEE summary: set_oee's periods and total row, the client's quotas,
// breakdowns and Pareto, the window's machine list, chart and print.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "core/grid/KvaGriglia.h"
#include "shopfloor/analisi/TFormRiepilogoOEE.h"
#include "shopfloor/analisi/riepilogoOee.h"
#include "support/TestoPdf.h"
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPercentBarSeries>
#include <QPushButton>

namespace oee = riepilogoOee;

namespace {

// Checks the OEE figures from the database calculation up to the form, its charts and its print.
// lavorazione() writes a machine's record with its production and suspensions, and grafico() runs
// the calculation over the first quarter of 2026. The resulting rows, one per period plus a total,
// feed calcolaPeriodi for names and the OEE index and calcolaRipartizioni for the shares.
// Suspension details and the Pareto take neither machines nor dates, so they are read after a
// calculation on the same connection. The last tests follow this path through the form.
class RiepilogoOeeTest : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        // AT and SE share group 3 but differ in determina_efficienza. The g columns, numbered by
        // group, therefore add up time that the efficiency columns keep apart.
        db().execScript(
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
            "  codice_area) VALUES ('M2', 'Tornio', 'A1');"
            "INSERT INTO gruppi_sospensioni (id_gruppo_sospensione, nome_gruppo) VALUES (2, 'Guasti'), (3, 'Attese');"
            "INSERT INTO sospensioni (codice_sospensione, descrizione_sospensione, id_gruppo_sospensione,"
            "  determina_efficienza) VALUES ('GU', 'Guasto', 2, true), ('AT', 'Attesa materiale', 3, false),"
            "  ('SE', 'Setup', 3, true);");
    }
    // A record of `macchina` starting at `inizio` for `ore` hours of "PROD",
    // then the suspensions given (code, hours).
    void lavorazione(int id, const QString& macchina, const QString& inizio, double ore, int buoni, int scarti,
                     int rilav, double minutiStd, const QList<std::pair<QString, double>>& sosp = {}) {
        const QDateTime i = QDateTime::fromString(inizio, "yyyy-MM-dd hh:mm");
        // The record covers production and suspensions together: 2 hours with suspensions of 0.5
        // and 1 last 3.5 hours.
        double totale = ore;
        for (const auto& s : sosp) totale += s.second;
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine,"
                  " quantita_buoni, quantita_scarti, quantita_da_rilavorare, tempo_standard)"
                  " VALUES (:id, :b, :i, :f, :qb, :qs, :qr, :ts)",
                  {{"id", id}, {"b", bolla("C1", 10)}, {"i", i}, {"f", i.addSecs(qint64(totale * 3600))},
                   {"qb", buoni}, {"qs", scarti}, {"qr", rilav}, {"ts", minutiStd}});
        QDateTime fine = i.addSecs(qint64(ore * 3600));
        db().exec("INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine,"
                  " codice_causale_produzione, codice_sospensione) VALUES (:id, :i, :f, 'PROD', 'AVVIO_PROD')",
                  {{"id", id}, {"i", i}, {"f", fine}});
        // Suspensions follow one another from the end of production, with fine as the moving edge.
        // The log rows neither overlap nor leave gaps inside the record.
        for (const auto& [codice, h] : sosp) {
            const QDateTime da = fine;
            fine = fine.addSecs(qint64(h * 3600));
            db().exec("INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine,"
                      " codice_causale_produzione, codice_sospensione) VALUES (:id, :i, :f, 'SOSP', :c)",
                      {{"id", id}, {"i", da}, {"f", fine}, {"c", codice}});
        }
        db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica) VALUES (:id, :m)",
                  {{"id", id}, {"m", macchina}});
    }
    // A null risorse stands for all machines. Passing another connection runs the calculation in
    // that session instead of the test's own.
    RowSet grafico(const QVariant& risorse, int periodicita = oee::Mesi, Connection* c = nullptr) {
        return oee::calcolaGrafico(c ? *c : db(), risorse, QDate(2026, 1, 1), QDate(2026, 3, 31), periodicita);
    }
};

}  // namespace

TEST_F(RiepilogoOeeTest, TrePeriodiETotaleConLeQuoteDelTotale) {
    // 30, 60 and 90 seconds per piece (0.5, 1 and 1.5 minutes), one month each.
    lavorazione(1, "M1", "2026-01-12 08:00", 2, 90, 10, 0, 0.5, {{"GU", 0.5}, {"AT", 1}});
    lavorazione(2, "M1", "2026-02-09 08:00", 4, 100, 0, 20, 1, {{"SE", 1}});
    lavorazione(3, "M2", "2026-03-02 08:00", 3, 0, 0, 0, 1.5);
    lavorazione(4, "M1", "2025-12-30 08:00", 3, 5, 0, 0, 1);   // before the range
    const RowSet g = grafico(QVariant());
    // Three months and the total, which sorts last through its special year; the December record
    // falls outside the range.
    ASSERT_EQ(g.rowCount(), 4);
    EXPECT_EQ(g.at(3, "anno").asInteger(), oee::AnnoTotale);
    EXPECT_EQ(g.at(3, "periodo").asInteger(), 0);
    // The plain mean of 30, 60 and 90 seconds. Weighted by pieces it would be about 46, as March
    // made none.
    EXPECT_EQ(g.at(3, "tempo_standard").asDecimal(), Decimal(60));
    EXPECT_EQ(g.at(3, "up_time_lavorazione").asDecimal(), Decimal(9));
    // January: U 2 h, S 0.5 h (GU counts against efficiency, AT does not).
    EXPECT_EQ(g.at(0, "up_time_lavorazione").asDecimal(), Decimal(2));
    EXPECT_EQ(g.at(0, "sospensioni_x_efficienza").asDecimal(), Decimal("0.5"));
    EXPECT_EQ(g.at(0, "sospensioni_non_efficienza").asDecimal(), Decimal(1));
    // 2 / (2 + 0.5): the hour of AT does not lower availability.
    EXPECT_EQ(g.at(0, "grado_disponibilita").asDecimal(), Decimal(80));
    EXPECT_EQ(g.at(0, "quota_di_qualita").asDecimal(), Decimal(90));
    // 30 s per piece against 7200 s / 100 pieces = 72 s.
    EXPECT_NEAR(g.at(0, "quota_efficienza").asFloat(), 100.0 * 30 / 72, 1e-9);
    // The 2 hours of production are split by pieces, 90 good and 10 scrapped.
    EXPECT_NEAR(g.at(0, "tempo_produzione_buoni").asFloat(), 1.8, 1e-9);
    EXPECT_NEAR(g.at(0, "tempo_produzione_scarti").asFloat(), 0.2, 1e-9);
    // Uptime beyond the 100 x 30 s standard: 2 h - 0.8333 h.
    EXPECT_NEAR(g.at(0, "tempo_microfermate").asFloat(), 2 - 100 * 30 / 3600.0, 1e-9);
    EXPECT_EQ(g.at(0, "g2").asDecimal(), Decimal("0.5"));
    EXPECT_EQ(g.at(0, "g3").asDecimal(), Decimal(1));
    // January's hour of AT plus February's hour of SE, both of group 3.
    EXPECT_EQ(g.at(3, "g3").asDecimal(), Decimal(2));
    // March made nothing: its quotas stay empty rather than failing.
    EXPECT_TRUE(g.at(2, "quota_di_qualita").isNull());
    EXPECT_TRUE(g.at(2, "quota_efficienza").isNull());
    // Availability looks at hours alone, so 3 hours without suspensions give 100 even with no
    // pieces.
    EXPECT_EQ(g.at(2, "grado_disponibilita").asDecimal(), Decimal(100));

    oee::Somme s;
    // The sums come back through the optional pointer; other callers leave it out.
    const RowSet p = oee::calcolaPeriodi(g, oee::Mesi, &s);
    ASSERT_EQ(p.rowCount(), 4);
    EXPECT_DOUBLE_EQ(s.tempoStandardMedio(), 60);
    for (int i = 0; i < 2; ++i) {
        const double a = p.at(i, "grado_disponibilita").asFloat(), e = p.at(i, "quota_efficienza").asFloat(),
                     q = p.at(i, "quota_di_qualita").asFloat();
        // Three percentages multiplied are divided by 10000 to give a percentage again. January:
        // 80 x 41.67 x 90 / 10000 = 30.
        EXPECT_NEAR(p.at(i, "indice_oee").asFloat(), a * e * q / 1e4, 1e-9) << i;
    }
    // March has no quality or efficiency quota, so the index stays empty too instead of reading as
    // 0.
    EXPECT_TRUE(p.at(2, "indice_oee").isNull());
    EXPECT_EQ(p.at(0, "descrizione_periodo").asString(), "Gennaio");
    EXPECT_EQ(p.at(3, "etichetta").asString(), "---");
    EXPECT_EQ(p.at(3, "descrizione_periodo").asString(), "Media Periodo");
    // The whole range: Q = 190 / 200, A = 9 / (9 + 1.5), E = 60 / (3600 x 9 / 220).
    EXPECT_NEAR(p.at(3, "quota_di_qualita").asFloat(), 95, 1e-9);
    EXPECT_NEAR(p.at(3, "grado_disponibilita").asFloat(), 100 * 9 / 10.5, 1e-9);
    EXPECT_NEAR(p.at(3, "quota_efficienza").asFloat(), 100 * 60 / (3600 * 9 / 220.0), 1e-9);
}

TEST_F(RiepilogoOeeTest, MacchineScelteSettimaneESessioniSeparate) {
    lavorazione(1, "M1", "2026-01-12 08:00", 2, 10, 0, 0, 1);
    lavorazione(2, "M2", "2026-01-20 08:00", 1, 10, 0, 0, 1);
    // Null means no filter. It is given when everything is selected and also when nothing is, so
    // an empty choice calculates all the machines.
    EXPECT_TRUE(oee::risorseSetOee({"M1", "M2"}, true).isNull());
    EXPECT_TRUE(oee::risorseSetOee({}, false).isNull());
    EXPECT_EQ(oee::risorseSetOee({"M1"}, false).toStringList(), QStringList{"M1"});

    RowSet g = grafico(QStringList{"M1"}, oee::Settimane);
    // Weeks without work give no row: week 3 and the total are left. Monday 12 January opens ISO
    // week 3.
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.at(0, "periodo").asInteger(), 3);
    EXPECT_EQ(g.at(0, "data_inizio_periodo").asDate(), QDate(2026, 1, 12));
    const RowSet p = oee::calcolaPeriodi(g, oee::Settimane);
    EXPECT_EQ(p.at(0, "descrizione_periodo").asString(), "Settimana n°: 3");
    EXPECT_EQ(p.at(1, "descrizione_periodo").asString(), "Media Periodo");

    // A second session's run for M2 leaves this session's rows alone.
    auto altra = altraConnessione();
    const RowSet g2 = grafico(QStringList{"M2"}, oee::Settimane, altra.get());
    EXPECT_EQ(g2.at(0, "periodo").asInteger(), 4);
    // Read again from the table, since the rows in memory could not show a change made by the
    // other session.
    g = db().query("SELECT * FROM grafico_oee ORDER BY anno, periodo");
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.at(0, "periodo").asInteger(), 3);
    // The unqualified name above finds two rows while the public table is empty, so a calculation
    // writes to its own session's table.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM public.grafico_oee"), 0);
}

TEST(RiepilogoOeeRegole, DescrizioniSuggerimentoEBandaPareto) {
    struct Caso { int periodo, periodicita; const char* attesa; };
    // Numbers outside the calendar, such as 0 or 13 for months, get the average's name; week 53 is
    // still a real week.
    for (auto c : {Caso{1, oee::Mesi, "Gennaio"}, {12, oee::Mesi, "Dicembre"}, {0, oee::Mesi, "Media Periodo"},
                   {13, oee::Mesi, "Media Periodo"}, {53, oee::Settimane, "Settimana n°: 53"},
                   {0, oee::Settimane, "Media Periodo"}})
        EXPECT_EQ(oee::descrizionePeriodo(c.periodo, c.periodicita), c.attesa) << c.periodo;
    EXPECT_EQ(oee::suggerimentoBarra("Tempo Produzione Buoni", 1, 3), "Tempo Produzione Buoni\n33.33 %");
    // 1 / 200 is half a percent, written without the zero before the point.
    EXPECT_EQ(oee::suggerimentoBarra("T", 1, 200), "T\n.50 %");

    // Builds Pareto rows as fineBandaPareto expects them: positions from 1 and hours already in
    // falling order.
    auto pareto = [](std::initializer_list<double> ore) {
        RowSet r({{"n"}, {"ore"}});
        int n = 0;
        for (double h : ore) {
            const int i = r.appendRow();
            r.setValue(i, "n", ++n);
            r.setValue(i, "ore", h);
        }
        return r;
    };
    struct Banda { std::initializer_list<double> ore; double fine; };
    // The band ends half a step after the first position where the running share reaches 80%. 8 of
    // 10 hours is exactly 80% and stops at 1.5; 7 of 9 is 77.8%, so the next 0.5 is needed, 83.3%,
    // and the end is 2.5.
    for (auto b : {Banda{{8, 1, 1}, 1.5}, {{9, 1}, 1.5}, {{5, 3, 2}, 2.5}, {{7, 0.5, 0.5, 0.5, 0.5}, 2.5}})
        EXPECT_EQ(oee::fineBandaPareto(pareto(b.ore)), b.fine);
    EXPECT_FALSE(oee::fineBandaPareto(pareto({})).has_value());
    // With a total of zero hours no share can be computed, so the result has no value, as for an
    // empty set.
    EXPECT_FALSE(oee::fineBandaPareto(pareto({0, 0})).has_value());
}

TEST_F(RiepilogoOeeTest, RipartizioniDettagliEPareto) {
    lavorazione(1, "M1", "2026-01-12 08:00", 3, 9, 1, 0, 1, {{"GU", 0.5}, {"AT", 0.5}});
    lavorazione(2, "M1", "2026-02-09 08:00", 2, 10, 0, 0, 1, {{"GU", 2}, {"SE", 1}});
    const RowSet g = grafico(QVariant());
    const oee::Ripartizioni r = oee::calcolaRipartizioni(g, oee::nomiGruppi(db()));
    // righeDi picks the rows of one year and period; a further argument narrows them to one code.
    const RowSet gen = oee::righeDi(r.gruppiXEff, 2026, 1);
    // Three kinds of production time and two of suspension; together they must make 100%.
    ASSERT_EQ(gen.rowCount(), 5);
    double somma = 0;
    for (int i = 0; i < gen.rowCount(); ++i) somma += gen.at(i, "percentuale").asFloat();
    EXPECT_NEAR(somma, 100, 1e-9);
    EXPECT_EQ(gen.at(3, "codice").asString(), "sospensioni_x_efficienza");
    const RowSet gruppi = oee::righeDi(r.gruppi, 2026, 1);
    QStringList codici, descrizioni;
    for (int i = 0; i < gruppi.rowCount(); ++i) {
        codici << gruppi.at(i, "codice").asString();
        descrizioni << gruppi.at(i, "descrizione").asString();
    }
    // Entries with no time keep their place: January had nothing to rework, yet its row is there.
    // A fixed order keeps the positions checked below stable.
    EXPECT_EQ(codici, (QStringList{"tempo_produzione_buoni", "tempo_produzione_scarti",
                                   "tempo_produzione_da_rilavorare", "g1", "g2", "g3"}));
    EXPECT_EQ(descrizioni[0], "Tempo Prod. PZ Buoni");
    EXPECT_EQ(descrizioni[4], "Guasti");
    // Group names are cut to 20 characters, here to "Eventi di produzione".
    EXPECT_EQ(descrizioni[3], QString("Eventi di produzione (sistema)").left(20));

    // The flag chooses how suspensions are grouped: false by suspension group, with codes like g2,
    // true by their effect on efficiency.
    const RowSet d = oee::leggiDettagliSospensioni(db(), false);
    const RowSet totaleGuasti = oee::righeDi(d, oee::AnnoTotale, 0, "g2");
    ASSERT_EQ(totaleGuasti.rowCount(), 1);
    // GU over both months: 0.5 + 2 hours.
    EXPECT_EQ(totaleGuasti.at(0, "tempo_sospensione").asDecimal(), Decimal("2.5"));
    EXPECT_EQ(oee::righeDi(d, 2026, 2, "g3").at(0, "tipo").asString(), "SE");
    const RowSet x = oee::leggiDettagliSospensioni(db(), true);
    EXPECT_EQ(oee::righeDi(x, oee::AnnoTotale, 0, "sospensioni_non_efficienza").at(0, "tipo").asString(), "AT");

    const RowSet p = oee::leggiPareto(db());
    ASSERT_EQ(p.rowCount(), 3);   // no "PROD" events of group 1
    // Types are ranked by hours: GU has 2.5, SE 1 and AT 0.5, and n is the rank starting from 1.
    EXPECT_EQ(p.at(0, "codice_sospensione").asString(), "GU");
    EXPECT_EQ(p.at(0, "n").asInteger(), 1);
    EXPECT_EQ(p.at(2, "n").asInteger(), 3);
    // 2.5 of 4 hours, then 3.5: the band ends after the second type.
    EXPECT_EQ(oee::fineBandaPareto(p), 2.5);
}

TEST_F(RiepilogoOeeTest, DalRegistroDellaMacchinaCalcolaQuellaSola) {
    lavorazione(1, "M1", "2026-01-12 08:00", 2, 10, 0, 0, 1, {{"GU", 8}});
    lavorazione(2, "M2", "2026-01-13 08:00", 2, 10, 0, 0, 1);
    lavorazione(3, "M1", "2026-02-10 08:00", 2, 10, 0, 0, 1);
    lavorazione(4, "M1", "2026-03-10 08:00", 2, 10, 0, 0, 1);
    TFormRiepilogoOEE f;
    EXPECT_EQ(f.lvRisorse->topLevelItemCount(), 3);
    EXPECT_TRUE(f.lvRisorse->TuttiSelezionati());
    // Set to weeks beforehand to prove that ApriConParametri puts the period back to months.
    f.cbPeriodicita->setCurrentIndex(oee::Settimane);
    f.ApriConParametri({QString("M1"), QDate(2026, 1, 1), QDate(2026, 3, 31)});
    EXPECT_EQ(f.cbPeriodicita->currentIndex(), oee::Mesi);
    ASSERT_EQ(f.lvRisorse->topLevelItemCount(), 1);
    // The list holds M1 alone but must not count as everything selected: risorseSetOee would then
    // return null and M2 would enter the figures.
    EXPECT_FALSE(f.lvRisorse->TuttiSelezionati());
    EXPECT_TRUE(f.Grafico().isEmpty());   // waits for "Elabora OEE"
    f.btnElaboraOEE->click();
    ASSERT_EQ(f.Grafico().rowCount(), 4);
    // Three records of 2 hours; M2's would have made it 8.
    EXPECT_EQ(f.Grafico().at(3, "up_time_lavorazione").asDecimal(), Decimal(6));
    EXPECT_TRUE(f.GraficoOee()->title().endsWith(" / risorse considerate: M1"));
    EXPECT_TRUE(f.GraficoOee()->title().startsWith("Diagramma OEE / Periodo: dal:01/01/2026 al:31/03/2026\n"));
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_TRUE(f.lblAttesaOee->isHidden());

    auto* serie = qobject_cast<QPercentBarSeries*>(f.GraficoOee()->series().value(0));
    ASSERT_TRUE(serie);
    ASSERT_EQ(serie->count(), 5);
    // Stands in for a click on the first bar set in March. The bar's index matches the row in the
    // period grid, and the hours of that month went to good pieces entirely.
    emit serie->barSets()[0]->clicked(2);
    EXPECT_EQ(f.gridPeriodi->rigaCorrente(), 2);
    EXPECT_EQ(f.Suggerimento(), "Tempo Produzione Buoni\n100.00 %");
    // Only the efficiency suspension of M1, 8 of 8 hours: the band to 1.5.
    ASSERT_EQ(f.Pareto().rowCount(), 1);
    EXPECT_EQ(f.FineBandaPareto(), 1.5);
}

TEST_F(RiepilogoOeeTest, ErroreNelCalcoloRipristinaCursoreEGrafici) {
    TFormRiepilogoOEE f;
    // Breaks the calculation's SQL after the form has been built, so the failure comes from the
    // click.
    db().exec("ALTER TABLE lavorazioni RENAME COLUMN tempo_standard TO ts_rinominato");
    risposte().push(QVariant());
    f.btnElaboraOEE->click();
    ASSERT_EQ(risposte().richieste().size(), 1);   // the error, shown once
    EXPECT_TRUE(risposte().richieste()[0].dettaglio.contains("tempo_standard"))
        << risposte().richieste()[0].dettaglio.toStdString();
    // Cursor, wait label and chart must come back on the error path as well, or the form would
    // look busy for good.
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_TRUE(f.lblAttesaOee->isHidden());
    EXPECT_FALSE(f.vistaOee->isHidden());
}

TEST_F(RiepilogoOeeTest, StampaConIGraficiEIlLogo) {
    lavorazione(1, "M1", "2026-01-12 08:00", 2, 10, 0, 0, 1, {{"GU", 1}});
    ASSERT_TRUE(QDir().mkpath(md().CartellaImmagini()));
    {
        // An unusual size, so that the logo can be recognised among the PDF's images by its
        // dimensions.
        QImage logo(37, 23, QImage::Format_RGB32);
        logo.fill(Qt::darkCyan);
        // The folder's path already ends with a separator, as the file name is appended directly.
        ASSERT_TRUE(logo.save(md().CartellaImmagini() + "logo.bmp", "BMP"));
    }
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/riepilogo_OEE.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('riepilogo_OEE', :c)",
              {{"c", modello.readAll()}});
    TFormRiepilogoOEE f;
    f.editInizio->impostaData(QDate(2026, 1, 1));
    f.editTermine->impostaData(QDate(2026, 3, 31));
    f.cbPeriodicita->setCurrentIndex(oee::Settimane);
    f.btnElaboraOEE->click();
    const QString pdf = cartellaTemporanea() + "/oee.pdf";
    risposte().push(pdf);
    f.actStampa->trigger();
    // Removed before the checks, because a failing ASSERT leaves the test at once and the file
    // would stay behind.
    QFile::remove(md().CartellaImmagini() + "logo.bmp");
    ASSERT_EQ(risposte().richieste().size(), 1);
    // The one dialog asked for has to be the preview; on failure its text is printed to show what
    // came up instead.
    EXPECT_EQ(risposte().richieste()[0].genere, "anteprima") << risposte().richieste()[0].testo.toStdString();
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("RIEPILOGO EFFICIENZA")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("PERIODICITA': Settimane"));
    EXPECT_TRUE(testo.contains("Settimana n°: 3"));
    EXPECT_TRUE(testo.contains("Guasto"));
    const QStringList dimensioni = immaginiPdf(pdf);
    EXPECT_TRUE(dimensioni.contains("37x23")) << dimensioni.join(",").toStdString();
    // The two charts are printed at the same size, so at least two images of it are expected.
    EXPECT_GE(dimensioni.count("800x500"), 2) << dimensioni.join(",").toStdString();
}
