#pragma once
#include "db/Decimal.h"
#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class Connection;
class RowSet;

// The money of a sales invoice as the editor, the save and the print compute
// it: row amounts, the customer's VAT exemption, the VAT summary with the
// discounts on total.
// No widget and no database here but the VAT-code loader.
namespace fatture {

struct CodiceIva {
    QString codice;      // as stored
    Decimal aliquota;    // percent
    bool esenzione = false;
    QString descrizione{};
};

// The VAT codes, looked up ignoring case.
class TabellaCodiciIva {
public:
    static TabellaCodiciIva carica(Connection& db);
    void aggiungi(const CodiceIva& codice);
    const CodiceIva* trova(const QString& codice) const;

private:
    QHash<QString, CodiceIva> codici_;   // key: code in upper case
};

// The customer's exemption data at the invoice date.
struct EsenzioneCliente {
    bool nonSoggettoIva = false;
    QString codiceEsenzione;
    bool esenzioneDatata = false;     // the exemption code holds only inside a period
    QDate inizio, fine;               // the customer's period
};

// Not subject to VAT at the date. A dated exemption needs both bounds and holds
// strictly between them; with a bound missing the customer is not exempt.
bool ClienteEsente(const EsenzioneCliente& e, const QDate& dataFattura);
// Subject to VAT but with an exemption code (a declaration of intent).
bool ClienteConCodiceEsenzione(const EsenzioneCliente& e);

struct RigaImporto {
    std::optional<Decimal> prezzo;    // none: the row has no amount
    Decimal quantita;
    std::array<Decimal, 4> sconti{};
    QString iva;                      // the row's VAT code
};

// Price × quantity (both taken to four decimals, product to four, ties to
// even), the cascaded discounts, then two decimals. None without a price.
std::optional<Decimal> TotaleRiga(const RigaImporto& riga);
// The tax of an amount at a rate: rate × amount / 100, to the cent (half away from zero).
Decimal ImpostaAlCentesimo(const Decimal& imponibile, const Decimal& aliquota);
// The row's tax: two decimals, 0 for an exempt customer, an exempt code or no code.
Decimal ImpostaRiga(const Decimal& totale, const QString& iva, const TabellaCodiciIva& codici, bool clienteEsente);

struct DatiRiepilogo {
    std::vector<RigaImporto> righe;
    Decimal speseTrasporto, speseImballo, speseIncasso, speseBolli;
    Decimal scontoPercentuale;        // sc_maggior_percentuale_su_totale: positive is a discount
    Decimal scontoValuta;             // sc_maggior_valuta_su_totale: positive is a discount
    QString codiceIvaCorrente;        // the standard code in force at the invoice date
    bool clienteEsente = false;
};

struct RigaRiepilogo {
    Decimal imponibile;
    QString iva;
    Decimal imposta;
    std::optional<Decimal> percentuale;   // none for a stamp-duty row appended without a code row
    QString descrizione{};                // the code's description (the printed summary shows it)
};

struct Riepilogo {
    // The header slots imponibile1..4 / iva1..4: a slot is written when `scritto`
    // (the first at 0 or more, the others above 0).
    struct Slot {
        Decimal imponibile;
        QString iva;
        bool scritto = false;
    };
    std::array<Slot, 4> testata;
    // More VAT codes than the four header slots: the invoice cannot be saved.
    bool codiciInEccesso = false;
    std::vector<RigaRiepilogo> righe;
    Decimal totaleRighe, totaleImponibile, totaleImposta;
    // The discounts on total as a taxable amount (positive lowers the invoice):
    // the rows' total, expenses and stamp duty less the taxable amounts.
    Decimal totaleSconti;

    // "Totale Fattura".
    Decimal totale() const { return RoundTo2Decimals(totaleImponibile + totaleImposta); }
};

// One priced line of a document as its VAT summary reads it.
struct ImponibileRiga {
    QString codice;      // the line's VAT code
    Decimal aliquota;    // its rate in percent
    bool esenzione = false;
    Decimal importo;     // the line's amount, two decimals
};

// A document's VAT, one rule for invoices and credit/debit notes alike: the
// lines' amounts summed per VAT code (in code order; lines without a code
// left out), the tax worked out once on each code's sum, never line by line,
// so the stored tax, the posting, the printed summary and the electronic
// document's summary are one figure. No tax for an exempt customer or code.
std::vector<RigaRiepilogo> RiepilogoPerCodice(const std::vector<ImponibileRiga>& righe, bool clienteEsente);

inline const QString CodiceIvaBolli = QStringLiteral("E15");

// The column's index, found once for many rows; "Campo inesistente" as the
// row set says it when there is none.
int colonnaRichiesta(const RowSet& righe, const QString& nome);

// Where the row amounts' columns (prezzo, quantita, sconto_1..sconto_4, iva)
// stand in a row set: found once for all its rows.
struct ColonneImporto {
    explicit ColonneImporto(const RowSet& righe);
    int prezzo, quantita, iva;
    std::array<int, 4> sconti;
};

// A row's amounts from rows with those columns; NULL reads as 0, a NULL
// price as no price.
RigaImporto RigaImportoDa(const RowSet& righe, int riga);
RigaImporto RigaImportoDa(const RowSet& righe, int riga, const ColonneImporto& colonne);
// The summary's input from an invoice header row (expenses, discounts on
// total) and rows of those columns; the code in force and the customer's
// exemption are the caller's.
DatiRiepilogo DatiRiepilogoDa(const RowSet& testata, const RowSet& righe);

// The VAT summary of the editor, the save and the print: slots per code in
// code order, expenses with the current code, stamp duty under "E15", the
// discounts on total spread over the codes.
Riepilogo CalcolaRiepilogoIva(const DatiRiepilogo& dati, const TabellaCodiciIva& codici);

// Shown, not stored: the percentage of the rows' total plus the amount.
Decimal TotaleScontoMaggiorazione(const Decimal& percentuale, const Decimal& valuta, const Decimal& totaleRighe);

}  // namespace fatture
