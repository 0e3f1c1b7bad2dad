#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class Connection;

// The batch run of "Creazione Fatture": what a period leaves to invoice, per
// customer, DDT and order row, and the run that turns it into invoices in one
// unit of work. No widget here.
namespace creazioneFatture {

// A DDT or order row of the selection invoiced by another station since it was read.
inline const QString ErroreFatturateNelFrattempo =
    QStringLiteral("Errore: alcune righe da fatturare sono state fatturate nel frattempo:"
                   " ripetere la ricerca dei DDT/Ordini da fatturare");

struct Periodo {
    QDate dal, al;     // `al` covers its whole day
    QString cliente;   // empty: every customer
};

// "Errore: inserire valori per le date corretti" when `al` precedes `dal`;
// "ERRORE: Impossibile creare fatture con data precedente a quella di ricerca DDT"
// when the invoice date precedes `al`. EKvaValidation.
void VerificaDate(const QDate& dal, const QDate& al, const QDate& dataFattura);

// The three lists of the selection, every `da_fatturare` true when loaded.
struct Selezione {
    RowSet clienti;    // queryClientiDaFatturare
    RowSet ddt;        // queryDDTdaFatturare: DDT entries and order rows without DDT; `primo_ordine`
                       // (a DDT's first order, for the messages) and `righe_ordine` (the order rows behind)
    RowSet righeDdt;   // queryRigheDDTDaFatturare
};
Selezione CaricaSelezione(Connection& db, const Periodo& periodo);

// The customers' payment mode and the entries' terms and mode: EKvaValidation
// with the first fault.
void ControllaDatiPagamento(const Selezione& selezione);

// A customer's "Da Fatturare" changed: its entries and their DDT lines follow.
void ImpostaDaFatturareCliente(Selezione& selezione, int rigaCliente, bool daFatturare);

struct EsitoCreazione {
    QList<int> fattureCreate;   // ids, in creation order
    int primoId = 0, ultimoId = 0;
    QString primoNumero, ultimoNumero;
    bool accontiPrevisti = false;
    bool vuoto() const { return fattureCreate.isEmpty(); }
};

// The run: headers, lines, order-row links, deposit recall and finishing
// (VAT summary, due dates, ledger rows) in one unit of work, committed at the
// end. Any failure raises and leaves nothing of the run. `avanzamento` hears
// the position of each customer row. The dates are checked as VerificaDate
// does; a row without DDT that was invoiced since the selection was loaded
// stops the run. Shows nothing: the caller tells the invoice numbers.
EsitoCreazione CreaFattureVendita(Connection& db, const Periodo& periodo, const QDate& dataFattura,
                                  const Selezione& selezione, const std::function<void(int)>& avanzamento = {});

}  // namespace creazioneFatture
