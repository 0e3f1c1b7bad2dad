#pragma once
#include "core/Gestione.h"
#include <QString>
#include <QVariant>
#include <functional>

class TipoDocumento;

// A register window (article, customer, supplier) writes its whole record
// back, so a copy read before another station's save would put that
// station's values back. Its save opens with the record's lock and the
// copy's version compared under it, and ends reading the version it wrote,
// which the copy keeps after the commit.
namespace anagrafiche {

// The first part of the save: the stored record (`chiaveLetta`, the key the
// copy was read with; null or empty for a new record, which has nothing to
// lock) locked and its version compared with `*versione`. Written at every
// save, whichever parts changed.
gestione::ParteSalvataggio parteBlocco(const TipoDocumento& tipo, std::function<QVariant()> chiaveLetta,
                                       QVariant* versione);
// The last part: the version of the record saved under the key `campoChiave`
// of the save, read inside the unit of work, becomes `*versione` at the commit.
gestione::ParteSalvataggio parteVersione(const TipoDocumento& tipo, const QString& campoChiave, QVariant* versione);

}  // namespace anagrafiche
