#pragma once
#include "db/RowSet.h"
#include <QString>

class Connection;

// The register of the print spooler programs (lista_spooler). The spooler
// programs add and number their own rows; the program only changes where a
// spooler stands and how it is described.
namespace listaSpooler {

inline const QString DomandaUscita =
    QStringLiteral("Attenzione ci sono modifiche non salvate che andranno perse\r\nSALVARE PRIMA DI USCIRE?");

// Every column of every spooler, ordered by id and driver.
RowSet leggi(Connection& db);

// Writes the location and description of the rows changed in `righe`,
// finding each row by the id and driver it was read with, in the caller's
// transaction. Memory is left as it is (commitUpdates after the commit).
void scrivi(Connection& db, RowSet& righe);

}  // namespace listaSpooler
