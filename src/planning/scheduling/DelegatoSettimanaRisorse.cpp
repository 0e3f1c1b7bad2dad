/*
 * Paints a weekly board cell in layers, each over the last: background, silver for a past day,
 * drag highlight, the two bars, the dividing lines and then the shift labels with their hours. The
 * day's data comes from the model and the layout from geometriaCella, while the drag target and
 * today's date are state set from outside before painting. A cell with no day data is drawn as
 * plain text.
 */
#include "planning/scheduling/DelegatoSettimanaRisorse.h"
#include "core/Stili.h"
#include "planning/scheduling/ModelloSettimanaRisorse.h"
#include <QLocale>
#include <QPainter>

namespace {
const QColor dsrVerdeDisponibilita(0xC0, 0xFC, 0xC0);
const QColor dsrBluAllocazione(0x00, 0x80, 0xFF);
}  // namespace

DelegatoSettimanaRisorse::DelegatoSettimanaRisorse(QObject* parent) : QStyledItemDelegate(parent) {}

void DelegatoSettimanaRisorse::paint(QPainter* painter, const QStyleOptionViewItem& opzioni,
                                     const QModelIndex& indice) const {
    using namespace Stili::Colori;
    const QRect cella = opzioni.rect;
    const bool selezionata = opzioni.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(cella, selezionata ? AzzurroCielo : Bianco);
    const auto* modello = qobject_cast<const ModelloSettimanaRisorse*>(indice.model());
    // With any other model, a proxy included, the cast gives null and the cell falls back to text.
    const TResourceDayData* dati = modello ? modello->datiGiorno(indice.row(), indice.column()) : nullptr;
    if (!dati) {
        painter->setPen(Nero);
        painter->drawText(cella.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                          indice.data().toString());
        painter->restore();
        return;
    }
    // An unset oggi_ is a null QDate, which compares lower than a valid date.
    const bool passato = dati->data_riferimento.isValid() && oggi() > dati->data_riferimento.date();
    if (passato) painter->fillRect(cella, Argento);
    const GeometriaCellaRisorsa g = geometriaCella(cella, *dati);
    if (bersaglio_.colonna == indice.column() && bersaglio_.riga == indice.row()) {
        const QRect r = rettangoloEvidenziazione(cella, bersaglio_.tipo, bersaglio_.banda, g.turni);
        painter->fillRect(r, bersaglio_.tipo == TipoTrascinamento::Operatore ? ColoreTurno(bersaglio_.banda) : Lime);
    }
    painter->fillRect(g.barraDisponibilita, dsrVerdeDisponibilita);
    painter->fillRect(g.barraAllocazione, dsrBluAllocazione);
    painter->setPen(Argento);
    painter->drawLine(g.separatoreVerticale);
    for (const QLine& l : g.separatoriBande) painter->drawLine(l);
    const QLocale locale;
    for (const EtichettaTurno& e : g.etichette) {
        // Shifts count from 1 but ColoreTurno takes a zero-based index, hence the minus one.
        painter->fillRect(e.rettangolo, passato ? Argento : ColoreTurno(e.turno - 1));
        const qint32 secondi = dati->tempoOperatore(e.turno);
        if (secondi > 0) {
            painter->setPen(Nero);
            // Seconds become hours with one decimal: 5400 gives 1.5, with the locale's decimal
            // mark.
            painter->drawText(e.rettangolo, Qt::AlignCenter, locale.toString(secondi / 3600.0, 'f', 1));
        }
    }
    painter->restore();
}
