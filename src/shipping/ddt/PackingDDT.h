#pragma once
#include "db/Decimal.h"
#include <QString>
#include <QVariant>

class Connection;
class RigheDDTInCorso;

// Ready packings taken into an outgoing delivery note: the check against the
// orders the packing refers to, and its rows (with the order rows that ship
// together with them) put into the note's working table.
namespace packing_ddt {

// The working table already holds rows of the packing.
bool PackingInLavoro(Connection& db, int idPacking);
// The packing's own causal is of the customer side ("A").
bool CausalePackingAttiva(Connection& db, int idPacking);
// Empty when every row of the packing carries the article of the order row it
// refers to (customer side for an active causal, else supplier side); else
// the message that refuses it.
QString VerificaPacking(Connection& db, int idPacking, bool causaleAttiva);
// The packing's working rows, one per article, revision, order row, warehouse,
// price, discounts and unit, then the dependent order rows of each packed order row.
void AggiungiPacking(Connection& db, RigheDDTInCorso& lavoro, int idPacking, const QVariant& idDDT);
// The open rows of the order depending on row `riga`, each for the smaller of
// its quantity and `quantita`. Each takes a position of its own, so the row
// events can tell them from one another and from typed rows.
void AggiungiRigheDipendenti(Connection& db, RigheDDTInCorso& lavoro, int idOrdine, int riga,
                             const Decimal& quantita, const QVariant& idDDT);

}  // namespace packing_ddt
