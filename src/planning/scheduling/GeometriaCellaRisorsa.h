#pragma once
#include "planning/scheduling/JSONResourceData.h"
#include <QLine>
#include <QList>
#include <QRect>

// Where the parts of a machine-day cell of a weekly board lie. The cell is
// split into n shift bands stacked from the top (n = the day's shifts, 1 when
// 0): band 0 is shift 1. BandaTurno is the one hit-test of the boards: the
// drop highlight, the shift a drop proposes and the band whose label shows a
// shift's operator hours all come from it, so they always agree.

enum class TipoTrascinamento { Nessuno, Bolla, Operatore };

// The shift band (0 .. turni-1) under the pointer height y of the cell.
int BandaTurno(const QRect& cella, int y, int turni);

struct EtichettaTurno {
    int turno = 1;        // 1..3
    QRect rettangolo;
};

struct GeometriaCellaRisorsa {
    int turni = 1;
    int larghezza67 = 0;                // Trunc(W x 0.67)
    int altezzaBanda = 0;               // Trunc(H / turni)
    QRect barraDisponibilita;           // secondi_disponibilita_totale against a full day
    QRect barraAllocazione;             // secondi_allocati
    QLine separatoreVerticale;          // at two thirds of the width
    QList<QLine> separatoriBande;       // under bands 1 and 2
    QList<EtichettaTurno> etichette;    // one per band, top first
};

GeometriaCellaRisorsa geometriaCella(const QRect& cella, const TResourceDayData& dati);

// The highlight of a drag over the cell: a ticket the left 67 %, whole
// height; an operator the right part, height of the band.
QRect rettangoloEvidenziazione(const QRect& cella, TipoTrascinamento tipo, int banda, int turni);
