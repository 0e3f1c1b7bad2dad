#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDate>
#include <QString>
#include <QVariant>

class Connection;
namespace fatture {
struct DatiFattura;
}

// The lines of the invoices tied to an order's deposit: the deposit invoice's
// lines from the order, the recall of the deposit in the invoices that bill
// the order later, and the interest invoice's lines. They work on the
// window's working rows (CaricaRigheFattura) in memory. No widget here.
namespace fatture {

inline const QString DescrizioneRichiamo = QStringLiteral("Richiamo Acconto");
inline const QString DescrizioneInteressi = QStringLiteral("Interessi di mora");
inline const QString ErroreAccontoMancante =
    QString::fromUtf8("Acconto non rilevato nell'ordine di riferimento, né in percentuale né a valore.");
inline const QString ErroreAccontoSenzaTermini =
    QStringLiteral("Errore: i termini di pagamento dell'ordine non prevedono acconto");
inline const QString ErroreFatturaGiaTrascinata =
    QString::fromUtf8("Attenzione si sta cercando di trascinare una fattura\rgià precedentemente inserita o diversa "
                      "da quella trascinata.\rL'operazione non è ammessa!");

// Orders a deposit invoice may refer to: open lines, a deposit by percentage
// or amount, not yet referred to by an invoice. id_ordine_cliente (text),
// data_ordine, codice_soggetto; all customers when `codiceCliente` is empty.
RowSet OrdiniPerAcconto(Connection& db, const QString& codiceCliente = {});

// What the deposit lines of an order are made from.
struct BaseAcconto {
    int idOrdine = 0;
    RowSet ordine;              // riferimento_cliente, data_ordine, termini_pagamento, modalita_pagamento,
                                // codice_soggetto, codice_esenzione, acconto_valore, acconto_percentuale
    RowSet apertoPerIva;        // codice_iva, iva, importo: the open lines per the articles' VAT code
    Decimal valoreConAcconto;   // lines not closed, when the order's terms foresee a deposit
    QString modalitaRimessaDiretta;   // the first direct-remittance payment method, if any
};
BaseAcconto LeggiBaseAcconto(Connection& db, int idOrdine);
// The deposit invoice's payment: the first direct-remittance method when
// there is one, else the order's; the order's terms.
void CondizioniAcconto(RowSet& testata, const BaseAcconto& base);

// The deposit invoice's lines: the order's reference, then one line per VAT
// code of the open lines with its share of the deposit, under the code or
// `ivaEsenzione` when the customer is exempt. Raises EKvaValidation when the
// order asks no deposit, or a deposit by amount without a value with deposit
// (no line then).
void ImpostaRigheAcconto(RowSet& righe, const BaseAcconto& base, const QString& ivaEsenzione);

// Rebuilds the recall lines of the deposits of the orders the rows bill:
// proportional to what is billed ("Proporzionale") or as far as the order's
// value is exceeded ("A saldo"). Raises the lookup failure of the at-balance
// mode; the recall lines of the orders already handled stay.
void RichiamaAcconti(Connection& db, RowSet& righe);

// An invoice an interest invoice may charge (queryFatturaXInteressi narrowed
// to one id): id_fattura_vendita (text), numero_fattura, data_fattura,
// codice_soggetto, rif_fattura_x_interessi; of any customer when
// `codiceCliente` is empty. Empty when it is not there.
RowSet FatturaPerInteressi(Connection& db, const QVariant& idFattura, const QString& codiceCliente = {});
// queryFatturaXInteressi: the invoices "Fattura per Interessi" offers, of
// every customer when `codiceCliente` is empty, newest first; the columns of
// FatturaPerInteressi.
RowSet FattureXInteressi(Connection& db, const QString& codiceCliente);
// The invoice an interest invoice shows in "Fattura per Interessi": the one
// dropped, else its stored reference, else the one chosen; none without a header.
QVariant FatturaInteressiMostrata(const DatiFattura& fattura);

// The interest invoice's lines for an unpaid invoice: its reference and the
// interest line (quantity 1, stamp-duty code, price typed by the user).
void AggiungiRigheInteressi(RowSet& righe, const QString& numeroFattura, const QDate& dataFattura);

}  // namespace fatture
