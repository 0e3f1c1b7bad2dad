#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "stock/Movimenti.h"
#include <QDate>
#include <QDateTime>
#include <QVariantMap>
#include <utility>

class Connection;

// The dispositions of a detected non-conformity and its evaluation, without
// widgets: a new disposition with the scrap article and its factor, the
// checks and the "702" movements of an execution, the delete of a
// disposition with its own movements, the closing checks and the stock of a
// report.
namespace gestioneNC {

inline const QString CausaleDisposizione = QStringLiteral("702");

inline const QString MessaggioNCChiusa =
    QStringLiteral("La NC è stata chiusa, impossibile effettuare altre disposizioni");
inline const QString MessaggioGiaEffettuata = QStringLiteral("Disposizione già effettuata");
inline const QString MessaggioAnnullata = QStringLiteral("Disposizione annullata");
inline const QString MessaggioSenzaMovimenti = QStringLiteral("Disposizione eseguita senza movimenti di Magazzino");

// ---- reading --------------------------------------------------------------------

// The dispositions of one detected row by id_disposizione, with the person
// charged as nome_incaricato (first name first).
RowSet LeggiDisposizioni(Connection& db, const QVariant& idNcRilevata);
UpdateSql SqlDisposizioni();
// The phases a disposition may send the goods to ("Fase Dest."): the job
// order's, or without one those of the work record's job order.
inline constexpr const char* SqlFasiCommessa =
    "SELECT attivita_x_commessa.fase FROM attivita_x_commessa"
    " WHERE codice_commessa = :codice_commessa ORDER BY fase";
inline constexpr const char* SqlFasiLavorazione =
    "SELECT attivita_x_commessa.fase FROM attivita_x_commessa"
    " JOIN bolle_di_lavoro USING (codice_commessa) JOIN lavorazioni USING (codice_bolla_lavoro)"
    " WHERE id_lavorazione = :id_lavorazione ORDER BY fase";
RowSet FasiNonConformita(Connection& db, const QVariant& codiceCommessa, const QVariant& idLavorazione);
// The highest revision of an article (its first in the "Rev" list); NULL without.
QVariant UltimaRevisione(Connection& db, const QVariant& codiceArticolo);

// ---- a new disposition ------------------------------------------------------------

// The highest number of the row's dispositions, loaded or stored, + 1.
int ProssimaDisposizione(Connection& db, const RowSet& disposizioni, const QVariant& idNcRilevata);
// An appended disposition: its number, the report, row and detected row of
// `nc`, not executed.
void ValoriNuovaDisposizione(RowSet& disposizioni, int riga, const QVariantMap& nc, int idDisposizione);

// What "Nuova Disposizione" proposes: the scrap article of the row's article
// (revision 0, its factor) or the article itself (its revision, factor 1), and
// the row's quantity times the factor (NULL without a quantity).
struct PropostaDisposizione {
    QVariant codiceArticolo;
    QVariant revisioneArticolo;
    Decimal fattore{1};
    QVariant quantita;
};
PropostaDisposizione ProponiDisposizione(Connection& db, const QVariantMap& nc);
// Fills the appended disposition: today, the segregation warehouse as the
// source, the proposal; person charged and responsible from `precedente` (the
// disposition focused before, empty for the first).
void CompilaNuovaDisposizione(RowSet& disposizioni, int riga, const QVariantMap& nc, const PropostaDisposizione& p,
                              const QDate& oggi, const QVariantMap& precedente);

// ---- execution ----------------------------------------------------------------------

// Refuses a disposition that lacks its responsible, its person charged, or
// one of source warehouse, destination warehouse and quantity while another
// is given, and one whose quantity is not above zero.
void ControllaEsecuzione(const QVariantMap& disposizione);
// Executed without movements: nothing to move, or the row has no article.
bool SenzaMovimenti(const QVariantMap& nc, const QVariantMap& disposizione);
// The two "702" rows, load first: the disposition's article, revision and
// phase into the destination; then the row's article and revision out of the
// source, with its job order and its destination phase (none when that is the
// job order's last phase). Both under header `idTestata`, the person charged
// as operator, the row's references.
std::pair<movimenti::RigaMovimento, movimenti::RigaMovimento>
MovimentiEsecuzione(Connection& db, const QVariantMap& nc, const QVariantMap& disposizione, int idTestata,
                    const QDateTime& adesso);

// A stored disposition of a stored report, as the window read the report.
struct ChiaveDisposizione {
    QVariant idRnc;
    QVariant versioneRapporto;
    QVariant idNcRilevata;
    QVariant idDisposizione;
};
enum class EsitoEsecuzione { ConMovimenti, SenzaMovimenti };
// One unit of work: the report locked, the disposition read again under lock
// (refused when executed meanwhile) and checked, its movements under a new
// header, then executed with that header.
EsitoEsecuzione EseguiDisposizione(Connection& db, const ChiaveDisposizione& chiave, const QDateTime& adesso);
// One unit of work: the report locked, the disposition deleted with the
// header and movements of its own execution.
void EliminaDisposizione(Connection& db, const ChiaveDisposizione& chiave);

// ---- evaluation and stock ------------------------------------------------------------

// "Chiudi NC": the evaluator, the date and the result are required.
void ControllaChiusura(const QVariantMap& nc);
// Per warehouse and article, the positive balance of the movements that carry
// one of the report's detected rows.
RowSet GiacenzaRapporto(Connection& db, const QVariant& idRnc);

}  // namespace gestioneNC
