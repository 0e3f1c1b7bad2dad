/*
 * Works out the colours of calendar cells and the places of the month calendars and their labels.
 * The functions keep no state, and labels are placed from PosizioneMese, so a change to the layout
 * moves both together.
 */
#include "core/controlli/Calendari.h"
#include <QString>

namespace calendari {

QColor ColoreCella(const Giorno& giorno, const QColor& coloreProprio) {
    return giorno.Stato >= 1 ? giorno.Colore : coloreProprio;
}

namespace {
// Red is in the lowest byte: 255 gives pure red and 0xFF0000 pure blue. A number outside 24 bits
// gives an invalid colour.
QColor coloreDaNumero(qint64 n) {
    if (n < 0 || n > 0xFFFFFF) return {};
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}
}  // namespace

QColor ColoreDaValore(const QVariant& valore) {
    if (valore.isNull() || !valore.isValid()) return {};
    const QString testo = valore.toString().trimmed();
    bool ok = false;
    // A leading "$" means hexadecimal, so "$FF" and "255" are the same red. Text that is not a
    // number is tried as a colour name last.
    if (testo.startsWith(QLatin1Char('$'))) {
        const qint64 n = testo.mid(1).toLongLong(&ok, 16);
        return ok ? coloreDaNumero(n) : QColor();
    }
    const qint64 n = testo.toLongLong(&ok);
    if (ok) return coloreDaNumero(n);
    return QColor::isValidColorName(testo) ? QColor::fromString(testo) : QColor();
}

QRect PosizioneMese(int mese, const QSize& pannello, bool annuale) {
    const int i = mese - 1;
    if (annuale) {
        const int larghezza = (pannello.width() - 10) / 4;
        const int altezza = (pannello.height() - 15) / 4;
        // Four months to a row: month 6 has i = 5, so column 1 and row 1. With a height of 100 its
        // top is 1 * 115 + 15 = 130.
        return QRect(larghezza * (i % 4), (i / 4) * (altezza + 15) + 15, larghezza, altezza);
    }
    const int larghezza = (pannello.width() - 10) / 12;
    return QRect(larghezza * i, 15, larghezza, pannello.height() - 15);
}

QRect PosizioneEtichettaMese(int mese, const QSize& pannello, bool annuale) {
    const QRect calendario = PosizioneMese(mese, pannello, annuale);
    // Fills the 15 pixels left free above each calendar: a calendar at top 15 has its label at 0.
    return QRect(calendario.left(), calendario.top() - 15, calendario.width(), 15);
}

}  // namespace calendari
