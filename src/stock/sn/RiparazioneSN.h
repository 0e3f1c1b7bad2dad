#pragma once
#include "db/RowSet.h"
#include <QDateTime>
#include <QString>
#include <QVariant>

class Connection;

// Repair of a serial number: its defects (rows of non_conformita_rilevate,
// edited in memory and written by id_nc_rilevata) and the repair itself,
// booked as production work of the serial's job order in one unit of work.
namespace riparazioneSN {

// Activities flagged for repair, by code: codice_attivita, nome_attivita.
RowSet attivitaRiparazione(Connection& db);
// Operators in service, by surname: id_operatore, cognome_operatore, nome_operatore.
RowSet operatoriInServizio(Connection& db);

// The serial's defects.
RowSet difettiSN(Connection& db, const QString& codiceArticolo, int sn);
// A new defect row: quantity 1, the serial, its article, revision, job order
// and phase, entered at `adesso`.
int nuovoDifetto(RowSet& difetti, const RowSet& vistaSN, const QDateTime& adesso);
// The chosen code and its name as the defect's description.
void impostaCodiceDifetto(RowSet& difetti, int riga, const RowSet& codici, const QString& codice);
// Writes the pending defect changes (by id_nc_rilevata), in the caller's
// unit of work.
void salvaDifetti(Connection& db, RowSet& difetti);

// The serial as the search left it.
struct SerialeRiparato {
    QString codiceArticolo;
    int sn = 0;
    QVariant revisione;
    QString codiceCommessa;
    int fase = 0;
    int fasePrecedente = -1;       // -1: at the launch phase
    QString magazzino;             // the first warehouse where the serial lies
    RowSet movimentoCarico;        // its load movements of the work record there
};

struct DatiRiparazione {
    QString codiceAttivita;
    QVariant idOperatore;
    QDateTime inizio, fine;
    QString note;
};

// The refusals before anything is written, in this order: no activity, the
// launch phase, no operator, an end before the start (or a missing time),
// no warehouse where the serial lies.
void valida(const SerialeRiparato& s, const DatiRiparazione& d);

// The repair in one unit of work: the ticket of the job order and activity
// (created once, later ones get the new end), the work record, the serial's
// work row and operator, the defects tied to the work record, one "811"
// unload where the serial lies, the serial back to the previous phase and
// not scrapped. Returns the work record's id. On success the defects'
// pending changes are confirmed; on failure nothing is written and the
// exception goes on.
int ripara(Connection& db, const SerialeRiparato& s, const DatiRiparazione& d, RowSet& difetti);

}  // namespace riparazioneSN
