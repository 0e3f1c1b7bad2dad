#pragma once
#include "core/RegistroSpalla.h"
#include "core/grid/MimeRegistro.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <memory>

class Connection;
class ListaLookup;
class UnitOfWork;

// The rules of the technical and functional checks of lots that need no
// widget: the registries, reading a check with its lots, lots dropped from
// the stock of the check warehouses, the validation, the save and the delete.
namespace controlliTF {

inline const QString TitoloFinestra = QStringLiteral("Gestione Controlli Tecnici Funzionali");
inline const QString MsgArticolo = QStringLiteral("Non è presente il codice articolo");
inline const QString MsgLotto = QStringLiteral("Non è presente il n° del lotto materiale");
inline const QString MsgDestinazione = QStringLiteral("Indicare il magazzino di destinazione");
// The name the stock panel's rows travel under.
inline const QString RegistroGiacenze = QStringLiteral("frameRegistroInventarioCTF");

// One line per checked lot (a check without lots: one line).
DefinizioneRegistro registroControlli();
// The stock of the warehouses flagged for technical checks, per warehouse,
// article, revision and lot, where it is greater than 0.
DefinizioneRegistro registroGiacenze();

// A check with its lots, which a save may change apart from the check's row
// (the version covers them).
extern const TipoDocumento TipoControlloTF;

// The check with the version it was read at ("versione", TipoControlloTF).
RowSet leggiControllo(Connection& db, const QVariant& id);
RowSet leggiLotti(Connection& db, const QVariant& id);
// A new check under the placeholder number, no lots.
void nuovoControllo(RowSet& controllo);

// Appends a lot row for each stock row of the payload; false (nothing
// added) when the payload does not come from the stock panel.
bool aggiungiLotti(RowSet& lotti, const RowSet& controllo, const PayloadRegistro& payload);
// Every lot row: article, then lot, then destination warehouse (raises the
// first missing one's message).
void validaLotti(const RowSet& lotti);

UpdateSql sqlControllo();
UpdateSql sqlLotti();
// The save in one unit of work: a stored check locked and refused
// (ERecordModificato) when gone or not at the version read; a new check
// takes "id_controllotf" (year 0) for itself and its lots; the check, then
// its lots. Returns the check's number; the caches are confirmed after the
// commit, the copy given the new version.
int salva(Connection& db, RowSet& controllo, RowSet& lotti);
// Deletes the check shown (the database takes its lots along), locked and
// refused as the save is, in the caller's unit of work.
void elimina(UnitOfWork& uow, const RowSet& controllo);

std::shared_ptr<ListaLookup> listaOperatori(Connection& db);
// The operator linked to the program user `utente`; null when none.
QVariant operatoreUtente(Connection& db, const QString& utente);
std::shared_ptr<ListaLookup> listaMagazzini(Connection& db);

}  // namespace controlliTF
