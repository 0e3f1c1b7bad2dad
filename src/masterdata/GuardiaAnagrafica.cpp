/*
 * Builds the opening and closing parts of a register's save, which share the caller's version
 * variable: the first checks it under lock, the last renews it after the commit.
 */
#include "masterdata/GuardiaAnagrafica.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <memory>

namespace anagrafiche {

gestione::ParteSalvataggio parteBlocco(const TipoDocumento& tipo, std::function<QVariant()> chiaveLetta,
                                       QVariant* versione) {
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("blocco");
    // The key and version are read when the save runs, not when the part is built. tipo and
    // versione are held by reference and pointer, so both must outlive the part.
    p.scrivi = [&tipo, chiaveLetta = std::move(chiaveLetta), versione](UnitOfWork& uow, gestione::ChiaviRecord&) {
        const QVariant chiave = chiaveLetta();
        if (Campo(chiave).asString().isEmpty()) return;
        tipo.bloccaPerSalvare(uow.db(), chiave, *versione);
    };
    return p;
}

gestione::ParteSalvataggio parteVersione(const TipoDocumento& tipo, const QString& campoChiave, QVariant* versione) {
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("versione");
    // Holds the version between scrivi and conferma, so a save that fails before the commit leaves
    // *versione unchanged.
    auto scritta = std::make_shared<QVariant>();
    p.scrivi = [&tipo, campoChiave, scritta](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        *scritta = tipo.leggiVersione(uow.db(), chiavi.value(campoChiave));
    };
    p.conferma = [versione, scritta] { *versione = *scritta; };
    return p;
}

}  // namespace anagrafiche
