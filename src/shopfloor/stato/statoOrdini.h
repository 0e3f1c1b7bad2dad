#pragma once
#include "db/RowSet.h"
#include "shopfloor/stato/statoProduzione.h"
#include <QString>
#include <QVariant>

class Connection;

// The customer-order status view's lists, without widgets: one customer's
// order rows by order and by article, the job orders behind a selection and
// the delivered order rows. Every value is bound; cancelled rows (state 2)
// never count.
namespace statoOrdini {

// The three state buttons.
enum class StatoOrdini { DaEvadere = 0, Evasi = 1, Tutti = 2 };

// Customers but the own company ("Azienda" / "*" / "Codice"), by name.
RowSet clienti(Connection& db);

// "Visualizzazione per Ordini": orders, their articles, their delivery dates.
RowSet queryOrdini(Connection& db, const QString& cliente, StatoOrdini stato);
RowSet queryArticoli(Connection& db, const QString& cliente, StatoOrdini stato, const QVariant& ordine);
RowSet queryArticoliConsegna(Connection& db, const QString& cliente, StatoOrdini stato, const QVariant& ordine,
                             const QString& articolo, const QVariant& revisione, const QVariant& descrizione);

// "Visualizzazione per Articoli": articles, their orders, their delivery dates.
RowSet queryArticoli2(Connection& db, const QString& cliente, StatoOrdini stato);
RowSet queryOrdini2(Connection& db, const QString& cliente, StatoOrdini stato, const QString& articolo,
                    const QVariant& revisione, const QVariant& descrizione);
RowSet queryArticoliConsegna2(Connection& db, const QString& cliente, StatoOrdini stato, const QString& articolo,
                              const QVariant& revisione, const QVariant& descrizione, const QVariant& ordine);

// "Dettaglio Commesse": the selected job orders that have tickets, linked to
// an order of the customer or to no customer order (`s.avvioPrevisto` is the
// tab's period).
RowSet queryDettaglioCommesse(Connection& db, const QString& cliente, const statoProduzione::Selezione& s);
// Their phases: statoProduzione::queryFasi per job order.
RowSet queryAttivita(Connection& db, const statoProduzione::Selezione& s, const QString& commessa);

// "Consegne": delivered order rows with their note (one row per packing of
// it), narrowed by order and by article (and revision) when given.
RowSet queryConsegnati(Connection& db, const QVariant& ordine, const QString& articolo, const QVariant& revisione,
                       const statoProduzione::Periodo& p);

}  // namespace statoOrdini
