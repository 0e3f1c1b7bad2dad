/*
 * Loads the machine allocations of one job order and paints them as bars on a common time axis.
 * Carica turns each result row into one entry of the bar list and Svuota empties it; both then
 * request a repaint. paintEvent works out rows, time range and scale from that list on every call,
 * so no layout is kept between paints.
 */
#include "planning/scheduling/TGanttCommessa.h"
#include "db/Connection.h"
#include <QPainter>
#include <algorithm>

TGanttCommessa::TGanttCommessa(QWidget* parent) : QWidget(parent) {
    setObjectName("chartGanttCommessa");
    setMinimumHeight(150);
}

// Each bar sums the time of one ticket on one machine and day. Without an availability row the
// coalesce makes the available end equal the start. The descending phase order also matters to
// paintEvent, which gives out its rows in the order phases first appear.
void TGanttCommessa::Carica(Connection& db, const QString& commessa) {
    commessa_ = commessa;
    const RowSet r = db.query(
        "SELECT a.data_calendario, b.fase, b.codice_commessa, a.codice_bolla_lavoro, a.codice_risorsa_tecnologica,"
        "       d.secondi_disponibilita, d.numero_turni, sum(a.tempo_allocazione) AS tempo_allocazione,"
        "       CAST(a.data_calendario AS timestamp) AS inizio,"
        "       a.data_calendario + make_interval(secs => coalesce(d.secondi_disponibilita, 0)) AS fine_disponibile,"
        "       a.data_calendario + make_interval(secs => sum(a.tempo_allocazione)) AS fine_allocato"
        " FROM allocazione_risorse_x_commessa a"
        "   LEFT JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = a.codice_bolla_lavoro"
        "   LEFT JOIN disponibilita_risorse_tecnologiche d"
        "          ON d.codice_risorsa_tecnologica = a.codice_risorsa_tecnologica"
        "         AND d.data_calendario = a.data_calendario"
        " WHERE b.codice_commessa = :codice_commessa"
        " GROUP BY a.data_calendario, b.fase, b.codice_commessa, a.codice_bolla_lavoro,"
        "          a.codice_risorsa_tecnologica, d.secondi_disponibilita, d.numero_turni"
        " ORDER BY b.codice_commessa, b.fase DESC, a.data_calendario",
        {{"codice_commessa", commessa}});
    barre_.clear();
    for (int i = 0; i < r.rowCount(); ++i)
        barre_.append({r.value(i, "fase").toInt(), r.value(i, "codice_bolla_lavoro").toString(),
                       r.value(i, "codice_risorsa_tecnologica").toString(), r.value(i, "inizio").toDateTime(),
                       r.value(i, "fine_disponibile").toDateTime(), r.value(i, "fine_allocato").toDateTime()});
    update();
}

void TGanttCommessa::Svuota() {
    barre_.clear();
    commessa_.clear();
    update();
}

void TGanttCommessa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (barre_.isEmpty()) return;
    QList<int> fasi;
    QDateTime primo = barre_.first().inizio, ultimo = barre_.first().inizio;
    // The list is sorted by phase before date, so the earliest start and the latest end have to be
    // searched for.
    for (const Barra& b : barre_) {
        if (!fasi.contains(b.fase)) fasi.append(b.fase);
        primo = std::min(primo, b.inizio);
        ultimo = std::max({ultimo, b.fineDisponibile, b.fineAllocato});
    }
    const QRect area = rect().adjusted(50, 10, -10, -40);
    // At least one second, so x never divides by zero. With a range of 172800 s and 600 pixels,
    // noon of the first day lands 43200 / 172800 * 600 = 150 pixels in.
    const double durata = std::max<qint64>(primo.secsTo(ultimo), 1);
    const double altezzaRiga = double(area.height()) / fasi.size();
    auto x = [&](const QDateTime& t) { return area.left() + int(primo.secsTo(t) / durata * area.width()); };
    p.setPen(Qt::black);
    for (int i = 0; i < fasi.size(); ++i)
        p.drawText(QRect(0, area.top() + int(i * altezzaRiga), 45, int(altezzaRiga)), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(fasi[i]));
    for (const Barra& b : barre_) {
        const int y = area.top() + int(fasi.indexOf(b.fase) * altezzaRiga);
        // A row of 40 pixels gives h = 18: available time fills y + 1 to y + 18, allocated time y
        // + 20 to y + 36.
        const int h = std::max(int(altezzaRiga / 2) - 2, 2);
        QColor disponibile(0x80, 0xFF, 0x80), allocato(0x5B, 0xAD, 0xFF);
        disponibile.setAlphaF(0.85);
        allocato.setAlphaF(0.85);
        p.fillRect(QRect(QPoint(x(b.inizio), y + 1), QPoint(x(b.fineDisponibile), y + h)), disponibile);
        p.fillRect(QRect(QPoint(x(b.inizio), y + h + 2), QPoint(x(b.fineAllocato), y + 2 * h)), allocato);
    }
    p.save();
    for (QDateTime t = primo; t <= ultimo; t = t.addSecs(12 * 3600)) {
        // Translating before rotating turns the label about its own tick; without the reset below,
        // the offsets would add up from label to label.
        p.translate(x(t), area.bottom() + 5);
        p.rotate(45);
        p.drawText(0, 10, t.toString("dd:MM:yy"));
        p.resetTransform();
    }
    p.restore();
}
