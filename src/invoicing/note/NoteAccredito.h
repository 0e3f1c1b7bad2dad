#pragma once
#include "db/TipoDocumento.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "invoicing/CalcoliFattura.h"
#include <QDate>
#include <QString>
#include <QVariant>
#include <array>

class Connection;
class TipoDocumento;

// Credit and debit notes on a sales invoice (note_accredito_addebito_vendita
// and its lines): numbering, the money of the working lines, the checks, the
// save with its ledger rows and the allocation of a credit over the customer's
// open invoices, load and delete. No widget here.
namespace noteAccredito {

inline constexpr int ChiaveNuova = 999999999;

// The credit/debit note as a kind of stored document: its save and delete
// lock its header and refuse a stale copy.
extern const TipoDocumento TipoNotaAccreditoAddebito;

inline const QString ErroreCliente = QStringLiteral("Attenzione non è stato inserito il CODICE CLIENTE");
inline const QString ErroreNonConfermata = QStringLiteral("Attenzione la Nota di Accredito non è stata confermata!");
inline const QString ErroreFattura =
    QStringLiteral("Attenzione inserire la fattura a cui fa riferimento la Nota di Variazione");
inline const QString ErroreSuperaFattura = QStringLiteral(
    "Attenzione il Totale della Nota Accredito supera il totale fattura, \rricontrollare i dati inseriti");
inline const QString ErroreNoteSuperanoFattura = QStringLiteral(
    "Attenzione il Totale delle Note Accredito supera il totale fattura, \rricontrollare i dati inseriti");
inline const QString ErroreFatturaEliminata = QStringLiteral(
    "Attenzione la fattura a cui fa riferimento la Nota di Variazione è stata eliminata da un altro utente");
inline const QString ErroreCodiceConto = QStringLiteral("Attenzione non è stato inserito il codice conto");
inline const QString ErroreRigaGiaTrascinata = QStringLiteral(
    "Attenzione si sta cercando di trascinare una riga di fattura\rgià precedentemente inserita. "
    "L'operazione non è ammessa!");
inline const QString AvvisoNessunaFattura = QStringLiteral("Non sono presenti fatture per il cliente inserito");
inline const QString DomandaFatturaSaldata = QStringLiteral(
    "La fattura è stata completamente saldata e non sono presenti altre fatture da\r cui poter stronare l'importo "
    "della Nota di Credito. Rispondere \"Ok\" se si vuole che questo\r ultimo venga reso disponibile per lo storno "
    "da eventuali fatture successive, rispondere \"Annulla\"\r se l'importo verrà restituito!");
inline const QString DomandaRimanenzaInsufficiente = QStringLiteral(
    "La rimanenza da incassare per tutte le fatture relative al cliente selezionato non è sufficiente\r a coprire "
    "quello della nota di credito. Rispondere \"Ok\" se si vuole che l'eventuale differenza venga resa "
    "disponibile\r per eventuali fatture successive, rispondere \"Annulla\" se l'importo verrà restituito!");

inline const QString ContoCliente = QStringLiteral("05.01");
inline const QString ContoIncassoPrevisto = QStringLiteral("XX.Inc_Prev");
inline const QString ContoIva = QStringLiteral("15.01");
inline const QString ContoRicavi = QStringLiteral("20.10");

enum class Tipo { Credito, Debito };

// ---- numbering ----

// Shared with the invoices unless the first "Note_credito_debito" row (in key
// order) holds exactly "false".
bool NumerazioneCondivisa(Connection& db);
// The number shown before the save (NumeroProposto): the year's counter + 1, 1 without row or value.
int NumeroProposto(Connection& db, int anno, Tipo tipo, bool condivisa);
struct Numerazione {
    int id = 0;       // id_nota_accredito_addebito_vendita
    int numero = 0;   // the progressive of the year
};
// Key and number of a new note, drawn from the sequence and the counter (on the caller's transaction).
Numerazione AssegnaNumero(Connection& db, Tipo tipo, int anno, bool condivisa);

// ---- money ----

// A working line's amount: the discounts on the unit price one after the
// other, each step to four decimals ties to even, then × quantity to four
// decimals, then two decimals. Null when the price is null.
QVariant PrezzoTotale(const QVariant& quantita, const QVariant& prezzo, const std::array<QVariant, 4>& sconti);
// prezzo_totale of the working line `riga` from its columns.
void CalcolaRiga(RowSet& righe, int riga);
// The sum of prezzo_totale (TotaleImponibile).
Decimal TotaleImponibile(const RowSet& righe);
// The note's VAT summary by the documents' one rule (fatture::RiepilogoPerCodice):
// the lines' prezzo_totale summed per codice_iva at its rate `iva`, the tax
// on each sum to the cent; no tax for an exempt customer.
std::vector<fatture::RigaRiepilogo> RiepilogoIva(const RowSet& righe, bool clienteEsente);
// TotaleIva: the summary's tax.
Decimal TotaleIva(const RowSet& righe, bool clienteEsente);
// The note's total as stored and posted: net + VAT, to two decimals.
Decimal TotaleNota(const RowSet& righe, bool clienteEsente);
// The discount text of a working line: the non-zero discounts (by their
// integer part) joined by "+", then "%" ("+5%" when only sconto_2 is 5).
QString TestoSconti(const std::array<QVariant, 4>& sconti);
// The discount text of a stored line for the print: the leading non-zero
// discounts joined by "+", stopping at the first zero ("10+5").
QString TestoScontiStampa(const std::array<QVariant, 4>& sconti);

// ---- customer ----

// ClienteEsente at the note date (the invoices' rule); false for an unknown customer.
bool ClienteEsente(Connection& db, const QString& codiceCliente, const QDate& dataNota);

// The customer's contacts by name ("Referente Cl" takes the first): contatto, telefono, fax, email.
RowSet ContattiCliente(Connection& db, const QString& codiceCliente);

// ---- reading ----

// The header of a note: every column and versione (the row's version that
// guards saves and deletes). Empty with its columns when not stored.
RowSet LeggiTestata(Connection& db, int id);
// A new header for the kind: key ChiaveNuova, the preview number, year, date.
RowSet NuovaTestata(Connection& db, Tipo tipo, int anno, int numeroProposto, const QDate& data);
Tipo TipoDi(const RowSet& testata);
// The number of the note of its kind (numero_nota_accredito_vendita or numero_nota_addebito_vendita).
QVariant NumeroDi(const RowSet& testata);

// The working lines of a stored note (id ChiaveNuova: none) by numero_riga:
// the stored columns, id_fattura_vendita of the header, the rate iva,
// sconto (TestoSconti), prezzo_totale, and riga_fattura (the invoice row the
// line was taken from: known only for lines taken in this editing).
RowSet LeggiRighe(Connection& db, int id);
// The stored lines for the print: the stored columns, the rate iva and sconto (TestoScontiStampa).
RowSet RigheSalvate(Connection& db, int id);
// The VAT groups of a stored note for the print: its summary as the save
// stored it (codice_iva, iva, imponibile, importo_iva), in code order.
RowSet GruppiIva(Connection& db, int id);
// The customer's banks for the print, by name (obsolete ones too).
RowSet BancheCliente(Connection& db, const QString& codiceCliente);
// The first bank of a subject not obsolete, by name: what the print's bank
// variables show for the customer and for the own company.
RowSet PrimaBanca(Connection& db, const QString& codiceSoggetto);

// The rows of an invoice by numero_riga with the invoice's codice_soggetto,
// data_fattura, numero_fattura, totale, the rate iva, trascinato (false) and
// totale_riga (quantity × price to four decimals, cascaded discounts, two decimals).
RowSet RigheFattura(Connection& db, const QVariant& idFattura);
// Takes the invoice row `rigaFattura` into the working lines (a row without
// article only with its description); marks it trascinato. A row taken
// already is refused with ErroreRigaGiaTrascinata. Returns the new line.
int AggiungiRigaFattura(RowSet& righeFattura, int rigaFattura, RowSet& righe);
// Deletes a working line and releases the invoice row it was taken from.
void EliminaRiga(RowSet& righe, int riga, RowSet& righeFattura);
// Moves a working line to `destinazione`; numero_riga follows the order.
void SpostaRiga(RowSet& righe, int da, int destinazione);

// The customer's invoices dated from the first of the month of `dal` to
// `al` that are not wholly matched by a note's total: id_fattura_vendita,
// numero_fattura, data_fattura, codice_soggetto, imponibile, iva, totale.
RowSet FattureCliente(Connection& db, const QString& codiceCliente, const QDate& dal, const QDate& al);
// InizioPeriodoFatture: the note date less eleven months.
QDate InizioPeriodo(const QDate& dataNota);
// The lines of the notes already issued for the invoice (the note `escludi`
// left out): numero_nota_accredito_vendita, numero_nota_addebito_vendita,
// numero_riga, codice_articolo, quantita, prezzo_unitario, codice_iva, iva, totale_riga.
RowSet NoteEmesse(Connection& db, const QVariant& idFattura, int escludi = ChiaveNuova);
Decimal TotaleNoteEmesse(const RowSet& noteEmesse);
// The newest electronic-document creation of the note: data_ora_creazione, datitrasmissione_progressivoinvio.
RowSet UltimaCreazioneFE(Connection& db, int id);

// ---- allocation ----

// The customer's open invoices (not collected, with expected collections) as
// the allocation list: storno_importo (false), importo_da_stornare (null),
// numero_fattura, data_fattura, codice_termine_pagamento, totale_fattura,
// importo_incassato, rimanenza_da_incassare, id_fattura_vendita, incassato, stornato.
RowSet FattureAperte(Connection& db, const QString& codiceCliente);
// "Rim.da Incass." of one invoice: null when it has no expected collection.
QVariant RimanenzaDaIncassare(Connection& db, const QVariant& idFattura);
// The allocation a saved note posted, by numero_fattura, in the list's shape.
RowSet StornoSalvato(Connection& db, int id);

enum class Domanda { Nessuna, FatturaSaldata, RimanenzaInsufficiente };
// The question "Conferma Nota Variazione" asks, from the open invoices and the note total.
Domanda DomandaConferma(const RowSet& fattureAperte, const Decimal& totaleNota);

struct Allocazione {
    bool confermata = false;            // "Conferma Nota Variazione" done
    bool creditoDisponibile = false;    // question answered Ok
    bool creditoDaRestituire = false;   // question answered Annulla
    RowSet elenco;                      // FattureAperte with the user's ticks and amounts
};
// TotaleStornato: the amounts of the ticked rows.
Decimal TotaleStornato(const RowSet& elenco);

// ---- save and delete ----

struct DatiNota {
    RowSet testata;          // the header row (LeggiTestata / NuovaTestata)
    RowSet righe;            // the working lines (LeggiRighe)
    bool contabilita = false;
    bool clienteEsente = false;
    bool condivisa = true;   // NumerazioneCondivisa
    QVariant totaleFattura;  // "Totale Fatt.": null when no invoice was chosen
    // What the window shows of the notes already issued; the save reads
    // them again under the invoice's lock and checks against that.
    bool conNoteEmesse = false;
    Decimal totaleNoteEmesse;
    Allocazione allocazione;

    int id() const;
    bool nuova() const;
    Tipo tipo() const;
};

// The checks of the window's data before anything is written, in order;
// each raises EKvaValidation. The invoice's ceiling is checked by the save.
void Valida(const DatiNota& d);
// The whole save in the unit of work of the kind's guard
// (TipoNotaAccreditoAddebito: a stored note's header locked, refused with
// ERecordModificato when saved or deleted elsewhere since it was read), then
// Scrivi: checks, the invoice it refers to (with the invoices of its
// allocation, in key order) and, under that lock, the notes already issued for
// the invoice read again: the credit notes together never exceed the invoice
// total plus its debit notes ("supera il totale fattura"). Then the number
// (new note), header, lines 1..n, the VAT summary, the note's earlier ledger
// rows replaced under a new movement number, the allocation and the collected
// flags of its invoices. On success the header row holds key, number, totals
// and version; on failure nothing is stored and it is unchanged.
int Salva(Connection& db, DatiNota& d);
// The writes of the save on the note its kind holds; the note's id.
int Scrivi(const DocumentoBloccato& nota, DatiNota& d);
// "E&limina" on the note its kind's delete holds (TipoNotaAccreditoAddebito::
// elimina: ERecordModificato when gone or saved elsewhere since its copy was
// read): its invoice and those of its allocation locked, then the ledger
// rows, the collected flags of the invoices of its allocation (with
// accounting), the header (lines and summary by cascade); a debit note whose
// removal would leave the invoice's credit notes above it is refused.
void Elimina(const DocumentoBloccato& documento, bool contabilita);

}  // namespace noteAccredito
