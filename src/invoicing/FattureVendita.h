#pragma once
#include "db/TipoDocumento.h"
#include "db/RowSet.h"
#include "invoicing/CalcoliFattura.h"
#include "invoicing/ScadenzeFattura.h"
#include <QDate>
#include <QString>
#include <QVariant>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class Connection;
class ListaLookup;

// What the sales invoice window reads and decides around the invoice it
// shows: the customer and its exemption, the heading text, the banks and
// contacts offered, the preview number, the due dates' input, the summary as
// shown, row numbering and the delete. No widget here.
namespace fatture {

// The invoice's header row as stored; empty (with its columns) when none has the id.
RowSet LeggiTestataFattura(Connection& db, const QVariant& idFattura);
// A new invoice's header row under the placeholder key: number preview, year,
// today's date, expenses 0, not collected, not immediate, no customer.
RowSet NuovaTestataFattura(Connection& db, int anno, int numeroAnteprima, const QDateTime& adesso);
// The number a new invoice of the year would take: the counter plus one.
int NumeroAnteprima(Connection& db, int anno);
// The year a new invoice is numbered in: the fiscal year, or without one
// configured the current year.
int AnnoNuovaFattura(Connection& db, const QDate& oggi);

// The standard VAT code in force at the invoice date, which takes the
// expenses; the code in force at login when no dated code is found.
QString CodiceIvaCorrenteAlla(Connection& db, const QDate& dataFattura);

// The customer with its fiscal address, tax data and exemption.
RowSet LeggiClienteFattura(Connection& db, const QString& codice);
EsenzioneCliente EsenzioneDi(const RowSet& cliente);
// The heading memo of a loaded invoice: code, name, address, postcode, town,
// province, country.
QString IntestazioneFatturaCaricata(const RowSet& cliente);
// The heading memo when the customer is chosen: name, address, postcode, town, province.
QString IntestazioneCliente(const RowSet& cliente);

// The banks offered as "Banca Appoggio": the own company's when the payment
// mode refers to them, else the customer's (not obsolete, by name).
RowSet BancheAzienda(Connection& db);
RowSet BancheCliente(Connection& db, const QString& codiceCliente);
bool RiferimentoNostraBanca(Connection& db, const QVariant& codiceModalita);
// Those the header (none: an empty copy) offers by its payment mode and customer.
RowSet BancheAppoggio(Connection& db, const RowSet& testata);
// The customer's contacts to whom invoices go.
RowSet ContattiFatture(Connection& db, const QString& codiceCliente);
// The newest electronic-invoice creation of the invoice: data_ora_creazione, datitrasmissione_progressivoinvio.
RowSet UltimaCreazioneFE(Connection& db, const QVariant& idFattura);

// The collection expenses of the terms: instalments × the amount per instalment.
Decimal SpeseIncassoPerRate(Connection& db, const QVariant& codiceTermine, const Decimal& perRata);
// The payment mode's collection expenses per instalment.
Decimal SpeseIncassoModalita(Connection& db, const QVariant& codiceModalita);
// The collection expenses of the terms at the payment mode's rate per instalment.
Decimal SpeseIncassoDi(Connection& db, const QVariant& codiceTermine, const QVariant& codiceModalita);
// The invoice marked as sent by e-mail today; the date the database wrote.
// The mark is the window's own change: the version its copy read
// (`versione`) follows it when still current, a stale copy stays stale.
// The mark is the e-mail's, sent whatever the copy: it is written on a stale
// copy too, and only a current copy takes the new version.
extern const ComandoDocumento ComandoSegnaInviataEmail;
QDate SegnaInviataEmail(Connection& db, const QVariant& idFattura, QVariant& versione);

// The look-up lists of the invoice window (the ones every document header
// shares are TFormDocumento's): payment modes with their collection
// expenses, the own company's banks, VAT payability, customers ("name (code)").
struct ListeFattura {
    explicit ListeFattura(Connection& db);
    std::shared_ptr<ListaLookup> modalita, nostreBanche, esigibilita, clienti;
};
// VAT codes with their rate: the lines' column (the credit note's too).
std::shared_ptr<ListaLookup> ListaCodiciIva(Connection& db);
// Fixed words, each its own code and description, in the order given.
std::shared_ptr<ListaLookup> ListaParole(Connection& db, const QStringList& parole);

// The due dates' input from the invoice on screen: its terms (none when not
// chosen or not found), the orders' on-delivery shares, the rows.
DatiScadenze DatiScadenzeFattura(Connection& db, const RowSet& testata, const RowSet& righe, TipoFattura tipo,
                                 const Decimal& totale, const QDate& oggi);

// The due dates as the window's grid holds them (data_movimento, dare, id_banca) and back.
RowSet RigheScadenze(Connection& db, const std::vector<Scadenza>& scadenze);
std::vector<Scadenza> ScadenzeDa(const RowSet& righe);
// The VAT summary as shown: imponibile, iva, imposta, percentuale_iva.
RowSet RigheRiepilogo(const Riepilogo& riepilogo);

// An article's line (AggiungiRigaArticolo, for a dropped article or a code
// typed in the row): the article's description, unit and VAT code, or
// `ivaEsenzione` when the customer is exempt; the newest revision of its BOM
// (none without one); quantity 1 when the row has none; the customer's four
// discounts and its list price for the revision, the quantity and the
// invoice date. An unknown article changes nothing (EKvaValidation).
void ImpostaRigaArticolo(Connection& db, RowSet& righe, int riga, const QString& codiceArticolo,
                         const QString& codiceCliente, const QString& ivaEsenzione, const QDate& dataFattura);

// numero_riga 1..n in the rows' order.
void RinumeraRighe(RowSet& righe);
// A row appended by the grid: its number, the invoice, delivered, no discounts.
void ValoriNuovaRiga(RowSet& righe, int riga, const QVariant& idFattura);

// Deletes the invoice its kind's delete holds (TipoFatturaVendita::elimina:
// its header locked first, a copy another station moved on refused), then
// the DDTs and orders of the order rows it bills locked, through
// elimina_fattura_vendita: ledger rows, order links, header and rows; a
// refusal of the server rolls back and goes on to the caller.
void EliminaFattura(const DocumentoBloccato& documento);

// The kind from the stored flags.
TipoFattura TipoDi(const RowSet& testata);

}  // namespace fatture
