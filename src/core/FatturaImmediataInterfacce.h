#pragma once
#include "db/Decimal.h"
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// How the outgoing delivery-note window issues a sales invoice at once
// ("Fattura Immediata") without linking the invoicing subsystem: it opens the
// invoice window from the registry under ClasseFatturaImmediata, owned by
// itself, casts it to this interface and fills it in this order:
//   NuovaFatturaImmediata(); ImpostaTestataImmediata(...);
//   AggiungiRigaImmediata(...)...; ConcludiFatturaImmediata().
// The note writes nothing: the user completes and saves the invoice there.
inline const QString ClasseFatturaImmediata = QStringLiteral("TFormFattureVendita");

// The header the note hands over. The adjustments on total are the note's
// footer as it shows them, with a direct sale's sign (negative = discount):
// the invoice converts them to its own (positive = discount).
struct TestataFatturaImmediata {
    QDate dataBolla;
    QString codiceSoggetto;
    QVariant codiceTerminePagamento;
    QVariant codiceModalitaPagamento;
    Decimal scontoPercentuale;
    Decimal scontoValuta;
    int idDDT = 0;   // the note itself: the invoice's panel of rows to bill shows its rows only
};

class IFatturaImmediata {
public:
    virtual ~IFatturaImmediata() = default;
    // A new invoice under the placeholder key, immediate; its first save
    // links the order rows of the note's working table.
    virtual void NuovaFatturaImmediata() = 0;
    // Date, customer (its tax-data checks raise EKvaValidation, nothing
    // applied), payment terms and method, collection expenses and the
    // adjustments on total, all read-only; then the customer's exemptions.
    virtual void ImpostaTestataImmediata(const TestataFatturaImmediata& testata) = 0;
    // The block the note's lines take: the current line's block + 1.
    virtual int NuovoBloccoImmediata() const = 0;
    // One line by working-row column. "iva" is the article's VAT code: an
    // exempt invoice puts the customer's exemption code in its place.
    virtual void AggiungiRigaImmediata(const QVariantMap& valori) = 0;
    // The recalls of the billed orders' deposits, VAT summary and total;
    // "&Modifica" and the line delete disabled.
    virtual void ConcludiFatturaImmediata() = 0;
};
