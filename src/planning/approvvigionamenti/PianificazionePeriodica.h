#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Connection;
class ListaLookup;

// Rules of periodic reorder planning (TFormPianificazionePeriodicaSviluppo,
// "ARTICOLI A STOCK", and TFormPianificazionePeriodica) that need no widget.
namespace pianificazionePeriodica {

enum class Variante { Sviluppo, Classi };

// The articles a row added by hand may name (class types 0, 2 and 7), with
// their description and unit.
std::shared_ptr<ListaLookup> listaArticoliManuali(Connection& db);

// The under-stock test of a candidate: stock plus open demands and supplies
// against the minimum stock times the factor.
bool sottoScorta(Variante v, const Decimal& giacenza, const Decimal& impegnoApprovvigionamento,
                 const Decimal& quantitaMinima, const Decimal& fattore);

// The quantity proposed when a candidate is taken: in whole economic lots
// covering the shortage (the shortage itself without a lot) in the stock
// variant, one lot in the other.
Decimal quantitaProposta(Variante v, const Decimal& sottoscorta, const Decimal& lottoEconomico);

// A component of the explosion: planned only when its availability does not
// cover its need plus its minimum stock; then the shortage, at least one
// economic lot, rounded up to a whole number. Nothing when covered.
std::optional<Decimal> quantitaComponente(const Decimal& disponibilita, const Decimal& somma,
                                          const Decimal& quantitaMinima, const Decimal& quantitaNecessaria,
                                          const Decimal& lottoEconomico);

// The article classes the Classi variant lists (configuration
// PRODUZIONE / ORDINI_INTERNI / CLASSI_PIANIFICAZIONE_PERIODICA, "SL,PR"
// when not set).
QStringList classiPianificazione(Connection& db);

struct Parametri {
    QDate dataLimite;
    Decimal fattore = Decimal(1);
    QDate consumiDal;
    QDate consumiAl;
};
// "Articoli da Produrre": the candidates under stock, by diameter and code.
RowSet candidati(Connection& db, Variante v, const Parametri& p);

// The session's list to plan replaced ("Calcola Tempi"); returns the hours
// needed: the standard time of each article times its quantity.
struct RigaDaPianificare {
    QString codiceArticolo;
    int revisione = 0;
    Decimal quantita;
};
Decimal scriviDaPianificare(Connection& db, const QList<RigaDaPianificare>& righe);
// The open workload of the running job orders, in hours.
Decimal oreInCorso(Connection& db);

// One row of the planned list.
struct Pianificato {
    QString codiceArticolo;
    int revisione = 0;
    QString descrizione;
    QString unitaMisura;
    Decimal quantita;
    int livello = 0;
    Decimal giacenza;
    Decimal quantitaNecessaria;
    Decimal disponibilita;
};

struct Ordine {
    int idOrdineInterno = 0;
    QDate inizio;
    QDate fine;
};

// The explosion of the session's list regrouped per article for the sizing
// (deepest level first) and sized: the list's articles with their sum, the
// components that would fall short (quantitaComponente).
QList<Pianificato> dimensiona(Connection& db, Variante v, const QDate& dataLimite);

inline const QString MsgCreazioneCompletata = QStringLiteral("Creazione Commesse Completata");

// The creation in one unit of work: one job order per planned row (launched:
// lot and tickets), the internal-order lines of the list's articles
// (pianificato), their planning links at levels 0 and 1 and, in the stock
// variant, each job order's "800" load. Any failure rolls everything back and
// raises EKvaError("ERRORE:" + the text). Returns the job-order codes.
QStringList crea(Connection& db, Variante v, const Ordine& ordine, const QList<Pianificato>& pianificati);

}  // namespace pianificazionePeriodica
