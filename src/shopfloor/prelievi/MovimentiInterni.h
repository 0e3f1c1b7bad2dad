#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QDateTime>
#include <QString>
#include <QVariant>

class Connection;

// The rules of the pick and return dialogs of job orders: the causal of a
// job order's class, the scratch table of held movements, the spreading of a
// request over the lots of a store, and the confirmation that writes the
// held rows as stock movements. The scratch table `movimenti_interni_temp`
// is a TEMP table of the connection: it lives with the session and no other
// station sees it.
namespace movimentiInterni {

enum class Tipo { Prelievo, Riversamento };

// "P" or "R" (anything else is a pick).
Tipo tipoDaTesto(const QString& tipo);

// The causal of a kind for the class type of the job order's article: type 2
// and 7 take "801" / "806", type 1 "803" / "804"; any other type has none
// (empty).
QString causale(int tipoClasse, Tipo tipo);
// The step of the quantity field: half units for a divisible unit of
// measure, whole ones otherwise.
double passoQuantita(bool divisibile);
// id_tipo_classe_articolo of the class of the job order's article; 0 when
// the job order, its article or its class is unknown.
int tipoClasseCommessa(Connection& db, const QString& codiceCommessa);
// The operator of the logged-in user (utenti_software by the connection's
// user name); invalid when none.
QVariant operatoreUtente(Connection& db);

// Creates the scratch table when missing and empties it.
void preparaTabella(Connection& db);
// Drops the session's scratch table (a missing one is no error).
void eliminaTabella(Connection& db);

// One movement request (the dialogs' TParametriMovimenti).
struct Richiesta {
    QString causale;
    QString codiceArticolo;
    int revisione = -1;             // -1 = none
    QString codiceCommessa;
    QVariant fase;                  // int; invalid = no phase (maintenance)
    QString magazzinoDal;
    QString magazzinoAl;
    Decimal quantita;
    QDateTime dataEOra;
    QVariant idOperatore;           // int
    bool lottiDiscendenti = false;  // returns take the highest lot first
};

// What the "from" store holds of the article (and revision) per lot, less
// what is already held from it; positive sums only.
Decimal disponibile(Connection& db, const Richiesta& r);
// Holds the request as pairs of rows spread over the lots (lot order as the
// request says, stock without lot last): each lot gives up to what it holds
// until the quantity is covered; a remainder is held without lot at the last
// group's cost. All pairs carry one new request number. Returns it.
int trattieni(Connection& db, const Richiesta& r);
// What the request's job order can still return of the article (and
// revision) from the "from" store: what its picks moved there ("801"/"806",
// any causal in "WP01") less what is already held to return from it.
Decimal riversabile(Connection& db, const Richiesta& r);
// The refusal of a return above that.
QString erroreRiversamento(const QString& codiceArticolo, const Decimal& riversabile);
// Deletes the held rows of an article; revision -1 = all its revisions.
void eliminaTrattenuti(Connection& db, const QString& codiceArticolo, int revisione);
bool haTrattenuti(Connection& db);

// The pick list of a production job order's phase: its components with
// "Q.tà Distinta" (quantita_distinta) and "Q.tà Prelevata" (already picked
// into work-in-progress stores with "801"/"806" plus what is held towards
// them), and the held rows' stores.
RowSet listaPrelievo(Connection& db, const QString& codiceCommessa, int fase);
// The return list of a production job order's phase: per article what was
// moved into the phase's store with "801"/"806" (quantita_prelevata, less
// what is held back) and the held return (quantita_riversata).
RowSet listaRiversamento(Connection& db, const QString& codiceCommessa, int fase);

// The work-in-progress store of a maintenance job order's class type: "WP01"
// for type 1, "WP03" for types 2 and 7; empty for any other.
QString magazzinoManutenzione(int tipoClasse);
// The maintenance pick list: the job order's bill of materials (summed
// quantita per article as quantita_distinta, not multiplied by the job-order
// quantity) with the held unloads shown positive as quantita_movimento.
RowSet listaPrelievoManutenzione(Connection& db, const QString& codiceCommessa);
// The maintenance return list: the job order's movements in its class
// type's store ("WP01" any causal, "WP03" with "801"/"806") per article,
// revision and store, with the held return as quantita_riversata.
RowSet listaRiversamentoManutenzione(Connection& db, const QString& codiceCommessa, int tipoClasse);

// Confirms the held rows in one unit of work: the job order locked first
// (ConfermaMovimentiCommessa, no copy), then one header
// (movimenti::nuovaTestata) and every held row as a movement of its
// codice_magazzino_dal under it; with `aggiornaPrelevato` the job order's
// quantita_prelevata rises by the rows into the phase's store for a pick,
// falls by the rows out of it for a return (matched on job order, article,
// revision and, for rows with a phase, phase). A return is refused (nothing
// written) when it would give back more than riversabile allows as things
// now stand. The scratch table is emptied with the same commit;
// a failure writes nothing and keeps the held rows. Returns the header id,
// 0 when nothing was held.
extern const ComandoDocumento ConfermaMovimentiCommessa;
int conferma(Connection& db, Tipo tipo, bool aggiornaPrelevato);

}  // namespace movimentiInterni
