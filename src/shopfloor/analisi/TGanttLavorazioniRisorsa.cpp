/*
 * Draws work records and suspensions as bars in a graphics scene and turns mouse drags into zooms
 * or selected times. Carica copies the rows and fixes the span of the time axis; disegna then
 * rebuilds the scene from those copies, and a zoom runs it again at another scale. XDi and TempoDi
 * convert between times and scene positions, and both depend on inizioAsse_ and pxOra_, which must
 * be set before anything is placed. Each bar carries its row number as item data, which is how a
 * mouse position leads back to a record.
 */
#include "shopfloor/analisi/TGanttLavorazioniRisorsa.h"
#include <QGraphicsItemGroup>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <cmath>

namespace {

constexpr double GanttSinistra = 90;   // room for the job-order codes
constexpr double GanttAlto = 40;       // room for the title and the axis' caption
constexpr double GanttAsse = 120;      // room under the lines for the slanted times

// Takes transparency, the opposite of alpha: 0.15 gives a colour that is 85% opaque.
QColor ganttTrasparente(QColor c, double trasparenza) {
    c.setAlphaF(1 - trasparenza);
    return c;
}

}  // namespace

TGanttLavorazioniRisorsa::TGanttLavorazioniRisorsa(QWidget* parent)
    : QGraphicsView(parent), scena_(new QGraphicsScene(this)) {
    setObjectName("chGantt");
    setScene(scena_);
    // Tracking makes move events arrive with no button held, which hovering over the bars needs.
    setMouseTracking(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // The rubber band is a child of the viewport, so the positions of mouse events can be used for
    // it unconverted.
    banda_ = new QRubberBand(QRubberBand::Rectangle, viewport());
    banda_->hide();
}

// Hours since the axis start times the pixels per hour, plus the left margin. At 10 pixels per
// hour, a time 3 hours after the start lies at 90 + 30 = 120.
double TGanttLavorazioniRisorsa::XDi(const QDateTime& t) const {
    return GanttSinistra + inizioAsse_.secsTo(t) / 3600.0 * pxOra_;
}

// The inverse of XDi, rounded to the nearest second: at 10 pixels per hour, 120 gives back the
// start plus 10800 seconds.
QDateTime TGanttLavorazioniRisorsa::TempoDi(double x) const {
    return inizioAsse_.addSecs(qint64(std::llround((x - GanttSinistra) / pxOra_ * 3600)));
}

// Adds one background band over the full height of the lines, so altezza_ must be set first. With
// a group, the band belongs to it and is shown or hidden with it; with null it goes straight into
// the scene.
void TGanttLavorazioniRisorsa::banda(const QDateTime& da, const QDateTime& a, QColor colore, double trasparenza,
                                     QGraphicsItemGroup* gruppo) {
    auto* r = new QGraphicsRectItem(XDi(da), GanttAlto, XDi(a) - XDi(da), altezza_);
    r->setPen(Qt::NoPen);
    r->setBrush(ganttTrasparente(colore, trasparenza));
    r->setZValue(-10);
    if (gruppo) gruppo->addToGroup(r);
    else scena_->addItem(r);
}

void TGanttLavorazioniRisorsa::Carica(const RowSet& lavorazioni, const RowSet& sospensioni, const RowSet& calendario,
                                      const RowSet& turni) {
    lavorazioni_ = lavorazioni;
    sospensioni_ = sospensioni;
    calendario_ = calendario;
    turni_ = turni;
    // New rows start without title, zoom or suspensions, while the choice to show the shifts is
    // kept from before.
    titolo_.clear();
    zoomDa_ = zoomA_ = QDateTime();
    vediSospensioni_ = false;
    inizioAsse_ = fineAsse_ = QDateTime();
    // The span comes from the start times alone; end times do not widen it. A single start on
    // Monday at 12:00 gives an axis from Friday 18:00 to Thursday 18:00. Without rows both ends
    // stay invalid.
    QDateTime primo, ultimo;
    for (int i = 0; i < lavorazioni.rowCount(); ++i) {
        const QDateTime t = lavorazioni.at(i, "data_ora_inizio").asDateTime();
        if (!primo.isValid() || t < primo) primo = t;
        if (!ultimo.isValid() || t > ultimo) ultimo = t;
    }
    if (primo.isValid()) {
        inizioAsse_ = primo.addSecs(qint64(-2.75 * 86400));
        fineAsse_ = ultimo.addSecs(qint64(3.25 * 86400));
    }
    disegna();
}

double TGanttLavorazioniRisorsa::larghezzaUtile() const {
    // At least 1400 pixels, so a narrow view scrolls instead of squeezing the bars. A viewport
    // 1600 wide gives 1600 - 90 - 20 = 1490.
    return std::max(1400.0, viewport()->width() - GanttSinistra - 20.0);
}

// The scene is drawn anew at the scale of the span shown: the whole axis, or
// the zoomed times across the view's width.
void TGanttLavorazioniRisorsa::disegna() {
    // Clearing the scene deletes its items, so each stored pointer to them must be dropped here,
    // along with the index of the highlighted bar.
    scena_->clear();
    barre_.clear();
    barreSosp_.clear();
    etichetteTempo_.clear();
    evidenziata_ = -1;
    gruppoTurni_ = gruppoSosp_ = nullptr;
    // With no work records the method ends here and the groups stay null, which is why the methods
    // that use them test for it.
    if (lavorazioni_.isEmpty()) return;
    int linee = 0;
    for (int i = 0; i < lavorazioni_.rowCount(); ++i) linee = std::max(linee, lavorazioni_.at(i, "index").asInteger());
    // The span shown decides the scale: six days, or 144 hours, over 1400 pixels give about 9.7
    // pixels per hour, and a zoom to 14 hours gives 100. The lower limit keeps the scale above
    // zero, as TempoDi divides by it.
    pxOra_ = std::max(1e-3, larghezzaUtile() / (InizioVisibile().secsTo(FineVisibile()) / 3600.0));
    altezza_ = (linee + 1) * altezzaLinea_;

    // The order of these calls is the stacking order. The shift group and the bars have the same Z
    // value, and Qt paints later items over earlier ones, so the bands must be added before the
    // bars.
    bandeCalendario();
    gruppoTurni_->setVisible(vediTurni_);
    asseTempo();
    disegnaBarre();
    gruppoSosp_->setVisible(vediSospensioni_);
    if (!titolo_.isEmpty()) scena_->addSimpleText(titolo_)->setPos(GanttSinistra, 0);
    // The scene covers the whole axis even when zoomed, so the times outside the zoom can still be
    // reached by scrolling.
    scena_->setSceneRect(0, 0, XDi(fineAsse_) + 10, GanttAlto + altezza_ + GanttAsse + 30);
    if (Zoomato()) horizontalScrollBar()->setValue(int(XDi(zoomDa_) - GanttSinistra));
}

// Calendar: working days 06:00 to 05:59:59 alternately, holidays, shifts.
void TGanttLavorazioniRisorsa::bandeCalendario() {
    gruppoTurni_ = new QGraphicsItemGroup;
    scena_->addItem(gruppoTurni_);
    // Counts working days only, so the two shades keep alternating across holidays: if Friday has
    // the first shade, Monday gets the second.
    int lavorativi = 0;
    for (int i = 0; i < calendario_.rowCount(); ++i) {
        const QDate g = calendario_.at(i, "data_di_lavoro").asDate();
        const int categoria = calendario_.at(i, "id_categoria").asInteger();
        const QDateTime da(g, QTime(6, 0)), a(g.addDays(1), QTime(5, 59, 59));
        // Categories above 1 get the holiday band and no shifts. Below, anything other than 1 gets
        // no band.
        if (categoria > 1) {
            banda(da, a, QColor(71, 145, 218), 0.5, nullptr);
            continue;
        }
        if (categoria != 1) continue;
        banda(da, a, lavorativi++ % 2 == 0 ? QColor(236, 245, 255) : QColor(183, 219, 255), 0.6, nullptr);
        for (int t = 0; t < turni_.rowCount(); ++t) {
            const QTime ti = turni_.at(t, "inizio").asTime(), tf = turni_.at(t, "fine").asTime();
            const int id = turni_.at(t, "id_turno_aziendale").asInteger();
            const QColor colore = id == 1 ? QColor(231, 241, 254) : id == 2 ? QColor(135, 189, 250)
                                : id == 3 ? QColor(98, 114, 221) : QColor(Qt::lightGray);
            // A shift whose end is not after its start runs into the next day: 22:00 to 06:00 ends
            // on g plus one.
            banda(QDateTime(g, ti), QDateTime(tf <= ti ? g.addDays(1) : g, tf), colore, 0.8, gruppoTurni_);
        }
    }
}

// The work bars on their lines, with the job order written once per line,
// and the suspensions' thinner bars.
void TGanttLavorazioniRisorsa::disegnaBarre() {
    QSet<int> scritte;
    for (int i = 0; i < lavorazioni_.rowCount(); ++i) {
        const int linea = lavorazioni_.at(i, "index").asInteger();
        const double y = GanttAlto + linea * altezzaLinea_ - altezzaLinea_ / 2;
        const QDateTime da = lavorazioni_.at(i, "data_ora_inizio").asDateTime();
        // A record with no end is given its start as end, and the minimum width of one pixel keeps
        // it visible.
        const QDateTime a =
            lavorazioni_.value(i, "data_ora_fine").isNull() ? da : lavorazioni_.at(i, "data_ora_fine").asDateTime();
        auto* r = scena_->addRect(XDi(da), y, std::max(1.0, XDi(a) - XDi(da)), altezzaLinea_ * 0.7, Qt::NoPen,
                                  ganttTrasparente(ColoreBarra(), 0.15));
        // The row number serves barraIn, which knows a bar by this data. Bars are added in row
        // order, so the same number also indexes barre_.
        r->setData(0, i);
        barre_.push_back(r);
        if (!scritte.contains(linea)) {
            scritte.insert(linea);
            auto* t = scena_->addSimpleText(lavorazioni_.at(i, "codice_commessa").asString());
            t->setPos(2, y);
        }
    }
    // This group is added after the work bars, so suspensions lie on top of them.
    gruppoSosp_ = new QGraphicsItemGroup;
    scena_->addItem(gruppoSosp_);
    for (int i = 0; i < sospensioni_.rowCount(); ++i) {
        const int linea = sospensioni_.at(i, "index").asInteger();
        const double y = GanttAlto + linea * altezzaLinea_ - altezzaLinea_ / 2 + altezzaLinea_ * 0.2;
        const QDateTime da = sospensioni_.at(i, "data_ora_inizio").asDateTime();
        const QDateTime a =
            sospensioni_.value(i, "data_ora_fine").isNull() ? da : sospensioni_.at(i, "data_ora_fine").asDateTime();
        auto* r = new QGraphicsRectItem(XDi(da), y, std::max(1.0, XDi(a) - XDi(da)), altezzaLinea_ * 0.3);
        r->setPen(Qt::NoPen);
        r->setBrush(ganttTrasparente(QColor(91, 173, 255), 0.15));
        r->setData(0, i);
        gruppoSosp_->addToGroup(r);
        barreSosp_.push_back(r);
    }
}

// Dates and times at 45° under the lines, as dense as their size allows.
void TGanttLavorazioniRisorsa::asseTempo() {
    const double yAsse = GanttAlto + altezza_;
    scena_->addLine(GanttSinistra, yAsse, XDi(fineAsse_), yAsse, QPen(Qt::gray));
    // Takes the first step whose labels are at least 40 pixels apart, or 168 hours if none is. At
    // 9.7 pixels per hour, 3 hours give 29 and 6 give 58, so the step is 6.
    int passo = 1;
    for (int ore : {1, 2, 3, 6, 12, 24, 48, 168}) {
        passo = ore;
        if (ore * pxOra_ >= 40) break;
    }
    // The first label is moved forward hour by hour until it is on the axis and at a multiple of
    // the step. With an axis from 18:30 and a step of 6 that is midnight. Steps above 24 are
    // capped here, so they also begin at midnight.
    QDateTime t(inizioAsse_.date(), QTime(inizioAsse_.time().hour(), 0));
    while (t < inizioAsse_ || t.time().hour() % std::min(passo, 24) != 0) t = t.addSecs(3600);
    for (; t <= fineAsse_; t = t.addSecs(qint64(passo) * 3600)) {
        auto* testo = scena_->addSimpleText(t.toString("dd/MM/yyyy hh:mm"));
        testo->setPos(XDi(t), yAsse + 4);
        testo->setRotation(45);
        etichetteTempo_ << testo;
    }
    auto* periodo = scena_->addSimpleText("Periodo");
    periodo->setPos(GanttSinistra + 4, yAsse + GanttAsse);
    auto* commesse = scena_->addSimpleText("Cod.Commessa");
    commesse->setPos(2, GanttAlto - 18);
}

QStringList TGanttLavorazioniRisorsa::EtichetteTempo() const {
    QStringList testi;
    for (const QGraphicsSimpleTextItem* t : etichetteTempo_) testi << t->text();
    return testi;
}

// Accepts the two times in either order and cuts them to the axis. Less than a minute left after
// that, or a span wholly outside the axis, changes nothing and sends no signal.
void TGanttLavorazioniRisorsa::Zooma(const QDateTime& da, const QDateTime& a) {
    if (!inizioAsse_.isValid()) return;
    QDateTime inizio = std::max(std::min(da, a), inizioAsse_), fine = std::min(std::max(da, a), fineAsse_);
    if (inizio.secsTo(fine) < 60) return;
    zoomDa_ = inizio;
    zoomA_ = fine;
    disegna();
    emit zoomCambiato(zoomDa_, zoomA_);
}

void TGanttLavorazioniRisorsa::AnnullaZoom() {
    zoomDa_ = zoomA_ = QDateTime();
    disegna();
    emit zoomCambiato(inizioAsse_, fineAsse_);
}

void TGanttLavorazioniRisorsa::resizeEvent(QResizeEvent* e) {
    QGraphicsView::resizeEvent(e);
    // Redraws only if the new width changes the scale by more than half a pixel per hour. Up to a
    // viewport width of 1510 the useful width stays at 1400, so such resizes rebuild nothing.
    if (!lavorazioni_.isEmpty() && std::abs(larghezzaUtile() / (InizioVisibile().secsTo(FineVisibile()) / 3600.0) - pxOra_) > 0.5)
        disegna();
}

void TGanttLavorazioniRisorsa::ImpostaTitolo(const QString& titolo) {
    // The title is stored because a redraw clears the scene and has to write it again. Carica
    // empties it, so it must be set after the rows are loaded.
    titolo_ = titolo;
    scena_->addSimpleText(titolo)->setPos(GanttSinistra, 0);
}

void TGanttLavorazioniRisorsa::ImpostaVediTurni(bool vedi) {
    // The flag is stored even when no group exists yet, and disegna applies it to the group it
    // builds.
    vediTurni_ = vedi;
    if (gruppoTurni_) gruppoTurni_->setVisible(vedi);
}

void TGanttLavorazioniRisorsa::ImpostaVediSospensioni(bool vedi) {
    vediSospensioni_ = vedi;
    if (gruppoSosp_) gruppoSosp_->setVisible(vedi);
}

int TGanttLavorazioniRisorsa::NumeroBandeTurni() const {
    return gruppoTurni_ && gruppoTurni_->isVisible() ? int(gruppoTurni_->childItems().size()) : 0;
}

QColor TGanttLavorazioniRisorsa::ColoreDi(int indiceBarra) const {
    QColor c = barre_.at(size_t(indiceBarra))->brush().color();
    // The bar's transparency is dropped, so the result can be compared with ColoreBarra and
    // ColoreEvidenziato.
    c.setAlpha(255);
    return c;
}

// Moves the highlight to another bar, giving the previous one its normal colour back. Staying on
// the same bar does nothing, so barraSopra is sent once per change and not at each mouse move. A
// negative index only removes the highlight.
void TGanttLavorazioniRisorsa::Sopra(int indiceBarra) {
    if (indiceBarra == evidenziata_) return;
    if (evidenziata_ >= 0) barre_[size_t(evidenziata_)]->setBrush(ganttTrasparente(ColoreBarra(), 0.15));
    evidenziata_ = indiceBarra;
    if (indiceBarra < 0) return;
    barre_[size_t(indiceBarra)]->setBrush(ColoreEvidenziato());
    emit barraSopra(indiceBarra);
}

int TGanttLavorazioniRisorsa::barraIn(const QPoint& punto, bool* sospensione) const {
    // Qt lists the items topmost first, so where a suspension lies over a work bar the suspension
    // is found. Bands, texts and the groups themselves carry no data and are passed over.
    for (QGraphicsItem* item : items(punto)) {
        const bool sosp = item->parentItem() == gruppoSosp_ && gruppoSosp_;
        if (item->data(0).isValid() && (sosp ? gruppoSosp_->isVisible() : true)) {
            if (sospensione) *sospensione = sosp;
            return item->data(0).toInt();
        }
    }
    return -1;
}

QImage TGanttLavorazioniRisorsa::Immagine(const QSize& dimensione) const {
    QImage immagine(dimensione, QImage::Format_ARGB32);
    immagine.fill(Qt::white);
    QPainter p(&immagine);
    // Renders the whole scene, not just the part in view. Its proportions are kept, so an image of
    // another shape has white margins.
    scena_->render(&p, QRectF(QPointF(0, 0), dimensione), scena_->sceneRect());
    return immagine;
}

void TGanttLavorazioniRisorsa::mousePressEvent(QMouseEvent* e) {
    // Selection mode comes first, so a drag may begin on top of a bar without counting as a click
    // on it. Outside that mode a bar under the pointer takes the press, and a zoom drag starts
    // only on free space.
    if (selezione_ && e->button() == Qt::LeftButton) {
        pressione_ = e->pos();
        trascina_ = true;
        banda_->setGeometry(QRect(pressione_, QSize()));
        banda_->show();
        return;
    }
    bool sosp = false;
    const int barra = barraIn(e->pos(), &sosp);
    if (barra >= 0) {
        if (!sosp) Sopra(barra);
        emit barraCliccata(barra, sosp);
        return;
    }
    if (e->button() == Qt::LeftButton && !lavorazioni_.isEmpty()) {
        pressione_ = e->pos();
        zoomTrascina_ = true;
        banda_->setGeometry(QRect(pressione_, QSize()));
        banda_->show();
        return;
    }
    QGraphicsView::mousePressEvent(e);
}

void TGanttLavorazioniRisorsa::mouseMoveEvent(QMouseEvent* e) {
    if (trascina_ || zoomTrascina_) {
        // Normalizing gives the rectangle a positive size when the drag goes left or up.
        banda_->setGeometry(QRect(pressione_, e->pos()).normalized());
        return;
    }
    bool sosp = false;
    const int barra = barraIn(e->pos(), &sosp);
    // Suspensions do not change the highlight, and neither does free space, so the last work bar
    // stays highlighted after the pointer leaves it.
    if (barra >= 0 && !sosp) Sopra(barra);
    QGraphicsView::mouseMoveEvent(e);
}

void TGanttLavorazioniRisorsa::mouseReleaseEvent(QMouseEvent* e) {
    if (trascina_) {
        trascina_ = false;
        banda_->hide();
        // The times are passed on as pressed and released, so after a leftward drag the first is
        // the later one.
        Trascina(TempoDi(mapToScene(pressione_).x()), TempoDi(mapToScene(e->pos()).x()));
        return;
    }
    if (zoomTrascina_) {
        // Rightwards zooms to the dragged times, leftwards shows the whole axis.
        zoomTrascina_ = false;
        banda_->hide();
        // Measured in view pixels. A movement of up to 4 either way counts as a plain click and
        // leaves the zoom alone; 5 to the right zooms.
        const int dx = e->pos().x() - pressione_.x();
        if (dx > 4) Zooma(TempoDi(mapToScene(pressione_).x()), TempoDi(mapToScene(e->pos()).x()));
        else if (dx < -4) AnnullaZoom();
        return;
    }
    QGraphicsView::mouseReleaseEvent(e);
}
