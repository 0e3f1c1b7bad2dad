#pragma once
#include "core/controlli/Calendari.h"
#include <QCalendarWidget>
#include <array>

// A month calendar that colours its days: each day of the month (1 to 31)
// carries a state and a colour, and a day whose state is at least 1 is drawn
// in its colour (calendari::ColoreCella). The month is fixed by the owner;
// there is no navigation.
class TKvaCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TKvaCalendar(QWidget* parent = nullptr);

    // The month shown (weeks start on Monday).
    void ImpostaMese(int anno, int mese);
    int Anno() const { return yearShown(); }
    int Mese() const { return monthShown(); }

    // Day `giorno` (1-31) of the month; a day outside that range is ignored.
    const calendari::Giorno& Giorno(int giorno) const;
    void ImpostaGiorno(int giorno, int stato, const QColor& colore);
    // Every day back to state 0.
    void AzzeraGiorni();

    // The calendar's own colour, that of the days without a state.
    QColor Colore() const { return colore_; }
    void ImpostaColore(const QColor& colore);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    std::array<calendari::Giorno, 32> giorni_{};   // index 0 unused
    QColor colore_;
};
