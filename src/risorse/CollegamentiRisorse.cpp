/*
 * Builds the save part for a list of link rows and sets up keys that come from a typed code. The
 * part wraps the general link part, passing the record's key to both statements and copying it
 * into the rows once the save is confirmed.
 */
#include "risorse/CollegamentiRisorse.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/Valori.h"

namespace risorse {

gestione::ParteSalvataggio parteCollegamenti(const QString& nome, RowSet* righe, const QString& colonna,
                                             std::shared_ptr<QVariantList> letti, const QString& chiave,
                                             TestoSql inserimento, TestoSql cancellazione) {
    // Makes one callback per statement; the key is looked up at execution, when the save has
    // settled it.
    auto esegui = [colonna, chiave](TestoSql sql) {
        return [colonna, chiave, sql](UnitOfWork& uow, const QVariant& v, const gestione::ChiaviRecord& k) {
            uow.db().exec(sql, {{colonna, v}, {chiave, k.value(chiave)}});
        };
    };
    gestione::LegamiRecord legami;
    legami.righe = righe;
    legami.colonna = colonna;
    legami.letti = std::move(letti);
    legami.collega = esegui(inserimento);
    legami.scollega = esegui(cancellazione);
    gestione::ParteSalvataggio p = gestione::parteLegami(nome, legami);

    auto salvata = std::make_shared<QVariant>();
    auto scrivi = p.scrivi;
    // Keeps the key for conferma, which receives no keys of its own.
    p.scrivi = [scrivi, salvata, chiave](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        *salvata = chiavi.value(chiave);
        scrivi(uow, chiavi);
    };
    auto conferma = p.conferma;
    // Rows already carrying the saved key are not touched, which avoids marking them as changed
    // for nothing.
    p.conferma = [righe, salvata, chiave, conferma] {
        for (int i = 0; i < righe->rowCount(); ++i)
            if (!valori::uguali(righe->value(i, chiave), *salvata)) righe->setValue(i, chiave, *salvata);
        conferma();
    };
    return p;
}

void impostaChiaveDigitata(gestione::SalvataggioGestione& s, const QString& campo,
                           std::function<QString()> codice) {
    const auto corrente = [codice = std::move(codice)] { return QVariant(codice()); };
    s.impostaChiave(campo, corrente, [corrente](UnitOfWork&) { return corrente(); });
}

}  // namespace risorse
