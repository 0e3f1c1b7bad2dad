/*
 * Draws the job-order chart in three graphics views (day captions, rows, occupation of one
 * machine) and lets the user drag a ticket's start or end. CaricaDati fills dati_, costruisciRighe
 * derives the visible rows from it, and the scene items read the form's fields when they paint.
 * Mouse events of the chart's viewport go through eventFilter to PremiCella, MuoviSu and
 * RilasciaSu, which share the pressed, hovered and target cells; a completed drag ends in
 * Rilascia, which saves and recounts. Visible rows hold indexes into dati_, so they must be
 * rebuilt whenever it is loaded again.
 */
#include "planning/gantt/TFormGanttCommesse.h"
#include "core/TMDPrincipale.h"
#include <QDateEdit>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionGraphicsItem>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int ganttAltezza = TFormGanttCommesse::AltezzaRiga;
constexpr int ganttGiorno = TFormGanttCommesse::LarghezzaGiorno;
constexpr int ganttEtichette = TFormGanttCommesse::LarghezzaEtichette;
constexpr int ganttLarghezza = ganttEtichette + gantt::GiorniMostrati * ganttGiorno;
// The label columns before the days: caption and width.
constexpr std::pair<const char*, int> ganttColonne[] = {
    {"Bolla di Lavoro", 90}, {"Risorsa", 80}, {"Prodotta", 60}, {"Da produrre", 70}};

// Left edge of a 0-based day column. The column after the last one is a valid argument too: it
// gives the chart's right edge, which disegnaGruppo needs for a bar ending on the last day.
int ganttX(int colonna) { return ganttEtichette + colonna * ganttGiorno; }

QString ganttQuantita(const Decimal& d) { return d.toString(); }

// The day captions over the chart.
class GanttIntestazione : public QGraphicsItem {
public:
    explicit GanttIntestazione(const TFormGanttCommesse* form) : form_(form) {}
    QRectF boundingRect() const override { return {0, 0, double(ganttLarghezza), double(ganttAltezza)}; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->fillRect(boundingRect(), QColor(0xF0, 0xF0, 0xF0));
        p->setPen(Qt::darkGray);
        int x = 0;
        for (const auto& [didascalia, larghezza] : ganttColonne) {
            p->drawText(QRect(x + 2, 0, larghezza - 4, ganttAltezza), Qt::AlignVCenter | Qt::AlignLeft,
                        QString::fromUtf8(didascalia));
            p->drawLine(x + larghezza - 1, 0, x + larghezza - 1, ganttAltezza);
            x += larghezza;
        }
        QFont f = p->font();
        f.setPixelSize(8);
        p->setFont(f);
        for (int k = 0; k < gantt::GiorniMostrati; ++k) {
            const QRect cella(ganttX(k), 0, ganttGiorno, ganttAltezza);
            // The date is taken from the form at paint time, so a new period needs a repaint but
            // no new item.
            p->drawText(cella, Qt::AlignCenter, gantt::letteraGiorno(form_->Dati().giorno(k)));
        }
    }

private:
    const TFormGanttCommesse* form_;
};

// The occupation row of one machine.
class GanttOccupazione : public QGraphicsItem {
public:
    explicit GanttOccupazione(const TFormGanttCommesse* form) : form_(form) {}
    QRectF boundingRect() const override {
        return {0, 0, double(ganttLarghezza), double(TFormGanttCommesse::AltezzaOccupazione)};
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        const int h = TFormGanttCommesse::AltezzaOccupazione;
        p->fillRect(boundingRect(), Qt::white);
        p->setPen(Qt::black);
        p->drawText(QRect(4, 0, ganttEtichette - 8, h), Qt::AlignVCenter | Qt::AlignLeft, form_->RisorsaOccupazione());
        const auto& giorni = form_->Occupazione();
        for (int k = 0; k < int(giorni.size()); ++k) {
            const QRect cella(ganttX(k), 0, ganttGiorno, h);
            const QRect riquadro = cella.adjusted(2, 20, -2, -2);
            p->setPen(QColor(0x00, 0xFF, 0x00));
            p->drawRect(riquadro);
            const int valore = giorni[size_t(k)];
            // A day without tickets keeps just its green frame.
            if (valore == 0) continue;
            // Twenty pixels per ticket, measured up from the frame's bottom and stopped at its
            // top. In a row of height h the frame ends at h - 3, so two tickets fill from h - 43
            // to h - 7 if the frame is tall enough.
            const int alto = std::max(riquadro.top(), riquadro.bottom() - valore * 20);
            // The day is 10 pixels wide: the column keeps one pixel in from the rectangle's sides.
            const QRect colonna(QPoint(riquadro.left() + 1, alto), QPoint(riquadro.right() - 1, cella.bottom() - 6));
            p->fillRect(colonna, gantt::sovraccarico(valore) ? QColor(Qt::red) : QColor(Qt::blue));
        }
    }

private:
    const TFormGanttCommesse* form_;
};

}  // namespace

// The chart: one item for every row, painting only the rows exposed.
class GanttGrafico : public QGraphicsItem {
public:
    explicit GanttGrafico(const TFormGanttCommesse* form) : form_(form) {
        // Without it exposedRect is the whole chart and every row is painted.
        setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    }
    // The rows changed: the scene must learn the new height.
    void righeCambiate() { prepareGeometryChange(); }
    QRectF boundingRect() const override {
        return {0, 0, double(ganttLarghezza), double(form_->righeVista_.size() * ganttAltezza)};
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem* opzione, QWidget*) override {
        const QRectF esposta = opzione->exposedRect;
        // An exposed strip from 2.5 to 4.2 row heights gives rows 2 to 5: floor keeps the row cut
        // at the top, and ceil may add one below the strip but misses none. With no rows ultima is
        // -1 and the loop does not run.
        const int prima = std::max(0, int(std::floor(esposta.top() / ganttAltezza)));
        const int ultima = std::min(int(form_->righeVista_.size()) - 1, int(std::ceil(esposta.bottom() / ganttAltezza)));
        for (int r = prima; r <= ultima; ++r) {
            const auto& riga = form_->righeVista_[size_t(r)];
            // indice has two meanings: a position in ordineCommesse for a group row, a position in
            // righe for a ticket row.
            if (riga.gruppo) disegnaGruppo(p, r, form_->dati_.ordineCommesse[riga.indice]);
            else disegnaBolla(p, r, form_->dati_.righe[size_t(riga.indice)]);
        }
    }

private:
    void disegnaGruppo(QPainter* p, int r, const QString& codice) const {
        const QRect rigaRect(0, r * ganttAltezza, ganttLarghezza, ganttAltezza);
        p->fillRect(rigaRect, QColor(0xE8, 0xE8, 0xE8));
        // form_ is const, so this operator[] returns a copy and inserts nothing for an unknown
        // code; binding it to the reference keeps the copy alive to the end of the method.
        const gantt::TCommessa& c = form_->dati_.commesse[codice];
        if (const auto barra = gantt::colonneCommessa(c, form_->dati_.dal)) {
            // The right edge comes from the column after the last, less 2 pixels. With days 10
            // pixels wide, columns 0 to 2 run from ganttX(0) to ganttX(0) + 28.
            const int x1 = ganttX(barra->first), x2 = ganttX(barra->second + 1) - 2;
            const int y1 = rigaRect.top() + 4, y2 = rigaRect.bottom() - 6;
            p->fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), Qt::blue);
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::blue);
            for (int x : {x1, x2}) {
                // A downward point at each end of the bar. Its tip is 5 pixels under y2, which is
                // 6 above the row's bottom, so it stays inside the row.
                const QPoint punte[] = {{x - 5, y2}, {x + 5, y2}, {x, y2 + 2 + 3}};
                p->drawPolygon(punte, 3);
            }
            p->setBrush(Qt::NoBrush);
        }
        // The points were drawn with no pen, so a pen must be set again or the caption would not
        // show.
        p->setPen(Qt::black);
        p->drawText(rigaRect.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    c.codice + " - " + c.codiceArticolo + " " + c.descrizioneArticolo);
    }

    void disegnaBolla(QPainter* p, int r, const gantt::RigaGantt& b) const {
        const int y = r * ganttAltezza;
        // Rows of the machine shown in the occupation row stand out with red text and a yellow
        // bar, which ties the two views together.
        const bool evidenziata = b.risorsa == form_->risorsaOccupazione_;
        p->fillRect(QRect(0, y, ganttEtichette, ganttAltezza), Qt::white);
        p->setPen(evidenziata ? Qt::red : Qt::black);
        const QString valori[] = {b.codiceBolla, b.risorsa, ganttQuantita(b.prodotta), ganttQuantita(b.daProdurre)};
        int x = 0;
        for (int i = 0; i < 4; ++i) {
            p->drawText(QRect(x + 2, y, ganttColonne[i].second - 4, ganttAltezza), Qt::AlignVCenter | Qt::AlignLeft,
                        valori[i]);
            x += ganttColonne[i].second;
        }
        const auto barra = gantt::colonneBarra(b.inizioBolla, b.fineBolla, form_->dati_.dal);
        // rigaMouse_ counts visible rows, group rows included, so it is compared with r and not
        // with the ticket's index.
        const bool mouseSullaBarra = barra && form_->rigaMouse_ == r && form_->colonnaMouse_ >= barra->first &&
                                     form_->colonnaMouse_ <= barra->second;
        const QColor coloreBarra = mouseSullaBarra || evidenziata ? QColor(0xFF, 0xFF, 0x00) : QColor(0x00, 0xFF, 0x00);
        for (int k = 0; k < gantt::GiorniMostrati; ++k) {
            QRect cella(ganttX(k), y, ganttGiorno, ganttAltezza);
            QColor fondo = gantt::festivo(form_->dati_.giorno(k)) ? QColor(0xFF, 0xEE, 0xFF) : QColor(Qt::white);
            // The pressed cell comes first, then the drop target, then the weekend shading; on the
            // pressed cell red therefore hides the target colour when the pointer returns to it.
            if (form_->rigaPremuta_ == r && form_->colonnaPremuta_ == k) fondo = Qt::red;
            else if (form_->trascinamento_ && form_->rigaPremuta_ == r && form_->colonnaBersaglio_ == k)
                fondo = QColor(0xA6, 0xCA, 0xF0);
            p->fillRect(cella, fondo);
            // Painted over the background, so the cell must be filled first. Only the first and
            // last day are inset by 4 pixels at the side: with 10-pixel days a two-day bar is two
            // joined pieces of 6, and a one-day bar is 2 wide.
            if (barra && k >= barra->first && k <= barra->second)
                p->fillRect(cella.adjusted(k == barra->first ? 4 : 0, 4, k == barra->second ? -4 : 0, -4), coloreBarra);
        }
        p->setPen(QColor(0xE0, 0xE0, 0xE0));
        p->drawLine(0, y + ganttAltezza - 1, ganttLarghezza, y + ganttAltezza - 1);
    }

    const TFormGanttCommesse* form_;
};

TFormGanttCommesse::TFormGanttCommesse(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormGanttCommesse");
    setWindowTitle("Andamento Pianificazione Commesse");
    // Closing deletes the form, so it must be created with new, and a pointer kept by a caller is
    // dangling after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* centro = new QWidget(this);
    setCentralWidget(centro);
    auto* layout = new QVBoxLayout(centro);
    auto* barra = new QHBoxLayout;
    auto* etichetta = new QLabel("Periodo dal", centro);
    editPeriodoDal = new QDateEdit(ConnessionePrincipale().oggi(), centro);
    editPeriodoDal->setObjectName("editPeriodoDal");
    editPeriodoDal->setCalendarPopup(true);
    etichetta->setBuddy(editPeriodoDal);
    btnRicalcolaOccupazione = new QPushButton("Ricalcola Occupazione", centro);
    btnRicalcolaOccupazione->setObjectName("btnRicalcolaOccupazione");
    barra->addWidget(etichetta);
    barra->addWidget(editPeriodoDal);
    barra->addWidget(btnRicalcolaOccupazione);
    barra->addStretch(1);
    layout->addLayout(barra);

    // The scene pointer is taken by reference, so each call sets the matching member as well as
    // returning the view.
    auto vista = [&](QGraphicsScene*& scena, const char* nome) {
        scena = new QGraphicsScene(this);
        // Each scene holds a single item, so an index for finding items would only add upkeep.
        scena->setItemIndexMethod(QGraphicsScene::NoIndex);
        auto* v = new QGraphicsView(scena, centro);
        v->setObjectName(nome);
        v->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        v->setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
        return v;
    };
    vistaIntestazione = vista(scenaIntestazione_, "gridIntestazione");
    vistaGrafico = vista(scenaGrafico_, "gridGrafico");
    vistaOccupazione = vista(scenaOccupazione_, "gridOccupazione");
    // Hidden, but still used: the chart's horizontal bar sets their values to keep the days lined
    // up.
    for (QGraphicsView* v : {vistaIntestazione, vistaOccupazione}) v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vistaIntestazione->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vistaIntestazione->setFixedHeight(ganttAltezza + 2);
    vistaOccupazione->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vistaOccupazione->setMinimumHeight(AltezzaOccupazione + 4);
    // Without tracking, moves arrive only while a button is held, and the bar under the pointer
    // would not light up.
    vistaGrafico->viewport()->setMouseTracking(true);
    // The view's mouse events are delivered to its viewport, so the filter is installed there and
    // eventFilter compares against the same object.
    vistaGrafico->viewport()->installEventFilter(this);
    scenaIntestazione_->addItem(new GanttIntestazione(this));
    grafico_ = new GanttGrafico(this);
    scenaGrafico_->addItem(grafico_);
    scenaOccupazione_->addItem(new GanttOccupazione(this));
    // Scrolling the chart sideways scrolls the captions and the occupation row.
    connect(vistaGrafico->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int x) {
        vistaIntestazione->horizontalScrollBar()->setValue(x);
        vistaOccupazione->horizontalScrollBar()->setValue(x);
    });

    auto* divisore = new QSplitter(Qt::Vertical, centro);
    auto* sopra = new QWidget(divisore);
    auto* layoutSopra = new QVBoxLayout(sopra);
    layoutSopra->setContentsMargins(0, 0, 0, 0);
    layoutSopra->setSpacing(0);
    layoutSopra->addWidget(vistaIntestazione);
    layoutSopra->addWidget(vistaGrafico, 1);
    divisore->addWidget(sopra);
    divisore->addWidget(vistaOccupazione);
    divisore->setStretchFactor(0, 1);
    layout->addWidget(divisore, 1);

    // Gives the occupation row its 60 empty frames even before the first load.
    occupazione_.assign(gantt::GiorniMostrati, 0);
    connect(editPeriodoDal, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // Before the first load a new date is only kept in the editor; showEvent reads it from
        // there.
        if (caricato_) CaricaDati(d);
    });
    connect(btnRicalcolaOccupazione, &QPushButton::clicked, this, [this] { RicalcolaOccupazione(); });
    resize(ganttLarghezza + 60, 640);
}

TFormGanttCommesse::~TFormGanttCommesse() = default;

void TFormGanttCommesse::showEvent(QShowEvent* evento) {
    TFormKanvatra::showEvent(evento);
    if (caricato_) return;
    // Set before the read, so a load that throws is not repeated at every show; a change of date
    // can still start a new one.
    caricato_ = true;
    CaricaDati(editPeriodoDal->date());
}

void TFormGanttCommesse::CaricaDati(const QDate& dal) {
    // A caller may load a period before the window is shown; showEvent then leaves that chart in
    // place.
    caricato_ = true;
    // If the query throws, nothing has been assigned yet and the previous chart stays complete.
    dati_ = gantt::carica(MDPrincipale->DB2, dal);
    if (editPeriodoDal->date() != dal) {
        // Without the blocker setDate would emit dateChanged, and the handler would load the same
        // period a second time.
        const QSignalBlocker blocco(editPeriodoDal);
        editPeriodoDal->setDate(dal);
    }
    costruisciRighe();
    // "SELECT" stands for no machine chosen; RicalcolaOccupazione tests for this same text.
    risorsaOccupazione_ = QStringLiteral("SELECT");
    occupazione_.assign(gantt::GiorniMostrati, 0);
    // These cells refer to the old rows; kept, they could mark or drop on a different ticket of
    // the new chart.
    rigaPremuta_ = colonnaPremuta_ = rigaMouse_ = colonnaMouse_ = colonnaBersaglio_ = -1;
    trascinamento_ = false;
    aggiornaScene();
}

// Each job order gives a group row followed by its tickets. With tickets 0 and 1 in the first and
// 2 in the second, the rows are group 0, ticket 0, ticket 1, group 1, ticket 2. Collecting the
// ticket indexes by code first avoids a scan of all tickets for each job order.
void TFormGanttCommesse::costruisciRighe() {
    QHash<QString, std::vector<int>> bollePerCommessa;
    for (int i = 0; i < int(dati_.righe.size()); ++i) bollePerCommessa[dati_.righe[size_t(i)].codiceCommessa].push_back(i);
    righeVista_.clear();
    righeVista_.reserve(dati_.righe.size() + size_t(dati_.ordineCommesse.size()));
    for (int c = 0; c < dati_.ordineCommesse.size(); ++c) {
        righeVista_.push_back({true, c});
        for (int i : bollePerCommessa.value(dati_.ordineCommesse[c])) righeVista_.push_back({false, i});
    }
}

void TFormGanttCommesse::aggiornaScene() {
    grafico_->righeCambiate();
    // The scene rectangle sets the scroll range, so it is taken again from the item's height,
    // which follows the number of rows.
    scenaGrafico_->setSceneRect(grafico_->boundingRect());
    scenaIntestazione_->setSceneRect(0, 0, ganttLarghezza, ganttAltezza);
    scenaOccupazione_->setSceneRect(0, 0, ganttLarghezza, AltezzaOccupazione);
    for (QGraphicsScene* s : {scenaIntestazione_, scenaGrafico_, scenaOccupazione_}) s->update();
}

// Returns a visible row, the numbering PremiCella and the other mouse methods expect, or -1 when
// no ticket row has the code.
int TFormGanttCommesse::RigaVistaDiBolla(const QString& codiceBolla) const {
    for (int r = 0; r < int(righeVista_.size()); ++r)
        if (!righeVista_[size_t(r)].gruppo && dati_.righe[size_t(righeVista_[size_t(r)].indice)].codiceBolla == codiceBolla)
            return r;
    return -1;
}

// Over the labels only the column is -1 and the row stays valid, so a press there can still choose
// a machine. Below the last row or right of the last day both are -1. With 10-pixel days, a point
// 25 pixels into the day area is in column 2.
std::pair<int, int> TFormGanttCommesse::cellaDa(const QPoint& puntoViewport) const {
    const QPointF p = vistaGrafico->mapToScene(puntoViewport);
    // Negative values are tested first because integer conversion and division round towards zero:
    // a point just above the chart would otherwise count as row 0.
    const int riga = p.y() < 0 ? -1 : int(p.y()) / ganttAltezza;
    const int colonna = p.x() < ganttEtichette ? -1 : (int(p.x()) - ganttEtichette) / ganttGiorno;
    if (riga >= int(righeVista_.size()) || colonna >= gantt::GiorniMostrati) return {-1, -1};
    return {riga, colonna};
}

// Left presses, left releases and all moves are consumed here, so the view does not handle them
// itself; other buttons and events go on to the base class.
bool TFormGanttCommesse::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto != vistaGrafico->viewport()) return TFormKanvatra::eventFilter(oggetto, evento);
    switch (evento->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(evento);
        if (m->button() != Qt::LeftButton) break;
        const auto [riga, colonna] = cellaDa(m->position().toPoint());
        PremiCella(riga, colonna);
        return true;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(evento);
        const auto [riga, colonna] = cellaDa(m->position().toPoint());
        MuoviSu(riga, colonna, m->buttons() & Qt::LeftButton);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(evento);
        if (m->button() != Qt::LeftButton) break;
        const auto [riga, colonna] = cellaDa(m->position().toPoint());
        RilasciaSu(riga, colonna);
        return true;
    }
    default:
        break;
    }
    return TFormKanvatra::eventFilter(oggetto, evento);
}

void TFormGanttCommesse::PremiCella(int rigaVista, int colonna) {
    rigaPremuta_ = rigaVista;
    colonnaPremuta_ = colonna;
    trascinamento_ = false;
    // Stays Fuori for a group row or a press on the labels, where there is no bar end to take hold
    // of.
    modo_ = gantt::Modo::Fuori;
    if (rigaVista >= 0 && rigaVista < int(righeVista_.size()) && !righeVista_[size_t(rigaVista)].gruppo) {
        const gantt::RigaGantt& b = dati_.righe[size_t(righeVista_[size_t(rigaVista)].indice)];
        // The mode is fixed at the press from the dates as they are then, and the later moves do
        // not change it.
        if (colonna >= 0) modo_ = gantt::modoTrascinamento(dati_.giorno(colonna), b.inizioBolla, b.fineBolla, colonna == 0);
        // Pressing a ticket also picks its machine for the occupation row; the count is skipped
        // when that machine is already shown.
        if (b.risorsa != risorsaOccupazione_) CalcolaOccupazioneRisorsa(b.risorsa);
    }
    scenaGrafico_->update();
}

void TFormGanttCommesse::MuoviSu(int rigaVista, int colonna, bool premuto) {
    if (rigaVista != rigaMouse_ || colonna != colonnaMouse_) {
        rigaMouse_ = rigaVista;
        colonnaMouse_ = colonna;
        setWindowTitle(QStringLiteral("Column: %1 Record: %2").arg(colonna).arg(rigaVista));
    }
    if (premuto && rigaPremuta_ >= 0) {
        // A drag starts once the pointer leaves the pressed cell, so a plain click saves nothing.
        // Once started it lasts until the release, even if the pointer comes back.
        const bool altraCella = rigaVista != rigaPremuta_ || colonna != colonnaPremuta_;
        if (!trascinamento_ && altraCella) {
            trascinamento_ = true;
            setWindowTitle("Dragging!");
        }
        // Only the cells of the dragged row accept the drop.
        colonnaBersaglio_ = trascinamento_ && rigaVista == rigaPremuta_ ? colonna : -1;
    }
    scenaGrafico_->update();
}

void TFormGanttCommesse::RilasciaSu(int rigaVista, int colonna) {
    // Worked out before the fields below are cleared, since it depends on them. The release must
    // be on a day of the row where the drag began; anywhere else it cancels the drag.
    const bool rilascio = trascinamento_ && rigaVista == rigaPremuta_ && colonna >= 0 && rigaVista >= 0 &&
                          !righeVista_[size_t(rigaVista)].gruppo;
    const gantt::Modo modo = modo_;
    // The drag is closed before anything is saved, so an exception from Rilascia leaves no pressed
    // or target cell behind.
    trascinamento_ = false;
    colonnaBersaglio_ = -1;
    rigaPremuta_ = colonnaPremuta_ = -1;
    scenaGrafico_->update();
    if (rilascio) Rilascia(righeVista_[size_t(rigaVista)].indice, modo, dati_.giorno(colonna));
}

void TFormGanttCommesse::Rilascia(int rigaBolla, gantt::Modo modo, const QDate& d) {
    if (rigaBolla < 0 || rigaBolla >= int(dati_.righe.size())) return;
    const gantt::RigaGantt& b = dati_.righe[size_t(rigaBolla)];
    setWindowTitle(b.codiceCommessa + " " + b.codiceBolla);
    const QString risorsa = b.risorsa;
    // If this throws, the recount and redraw below are skipped; dati_ already holds its earlier
    // dates again, and the occupation still matches them.
    gantt::rilascia(MDPrincipale->DB2, dati_, rigaBolla, modo, d);
    // The moved bar covers other days, so the count is taken again even when the machine was
    // already the one shown.
    CalcolaOccupazioneRisorsa(risorsa);
    aggiornaScene();
}

void TFormGanttCommesse::CalcolaOccupazioneRisorsa(const QString& risorsa) {
    risorsaOccupazione_ = risorsa;
    occupazione_ = gantt::occupazioneRisorsa(dati_, risorsa);
    scenaOccupazione_->update();
    // The chart is repainted too, because the highlighted rows depend on the machine just chosen.
    scenaGrafico_->update();
}

void TFormGanttCommesse::RicalcolaOccupazione() {
    // The placeholder is passed as an empty code, which counts zero on every day; the next line
    // puts it back, so the row shows "SELECT" again.
    CalcolaOccupazioneRisorsa(risorsaOccupazione_ == QLatin1String("SELECT") ? QString() : risorsaOccupazione_);
    if (risorsaOccupazione_.isEmpty()) risorsaOccupazione_ = QStringLiteral("SELECT");
}
