#pragma once
#include "db/RowSet.h"
#include "planning/simulazione.h"
#include <QDate>
#include <QList>
#include <QString>

class Connection;
class FrammentoSql;

// The rules of the production planning window that need no widget: its two
// lists of order lines and what a confirmation marks in them.
namespace pianificazioneProduzione {

// An attribute code used by open customer-order lines (state 0 or 6).
struct Attributo {
    QString codice;
    QString descrizione;
};
QList<Attributo> AttributiOrdini(Connection& db);

// The select-list items of the open-order list, one per attribute: the
// comma-joined values of that attribute on the line, at most 100 characters,
// under a column named after the code (the code bound, the name quoted).
FrammentoSql ListaAttributi(const QList<Attributo>& attributi);

// The open-order list: the customer-order demands ("IO") of made articles
// from the netting, with their order line (state 0 or 6, same article, the
// delivery date of the row), only those with a running balance below 0 when
// `saldoPositivo`; plus the lines of class-type-7 articles no planning link
// names, with a balance of minus their quantity. An invalid date is no bound.
RowSet OrdiniInevasi(Connection& db, const QDate& inizio, const QDate& fine, bool saldoPositivo,
                     const QList<Attributo>& attributi);

// Internal-order lines not planned, due in the range (all without a start).
RowSet OrdiniInterni(Connection& db, const QDate& inizio, const QDate& fine);

// The job orders' simulation fields follow their totals and closing dates.
void AllineaCampiSimulazione(Connection& db);

// After a confirmation: every listed row of a confirmed line is planned, in
// memory only (the next load reads the links).
void SegnaPianificate(RowSet& ordini, const QList<simulazione::RigaSelezionata>& righe);

// The row style of the open-order list.
QString StileRiga(const RowSet& ordini, int riga);

}  // namespace pianificazioneProduzione
