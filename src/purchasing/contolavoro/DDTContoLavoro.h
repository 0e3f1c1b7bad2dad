#pragma once
#include "purchasing/contolavoro/OrdiniContoLavoro.h"
#include <QList>
#include <QVariantMap>
#include <functional>

// The outgoing delivery note that sends a subcontracting order's materials:
// what the note window is pre-filled with, and the removal of the order's
// saved note. No widget here.
namespace ddt_conto_lavoro {

inline const QString MessaggioFormAperta = QStringLiteral("Attenzione!\rForm già aperta");
inline const QString DomandaEliminaDDT = QStringLiteral(
    "Attenzione! Il DDT di uscita associato all'ordine verrà eliminato con i suoi movimenti.\rContinuare?");
inline const QString ServizioAnnullaEffetti = QStringLiteral("TFormDDTUscita.AnnullaEffettiDDT");
// The outgoing note's own guard for its delete (refused when invoiced).
inline const QString ServizioBloccaDDT = QStringLiteral("TFormDDTUscita.BloccaPerEliminare");
inline constexpr int IdNuovoDDT = 999999999;

using AnnullaEffetti = std::function<void(Connection& db, int idDDT)>;

// Whether a material row has a quantity to send.
bool haMaterialiDaInviare(const RowSet& materiali);
// The first saved outgoing note with a line of the order; null when none.
QVariant primoDDTOrdine(Connection& db, const QVariant& idOrdine);
// The note's header fields: supplier, causal, year and date, the addressee
// (read only when the supplier is also a customer), the destination (the
// supplier's fiscal address) and the connection's user.
QVariantMap campiTestata(Connection& db, const DatiOrdineContoLavoro& d, const QDate& oggi);
// The working lines: per group of material rows of one order line, a
// description line, then each row with a quantity to send; riga and
// posizione_riga_aggiuntiva count from 1.
QList<QVariantMap> righeInCorso(Connection& db, const DatiOrdineContoLavoro& d);
// The order's first saved note, when there is one, in the caller's unit of
// work, which this starts with the order's lock (TipoOrdineContoLavoro,
// with the window's `versioneLetta`): the note locked by its own guard
// `blocca` (which refuses an invoiced note), its effects undone by
// `annulla` (stock, order links), then its header deleted (lines go with
// it). False when there was none.
bool eliminaDDTOrdine(Connection& db, const QVariant& idOrdine, const QVariant& versioneLetta,
                      const AnnullaEffetti& blocca,
                      const AnnullaEffetti& annulla);

}  // namespace ddt_conto_lavoro
