#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

class Connection;

// The request for quotation as a workbook: written from the installation's
// template, read back when the supplier has filled in columns F, G and H.
// No widget here.
namespace foglio_richiesta_offerta {

inline const QString ModelloEsportazione = QStringLiteral("richiesta_offerta_fornitore_export.xls");
inline constexpr int PrimaRigaDati = 12;

// The template filled with the request (datasets queryRichiestaOffertaFornitore,
// queryRighe, queryAzienda) written to `file`: first to a temporary file in
// its folder, then renamed over it, so a failure leaves what was there.
void esporta(Connection& db, const QString& modello, const RowSet& testata, const RowSet& righe,
             const QString& file);

// An error cell (#DIV/0!, #N/A, #REF!, ...) as the sheet shows it.
struct ErroreCella {
    QString testo;
};

// Columns A to H of one row of the first worksheet: text, a double for a
// number cell, a bool for a boolean cell, an ErroreCella for an error cell;
// null for an empty cell.
struct RigaFoglio {
    int numero = 0;   // the sheet's row, from 1
    std::array<QVariant, 8> celle;
};
// A supplier's answer holds the lines of one request: far fewer rows and
// texts than these. A workbook past either is not read further (its cells
// would be kept in memory whole), with MessaggioFoglioTroppoGrande.
inline constexpr int MassimoRigheFoglio = 20000;
inline constexpr int MassimoTestiFoglio = 200000;
// "%1": how many rows or texts, "%2": "righe" or "testi".
inline const QString MessaggioFoglioTroppoGrande =
    QStringLiteral("Errore: il foglio elettronico contiene più di %1 %2: non è la risposta a una richiesta d'offerta");

// The rows from row 12 until the first whose column A is empty (a column A
// of blanks only is passed over). ".xlsx" and ".xls" workbooks; EKvaError
// when the file cannot be read or is too large.
std::vector<RigaFoglio> leggiRighe(const QString& file);

struct Risposta {
    int riga = 0;
    QString codice, marca;               // columns A and B as read
    std::optional<Decimal> qtaMinima;    // F
    std::optional<Decimal> prezzo;       // G
    int leadTime = 0;                    // H; 0 when not a whole number
};
// Every row checked before any is used: a non-empty F or G that is not a
// number (a text that does not read as one, a boolean, an error cell) or is
// below zero raises EKvaValidation naming its row, column and value.
std::vector<Risposta> interpreta(const std::vector<RigaFoglio>& righe);

// The answers on the lines whose code and brand name match exactly: price
// and minimum quantity, the lead time when not 0. The messages of the answers
// that match no line, in order; `cambiate` counts the lines changed.
QStringList applica(RowSet& righeRichiesta, const std::vector<Risposta>& risposte, int& cambiate);

}  // namespace foglio_richiesta_offerta

Q_DECLARE_METATYPE(foglio_richiesta_offerta::ErroreCella)
