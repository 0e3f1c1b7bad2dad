/*
 * Protects chosen fields of a record by comparing their current text with a text stored earlier.
 * Fields are registered first, MemorizzaValori then takes the snapshot from the loaded row, and
 * VerificaModifiche throws if a field has moved away from it. Snapshot and check both read through
 * TestoCampo, so they compare texts built by the same rules.
 */
#include "masterdata/articoli/TNoModFieldsList.h"
#include "db/Errors.h"
#include "db/RowSet.h"

// Helpers of this file (the folder is built as one unit).
namespace tnomodfields_cpp {

// The server's type of a boolean column.
constexpr unsigned OidBoolean = 16;

QString testoCorrente(const TNoModFields& c) {
    return c.Query ? TNoModFieldsList::TestoCampo(*c.Query, c.NomeCampo) : QString();
}

}  // namespace tnomodfields_cpp


// Query is kept as a plain pointer and read again at each snapshot and check, so the row set must
// outlive the entry.
void TNoModFieldsList::AggiungiCampo(const QString& NomeCampo, const QString& Descrizione, RowSet* Query) {
    campi_.append(TNoModFields{NomeCampo, Descrizione, QString(), Query});
}

// Has to run after the row is loaded and before VerificaModifiche: entries start with an empty
// stored text, so a filled field would otherwise count as changed.
void TNoModFieldsList::MemorizzaValori() {
    for (TNoModFields& c : campi_) c.ValoreMemorizzato = tnomodfields_cpp::testoCorrente(c);
}

const TNoModFields* TNoModFieldsList::Campo(const QString& NomeCampo) const {
    // The returned pointer refers into campi_, so a later AggiungiCampo can invalidate it.
    for (const TNoModFields& c : campi_)
        if (c.NomeCampo.compare(NomeCampo, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

QString TNoModFieldsList::Motivo(const QString& NomeCampo) const {
    const TNoModFields* c = Campo(NomeCampo);
    if (!solaLettura_ || !c) return {};
    return QStringLiteral("Non è possibile Modificare il campo %1 in quanto presenta Movimenti").arg(c->Descrizione);
}

void TNoModFieldsList::VerificaModifiche() const {
    // The check does not look at solaLettura_; the caller decides when it applies.
    for (const TNoModFields& c : campi_) {
        const QString corrente = tnomodfields_cpp::testoCorrente(c);
        if (corrente == c.ValoreMemorizzato) continue;
        throw EKvaValidation(QStringLiteral("Non è possibile Modificare il campo ") + c.Descrizione +
                             QStringLiteral(" in quanto presenta Movimenti\r\nValore Corrente: ") + corrente +
                             QStringLiteral(" Valore nel database: ") + c.ValoreMemorizzato);
    }
}

QString TNoModFieldsList::TestoCampo(const RowSet& righe, const QString& campo) {
    const int colonna = righe.indexOf(campo);
    // No row, an unknown column and NULL all give empty text, so a change from NULL to an empty
    // string passes as unchanged.
    if (righe.isEmpty() || colonna < 0) return {};
    const QVariant v = righe.value(0, colonna);
    if (v.isNull()) return {};
    const bool booleano =
        righe.colonne()[size_t(colonna)].oid == tnomodfields_cpp::OidBoolean || v.metaType().id() == QMetaType::Bool;
    // The leading :: is needed because the member function Campo hides the global one of that
    // name.
    if (booleano) return ::Campo(v).asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    return ::Campo(v).asString();
}
