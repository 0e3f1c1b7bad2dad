#pragma once
#include "core/RegistroSpalla.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include <QList>
#include <QString>
#include <optional>

// Set-ups of side registries kept in the database, so that an installation
// changes what a registry lists and how it searches without a new program:
//   - sys_config_kanvatra_spalle: per window and registry, a whole SELECT
//     (sql_query), its columns ({"colonne": [...]}) and its search entries
//     ({"filtri": [...]});
//   - registri_spalla_kanvatra: per window and registry, only the columns
//     (configurazione_campi, a bare array whose key member is
//     "is_primary_key"), read cut at 1024 characters.
// The JSON texts are data: they become columns and search entries only after
// every field they name has been found among the fields the registry's query
// returns, and a field is never written into a statement but as a quoted
// identifier.

// A stored set-up that cannot be used: not the JSON expected, or naming a
// field the registry does not have. The window falls back to its own set-up.
class EConfigurazioneNonValida : public EKvaError {
public:
    using EKvaError::EKvaError;
};

// One configured column: the registry's own column description.
using TColonna = TColumnRegistro;

// One configured search entry: comma-separated fields and the menu caption.
struct TFiltroSpalla {
    QString Campo;
    QString Didascalia;
};

using TListColonne = QList<TColonna>;
using TListFiltri = QList<TFiltroSpalla>;

struct TConfigSpalla {
    QString SQL;   // empty: the window's own statement
    TListColonne Colonne;
    TListFiltri Filtri;
};

// The configuration of one registry of one window. A missing table or row
// gives an empty configuration; texts that are not the JSON expected raise
// EConfigurazioneNonValida.
TConfigSpalla LeggiConfigSpalla(Connection& db, const QString& NomeForm, const QString& NomeSpalla);
// {"colonne": [{"field", "caption", "width", "visible", "primary_key"}, ...]};
// a text of blanks gives no columns.
TListColonne LeggiColonne(const QString& Json);
// {"filtri": [{"field", "caption"}, ...]}; a text of blanks gives no entries.
TListFiltri LeggiFiltri(const QString& Json);

namespace configSpalle {

// The text longer stored layouts are cut at when read.
constexpr int LunghezzaMassimaLayout = 1024;

// The stored column layout of a registry (registri_spalla_kanvatra), as read:
// nothing when there is no row, or no table.
std::optional<QString> layoutMemorizzato(Connection& db, const QString& nomeForm, const QString& nomeSpalla);
// [{"field", "caption", "width", "visible", "is_primary_key"}, ...]
TListColonne leggiLayoutColonne(const QString& json);

// Every field named by the columns, or by the entries (each of their
// comma-separated fields), must be a field of `struttura` (the registry's
// query, read without rows); otherwise EConfigurazioneNonValida.
void verificaColonne(const TListColonne& colonne, const RowSet& struttura);
void verificaFiltri(const TListFiltri& filtri, const RowSet& struttura);

// A configured statement ready to be wrapped as the registry's source: the
// blanks and the ";" it may end with dropped.
QString sorgente(const QString& sql);

}  // namespace configSpalle
