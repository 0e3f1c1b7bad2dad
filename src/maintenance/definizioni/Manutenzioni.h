#pragma once
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include <QString>
#include <memory>
#include <QVariant>

class Connection;
class ListaLookup;
class UnitOfWork;

// The maintenance definitions without widgets. A maintenance is a fictitious
// article of a maintenance class whose bill of materials is its task list;
// its rows of `manutenzioni_x_risorse_tecnologiche` link it to machines and
// all carry the same periodicity, notice days and responsible.
namespace manutenzioni {

inline const QString TitoloNuova = QStringLiteral("Nuova Manutenzione");
inline const QString MessaggioRisorsaAssociata = QStringLiteral("Risorsa già Associata alla Manutenzione");
inline const QString MessaggioAllegatiNonSalvata =
    QStringLiteral("Errore! Salvare la manutenzione prima di allegare un file");
inline const QString MagazzinoPredefinito = QStringLiteral("MANUT");
inline const QString ContoPredefinito = QStringLiteral("04.01");
// The periodicity units offered, in this order.
inline const QStringList UnitaPeriodicita = {QStringLiteral("ORE"), QStringLiteral("GIO"), QStringLiteral("MES")};

// "Manutenzione: <code> <description>"
QString didascalia(const QString& codice, const QString& descrizione);

// Planned maintenances, one line each (the first link row's periodicity).
DefinizioneRegistro registroManutenzioni();

RowSet leggiArticolo(Connection& db, const QString& codice);
RowSet leggiRisorse(Connection& db, const QString& codice);
// The possible responsible persons, operators with the profile "RESPMAN" or
// "MAN": `id_operatore`, `cognome_nome`, by surname and name; as rows and as
// the look-up list of a combo or grid column.
RowSet leggiResponsabili(Connection& db);
std::shared_ptr<ListaLookup> listaResponsabili(Connection& db);
// The name shown beside a unit of measure; empty for none.
QString nomeUnita(Connection& db, const QString& codiceUnita);

// The header values every link row of a maintenance carries.
struct Periodicita {
    QVariant valore;       // whole number 0..900; null when not given
    QString unita;         // "ORE", "GIO", "MES"
    int preavviso = 1;
    QVariant responsabile; // id_operatore
};
// From the first link row; a maintenance without rows gives the defaults.
Periodicita periodicitaDa(const RowSet& risorse);

// The article row of a new maintenance, with the placeholder code.
void nuovaManutenzione(RowSet& articolo);
// Appends the machine unless it is already linked; false when it is.
bool aggiungiRisorsa(RowSet& risorse, const QVariant& codice, const QVariant& descrizione);

// The first failing check of a save, in the order the window asks them;
// empty when the definition may be saved.
QString controllaDefinizione(Connection& db, const RowSet& articolo, const Periodicita& p, const RowSet& risorse);

// Defaults of the article and the header values copied into every link row.
void preparaSalvataggio(RowSet& articolo, RowSet& risorse, const Periodicita& p, const QString& codiceIva);

// The next number of counter "id_manutenzione" of the current year, as text.
QVariant nuovoCodice(UnitOfWork& uow);

UpdateSql sqlArticolo();
UpdateSql sqlRisorse();

// Deletes the maintenance in one unit of work: its link rows, every revision
// of its bill of materials (phases and components go with them) and the
// article. A maintenance job orders still name fails on their keys.
void elimina(Connection& db, const QString& codice);

}  // namespace manutenzioni
