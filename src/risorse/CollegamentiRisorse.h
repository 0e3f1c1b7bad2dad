#pragma once
#include "core/Gestione.h"
#include "db/Sql.h"
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

class RowSet;

namespace risorse {

// The link rows of a record (the machines of a class, the operators of a
// cost centre) saved as the links added and removed since `letti`: each
// added value is inserted, each removed one deleted, with the statements
// given, which take `:<colonna>` and `:<chiave>` (the record's key as
// saved). Deleting by the key as saved lets a record whose code changed in
// the same save drop links the database has already carried over to the
// new code. After the commit the rows carry that key.
gestione::ParteSalvataggio parteCollegamenti(const QString& nome, RowSet* righe, const QString& colonna,
                                             std::shared_ptr<QVariantList> letti, const QString& chiave,
                                             TestoSql inserimento, TestoSql cancellazione);

// The key of a record whose code the user types (or the window assigns
// before the save): the code of the moment, which a new record is saved
// under too, with no numbering in the unit of work.
void impostaChiaveDigitata(gestione::SalvataggioGestione& s, const QString& campo,
                           std::function<QString()> codice);

}  // namespace risorse
