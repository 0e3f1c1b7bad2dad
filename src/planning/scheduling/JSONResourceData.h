#pragma once
#include <QColor>
#include <QDateTime>
#include <QString>

// The two records a scheduling board reads out of its cells' JSON texts
// (the machine-day object of get_json_occupazione_giorno_risorsa and the
// operator-day array of get_allocazione_operatore_data). Each integer key is
// read through its text: a null, an empty text or a text that is not a whole
// number (2.5 included) gives the field's default.

class TResourceDayData {
public:
    explicit TResourceDayData(const QString& json = {});

    QString codice_risorsa_tecnologica;
    QDateTime data_riferimento;
    qint32 secondi_disponibilita = 0;
    qint32 secondi_allocati = 0;
    qint32 secondi_disponibilita_totale = 0;
    // 0 only for a text that does not parse; drawing treats it as 1.
    qint32 numero_turni = 0;
    qint32 tempo_operatore_t1 = 0;
    qint32 tempo_operatore_t2 = 0;
    qint32 tempo_operatore_t3 = 0;

    // The shifts drawn: numero_turni, 1 when 0 or less.
    int turniDisegnati() const { return numero_turni > 0 ? numero_turni : 1; }
    // Operator seconds of shift 1..3; 0 for any other shift.
    qint32 tempoOperatore(int turno) const;
};

class TDatiAssegnazioneOperatore {
public:
    explicit TDatiAssegnazioneOperatore(const QString& json = {});

    qint32 id_operatore = 0;
    // The first allocation's shift; 0 for an empty text (no allocation).
    qint32 turno = 0;
    QString codice_bolla_lavoro;
    // Sum of tempo_allocazione x percentuale_uomo / 100, rounded to the
    // second (ties to even) after each addition.
    qint32 secondi_allocati = 0;
};

namespace coloriTurno {
inline const QColor Turno1 = QColor(0xFF, 0xFF, 0x00);   // yellow
inline const QColor Turno2 = QColor(0xC0, 0xDC, 0xC0);   // money green
inline const QColor Turno3 = QColor(0xA6, 0xCA, 0xF0);   // sky blue
}  // namespace coloriTurno

// The colour of a shift counted from 0: 0 shift 1, 1 shift 2, any other shift 3.
QColor ColoreTurno(int indiceTurno);
