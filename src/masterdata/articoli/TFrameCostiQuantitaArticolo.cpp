/*
 * Shows what an article costs per unit in lots of several sizes, as an editable grid and a line
 * chart drawn from one shared table. A refresh reads the stored quantity breaks, puts the economic
 * lot among them, replaces the table, then computes the costs row by row and redraws the chart.
 * Edits and deletions in the grid go straight to the database, so a flag switches the edit
 * handling off while the code itself changes the table. The owner supplies article code, revision
 * and economic lot through callbacks, which must be set before the first refresh.
 */
#include "masterdata/articoli/TFrameCostiQuantitaArticolo.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormGraphic.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "masterdata/articoli/CostiArticolo.h"
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTreeView>
#include <QValueAxis>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

// The table gets its columns before creaGriglia binds the grid to it, and grid and chart must
// exist before the body layout can place them. The click handlers go through protetto so that a
// database error is reported instead of escaping into Qt's signal dispatch.
TFrameCostiQuantitaArticolo::TFrameCostiQuantitaArticolo(QWidget* parent)
    : QGroupBox(QStringLiteral("Costi Standard Produzione"), parent), tabella_(costiArticolo::tabellaCostiQuantita()) {
    setObjectName(QStringLiteral("gbCostiStandardProduzione"));
    auto* colonna = new QVBoxLayout(this);
    auto* comandi = new QHBoxLayout;
    BtnCaricaQuantita = new QPushButton(QStringLiteral("Refresh Costi"), this);
    BtnCaricaQuantita->setObjectName(QStringLiteral("BtnCaricaQuantita"));
    btnBtnCalcolaCostiPerLotto = new QPushButton(QStringLiteral("Ripristinta Quantita/Markup di Default"), this);
    btnBtnCalcolaCostiPerLotto->setObjectName(QStringLiteral("btnBtnCalcolaCostiPerLotto"));
    edLottoEconomico = new QLineEdit(this);
    edLottoEconomico->setObjectName(QStringLiteral("edLottoEconomico"));
    edLottoEconomico->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* etichetta = new QLabel(QStringLiteral("Lotto Economico"), this);
    etichetta->setBuddy(edLottoEconomico);
    comandi->addWidget(BtnCaricaQuantita);
    comandi->addWidget(btnBtnCalcolaCostiPerLotto);
    comandi->addSpacing(20);
    comandi->addWidget(etichetta);
    comandi->addWidget(edLottoEconomico);
    comandi->addStretch(1);
    colonna->addLayout(comandi);

    creaGriglia();
    creaGrafico();
    auto* corpo = new QHBoxLayout;
    corpo->addWidget(gridCostiXQuantita, 3);
    corpo->addWidget(chartCostiXQuantita, 2);
    colonna->addLayout(corpo, 1);
    setMinimumHeight(260);
    connect(BtnCaricaQuantita, &QPushButton::clicked, this, [this] { protetto([this] { BtnCaricaQuantitaClick(); }); });
    connect(btnBtnCalcolaCostiPerLotto, &QPushButton::clicked, this,
            [this] { protetto([this] { btnBtnCalcolaCostiPerLottoClick(); }); });
}

// Catches any exception type and passes it on unchanged. Without the main module there is nobody
// to report it, so it goes back to the caller.
void TFrameCostiQuantitaArticolo::protetto(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

// The grid is a child widget, destroyed by the base class after tabella_ is already gone.
// Detaching the row set first keeps it from holding a pointer to a dead member.
TFrameCostiQuantitaArticolo::~TFrameCostiQuantitaArticolo() { gridCostiXQuantita->impostaRowSet(nullptr); }

// Binds the grid to tabella_ by address; later loads replace the content through the model, so the
// binding stays. Decimals and mask are read once, here, with 5 decimals and an empty mask when
// there is no main module.
void TFrameCostiQuantitaArticolo::creaGriglia() {
    gridCostiXQuantita = new KvaGriglia(this, QStringLiteral("gridCostiXQuantita"));
    gridCostiXQuantita->impostaRowSet(&tabella_);
    FormatoColonna costo;
    costo.decimali = MDPrincipale ? MDPrincipale->NDecimali : 5;
    costo.maschera = MDPrincipale ? MDPrincipale->FormatoDisplay : QString();
    ColonnaGriglia unitario = colonnaGriglia("costo_unitario", "Costo Unitario", 110, {.formato = costo});
    unitario.stile = QStringLiteral("cxStyleColonnaReadOnly");
    gridCostiXQuantita->modello()->impostaColonne(
        {{.campo = "quantita", .didascalia = "Quantita", .larghezza = 80, .stile = "cxStyleColonnaEditabile"},
         colonnaGriglia("costo_mp", "Costo MP", 110, {.formato = costo}),
         {.campo = "ricarico_materiali", .didascalia = "Markup Materiali", .larghezza = 90},
         colonnaGriglia("costo_mo", "Costo MO + OH", 110, {.formato = costo}),
         {.campo = "ricarico_manodopera", .didascalia = "Markup MO", .larghezza = 80},
         colonnaGriglia("costo_manipolazione", "Costo Montaggio", 110, {.formato = costo}), unitario,
         colonnaGriglia("costo_produzione", "Costo Produzione", 110, {.formato = costo})});
    gridCostiXQuantita->modello()->impostaStileRiga([this](int riga) { return stileRiga(riga); });
    connect(gridCostiXQuantita->modello(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& da, const QModelIndex&) {
                // Changes made by the code must not be stored as if the user had typed them, hence
                // the flag. The row comes from the top left index, so a change spanning several
                // rows stores the first one.
                if (!regoleAttive_ || !da.isValid()) return;
                protetto([this, riga = da.row()] { RigaModificata(riga); });
            });
    gridCostiXQuantita->vista()->installEventFilter(this);
}

void TFrameCostiQuantitaArticolo::creaGrafico() {
    grafico_ = new QChart;
    grafico_->legend()->hide();
    serie_ = new QLineSeries;
    serie_->setPointsVisible(false);
    serie_->setPointLabelsVisible(true);
    serie_->setPointLabelsFormat(QStringLiteral("@yPoint"));
    grafico_->addSeries(serie_);
    auto* asseX = new QCategoryAxis;
    // A category ends at the x of its point, so a label placed on that value stands right below
    // the point.
    asseX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    auto* asseY = new QValueAxis;
    grafico_->addAxis(asseX, Qt::AlignBottom);
    grafico_->addAxis(asseY, Qt::AlignLeft);
    serie_->attachAxis(asseX);
    serie_->attachAxis(asseY);
    chartCostiXQuantita = new QChartView(grafico_, this);
    chartCostiXQuantita->setObjectName(QStringLiteral("chartCostiXQuantita"));
    chartCostiXQuantita->setRenderHint(QPainter::Antialiasing);
    chartCostiXQuantita->setMinimumWidth(260);
}

// Compares the quantity as a decimal with the economic lot, which is asked for again at each call:
// with a lot of 50, the row for 50 gets the warning style and the row for 100 the standard one.
QString TFrameCostiQuantitaArticolo::stileRiga(int riga) const {
    if (riga < 0 || riga >= tabella_.rowCount() || !ospite_.lottoEconomico) return {};
    return tabella_.at(riga, "quantita").asDecimal() == ospite_.lottoEconomico()
               ? QStringLiteral("cxStyleRigaWarning")
               : QStringLiteral("cxStyleRigaStandard");
}

// Swaps in an empty table with the same columns and leaves the stored breaks alone. The chart does
// not follow the table by itself, so it is redrawn here.
void TFrameCostiQuantitaArticolo::Svuota() {
    regoleAttive_ = false;
    gridCostiXQuantita->modello()->sostituisci(costiArticolo::tabellaCostiQuantita());
    regoleAttive_ = true;
    disegnaGrafico();
}

// An article without breaks first gets the defaults written to the database and is then read
// again, so the grid shows what is stored. The economic lot is merged in for display; this method
// does not store it.
void TFrameCostiQuantitaArticolo::BtnCaricaQuantitaClick() {
    Connection& db = ConnessionePrincipale();
    const QString codice = ospite_.codiceArticolo();
    std::vector<costiArticolo::Lotto> lotti = costiArticolo::leggiLotti(db, codice);
    if (lotti.empty()) {
        costiArticolo::ripristinaLottiDefault(db, codice);
        lotti = costiArticolo::leggiLotti(db, codice);
    }
    // The rows are gathered in a local table and swapped in together, so a failure up to that
    // point leaves the old grid as it was.
    RowSet tabella = costiArticolo::tabellaCostiQuantita();
    for (const costiArticolo::Lotto& l : costiArticolo::lottiConLottoEconomico(lotti, ospite_.lottoEconomico()))
        costiArticolo::aggiungiLotto(tabella, l);
    regoleAttive_ = false;
    gridCostiXQuantita->modello()->sostituisci(std::move(tabella));
    regoleAttive_ = true;
    CalcolaCostiPerQuantita();
}

void TFrameCostiQuantitaArticolo::btnBtnCalcolaCostiPerLottoClick() {
    if (Dlg::MessaggioDlg(costiArticolo::TestoRipristinaDefault, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    costiArticolo::ripristinaLottiDefault(ConnessionePrincipale(), ospite_.codiceArticolo());
    BtnCaricaQuantitaClick();
}

// The handling cost is asked for once and applied to each row, while the unit costs depend on the
// row's quantity and are asked for row by row.
void TFrameCostiQuantitaArticolo::CalcolaCostiPerQuantita() {
    Connection& db = ConnessionePrincipale();
    const QString codice = ospite_.codiceArticolo();
    const int revisione = ospite_.revisione();
    regoleAttive_ = false;
    // The chart shows what was computed, also when a row fails.
    struct Fine {
        TFrameCostiQuantitaArticolo* f;
        // Runs on a normal return and also when an exception leaves the method, so the edit rules
        // come back on either way. The grid must be told, because the costs are written straight
        // into the table.
        ~Fine() {
            f->regoleAttive_ = true;
            f->gridCostiXQuantita->modello()->rigaCambiata();
            f->disegnaGrafico();
        }
    } fine{this};
    const Decimal manipolazione = costiArticolo::costoManipolazione(db, codice, revisione);
    for (int r = 0; r < tabella_.rowCount(); ++r) {
        const costiArticolo::CostiUnitari costi =
            costiArticolo::costiPerLotto(db, codice, revisione, tabella_.at(r, "quantita").asDecimal());
        costiArticolo::impostaCosti(tabella_, r, costi, manipolazione);
    }
}

// Stores the quantity and the two markups. The costs and the chart keep their earlier values until
// the next calculation.
void TFrameCostiQuantitaArticolo::RigaModificata(int riga) {
    if (riga < 0 || riga >= tabella_.rowCount()) return;
    costiArticolo::registraLotto(ConnessionePrincipale(), ospite_.codiceArticolo(),
                                 {tabella_.at(riga, "quantita").asDecimal(),
                                  tabella_.at(riga, "ricarico_materiali").asDecimal(),
                                  tabella_.at(riga, "ricarico_manodopera").asDecimal()});
}

// The database goes first: if that delete fails, the exception leaves before the row is taken from
// the grid. A row without a quantity has no break to look up, so it just leaves the grid.
void TFrameCostiQuantitaArticolo::EliminaRiga(int riga) {
    if (riga < 0 || riga >= tabella_.rowCount()) return;
    const Campo quantita = tabella_.at(riga, "quantita");
    if (!quantita.isNull())
        costiArticolo::eliminaLotto(ConnessionePrincipale(), ospite_.codiceArticolo(), quantita.asDecimal());
    regoleAttive_ = false;
    gridCostiXQuantita->modello()->eliminaRiga(riga);
    regoleAttive_ = true;
    disegnaGrafico();
}

void TFrameCostiQuantitaArticolo::disegnaGrafico() {
    const std::vector<PuntoGrafico> punti =
        grafico::PuntiSerie(tabella_, QStringLiteral("quantita"), QStringLiteral("quantita"),
                            QStringLiteral("costo_unitario"), false, false);
    serie_->clear();
    auto* asseX = static_cast<QCategoryAxis*>(grafico_->axes(Qt::Horizontal).value(0));
    auto* asseY = static_cast<QValueAxis*>(grafico_->axes(Qt::Vertical).value(0));
    // The label list is a copy, so removing from the axis inside the loop does not disturb the
    // iteration.
    for (const QString& etichetta : asseX->categoriesLabels()) asseX->remove(etichetta);
    double minY = 0, maxY = 1;
    for (size_t i = 0; i < punti.size(); ++i) {
        serie_->append(punti[i].x, punti[i].y);
        // Two breaks may not share a label: the axis keys its labels by text.
        if (!asseX->categoriesLabels().contains(punti[i].etichetta)) asseX->append(punti[i].etichetta, punti[i].x);
        // The first point replaces the starting values 0 and 1: costs of 0.2 and 0.4 give a
        // maximum of 0.4, not 1.
        minY = i == 0 ? punti[i].y : std::min(minY, punti[i].y);
        maxY = i == 0 ? punti[i].y : std::max(maxY, punti[i].y);
    }
    if (punti.empty()) {
        asseX->setRange(0, 1);
    } else {
        asseX->setStartValue(punti.front().x);
        // A single break at 100 would give a range of no width, so the end is at least one above
        // the start: 100 to 101. Taking the first and last points as ends counts on ascending
        // quantities.
        asseX->setRange(punti.front().x, std::max(punti.back().x, punti.front().x + 1));
    }
    // Leaves a tenth of the spread free above the highest point: costs from 2 to 5 give a margin
    // of 0.3 and an axis from 0 to 5.3. The small minimum keeps the range from collapsing when the
    // costs are all zero.
    const double margine = std::max((maxY - minY) * 0.1, 1e-6);
    asseY->setRange(std::min(0.0, minY), maxY + margine);
}

QList<QPointF> TFrameCostiQuantitaArticolo::PuntiGrafico() const { return serie_->points(); }

QStringList TFrameCostiQuantitaArticolo::EtichetteGrafico() const {
    const auto assi = grafico_->axes(Qt::Horizontal);
    auto* asseX = assi.isEmpty() ? nullptr : qobject_cast<QCategoryAxis*>(assi.first());
    return asseX ? asseX->categoriesLabels() : QStringList();
}

// Returning true ends the key press here, so the view does not handle Delete as well. A negative
// current row is turned away by EliminaRiga.
bool TFrameCostiQuantitaArticolo::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == gridCostiXQuantita->vista() && evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Delete) {
        // An open cell editor has the keys itself: this is the grid's own Delete.
        protetto([this] { EliminaRiga(gridCostiXQuantita->rigaCorrente()); });
        return true;
    }
    return QGroupBox::eventFilter(oggetto, evento);
}
