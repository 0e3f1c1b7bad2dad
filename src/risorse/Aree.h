#pragma once
#include "core/Gestione.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <QVariant>

class Connection;

// The rules of the areas window that need no widget: reading an area with
// its access rules, terminals, activities and machines, writing the area and
// the rules' switches, deleting, and the texts the window and its prints show.
namespace aree {

// An area as two stations may hold it.
extern const TipoDocumento TipoArea;

inline const QString TestoApbAttivato = QStringLiteral("Anti Pass Back attivato");
inline const QString TestoApbNonAttivato = QStringLiteral("Anti Pass Back non attivato");

// The text beside "Anti Pass Back": 0 and 1 have one, anything else (NULL too) none.
QString testoAntiPassBack(const QVariant& antiPassBack);

// The area (every column), empty for an unknown code.
RowSet leggiArea(Connection& db, const QString& codice);
// A new area: one appended row, not monitored, anti-pass-back off; id_area
// is left to the column's default.
RowSet nuovaArea(Connection& db);
QString codice(const RowSet& area);
// The code the area is stored under (empty for a new area).
QString codiceSalvato(const RowSet& area);

// The lists shown with the area, each for its code.
RowSet leggiRegole(Connection& db, const QString& codice);
RowSet leggiTerminali(Connection& db, const QString& codice);
RowSet leggiAttivita(Connection& db, const QString& codice);
RowSet leggiRisorse(Connection& db, const QString& codice);

// The area by its code as read, so a stored area can be renamed (its
// machines, activities, rules ... follow the new code). A new area's insert
// leaves id_area to the column's default; the update writes it back as read.
UpdateSql sqlAree();
// The rules' switch ("attiva") and their deletion, each rule found by its
// number with its group and area as read. Rules are made by the access-rule
// wizard, never added here.
UpdateSql sqlRegole();

// The parts of the save, written in this order in one unit of work: the
// rules first, found under the area's code as read, then the area, whose new
// code the rules (and every other reference) follow.
gestione::ParteSalvataggio parteRegole(RowSet& regole);
gestione::ParteSalvataggio parteArea(RowSet& area);
// The key: the code the user types (there is no placeholder to replace).
void impostaChiave(gestione::SalvataggioGestione& s, RowSet& area);
gestione::SalvataggioGestione salvataggio(RowSet& area, RowSet& regole);

// Deletes the area in the caller's unit of work; the database's refusal
// (rows still naming the area) reaches the caller.
void elimina(UnitOfWork& uow, const QString& codice);

// "USER:<user> - DB: <database> - SERVER:<host>" of the connection.
QString utenteAttuale(const Connection& db);

}  // namespace aree
