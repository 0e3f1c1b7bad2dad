#pragma once
#include "purchasing/ordini/OrdiniFornitore.h"
#include <QDateTime>
#include <memory>

class ListaLookup;

// Editing the lines of a purchase order: new lines, the article and its brand,
// the description rule, the price of a typed quantity, the side panels of
// the focused line. No widget here.
namespace righe_ordine_fornitore {

inline const QString MessaggioDataConsegna = QStringLiteral("Inserire la data di consegna Prevista");
inline const QString MessaggioEliminaRiga =
    QStringLiteral("Errore: possono essere eliminate solo le righe ordine da stampare");
// A line is deleted only while it is still to print (a new line has no state yet).
bool rigaEliminabile(const RowSet& righe, int r);
inline const QString MarcaNonDefinita = QStringLiteral("ND");

// "Tipo Descrizione Articolo" and "Stringa Descrizione Articolo".
struct RegolaDescrizione {
    int tipo = 0;   // 0 the article's, 1 the supplier's, 2 both joined
    QString separatore;
};
RegolaDescrizione leggiRegolaDescrizione(Connection& db);
QString ComponiDescrizione(const RegolaDescrizione& regola, const QString& descrizioneArticolo,
                           const QString& descrizioneFornitore);

// A new line: refused with MessaggioDataConsegna (EKvaValidation) while the
// header has no delivery date; else the header's date, now, state 9. Its index.
int nuovaRiga(DatiOrdineFornitore& d, const QDateTime& adesso);
// Posting a line: a number after UltimoNumeroRiga, rif_riga its own number, sconto1 0.
void postaRiga(DatiOrdineFornitore& d, int riga);

// The revisions of an article, newest first.
QVariantList revisioniArticolo(Connection& db, const QString& codiceArticolo);
// The brand list of the "Marca" column: the article's brands with the
// supplier rows of each (principal first); with `tutteLeMarche` or no
// supplier, every supplier's rows. Null without an article.
std::shared_ptr<ListaLookup> listaMarche(Connection& db, const QString& codiceFornitore,
                                         const QString& codiceArticolo, bool tutteLeMarche);

// ImpostaArticoloRiga: the article on line `riga`, quantity 1 when empty, its
// highest revision, brand "ND" with the supplier's principal row, and the
// supplier's price for the line's quantity as impostaQuantita takes it.
void ImpostaArticoloRiga(Connection& db, DatiOrdineFornitore& d, int riga, const QString& codiceArticolo,
                         const RegolaDescrizione& regola);
// ImpostaMarcaRiga: article and brand on the line, the brand data from the
// supplier row of that article and brand ("ND": the supplier's principal row);
// without one, the article's description and unit, empty brand name, part
// number and supplier code.
void ImpostaMarcaRiga(Connection& db, DatiOrdineFornitore& d, int riga, const QString& codiceArticolo,
                      const QString& codiceMarca, const RegolaDescrizione& regola);
// The same rules on any supplier document's lines (the requests for
// quotation share them): `righe` holds codice_articolo, quantita,
// revisione_articolo, codice_marca, nome_marca, codice_costruttore,
// codice_articolo_fornitore, descrizione_articolo_fornitore,
// descrizione_aggiuntiva and codice_unita_misura.
void ImpostaArticoloRiga(Connection& db, RowSet& righe, const QString& codiceFornitore, int riga,
                         const QString& codiceArticolo, const RegolaDescrizione& regola);
void ImpostaMarcaRiga(Connection& db, RowSet& righe, const QString& codiceFornitore, int riga,
                      const QString& codiceArticolo, const QString& codiceMarca, const RegolaDescrizione& regola);
// A typed quantity: the supplier's break price (above 0) and its discount to
// four decimals replace the line's; the quantity is kept as typed.
void impostaQuantita(Connection& db, DatiOrdineFornitore& d, int riga, const QVariant& quantita);

// Whether a line column may be edited in a line state.
bool colonnaModificabile(const QString& campo, const QVariant& stato);

// "Dati Evasione": the receipts of a line and its remainder lines.
RowSet datiEvasione(Connection& db, const QVariant& idOrdine, const QVariant& rifRiga);
// "Costi Articolo": every supplier's price breaks of the article.
RowSet costiArticolo(Connection& db, const QString& codiceArticolo);

}  // namespace righe_ordine_fornitore
