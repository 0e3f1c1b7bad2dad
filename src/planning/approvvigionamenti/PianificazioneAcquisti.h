#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Connection;

// Rules of purchase planning (TFormPianificazioneAcquistiNEW) that need no
// widget. The figures are computed from the open documents and the stock as
// they stand when read (the explosion of the open customer orders streamed
// into them, nothing stored in between); the chosen order lines live in the
// session's rows of acquisti_ordini_clienti_in_pianificazione.
namespace pianificazioneAcquisti {

// The chosen lines replaced: the given (order, line) pairs, or with `tutti`
// every open line due by the limit date. One unit of work.
void scriviRigheScelte(Connection& db, bool tutti, const QList<QPair<int, int>>& righe, const QDate& dataLimite);

struct Filtri {
    QDate dataLimite;
    bool soloMancanti = false;
    bool soloArticoliInteressati = false;   // "Solo gli ordini scelti"
    bool soloImpegniOrdiniScelti = false;
};
// The per-article figures (bought articles only), ordered by article.
RowSet articoli(Connection& db, const Filtri& filtri);
// The explosion's rows of the given articles (of every bought article when
// none is given) with the same sums per row, ordered by article, date and
// residual availability descending.
RowSet dettaglio(Connection& db, const Filtri& filtri, const QStringList& codiciArticolo = {});

// "Genera Lista": minus the direct demands by the date, less the stock.
Decimal quantitaGeneraLista(const RowSet& articoli, int riga);

// The column positions of the per-article grid that decide a drag's quantity.
inline constexpr int ColonnaImpegniOrdiniScelti = 13;
inline constexpr int ColonnaAltriImpegni = 14;
struct Trascinamento {
    QString testo;
    Decimal quantita;
};
// The quantity and the text of a per-article row dragged by the column at
// `colonna` (its position in the grid).
Trascinamento trascinamento(const RowSet& articoli, int riga, int colonna, const QDate& dataLimite);

// The requested delivery date of an article: among its detail rows in their
// order, the first by the limit date with a negative residual availability
// and a direct demand, else the limit date; `anticipo` days earlier, never
// before `oggi`.
QDate dataConsegnaProposta(const RowSet& dettaglio, const QString& codiceArticolo, const QDate& dataLimite,
                           int anticipo, const QDate& oggi);

// The chosen order lines, one a line (the grid print's title).
QString elencoRigheScelte(Connection& db);

inline const QString MsgChiusura = QStringLiteral("Chiudere la pianificazione in corso?");
inline const QString MsgArticoloPresente = QStringLiteral("Articolo già presente, inserire una nuova riga?");

}  // namespace pianificazioneAcquisti
