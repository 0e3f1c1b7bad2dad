#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Connection;

// The commitments and supplies of an article ("Impegni Approvvigionamenti"):
// the list the server's disponibilitaarticolo computes from the stock, with
// the filters of the page, the causal descriptions, the row styles and the
// document behind each row. No widget here.
namespace impegniArticolo {

// Causals of the list: commitments start with "I", supplies with "A".
inline const QString CausaleSaldo = QStringLiteral("SM");

// The entries of the two fixed selectors, in their order.
extern const QStringList VociNaturaEvento;   // "Tutti ", "Solo Impegni", "Solo Approvvigionamenti"
extern const QStringList VociTipoEvento;     // "Tutti ", "Solo Saldi", ... "Solo Ordini Fornitori"
enum class NaturaEvento { Tutti, SoloImpegni, SoloApprovvigionamenti };
enum class TipoEvento { Tutti, SoloSaldi, SoloOrdiniClienti, SoloCommesse, SoloOrdiniFornitori };

// What "Mostra" filters by; an invalid date leaves that end open.
struct Filtro {
    NaturaEvento natura = NaturaEvento::Tutti;
    TipoEvento tipo = TipoEvento::Tutti;
    QDate dal;
    QDate al;
};

// The filter macro of "Mostra": "WHERE ..." over the function's rows. The
// end date reaches the first instant of the day after it; the dates are
// bound values.
FrammentoSql condizioneFiltro(const Filtro& filtro);

// The arguments of disponibilitaarticolo: the revision is an integer or NULL,
// the stock a whole number on the page's activation and exact on "Mostra".
struct Parametri {
    QString codiceArticolo;
    std::optional<int> revisione;
    QVariant giacenza;
};
// The stock as the page's activation passes it: the nearest whole number, ties to even.
QVariant giacenzaIntera(const Decimal& giacenza);
// The stock as "Mostra" passes it, with its decimals.
QVariant giacenzaEsatta(const Decimal& giacenza);

// The list's query: the function's rows with the warehouse's inspection flag,
// the displayed date, the estimated date and the article's minimum stock,
// followed by the filter macro (empty: every row).
TzMacroQuery queryImpegni(Connection& db, const Parametri& parametri, const FrammentoSql& filtro);
// The rows of the list with descrizione_causale filled in (no pending change).
RowSet leggiImpegni(Connection& db, const Parametri& parametri, const FrammentoSql& filtro);

// "Appr.to per Ordine Fornitore" ... "Ordine Interno"; empty for any other code.
QString descrizioneCausale(const QString& causale);

// The row's style: stock rows in the stock style; events already past in
// the warning style; availability under the minimum stock in the negative
// style; the rest in the positive style.
QString stileRiga(const RowSet& righe, int riga, const QDate& oggi);
// Whether the "Riferimento" cell offers its open button (not on the stock row).
bool riferimentoApribile(const RowSet& righe, int riga);

// The window that shows the document of a row, and how it is located there.
struct Documento {
    QString classe;
    QString campo;
    QVariant chiave;
    int indice = 0;
    // The job-order window's state selector goes to its first entry before locating.
    bool azzeraFiltroCommesse = false;
};
// The windows a causal's documents open in ("AO": subcontracting or purchase orders).
QStringList classiDocumento(const QString& causale);
// The document of a causal and reference (nullopt for the stock row and
// unknown causals). An "AO" reference is a subcontracting order or a plain
// purchase order as its per_conto_lavoro says. A reference that should be a
// number and is not raises EKvaError.
std::optional<Documento> documento(Connection& db, const QString& causale, const QString& riferimento);

// The article's BOM revisions, highest first.
QList<int> revisioni(Connection& db, const QString& codiceArticolo);
// The total stock of the page "Magazzino" over every revision.
Decimal giacenzaTotale(Connection& db, const QString& codiceArticolo);

}  // namespace impegniArticolo
