/*
 * Draws a fixed month with its own cell painting. ImpostaGiorno, AzzeraGiorni and ImpostaColore
 * change the stored colours and ask for a repaint; paintCell then reads them back cell by cell.
 * The entries are indexed by day number alone, and ImpostaMese does not clear them.
 */
#include "core/controlli/TKvaCalendar.h"
#include <QPainter>

TKvaCalendar::TKvaCalendar(QWidget* parent) : QCalendarWidget(parent), colore_(Qt::white) {
    setFirstDayOfWeek(Qt::Monday);
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setGridVisible(true);
}

void TKvaCalendar::ImpostaMese(int anno, int mese) {
    // The month's last day is the first of the next month less one: for February 2024, 1 March
    // gives the 29th.
    const QDate primo(anno, mese, 1);
    // Only the month's own days can be picked, so a click never turns the page.
    setDateRange(primo, primo.addMonths(1).addDays(-1));
    setCurrentPage(anno, mese);
}

const calendari::Giorno& TKvaCalendar::Giorno(int giorno) const {
    // The method returns a reference, so the empty entry has to outlive the call.
    static const calendari::Giorno nessuno;
    return giorno >= 1 && giorno <= 31 ? giorni_[size_t(giorno)] : nessuno;
}

void TKvaCalendar::ImpostaGiorno(int giorno, int stato, const QColor& colore) {
    if (giorno < 1 || giorno > 31) return;
    giorni_[size_t(giorno)] = {stato, colore};
    updateCells();
}

void TKvaCalendar::AzzeraGiorni() {
    giorni_.fill({});
    updateCells();
}

void TKvaCalendar::ImpostaColore(const QColor& colore) {
    colore_ = colore;
    updateCells();
}

void TKvaCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    // Days of the neighbouring months fill the grid but belong to no entry:
    // they stay blank in the calendar's colour.
    const bool delMese = date.year() == yearShown() && date.month() == monthShown();
    const QColor sfondo = delMese ? calendari::ColoreCella(Giorno(date.day()), colore_) : colore_;
    painter->save();
    painter->fillRect(rect, sfondo);
    if (delMese) {
        painter->setPen(palette().color(QPalette::Text));
        painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
        if (date == selectedDate()) {
            painter->setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            // drawRect with a 1 px pen reaches one pixel beyond the rectangle's width and height;
            // the -2 keeps the frame one pixel inside the cell.
            painter->drawRect(rect.adjusted(1, 1, -2, -2));
        }
    }
    painter->restore();
}
