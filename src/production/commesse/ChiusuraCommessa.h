#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QString>
#include <functional>

class Connection;

// Closing, reopening and costing a job order, and the data of its summary
// panels, without widgets.
namespace chiusura {

// FLAG_CALCOLA_COSTI_COMMESSA (category "COSTI", sub-category "CALCOLO COSTI
// COMMESSA"), matched exactly and cast by the server; missing or empty: false.
bool calcolaCostiAllaChiusura(Connection& db);

// The closing question for the button and its message type.
struct Domanda {
    QString testo;
    int tipo = 1;
};
Domanda domandaChiusura(const QString& codice, const Decimal& prodotta, const Decimal& totale);

// Closes the job order at the server's present moment and, when configured,
// runs the cost calculation: one unit of work, so both commit or neither.
// `dentro` runs inside it before the commit (the window's own refresh).
void chiudiCommessa(Connection& db, const QString& codice, const std::function<void()>& dentro = {});
// Whether recording brought the produced quantity exactly to the total of an
// open job order.
bool daProporreChiusura(Connection& db, const QString& codice);
// "UPDATE commesse SET chiusa=false,data_chiusura=null ..." in its own unit of work.
void riapriCommessa(Connection& db, const QString& codice);

// ---- costs ----
// "SELECT * FROM get_albero_costo_commessa(:codice_commessa,0,0) ORDER BY fase".
RowSet leggiAlberoCosti(Connection& db, const QString& codice);
// The five costs of the first row without phase; 0 when there is none.
Decimal costoTotale(const RowSet& albero);
// "Ricalcola Costi Commessa": refused on an open job order; the calculation
// and the tree in one unit of work, rolled back when the tree is empty.
RowSet ricalcolaCosti(Connection& db, const QString& codice, bool chiusa);

// ---- summary ----
// Worked hours of the job order ("Totale Ore lavorate per Commessa").
RowSet leggiOreCommessa(Connection& db, const QString& codice);
// The work records of a ticket that have at least one operator.
RowSet leggiDettaglioLavorazioni(Connection& db, const QString& bolla);

}  // namespace chiusura
