#include "shopfloor/analisi/TGanttLavorazioniRisorsa.h"
#include <QGraphicsItemGroup>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QRubberBand>
#include <cmath>

namespace {

constexpr double GanttSinistra = 90;   // room for the job-order codes
constexpr double GanttAlto = 40;       // room for the title and the days

QColor ganttTrasparente(QColor c, double trasparenza) {
    c.setAlphaF(1 - trasparenza);
    return c;
}

}  // namespace

TGanttLavorazioniRisorsa::TGanttLavorazioniRisorsa(QWidget* parent)
    : QGraphicsView(parent), scena_(new QGraphicsScene(this)) {
    setObjectName("chGantt");
    setScene(scena_);
    setMouseTracking(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    banda_ = new QRubberBand(QRubberBand::Rectangle, viewport());
    banda_->hide();
}

double TGanttLavorazioniRisorsa::XDi(const QDateTime& t) const {
    return GanttSinistra + inizioAsse_.secsTo(t) / 3600.0 * pxOra_;
}

QDateTime TGanttLavorazioniRisorsa::TempoDi(double x) const {
    return inizioAsse_.addSecs(qint64(std::llround((x - GanttSinistra) / pxOra_ * 3600)));
}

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
    scena_->clear();
    barre_.clear();
    barreSosp_.clear();
    evidenziata_ = -1;
    gruppoTurni_ = gruppoSosp_ = nullptr;
    if (lavorazioni.isEmpty()) return;
    QDateTime primo, ultimo;
    int linee = 0;
    for (int i = 0; i < lavorazioni.rowCount(); ++i) {
        const QDateTime t = lavorazioni.at(i, "data_ora_inizio").asDateTime();
        if (!primo.isValid() || t < primo) primo = t;
        if (!ultimo.isValid() || t > ultimo) ultimo = t;
        linee = std::max(linee, lavorazioni.at(i, "index").asInteger());
    }
    inizioAsse_ = primo.addSecs(qint64(-2.75 * 86400));
    fineAsse_ = ultimo.addSecs(qint64(3.25 * 86400));
    const double ore = inizioAsse_.secsTo(fineAsse_) / 3600.0;
    pxOra_ = std::max(1.0, 1400.0 / ore);
    altezza_ = (linee + 1) * altezzaLinea_;

    // Calendar: working days 06:00 to 05:59:59 alternately, holidays, shifts.
    gruppoTurni_ = new QGraphicsItemGroup;
    scena_->addItem(gruppoTurni_);
    int lavorativi = 0;
    for (int i = 0; i < calendario.rowCount(); ++i) {
        const QDate g = calendario.at(i, "data_di_lavoro").asDate();
        const int categoria = calendario.at(i, "id_categoria").asInteger();
        const QDateTime da(g, QTime(6, 0)), a(g.addDays(1), QTime(5, 59, 59));
        if (categoria > 1) {
            banda(da, a, QColor(71, 145, 218), 0.5, nullptr);
            continue;
        }
        if (categoria != 1) continue;
        banda(da, a, lavorativi++ % 2 == 0 ? QColor(236, 245, 255) : QColor(183, 219, 255), 0.6, nullptr);
        for (int t = 0; t < turni.rowCount(); ++t) {
            const QTime ti = turni.at(t, "inizio").asTime(), tf = turni.at(t, "fine").asTime();
            const int id = turni.at(t, "id_turno_aziendale").asInteger();
            const QColor colore = id == 1 ? QColor(231, 241, 254) : id == 2 ? QColor(135, 189, 250)
                                : id == 3 ? QColor(98, 114, 221) : QColor(Qt::lightGray);
            banda(QDateTime(g, ti), QDateTime(tf <= ti ? g.addDays(1) : g, tf), colore, 0.8, gruppoTurni_);
        }
    }
    // Days on the axis.
    for (QDate g = inizioAsse_.date(); g <= fineAsse_.date(); g = g.addDays(1)) {
        auto* t = scena_->addSimpleText(g.toString("dd/MM"));
        t->setPos(XDi(QDateTime(g, QTime(0, 0))), GanttAlto - 16);
        t->setRotation(-45);
    }
    // Lines and bars.
    QSet<int> scritte;
    for (int i = 0; i < lavorazioni.rowCount(); ++i) {
        const int linea = lavorazioni.at(i, "index").asInteger();
        const double y = GanttAlto + linea * altezzaLinea_ - altezzaLinea_ / 2;
        const QDateTime da = lavorazioni.at(i, "data_ora_inizio").asDateTime();
        const QDateTime a = lavorazioni.value(i, "data_ora_fine").isNull() ? da : lavorazioni.at(i, "data_ora_fine").asDateTime();
        auto* r = scena_->addRect(XDi(da), y, std::max(1.0, XDi(a) - XDi(da)), altezzaLinea_ * 0.7, Qt::NoPen,
                                  ganttTrasparente(ColoreBarra(), 0.15));
        r->setData(0, i);
        barre_.push_back(r);
        if (!scritte.contains(linea)) {
            scritte.insert(linea);
            auto* t = scena_->addSimpleText(lavorazioni.at(i, "codice_commessa").asString());
            t->setPos(2, y);
        }
    }
    gruppoSosp_ = new QGraphicsItemGroup;
    scena_->addItem(gruppoSosp_);
    for (int i = 0; i < sospensioni.rowCount(); ++i) {
        const int linea = sospensioni.at(i, "index").asInteger();
        const double y = GanttAlto + linea * altezzaLinea_ - altezzaLinea_ / 2 + altezzaLinea_ * 0.2;
        const QDateTime da = sospensioni.at(i, "data_ora_inizio").asDateTime();
        const QDateTime a = sospensioni.value(i, "data_ora_fine").isNull() ? da : sospensioni.at(i, "data_ora_fine").asDateTime();
        auto* r = new QGraphicsRectItem(XDi(da), y, std::max(1.0, XDi(a) - XDi(da)), altezzaLinea_ * 0.3);
        r->setPen(Qt::NoPen);
        r->setBrush(ganttTrasparente(QColor(91, 173, 255), 0.15));
        r->setData(0, i);
        gruppoSosp_->addToGroup(r);
        barreSosp_.push_back(r);
    }
    gruppoSosp_->setVisible(false);
    scena_->setSceneRect(0, 0, XDi(fineAsse_) + 10, GanttAlto + altezza_ + 10);
}

void TGanttLavorazioniRisorsa::ImpostaTitolo(const QString& titolo) {
    auto* t = scena_->addSimpleText(titolo);
    t->setPos(GanttSinistra, 0);
}

void TGanttLavorazioniRisorsa::ImpostaVediTurni(bool vedi) {
    if (gruppoTurni_) gruppoTurni_->setVisible(vedi);
}

void TGanttLavorazioniRisorsa::ImpostaVediSospensioni(bool vedi) {
    if (gruppoSosp_) gruppoSosp_->setVisible(vedi);
}

int TGanttLavorazioniRisorsa::NumeroBandeTurni() const {
    return gruppoTurni_ && gruppoTurni_->isVisible() ? int(gruppoTurni_->childItems().size()) : 0;
}

QColor TGanttLavorazioniRisorsa::ColoreDi(int indiceBarra) const {
    QColor c = barre_.at(size_t(indiceBarra))->brush().color();
    c.setAlpha(255);
    return c;
}

void TGanttLavorazioniRisorsa::Sopra(int indiceBarra) {
    if (indiceBarra == evidenziata_) return;
    if (evidenziata_ >= 0) barre_[size_t(evidenziata_)]->setBrush(ganttTrasparente(ColoreBarra(), 0.15));
    evidenziata_ = indiceBarra;
    if (indiceBarra < 0) return;
    barre_[size_t(indiceBarra)]->setBrush(ColoreEvidenziato());
    emit barraSopra(indiceBarra);
}

int TGanttLavorazioniRisorsa::barraIn(const QPoint& punto, bool* sospensione) const {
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
    scena_->render(&p, QRectF(QPointF(0, 0), dimensione), scena_->sceneRect());
    return immagine;
}

void TGanttLavorazioniRisorsa::mousePressEvent(QMouseEvent* e) {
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
    QGraphicsView::mousePressEvent(e);
}

void TGanttLavorazioniRisorsa::mouseMoveEvent(QMouseEvent* e) {
    if (trascina_) {
        banda_->setGeometry(QRect(pressione_, e->pos()).normalized());
        return;
    }
    bool sosp = false;
    const int barra = barraIn(e->pos(), &sosp);
    if (barra >= 0 && !sosp) Sopra(barra);
    QGraphicsView::mouseMoveEvent(e);
}

void TGanttLavorazioniRisorsa::mouseReleaseEvent(QMouseEvent* e) {
    if (trascina_) {
        trascina_ = false;
        banda_->hide();
        Trascina(TempoDi(mapToScene(pressione_).x()), TempoDi(mapToScene(e->pos()).x()));
        return;
    }
    QGraphicsView::mouseReleaseEvent(e);
}
