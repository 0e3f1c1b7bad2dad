/*
 * Shows the order statistics of one customer, or of all when no customer is given, as two bar
 * charts, one of counts and one of amounts, above a read-only grid of the articles ordered. A run
 * reads dates and periodicity from the controls, queries the database, keeps the periods in
 * periodi_, hands the articles to the grid's model and redraws both charts. The charts are drawn
 * from periodi_ alone, so ticking a series on or off needs no new query. Both charts sit in one
 * splitter, which gives its whole width to one of them according to valoreVisualizzato_.
 */
#include "masterdata/clienti/TFrameStatisticheCliente.h"
#include "core/KvaEditData.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QValueAxis>
#include <QVBoxLayout>

namespace statistiche_pagina {

// One series as both charts need it: its label by quantity, its label by value and the colour the
// two share. The labels hold accented characters and are read as UTF-8.
struct SerieGrafico {
    const char* quantita;
    const char* valore;
    const char* colore;
};

// In the order of statistiche::Documenti. A series keeps its colour when
// others are left out.
constexpr std::array<SerieGrafico, statistiche::NumeroDocumenti> Serie{{
    {"N° Offerte", "Val. Offerte", "#4572A7"},
    {"N° Offerte trasf. Ordine", "Val. Offerte Tasf. Ordine", "#AA4643"},
    {"N° Ordini senza Offerta", "Val. Ordini senza Offerta", "#89A54E"},
    {"Totale Ordini", "Val. Ordini", "#80699B"},
}};

// Built once, when the grid is created, so a later change of NDecimali does not reach the column
// already set.
std::vector<ColonnaGriglia> colonneArticoli() {
    ColonnaGriglia valore = colonnaGriglia("valore", "Valore", 100);
    valore.tipo = TipoDato::Decimale;
    valore.formato.valuta = true;   // the data module's FormatoDisplay
    // Without a data module the amounts get 5 decimals.
    valore.formato.decimali = MDPrincipale ? MDPrincipale->NDecimali : 5;
    ColonnaGriglia quantita = colonnaGriglia("quantita", "Quantità", 70);
    quantita.tipo = TipoDato::Decimale;
    return {colonnaGriglia("codice_articolo", "Codice Articolo", 120),
            colonnaGriglia("revisione_articolo", "Rev.", 35),
            colonnaGriglia("descrizione_riga", "Descrizione Articolo", 250),
            colonnaGriglia("codice_unita_misura", "UM", 40),
            quantita,
            valore};
}

// The index k means the same document in num, in val and in Serie, so the three must keep one
// order. Counts become doubles because the bar sets take floating-point values.
double valoreSerie(const statistiche::Periodo& p, size_t k, bool valori) {
    return valori ? p.val[k].toDouble() : double(p.num[k]);
}

}  // namespace statistiche_pagina

// The charts must exist before the closing redraw, which runs with no periods yet: it creates the
// axes and leaves an empty scale from 0 to 1. The parameters are built last but placed first,
// above the splitter.
TFrameStatisticheCliente::TFrameStatisticheCliente(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsStatistiche"));
    auto* divisore = new QSplitter(Qt::Vertical, this);
    divisore->addWidget(creaGrafici());
    divisore->addWidget(creaArticoli());
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(creaParametri());
    layout->addWidget(divisore, 1);
    ridisegnaGrafici();
}

// The members, articoli_ among them, are destroyed before the QWidget base deletes the child
// widgets. The grid is detached here so that it never holds the address of a row set already gone.
TFrameStatisticheCliente::~TFrameStatisticheCliente() {
    gridArticoli->impostaRowSet(nullptr);
}

QWidget* TFrameStatisticheCliente::creaParametri() {
    auto* riquadro = new QWidget(this);
    auto* riga = new QHBoxLayout(riquadro);
    riga->setContentsMargins(0, 0, 0, 0);
    auto etichettato = [&](const QString& testo, QWidget* controllo) {
        auto* etichetta = new QLabel(testo, riquadro);
        etichetta->setBuddy(controllo);
        riga->addWidget(etichetta);
        riga->addWidget(controllo);
    };
    editInizio = new KvaEditData(riquadro);
    editInizio->setObjectName(QStringLiteral("editInizio"));
    editTermine = new KvaEditData(riquadro);
    editTermine->setObjectName(QStringLiteral("editTermine"));
    // Today's date is asked of the connection. The proposed range is the last 180 days: on 30 June
    // of a non-leap year it starts on 1 January.
    const QDate oggi = ConnessionePrincipale().oggi();
    editInizio->impostaData(oggi.addDays(-180));
    editTermine->impostaData(oggi);
    comboPeriodicita = new QComboBox(riquadro);
    comboPeriodicita->setObjectName(QStringLiteral("cbPeriodicita"));
    comboPeriodicita->addItems(statistiche::VociPeriodicita());
    // Filling an empty combo box selects its first entry; -1 undoes that, so no periodicity is set
    // until the user picks one.
    comboPeriodicita->setCurrentIndex(-1);
    etichettato(QStringLiteral("Inizio"), editInizio);
    etichettato(QStringLiteral("Termine"), editTermine);
    etichettato(QStringLiteral("Periodicità"), comboPeriodicita);

    auto pulsante = [&](const char* nome, const char* testo) {
        auto* p = new QPushButton(QString::fromUtf8(testo), riquadro);
        p->setObjectName(QString::fromLatin1(nome));
        riga->addWidget(p);
        return p;
    };
    btnStatisticaCliente = pulsante("btnStatisticaCliente", "Statistica Cliente");
    btnStatisticaGenerale = pulsante("btnStatisticaGenerale", "Statistica Generale");
    btnVisualizzaValore = pulsante("btnVisualizzaValore", "Visualizza Valore");
    riga->addStretch(1);
    connect(btnStatisticaCliente, &QPushButton::clicked, this, &TFrameStatisticheCliente::StatisticaCliente);
    connect(btnStatisticaGenerale, &QPushButton::clicked, this, &TFrameStatisticheCliente::StatisticaGenerale);
    connect(btnVisualizzaValore, &QPushButton::clicked, this, &TFrameStatisticheCliente::VisualizzaValoreQuantita);
    return riquadro;
}

QWidget* TFrameStatisticheCliente::creaGrafici() {
    splitterGrafici = new QSplitter(Qt::Horizontal, this);
    splitterGrafici->setObjectName(QStringLiteral("splitterGrafici"));
    // adattaGrafici hides a chart by giving it size 0, which works only while the panes may
    // collapse.
    splitterGrafici->setChildrenCollapsible(true);
    splitterGrafici->addWidget(creaGrafico(false, vistaQuantita, serieQuantita));
    splitterGrafici->addWidget(creaGrafico(true, vistaValore, serieValore));
    // The filter also sets the first state: nothing calls adattaGrafici during construction, so
    // the first resize is what collapses the value chart.
    splitterGrafici->installEventFilter(this);
    return splitterGrafici;
}

// vista and scelte are the frame's own members, passed by reference and filled here, so one method
// serves both charts.
QWidget* TFrameStatisticheCliente::creaGrafico(bool valori, QChartView*& vista, QList<QCheckBox*>& scelte) {
    auto* riquadro = new QWidget(this);
    auto* colonna = new QVBoxLayout(riquadro);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* grafico = new QChart;
    grafico->setTitle(valori ? QStringLiteral("Grafico per Valore") : QStringLiteral("Grafico per Quantita"));
    grafico->legend()->setAlignment(Qt::AlignBottom);
    vista = new QChartView(grafico, riquadro);
    vista->setObjectName(valori ? QStringLiteral("chartValore") : QStringLiteral("chartQuantita"));
    vista->setRenderHint(QPainter::Antialiasing);
    colonna->addWidget(vista, 1);

    // The legend's check boxes: a series left out is not drawn.
    auto* legenda = new QHBoxLayout;
    for (size_t k = 0; k < statistiche_pagina::Serie.size(); ++k) {
        const auto& s = statistiche_pagina::Serie[k];
        auto* scelta = new QCheckBox(QString::fromUtf8(valori ? s.valore : s.quantita), riquadro);
        scelta->setObjectName(QStringLiteral("%1%2").arg(valori ? "chkSerieValore" : "chkSerieQuantita").arg(k + 1));
        // Ticked before the signal is connected, so that building the legend triggers no redraw.
        scelta->setChecked(true);
        // The view pointer is captured by copy, the list by reference: it is a member that lives
        // as long as the frame, and by the time of a click it holds the boxes added after this
        // one.
        connect(scelta, &QCheckBox::toggled, this,
                [this, vista, valori, &scelte] { ridisegna(vista, valori, scelte); });
        legenda->addWidget(scelta);
        // A box's position in the list is its series' index in Serie; ridisegna relies on it.
        scelte << scelta;
    }
    legenda->addStretch(1);
    colonna->addLayout(legenda);
    return riquadro;
}

QWidget* TFrameStatisticheCliente::creaArticoli() {
    auto* riquadro = new QWidget(this);
    auto* riga = new QHBoxLayout(riquadro);
    riga->setContentsMargins(0, 0, 0, 0);
    gridArticoli = new KvaGriglia(riquadro, QStringLiteral("gridArticoliOrdinati"));
    gridArticoli->impostaRowSet(&articoli_);
    gridArticoli->modello()->impostaColonne(statistiche_pagina::colonneArticoli());
    gridArticoli->modello()->impostaSolaLettura(true);
    navBarArticoli = new TFrameNavBarGriglia(riquadro);
    navBarArticoli->setObjectName(QStringLiteral("navBarArticoliOrdinati"));
    navBarArticoli->ImpostaGriglia(gridArticoli);
    navBarArticoli->ImpostaTitoloStampa(QStringLiteral("Articoli Ordinati"));
    KvaDBUtils::AbilitaModificaGriglia(gridArticoli, false);
    riga->addWidget(gridArticoli, 1);
    riga->addWidget(navBarArticoli);
    return riquadro;
}

QChart* TFrameStatisticheCliente::GraficoValore() const { return vistaValore->chart(); }
QChart* TFrameStatisticheCliente::GraficoQuantita() const { return vistaQuantita->chart(); }

// ---- runs ----------------------------------------------------------------------------------

void TFrameStatisticheCliente::impostaCliente(const QString& codice) {
    // Stored before anything else, so the customer button can run for this code later even when no
    // run starts now.
    cliente_ = codice;
    if (codice.isEmpty()) {
        svuota();
        return;
    }
    const statistiche::Parametri p = parametri(codice);
    if (statistiche::ParametriValidi(p.periodicita, p.inizio, p.termine)) esegui(codice);
}

void TFrameStatisticheCliente::StatisticaCliente() { esegui(cliente_); }

// nullopt means no customer filter. cliente_ is left alone, so the customer button still goes back
// to the customer shown.
void TFrameStatisticheCliente::StatisticaGenerale() { esegui(std::nullopt); }

statistiche::Parametri TFrameStatisticheCliente::parametri(const std::optional<QString>& cliente) const {
    statistiche::Parametri p;
    p.periodicita = statistiche::PeriodicitaDaTesto(comboPeriodicita->currentText());
    p.inizio = editInizio->data();
    p.termine = editTermine->data();
    p.cliente = cliente;
    return p;
}

// The query comes first: if it throws, the periods and articles already shown stay as they were.
// periodi_ must be replaced before the redraw, which reads it. MDPrincipale must exist by now.
void TFrameStatisticheCliente::esegui(const std::optional<QString>& cliente) {
    statistiche::Risultato r = statistiche::Esegui(MDPrincipale->DB2, parametri(cliente));
    periodi_ = std::move(r.periodi);
    gridArticoli->modello()->sostituisci(std::move(r.articoli));
    ridisegnaGrafici();
}

void TFrameStatisticheCliente::svuota() {
    periodi_.clear();
    gridArticoli->modello()->sostituisci(RowSet());
    ridisegnaGrafici();
}

// ---- charts --------------------------------------------------------------------------------

void TFrameStatisticheCliente::ridisegnaGrafici() {
    ridisegna(vistaQuantita, false, serieQuantita);
    ridisegna(vistaValore, true, serieValore);
}

void TFrameStatisticheCliente::ridisegna(QChartView* vista, bool valori, const QList<QCheckBox*>& scelte) {
    QChart* grafico = vista->chart();
    // This also deletes the series and their bar sets, so each redraw builds new ones.
    grafico->removeAllSeries();
    // The axes stay: an axis taken out of a chart and deleted leaves its
    // labels painted behind the new one.
    auto* periodi = qobject_cast<QBarCategoryAxis*>(grafico->axes(Qt::Horizontal).value(0));
    auto* scala = qobject_cast<QValueAxis*>(grafico->axes(Qt::Vertical).value(0));
    // True only on the first draw of a chart. Both axes are added together, so finding the first
    // means the second is there too.
    if (!periodi) {
        periodi = new QBarCategoryAxis(grafico);
        grafico->addAxis(periodi, Qt::AlignBottom);
        scala = new QValueAxis(grafico);
        if (!valori) scala->setLabelFormat(QStringLiteral("%d"));
        grafico->addAxis(scala, Qt::AlignLeft);
    }
    periodi->clear();
    // The axis drops a repeated category while the bars are matched by position, so the period
    // names must be distinct.
    for (const statistiche::Periodo& p : periodi_) periodi->append(p.nomePeriodo);

    auto* serie = new QBarSeries;
    // Highest value among the series drawn; those left out do not count, so the scale fits what is
    // visible. A maximum of 200 gives a scale up to 260; with nothing above zero it ends at 1.
    double massimo = 0;
    for (size_t k = 0; k < statistiche_pagina::Serie.size(); ++k) {
        if (!scelte.value(int(k)) || !scelte[int(k)]->isChecked()) continue;
        const auto& s = statistiche_pagina::Serie[k];
        auto* insieme = new QBarSet(QString::fromUtf8(valori ? s.valore : s.quantita));
        insieme->setColor(QColor(QString::fromLatin1(s.colore)));
        insieme->setLabelColor(Qt::black);
        // Each period adds a value, zero included, because the nth value of a set stands over the
        // nth category.
        for (const statistiche::Periodo& p : periodi_) {
            const double v = statistiche_pagina::valoreSerie(p, k, valori);
            insieme->append(v);
            massimo = std::max(massimo, v);
        }
        serie->append(insieme);
    }
    serie->setLabelsVisible(true);
    serie->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    serie->setLabelsAngle(-90);
    if (valori) serie->setLabelsPrecision(12);   // amounts in full, not in six digits
    // The series has to be in the chart before axes can be attached to it.
    grafico->addSeries(serie);
    serie->attachAxis(periodi);
    serie->attachAxis(scala);
    // Room above the highest bar for its value mark.
    scala->setRange(0, massimo > 0 ? massimo * 1.3 : 1);
}

// ---- "Visualizza Valore" -------------------------------------------------------------------

void TFrameStatisticheCliente::VisualizzaValoreQuantita() {
    // The button names the chart the next click will bring, so its text is the opposite of what is
    // shown. The flag changes first because adattaGrafici reads it.
    valoreVisualizzato_ = !valoreVisualizzato_;
    btnVisualizzaValore->setText(valoreVisualizzato_ ? QStringLiteral("Visualizza Quantita")
                                                     : QStringLiteral("Visualizza Valore"));
    adattaGrafici();
}

void TFrameStatisticheCliente::adattaGrafici() {
    // The chart not shown is collapsed behind the splitter's handle.
    const int larghezza = splitterGrafici->width();
    // With a width of 800 the sizes are 0 and 800 for the value chart, 800 and 0 for the quantity
    // chart.
    if (valoreVisualizzato_)
        splitterGrafici->setSizes({0, larghezza});
    else
        splitterGrafici->setSizes({larghezza, 0});
}

// The filter sees the resize before the splitter does, so the adjustment is queued; done at once,
// it would be overridden by the splitter's own layout.
bool TFrameStatisticheCliente::eventFilter(QObject* oggetto, QEvent* evento) {
    // After the splitter has shared out its new width by itself.
    if (oggetto == splitterGrafici && evento->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &TFrameStatisticheCliente::adattaGrafici, Qt::QueuedConnection);
    // The event is passed on, not consumed, so the splitter still handles its resize.
    return QWidget::eventFilter(oggetto, evento);
}
