#pragma once
#include "core/controlli/TKvaCalendar.h"
#include <QColor>
#include <QRect>
#include <QString>
#include <array>

// How one day of the availability calendar is drawn: the available hours A
// as a bar on the right half (yellow at 0 h to green at 24 h), the occupied
// hours O on the left half (red when O exceeds A, else blue), both against a
// full day; hours are the seconds truncated to whole hours.
struct DisegnoGiornoCalendario {
    int oreDisponibili = 0;
    int oreOccupate = 0;
    QRect barraDisponibilita;
    QColor coloreDisponibilita;
    QRect barraOccupazione;
    QColor coloreOccupazione;
};
DisegnoGiornoCalendario disegnoGiornoCalendario(const QRect& cella, int secondiDisponibili, int secondiOccupati);

// The ground of a cell before the bars: without the focus the cell is
// cleared white and, for a day of the month, its number is written in the
// middle; with the focus the grid draws the cell its own way (the chosen
// day marked). A cell outside the month is only cleared.
struct SfondoGiornoCalendario {
    bool bianco = true;
    QString numeroCentrato;
};
SfondoGiornoCalendario sfondoGiornoCalendario(bool fuoco, bool delMese, int giorno);

// A month of the availability calendar: per day of the month the available
// and the occupied seconds, drawn as two bars with the available hours.
class TNewKvaCalendar : public TKvaCalendar {
    Q_OBJECT
public:
    explicit TNewKvaCalendar(QWidget* parent = nullptr);

    void ImpostaSecondi(int giorno, int disponibili, int occupati);
    int SecondiDisponibili(int giorno) const;
    int SecondiOccupati(int giorno) const;
    void Azzera();
    // The grid has the focus (itself or its day table).
    bool HaFuoco() const;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    std::array<int, 32> disponibili_{};
    std::array<int, 32> occupati_{};
};
