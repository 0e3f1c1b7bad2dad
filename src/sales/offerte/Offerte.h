#pragma once
#include "db/TipoDocumento.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>

class Connection;
class FrammentoSql;
class TipoDocumento;

// The customer offer as the offer window edits it: one revision's header and
// rows, and the rules that read, price, number, write, revise and delete it.
// No widget here.
struct DatiOfferta {
    RowSet testata;    // the offerte_clienti row of the revision shown, with the customer's read-only values
    RowSet revisioni;  // every revision of the offer, newest first (revisione_offerta, data_offerta, relatore)
    RowSet righe;      // the rows of the revision shown (cached updates), sub_totale and sconto_totale added
    std::array<Decimal, 4> ScontiCliente{};   // ScontoCliente1 .. ScontoCliente4

    QVariant id() const;
    int revisione() const;
    QString codiceSoggetto() const;
    QDate dataOfferta() const;
    // Only the newest revision can be edited, dragged into or extended.
    bool ultimaRevisione() const;
};

namespace offerte {

// The customer offer revision as a kind of stored document, keyed by offer
// and revision: its save and delete lock the header and compare its row
// version, which every save of the revision moves (the header is written
// each time); a revision whose rows an order holds is not deleted.
extern const TipoDocumento TipoOffertaCliente;

inline const QString StatoInPreparazione = QStringLiteral("IN PREPARAZIONE");
inline const QString StatoAperto = QStringLiteral("APERTO");
inline const QString ErroreSenzaRighe = QStringLiteral("Attenzione! Impossibile salvare l'Offerta senza righe");
inline const QString ErroreQuantita = QStringLiteral("Errore: Quantità per articolo non valida nella riga:");
inline const QString ErroreNonFattibili = QStringLiteral(
    "Attenzione! Impossibile Salvare l'Offerta in stato APERTO alcuni prodotti risultano non fattibili");
// The rows grid's footer under "Totale".
inline const QString MascheraTotale = QStringLiteral("Tot € #,###.00");
// A registry line of an offer with rows turned into an order stands out.
QString StileRegistro(const QVariant& trasformataInOrdine);

// The registry filter "Tipologia".
enum Tipologia : int { InAttesaDiOrdine = 0, TrasformateInOrdine = 1, Scadute = 2, Tutte = 3, NonScadute = 4 };
// The registry's fixed condition for a filter (on the registry's newest revision `o`).
FrammentoSql condizioneTipologia(int tipologia);
// The registry's fixed condition: one line per offer, its newest revision,
// only offers with rows, of the filter `tipologia`.
FrammentoSql condizioneRegistro(int tipologia);

// ---- reading ----------------------------------------------------------------------

RowSet leggiTestata(Connection& db, const QVariant& idOfferta, int revisione);
RowSet leggiRevisioni(Connection& db, const QVariant& idOfferta);
RowSet leggiRighe(Connection& db, const QVariant& idOfferta, int revisione);
// The revision `revisione` of the offer, or its newest when negative.
void carica(Connection& db, DatiOfferta& d, const QVariant& idOfferta, int revisione = -1);
// The offer's revision numbers, newest first, joined with ";".
QString ElencoRevisioni(Connection& db, const QVariant& idOfferta);

// A new offer: the placeholder id, revision 0, today, valid until tomorrow,
// "IN PREPARAZIONE"; no rows.
void nuovo(Connection& db, DatiOfferta& d, const QDate& oggi);

// ---- customer ---------------------------------------------------------------------

// The customer's code and what comes with it: payment term and mode when the
// codes exist, the discounts for new rows.
void impostaCliente(Connection& db, DatiOfferta& d, const QString& codiceSoggetto);

// ---- rows -------------------------------------------------------------------------

// The rows' indices in display order: by numero_riga, new rows without a number last.
QList<int> ordineRighe(const RowSet& righe);
// A new row: inserted now, not transformed, no opinion needed, not feasible,
// the customer's discounts, numbered after the others; returns its index.
int nuovaRiga(DatiOfferta& d, const QDateTime& adesso);
void valoriNuovaRiga(DatiOfferta& d, int riga, const QDateTime& adesso);
// The typed article: the article's text, unit and list price, its newest
// revision, then the customer's price-list price for 1 (even when 0).
void impostaArticolo(Connection& db, DatiOfferta& d, int riga, const QString& codiceArticolo);
// The typed quantity: a price-list price above 0 for it replaces the row's.
void impostaQuantita(Connection& db, DatiOfferta& d, int riga, const QVariant& quantita);
// A row for an article dropped from the article registry; returns its index.
int aggiungiArticolo(Connection& db, DatiOfferta& d, const QString& codiceArticolo, const QVariant& descrizione,
                     const QVariant& unitaMisura, const QVariant& prezzoListino, const QDateTime& adesso);
// The row at display position `da` (0-based) goes to position `a`; the rows between shift by one.
void SpostaRiga(RowSet& righe, int da, int a);
// Numbers 1..n in display order.
void RinumeraRighe(RowSet& righe);
// Deletes the row and renumbers the others.
void eliminaRiga(RowSet& righe, int riga);
// sub_totale and sconto_totale of every row (the order window's rules).
void calcolaRighe(RowSet& righe);
Decimal totaleOfferta(const RowSet& righe);

// 1-based display position of the first row with an article and no quantity above 0; 0 when none.
int RigaQuantitaNonValida(const RowSet& righe);

// ---- saving -----------------------------------------------------------------------

// The number of a new offer: get_next_id("id_offerta_cliente", year of the
// offer date), put into the header.
QVariant AssegnaNumeroOfferta(Connection& db, DatiOfferta& d);
// Before the unit of work: rows present and quantities valid; then the
// number drawn outside it (kept for a retry).
void preparaSalvataggio(Connection& db, DatiOfferta& d);
// Whether the copy is an offer never stored.
bool nuova(const DatiOfferta& d);
// On the offer its kind holds (TipoOffertaCliente: the header locked, its
// version compared): the rows deleted and inserted again 1..n in display
// order, each keeping the trasformata_in_ordine and fattibile stored now
// (another window sets them), and the "APERTO" rule on those stored values;
// the order lines that took a row renumbered point at its new number, and a
// row an order line holds is not deleted. Returns the id.
QVariant scrivi(const DocumentoBloccato& offerta, DatiOfferta& d);
// Once committed: header, revisions and rows read again.
void rileggiSalvata(Connection& db, DatiOfferta& d, const QVariant& id, int revisione);
// preparaSalvataggio, scrivi in the unit of work of the kind's guard, then
// rileggiSalvata. Returns the id.
QVariant salva(Connection& db, DatiOfferta& d);
// A row an order holds, deleted from the copy.
QString messaggioRigaInOrdine(const QVariant& riga, const QVariant& ordine);

// The revision `daRevisione` copied as MAX + 1 in one unit of work: header
// (today as offer date), attachment links, rows, and the feasibility
// projects linked to it (keys from the counter "id_progetto", linked to the new
// revision). Returns the new revision.
int RevisionaOfferta(Connection& db, const QVariant& idOfferta, int daRevisione);

// A revision's key as the kind's columns.
Params offerteChiave(const QVariant& idOfferta, const QVariant& revisione);
// The revision's header (its rows and links go with it), on the revision its
// kind's delete holds (TipoOffertaCliente::elimina on offerteChiave: refused
// while an order line holds one of its rows, or the copy is stale).
void elimina(const DocumentoBloccato& documento);
inline const QString MessaggioRevisioneInOrdine =
    QStringLiteral("Impossibile eliminare la revisione dell'offerta: le sue righe sono nell'ordine cliente %1");

// ---- feasibility ------------------------------------------------------------------

// The project asked for row `numeroRiga` of the revision; null when none.
QVariant EsisteFattibilitaRiga(Connection& db, const QVariant& idOfferta, int revisione, const QVariant& numeroRiga);

// ---- print and e-mail ---------------------------------------------------------------

struct Indirizzo {
    QString nome, email;
};
// The contact of the customer named as "Referente", else the customer itself; "mailto:" dropped.
Indirizzo destinatario(Connection& db, const QString& codiceSoggetto, const QString& referente);
// The salesperson by user name: displayed name and e-mail (both may be empty).
Indirizzo relatore(Connection& db, const QString& nomeUtente);
// "Responsabile Commerciale" when the salesperson has that professional profile, else "Segreteria Commerciale".
QString ruoloRelatore(Connection& db, const QString& nomeUtente);
QString testoEmail(Connection& db);
// The customer with its fiscal address, as the print reads it.
RowSet clienteStampa(Connection& db, const QString& codiceSoggetto);

}  // namespace offerte
