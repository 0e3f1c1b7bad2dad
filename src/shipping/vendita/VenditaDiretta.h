#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "stock/banco/DocumentoBanco.h"
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <utility>

class Connection;
class IPrecompilazioneDDT;

// Counter sales (vendita_diretta and its lines): the money of the lines and of
// the VAT groups, the checks, the save with its "501" movements, load, delete,
// picks and the hand-over to a delivery note. No widget. Functions that write
// run on the caller's unit of work unless they say so.
namespace vendita_diretta {

inline constexpr int ChiaveNuova = 999999999;

// The counter sale as a stored document: its save and delete lock the header
// and refuse a stale copy; one handed to a delivery note is not deleted
// (ErroreEliminaConDDT).
extern const TipoDocumento TipoVenditaDiretta;
inline const QString CausaleVendita = QStringLiteral("501");

inline const QString ErroreTipologiaPagamento = QStringLiteral("Errore: Inserire la tipologia di pagamento");
inline const QString ErrorePagato = QStringLiteral("Errore: Inserire il corrispettivo pagato");
inline const QString ErroreModalita = QStringLiteral("Errore: Inserire la modalità pagamento");
inline const QString ErroreNessunaRiga = QStringLiteral("Errore: Inserire gli articoli relativi alla vendita");
inline const QString ErroreLotto = QStringLiteral("Errore: Inserire il lotto materiale");
inline const QString ErroreSerial = QStringLiteral("Errore: Inserire il serial number");
inline const QString ErroreMagazzinoRiga = QStringLiteral("Errore: Inserire il codice magazzino nella riga ");
// A line sells a quantity above zero at a price not below zero (the line's number follows).
inline const QString ErroreQuantitaRiga = QStringLiteral("Errore: Inserire una quantità maggiore di zero nella riga ");
inline const QString ErrorePrezzoRiga = QStringLiteral("Errore: Il prezzo unitario non può essere negativo nella riga ");
inline const QString ErroreQuattroIva = QStringLiteral("Errore: la vendita contiene più di quattro codici IVA");
inline const QString ErroreChiaveProvvisoria =
    QStringLiteral("ERRORE: Il sistema cerca di salvare la ricevuta 999999999\rRieseguire la Ricevuta");
inline const QString ErroreListinoScaduto = QStringLiteral("Attenzione la validità del listino di default è scaduta");
inline const QString AvvisoNessunListino = QStringLiteral("Attenzione non è presente nessun listino di default");
inline const QString DomandaRicalcolo = QStringLiteral(
    "Attenzione i prezzi degli articoli verranno aggiornati in base\ral listino relativo al cliente selezionato!");
inline const QString ErroreEliminaConDDT = QStringLiteral(
    "Attenzione si sta cercando di eliminare un documento legato ad un DDT,\rl'operazione non è ammessa!");
inline const QString AvvisoPrelievoInserito = QStringLiteral("Prelievo già Inserito");
// "Crea &DDT"
inline const QString ErroreCliente = QStringLiteral("Errore: Inserire il codice del cliente");
inline const QString ErroreTerminiPagamento =
    QStringLiteral("Attenzione inserire i termini di pagamento per il cliente selezionato");
inline const QString ErroreMagazzino = QStringLiteral("Errore: Inserire il codice magazzino");

// ---- configuration ----

// The configuration value (scarichi::valoreRicevuteFiscali) "true": fiscal
// receipts (numero_ricevuta_fiscale); anything else: till receipts (numero_scontrino).
bool ricevuteFiscali(const QVariant& valoreConfigurazione);
// The number a new receipt-kind sale shows before its save: the counter of
// parametri_contatori for the year + 1 ("1" without row or value); in
// fiscal-receipt mode the fiscal counter, with the value exactly "false" the
// till counter, for any other value none (null).
QVariant anteprimaNumero(Connection& db, int anno, const QVariant& valoreConfigurazione);

// ---- money ----

struct CodiceIva {
    Decimal aliquota;        // codici_iva.iva, 0 when null
    bool esenzione = false;
};
using CodiciIva = QHash<QString, CodiceIva>;   // by code as stored
CodiciIva leggiCodiciIva(Connection& db);

// A line's taxable amount, VAT and total: gross = quantity × price to four
// decimals (ties to even), taxable = the four cascaded discounts on it to two
// decimals (half away from zero); VAT at the code's rate, to two decimals,
// only when the customer is not exempt and the code is known and not exempt.
// All three null when the price is null. Null quantity or discounts count as 0.
struct TotaliRiga {
    QVariant imponibile, iva, totale;   // Decimal or null
};
TotaliRiga totaliRiga(const QVariant& quantita, const QVariant& prezzo, const std::array<QVariant, 4>& sconti,
                      const QString& codiceIva, const CodiciIva& codici, bool clienteEsente);
// The same on a line of the lines' row set, written into its columns
// totale_imponibile_riga, totale_iva_riga and totale_riga.
void calcolaRiga(RowSet& righe, int riga, const CodiciIva& codici, bool clienteEsente);
// TotaleRighe: the sum of totale_riga (lines without one add nothing).
Decimal totaleRighe(const RowSet& righe);
// The adjustments on the total (totale_sconti_maggiorazioni) and the shown
// "Totale Documento" are the counter documents' rules (documento_banco).
using documento_banco::scontiMaggiorazioni;
inline Decimal totaleMostrato(const Decimal& totaleRighe, const Decimal& percentuale, const Decimal& importo) {
    return documento_banco::totaleDocumento(totaleRighe, percentuale, importo);
}
// The receipt's discount text: "10+5", stopping at the first zero; empty when sconto_1 is 0.
QString testoSconti(const RowSet& righe, int riga);
using documento_banco::decimale;

// ---- customer ----

// A customer as the sale takes it (no row when unknown or not a customer): the
// registry columns, the fiscal address (indirizzo, cap, citta, provincia,
// stato), the price list at its highest revision (codice_listino,
// descrizione_listino, validita_dal, validita_al), sconto_1..sconto_4,
// non_soggetto_iva, codice_esenzione, flag_data_esenzione (the code's
// codici_iva.data_esenzione), data_inizio_esenzione, data_fine_esenzione,
// codice_modalita_pagamento, codice_termine_pagamento.
RowSet leggiCliente(Connection& db, const QString& codice);

struct Esenzione {
    bool esente = false;           // ClienteEsente
    bool conCodice = false;        // ClienteConCodiceEsenzione
    QString codice;                // codice_esenzione, trimmed
};
// On a row of leggiCliente: exempt when non_soggetto_iva and
// either the code has no date window or inizio < sale < fine (both strict);
// with a code when not non_soggetto_iva and the trimmed code is not empty.
Esenzione esenzione(const RowSet& cliente, int riga, const QDateTime& dataVendita);

// A price list is valid on `giorno` when validita_dal <= giorno <= validita_al;
// a missing end (or start) is not valid.
bool listinoValido(const QVariant& validitaDal, const QVariant& validitaAl, const QDate& giorno);
// The default price list valid on `giorno` (same rule): code and description; empty when none.
std::pair<QString, QString> listinoDefault(Connection& db, const QDate& giorno);

// ---- reading ----

// The header of one sale: every column, codice_bolla of its delivery note,
// versione (the row's version, to guard saves and deletes). No row when not stored.
RowSet leggiTestata(Connection& db, int id);
// A new header: id ChiaveNuova, the year, now, adjustments on the total 0.
RowSet testataNuova(Connection& db, int anno);
// The lines of a sale by numero_riga, with the window's columns:
// costo_standard_mp (the article's), id_prelievo_x_vendita (null),
// totale_imponibile_riga, totale_iva_riga, totale_riga (null until computed),
// somma_sconti (the printed discount text) and apri (the article button). id -1 gives the empty set of that shape.
RowSet leggiRighe(Connection& db, int id);
int numeroRigaMassimo(const RowSet& righe);
// The article as a line takes it: codice_articolo, descrizione_articolo,
// codice_unita_misura, codice_iva, codice_conto, magazzino_destinazione,
// costo_standard_mp. No row when the article does not exist.
RowSet leggiArticolo(Connection& db, const QString& codice);
// The article's bill-of-materials revisions, highest first.
QList<int> revisioniArticolo(Connection& db, const QString& codice);
// The open rows (stato_riga 0) of a customer order by numero_riga, as lines
// take them: codice_articolo, descrizione_riga, codice_unita_misura,
// prezzo_unitario, sconto_1..4, quantita, codice_iva (the row's, else the
// article's), codice_conto and magazzino_destinazione of the article.
RowSet righeOrdineAperte(Connection& db, int idOrdine);
// The lines of a pick list joined with the article: codice_articolo,
// quantita, revisione_articolo, sn, descrizione_articolo,
// codice_unita_misura, magazzino_destinazione, codice_iva, codice_conto,
// costo_standard_mp.
RowSet righePrelievo(Connection& db, int idPrelievo);

// ---- save ----

struct Pagamento {
    bool pagata = false;
    bool nonPagata = false;
};
// Every line sells something: a quantity above zero (not empty) and a price
// not below zero (an empty price stays allowed); EKvaValidation naming the
// first line that does not.
void controllaQuantitaEPrezzi(const RowSet& righe);
// The save's checks, in order, before anything is written; each raises
// EKvaValidation: payment (receipt kind in fiscal-receipt mode), no line,
// per line quantity and price / lot / serial / warehouse, more than four VAT codes.
void valida(Connection& db, const RowSet& testata, const RowSet& righe, bool tipoRicevuta, bool fiscali,
            const Pagamento& pagamento);

struct OpzioniSalvataggio {
    bool tipoRicevuta = true;   // "Ric Fiscale/Scontrino"; false: "Fattura"
    bool fiscali = true;        // fiscal-receipt mode
    Decimal totaleRighe;        // TotaleRighe of the window
};
// The save's writes on the sale its kind holds (TipoVenditaDiretta: a stored
// sale locked and refused, ERecordModificato, when saved or deleted elsewhere
// since it was read), the lines' quantities and prices checked first,
// nothing written when one is refused: key from id_vendita_diretta_seq for a
// new sale and, for the receipt kind, its number from get_next_id
// (characters 5-13 of the reply); header totals and empty values as stored;
// header and lines written; the sale's old movements deleted and, for the
// receipt kind, one "501" movement per line; the VAT groups into slots 1-4.
// The row sets hold the new key, number and slots; commitUpdates() after the
// commit. Returns the key.
int scrivi(const DocumentoBloccato& vendita, RowSet& testata, RowSet& righe, const OpzioniSalvataggio& opzioni);
// scrivi in the unit of work of the kind's guard (salvaNuovo for a new
// sale), the row sets' changes accepted once committed. Returns the key.
int salva(Connection& db, RowSet& testata, RowSet& righe, const OpzioniSalvataggio& opzioni);

// The VAT groups of a stored sale: totale_ivato, sconto1, sconto2,
// codice_iva, iva, then totale_imponibile_scontato and totale_iva computed.
RowSet gruppiIva(Connection& db, int id);
struct TotaliRicevuta {
    Decimal imponibile, iva;   // TotaleImponibileRicevuta, TotaleIvaRicevuta
};
TotaliRicevuta totaliRicevuta(const RowSet& gruppi);

// "E&limina", on the sale its kind's delete holds (TipoVenditaDiretta::elimina:
// refused with ErroreEliminaConDDT when the stored sale has a delivery note;
// ERecordModificato when it is gone or was saved since its copy was read).
// Lines and movements go with it.
void elimina(const DocumentoBloccato& documento);

// The link back from the delivery note made from the sale, written into the
// header in memory: id_ddt_uscita, receipt numbers, paid amount and payment mode cleared.
void collegaDDT(RowSet& testata, int idDDT);
// The sale a delivery note was made from; none when no sale names it.
std::optional<int> venditaDelDDT(Connection& db, int idDDT);

// "Stampa &Ricevuta": the picks marked eseguita, all in one unit of work of its own.
void segnaPrelieviEseguiti(Connection& db, const QList<int>& prelievi);

// The print's header dataset: every column, codice_bolla, calcolo_totale_sconti_magg.
RowSet testataStampa(Connection& db, int id, const Decimal& calcoloScontiMaggiorazioni);

// ---- hand-over to a delivery note ----

// "Crea &DDT"'s checks in order (customer, lines, payment terms, per line
// warehouse, lot, serial); each raises EKvaValidation.
void verificaPerDDT(Connection& db, const RowSet& testata, const RowSet& righe);
// Fills a new note: causal "501", customer and addressee, date and year of
// the sale, its adjustments on the total, one working row per line, then the
// rows loaded and the pre-filled fields locked.
void preparaDDT(IPrecompilazioneDDT& ddt, const RowSet& testata, const RowSet& righe);

const UpdateSql& updateTestata();
const UpdateSql& updateRighe();

}  // namespace vendita_diretta
