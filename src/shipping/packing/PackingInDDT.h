#pragma once
#include "db/RowSet.h"
#include <QString>

class Connection;

// The packings an outgoing delivery note has taken, and taking one out again.
namespace packing_in_ddt {

// One line per row of every packing shipped with the note, with the
// article's description, the lot's supplier code and the custom serial.
RowSet leggiRighe(Connection& db, int idDDT);
// The packing loses its note and delivery time; its rows leave the note's
// working table ddt_uscita_righe_in_corso.
void TogliPackingDaDDT(Connection& db, int idPacking);

inline const QString DomandaElimina = QStringLiteral("Eliminare la Packing Selezionata?");

}  // namespace packing_in_ddt
