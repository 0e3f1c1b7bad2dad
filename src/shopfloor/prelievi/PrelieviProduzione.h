#pragma once
#include "core/RegistroSpalla.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QByteArray>
#include <QList>
#include <QString>

class Connection;

// The rules of the production picking window ("Prelievi Produzione"): the
// handheld terminals' requests against the pick shown, and the execution of
// a pick as "801" stock movements.
namespace prelieviProduzione {

// The reply (framed STX ... ETX) to one terminal request (the bytes before
// its ETX, Latin-1) against pick `idPrelievo` (0 = no pick shown):
//   "RM" -> the stores of the pick's lines joined with ";";
//   "store;code;quantity" -> sets the quantity to pick of the lines of that
//   store with lot "LT"+id or article "AR"+code ("0;Ok"), or one of the
//   error texts; a signed quantity is refused ("1;QTA immessa non valida!")
//   and so is any change of a pick executed meanwhile. A quantity that is
//   not a number ("," or "." as decimal separator; empty or 0 = the line's
//   whole stock) gives a null QByteArray: the connection is closed without
//   reply. Each request is one unit of work under the pick's guard, its
//   checks read after the lock; the update is one statement: the lines and
//   their component's quantita_in_corso.
// `aggiornate`, when given, receives the lines an update set (none for any
// other reply): id_dettaglio_prelievo, quantita_lotto_da_usare,
// codice_articolo, codice_risorsa_tecnologica_associata and the component's
// new quantita_in_corso, so a window can put them in place.
QByteArray rispostaTerminale(Connection& db, int idPrelievo, const QByteArray& richiesta,
                             RowSet* aggiornate = nullptr);

// Executes a pick of the window in one unit of work: locks it
// (prelievoMateriali::EsecuzionePrelievo, no copy) and then its job order,
// refuses an executed one and negative lines, walks each component's lines (store and
// lot order) against its need (the server's quote_prelievo_produzione):
// what fits goes to the job order, the excess without job order, each as an
// "801" pair from the line's store to the component's destination (its
// machine's area store, else the job order's first component store); each
// line keeps what it moved and where, so that the returns window can give
// it back, and the job-order part is booked on the job order's components
// as the picking frame's execution does; sets prelievo_movimentato.
void eseguiMovimentazione(Connection& db, int idPrelievo);

inline constexpr int IdProvvisorio = 999999999;

// "Registro Prelievi Produzione".
DefinizioneRegistro registroPrelievi();
RowSet leggiTestata(Connection& db, int idPrelievo);
// The components with machine and phase names, "TOT Qta Prelevata" and saldo.
RowSet leggiComponenti(Connection& db, int idPrelievo);
// The lines of one component (pick, article, machine), by store and lot.
RowSet leggiRighe(Connection& db, int idPrelievo, const QString& codiceArticolo, const QVariant& risorsa);
// The job order's work-ticket phases the pick does not hold yet.
RowSet fasiLibere(Connection& db, const QString& codiceCommessa, int idPrelievo);
// Writes the header (a new id from the counter "id_prelievo" for the
// placeholder) in one unit of work; returns the id.
int salvaTestata(Connection& db, int idPrelievo, const QString& codiceCommessa, const QVariant& idOperatore,
                 const QString& note);
// "Carica Componenti" in one unit of work: a component per phase, machine
// and article of the chosen phases (all when `fasi` is empty), their picked
// and work-in-progress quantities, and the stock lines per store and lot.
void caricaComponenti(Connection& db, int idPrelievo, const QString& codiceCommessa, const QList<int>& fasi);
// A line's quantity to pick and its component's quantita_in_corso, in one
// unit of work; refused on an executed pick and below 0.
void impostaDaPrelevare(Connection& db, int idDettaglio, const Decimal& quantita);
// "Annulla Riga Prelievo": the component's lines back to 0.
void annullaRighe(Connection& db, int idPrelievo, const QString& codiceArticolo, const QVariant& risorsa);
// At closing: a pick not executed goes, with its rows; the pick is locked
// through EliminazioneNonEseguito (no copy; an executed pick stays).
extern const ComandoDocumento EliminazioneNonEseguito;
void eliminaNonEseguito(Connection& db, int idPrelievo);
// The print's header (with the operator's name) and components.
RowSet leggiStampaTestata(Connection& db, int idPrelievo);

}  // namespace prelieviProduzione
