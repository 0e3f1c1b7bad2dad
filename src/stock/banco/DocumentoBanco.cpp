/*
 * Money and line rules that work on the in-memory header and lines passed in, with no state of
 * their own. The header is row 0 of its RowSet, and the functions that write to it leave an empty
 * one alone. Totals are computed from the lines' sum and the two adjustment fields, which the two
 * setters fill.
 */
#include "stock/banco/DocumentoBanco.h"
#include "db/KvaUtilsPuri.h"

namespace documento_banco {

namespace {
constexpr const char* Sconti[] = {"sconto_1", "sconto_2", "sconto_3", "sconto_4"};
}

Decimal decimale(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return Decimal();
    return Campo(v).asDecimal();
}

// Only the percentage part is rounded; the amount is added as it is. A negative value lowers the
// total: with sum 80.50, percentage -10 and amount 1, this gives -8.05 + 1 = -7.05, so the
// document total is 73.45.
Decimal scontiMaggiorazioni(const Decimal& somma, const Decimal& percentuale, const Decimal& importo) {
    return RoundTo2Decimals((percentuale * somma).divide(Decimal(100), 12)) + importo;
}

Decimal totaleDocumento(const Decimal& somma, const Decimal& percentuale, const Decimal& importo) {
    if (percentuale.isZero() && importo.isZero()) return somma;
    return somma + scontiMaggiorazioni(somma, percentuale, importo);
}

Decimal totaleDocumento(const RowSet& testata, const Decimal& somma) {
    if (testata.isEmpty()) return Decimal();
    return totaleDocumento(somma, decimale(testata.value(0, "sc_maggior_percentuale_su_totale")),
                           decimale(testata.value(0, "sc_maggior_valuta_su_totale")));
}

// To have both adjustments, set the percentage first: this call wipes an amount already there.
void impostaPercentuale(RowSet& testata, const Decimal& percentuale) {
    if (testata.isEmpty()) return;
    testata.setValue(0, "sc_maggior_valuta_su_totale", QVariant::fromValue(Decimal()));
    testata.setValue(0, "sc_maggior_percentuale_su_totale", QVariant::fromValue(percentuale));
}

void impostaImporto(RowSet& testata, const Decimal& importo) {
    if (testata.isEmpty()) return;
    testata.setValue(0, "sc_maggior_valuta_su_totale", QVariant::fromValue(importo));
}

void pagata(RowSet& testata, const Decimal& totale) {
    if (testata.isEmpty()) return;
    testata.setValue(0, "corrispettivo_pagato", QVariant::fromValue(totale));
}

void nonPagata(RowSet& testata) {
    if (testata.isEmpty()) return;
    testata.setValue(0, "corrispettivo_pagato", QVariant());
}

// The test is on null, not on value, so a paid amount of 0 still counts as paid.
bool risultaPagata(const RowSet& testata) {
    return !testata.isEmpty() && !testata.at(0, "corrispettivo_pagato").isNull();
}

// Needs a header row to take the key from. With `rigaMassima` at 3 the new line gets 4, and the
// caller's counter is left at 4.
int nuovaRiga(RowSet& righe, const RowSet& testata, const char* chiave, int& rigaMassima) {
    const int r = righe.appendRow();
    righe.setValue(r, chiave, testata.value(0, chiave));
    righe.setValue(r, "numero_riga", ++rigaMassima);
    for (const char* s : Sconti) righe.setValue(r, s, QVariant::fromValue(Decimal()));
    return r;
}

// Fills only the null discounts; values already present stay.
void completaSconti(RowSet& righe, int riga) {
    for (const char* s : Sconti)
        if (righe.value(riga, s).isNull()) righe.setValue(riga, s, QVariant::fromValue(Decimal()));
}

}  // namespace documento_banco
