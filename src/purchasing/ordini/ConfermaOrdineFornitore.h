#pragma once
#include "core/Gestione.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include <QDateTime>
#include <QString>

// The confirmation of a purchase order (lines "Da Stampare" become "Da
// Evadere", the agreed prices remembered in the supplier-article rows) and
// the operations on one line of the lines bar: "Evadi Riga", "Annulla Riga",
// "Riattiva Riga". They work on the window's lines (a cached row set); the
// order's save writes them. No widget here.
namespace ordini_fornitore {

inline const QString ErroreConfermaSenzaData =
    QStringLiteral("Impossibile Confermare l'ordine\r\nInserire la data di consegna prevista alla riga ");
inline const QString ErroreRigaEvasa = QStringLiteral("Riga già evasa!");
inline const QString ErroreRigaAnnullata = QStringLiteral("Impossible evadere riga annullata!");
inline const QString ErroreRigaDaStampare = QStringLiteral("Impossible evadere riga da stampare!");
inline const QString ErroreQuantitaNonPositiva = QStringLiteral("Errore: La quantità da evadere de essere >0");
inline const QString ErroreQuantitaEccessiva =
    QStringLiteral("Errore: Valore inserito superiore alla quantità da evadere");
inline const QString RifiutoAnnullaEvasa =
    QStringLiteral("Operazione non riuscita:\rImpossibile eliminare riga ordine evasa!");
inline const QString RifiutoRiattivaConIngressi =
    QStringLiteral("Operazione non riuscita:\reliminare i movimenti in ingresso relativi alla riga di ordine!");
inline const QString ParteRicordaPrezzi = QStringLiteral("prezzi_pattuiti");

// ---- confirmation ------------------------------------------------------------------

// Position (1 = the first row) of the first line with an article and no
// planned delivery date; 0 when none.
int RigaSenzaDataConsegna(const RowSet& righe);
// Raises ErroreConfermaSenzaData + position when a line has no delivery date.
void validaConferma(const RowSet& righe);
// Lines in state 9 go to 0 in the cache; how many did.
int confermaRighe(RowSet& righe);
// The agreed prices of the lines' articles for the supplier, in the caller's
// unit of work: an article without supplier-article row gets one with last
// and agreed price = the line's unit price; rows without agreed price get
// both; an agreed price stays. The first line of an article decides.
void ricordaPrezzi(Connection& db, const QString& codiceSoggetto, const RowSet& righe);
// The confirmation on the window's order and save `s`: checked, the lines
// 9 -> 0, the price memory added to the save before the supplier-article
// step (whose new rows carry no price), DopoConferma set. The caller saves,
// then calls fineConferma, so the price memory and the new states are
// written in the order's one unit of work or not at all.
void preparaConferma(gestione::SalvataggioGestione& s, DatiOrdineFornitore& d);
// The price memory taken out of the save again (whatever the save did).
void fineConferma(gestione::SalvataggioGestione& s);

// ---- "Evadi Riga" --------------------------------------------------------------------

// Raises the refusal of a line in state 1, 2 or 9.
void verificaEvadibile(const RowSet& righe, int riga);
// A negative quantity is fulfilled at once, sign reversed, without asking.
bool evasioneSenzaDialogo(const RowSet& righe, int riga);
void evadiNegativa(RowSet& righe, int riga, const QDateTime& adesso);

// The line fulfilled for `quantita`: all of it (state 1), or part of it (the
// line keeps `quantita` in state 1, a new line in state 0 with the parent's
// number in rif_riga carries the rest, numbered and dated as any new line).
// Every refusal, the header's missing delivery date included, comes before
// the line is touched. The remainder line's index, -1 when none.
int evadiRiga(DatiOrdineFornitore& d, int riga, const Decimal& quantita, const QDateTime& adesso);

// ---- "Annulla Riga" / "Riattiva Riga" ---------------------------------------------------

// State 9: removed from the cache; 0 and 2: cancelled (2). False for a
// fulfilled line, left as it is (RifiutoAnnullaEvasa).
bool annullaRiga(RowSet& righe, int riga, const QDateTime& adesso);
// Whether any incoming delivery-note row refers to the order.
bool haIngressi(Connection& db, const QVariant& idOrdine);
// State 2: back to 0; state 1: back to 0 unless any incoming delivery-note
// row refers to the order (false, RifiutoRiattivaConIngressi; the save asks
// again under the order's lock); 0 and 9: nothing.
bool riattivaRiga(Connection& db, DatiOrdineFornitore& d, int riga, const QDateTime& adesso);

}  // namespace ordini_fornitore
