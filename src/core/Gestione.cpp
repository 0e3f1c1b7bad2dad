#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/RowSet.h"

namespace gestione {

PulsantiGestione pulsantiPerStato(TFormGestioneStato stato, std::optional<int> righeRegistro) {
    PulsantiGestione p;
    switch (stato) {
    case fgInactive:
        break;
    case fgIniziale:
        p.nuovo = true;
        p.salva = false;
        p.annulla = false;
        if (righeRegistro) p.elimina = *righeRegistro > 0;
        p.esci = true;
        break;
    case fgAfterInsert:
        p.nuovo = false;
        p.salva = false;
        p.annulla = true;
        p.elimina = false;
        p.esci = true;
        break;
    case fgInEdit:
        // "&Nuovo" stays available with unsaved changes: it asks whether to
        // save them first (a disabled button could never ask).
        p.nuovo = true;
        p.salva = true;
        p.annulla = true;
        p.elimina = false;
        p.esci = true;
        break;
    }
    return p;
}

bool caricamentoAmmesso(TFormGestioneStato stato) { return stato == fgIniziale || stato == fgInEdit; }

QString didascaliaConMarcatore(const QString& didascalia, bool modificati) {
    const bool marcata = didascalia.contains(QLatin1Char('*'));
    if (modificati && !marcata) return didascalia + MarcatoreModifiche;
    if (!modificati && marcata) return didascalia.left(std::max<qsizetype>(0, didascalia.size() - 2));
    return didascalia;
}

QString testoConferma(int operazione, const QString& didascalia) {
    QString testo = operazione == ConfermaEliminazione ? QStringLiteral("Eliminare \r")
                                                       : QStringLiteral("Salvare i dati Modificati per \r");
    testo += didascalia;
    if (testo.contains(QLatin1Char('*'))) testo.chop(2);
    return testo + QLatin1Char('?');
}

bool eProvvisoria(const QVariant& chiave) {
    return !chiave.isNull() && chiave.toString().trimmed() == ChiaveProvvisoria;
}

ParteSalvataggio parteRowSet(const QString& nome, RowSet* righe, const UpdateSql& sql) {
    ParteSalvataggio p;
    p.nome = nome;
    p.scrivi = [righe, sql](UnitOfWork& uow, const QVariantMap& chiavi) {
        if (righe->hasPendingUpdates()) righe->applyUpdates(uow.db(), sql, chiavi);
    };
    p.conferma = [righe] { righe->commitUpdates(); };
    p.annulla = [righe] { righe->cancelUpdates(); };
    p.modificata = [righe] { return righe->hasPendingUpdates(); };
    return p;
}

void SalvataggioGestione::aggiungi(ParteSalvataggio parte) {
    for (ParteSalvataggio& p : parti_) {
        if (p.nome == parte.nome) {
            p = std::move(parte);
            return;
        }
    }
    parti_.append(std::move(parte));
}

void SalvataggioGestione::rimuovi(const QString& nome) {
    parti_.removeIf([&](const ParteSalvataggio& p) { return p.nome == nome; });
}

void SalvataggioGestione::impostaChiave(const QString& campoChiave, std::function<QVariant()> chiaveCorrente,
                                        std::function<QVariant(UnitOfWork&)> nuovaChiave) {
    campoChiave_ = campoChiave;
    chiaveCorrente_ = std::move(chiaveCorrente);
    nuovaChiave_ = std::move(nuovaChiave);
}

void SalvataggioGestione::valida() const {
    for (const ParteSalvataggio& p : parti_)
        if (p.valida) p.valida();
}

bool SalvataggioGestione::modificato() const {
    for (const ParteSalvataggio& p : parti_)
        if (p.modificata && p.modificata()) return true;
    return false;
}

QVariant SalvataggioGestione::salva(Connection& db) {
    valida();
    QVariant chiave = chiaveCorrente_ ? chiaveCorrente_() : QVariant();
    try {
        UnitOfWork uow(db);
        QVariantMap chiavi;
        if (eProvvisoria(chiave)) {
            if (!nuovaChiave_) throw EKvaError(QStringLiteral("Nessuna numerazione per il nuovo record"));
            chiave = nuovaChiave_(uow);
            if (chiave.isNull() || eProvvisoria(chiave))
                throw EKvaError(QStringLiteral("Numerazione del nuovo record non riuscita"));
        }
        if (!campoChiave_.isEmpty()) chiavi.insert(campoChiave_, chiave);
        for (const ParteSalvataggio& p : parti_)
            if (p.scrivi) p.scrivi(uow, chiavi);
        uow.commit();
    } catch (...) {
        for (const ParteSalvataggio& p : parti_)
            if (p.ripristina) p.ripristina();
        throw;
    }
    // The rows are in the database now: the caches follow, placeholders
    // replaced, so a second save writes nothing twice.
    for (const ParteSalvataggio& p : parti_)
        if (p.conferma) p.conferma();
    return chiave;
}

void SalvataggioGestione::annulla() {
    for (const ParteSalvataggio& p : parti_)
        if (p.annulla) p.annulla();
}

}  // namespace gestione
