#pragma once
#include "db/RowSet.h"
#include <QString>

class Connection;

// The searches of the "Cerca Lotto" dialog, without widgets.
namespace cerca_lotto {

// A criterion of a search frame: its box and its text.
struct Criterio {
    bool attivo = false;
    QString testo;
    // Applies only ticked and with something typed.
    bool applicato() const { return attivo && !testo.trimmed().isEmpty(); }
};

// "Elenco Lotti Consegnati": the outgoing delivery-note rows of the article,
// each with the lot that shipped it (the packing's, else the lot of the same
// extra variant). Every applied criterion adds its condition; an empty one
// adds none.
struct CriteriCliente {
    Criterio ordineCliente{};    // "Cerca ID Ordine Cliente": equals (a number)
    Criterio variante{};         // "Cerca Codice Variante": the extra variant equals
    Criterio ddt{};              // "Cerca Codice DDT": the note number equals
    Criterio lottoFornitore{};   // "Cerca Lotto Fornitore": contains, ignoring case
};
RowSet CercaLottiCliente(Connection& db, const QString& codiceArticolo, const CriteriCliente& criteri);

// "Elenco Lotti Fornitore": the lots of the article with their note and
// purchase order. At most one condition: of the applied criteria in the
// order DDT, supplier lot, order, the last one; each "contains, ignoring case".
struct CriteriFornitore {
    Criterio ddt{};              // "Cerca Codice DDT"
    Criterio lottoFornitore{};   // "Cerca Lotto Fornitore"
    Criterio ordineFornitore{};  // "Cerca Ordine Fornitore"
};
RowSet CercaLottiFornitore(Connection& db, const QString& codiceArticolo, const CriteriFornitore& criteri);

}  // namespace cerca_lotto
