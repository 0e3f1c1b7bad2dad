/*
 * Paints a month calendar whose day cells show available and occupied hours as two bars and a
 * number. Callers store seconds per day of the month, each change repaints the cells, and
 * paintCell asks two free functions for the background and the bar geometry before drawing. The
 * look also depends on keyboard focus, so a focus change across the widget's border triggers a
 * repaint too.
 */
#include "planning/scheduling/TNewKvaCalendar.h"
#include "core/Stili.h"
#include <QApplication>
#include <QPainter>
#include <cmath>

// Seconds are cut to whole hours first, so 28799 s counts as 7. The availability colour runs from
// (255, 240, 0) at 0 hours to (0, 130, 0) at 24; the clamps hold it valid beyond that.
DisegnoGiornoCalendario disegnoGiornoCalendario(const QRect& cella, int secondiDisponibili, int secondiOccupati) {
    DisegnoGiornoCalendario d;
    d.oreDisponibili = secondiDisponibili / 3600;
    d.oreOccupate = secondiOccupati / 3600;
    const double g = (24.0 - d.oreDisponibili) / 24.0;
    d.coloreDisponibilita = QColor(std::clamp(int(g * 255), 0, 255), std::clamp(int(g * 110) + 130, 0, 255), 0);
    const int fondo = cella.top() + cella.height() - 1;
    const int utile = cella.height() - 2;
    const int meta = cella.width() / 2;
    // Bars grow up from the cell's bottom, 24 hours filling the usable height: in a cell 50 pixels
    // high, 8 hours give 48 * 8 / 24 = 16 pixels. More than 24 hours is capped.
    const int hDisp = std::min(int(std::lround(utile * d.oreDisponibili / 24.0)), utile);
    const int hOcc = std::min(int(std::lround(utile * d.oreOccupate / 24.0)), utile);
    d.barraDisponibilita = QRect(QPoint(cella.left() + meta + 1, fondo - hDisp), QPoint(cella.right() - 1, fondo - 1));
    d.barraOccupazione = QRect(QPoint(cella.left() + 1, fondo - hOcc), QPoint(cella.right() - meta - 1, fondo - 1));
    if (hDisp == 0) d.barraDisponibilita.setHeight(0);
    if (hOcc == 0) d.barraOccupazione.setHeight(0);
    d.coloreOccupazione = d.oreDisponibili < d.oreOccupate ? QColor(0xFF, 0, 0) : QColor(0, 0, 0xFF);
    return d;
}

// Only a day of the shown month in a focused calendar keeps the standard cell painting. Without
// focus the day number is centred on white; days of other months are left blank.
SfondoGiornoCalendario sfondoGiornoCalendario(bool fuoco, bool delMese, int giorno) {
    SfondoGiornoCalendario s;
    s.bianco = !fuoco || !delMese;
    if (!fuoco && delMese) s.numeroCentrato = QString::number(giorno);
    return s;
}

TNewKvaCalendar::TNewKvaCalendar(QWidget* parent) : TKvaCalendar(parent) {
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // The cells look otherwise with and without the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* prima, QWidget* dopo) {
        const auto mio = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
        // Focus moving between the calendar's own child widgets changes nothing in the look, so it
        // causes no repaint.
        if (mio(prima) != mio(dopo)) updateCells();
    });
}

void TNewKvaCalendar::ImpostaSecondi(int giorno, int disponibili, int occupati) {
    // The day number is used directly as the index, so anything outside 1 to 31 is ignored here
    // and read back as 0 by the getters.
    if (giorno < 1 || giorno > 31) return;
    disponibili_[size_t(giorno)] = disponibili;
    occupati_[size_t(giorno)] = occupati;
    updateCells();
}

int TNewKvaCalendar::SecondiDisponibili(int giorno) const {
    return giorno >= 1 && giorno <= 31 ? disponibili_[size_t(giorno)] : 0;
}

int TNewKvaCalendar::SecondiOccupati(int giorno) const {
    return giorno >= 1 && giorno <= 31 ? occupati_[size_t(giorno)] : 0;
}

void TNewKvaCalendar::Azzera() {
    disponibili_.fill(0);
    occupati_.fill(0);
    updateCells();
}

bool TNewKvaCalendar::HaFuoco() const {
    const QWidget* fuoco = QApplication::focusWidget();
    // The focus may sit on an inner child of the calendar, so descendants count as well.
    return fuoco && (fuoco == this || isAncestorOf(fuoco));
}

void TNewKvaCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    const bool delMese = date.month() == monthShown() && date.year() == yearShown();
    const SfondoGiornoCalendario sfondo = sfondoGiornoCalendario(HaFuoco(), delMese, date.day());
    // The standard painting has to come first, as the bars and numbers go on top of it.
    if (!sfondo.bianco) QCalendarWidget::paintCell(painter, rect, date);
    painter->save();
    if (sfondo.bianco) painter->fillRect(rect, Qt::white);
    if (!sfondo.numeroCentrato.isEmpty()) {
        painter->setFont(QFont("Tahoma", 8));
        painter->setPen(Qt::black);
        painter->drawText(rect, Qt::AlignCenter, sfondo.numeroCentrato);
    }
    if (!delMese) {
        painter->restore();
        return;
    }
    const int giorno = date.day();
    // The stored seconds carry no month, so the return above keeps neighbouring months from
    // showing this month's figures.
    const DisegnoGiornoCalendario d = disegnoGiornoCalendario(rect, disponibili_[size_t(giorno)], occupati_[size_t(giorno)]);
    if (!d.barraDisponibilita.isEmpty()) painter->fillRect(d.barraDisponibilita, d.coloreDisponibilita);
    if (!d.barraOccupazione.isEmpty()) painter->fillRect(d.barraOccupazione, d.coloreOccupazione);
    QFont f("Tahoma", 6);
    painter->setFont(f);
    painter->setPen(Stili::Colori::Argento);
    painter->drawText(rect.left() + 2, rect.top() + 1 + painter->fontMetrics().ascent(), QString::number(giorno));
    f.setPointSize(8);
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(Qt::black);
    // The width of "24" is used for every number, so one-digit and two-digit hours start at the
    // same x.
    const int larghezza24 = painter->fontMetrics().horizontalAdvance("24");
    const int x = rect.left() + (rect.width() - larghezza24) / 2;
    painter->drawText(x, rect.top() + 6 + painter->fontMetrics().ascent(), QString::number(d.oreDisponibili));
    painter->restore();
}
