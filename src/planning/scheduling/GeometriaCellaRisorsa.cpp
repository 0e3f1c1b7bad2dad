/*
 * Turns a cell rectangle and a day's data into the rectangles and lines to paint, and maps a
 * pointer height back to a shift band. Layout, hit-test and highlight each take the band height as
 * cell height / shifts in whole pixels, so they line up only when given the same shift count.
 */
#include "planning/scheduling/GeometriaCellaRisorsa.h"
#include <algorithm>

namespace {

int gcrTurni(int turni) { return turni > 0 ? turni : 1; }

// A bar standing on bottom - 5 whose height is the seconds against a full
// 24-hour day over the usable height (H - 10).
QRect gcrBarra(const QRect& cella, int sinistra, int destra, qint32 secondi) {
    // In a cell 110 high, 43200 seconds give 0.5 x 100 = 50 pixels.
    const int altezza = int(double(secondi) / 86400.0 * double(cella.height() - 10));
    const int base = cella.top() + cella.height() - 5;
    return QRect(sinistra, base - altezza, std::max(destra - sinistra, 0), altezza);
}

}  // namespace

int BandaTurno(const QRect& cella, int y, int turni) {
    const int n = gcrTurni(turni);
    const int h = cella.height() / n;
    if (h <= 0) return 0;
    const int banda = (y - cella.top()) / h;
    // Division can leave spare pixels at the bottom: 100 / 3 gives 33, so offset 99 computes band
    // 3 and is clamped to 2.
    return std::clamp(banda, 0, std::min(n, 3) - 1);
}

GeometriaCellaRisorsa geometriaCella(const QRect& cella, const TResourceDayData& dati) {
    GeometriaCellaRisorsa g;
    const int W = cella.width();
    const int H = cella.height();
    const int sinistra = cella.left();
    const int destra = cella.left() + W;
    g.turni = dati.turniDisegnati();
    // With W = 200 this is 134: the availability bar starts at offset 5 and is 56 wide, the
    // allocation bar starts at 10 and is 46 wide, so it lies inside the other.
    g.larghezza67 = int(W * 0.67);
    g.altezzaBanda = H / g.turni;
    g.barraDisponibilita = gcrBarra(cella, sinistra + 5, destra - g.larghezza67 - 5, dati.secondi_disponibilita_totale);
    g.barraAllocazione = gcrBarra(cella, sinistra + 10, destra - g.larghezza67 - 10, dati.secondi_allocati);
    const int x = sinistra + (W / 3) * 2;
    g.separatoreVerticale = QLine(x, cella.top(), x, cella.top() + H - 1);
    for (int i = 1; i <= g.turni; ++i) {
        const int alto = cella.top() + (i - 1) * g.altezzaBanda;
        if (i < 3) g.separatoriBande.append(QLine(x, cella.top() + i * g.altezzaBanda, destra - 1, cella.top() + i * g.altezzaBanda));
        if (i <= 3) g.etichette.append({i, QRect(QPoint(x + 5, alto + 10), QPoint(destra - 5 - 1, alto + 50 - 1))});
    }
    return g;
}

QRect rettangoloEvidenziazione(const QRect& cella, TipoTrascinamento tipo, int banda, int turni) {
    const int w67 = int(cella.width() * 0.67);
    if (tipo == TipoTrascinamento::Bolla) return QRect(cella.left(), cella.top(), w67, cella.height());
    if (tipo != TipoTrascinamento::Operatore) return {};
    // The corner points below are inclusive, hence the minus ones: with height 90, 3 shifts and
    // band 1, offsets 30 to 59 are covered.
    const int h = cella.height() / gcrTurni(turni);
    return QRect(QPoint(cella.left() + w67, cella.top() + banda * h),
                 QPoint(cella.left() + cella.width() - 1, cella.top() + (banda + 1) * h - 1));
}
