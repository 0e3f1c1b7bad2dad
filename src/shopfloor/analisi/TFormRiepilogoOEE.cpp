/*
 * Lets a user pick machines and a date range, computes their OEE per period and shows it as a
 * stacked chart, two drill-down pages and a Pareto chart. The constructor builds the widgets and
 * binds the grids to row sets held as members; ElaboraOEE then refills those row sets and redraws
 * both charts. Both drill-down pages read the same periodi_, so a change to it must refresh two
 * grids. A click on a bar selects the matching period on both pages, and the print hands the last
 * computed tables to the report. The destructor unbinds the grids before the row sets go away.
 */
#include "shopfloor/analisi/TFormRiepilogoOEE.h"
#include "core/grafici/SvuotaGrafico.h"
#include "core/grafici/BarraGrafico.h"
#include "core/KvaEditData.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "shopfloor/analisi/riepilogoOee.h"
#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPercentBarSeries>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedLayout>
#include <QTabWidget>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

namespace oee = riepilogoOee;

namespace {

// A chart view, with its toolbar above, over the panel that reads
// "Elaborazione In Corso..." while the chart is rebuilt.
QWidget* oeePannelloGrafico(QWidget* parent, QChartView*& vista, QLabel*& attesa, BarraGrafico*& barra,
                            QChart* grafico, const QString& nome) {
    // The view, label and toolbar come back through the reference parameters, so the caller's
    // member pointers are set by the time the page is added to its tab.
    auto* pagina = new QWidget(parent);
    auto* colonna = new QVBoxLayout(pagina);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* pannello = new QWidget(pagina);
    auto* pila = new QStackedLayout(pannello);
    // StackAll leaves both widgets shown, one over the other, instead of letting the layout hide
    // all but the current one. mostraAttesa relies on this: it hides the view to uncover the label
    // and never changes the current widget.
    pila->setStackingMode(QStackedLayout::StackAll);
    vista = new QChartView(grafico, pannello);
    vista->setObjectName(nome);
    vista->setRenderHint(QPainter::Antialiasing);
    attesa = new QLabel("Elaborazione In Corso...", pannello);
    attesa->setAlignment(Qt::AlignCenter);
    pila->addWidget(attesa);
    pila->addWidget(vista);
    pila->setCurrentWidget(vista);
    barra = new BarraGrafico(vista, pagina);
    colonna->addWidget(barra);
    colonna->addWidget(pannello, 1);
    return pagina;
}

}  // namespace

// The order matters in places: the panels and detail pages set the member pointers used further
// down, and the signals are connected before the lists are filled.
TFormRiepilogoOEE::TFormRiepilogoOEE(QWidget* owner) : TFormGestione(owner) {
    setObjectName("FormRiepilogoOEE");
    setWindowTitle("Riepilogo OEE");
    for (QAction* a : {actNuovo, actSalva, actElimina, actAnnulla}) a->setVisible(false);

    auto* v = new QVBoxLayout(AreaGestione());
    auto* banda = new QHBoxLayout;
    auto* gbAree = new QGroupBox("Aree", AreaGestione());
    lvReparto = new TcxKvaCustomListView(gbAree);
    lvReparto->setObjectName("lvReparto");
    (new QVBoxLayout(gbAree))->addWidget(lvReparto);
    auto* gbRisorse = new QGroupBox("Risorse", AreaGestione());
    lvRisorse = new TcxKvaCustomListView(gbRisorse);
    lvRisorse->setObjectName("lvRisorse");
    (new QVBoxLayout(gbRisorse))->addWidget(lvRisorse);
    auto* gbPeriodo = new QGroupBox("Periodo di Riferimento", AreaGestione());
    auto* lp = new QVBoxLayout(gbPeriodo);
    editInizio = new KvaEditData(gbPeriodo);
    editInizio->setObjectName("editInizio");
    editTermine = new KvaEditData(gbPeriodo);
    editTermine->setObjectName("editTermine");
    cbPeriodicita = new QComboBox(gbPeriodo);
    cbPeriodicita->setObjectName("cbPeriodicita");
    cbPeriodicita->addItems({"Mesi", "Settimane"});
    lp->addWidget(new QLabel("Inizio", gbPeriodo));
    lp->addWidget(editInizio);
    lp->addWidget(new QLabel("Termine", gbPeriodo));
    lp->addWidget(editTermine);
    lp->addWidget(new QLabel("Periodicità", gbPeriodo));
    lp->addWidget(cbPeriodicita);
    btnElaboraOEE = new QPushButton("Elabora OEE", AreaGestione());
    btnElaboraOEE->setObjectName("btnElabotaOEE");
    banda->addWidget(gbAree, 1);
    banda->addWidget(gbRisorse, 1);
    banda->addWidget(gbPeriodo);
    banda->addWidget(btnElaboraOEE, 0, Qt::AlignBottom);
    v->addLayout(banda);

    pcGrafici = new QTabWidget(AreaGestione());
    pcGrafici->setObjectName("pcGrafici");
    ch1 = new QChart;
    ch1->setObjectName("ch1");
    pcGrafici->addTab(oeePannelloGrafico(pcGrafici, vistaOee, lblAttesaOee, barraOee, ch1, "chvOee"), "Riepilogo Tempistiche");
    // The row sets are passed by reference and stay referenced by lambdas and grids long after the
    // call, so they must be members of the form, not locals.
    pcGrafici->addTab(paginaDettagli("Gruppi", gridPeriodi, gruppi_, gridSospensioni, tipiVisti_, sospensioni_),
                      "Dettagli per Gruppi Sospensioni");
    pcGrafici->addTab(
        paginaDettagli("XEff", gridPeriodiXEff, gruppiXEff_, gridSospensioniXEff, tipiVistiXEff_, sospensioniXEff_),
        "Dettagli per dati di Efficienza");
    ch2 = new QChart;
    ch2->setObjectName("ch2");
    ch2->setTitle("Diagramma di Pareto");
    ch2->legend()->hide();
    pcGrafici->addTab(oeePannelloGrafico(pcGrafici, vistaPareto, lblAttesaPareto, barraPareto, ch2, "chvPareto"),
                      "Diagramma Pareto");
    v->addWidget(pcGrafici, 1);

    connect(btnElaboraOEE, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { ElaboraOEE(); }); });
    connect(lvReparto, &QTreeWidget::itemChanged, this, [this] { eseguiProtetto([this] { FiltraPerArea(); }); });

    Connection& db = ConnessionePrincipale();
    RowSet aree = db.query("SELECT codice_area, nome_area FROM aree");
    // itemChanged is already connected to FiltraPerArea, and adding or ticking items raises it.
    // Blocking the signals keeps the machine query from running during the load, on a half-filled
    // area list.
    lvReparto->blockSignals(true);
    lvReparto->CaricaDaDataSet(aree, 0, 1, "Cod. Area", "Nome Area", "codice_area");
    lvReparto->blockSignals(false);
    RowSet risorse = db.query("SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica FROM risorse_tecnologiche");
    lvRisorse->CaricaDaDataSet(risorse, 0, 1, "Cod. Risorsa Tech.", "Descr. Risorsa Tech.",
                               "codice_risorsa_tecnologica");
    // The form starts with every machine ticked, so a first computation covers them all unless the
    // user narrows the choice.
    lvRisorse->SelezionaTutto();
    const QDate oggi = db.oggi();
    editInizio->impostaData(oggi.addDays(-180));
    editTermine->impostaData(oggi);
    cbPeriodicita->setCurrentIndex(oee::Mesi);
    resize(1200, 800);
}

// The grids are child widgets, destroyed by the base class only after this form's row sets are
// already gone. They are therefore detached here, while the row sets still exist.
TFormRiepilogoOEE::~TFormRiepilogoOEE() {
    // Goes first, so that clearing the row sets below cannot trigger the row-changed lambda, which
    // would refill a suspension grid in the middle of the teardown.
    for (KvaGriglia* g : {gridPeriodi, gridPeriodiXEff}) g->dettaglio()->disconnect(this);
    for (KvaGriglia* g : {gridPeriodi, gridSospensioni, gridPeriodiXEff, gridSospensioniXEff}) {
        // Only the two period grids were given a detail grid; the suspension grids have none,
        // hence the test.
        if (g->dettaglio()) g->dettaglio()->impostaRowSet(nullptr);
        g->impostaRowSet(nullptr);
    }
}

// Builds one three-level page: periods, then the groups of the current period, then the suspension
// types of the current group. It is called twice with different group and suspension tables, while
// the periods are common to both pages. periodi and tipi are outputs; the row sets are kept by
// reference.
QWidget* TFormRiepilogoOEE::paginaDettagli(const QString& nome, KvaGriglia*& periodi, const RowSet& gruppi,
                                           KvaGriglia*& tipi, RowSet& tipiVisti, const RowSet& sospensioni) {
    auto* pagina = new QWidget(this);
    auto* h = new QHBoxLayout(pagina);
    auto* divisore = new QSplitter(Qt::Vertical, pagina);
    const OpzioniColonna due{.formato = {.decimali = 2}};
    const OpzioniColonna tre{.formato = {.decimali = 3}};
    periodi = new KvaGriglia(divisore, "cxGridPeriodi" + nome);
    periodi->modello()->impostaColonne(
        {colonnaGriglia("anno", "Anno", 60), colonnaGriglia("descrizione_periodo", "Descrizione Periodo ", 150),
         colonnaGriglia("indice_oee", "Indice OEE [%]", 90, due),
         colonnaGriglia("quota_di_qualita", "Quota di Qualità", 90, due),
         colonnaGriglia("quota_efficienza", "Quota Efficienza", 90, due),
         colonnaGriglia("grado_disponibilita", "Grado Disponibilita", 90, due)});
    periodi->modello()->impostaSolaLettura(true);
    periodi->impostaRowSet(&periodi_);
    // Supplies the detail rows for a period by filtering gruppi when asked, so it picks up
    // whatever ElaboraOEE last stored there. Year and period are matched together, because a
    // period number alone would mix, say, month 3 of two different years.
    periodi->impostaDettaglio([this, &gruppi](int riga) {
        return oee::righeDi(gruppi, periodi_.at(riga, "anno").asInteger(), periodi_.at(riga, "periodo").asInteger());
    });
    // Read only after impostaDettaglio, since a grid without a detail provider has no detail grid
    // to return.
    KvaGriglia* dettaglio = periodi->dettaglio();
    dettaglio->setObjectName("cxGridGruppi" + nome);
    dettaglio->modello()->impostaColonne(
        {colonnaGriglia("codice", "Codice Gruppo Attività", 150), colonnaGriglia("descrizione", "Descrizione", 180),
         colonnaGriglia("valore", "Valore (Ore)", 90, tre), colonnaGriglia("percentuale", "Percentuale", 90, tre)});
    dettaglio->modello()->impostaSolaLettura(true);
    tipi = new KvaGriglia(divisore, "cxGridSospensioni" + nome);
    tipi->modello()->impostaColonne(
        {colonnaGriglia("anno", "Anno", 60), colonnaGriglia("periodo", "Periodo", 60),
         colonnaGriglia("tipo", "Codice Tipo Sospensione", 120),
         colonnaGriglia("descrizione", "Descrizione Sospensione", 200),
         colonnaGriglia("tempo_sospensione", "Tempo Sospensione (Ore)", 120, tre)});
    tipi->modello()->impostaSolaLettura(true);
    tipi->impostaRowSet(&tipiVisti);
    KvaGriglia* tipiGriglia = tipi;
    // The third level is not a nested detail but a separate grid, refilled each time the current
    // group row changes.
    connect(dettaglio, &KvaGriglia::rigaCorrenteCambiata, this,
            [dettaglio, tipiGriglia, &sospensioni](int riga) {
                const RowSet* g = dettaglio->rowSet();
                // Starts empty but with the right columns. When there is no current group, for
                // example with a row of -1, this empty set still replaces the old rows, so the
                // types of the previous group do not linger.
                RowSet scelti(sospensioni.colonne());
                if (g && riga >= 0 && riga < g->rowCount())
                    scelti = oee::righeDi(sospensioni, g->at(riga, "anno").asInteger(),
                                          g->at(riga, "periodo").asInteger(), g->at(riga, "codice").asString());
                // Replaces the contents of the row set bound to the grid, here tipiVisti; the full
                // sospensioni table is left intact for the next selection.
                tipiGriglia->modello()->sostituisci(std::move(scelti));
            });
    h->addWidget((new TFrameNavBarGriglia(pagina))->ImpostaGriglia(periodi));
    h->addWidget(divisore, 1);
    return pagina;
}

// The periodicity goes back to months on each call. With an empty first parameter the dates and
// the machine list stay as they were; otherwise the two dates are taken over and the list is
// rebuilt with that one machine.
void TFormRiepilogoOEE::ApriConParametri(const ParametriGestione& Parametri) {
    TFormGestione::ApriConParametri(Parametri);
    cbPeriodicita->setCurrentIndex(oee::Mesi);
    const QString codice = Parametri.value(0).toString();
    if (!codice.isEmpty()) {
        editInizio->impostaData(Parametri.value(1).toDate());
        editTermine->impostaData(Parametri.value(2).toDate());
        const QString descrizione = ConnessionePrincipale().scalar<QString>(
            "SELECT descrizione_risorsa_tecnologica FROM risorse_tecnologiche"
            " WHERE codice_risorsa_tecnologica = :c",
            {{"c", codice}});
        lvRisorse->Svuota();
        lvRisorse->AggiungiElemento(codice, descrizione);
        lvRisorse->ImpostaSelezionato(0, true);
        // The constructor had put the list in its all-selected state. ElaboraOEE and the print
        // pass that state on beside the ticked codes, so it is dropped here to make the single
        // ticked code count.
        lvRisorse->AnnullaSelezioneTotale();
    }
    lvReparto->setColumnWidth(0, 120);
    lvReparto->setColumnWidth(1, 170);
    lvRisorse->setColumnWidth(0, 110);
    lvRisorse->setColumnWidth(1, 200);
}

// Reloads the machines for the ticked areas and ticks them all. Any individual choice of machines,
// including the single one set by ApriConParametri, is lost when an area changes.
void TFormRiepilogoOEE::FiltraPerArea() {
    TzMacroQuery q(&ConnessionePrincipale());
    q.setSQL({"SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica FROM risorse_tecnologiche",
              " WHERE %area ORDER BY codice_risorsa_tecnologica"});
    // The condition is built by the area list on the column name it was loaded with, codice_area,
    // and takes the place of %area in the statement.
    q.MacroByName("area").setValore(lvReparto->CondizioneIn());
    lvRisorse->Svuota();
    lvRisorse->CaricaDaQuery(q.Open(), 0, 1);
    lvRisorse->SelezionaTutto();
}

// Switches both charts together, since one computation rebuilds both. View and label are always in
// opposite states.
void TFormRiepilogoOEE::mostraAttesa(bool attesa) {
    for (auto [vista, etichetta] : {std::pair{vistaOee, lblAttesaOee}, std::pair{vistaPareto, lblAttesaPareto}}) {
        vista->setVisible(!attesa);
        etichetta->setVisible(attesa);
    }
}

// Everything shown comes from grafico_ or is read after it has been computed, so calcolaGrafico
// has to stay first.
void TFormRiepilogoOEE::ElaboraOEE() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mostraAttesa(true);
    // Runs on every way out, exceptions included. Without it a failed query would leave the wait
    // cursor on and the charts hidden behind their labels.
    const auto ripristina = qScopeGuard([this] {
        mostraAttesa(false);
        QApplication::restoreOverrideCursor();
    });
    Connection& db = ConnessionePrincipale();
    const QDate inizio = editInizio->data(), fine = editTermine->data();
    const int periodicita = cbPeriodicita->currentIndex();
    lvRisorse->CondizioneIn();   // clears a stale all-selected state before the codes are read
    grafico_ = oee::calcolaGrafico(
        db, oee::risorseSetOee(lvRisorse->ElementiSelezionati(), lvRisorse->TuttiSelezionati()), inizio, fine,
        periodicita);
    periodicitaCalcolo_ = periodicita;
    costruisciGraficoOee();
    ch1->setTitle(oee::titoloGrafico(editInizio->testo(), editTermine->testo(), lvRisorse->ElementiSelezionati()));
    oee::Ripartizioni rip = oee::calcolaRipartizioni(grafico_, oee::nomiGruppi(db));
    gruppi_ = std::move(rip.gruppi);
    gruppiXEff_ = std::move(rip.gruppiXEff);
    // These reads, like leggiPareto below, receive only the connection, with no dates or machines.
    // They must therefore follow calcolaGrafico, which was given the selection, on the same
    // connection.
    sospensioni_ = oee::leggiDettagliSospensioni(db, false);
    sospensioniXEff_ = oee::leggiDettagliSospensioni(db, true);
    // Comes after the group and suspension tables are stored, because refreshing the periods can
    // make the grids ask for detail rows, which are filtered from those tables.
    gridPeriodi->modello()->sostituisci(oee::calcolaPeriodi(grafico_, periodicita));
    // This grid is bound to the same periodi_ that the line above has just replaced, so it only
    // needs a refresh, not a second copy of the data.
    gridPeriodiXEff->modello()->aggiorna();
    pareto_ = oee::leggiPareto(db);
    costruisciPareto();
}

// Builds one bar set per descriptor of serieGrafico() and one bar per row of grafico_. The sets
// hold raw values; the percent series scales each bar to 100 only when drawing.
void TFormRiepilogoOEE::costruisciGraficoOee() {
    grafici::svuotaGrafico(ch1);
    // The list holds plain pointers to the sets of the old chart, so it is emptied along with it
    // and ClickBarra cannot reach a stale one.
    setOee_.clear();
    auto* serie = new QPercentBarSeries;
    QStringList etichette;
    for (int i = 0; i < grafico_.rowCount(); ++i) etichette << grafico_.at(i, "etichetta").asString();
    const auto& descrittori = oee::serieGrafico();
    for (int s = 0; s < descrittori.size(); ++s) {
        auto* set = new QBarSet(descrittori[s].titolo);
        set->setObjectName(descrittori[s].colonna);
        for (int i = 0; i < grafico_.rowCount(); ++i) {
            // A null becomes 0 rather than being skipped. Skipping it would shift the later values
            // of this set one bar to the left, away from their labels and from the other sets.
            const QVariant v = grafico_.value(i, descrittori[s].colonna);
            *set << (v.isNull() ? 0.0 : Campo(v).asFloat());
        }
        // s tells ClickBarra which set was hit and doubles as the index into setOee_, so sets must
        // be appended there in descriptor order.
        connect(set, &QBarSet::clicked, this, [this, s](int indice) { ClickBarra(s, indice); });
        serie->append(set);
        setOee_ << set;
    }
    serie->setLabelsVisible(false);
    // Series and axes have to belong to the chart before attachAxis can link them, hence add first
    // and attach afterwards.
    ch1->addSeries(serie);
    auto* asseX = new QBarCategoryAxis;
    asseX->append(etichette);
    ch1->addAxis(asseX, Qt::AlignBottom);
    serie->attachAxis(asseX);
    auto* asseY = new QValueAxis;
    ch1->addAxis(asseY, Qt::AlignLeft);
    serie->attachAxis(asseY);
}

// Draws the hours per suspension type as bars with their running total as a line, in the row order
// of pareto_. Hours of 5, 3 and 2 give bars of those heights and line points (0, 5), (1, 8) and
// (2, 10).
void TFormRiepilogoOEE::costruisciPareto() {
    grafici::svuotaGrafico(ch2);
    auto* barre = new QBarSeries;
    auto* ore = new QBarSet("Ore");
    auto* cumulata = new QLineSeries;
    QStringList etichette;
    double totale = 0;
    for (int i = 0; i < pareto_.rowCount(); ++i) {
        const double h = pareto_.at(i, "ore").asFloat();
        *ore << h;
        totale += h;
        cumulata->append(i, totale);
        etichette << pareto_.at(i, "descrizione_sospensione").asString();
    }
    barre->append(ore);
    ch2->addSeries(barre);
    ch2->addSeries(cumulata);
    auto* asseX = new QBarCategoryAxis;
    asseX->setTitleText("Tipi di Sospensione");
    asseX->append(etichette);
    asseX->setLabelsAngle(-90);
    auto* asseY = new QValueAxis;
    asseY->setTitleText("Totale Ore per Tipo Sospensione");
    // Bars and line share this axis, so it reaches up to the grand total, 10 in the example above.
    // With no rows or no hours the top is 1, which avoids a range of zero height.
    asseY->setRange(0, totale > 0 ? totale : 1);
    ch2->addAxis(asseX, Qt::AlignBottom);
    ch2->addAxis(asseY, Qt::AlignLeft);
    barre->attachAxis(asseX);
    barre->attachAxis(asseY);
    cumulata->attachAxis(asseX);
    cumulata->attachAxis(asseY);
    // No value means no band is drawn.
    bandaPareto_ = oee::fineBandaPareto(pareto_);
    if (bandaPareto_) {
        // The band runs over n from 0; the category axis counts bars from 0 at n = 1.
        auto* sopra = new QLineSeries;
        // Lower edge of the band; the upper one lies at the total, so the band fills the full
        // height. A band end of 3 puts the right edge at x = 2, the centre of the third bar. The
        // left edge at -1 lies beyond the axis start of -0.5, so the band begins flush with the
        // plot.
        auto* sotto = new QLineSeries;
        *sopra << QPointF(-1, totale) << QPointF(*bandaPareto_ - 1, totale);
        *sotto << QPointF(-1, 0) << QPointF(*bandaPareto_ - 1, 0);
        auto* banda = new QAreaSeries(sopra, sotto);
        banda->setObjectName("bandaPareto");
        QColor colore(98, 114, 221);
        colore.setAlphaF(0.2);
        banda->setBrush(colore);
        banda->setPen(Qt::NoPen);
        ch2->addSeries(banda);
        banda->attachAxis(asseX);
        banda->attachAxis(asseY);
    }
}

// Indices outside the sets, or a negative bar, are ignored. The tooltip text is made from the
// value of the clicked set and the sum of all sets at that bar: values of 6, 1 and 1 give a total
// of 8.
void TFormRiepilogoOEE::ClickBarra(int serie, int indice) {
    if (serie < 0 || serie >= setOee_.size() || indice < 0) return;
    double totale = 0;
    for (QBarSet* s : setOee_) totale += s->at(indice);
    suggerimento_ = oee::suggerimentoBarra(setOee_[serie]->label(), setOee_[serie]->at(indice), totale);
    vistaOee->setToolTip(suggerimento_);
    // The text is stored and set on the view in any case; it pops up at the cursor only if the
    // form is on screen.
    if (isVisible()) QToolTip::showText(QCursor::pos(), suggerimento_, vistaOee);
    // Bar n is taken to be row n of periodi_. Moving the current row here also drives the group
    // and suspension grids below it, on both pages.
    if (indice < periodi_.rowCount()) {
        gridPeriodi->impostaRigaCorrente(indice);
        gridPeriodiXEff->impostaRigaCorrente(indice);
    }
}

// Renders the chart's scene rather than grabbing the widget, so a view on a tab that is not in
// front can be drawn too.
QImage TFormRiepilogoOEE::ImmagineGrafico(QChartView* vista, const QSize& dimensione) const {
    QImage immagine(dimensione, QImage::Format_ARGB32);
    // A new QImage has undefined contents. The fill also gives white margins where the scene,
    // scaled with its proportions kept, does not cover the whole picture.
    immagine.fill(Qt::white);
    QPainter p(&immagine);
    vista->scene()->render(&p, QRectF(QPointF(0, 0), dimensione), vista->sceneRect());
    return immagine;
}

// Prints the tables as the last computation left them; nothing is recomputed here. If the base
// class declines, nothing is prepared.
bool TFormRiepilogoOEE::actStampaExecute() {
    if (!TFormGestione::actStampaExecute()) return false;
    auto png = [](const QImage& immagine) {
        QByteArray dati;
        QBuffer b(&dati);
        b.open(QIODevice::WriteOnly);
        immagine.save(&b, "PNG");
        return dati;
    };
    // The same size as the default picture of ImmagineGrafico, whose rendering keeps the
    // proportions of the scene.
    vistaOee->resize(800, 500);
    vistaPareto->resize(800, 500);
    report_.ImpostaDataset("frxDBDataset1", &periodi_);
    report_.ImpostaDataset("frxDBDataset2", &gruppi_);
    report_.ImpostaDataset("frxDBDataset3", &sospensioni_);
    report_.ImpostaDataset("frxDBDataset4", &grafico_);
    // The report is a member and outlives this call, so its pointers to the row sets are removed
    // on every exit, even when the print throws.
    const auto scollega = qScopeGuard([this] {
        for (const char* d : {"frxDBDataset1", "frxDBDataset2", "frxDBDataset3", "frxDBDataset4"})
            report_.ImpostaDataset(d, nullptr);
    });
    report_.ImpostaVariabile("Risorse", oee::risorseReport(lvRisorse->ElementiSelezionati(), lvRisorse->TuttiSelezionati()));
    report_.ImpostaVariabile("Inizio", editInizio->testo());
    report_.ImpostaVariabile("Fine", editTermine->testo());
    report_.ImpostaVariabile("Periodicita", cbPeriodicita->currentText());
    report_.ImpostaVariabile("GraficoOee", png(ImmagineGrafico(vistaOee)));
    report_.ImpostaVariabile("GraficoPareto", png(ImmagineGrafico(vistaPareto)));
    logoReport::ImpostaVariabileLogo(report_);
    StampaReport(&report_, "riepilogo_OEE.fr3", true, false);
    return true;
}

// Show events come each time the form reappears, but sizing happens only at the first, so a size
// chosen later by the user is kept.
void TFormRiepilogoOEE::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    if (dimensionata_) return;
    // Set before showMaximized, which can itself bring about another show event.
    dimensionata_ = true;
    dimensionaAllaPrimaApertura(0.9);
    showMaximized();
}
