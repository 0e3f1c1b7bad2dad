#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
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

// Touches (quantita = quantita) the order lines of the invoices with ledger
// rows in the period, so the database recomputes their commissions. Returns
// the lines touched.
int AggiornaProvvigioniPeriodo(Connection& db, const QDate& dal, const QDate& al);
// The same for the order lines of one invoice.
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

// The order lines the invoice bills, by article.
RowSet RigheOrdiniFattura(Connection& db, const QVariant& idFattura);

// "Totale" of a line: quantity times price, then each discount that is not
// empty in turn, with no rounding.
Decimal SubTotale(const QVariant& quantita, const QVariant& prezzo, const QVariant& sconto1,
                  const QVariant& sconto2, const QVariant& sconto3, const QVariant& sconto4);

// Writes the pending lines' percentuale_provvigioni and blocca_provvigione by
// line key, in the open unit of work or in one of their own.
void ScriviRigheOrdini(Connection& db, RowSet& righe);

}  // namespace provvigioni
