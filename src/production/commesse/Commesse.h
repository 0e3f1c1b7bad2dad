#pragma once
#include "core/RegistroSpalla.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "db/TzMacroQuery.h"
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class Connection;
class UnitOfWork;

// The job-order record without widgets: reading and writing `commesse`, the
// new number and work categories, the checks of the save, the registry and its
// state filter, the assignment of an article and the deletion.
namespace commesse {

// The production job order: its row of `commesse` and its tickets.
extern const TipoDocumento TipoCommessa;

// A trace line of the window's save or delete (ScriviLog level 5).
using Traccia = std::function<void(const QString&)>;

// The job order with the article, class and BOM-revision columns it shows,
// whether it is launched (commessa_lanciata: it has tickets) and its version
// (versione, TipoCommessa).
// The revision's warehouse is read as codice_magazzino_distinta, so it does
// not hide the job order's own codice_magazzino.
RowSet leggiCommessa(Connection& db, const QString& codice);
// The record read again after this station changed the job order on the
// server itself (a launch, an undo), keeping the edits not yet saved: its
// save must not take that change for another station's.
void rileggiCommessa(Connection& db, RowSet& commessa);
// A new record under the placeholder code with the defaults of a new job order.
void nuovaCommessa(RowSet& commessa);
// The columns the window writes; the save guards them through TipoCommessa.
const UpdateSql& sqlCommessa();

// The checks of the save, in order; each raises EKvaValidation with its text.
void valida(const RowSet& commessa);

// The next job-order number of the year ("id_commessa") as text.
QString nuovoCodice(Connection& db, int anno);
// One row per work typology, time 0 and open. False when the insert failed
// (the caller shows its message and goes on).
bool creaCategorieLavorazioni(Connection& db, const QString& codice);

// The tickets of the job order joined to its phases by phase (the phase-0
// ticket is listed without activity), for the "Riepilogo Commessa" grid.
RowSet leggiBolle(Connection& db, const QString& codice);
// Planned start and end of the tickets, the only columns the grid edits.
const UpdateSql& sqlBolle();

// The job lot of the job order (empty when it has none).
RowSet leggiLotto(Connection& db, const QString& codice);

// The parts of one save that are not the job order's own row: the BOM copy
// or the BOM frame, the work frame's tickets. Each runs inside the save's
// unit of work; empty ones are skipped.
struct PassiSalvataggio {
    bool necessitaDistinta = false;
    std::optional<Decimal> nuovaQuantita;     // "Modifica Quantità": the total to set
    std::function<void(UnitOfWork&, const QString& codice)> salvaDistinta;
    std::function<void(const QString& codice)> caricaDistinta;   // after the BOM copy
    std::function<void()> salvaBolleFrame;
    // The planning links: the flag propagation runs before the record is
    // written, the links right after it (the code already final).
    std::function<void(const QString& codice)> aggiornaFlagCosti;
    std::function<void(const QString& codice)> salvaLegami;
    Traccia traccia;
};
// Writes the record (its number already drawn), a stored one locked first and
// refused (ERecordModificato) when it is gone or not the version read, the
// ticket dates, the BOM and,
// for a launched job order, the frame's tickets and, when the record's total
// changed, the load movement's quantity, all in one unit of work. Caches are
// confirmed by the caller after a successful return. Returns the code saved.
QString salva(Connection& db, RowSet& commessa, RowSet& bolle, const PassiSalvataggio& passi);

// ---- state filter and registry ----

// The entries of "Stato", index 0 to 10.
const QStringList& vociFiltroStato();
// The fixed condition for an entry, with the principal-only clause and the
// exclusion of codes holding "@"; an unknown index counts as 0.
FrammentoSql condizioneStato(int indice, bool soloPrincipali);
// "Registro Commesse" as built in.
DefinizioneRegistro registroCommesse();
// "Registro Articoli".
DefinizioneRegistro registroArticoli();
// Row styles of the two registries: a job order of a planning's lower level
// is drawn as a child, an article revision without a BOM id as disabled. A
// row or field the list lacks (a configured statement) gets the view's own.
QString stileRigaCommessa(const RowSet& righe, int riga);
QString stileRigaArticolo(const RowSet& righe, int riga);
// The style of "Escludi Commessa dal Consuntivo": it blinks while ticked.
QString stileEscludiConsuntivo(bool escluso);

// ---- article ----

// Empty when the article revision may be assigned; otherwise the refusal's
// text, with its message type in `tipo`.
QString controllaArticolo(Connection& db, const QString& codiceArticolo, const QVariant& revisione, int& tipo);
// The row of "Registro Articoli" a typed code stands for: the newest revision
// with a bill of materials, or the article with no revision when its class
// makes none or it has none; empty when no article has that code.
RowSet articoloDigitato(Connection& db, const QString& codiceArticolo);
// Whether the article's class generates serial numbers.
bool generaSn(Connection& db, const QString& codiceArticolo);
// The caption label of the number.
QString etichettaNumero(bool nuova, bool serializzata);

// ---- BOM restore ----

// "Ripristina Distinta": the job order's BOM copied again from the article
// revision's, in one unit of work. Every phase the copy removes, adds or
// changes (its row or its components) is put to
// is_distinta_commessa_modificabile_a_fase first; a refusal raises the
// function's message and leaves the BOM as it was.
void ripristinaDistinta(Connection& db, const QString& codice, const QString& articolo, int revisione);

// ---- delete ----

// The configuration value ELIMINA_MOVIMENTI_MAGAZZINO as a boolean; a
// missing or non-boolean value raises the conversion error.
bool eliminaConMovimenti(Connection& db);
int contaMovimentiProduzione(Connection& db, const QString& codice);
// The planning link of the job order when it has an id_ppp above 0: the
// question's second line ("Commessa Figlia di Pianificazione" or "Commessa
// Principale, Eliminazione della Pianificazione").
std::optional<QString> domandaPianificazione(Connection& db, const QString& codice);
// "SELECT elimina_commessa(:codice_commessa)" in a unit of work of its own,
// the job order locked first: ERecordModificato when it is gone or not the
// version read.
void elimina(Connection& db, const QString& codice, const QVariant& versione);

// Reads a typed boolean text as the program's conversion does: true/false
// in any case; otherwise raises "'<testo>' non è un valore booleano valido".
bool leggiBooleano(const QString& testo);
// The same reading without raising: nothing when the text is no boolean.
std::optional<bool> valoreBooleano(const QString& testo);

}  // namespace commesse
