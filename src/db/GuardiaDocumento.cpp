/*
 * Locks one document row inside the caller's transaction, keeps the values read under that lock
 * and lets checks be chained on them, each throwing when it fails. The lock lasts as long as the
 * transaction, so the checks and the writes they protect must stay in the unit of work that called
 * blocca.
 */
#include "db/GuardiaDocumento.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <stdexcept>

GuardiaDocumento GuardiaDocumento::blocca(Connection& db, const TestoSql& sql, const Params& chiave) {
    if (!db.inTransaction())
        throw std::logic_error("GuardiaDocumento::blocca fuori da un'unità di lavoro: il blocco non durerebbe");
    if (!sql.testo().contains(QStringLiteral("FOR UPDATE"), Qt::CaseInsensitive))
        throw std::logic_error("GuardiaDocumento::blocca senza FOR UPDATE");
    RowSet stato = db.query(sql, chiave);
    if (stato.rowCount() != 1) throw ERecordModificato(0);
    return GuardiaDocumento(std::move(stato));
}

const GuardiaDocumento& GuardiaDocumento::richiediUguale(const QString& colonna, const QVariant& letto,
                                                         const QString& messaggio) const {
    const QVariant ora = value(colonna);
    // A null letto matches only a column that is null now; valori::uguali is asked only when letto
    // holds a value.
    if (valori::nullo(letto) ? !valori::nullo(ora) : !valori::uguali(ora, letto)) {
        if (messaggio.isEmpty()) throw ERecordModificato(0);
        throw EKvaValidation(messaggio);
    }
    return *this;
}

const GuardiaDocumento& GuardiaDocumento::rifiutaSe(bool condizione, const QString& messaggio) const {
    if (condizione) throw EKvaValidation(messaggio);
    return *this;
}
