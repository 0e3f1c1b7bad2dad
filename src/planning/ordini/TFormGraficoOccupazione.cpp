/*
 * Draws one ISO week's availability and load per activity as stacked bars, for operators, machines
 * or both. CaricaSettimana is the centre: the week buttons, the manual and timed refresh and the
 * show event all end there, and it reads the rows, redraws the chart and rebuilds the strip of
 * week numbers. Changing the shown group redraws from the rows already read. Mouse moves over the
 * plot are mapped back to an activity, whose sharing activities are then marked in red. Drawing,
 * highlighting and mouse mapping must agree on one layout: bar index = row * slots + slot.
 */
#include "planning/ordini/TFormGraficoOccupazione.h"
#include "core/grafici/SvuotaGrafico.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "planning/ordini/occupazione.h"
#include "shared_units/KvaDate.h"
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include "core/grafici/EtichetteBarre.h"
#include "core/grid/Formati.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedBarSeries>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

const QString TFormGraficoOccupazione::ServizioCaricaSettimana = QStringLiteral("TFormGraficoOccupazione.CaricaSettimana");

namespace {

struct GocSerie {
    const char* titolo;
    const char* campo;
    QColor colore;
    int gruppo;   // the stack: 0, 1 operators, 2, 3 machines
    bool etichette;
};
// The order matters: insiemi_ uses the same indexes, and the two constants below point at the
// shared-availability entries, 1 and 4. Moving or inserting an entry means changing those
// constants and the count of 6 in disegna.
const GocSerie gocSerie[] = {
    {"Disponibilità Operatori", "disponibilita_settimanale_operatori", QColor(0x2E, 0xFC, 0x8A), 0, false},
    {"Disponibilità Operatori Condivisa", "disponibilita_condivisa_settimanale_operatori", QColor(0xFF, 0xFF, 0x00),
     0, false},
    {"Occupazione Operatori", "occupazione_operatori", QColor(0xFF, 0x00, 0xFF), 1, true},
    {"Disponibilità Risorse", "disponibilita_settimanale_risorse", QColor(0x10, 0xBA, 0x7A), 2, false},
    {"Disponibilità Risorse Condivisa", "disponibilita_condivisa_settimanale_risorse", QColor(0x00, 0xFF, 0xFF), 2,
     false},
    {"Occupazione Risorse", "occupazione_risorse_tecnologiche", QColor(0x00, 0x80, 0xC0), 3, true},
};
constexpr int gocCondivisaOperatori = 1, gocCondivisaRisorse = 4;
const QColor gocRosso(0xFF, 0x00, 0x00);

}  // namespace

TFormGraficoOccupazione::TFormGraficoOccupazione(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormGraficoOccupazione");
    setWindowTitle("Grafico Occupazione");
    auto* centro = new QWidget(this);
    auto* v = new QVBoxLayout(centro);
    barra_ = new QWidget(centro);
    barra_->setObjectName("pnlTop");
    // The strip of weeks is placed by hand at y 60 with height 20, so it ends at 80 and needs this
    // minimum height.
    barra_->setMinimumHeight(86);
    auto* h = new QHBoxLayout;
    btnRefresh = new QPushButton("Refresh", barra_);
    btnRefresh->setObjectName("btnRefresh");
    btnPrecedente = new QPushButton("<", barra_);
    btnPrecedente->setObjectName("btnSettimanaPrecedente");
    btnSuccessiva = new QPushButton(">", barra_);
    btnSuccessiva->setObjectName("btnSettimanaSuccessiva");
    lblIntervallo = new QLabel(barra_);
    lblIntervallo->setObjectName("lblIntervallo");
    lblSettimana = new QLabel(barra_);
    lblSettimana->setObjectName("lblSettimana");
    lblMouse = new QLabel(barra_);
    lblMouse->setObjectName("lblMouse");
    chkRefreshAuto = new QCheckBox("Refresh Auto", barra_);
    chkRefreshAuto->setObjectName("chkRefreshAuto");
    auto* mostra = new QGroupBox("Mostra", barra_);
    mostra->setObjectName("rgMostra");
    auto* hm = new QHBoxLayout(mostra);
    rbOperatori = new QRadioButton("Operatori", mostra);
    rbRisorse = new QRadioButton("Risorse Tecnologiche", mostra);
    rbEntrambi = new QRadioButton("Entrambi", mostra);
    // Checked before the toggled signals are connected, so that no drawing starts while the chart
    // and its labels do not exist yet.
    rbOperatori->setChecked(true);
    for (QRadioButton* r : {rbOperatori, rbRisorse, rbEntrambi}) hm->addWidget(r);
    h->addWidget(btnRefresh);
    h->addWidget(new QLabel("Settimana ", barra_));
    h->addWidget(btnPrecedente);
    h->addWidget(btnSuccessiva);
    h->addWidget(lblIntervallo);
    h->addWidget(lblSettimana);
    h->addWidget(lblMouse, 1);
    h->addWidget(chkRefreshAuto);
    h->addWidget(mostra);
    auto* vb = new QVBoxLayout(barra_);
    vb->setContentsMargins(0, 0, 0, 0);
    vb->addLayout(h);
    // The stretch keeps the controls at the top and leaves the space below them to the week strip.
    vb->addStretch(1);
    v->addWidget(barra_);

    grafico_ = new QChart;
    grafico_->setTitle("Occupazione Settimanale");
    grafico_->legend()->setAlignment(Qt::AlignTop);
    vista_ = new QChartView(grafico_, centro);
    vista_->setObjectName("Chart1");
    vista_->setMouseTracking(true);
    // A scroll area gets its mouse events on the viewport, so the filter goes there; tracking
    // delivers moves with no button pressed.
    vista_->viewport()->installEventFilter(this);
    v->addWidget(vista_, 1);
    // The loads' values over their bars, as "#,##0"; the other slots of an
    // activity hold zeros, which get none.
    etichette_ = new EtichetteBarre(
        grafico_,
        [](QBarSet* insieme, int i) {
            // A bar set does not know its place in the table, so it is found by its title; titles
            // must therefore stay distinct.
            for (const GocSerie& s : gocSerie)
                if (insieme->label() == QString::fromUtf8(s.titolo))
                    return s.etichette && insieme->at(i) != 0
                               ? formati::formattaMaschera(Decimal::fromDouble(insieme->at(i)), "#,##0")
                               : QString();
            return QString();
        },
        this);
    setCentralWidget(centro);
    resize(1200, 700);

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { TickRefreshAuto(); });
    connect(chkRefreshAuto, &QCheckBox::toggled, this, [this](bool on) { on ? timer_->start() : timer_->stop(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(btnPrecedente, &QPushButton::clicked, this, [this] { SettimanaPrecedente(); });
    connect(btnSuccessiva, &QPushButton::clicked, this, [this] { SettimanaSuccessiva(); });
    for (QRadioButton* r : {rbOperatori, rbRisorse, rbEntrambi})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // Switching fires toggled twice, for the button going off and the one going on; only
            // the latter draws.
            if (on) disegna();
        });
}

void TFormGraficoOccupazione::CaricaSettimana(int settimana, int anno) {
    inCaricamento_ = true;
    // The guard clears the flag on every way out, exceptions included; otherwise a failed load
    // would stop the automatic refresh for good.
    const auto fine = qScopeGuard([this] { inCaricamento_ = false; });
    settimana_ = settimana;
    anno_ = anno;
    lblIntervallo->setText(occupazione::EtichettaIntervallo(settimana, anno));
    lblSettimana->setText(occupazione::EtichettaSettimana(settimana, anno));
    righe_ = occupazione::LeggiOccupazione(ConnessionePrincipale(), settimana, anno);
    attivitaEvidenziata_.clear();
    // Draws before the strip is read, so the chart already shows the new week if that second query
    // fails.
    disegna();
    striscia_ = occupazione::SettimaneSimulazione(ConnessionePrincipale());
    disegnaStriscia();
}

void TFormGraficoOccupazione::SettimanaPrecedente() {
    // SettimanaIso is filled year first, whereas CaricaSettimana takes the week first; swapping
    // them would still compile.
    const KvaDate::SettimanaIso s = KvaDate::SettimanaPrecedente({anno_, settimana_});
    CaricaSettimana(s.settimana, s.anno);
}

void TFormGraficoOccupazione::SettimanaSuccessiva() {
    const KvaDate::SettimanaIso s = KvaDate::SettimanaSuccessiva({anno_, settimana_});
    CaricaSettimana(s.settimana, s.anno);
}

void TFormGraficoOccupazione::Refresh() {
    // Without a positive week number there is no week to read again.
    if (settimana_ > 0) CaricaSettimana(settimana_, anno_);
}

void TFormGraficoOccupazione::TickRefreshAuto() {
    // A tick that falls during a load or while the connection is busy is dropped, not queued; the
    // next one comes a second later.
    if (inCaricamento_ || ConnessionePrincipale().impegnataAltrove()) return;
    Refresh();
}

TFormGraficoOccupazione::Mostra TFormGraficoOccupazione::mostra() const {
    return rbRisorse->isChecked() ? RisorseTecnologiche : rbEntrambi->isChecked() ? Entrambi : Operatori;
}

// Checking another button fires its toggled signal, which redraws; choosing the one already
// checked does nothing.
void TFormGraficoOccupazione::ImpostaMostra(Mostra m) {
    (m == Operatori ? rbOperatori : m == RisorseTecnologiche ? rbRisorse : rbEntrambi)->setChecked(true);
}

// Lists the visible stacks in drawing order and returns their number, the slots per activity: 2
// for operators or machines alone, 4 for both. A stack's position in the list is its slot.
int TFormGraficoOccupazione::gruppiVisibili(QList<int>* gruppi) const {
    QList<int> g;
    const Mostra m = mostra();
    if (m != RisorseTecnologiche) g << 0 << 1;
    if (m != Operatori) g << 2 << 3;
    if (gruppi) *gruppi = g;
    return int(g.size());
}

// The stacks stand side by side: each activity has one category slot per
// shown stack, and a series has values only in its own stack's slot.
void TFormGraficoOccupazione::disegna() {
    grafici::svuotaGrafico(grafico_);
    // Hidden series keep a null entry, which the highlighting code tests before using it.
    insiemi_ = QList<QBarSet*>(6, nullptr);
    QList<int> gruppi;
    const int slot = gruppiVisibili(&gruppi);
    serie_ = new QStackedBarSeries(grafico_);
    serie_->setBarWidth(0.4);
    for (int i = 0; i < 6; ++i) {
        // The slot depends on what is shown: with machines alone the list is {2, 3}, so group 3
        // takes slot 1; with both it takes slot 3. A group not in the list gives -1 and is
        // skipped.
        const int posizione = int(gruppi.indexOf(gocSerie[i].gruppo));
        if (posizione < 0) continue;
        auto* insieme = new QBarSet(QString::fromUtf8(gocSerie[i].titolo), serie_);
        insieme->setColor(gocSerie[i].colore);
        insieme->setSelectedColor(gocRosso);
        // Each set gets a value for every slot of every row, zeros included, so that all sets
        // share the same indexes. With 4 slots, row 2 and slot 3 give index 11.
        for (int r = 0; r < righe_.rowCount(); ++r)
            for (int s = 0; s < slot; ++s)
                insieme->append(s == posizione ? righe_.at(r, gocSerie[i].campo).asDecimal().toDouble() : 0.0);
        serie_->append(insieme);
        insiemi_[i] = insieme;
    }
    grafico_->addSeries(serie_);
    auto* asse = new QBarCategoryAxis(grafico_);
    QStringList categorie;
    for (int r = 0; r < righe_.rowCount(); ++r)
        for (int s = 0; s < slot; ++s) {
            // Category names must differ: the activity's name on the load
            // stack, blanks of growing length elsewhere.
            const bool carico = gruppi[s] == 1 || gruppi[s] == 3;
            // With both groups shown a name occurs twice, at slots 1 and 3; one or three
            // zero-width spaces keep the two apart without showing. The blanks count from the bar
            // index: row 1, slot 2 of 4 gives 7 spaces.
            categorie << (carico ? righe_.at(r, "nome_attivita").asString() + QString(s, QChar(0x200B))
                                 : QString(r * slot + s + 1, ' '));
        }
    asse->append(categorie);
    asse->setLabelsAngle(-90);
    grafico_->addAxis(asse, Qt::AlignBottom);
    auto* valori = new QValueAxis(grafico_);
    valori->setLabelFormat("%.0f");
    grafico_->addAxis(valori, Qt::AlignLeft);
    // An axis can be attached only once it and the series belong to the chart, hence the order of
    // these calls.
    serie_->attachAxis(asse);
    serie_->attachAxis(valori);
    etichette_->ImpostaSerie({serie_});
    // The new bar sets have no selection, so the remembered activity is reset too; otherwise the
    // next move over it would be taken as already marked.
    EvidenziaAttivita(-1);
}

QStringList TFormGraficoOccupazione::EtichetteMostrate() const { return etichette_->Testi(); }

void TFormGraficoOccupazione::EvidenziaAttivita(int riga) {
    const QString attivita = riga >= 0 && riga < righe_.rowCount() ? righe_.at(riga, "codice_attivita").asString()
                                                                   : QString();
    // Moves within the same activity stop here, which avoids two queries per mouse event. A
    // negative row goes on, to clear the marks.
    if (riga >= 0 && attivita == attivitaEvidenziata_) return;
    attivitaEvidenziata_ = attivita;
    const int slot = gruppiVisibili();
    for (int i : {gocCondivisaOperatori, gocCondivisaRisorse})
        if (insiemi_[i]) insiemi_[i]->deselectAllBars();
    if (attivita.isEmpty()) return;
    const auto evidenzia = [&](int serie, occupazione::Condivisione tipo) {
        if (!insiemi_[serie]) return;
        const QStringList condivise = occupazione::AttivitaCondivise(ConnessionePrincipale(), attivita, tipo);
        // Selects every slot of a sharing activity; only the slot of the series' own stack has a
        // height, so only that bar turns red.
        for (int r = 0; r < righe_.rowCount(); ++r)
            if (condivise.contains(righe_.at(r, "codice_attivita").asString()))
                for (int s = 0; s < slot; ++s) insiemi_[serie]->selectBar(r * slot + s);
    };
    evidenzia(gocCondivisaRisorse, occupazione::Condivisione::Risorse);
    evidenzia(gocCondivisaOperatori, occupazione::Condivisione::Operatori);
}

bool TFormGraficoOccupazione::BarraEvidenziata(int serie, int riga) const {
    // value() gives null for an index outside the list, so the question can be asked before
    // anything is drawn.
    QBarSet* insieme = insiemi_.value(serie);
    if (!insieme) return false;
    const int slot = gruppiVisibili();
    for (int s = 0; s < slot; ++s)
        if (insieme->isBarSelected(riga * slot + s)) return true;
    return false;
}

void TFormGraficoOccupazione::disegnaStriscia() {
    // The old boxes are deleted first, since each load builds the strip anew and would otherwise
    // stack labels on one another.
    qDeleteAll(caselle_);
    caselle_.clear();
    for (int k = 0; k < striscia_.size(); ++k) {
        auto* casella = new QLabel(QString::number(striscia_[k]), barra_);
        casella->setFrameShape(QFrame::Box);
        casella->setAlignment(Qt::AlignCenter);
        // Boxes are 21 wide at steps of 20, so neighbours share a border line: the fourth, k = 3,
        // starts at x 460. No layout manages them.
        casella->setGeometry(400 + 20 * k, 60, 21, 20);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        casella->show();
        caselle_ << casella;
    }
}

void TFormGraficoOccupazione::showEvent(QShowEvent* evento) {
    TFormKanvatra::showEvent(evento);
    // Each show reads the week again, so a window loaded before it was shown queries twice.
    Refresh();
}

bool TFormGraficoOccupazione::eventFilter(QObject* oggetto, QEvent* evento) {
    // Without rows the upper bound used below would be -1, below the lower one.
    if (oggetto == vista_->viewport() && evento->type() == QEvent::MouseMove && righe_.rowCount() > 0) {
        const QPointF punto = vista_->mapToScene(static_cast<QMouseEvent*>(evento)->position().toPoint());
        // The position goes from viewport to scene to chart, because plotArea and mapToValue work
        // in chart coordinates.
        const QPointF inGrafico = grafico_->mapFromScene(punto);
        if (!grafico_->plotArea().contains(inGrafico)) {
            lblMouse->clear();
            EvidenziaAttivita(-1);
        } else {
            const QPointF valore = grafico_->mapToValue(inGrafico, serie_);
            // Category i is centred on x = i, so rounding gives the bar and dividing by the slots
            // gives the row: with 4 slots, 9.6 becomes 10 and row 2. At the right edge of 3 rows,
            // 11.5 rounds to 12 and gives row 3, which the bound brings back to 2.
            const int riga = qBound(0, int(qRound(valore.x())) / qMax(1, gruppiVisibili()), righe_.rowCount() - 1);
            lblMouse->setText(righe_.at(riga, "nome_attivita").asString() + " / " + QString::number(valore.x(), 'f', 0) +
                              " - " + QString::number(valore.y(), 'f', 0));
            EvidenziaAttivita(riga);
        }
    }
    // The move is passed on to the base class, not consumed here.
    return TFormKanvatra::eventFilter(oggetto, evento);
}
