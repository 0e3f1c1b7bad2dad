#pragma once
#include "db/Params.h"
#include "db/RowSet.h"
#include "db/Sql.h"
#include <QString>
#include <QVariant>

class Connection;

// The guard every command on a stored document starts its unit of work with,
// so that two stations on one document never both act on what only one of
// them may do: it locks the document's header row (the statement ends with
// FOR UPDATE), reads again the state the command depends on (closed flag,
// type, confirmation, the row version the window read) and refuses when the
// window's copy is stale or the state forbids the command. A second station
// waits on the lock until the first commits, then sees the new state.
//
//   auto ddt = GuardiaDocumento::blocca(db,
//       "SELECT bolla_chiusa, xmin AS versione FROM ddt_ingresso"
//       " WHERE id_ddt_ingresso = :id FOR UPDATE", {{"id", id}});
//   ddt.rifiutaSe(ddt.at("bolla_chiusa").asBoolean(), ErroreDDTChiuso);
//   ddt.richiediUguale("versione", versioneLetta);
class GuardiaDocumento {
public:
    // Inside an open unit of work only (a lock outside one ends at once). No
    // row: ERecordModificato, the document is gone.
    static GuardiaDocumento blocca(Connection& db, const TestoSql& sql, const Params& chiave = {});

    Campo at(const QString& colonna) const { return stato_.at(0, colonna); }
    QVariant value(const QString& colonna) const { return stato_.value(0, colonna); }
    const RowSet& stato() const { return stato_; }

    // The column as the server holds it now equals what the window read
    // (typed comparison: 1.5 equals 1.50); otherwise the command is refused
    // with `messaggio`, or with ERecordModificato when none is given. A null
    // `letto` is a value like any other, equal to a null only: a command that
    // has no copy to compare does not call this.
    const GuardiaDocumento& richiediUguale(const QString& colonna, const QVariant& letto,
                                           const QString& messaggio = {}) const;
    // Refused with the message (EKvaValidation) when the state forbids the command.
    const GuardiaDocumento& rifiutaSe(bool condizione, const QString& messaggio) const;

private:
    explicit GuardiaDocumento(RowSet stato) : stato_(std::move(stato)) {}
    RowSet stato_;
};
