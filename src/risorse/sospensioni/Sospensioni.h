#pragma once
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariant>

class Connection;

// A group of suspension causes as its window edits it: the group row and the
// causes it holds, both cached until the save.
struct DatiGruppoSospensioni {
    RowSet gruppo;   // gruppi_sospensioni, one row (none while nothing is loaded)
    RowSet cause;    // sospensioni of the group, by code
};

// The rules of the suspension causes window that need no widget: reading and
// writing a group with its causes, the checks of the save, deleting a group,
// the registries and the feeds of the two barcode sheets.
namespace sospensioni {

inline const QString MessaggioGruppoZero = QStringLiteral("Errore: Inserire ID Gruppo Sospensione (diverso da 0)");
inline const QString MessaggioRigaNonValida =
    QStringLiteral("Errore: Codici o Nome Sospensione non valido nella riga:");

// What the terminals read to close a suspension and to cancel an operation.
inline const QString CodiceChiusura = QStringLiteral("CHIUSO");
inline const QString CodiceAnnulla = QStringLiteral("ANNULOP");

// "SO" followed by the cause's code: what the cause's barcode carries.
QString codiceABarre(const QVariant& codice);

RowSet leggiGruppo(Connection& db, const QVariant& id);
RowSet leggiCause(Connection& db, const QVariant& id);
void carica(Connection& db, DatiGruppoSospensioni& d, const QVariant& id);
// A new group: one group row to fill in (no id yet, per_commessa false)
// and no cause.
void nuovo(Connection& db, DatiGruppoSospensioni& d);
// The id shown in the header (NULL while none is loaded or typed).
QVariant idGruppo(const DatiGruppoSospensioni& d);

// A new cause of the group shown: its id, every flag false.
int aggiungiCausa(DatiGruppoSospensioni& d);
// The computed barcode of the changed causes follows their code.
void aggiornaCodiciABarre(RowSet& cause);

UpdateSql sqlGruppo();
UpdateSql sqlCause();

// The checks of the save, in the window's order: the first cause without
// code or name ("...nella riga:<n>", 1 for the first), then a group id of 0.
void valida(const DatiGruppoSospensioni& d);
// Writes the group and its causes in one unit of work (each cause takes the
// group's id, an empty area is stored as NULL); the caches are confirmed
// only after the commit. A failure leaves the database and every pending
// change as they were.
void salva(Connection& db, DatiGruppoSospensioni& d);
// Deletes the group row alone in one unit of work; the database's refusal
// (a group that still holds causes) reaches the caller.
void eliminaGruppo(Connection& db, const QVariant& id);

// The registries: the groups (main, group 1 never listed) and every cause.
DefinizioneRegistro registroGruppi();
DefinizioneRegistro registroCause();
// The areas a cause may take ("SELECT * FROM aree").
RowSet leggiAree(Connection& db);

// Feeds of the sheets. The causes with their barcode as shown now.
RowSet datasetCause(const RowSet& cause);
// Every cause with its area, ordered by area, group and code
// ("frxquerySospensioniArea").
RowSet leggiCausePerArea(Connection& db);

}  // namespace sospensioni
