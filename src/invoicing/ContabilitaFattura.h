#pragma once
#include "invoicing/ScadenzeFattura.h"
#include <QDate>
#include <QString>
#include <vector>

class Connection;
class RowSet;

// The ledger rows of a sales invoice in movimenti_contabili: written by the
// invoice's save inside its unit of work, read back by the editor.
namespace fatture {

inline const QString ContoIncassoPrevisto = QStringLiteral("XX.Inc_Prev");

struct DatiContabili {
    int idFattura = 0;
    QString codiceCliente;
    QString numeroFattura;   // as shown: "17"
    QDate dataFattura;
    Decimal totale, iva;
    Decimal speseIncasso, speseTrasporto, speseImballo, speseBolli;
    TipoFattura tipo = TipoFattura::Ordinaria;
    bool clienteEsente = false;
    std::vector<Scadenza> scadenze;
};

// Rewrites the invoice's lines under a new movement number: receivable, one
// expected collection per due date, revenue, expenses, stamp duty, VAT.
// Revenue is what the total leaves after VAT, expenses and stamp duty (the
// discounts on total taken off it), so the receivable balances the other
// lines; the expected collections are memo lines. Recorded collections stay as
// they are (with their own movement number); a due date written again with
// the same date and amount keeps its commission mark. Under split payment
// (the stored header's esigibilita_iva "S") the receivable is the total less
// the VAT and no VAT line is written: the public customer pays the VAT to the
// State, not to us; the due dates are then expected to share the taxable.
void ScriviMovimentiContabili(Connection& db, const DatiContabili& d);

// The due dates stored for the invoice, in date order.
std::vector<Scadenza> LeggiScadenze(Connection& db, int idFattura);
// The collections recorded on the invoice: data_movimento, avere, descrizione_movimento.
RowSet LeggiIncassi(Connection& db, int idFattura);

}  // namespace fatture
