#pragma once
#include "db/TipoDocumento.h"
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QMap>
#include <QPair>

class TipoDocumento;

// The customer order as the order window edits it, and the rules that read,
// price, check, number, write and delete it. No widget here.
struct DatiOrdine {
    RowSet testata;     // the ordini_clienti row with the customer's and lookups' read-only values
    RowSet righe;       // the lines in the active view (cached updates in the detail view)
    RowSet attributi;   // ordini_clienti_righe_attributi_valori of the order
    bool vistaDettagli = true;
    int UltimoNumeroRiga = 0;
    std::array<Decimal, 4> ScontiCliente{};   // ScontoCliente1 .. ScontoCliente4
    // The stored order's version (TipoOrdineCliente) as this copy read it:
    // read before the header and lines, kept again after each save; null for
    // an order not stored yet.
    QVariant versione;
    // The version of each offer revision (id_offerta, revisione_offerta) as it
    // was when its lines were taken into this copy: lines not saved yet point
    // at the offer's line numbers of that moment.
    QMap<QPair<int, int>, QVariant> versioniOfferte;

    QVariant id() const;
    QString codiceListino() const;
    QDate dataOrdine() const;
    // A header column as text; empty with no header.
    QString valoreTestata(const char* colonna) const;
    QString codiceSoggetto() const { return valoreTestata("codice_soggetto"); }
    // A line of the detail view in one of `stati` (none in the standard view).
    bool righeMostrateIn(std::initializer_list<int> stati) const;
};

namespace ordini {

// The customer order as a kind of stored document: its save and delete lock
// the header and compare the version of header, lines and attribute values
// (versione_ordine_cliente), which the shipping, invoicing and fulfilment
// commands move when they change a line; a delete is refused while a line is
// fulfilled.
extern const TipoDocumento TipoOrdineCliente;
inline const QString MessaggioRigheEvase = QStringLiteral("Impossibile eliminare ordine con righe evase");
// The version of the stored order; null when there is none.
QVariant leggiVersione(Connection& db, const QVariant& idOrdine);

// ---- line states -------------------------------------------------------------------

enum StatoRiga : int {
    DaEvadere = 0,
    Evasa = 1,
    Annullata = 2,
    DaConfermare = 3,
    MostrataAnnullata = 4,
    Previsionale = 6,
    Aperta = 9,
};

// The registry filter `editTipologia`.
enum Tipologia : int { TipoDaEvadere = 0, TipoEvasi = 1, TipoTutti = 2, TipoInRitardo = 3 };
QString didascaliaPannelloRighe(int tipologia);

// The display state `stato` of a line: "10", "20" (late: the delivery date,
// midnight, is not after `adesso`), "30", "40", "44", "50", "60"; "100" for
// every line of the standard view; empty for the other states. It depends on
// the day of `adesso` only: `oggi` is that local date.
QString statoVisualizzato(const QVariant& statoRiga, const QVariant& dataConsegna, const QDateTime& adesso,
                          bool vistaDettagli);
QString statoVisualizzato(const QVariant& statoRiga, const QVariant& dataConsegna, const QDate& oggi,
                          bool vistaDettagli);

// The line actions of the navigation bar.
enum class AzioneRiga { Annulla, Previsionale, Riattiva, ConsideraEvaso };
struct EsitoAzione {
    std::optional<int> nuovoStato;   // empty: the line stays as it is
    QString messaggio;               // refusal shown to the user (Conferma, Ok)
    bool chiediConferma = false;     // "Considera Evaso" asks before it changes the line
};
EsitoAzione azioneRiga(AzioneRiga azione, int stato, bool conDdt, bool fatturata);
inline const QString DomandaConsideraEvaso = QStringLiteral("Conseiderare la riga selezionata come già Evasa?");
// Sets the state and data_operazione := now on row `riga`.
void impostaStato(RowSet& righe, int riga, int stato, const QDateTime& adesso);

// Whether a line column can be edited: the standard view edits nothing; a
// line in state 0 edits every editable column, any other only its price and
// discounts, and an invoiced one nothing.
bool colonnaModificabile(const QString& campo, bool vistaDettagli, const QVariant& statoRiga,
                         const QVariant& idFattura);
// Line `riga` depends on another for its fulfilment.
bool dipendente(const RowSet& righe, int riga);
// The cell style of a line by its display state (statoVisualizzato) and
// whether it depends on another; empty for none.
QString stileStato(const QString& stato, bool dipendente);
// The detail view's legend: (caption, cell style) in the order shown, the
// styles those of stileStato.
QList<std::pair<QString, QString>> legendaStati();

// ---- money ------------------------------------------------------------------------

// quantity x price, then each discount v := v - v * s / 100, exact.
Decimal subTotale(const QVariant& quantita, const QVariant& prezzo, const QVariant& s1, const QVariant& s2,
                  const QVariant& s3, const QVariant& s4);
Decimal subTotaleRiga(const RowSet& righe, int riga);
// "10+5", "0+5", "0".
QString scontoTotale(const QVariant& s1, const QVariant& s2, const QVariant& s3, const QVariant& s4);
// The non-zero discounts fill the first places without gaps (patterns 0, 1, 3, 7, 15).
bool scontiValidi(const QVariant& s1, const QVariant& s2, const QVariant& s3, const QVariant& s4);
// 1-based position of the first offending line, 0 when none.
int RigaQuantitaNonValida(const RowSet& righe);
int RigaScontiNonValida(const RowSet& righe);
int RigaPrezzoNullo(const RowSet& righe);
// The footer total T: the sum of the lines' sub-totals.
Decimal totaleOrdine(const RowSet& righe);
// A decimal as plain number text with the decimal comma, no thousands ("20", "12,5").
QString testoNumero(const Decimal& v);
// "#,###.00" with the program's separators ("1.234,50", "200,00").
QString testoImporto(const Decimal& v);

// ---- agreed conditions -----------------------------------------------------------

struct Condizioni {
    bool pannelloAcconto = false;   // pnl3 shown
    bool pannelloQac = false;       // pnl5 shown
    int richiamoAcconto = 0;        // 1 proporzionale, 2 a saldo
    Decimal accontoPercentuale, accontoValore, qacPercentuale, qacValore;
};
struct PannelliCondizioni {
    bool acconto = false;
    bool qac = false;
};
// The panels the payment terms foresee; unknown terms hide both.
PannelliCondizioni pannelliCondizioni(Connection& db, const QString& codiceTermine);
// The condition fields of the header row (empty counts as 0), with the panels given.
Condizioni condizioniDa(const RowSet& testata, const PannelliCondizioni& pannelli);
// Both the deposit's percentage and its value set (one of them must be zero).
bool accontoDoppio(const RowSet& testata);
// The checks of the save; the first failure raises EValidazioneControllo on
// the conditions panel "dpPieDipagina".
void controllaCondizioni(const Condizioni& c, const Decimal& totale);
// The footer notes rewritten from the conditions. With only the on-delivery
// panel, an earlier on-delivery sentence is replaced rather than repeated.
QString noteCondizioni(const QString& note, const Condizioni& c, const Decimal& totale);
inline const QString InizioFraseQac = QStringLiteral("Percentuale da corrispondere alla consegna: ");

// ---- customer ---------------------------------------------------------------------

struct Affidamento {
    Decimal affidamento, partiteAperte, saldoCliente, insoluti;
};
Affidamento leggiAffidamento(Connection& db, const QString& codiceSoggetto);
// The exposure warning (Attenzione) and the unpaid warning (Errore); empty when not due.
QString messaggioEsposizione(const Affidamento& a);
QString messaggioInsoluti(const Affidamento& a);

// The customer's values the header takes (ImpostaCliente): terms and method
// only when they are in the lists given (compared without regard to case),
// price list, agent, destination = the customer and its fiscal address.
void impostaCliente(Connection& db, DatiOrdine& d, const QString& codiceSoggetto, const QStringList& termini,
                    const QStringList& modalita);
std::array<Decimal, 4> scontiCliente(Connection& db, const QString& codiceSoggetto);
// The addresses of a subject, the fiscal one first, then by `indirizzo`.
RowSet indirizziSoggetto(Connection& db, const QString& codiceSoggetto);
// The customer's contacts (`contatto`, `telefono`), by contatto, each once.
RowSet contattiCliente(Connection& db, const QString& codiceSoggetto);
// What an order opened shows of its customer beside the header, in one
// statement in place of one each: the discounts (scontiCliente), the
// telephone of the fiscal address, the contacts (contattiCliente) and the
// panels of the order's payment terms (pannelliCondizioni).
struct ClienteOrdine {
    std::array<Decimal, 4> sconti{};
    QString telefono;
    QList<QPair<QString, QString>> contatti;   // contatto, telefono
    PannelliCondizioni pannelli;
};
ClienteOrdine leggiClienteOrdine(Connection& db, const QString& codiceSoggetto, const QString& codiceTermine);
// The same of the stored order's customer and terms, to read with the order.
Istruzione istruzioneClienteDellOrdine(const QVariant& idOrdine);
ClienteOrdine clienteLetto(const RowSet& letto);
// True when a stored line of the order is fulfilled or cancelled (a customer drop is refused).
bool haRigheEvaseOAnnullate(Connection& db, const QVariant& idOrdine);
// Whether the order's customer may change: no stored line, nor a line of the
// detail view, fulfilled or cancelled.
bool clienteModificabile(Connection& db, const DatiOrdine& d);
// The telephone of the contact named `nome` (compared without regard to case; "" for none).
QString telefonoContatto(const QList<QPair<QString, QString>>& contatti, const QString& nome);
// "CAP city province" of address `i` of indirizziSoggetto.
QString capCittaProvincia(const RowSet& indirizzi, int i);

// ---- registries ------------------------------------------------------------------

// "Articolo Contenuto" of the order registry: what it searches, the article
// codes of the order's lines joined with blanks (the registry's expression on
// ordini_clienti), and the search itself as the registry runs it. A term
// without blanks can only lie within one code, so it is asked as "a line
// whose article's code contains it", which the articles' trigram index
// answers; a term with blanks is matched against the joined codes. The terms
// (split on "&&") are bound values, "%", "_" and "\" matched as themselves.
FrammentoSql articoliDellOrdine();
FrammentoSql condizioneArticoloContenuto(const QString& testo);
inline const QString FiltroArticoloContenuto = QStringLiteral("Articolo Contenuto");
// "Prodotti Acquistati": the customer's order lines of each article and
// revision (a NULL revision as one more) from the latest order holding them.
FrammentoSql condizioneArticoliAcquistati(const QString& codiceSoggetto);
// "Registro Articoli" limited to the articles the customer or the company owns, not obsolete.
FrammentoSql condizioneArticoliCliente(const QString& codiceSoggetto);

// ---- reading ----------------------------------------------------------------------

UpdateSql sqlTestata();
UpdateSql sqlRighe();
UpdateSql sqlAttributi();
RowSet leggiTestata(Connection& db, const QVariant& idOrdine);
Istruzione istruzioneTestata(const QVariant& idOrdine);
// The lines in the detail view (every line as stored) or the standard view
// (grouped, read only, without states 2 and 6). `statiValidi` limits the
// detail view to those states ("Mostra Valide"); empty: every line.
RowSet leggiRighe(Connection& db, const QVariant& idOrdine, bool vistaDettagli, const QVariantList& statiValidi = {});
Istruzione istruzioneRighe(const QVariant& idOrdine, bool vistaDettagli, const QVariantList& statiValidi = {});
RowSet leggiAttributi(Connection& db, const QVariant& idOrdine);
Istruzione istruzioneAttributi(const QVariant& idOrdine);
// The states "Mostra Valide" keeps for a registry filter.
QVariantList statiValidi(int tipologia);
// The stored order, in one round trip: its version, header, attributes, its
// customer's figures (returned) and the lines of the view.
ClienteOrdine carica(Connection& db, DatiOrdine& d, const QVariant& idOrdine, bool vistaDettagli);
// The statements `carica` reads the order with, in their order.
std::vector<Istruzione> istruzioniCarica(const QVariant& idOrdine, bool vistaDettagli);
void caricaRighe(Connection& db, DatiOrdine& d, bool vistaDettagli, const QVariantList& statiValidi = {});

// A new order: the placeholder id, today, delivery today + the configured
// days, confirmed, the configured header text; no lines.
void nuovo(Connection& db, DatiOrdine& d, const QDate& oggi);

// ---- lines ------------------------------------------------------------------------

// A new line with the defaults of the window (dates, insertion time, state
// 0, the customer's discounts); returns its index.
int nuovaRiga(DatiOrdine& d, const QDateTime& adesso);
void valoriNuovaRiga(DatiOrdine& d, int riga, const QDateTime& adesso);
// What posting a line does: empty discounts 0, a number and rif_riga for a new line.
void postaRiga(DatiOrdine& d, int riga);
// The revisions of an article, newest first.
QVariantList revisioniArticolo(Connection& db, const QString& codiceArticolo);
// AggiungiArticolo: a line for a registry's article, priced for quantity 1,
// depending on the last line whose article is not itself flagged when the
// article is flagged; returns its index.
int aggiungiArticolo(Connection& db, DatiOrdine& d, const QString& codiceArticolo, const QVariant& descrizione,
                     const QVariant& unitaMisura, bool conDipendenza, const QDateTime& adesso);
// A line for a product the customer bought ("Prodotti Acquistati"), from
// the registry row's columns given by `valore`: its article, unit, price and
// first two discounts, the article's description and newest revision;
// posted; returns its index.
int aggiungiAcquistato(Connection& db, DatiOrdine& d, const std::function<QVariant(const char*)>& valore,
                       const QDateTime& adesso);
// The typed quantity: the break is looked up with the quantity rounded to a
// whole number; a price above zero replaces the line's; the quantity is kept as typed.
void impostaQuantita(Connection& db, DatiOrdine& d, int riga, const QVariant& quantita);
// The typed article code: article data, the customer's discounts, the price for 1.
void impostaArticolo(Connection& db, DatiOrdine& d, int riga, const QString& codiceArticolo);
// "Applica Listino": the lines not in state 9 and not invoiced are priced by
// their article's quantity summed in the stored order (state 9 out); returns
// the lines changed.
int applicaListino(Connection& db, DatiOrdine& d);
// New delivery date for the lines in state 0 or 9; returns the lines changed.
int aggiornaDateConsegna(DatiOrdine& d, const QDate& data);
// The indices of the lines that depend on line number `numeroRiga` and may
// go with it: like a line deleted by itself, only one still to fulfil (a
// fulfilled line stays with what was shipped of it).
QList<int> righeDipendenti(const RowSet& righe, const QVariant& numeroRiga);
// Only a line to fulfil is deleted: the refusal, "" when it may go.
QString rifiutoEliminaRiga(const RowSet& righe, int riga);
// What a line leaves behind once deleted: a stored one, its attribute rows
// (rif_riga) and the lines that depend on it (numero_riga).
struct RigaEliminata {
    bool memorizzata = false;
    QVariant numero, rif;
};
RigaEliminata rigaEliminata(const RowSet& righe, int riga);
// After the line has gone: its attribute rows removed; the indices of the
// lines that depend on it returned (none for a line never stored).
QList<int> dopoEliminazioneRiga(DatiOrdine& d, const RigaEliminata& e);
// "Dipende da riga": the lines a line can depend on, as (numero_riga, shown
// text) by numero_riga, without the line itself (a line depending on itself
// would never be fulfilled); the label of the chosen line: its article code,
// text and quantity, one per line, empty when no line has that number.
QList<QPair<int, QString>> righeScelteDipendenza(const RowSet& righe, const QVariant& numeroEscluso);
QString testoRigaDipendenza(const RowSet& righe, const QVariant& numeroRiga);
// Whether the "Dipende da riga" box and choice may be used on line `riga`: state 0, detail view.
bool dipendenzaModificabile(const DatiOrdine& d, int riga);

// ---- saving -----------------------------------------------------------------------

// Steps of the save before the unit of work, in order: no lines, quantity,
// discounts, (a line without price: `avvisoPrezzoNullo`, the save goes on),
// causal, terms, empty agent to NULL, default destination, placeholders of
// the header text, the number drawn outside the transaction (kept for a
// retry), the notes sentence. The conditions are checked first.
void preparaSalvataggio(Connection& db, DatiOrdine& d, const Condizioni& c,
                        const std::function<void()>& avvisoPrezzoNullo = {});
// The number of a new order: get_next_id("id_ordine_cliente", year of data_ordine).
QVariant assegnaNumeroOrdine(Connection& db, DatiOrdine& d);
// The parts of the save in order, in the unit of work a stored order's
// header is held in by TipoOrdineCliente: the headers of the offers its lines
// take or held locked, header, lines (detail view), the offer lines they take (parteRigheOfferta),
// attribute rows, and the version read again for the copy. The delivery-note
// lines that fulfil the order's lines are not written: a stored DDT row
// changes only through its DDT.
void impostaSalvataggio(gestione::SalvataggioGestione& s, DatiOrdine& d);
// The parts written on the order its kind holds; the saved id.
QVariant scrivi(const DocumentoBloccato& ordine, DatiOrdine& d);
// preparaSalvataggio, then the parts in the unit of work the kind's guard
// opens (TipoOrdineCliente.salva, or salvaNuovo for a new order); the saved id.
QVariant salva(Connection& db, DatiOrdine& d, const Condizioni& c);

// ---- deleting ---------------------------------------------------------------------

bool haLegamiPianificazione(Connection& db, const QVariant& idOrdine);
// On the order its kind's delete holds (TipoOrdineCliente::elimina: header
// locked, "Impossibile eliminare ordine con righe evase" when a line is
// fulfilled, read under the lock, the copy's version compared): the headers
// of the offers its lines took locked, the offer lines released that no
// other order line holds, planning links, picking lines, attributes, lines,
// header.
void elimina(const DocumentoBloccato& documento);

// ---- offers taken into the order -------------------------------------------------

// The offer registry's condition: offers in their newest revision with a line
// not yet taken into an order; with a customer, that customer's only (bound).
FrammentoSql condizioneOfferteAperte(const QString& codiceSoggetto = {});
// True when a line of the order carries the offer (any revision).
bool offertaPresente(const RowSet& righe, const QVariant& idOfferta);
inline const QString MessaggioOffertaPresente = QStringLiteral("Attenzione Riga Offerta già presente nel DdT");
inline const QString MessaggioOffertaAltroSoggetto =
    QStringLiteral("Errore: Impossibile inserire righe di offerta riferite ad altro soggetto");
struct EsitoOfferta {
    QString errore;             // refused: nothing added
    int aggiunte = 0;
    bool clienteRilevato = false;   // the order had no customer and took the offer's
};
// AggiungiRigheOfferta: the lines of the offer's newest revision not yet
// taken, by numero_riga, each a new line of the order priced as in the offer.
// An order without customer takes the offer's, with its terms and method when
// they are in the lists given (no price list, agent or destination then).
EsitoOfferta aggiungiRigheOfferta(Connection& db, DatiOrdine& d, const QVariant& idOfferta, const QDateTime& adesso,
                                  const QStringList& termini, const QStringList& modalita);
// The offer links (id_offerta, revisione_offerta, riga_offerta) of the stored
// lines of an order that have an article.
RowSet legamiOfferta(Connection& db, const QVariant& idOrdine);
// An offer line another order took meanwhile: "Errore: la riga N
// dell'offerta X rev. R è già stata trasformata in un altro ordine"; one
// that is no longer there, or an offer changed since its lines were taken
// into the copy, are refused too.
QString messaggioRigaOffertaTrasformata(const QVariant& riga, const QVariant& offerta, const QVariant& revisione);
QString messaggioRigaOffertaMancante(const QVariant& riga, const QVariant& offerta, const QVariant& revisione);
QString messaggioOffertaModificata(const QVariant& offerta, const QVariant& revisione);
// The save part that keeps `trasformata_in_ordine` (detail view only, after
// the lines): the offer lines the order's lines take and those that `prima`
// (the links read under the order's lock, before the lines were written) held
// are locked; a line the order takes now that another order holds, or that is
// marked, refuses the save; the lines taken are marked; those held before and
// no order line takes any more are cleared.
gestione::ParteSalvataggio parteRigheOfferta(DatiOrdine& d, std::shared_ptr<RowSet> prima);

// ---- line attributes --------------------------------------------------------------

// Configuration "GESTIONE ATTRIBUTI" ("ORDINI CLIENTI", "ATTRIBUTI"); false when missing.
bool gestioneAttributi(Connection& db);
// The attributes the category of the line's article asks in customer orders,
// by code (the order of get_attributi_riga_ordine_stringa), with the line's
// value in the order's cached rows (empty when none): codice_attributo,
// descrizione_attributo, numerico, codice_unita_misura, obbligatorio, valore_attributo.
RowSet attributiRiga(Connection& db, const DatiOrdine& d, int riga);
// "Conferma": each listed value goes to the cached rows of the line (edited or
// appended; a mandatory one even empty); an emptied optional one removes its
// row. The line's attributi_riga becomes the stored pairs "code=value"
// joined by CR LF, in list order; returns it.
QString confermaAttributi(DatiOrdine& d, int riga, const RowSet& elenco);

}  // namespace ordini
