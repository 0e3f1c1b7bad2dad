// The per-machine work log: Gantt rows and lines, the job orders and
// efficiency of a window, the productivity table and the window's presets.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/grafici/BarraGrafico.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "shopfloor/analisi/TFormRiepilogoLavorazioniPerRisorsaTecnologica.h"
#include "shopfloor/analisi/TFormRiepilogoOEE.h"
#include "shopfloor/analisi/TGanttLavorazioniRisorsa.h"
#include "shopfloor/analisi/lavorazioniRisorsa.h"
#include "support/TestoPdf.h"
#include <QFile>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace lr = lavorazioniRisorsa;

namespace {

// Checks how work recorded on machine M1 becomes Gantt lines, a window's job orders and efficiency
// index, a productivity table and the form that shows them. The fixture's lavorazione() spreads a
// record over three tables; the tests then call the lr functions or drive the form over those
// rows. The query tests use fixed days of March 2026 through t(), while the form tests count from
// the current date. Dialog answers are queued in risposte() before the click that needs them, and
// rows must be inserted before the read or click that uses them.
class LavorazioniRisorsaTest : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        creaCommessa("C2", "PRD", 5);
        // The form's cycle time label shows these 90 seconds as 1.5 minutes, which the form test
        // relies on.
        db().exec("UPDATE risorse_tecnologiche SET tempo_battuta = 90 WHERE codice_risorsa_tecnologica = 'M1'");
    }
    // A record on M1 of `commessa` phase 10 from `inizio` for `ore` hours, of
    // which `netto` hours of "PROD".
    void lavorazione(int id, const QString& commessa, const QDateTime& inizio, double ore, int buoni,
                     double minutiStd, double netto = -1) {
        // Hours become whole seconds, so 1.5 gives 5400; the cast cuts off any fraction of a
        // second.
        const QDateTime fine = inizio.addSecs(qint64(ore * 3600));
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine,"
                  " quantita_buoni, tempo_standard) VALUES (:id, :b, :i, :f, :q, :ts)",
                  {{"id", id}, {"b", bolla(commessa, 10)}, {"i", inizio}, {"f", fine}, {"q", buoni},
                   {"ts", minutiStd}});
        // None of the columns written above names a machine; this row is what puts the record on
        // M1.
        db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica) VALUES (:id, 'M1')",
                  {{"id", id}});
        // Gross time is the span of the record, net time the span of this log row. The default
        // netto of -1 makes the two equal; passing 2 hours with a netto of 1.5 leaves half an hour
        // outside "PROD", which is how the productivity test tells t_lordo from t_netto.
        db().exec("INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine,"
                  " codice_causale_produzione, codice_sospensione) VALUES (:id, :i, :f, 'PROD', 'AVVIO_PROD')",
                  {{"id", id}, {"i", inizio}, {"f", inizio.addSecs(qint64((netto < 0 ? ore : netto) * 3600))}});
    }
    static QDateTime t(int giorno, int ora, int minuti = 0) {
        return QDateTime(QDate(2026, 3, giorno), QTime(ora, minuti));
    }
};

}  // namespace

TEST(LavorazioniRisorsaRegole, TempiPerPezzoEPezziOra) {
    // Good pieces, gross hours and standard minutes per piece, then the expected gross minutes per
    // piece and pieces per hour. 46 pieces in 2 hours give 120 / 46 = 2.6087 minutes and 23 pieces
    // an hour. With no good pieces the time per piece is 0 while the hourly rate is null.
    struct Caso { double buoni, lordo, tStd; double pzLordo; QVariant pzOra; };
    for (auto c : {Caso{46, 2, 2, 120.0 / 46, 23.0}, {0, 2, 2, 0, QVariant()}, {3, 1, 10, 20, 3.0},
                   {8, 1, 5, 7.5, 8.0}}) {
        // Inputs and computed columns sit in the same row, since calcolaRiga writes its results
        // into the row it reads.
        RowSet p({{"buoni"}, {"t_lordo"}, {"t_netto"}, {"t_buoni"}, {"t_scarto"}, {"t_rilav"}, {"t_pz_lordo"},
                  {"t_reale"}, {"t_microf"}, {"D_scarti"}, {"D_rilav"}, {"D_microf"}, {"pz_ora"}});
        const int r = p.appendRow();
        p.setValue(r, "buoni", c.buoni);
        p.setValue(r, "t_lordo", c.lordo);
        p.setValue(r, "t_netto", c.lordo);
        // Standard minutes become hours here to match t_lordo: 46 x 2 / 60 = 1.5333.
        p.setValue(r, "t_buoni", c.buoni * c.tStd / 60);
        p.setValue(r, "t_scarto", 0);
        p.setValue(r, "t_rilav", 0);
        lr::calcolaRiga(p, r);
        EXPECT_NEAR(p.at(r, "t_pz_lordo").asFloat(), c.pzLordo, 1e-9) << c.buoni;
        EXPECT_EQ(p.value(r, "pz_ora"), c.pzOra) << c.buoni;
        // What remains of the gross hours after the standard time of the good pieces: 2 - 1.5333 =
        // 0.4667 in the first case, and the whole 2 hours when nothing was made.
        EXPECT_NEAR(p.at(r, "t_microf").asFloat(), std::max(c.lordo - c.buoni * c.tStd / 60, 0.0), 1e-9);
    }
    EXPECT_EQ(QString::number(120.0 / 46, 'f', 4), "2.6087");
    // The argument is minutes per piece: 24 minutes come back as 2.5 pieces an hour, 75 minutes as
    // 0.8, so rates below one are not rounded away.
    EXPECT_EQ(lr::pezziOra(60.0 / 2.5), QVariant(2.5));
    EXPECT_EQ(lr::pezziOra(60 / 0.8), QVariant(0.8));
    EXPECT_EQ(lr::tempoCiclo(90), "1.5");
    EXPECT_EQ(lr::tempoCiclo(QVariant()), "");
}

TEST_F(LavorazioniRisorsaTest, LineeCommesseDellaFinestraEIndice) {
    lavorazione(1, "C1", t(10, 8), 2, 20, 5);      // shift 1
    lavorazione(2, "C2", t(10, 15), 2, 10, 6);     // shift 2
    lavorazione(3, "C1", t(10, 23), 2, 10, 6);     // shift 3, a new line after C2
    lavorazione(4, "C1", t(12, 8), 1, 1, 1);       // on the last day: past midnight, left out
    const RowSet l = lr::leggiLavorazioni(db(), "M1", QDate(2026, 3, 10), QDate(2026, 3, 12));
    ASSERT_EQ(l.rowCount(), 3);
    EXPECT_EQ(l.at(0, "index").asInteger(), 1);
    EXPECT_EQ(l.at(1, "index").asInteger(), 2);
    EXPECT_EQ(l.at(2, "index").asInteger(), 3);
    // The start decides the shift: record 3 begins at 23:00 and ends at 01:00 on the 11th.
    EXPECT_EQ(l.at(2, "id_turno_aziendale").asInteger(), 3);
    EXPECT_EQ(l.at(1, "id_turno_aziendale").asInteger(), 2);

    // The day shift window of the 10th holds records 1 and 2 only.
    lr::CommesseFinestra f = lr::commesseFinestra(l, t(10, 6), t(11, 6));
    // Records 1, 2 and 3 lie between 06:00 and 06:00 of the next day; C1 has two of them and is
    // listed once.
    EXPECT_EQ(f.codici, (QStringList{"C1", "C2"}));
    // C1 also runs after the window: with two job orders found, it falls out.
    f = lr::commesseFinestra(l, t(10, 6), t(10, 22));
    // Record 3 starts at 23:00, an hour after this window closes, and that is what drops C1.
    EXPECT_EQ(f.codici, QStringList{"C2"});
    EXPECT_EQ(f.testo, "'C2'");
    EXPECT_EQ(lr::commesseFinestra(l, t(11, 6), t(11, 14)).testo, "Nessuna commessa selezionata");
    // 10 pieces x 6 minutes in 120 minutes.
    EXPECT_EQ(lr::indiceEfficienza(db(), "M1", t(10, 6), t(10, 22), f.codici).toString(), "50.00");
    // Without job orders there is no index to compute, and the text becomes a dash rather than 0.
    EXPECT_EQ(lr::testoIndice(lr::indiceEfficienza(db(), "M1", t(10, 6), t(10, 22), {})), "-");
    // (20 x 5 + 10 x 6 + 10 x 6) / 360 minutes.
    EXPECT_EQ(lr::indiceEfficienza(db(), "M1", t(10, 6), t(11, 6), {"C1", "C2"}).toString(), "61.11");

    db().exec("INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine,"
              " codice_causale_produzione, codice_sospensione)"
              " VALUES (2, '2026-03-10 16:00', '2026-03-10 16:30', 'SOSP', 'PAUSA'),"
              "        (2, '2026-03-10 16:30', '2026-03-10 16:40', 'SOSP', 'MF')");
    const RowSet s = lr::leggiSospensioni(db(), "M1", QDate(2026, 3, 10), QDate(2026, 3, 12), l);
    ASSERT_EQ(s.rowCount(), 1);
    EXPECT_EQ(s.at(0, "index").asInteger(), 2);
}

TEST_F(LavorazioniRisorsaTest, ProduttivitaPerArticoloCommessaETempo) {
    // Records 1 and 2 share the job order but not the standard time, records 1 and 3 the standard
    // time but not the job order. This is what makes the groupings below differ.
    lavorazione(1, "C1", t(10, 8), 2, 46, 2, 1.5);
    lavorazione(2, "C1", t(10, 11), 1, 10, 3, 1);
    lavorazione(3, "C2", t(11, 8), 2, 0, 2, 1);
    const QDate dal(2026, 3, 10), al(2026, 3, 12);
    RowSet p = lr::leggiProduttivita(db(), "M1", dal, al, {"PRD"}, {"C1", "C2"});
    ASSERT_EQ(p.rowCount(), 3);   // C1 at 2 and 3 minutes, C2 at 2
    EXPECT_EQ(p.at(0, "codice_commessa").asString(), "C1");
    EXPECT_EQ(p.at(0, "t_lordo").asDecimal(), Decimal(2));
    EXPECT_EQ(p.at(0, "t_netto").asDecimal(), Decimal("1.5"));
    EXPECT_EQ(p.at(1, "t_netto").asDecimal(), Decimal(1));
    EXPECT_NEAR(p.at(0, "t_pz_lordo").asFloat(), 120.0 / 46, 1e-9);
    EXPECT_EQ(p.value(0, "pz_ora"), QVariant(23.0));
    EXPECT_EQ(p.at(2, "codice_commessa").asString(), "C2");
    EXPECT_EQ(p.at(2, "t_pz_lordo").asFloat(), 0);
    EXPECT_TRUE(p.value(2, "pz_ora").isNull());
    // No job order ticked: per article and standard time; no article: per standard time.
    p = lr::leggiProduttivita(db(), "M1", dal, al, {"PRD"}, {});
    ASSERT_EQ(p.rowCount(), 2);
    EXPECT_TRUE(p.value(0, "codice_commessa").isNull());
    // Records 1 and 3 now merge at 2 minutes: 46 + 0 pieces and 1.5 + 1 net hours. Record 2 stays
    // apart at 3 minutes.
    EXPECT_EQ(p.at(0, "buoni").asDecimal(), Decimal(46));
    EXPECT_EQ(p.at(0, "t_netto").asDecimal(), Decimal("2.5"));
    p = lr::leggiProduttivita(db(), "M1", dal, al, {}, {});
    ASSERT_EQ(p.rowCount(), 2);
    EXPECT_TRUE(p.value(0, "codice_articolo").isNull());
    EXPECT_EQ(lr::leggiCommesse(db(), "M1", dal, al, {"PRD"}).rowCount(), 2);
    // An empty article list works differently in the two functions: leggiProduttivita above takes
    // it as no filter, leggiCommesse gives no job orders.
    EXPECT_EQ(lr::leggiCommesse(db(), "M1", dal, al, {}).rowCount(), 0);
}

TEST_F(LavorazioniRisorsaTest, FinestraPresetTrascinamentoEMessaggi) {
    TFormRiepilogoLavorazioniPerRisorsaTecnologica f;
    f.lcCodRisorsaTecnologica->setCurrentIndex(f.lcCodRisorsaTecnologica->findText("M1"));
    EXPECT_EQ(f.lblTempoCiclo->text(), "1.5");
    EXPECT_TRUE(f.editInizio->vuota());
    f.edAnno->setText("2026");
    f.CaricaSettimane(2026);
    // 2026 begins on a Thursday and so has 53 ISO weeks.
    EXPECT_EQ(f.Settimane().rowCount(), 53);

    // The answer is queued before the click that opens the dialog; richieste() then tells what was
    // asked.
    risposte().push(QVariant());
    f.btnElaboraGantt->click();   // no dates yet
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Selezionare una Risorsa Tecnologica e un periodo");

    const QDate oggi = QDate::currentDate();
    // The form is already open, but the records are read at the click on btnElaboraGantt, so
    // inserting this late still works.
    lavorazione(1, "C1", QDateTime(oggi, QTime(8, 0)), 2, 46, 2);
    db().exec("INSERT INTO calendario_aziendale (data_di_lavoro, id_categoria)"
              " SELECT g::date, 1 FROM generate_series(CAST(:d AS date) - 3, CAST(:d AS date) + 3, interval '1 day') g",
              {{"d", oggi}});
    f.rbOggi->click();
    EXPECT_EQ(f.editInizio->data(), oggi);
    EXPECT_EQ(f.editTermine->data(), oggi);
    f.btnElaboraGantt->click();
    // Both date fields hold today, yet the window closes at 06:00 tomorrow, so that the night
    // shift is covered.
    EXPECT_EQ(f.lblFineFinestra->text(), QDateTime(oggi.addDays(1), QTime(6, 0)).toString("dd/MM/yyyy hh:mm"));
    EXPECT_EQ(f.lblInizioFinestra->text(), QDateTime(oggi, QTime(6, 0)).toString("dd/MM/yyyy hh:mm"));
    EXPECT_EQ(f.editCommesseInteressate->text(), "'C1'");
    EXPECT_EQ(f.lblIndiceEfficienza->text(), "76.67");   // 46 x 2 minutes in 120
    EXPECT_EQ(f.chGantt->NumeroBarre(), 1);
    EXPECT_GT(f.chGantt->NumeroBandeTurni(), 0);   // short span: shifts shown
    ASSERT_EQ(f.Produttivita().rowCount(), 1);
    EXPECT_EQ(f.Produttivita().value(0, "pz_ora"), QVariant(23.0));
    EXPECT_FALSE(QApplication::overrideCursor());

    // A drag over the night after: no job order, index "-".
    f.chGantt->Trascina(QDateTime(oggi, QTime(23, 0)), QDateTime(oggi.addDays(1), QTime(3, 0)));
    EXPECT_EQ(f.editCommesseInteressate->text(), "Nessuna commessa selezionata");
    EXPECT_EQ(f.lblIndiceEfficienza->text(), "-");
    // The drag began at 23:00; the window's start moves back to 22:00, where the night shift
    // begins.
    EXPECT_EQ(f.lblInizioFinestra->text(), QDateTime(oggi, QTime(22, 0)).toString("dd/MM/yyyy hh:mm"));
    // Hovering a bar highlights it.
    f.chGantt->Sopra(0);
    EXPECT_EQ(f.chGantt->ColoreDi(0), TGanttLavorazioniRisorsa::ColoreEvidenziato());
    EXPECT_TRUE(f.SuggerimentoRiga(0).contains("Cod.Commessa: C1"));
    EXPECT_TRUE(f.SuggerimentoRiga(0).startsWith("ID Lavorazione: 1\nData Ora Inizio: "));

    // The print: the productivity rows and the Gantt's picture.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/Produttivita_Macchine.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    // The print takes its template from the database, so the file is stored there under the
    // report's name first.
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('Produttivita_Macchine', :c)",
              {{"c", modello.readAll()}});
    const QString pdf = cartellaTemporanea() + "/produttivita.pdf";
    // Forgets the earlier dialog, so that the path pushed next answers the print; the PDF is then
    // read from that same path.
    risposte().azzera();
    risposte().push(pdf);
    f.actStampa->trigger();
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("REPORT PRODUZIONE RISORSE")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("PERIODO DAL " + oggi.toString("dd/MM/yyyy")));
    // The 120 / 46 minutes per piece, printed with a decimal comma.
    EXPECT_TRUE(testo.contains("2,6087"));
    EXPECT_TRUE(immaginiPdf(pdf).contains("1200x500")) << immaginiPdf(pdf).join(",").toStdString();

    // "Vai a Calcolo OEE": the OEE summary for M1 alone.
    QWidget* w = f.VaiACalcoloOEE();
    auto* oee = qobject_cast<TFormRiepilogoOEE*>(w);
    ASSERT_TRUE(oee);
    ASSERT_EQ(oee->lvRisorse->topLevelItemCount(), 1);
    EXPECT_EQ(oee->lvRisorse->Codice(0).toString(), "M1");
    // The title names the machines after a calculation, hence the click before it is read.
    oee->btnElaboraOEE->click();
    EXPECT_TRUE(oee->GraficoOee()->title().endsWith("risorse considerate: M1"));
    // Both charts have their toolbar.
    EXPECT_EQ(oee->barraOee->Vista(), oee->vistaOee);
    EXPECT_EQ(oee->barraPareto->Vista(), oee->vistaPareto);
    // The OEE form is a separate widget handed back to the caller, and the test deletes it itself.
    delete oee;
}

TEST_F(LavorazioniRisorsaTest, ZoomVediTurniEDateOreInclinate) {
    const QDate oggi = QDate::currentDate();
    lavorazione(1, "C1", QDateTime(oggi.addDays(-12), QTime(8, 0)), 2, 46, 2);
    lavorazione(2, "C1", QDateTime(oggi, QTime(8, 0)), 2, 46, 2);
    // The axis runs from 2.75 days before the first record to 3.25 after the last, that is from
    // day -15 to day +3 at 14:00; the calendar covers it with a day to spare at both ends.
    db().exec("INSERT INTO calendario_aziendale (data_di_lavoro, id_categoria)"
              " SELECT g::date, 1 FROM generate_series(CAST(:d AS date) - 16, CAST(:d AS date) + 4, interval '1 day') g",
              {{"d", oggi}});
    TFormRiepilogoLavorazioniPerRisorsaTecnologica f;
    f.lcCodRisorsaTecnologica->setCurrentIndex(f.lcCodRisorsaTecnologica->findText("M1"));
    f.editInizio->impostaData(oggi.addDays(-14));
    f.editTermine->impostaData(oggi.addDays(1));   // records up to the end day's midnight
    f.btnElaboraGantt->click();
    ASSERT_EQ(f.chGantt->NumeroBarre(), 2);
    // 2.75 + 12 + 3.25 days on the axis: no shifts.
    EXPECT_FALSE(f.ckVediTurni->isChecked());
    EXPECT_EQ(f.chGantt->NumeroBandeTurni(), 0);
    // Hours between the first two time labels, read afresh at each call. With fewer than two
    // labels value() gives an empty string, the date is invalid and the result is -1. The format
    // must match the chart's labels.
    const auto passoOre = [&f] {
        const QStringList e = f.chGantt->EtichetteTempo();
        const QDateTime a = QDateTime::fromString(e.value(0), "dd/MM/yyyy hh:mm");
        const QDateTime b = QDateTime::fromString(e.value(1), "dd/MM/yyyy hh:mm");
        return a.isValid() && b.isValid() ? a.secsTo(b) / 3600 : -1;
    };
    const qint64 passoIntero = passoOre();
    EXPECT_GT(passoIntero, 0);

    // A zoom under 11 days shows the shifts and finer times; undoing it hides them.
    f.chGantt->Zooma(QDateTime(oggi.addDays(-1), QTime(6, 0)), QDateTime(oggi.addDays(1), QTime(6, 0)));
    EXPECT_TRUE(f.chGantt->Zoomato());
    EXPECT_EQ(f.chGantt->InizioVisibile(), QDateTime(oggi.addDays(-1), QTime(6, 0)));
    EXPECT_TRUE(f.ckVediTurni->isChecked());
    EXPECT_GT(f.chGantt->NumeroBandeTurni(), 0);
    // Needed beside the next check, because the -1 of unreadable labels would pass as a finer
    // step.
    EXPECT_GT(passoOre(), 0);
    EXPECT_LT(passoOre(), passoIntero);
    // Zooming moves the visible span and keeps the bars: the one of twelve days ago is out of
    // sight but still counted.
    EXPECT_EQ(f.chGantt->NumeroBarre(), 2);
    // Twelve days, over the limit, so the shifts go off although the chart is still zoomed; the
    // three days of the next zoom bring them back.
    f.chGantt->Zooma(QDateTime(oggi.addDays(-13), QTime(6, 0)), QDateTime(oggi.addDays(-1), QTime(6, 0)));
    EXPECT_FALSE(f.ckVediTurni->isChecked());
    f.chGantt->Zooma(QDateTime(oggi.addDays(-3), QTime(6, 0)), QDateTime(oggi, QTime(6, 0)));
    EXPECT_TRUE(f.ckVediTurni->isChecked());
    // One call goes back to the full span, even after three zooms in a row.
    f.chGantt->AnnullaZoom();
    EXPECT_FALSE(f.chGantt->Zoomato());
    EXPECT_FALSE(f.ckVediTurni->isChecked());
    EXPECT_EQ(f.chGantt->NumeroBandeTurni(), 0);
    EXPECT_EQ(passoOre(), passoIntero);
}
