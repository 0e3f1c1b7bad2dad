#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDateTime>
#include <QString>

class Connection;

// The standard execution of a launched maintenance job order: every ticket
// on every machine of the maintenance recorded at its standard time, one
// work after the other, each with one good piece.
namespace esecuzioneStandard {

inline const QString ErroreDati = QStringLiteral("Controlla Il Corretto Inserimento Dei Dati");

// The phase's stored minutes as whole minutes, ties to even (2.5 -> 2).
int tempoImpiegato(const Decimal& minuti);

// One row per machine of the maintenance and ticket of the job order, by
// machine then phase: `codice_risorsa_tecnologica`, `codice_attivita`,
// `descrizione_fase`, `responsabile` (operator id as text, `responsabile`
// when above 0), `tempo_impiegato`, `codice_bolla_lavoro`.
RowSet righe(Connection& db, const QString& codiceCommessa, int responsabile);
// Operators in service: `id_operatore` as text in `codice`, `cognome_nome`.
RowSet operatori(Connection& db);
// The first terminal's number, 0 without terminals.
int numeroTerminale(Connection& db);

// Empty when every row has a time and a responsible, else ErroreDati.
QString controlla(const RowSet& righe);

// Records every row from `inizio` in one unit of work; returns the works'
// [start, end) in order.
QList<std::pair<QDateTime, QDateTime>> registra(Connection& db, const RowSet& righe, const QDateTime& inizio,
                                               int terminale);

}  // namespace esecuzioneStandard
