#pragma once
#include "db/Decimal.h"
#include "db/TipoDocumento.h"
#include <QDate>
#include <QList>
#include <QVariant>
#include <optional>
#include <vector>

class Connection;

// The deposits of a batch run: which deposit invoice paid an order, and the
// lines that recall it on the run's invoices. No widget here.
namespace creazioneFatture {

// The recall reads the deposit invoices that paid the run's orders: a command
// on each of them (fatture::TipoFatturaVendita), so a deposit invoice another
// station is changing or deleting is waited for and read as it leaves it.
extern const ComandoDocumento RichiamoAccontiCreazione;

// The deposit invoices with a priced line of the orders (named, or of the
// DDTs' rows), locked in key order in one statement: the first locks of a
// run, before the DDTs and the orders (fatture::BloccaDocumentiDaFatturare
// takes them so). Inside the caller's unit of work.
void BloccaFattureAcconto(Connection& db, const QVariantList& ddt, const QVariantList& ordini);

struct FatturaAcconto {
    int numero = 0;
    QDate data;
};

// The first deposit invoice (by date, number, line) with a priced line of the order.
std::optional<FatturaAcconto> TrovaFatturaAcconto(Connection& db, int idOrdine);

// `importo` over the weights in proportion, two decimals each; the last
// takes what rounding left (all of it when the weights add up to 0).
std::vector<Decimal> RipartisciRichiamo(const Decimal& importo, const std::vector<Decimal>& pesi);

// Adds to the run's invoices, in the caller's unit of work, the lines that
// recall each order's deposit (one per VAT code of the invoice, the amount
// split by the order's net per code). Each deposit invoice recalled is read
// under its guard (RichiamoAccontiCreazione). At balance an order's deposit
// is recalled once however many of the run's invoices bill the order.
// EKvaValidation on a VAT code that fails a check or an order worth nothing.
void RichiamaAcconti(Connection& db, const QList<int>& fatture);

}  // namespace creazioneFatture
