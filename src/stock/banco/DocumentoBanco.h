#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QVariant>

// What the documents made at the counter share, counter sales
// (shipping/vendita) and direct discharges (stock/scarichi): the discounts
// and surcharges on the total, the paid amount, the lines numbered in order
// with four discounts. Both windows call these rules; each module keeps its
// own lines' money and its save. It lives in stock, the lower of the two
// libraries, so that the sale sees it without the discharge owning it.
// Functions of data, no widget.
namespace documento_banco {

// A money or percentage value as a Decimal, 0 when null.
Decimal decimale(const QVariant& v);

// ---- the discount on the total ----

// RoundTo2Decimals(p × S / 100) + a: totale_sconti_maggiorazioni.
Decimal scontiMaggiorazioni(const Decimal& somma, const Decimal& percentuale, const Decimal& importo);
// The document total: S when p and a are both 0, else S + the adjustments.
Decimal totaleDocumento(const Decimal& somma, const Decimal& percentuale, const Decimal& importo);
// The same with p and a read from the header (sc_maggior_percentuale_su_totale,
// sc_maggior_valuta_su_totale); 0 with no header.
Decimal totaleDocumento(const RowSet& testata, const Decimal& somma);
// A typed percentage replaces the amount on the total (set to 0); a typed
// amount leaves the percentage. Nothing with no header.
void impostaPercentuale(RowSet& testata, const Decimal& percentuale);
void impostaImporto(RowSet& testata, const Decimal& importo);

// ---- paid / not paid ----

// "Pagata": the paid amount is the document's total. "Non Pagata": no paid
// amount. Nothing with no header.
void pagata(RowSet& testata, const Decimal& totale);
void nonPagata(RowSet& testata);
// A stored document is paid when it has a paid amount.
bool risultaPagata(const RowSet& testata);

// ---- the lines ----

// A new line at the end: the header's key in `chiave`, the number after
// `rigaMassima` (which it advances), the four discounts 0. Returns its index.
int nuovaRiga(RowSet& righe, const RowSet& testata, const char* chiave, int& rigaMassima);
// A posted line keeps no empty discount.
void completaSconti(RowSet& righe, int riga);

}  // namespace documento_banco
