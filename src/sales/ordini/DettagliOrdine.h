#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// What the detail panels of the customer order show of its focused line and
// of its material: the line's fulfilment, picking and processing documents,
// the stock of the order's articles and the stock bound to the order. Read
// only; no widget here.
namespace dettagliOrdine {

// The focused line as the panels read it.
struct RigaFocalizzata {
    QVariant idOrdine;
    QString codiceArticolo;
    QVariant revisione;                       // NULL: every revision
    QVariant rifRiga, idDdt, rigaDdt, idFattura;
    bool vistaDettagli = false;
};
RigaFocalizzata rigaFocalizzata(const RowSet& righe, int riga, const QVariant& idOrdine, bool vistaDettagli);

// "Documenti di Spedizione e  Fatturazione": the order's lines in state 1
// with a delivery note or an invoice; in the standard view those of the
// line's article (and revision), in the detail view the line's own documents.
RowSet documentiEvasione(Connection& db, const RigaFocalizzata& r);
// "Documenti di Prelievo": the picking lines of the order and the line's
// article (and revision; in the detail view also its rif_riga), with their
// picks, packing and the packing's delivery note.
RowSet documentiPrelievo(Connection& db, const RigaFocalizzata& r);

// The kinds of the netting rows the processing list leaves out.
inline const QStringList CausaliEscluse = {QStringLiteral("IC"), QStringLiteral("AO"), QStringLiteral("IL")};
// The description of a kind of row ("Commessa" and the netting causals); empty when unknown.
QString descrizioneTipo(const QString& tipo);
// The second date of the processing data: the line's delivery date when the
// header has one, else today.
QDate dataFineLavorazione(const QVariant& consegnaTestata, const QVariant& consegnaRiga, const QDate& oggi);
// "Documenti di Lavorazione": the job orders linked to the order and the
// article, then the netting rows of the article between the two dates
// without the excluded kinds; tipo, descrizione, numero, data, quantita, by date.
RowSet datiLavorazione(Connection& db, const RigaFocalizzata& r, const QDate& dal, const QDate& al);

// "Calcola Giacenze": for every line with an article, in order, the
// article, its revision and get_giacenza_articolo of both.
RowSet giacenze(Connection& db, const RowSet& righe);

// "Materiali Vincolati": the movements bound to the order (warehouse not
// 'AI00'), or with `perGiacenza` their sums per article, description,
// warehouse and bound code; `filtro` keeps the articles whose code or
// description contains it, case aside.
RowSet materialiVincolati(Connection& db, const QVariant& idOrdine, const QString& filtro, bool perGiacenza);

}  // namespace dettagliOrdine
