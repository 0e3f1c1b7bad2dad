#pragma once
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class Connection;

// An operator's day of work records without widgets: what the list reads,
// the test that the day's slots do not overlap and the save of the edited
// day.
namespace lavorazioniOperatori {

inline const QString ErroreIntervalli = QStringLiteral("ERRORE INTERVALLI LAVORAZIONE");
inline const QString MacchinaBanco = QStringLiteral("BANCO01");
// The id of a row not saved yet.
constexpr int IdNuova = -1;

// One row of the list as edited: `idLavorazione` is IdNuova for an added
// row, else the id it was loaded with.
struct Riga {
    int idLavorazione = IdNuova;
    QDateTime inizio;
    QDateTime fine;
    QString codiceBolla;
    bool modificata = false;
    // The record's row version as read (`versione`); a changed row whose
    // version moved meanwhile is refused. Empty: not checked.
    QString versione{};
};

// The slots in list order grow a span from the first row; a row that lies
// strictly inside it, encloses it or crosses one of its ends fails. Rows that
// only touch, that follow after a gap or end exactly at the span's end pass.
// Rows without an end (work still running) are left out.
bool intervalliValidi(const QList<Riga>& righe);

// Operators of an area in service: `id_operatore`, `operatore` ("Surname
// Name", up to 100 characters), `id_carta_chip`.
RowSet leggiOperatori(Connection& db, const QString& codiceArea);
// The operator's records started on the day, by start: `id_lavorazione`,
// `data_ora_inizio`, `data_ora_fine`, `codice_bolla_lavoro`,
// `codice_attivita`, `descrizione_fase`, `codice_commessa`,
// `descrizione_commessa`, `ore_lavoro`, `versione`.
RowSet leggiLavorazioni(Connection& db, int idOperatore, const QDate& giorno);
// Hours between two times, as the list's "Ore" column shows them.
double oreLavoro(const QDateTime& inizio, const QDateTime& fine);

// The ticket registry's fixed condition: open job orders, and with the
// department area filter on the area's tickets and those without area.
FrammentoSql condizioneBolle(Connection& db, const QString& codiceArea);

// Saves the edited day as one unit of work: the interval check (raised as
// EKvaValidation ErroreIntervalli before anything is written; an added or
// changed row needs a ticket and an end not before its start), the deleted
// records with what their saves wrote, the changed rows, the added rows with
// new ids and their two resource rows (the operator; the machine BANCO01).
// The operator's row is locked, so a second station saving the same day waits
// and its result is checked again against what the first one wrote. Each
// record written or deleted goes under its job order's lock: a closed job
// order keeps its work and takes no new one, a running work is neither
// changed nor deleted, and a changed or deleted record that is gone or was
// changed since it was read is refused (ERecordModificato).
// Returns the new ids in the order of the added rows.
QList<int> salva(Connection& db, int idOperatore, const QDate& giorno, const QList<Riga>& righe,
                 const QList<int>& eliminate);

}  // namespace lavorazioniOperatori
