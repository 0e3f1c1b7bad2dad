#pragma once
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The supplier's conditions against a purchase order or an incoming delivery
// note, both ways: the review of a document's prices against the supplier's
// price breaks and principal flag (written back on "Conferma"), and the
// application of minimum lot, package, price breaks and supplier codes to an
// order's lines. No widget here.
namespace condizioni_fornitura {

enum class Modo { Ordine, DDT };

// ---- review ----------------------------------------------------------------------

// The review rows of an order (its lines in state 0): one per article, compared
// with the supplier's highest break strictly below the article's ordered
// quantity, or without supplier price when the supplier has no break; an
// article whose lowest break is not below that quantity is not listed. Ticks
// `flag_imposta_principale` and `flag_aggiorna_prezzo` start true.
RowSet righeControlloOrdine(Connection& db, int idOrdine);
// The review rows of an incoming delivery note: one per note row and price
// break (`id_ddt_ingresso` as `id_ordine_fornitore`).
RowSet righeControlloDDT(Connection& db, int idDDT);
// The order's payment method and term beside the supplier's.
RowSet terminiPagamento(Connection& db, int idOrdine);

// A row the review shows unless "Mostra Tutte le Righe dell'ordine" is
// checked: a supplier not principal, or a discounted price that differs or is missing.
bool daRivedere(const RowSet& righe, int riga);
std::vector<int> righeDaRivedere(const RowSet& righe);
// The order's payment method and term are the supplier's (two empty values are equal).
bool pagamentoAllineato(const RowSet& termini);
// Nothing to show: no row to review and, for an order, the payment in line.
bool nienteDaRivedere(Modo modo, const RowSet& righe, const RowSet& termini);

// The supplier becomes the article's principal one (a first break from
// quantity 1 at the price when the supplier had no row for it); every other
// supplier of the article stops being principal.
void ImpostaFornitorePrincipale(Connection& db, const QString& CodiceSoggetto, const QString& CodiceArticolo,
                                const Decimal& Prezzo, const Decimal& Sconto);
// Writes price and discount into the break the review compared: `Scaglione`
// (a review row's `quantita_da`) when the supplier has it, else the highest
// break strictly below the quantity (the lowest when none is below); without
// breaks, a first one from quantity 1.
void AggiornaPrezzoFornitore(Connection& db, const QString& CodiceSoggetto, const QString& CodiceArticolo,
                             const Decimal& Prezzo, const Decimal& Sconto, const Decimal& Quantita,
                             const std::optional<Decimal>& Scaglione = std::nullopt);
void AggiornaModalitaPagamento(Connection& db, const QString& CodiceSoggetto, const QString& Codice);
void AggiornaTerminiPagamento(Connection& db, const QString& CodiceSoggetto, const QString& Codice);
// The supplier codes of the document's lines become the supplier's codes.
void AggiornaCodiciArticoloFornitore(Connection& db, Modo modo, int id);

struct SceltaConferma {
    bool aggiornaModalita = false;   // "Aggiorna Modalità Pagamento"
    bool aggiornaTermini = false;    // "Aggiorna Termini Pagamento"
    bool aggiornaCodici = true;      // "Aggiorna Codici Fornitore"
};
// "Conferma" of the review, in one unit of work: for each row shown, the
// ticked principal flag and price, then payment and supplier codes as chosen.
void Conferma(Connection& db, Modo modo, int id, const RowSet& righe, const std::vector<int>& righeMostrate,
              const RowSet& termini, const SceltaConferma& scelta);

// ---- application to an order -----------------------------------------------------

// The quantity a line gets from the supplier's minimum lot and package: first
// raised to the minimum lot, then to the next multiple of the package; a
// value of 1 or less (or none) leaves its rule out.
Decimal quantitaMinima(const Decimal& quantita, const std::optional<Decimal>& lottoMinimo,
                       const std::optional<Decimal>& quantitaConfezione);
// Minimum lot and package of the order's articles for its supplier (stored
// lines not cancelled): codice_articolo, lotto_minimo, quantita_x_confezione.
RowSet quantitaMinimeOrdine(Connection& db, int idOrdine, const QString& CodiceSoggetto);
// The stored quantity per article of the order's lines not cancelled.
RowSet quantitaPerArticolo(Connection& db, int idOrdine);
// The supplier's rows for the articles (principal first): codice_articolo,
// codice_marca, codice_articolo_fornitore, descrizione_articolo_fornitore.
RowSet articoliDelFornitore(Connection& db, const QString& CodiceSoggetto, const QStringList& articoli);

}  // namespace condizioni_fornitura
