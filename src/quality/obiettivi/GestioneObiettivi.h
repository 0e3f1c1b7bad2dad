#pragma once
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <memory>
#include <optional>

class Connection;
class ListaLookup;
class UnitOfWork;

// The rules of the strategic objectives that need no widget: the registry,
// reading an objective with its activities, the save, the delete and the
// print's feed.
namespace gestioneObiettivi {

inline const QString TitoloFinestra = QStringLiteral("Gestione Obiettivi");
inline const QString NomeReport = QStringLiteral("Gestione_Obiettivi.fr3");

DefinizioneRegistro registroObiettivi();

// The objective and its activities, which a save may change apart from the
// objective's row (the version covers them).
extern const TipoDocumento TipoObiettivo;

// The objective with the version it was read at ("versione", TipoObiettivo).
RowSet leggiObiettivo(Connection& db, const QString& codice);
RowSet leggiAttivita(Connection& db, const QString& codice);
void nuovoObiettivo(RowSet& obiettivo);

UpdateSql sqlObiettivo();
UpdateSql sqlAttivita();
// The save in one unit of work: a stored objective locked and refused
// (ERecordModificato) when gone or not at the version read, then the
// objective (an empty process stored as NULL), then its activities, each
// under the objective's code as it is at the save. Caches confirmed after
// the commit, the copy given the new version.
void salva(Connection& db, RowSet& obiettivo, RowSet& attivita);
// Deletes the objective shown (the database takes its activities along),
// locked and refused as the save is, in the caller's unit of work.
void elimina(UnitOfWork& uow, const RowSet& obiettivo);

// The activities joined to their objectives, every year or one, by
// objective code and activity id.
RowSet leggiStampa(Connection& db, std::optional<int> anno);
// The distinct years of the objectives.
QList<int> anni(Connection& db);
std::shared_ptr<ListaLookup> listaProcessi(Connection& db);

}  // namespace gestioneObiettivi
