#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "core/DDTUscitaInterfacce.h"
#include "core/grid/MimeRegistro.h"
#include "shipping/ddt/RigheDDTInCorso.h"
#include <QDate>
#include <QIcon>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <utility>

class Connection;

// The rules of the outgoing delivery note that need no widget: causals,
// addressees, numbering, unlock and delete checks, row totals and states,
// the rows shown from the working table and the order look-ups.
namespace ddt_uscita {

inline const QString ChiaveNuovo = QStringLiteral("999999999");

// The outgoing note as a stored document: its save and delete lock the header
// and are refused once an invoice line (or an invoiced order row it fulfilled)
// names it, with ErroreDDTFatturato followed by the invoice's number.
extern const TipoDocumento TipoDDTUscita;
inline const QString ErroreDDTFatturato =
    QStringLiteral("Impossibile annullare/modificare il DDT perchè già fatturato con la fattura N°");

// ---- causals -------------------------------------------------------------------------------

struct Causale {
    QString codice;
    QString descrizione;
    QString attivoPassivo;   // "A" sale to a customer, "P" to a supplier
    bool fatturabile = false;
    bool consegnaParteDi = false;
    bool contropartita = false;
    bool attiva() const { return attivoPassivo == "A"; }
    bool passiva() const { return attivoPassivo == "P"; }
};
// The unloading causals a note may use ('S', 'A' or 'P'), by code.
RowSet leggiCausali(Connection& db);
Causale causaleDa(const RowSet& causali, const QString& codice);

// The addressee side: label, window of the short-cut button, side list caption and condition.
struct ImpostazioniSoggetti {
    QString etichetta;         // "Cliente" / "Fornitore"
    QString finestra;          // "TFormClienti" / "TFormFornitori"
    QString titoloRegistro;    // "Clienti" / "Fornitori" / "Clienti/Fornitori"
    QString condizione;        // fixed condition of the side list (a fragment of this code)
    bool fornitori = false;    // addressees are suppliers
};
ImpostazioniSoggetti impostazioniSoggetti(const QString& attivoPassivo);

// ---- addressee and destination ---------------------------------------------------------------

struct Indirizzo {
    QVariant seriale;
    QString nome, indirizzo, cap, citta, provincia, stato;
};
struct Intestatario {
    bool trovato = false;
    QString codice, nome;
    QString partitaIva;            // the VAT number, or the fiscal code without one
    QVariant modalitaPagamento, terminePagamento;
    QVariant codiceAgente;         // null when the subject has no agent `agenti` knows
    QString testoAgente;           // surname, blank, name
    QString codiceListino;
    std::array<Decimal, 4> sconti{};
    std::optional<Indirizzo> primoIndirizzo;   // fiscal address first
};
// The subject among customers (`fornitori` false) or suppliers, the code
// matched without regard to case.
Intestatario leggiIntestatario(Connection& db, const QString& codice, bool fornitori);
// The addresses of a subject, fiscal address first.
RowSet leggiIndirizzi(Connection& db, const QString& codiceSoggetto);
Indirizzo indirizzoDa(const RowSet& indirizzi, int riga);
// The owner of an address serial; empty when none.
QString CodiceSoggettoIndirizzo(Connection& db, const QVariant& seriale);
QString nomeSoggetto(Connection& db, const QString& codice);

// ---- numbering ----------------------------------------------------------------------------

// The header (a one-row set with id_ddt_uscita, codice_bolla, anno) gets its
// key from id_ddt_uscita_seq and its number from the counter "id_ddt_uscita"
// of its year, inside the caller's unit of work, which then holds the
// counter's row (blocca_contatori) until its commit: the year's highest number
// and the counter are read after another save of the year has ended. When
// the highest number is not the counter's last number, `continua` is asked; false fails
// with "Errore Assegnazione numero DDT:...". On any failure both key and
// number go back to "999999999" and the error passes on.
int AssegnaNumeroDDT(Connection& db, RowSet& testata, const std::function<bool()>& continua);
inline const QString DomandaNumeroDDT = QStringLiteral(
    "Attenzione numero il DDT generato non corrisponde\r\n al progressivo per l'anno in corso. Vuoi continuare?");

// ---- unlock and delete ---------------------------------------------------------------------

// The unit of work of the note's save, opened with its kind's guard (a new
// note, or one numbered and never written: nothing to lock), `scrivi` on the
// note held, committed; what `scrivi` returns.
QVariant ApriSalvataggio(Connection& db, const RowSet& testata,
                         const std::function<QVariant(const DocumentoBloccato&)>& scrivi);

// "Sblocca DDT Evaso" opens the window's copy of a stored note for a change
// and writes nothing. Under the note's lock (inside the caller's unit of work
// when one is open, which then keeps it) it is refused when the note was saved
// or deleted elsewhere since `versioneLetta` was read, once an invoice names
// it (the save's own refusal), or once lines of the orders its rows ship were
// cancelled afterwards, or the lines its unlink cancelled are still so
// (ErroreRigheAnnullate, %1 the order).
extern const ComandoDocumento SbloccaDDTEvaso;
inline const QString ErroreRigheAnnullate = QStringLiteral(
    "Impossibile annullare/modificare il DDT:\rLa DDT è associata all' Ordine Cliente %1 per il quale sono state "
    "succesivamente Annullate Righe\rProcedere prima al ripristino delle righe e poi riaprire la DDT");
void SbloccaDDT(Connection& db, int idDDT, const QVariant& versioneLetta);

// The delete of a note by the window of another document that holds no copy
// of it (the subcontracting order gives its note back): the note's lock and
// its invoiced state, inside the caller's unit of work, which then undoes and
// deletes it.
extern const ComandoDocumento EliminaDDTDaAltroDocumento;
void BloccaPerEliminareSenzaCopia(Connection& db, int idDDT);

// The effects of a stored note undone inside the delete's unit of work
// (packings, serials, movements, stored rows, orders).
using AnnullaEffetti = std::function<void(Connection& db, int idDDT)>;
// Deletes the note its kind's delete holds (TipoDDTUscita::elimina: refused
// when invoiced, or gone or saved elsewhere since its copy was read): its
// effects (the undo compacts the lines of its orders), the movements of the
// direct sale that owns it (when given), then the header.
void EliminaDDT(const DocumentoBloccato& documento, const AnnullaEffetti& annulla,
                std::optional<int> idVenditaDiretta = {});
inline const QString ErroreEliminazione = QStringLiteral("Impossibile Eliminare la DDT a causa dell'errore:\r\n");

// ---- rows --------------------------------------------------------------------------------

// The total of a row: the price after the four cascaded discounts (each step
// four decimals, ties to even) times the quantity, four decimals, then two
// decimals half away from zero. Empty without price or quantity.
std::optional<Decimal> totaleRiga(const QVariant& prezzo, const QVariant& quantita,
                                  const std::array<QVariant, 4>& sconti);

// Where a row came from (immagine_riga): typed, from a packing, from an
// order's fulfilment. The column "Origine" shows the icon and its name.
enum OrigineRiga : int { DaTastiera = 0, DaPacking = 1, DaEvasioneOrdine = OrigineRigaDaEvasioneOrdine };
QString nomeOrigineRiga(const QVariant& origine);
QIcon iconaOrigineRiga(const QVariant& origine);

enum StatoRiga : int {
    SenzaStato = -1,
    StatoOk = 0,
    ArticoloNonCorrispondente = 1,
    QuantitaSuperiore = 2,
    ArticoloNonInOrdine = 3,
    EsisteOrdinePerArticolo = 4,
};
QString descrizioneStato(int stato);
// The state of a row under an active causal. `articoloOrdine` null: no linked order row.
int statoRiga(const QString& articolo, const QVariant& quantita, const QVariant& articoloOrdine,
              const QVariant& quantitaOrdine, const std::function<bool()>& esisteOrdine);
// An open row (stato_riga 0) of an order of the addressee for the article under the causal.
bool EsisteOrdineArticolo(Connection& db, const QString& soggetto, const QString& articolo, const QString& causale);

// "Rif. Vs Ordine <ref>" or "Rif. Ns Ordine <id>", with " del dd/mm/yyyy"
// unless the text already holds "del"/"DEL"; empty for an order generated by a note.
QString RiferimentoOrdine(Connection& db, int idOrdine, bool ordineCliente);

// The columns of the in-memory row list, in order.
RowSet listaRigheVuota();
// The rows of the working table as the user sees them: grouped, with the
// linked order row, an order description line in front of each order's rows,
// "riga" the line's position as shown, totals and states computed.
struct OpzioniLista {
    int idDDT = 999999999;
    bool causaleAttiva = false;
    QString soggetto, causale;
    bool usaDescrizioneOrdine = false;
};
RowSet CaricaRigheInCorso(Connection& db, const OpzioniLista& opzioni);
// Total and state of one row of the list (after any change of it).
void CalcolaRiga(Connection& db, RowSet& righe, int riga, const OpzioniLista& opzioni);

// ---- articles and prices -----------------------------------------------------------------

struct DatiArticolo {
    bool trovato = false;
    QString codice, descrizione, unita, magazzino;
    bool tracciabile = false, generaSn = false, generaDistinta = false;
};
DatiArticolo leggiArticolo(Connection& db, const QString& codice);
// The revision choices of an article's BOMs, highest first: one BOM of a
// class with genera_distinta gives the single choice "0".
QStringList CaricaRevisioni(Connection& db, const QString& codice);
// The BOM revisions of an article (id_distinta, codice_articolo, revisione_articolo), newest first.
RowSet revisioniDistinta(Connection& db, const QString& codice);
// The direct components of a BOM revision with their quantity times `quantita`, exactly.
RowSet EsplosoPrimoLivello(Connection& db, const QVariant& idDistinta, const Decimal& quantita);
// The addressee's list price (0 when none).
Decimal prezzoArticolo(Connection& db, const QString& soggetto, const QString& articolo, const QVariant& revisione,
                       const Decimal& quantita, const QDate& data);

// ---- order links -------------------------------------------------------------------------

struct RigaOrdine {
    int idOrdine = 0;
    int numeroRiga = 0;
};
// The first open order row of the addressee with that article.
std::optional<RigaOrdine> primaRigaOrdineAperta(Connection& db, const QString& soggetto, const QString& articolo);
// The order's payment method and terms equal those of every order linked in the working table.
bool PagamentiCompatibili(Connection& db, int idOrdine);
inline const QString ErrorePagamenti = QStringLiteral(
    "Impossibile Associare l'ordine:\r\nModalità o Termini di Pagamento non Compatibili\r\nCon uno degli ordini in "
    "DDT");

// The two remedies of a row whose order line differs ("Aggiorna Ordine con il
// Nuovo Articolo", "Aggiorna l'Ordine con la quantità in DDT"): commands on the
// customer order, whose copy the window read with its rows (versione_ordine).
// Each is a unit of work of its own started with the order's guard; the line
// is read again after it and written only while still open (to be fulfilled,
// on no note and no invoice), else ErroreRigaOrdineNonAperta. They return the
// order's new version.
extern const ComandoDocumento AggiornaOrdineConNuovoArticolo;
extern const ComandoDocumento AggiornaOrdineConQuantitaDDT;
// %1 the order, %2 its line.
inline const QString ErroreRigaOrdineNonAperta = QStringLiteral(
    "Impossibile aggiornare l'ordine cliente N° %1: la riga %2 non è più da evadere (già evasa, fatturata o "
    "annullata)");
QVariant aggiornaArticoloOrdine(Connection& db, int idOrdine, int numeroRiga, const QVariant& versioneOrdine,
                                const QString& articolo);
// The line rises by what the row ships beyond `quantitaMostrata`, the order
// quantity the row showed (the line with the open rest the save merges into
// it), so the order then holds what the row ships.
QVariant aggiornaQuantitaOrdine(Connection& db, int idOrdine, int numeroRiga, const QVariant& versioneOrdine,
                                const Decimal& quantitaMostrata, const Decimal& quantita);
// The open order rows of the "Consegna parte di" list; all subjects when `soggetto` is empty.
RowSet ordiniParteDi(Connection& db, const QString& soggetto);

// The discount (negative) or surcharge on the total a direct sale hands to its note;
// shown in the footer and passed on to the immediate invoice, never stored with the note.
inline const QString CampoScontoPercentuale = QStringLiteral("sc_maggior_percentuale_su_totale");
inline const QString CampoScontoValuta = QStringLiteral("sc_maggior_valuta_su_totale");
struct ScontoTotale {
    Decimal percentuale;
    Decimal valuta;
};
// Null or empty counts as zero.
Decimal decimaleOZero(const QVariant& v);
// A pre-filling window's field (case aside) when it is one of the two: its value, null as zero.
bool ImpostaScontoTotale(ScontoTotale& sconto, const QString& campo, const QVariant& valore);
// That of the direct sale the note was made from; zero without one.
ScontoTotale scontoVenditaDiretta(Connection& db, int idDDT);

// Subjects with packings not shipped yet, one line per subject and packing causal,
// with "inserito" false; an empty subject or causal does not restrict.
RowSet soggettiPacking(Connection& db, const QString& soggetto, const QString& causale);
// The packings not shipped yet of one subject under one causal, in id order, each with the
// customer orders of its serials (their job order's own planning link) as "12, 15".
RowSet listaPacking(Connection& db, const QString& soggetto, const QString& causale);

// ---- the window's copy ---------------------------------------------------------------------
// What the note window does to its header row and its rows as shown, as functions of them.

// The stored header with its lock mark ("bloccata"), the causal's "fatturabile" and the
// version; a null key reads no row: the columns of a new note.
RowSet leggiTestata(Connection& db, const QVariant& id);
// A new note's header: the placeholder key and number, dated `oggi`, the fiscal year, to be fulfilled.
RowSet testataNuova(Connection& db, const QDate& oggi);
// The highest row number of a stored note (0 without rows).
int ultimaRiga(Connection& db, int idDDT);
// The addressee's columns: code, name, VAT number, payment, agent and its first address (the
// destination's too while the header names none).
void applicaIntestatario(RowSet& testata, const Intestatario& s);
// An address into the header's columns of one side ("intestatario", "destinatario"), with the
// destination serial when `conSeriale`.
void copiaIndirizzo(RowSet& testata, const Indirizzo& a, const QString& lato, bool conSeriale);
// The destination as the addressee (its columns copied, the destination serial `seriale`), or blank.
void destinazioneComeIntestatario(RowSet& testata, const QVariant& seriale);
void svuotaDestinazione(RowSet& testata);
// The destination's name or address differs from the addressee's.
bool destinazioneDiversa(const RowSet& testata);
// "name - address" of a carrier; empty for none.
QString descrizioneVettore(Connection& db, const QVariant& codice);
QString nomeMagazzino(Connection& db, const QVariant& codice);
// The first subject (by code) whose name is `nome`, case aside; empty when none.
QString soggettoConNome(Connection& db, const QString& nome);
// The warehouses a note may send to (storage, subcontracting, consignment).
RowSet magazziniDestinazione(Connection& db);

// A row given article `articolo`: description, unit, warehouse, flags, the
// article's first BOM revision (or `revisione` when >= 0), the discounts and
// list price of addressee `soggetto` (a supplier when `fornitori`) at
// `data`; the quantity `quantita` when the row has none. Throws for an unknown article.
void ImpostaArticoloRiga(Connection& db, RowSet& righe, int riga, const QString& articolo, int revisione,
                         const Decimal& quantita, const QString& soggetto, bool fornitori, const QDate& data);
// A quantity typed on a row: the addressee's list price for it, when there is one.
void PrezzoPerQuantita(Connection& db, RowSet& righe, int riga, const QString& soggetto, const QDate& data);
// The article stands on a row linked to no customer order.
bool ArticoloSenzaOrdine(const RowSet& righe, const QString& articolo);
// A shown row's values and order links as the working table keeps them.
std::pair<RigheDDTInCorso::ValoriRiga, RigheDDTInCorso::LinkOrdine> valoriInCorso(const RowSet& righe, int riga);
// The working position of a shown row (0 for a row of the stored note or a packing).
int posizioneRiga(const RowSet& righe, int riga);

// The destination's address among a subject's: the one with the header's serial, without
// one the fiscal address; -1 for none.
int indirizzoDestinazione(const RowSet& indirizzi, const QVariant& seriale);

// A row whose article (stato ArticoloNonCorrispondente) or quantity (QuantitaSuperiore)
// differs from its order row's, after choice `scelta`: 0 the order row takes the note's
// (the remedies above; every row of that order then carries its new version),
// 1 the row takes the order's. True when the row changed (and must go to the working table).
bool RisolviDifferenzaOrdine(Connection& db, RowSet& righe, int riga, int stato, int scelta);

// The packings of the subject and causal on row `riga` of a soggettiPacking list.
RowSet listaPackingDi(Connection& db, const RowSet& soggetti, int riga);
// Rows of a list whose `chiavi` equal those of the dragged rows, in the drag's order (one each).
QList<int> righeTrascinate(const RowSet& elenco, const PayloadRegistro& trascinate, const QStringList& chiavi);
// The "inserito" mark on the rows whose `colonna` is `valore`.
void segnaInserito(RowSet& elenco, const QString& colonna, const QVariant& valore);
// The articles of a packing summed per article and revision.
RowSet articoliPacking(Connection& db, const QVariant& idPacking);
// The packing's subject and causal (codice_soggetto, precarico_causale); no row when gone.
RowSet soggettoCausalePacking(Connection& db, int idPacking);

}  // namespace ddt_uscita
