#pragma once
#include "core/querybuilder/DefinizioneInterrogazione.h"
#include "db/RowSet.h"
#include <QString>
#include <QStringList>
#include <vector>

class Connection;

// How the editable grid of a stored query writes its rows back. Either the
// definition's own statements (an SQLUpdate element: ":col" new values,
// ":OLD_col" old ones), or statements derived from the primary key of the
// one table the rows come from; when neither is possible the rows are not
// editable and `motivo` says why.
namespace interrogazioni {

struct ScritturaModificabile {
    bool modificabile = false;
    QString motivo;               // "Dati non modificabili: ..." when not modificabile
    bool daDefinizione = false;   // the definition's SQLUpdate statements
    UpdateSql sql;
    // Derived by key: the table (schema-qualified, quoted), the result
    // columns of its primary key and every result column that is written.
    // A result column outside `scritte` (computed, generated, another
    // column's duplicate) cannot be edited.
    QString tabella;
    QStringList chiave;
    QStringList scritte;

    bool scrive(const QString& colonna) const;
};

// The statements of an SQLUpdate element, as the user wrote them.
ScritturaModificabile scritturaDaDefinizione(const TabellaModificabile& tabella);

// Statements by primary key of the table every non-computed column of
// `righe` comes from, asked of the catalog. Not modificabile when the
// columns come from more than one table (or from none), when the table has
// no primary key, when a key column is not among the rows' columns, or when
// a column's name cannot be a statement parameter.
ScritturaModificabile scritturaPerChiave(Connection& db, const RowSet& righe);

// The grid's choice: the SQLUpdate of the last EditableTable that has one,
// otherwise by key.
ScritturaModificabile scritturaPer(Connection& db, const RowSet& righe,
                                   const std::vector<TabellaModificabile>& tabelle);

// Writes every pending row of `righe` in one unit of work (a savepoint when
// the caller's is open) and makes them plain rows. On failure the error is
// raised again; with the definition's statements the pending rows are
// cancelled first (back to their values), by key they stay pending for
// another try. Not modificabile: EKvaError with the reason.
void scriviRighe(Connection& db, RowSet& righe, const ScritturaModificabile& scrittura);

}  // namespace interrogazioni
