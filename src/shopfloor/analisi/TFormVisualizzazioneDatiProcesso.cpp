/*
 * Draws the readings of chosen machines as lines over a period set by two date fields. Choosing a
 * class lists its machines, and ticking one creates its series, reads its values and fits the
 * axes. The map serie_, keyed by machine code, records what is drawn and outlives a change of
 * class, so lines from several classes can share the chart. Filtra reads the existing series again
 * for the period now in the fields.
 */
#include "shopfloor/analisi/TFormVisualizzazioneDatiProcesso.h"
#include "core/TMDPrincipale.h"
#include "shopfloor/analisi/datiProcessoPerformance.h"
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPushButton>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace dp = datiProcessoPerformance;

TFormVisualizzazioneDatiProcesso::TFormVisualizzazioneDatiProcesso(QWidget* owner) : TFormGestione(owner) {
    setObjectName("FormVisualizzazioneDatiProcesso");
    setWindowTitle("Visualizzazione Dati Processo");
    for (QAction* a : {actNuovo, actSalva, actElimina, actStampa, actAnnulla}) a->setVisible(false);
    auto* h = new QHBoxLayout(AreaGestione());
    auto* gbRisorse = new QGroupBox("Risorse Tecnologiche", AreaGestione());
    auto* vr = new QVBoxLayout(gbRisorse);
    lcClasse = new QComboBox(gbRisorse);
    lcClasse->setObjectName("lcClasse");
    gridRisorse = new QTreeWidget(gbRisorse);
    gridRisorse->setObjectName("gridRisorse");
    gridRisorse->setHeaderLabels({"Presente", "Risorsa", "Descrizione"});
    gridRisorse->setRootIsDecorated(false);
    vr->addWidget(new QLabel("Scgli Classe Risorse", gbRisorse));
    vr->addWidget(lcClasse);
    vr->addWidget(gridRisorse, 1);
    h->addWidget(gbRisorse);

    auto* destra = new QVBoxLayout;
    auto* filtro = new QHBoxLayout;
    // Both ends come from one reading of the connection's clock, so the proposed period is exactly
    // one hour long.
    const QDateTime adesso = ConnessionePrincipale().adesso();
    editDal = new QDateTimeEdit(adesso.addSecs(-3600), AreaGestione());
    editDal->setObjectName("editDal");
    editAl = new QDateTimeEdit(adesso, AreaGestione());
    editAl->setObjectName("editAl");
    btnFiltra = new QPushButton("Filtra", AreaGestione());
    btnFiltra->setObjectName("btnFIltra");
    filtro->addWidget(new QLabel("Data/Ora dal", AreaGestione()));
    filtro->addWidget(editDal);
    filtro->addWidget(new QLabel("Data/Ora al", AreaGestione()));
    filtro->addWidget(editAl);
    filtro->addWidget(btnFiltra);
    filtro->addStretch(1);
    destra->addLayout(filtro);
    chart_ = new QChart;
    chart_->setTitle("Performance Risorsa Tecnologica");
    chart_->legend()->setVisible(true);
    asseTempo_ = new QDateTimeAxis;
    asseTempo_->setFormat("dd/MM hh:mm");
    asseValori_ = new QValueAxis;
    // The axes join the chart here because a series can be attached only to axes its chart already
    // has.
    chart_->addAxis(asseTempo_, Qt::AlignBottom);
    chart_->addAxis(asseValori_, Qt::AlignLeft);
    auto* vista = new QChartView(chart_, AreaGestione());
    vista->setObjectName("chPerformance");
    vista->setRubberBand(QChartView::RectangleRubberBand);
    destra->addWidget(vista, 1);
    h->addLayout(destra, 1);

    connect(lcClasse, &QComboBox::currentIndexChanged, this,
            [this](int i) { eseguiProtetto([this, i] { ScegliClasse(i); }); });
    // Qt sends itemChanged for changes made by code as well as for clicks. The flag keeps the
    // filling of the list from being taken for ticks, and the column test lets through the check
    // box column alone.
    connect(gridRisorse, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int colonna) {
        if (caricando_ || colonna != 0) return;
        eseguiProtetto([&] { ImpostaPresente(item->text(1), item->checkState(0) == Qt::Checked); });
    });
    connect(btnFiltra, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { Filtra(); }); });

    // The classes are loaded after the signals are connected and before the combo box is filled.
    // The first addItem moves its index from -1 to 0, which calls ScegliClasse(0), and that needs
    // classi_ in place to list the first class's machines.
    classi_ = dp::leggiClassi(ConnessionePrincipale());
    for (int i = 0; i < classi_.rowCount(); ++i)
        lcClasse->addItem(classi_.at(i, "codice_classe_risorsa").asString() + " - " +
                          classi_.at(i, "descrizione_classe_risorsa").asString());
    resize(1200, 700);
}

// Rebuilds the machine list for one class; an index out of range, such as -1, leaves it empty.
// Ticks are set from serie_, so a machine already on the chart appears ticked when its class is
// chosen again.
void TFormVisualizzazioneDatiProcesso::ScegliClasse(int indice) {
    caricando_ = true;
    gridRisorse->clear();
    if (indice >= 0 && indice < classi_.rowCount()) {
        const RowSet r = dp::leggiRisorseClasse(ConnessionePrincipale(), classi_.at(indice, "codice_classe_risorsa").asString());
        for (int i = 0; i < r.rowCount(); ++i) {
            auto* item = new QTreeWidgetItem(gridRisorse);
            const QString codice = r.at(i, "codice_risorsa_tecnologica").asString();
            item->setCheckState(0, serie_.contains(codice) ? Qt::Checked : Qt::Unchecked);
            item->setText(1, codice);
            item->setText(2, r.at(i, "descrizione_risorsa_tecnologica").asString());
        }
    }
    caricando_ = false;
}

void TFormVisualizzazioneDatiProcesso::ImpostaPresente(const QString& risorsa, bool presente) {
    if (!presente) {
        // Taking the entry out of the map gives null for a machine that is not drawn, so unticking
        // it twice does no harm. removeSeries hands ownership back to the caller, hence the
        // delete.
        if (QLineSeries* s = serie_.take(risorsa)) {
            chart_->removeSeries(s);
            delete s;
        }
        return;
    }
    if (serie_.contains(risorsa)) return;
    auto* s = new QLineSeries;
    s->setName(risorsa);
    s->setObjectName(risorsa);
    // The series must be in the chart before it is attached to the axes, otherwise Qt refuses the
    // attachment.
    chart_->addSeries(s);
    s->attachAxis(asseTempo_);
    s->attachAxis(asseValori_);
    // The count already includes the new series, so the first one drawn asks for colour 1.
    s->setColor(dp::coloreSerie(int(chart_->series().size())));
    serie_.insert(risorsa, s);
    caricaSerie(risorsa, s);
    adattaAssi();
}

// Reads one machine's values for the period in the date fields and replaces the points in one
// step. Times become milliseconds since the epoch, the unit a QDateTimeAxis works in. Rows without
// a value are skipped, so the line runs straight between the readings on either side instead of
// dropping to zero.
void TFormVisualizzazioneDatiProcesso::caricaSerie(const QString& risorsa, QLineSeries* serie) {
    const RowSet r = dp::leggiPerformance(ConnessionePrincipale(), risorsa, editDal->dateTime(), editAl->dateTime());
    QList<QPointF> punti;
    for (int i = 0; i < r.rowCount(); ++i)
        if (!r.value(i, "valore").isNull())
            punti << QPointF(double(r.at(i, "data_ora_rilevazione").asDateTime().toMSecsSinceEpoch()),
                             r.at(i, "valore").asFloat());
    serie->replace(punti);
}

void TFormVisualizzazioneDatiProcesso::Filtra() {
    for (auto it = serie_.begin(); it != serie_.end(); ++it) caricaSerie(it.key(), it.value());
    adattaAssi();
}

// Sets the time axis to the date fields and the value axis to the lowest and highest reading of
// the drawn series. Readings of 3 and 7 give 3 to 7; a flat line at 5 gives 5 to 6, so that the
// range has some height; with no readings it is 0 to 1.
void TFormVisualizzazioneDatiProcesso::adattaAssi() {
    asseTempo_->setRange(editDal->dateTime(), editAl->dateTime());
    double minimo = 0, massimo = 1;
    bool primo = true;
    for (QLineSeries* s : serie_)
        for (const QPointF& p : s->points()) {
            minimo = primo ? p.y() : std::min(minimo, p.y());
            massimo = primo ? p.y() : std::max(massimo, p.y());
            primo = false;
        }
    asseValori_->setRange(minimo, massimo > minimo ? massimo : minimo + 1);
}
