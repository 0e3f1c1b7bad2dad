#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QDate>
#include <QVariant>
#include <vector>

class Connection;

// Agents' commissions on the instalments of a period, and the commission
// percentages of the order lines an invoice bills. The database keeps each
// line's `provvigione` (migration 0072); these routines only read it, after
// touching the lines so that it is current.
namespace provvigioni {

// ---- the period's computation -----------------------------------------------------------

// The commands on sales invoices (fatture::TipoFatturaVendita) that write
// the order lines they bill: the refresh of the lines' commissions, a run
// with no copy, and the editor's write, on the copy it read. Both lock, in
// this order, the invoices, the lines' orders (in key order, in one
// statement), then write the lines: order lines are written only under
// their order's lock.
extern const ComandoDocumento AggiornaProvvigioniRighe;
extern const ComandoDocumento ProvvigioniRigheFattura;

// Touches (quantita = quantita) the order lines of the invoices with ledger
// rows in the period, so the database recomputes their commissions, in a unit
// of work of its own: the period's invoices locked in key order, then their
// lines' orders, then the lines. Returns the lines touched.
int AggiornaProvvigioniPeriodo(Connection& db, const QDate& dal, const QDate& al);
// The same for the order lines of one invoice (0 when it is not there).
int AggiornaProvvigioniFattura(Connection& db, const QVariant& idFattura);

// One row per agent (codice_agente, sum, nome_agente), in agent order: the
// commissions of the invoice instalments not marked effettuato plus those of
// the notes, both exactly as the detail shows them.
RowSet TotaliAgenti(Connection& db, const QDate& dal, const QDate& al);

// The instalments behind the totals, ordered by agent and invoice: per
// invoice instalment and agent its share of the invoice (perc, three
// decimals) and of the agent's commission on it (provvigione); per note one
// row under the lowest agent of its invoice's orders with the note lines'
// commission. A null agent gives every agent's rows.
RowSet Dettaglio(Connection& db, const QDate& dal, const QDate& al, const QVariant& codiceAgente = {});

// The lines of the invoices with the order lines they bill (same invoice,
// order and row reference) and their commissions, by invoice and line.
RowSet RigheFatture(Connection& db, const QVariantList& idFatture);

// Writes the detail rows' pending changes (data_movimento, effettuato)
// through `scadenze` in one unit of work. True when anything was written.
bool SalvaScadenze(Connection& db, const std::vector<RowSet*>& dettagli);

// ---- the commission editor of an invoice --------------------------------------------------

// The order lines the invoice bills, by article, with the invoice they are
// billed by (the editor's write asks it again).
RowSet RigheOrdiniFattura(Connection& db, const QVariant& idFattura);

// "Totale" of a line: quantity times price, then each discount that is not
// empty in turn, with no rounding.
Decimal SubTotale(const QVariant& quantita, const QVariant& prezzo, const QVariant& sconto1,
                  const QVariant& sconto2, const QVariant& sconto3, const QVariant& sconto4);

// Writes the pending lines' percentuale_provvigioni and blocca_provvigione by
// line key, in the open unit of work or in one of their own.
// The editor's copy: the invoice's version is read first
// (fatture::TipoFatturaVendita), then the lines (RigheOrdiniFattura).
// Writes the pending lines' percentuale_provvigioni and blocca_provvigione by
// line key in a unit of work of its own: the invoice's guard
// (ProvvigioniRigheFattura, a copy of an invoice another station changed is
// refused), the lines' orders locked in key order, then each line, refused
// (ERecordModificato) when another station changed its percentage or lock or
// took it off the invoice since it was read. The lines are plain rows again
// once written.
void ScriviRigheOrdini(Connection& db, const QVariant& idFattura, const QVariant& versioneFattura, RowSet& righe);

}  // namespace provvigioni
