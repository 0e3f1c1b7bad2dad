#pragma once
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The rows of an incoming delivery note as the note window builds them: from
// the article registry, from supplier-order lines (dragged whole or fulfilling
// a row), from customer-order lines, and typed; their numbering, the check
// before a row is deleted and the two grouped views. No widget here.
//
// The rows are the window's cached row set of ddt_ingresso_righe with the
// shown columns (codice_unita_misura, magazzino_destinazione, tracciabile,
// codice_classe_articolo, id_immagine, riferimento_cliente, stato_riga); a
// shown column the set lacks is left alone.
namespace ingresso_ddt {

inline const QString MessaggioBollaChiusa = QStringLiteral("Bolla Chiusa, Impossibile trascinare articoli");
inline const QString MessaggioOrdineGiaPresente =
    QStringLiteral("Attenzione Riga Ordine Fornitore già presente nel DdT");
inline const QString MessaggioNonBeneMateriale =
    QStringLiteral(" non è un bene materiale, qundi non può essere aggiunto alla DDT");
inline const QString MessaggioArticoloNonCorrispondente =
    QStringLiteral("Attenzione: l'articolo non corrispondente");
inline const QString MessaggioQuantitaMaggiore =
    QStringLiteral("Impossibile Evadere una Quantita Maggiore a quella in DDT");
inline const QString DomandaAggiornaRiga = QStringLiteral(
    "Aggiornare la Riga Corrente con L'Ordine Scelto?\rSi: Aggiorna la riga Corrente\rNo: Appende una Nuova Riga");
inline const QString DidascaliaEvadiRiga = QStringLiteral("Evadi Riga Ordine Fornitore");

// ---- orders panel -----------------------------------------------------------------

// The supplier orders of the subject with a line in state 0 (any line with
// `mostraAncheEvasi`), subcontracting ones exactly when `contoLavoro`, newest first.
RowSet ordiniFornitore(Connection& db, const QString& codiceSoggetto, bool contoLavoro, bool mostraAncheEvasi);
// The lines of one supplier order under the same condition, by article and
// expected delivery, with the article's description, traceability, class,
// default warehouse and `bene_materiale`.
RowSet righeOrdineFornitore(Connection& db, const QVariant& idOrdine, bool mostraAncheEvasi);
// The customer orders of the subject with an open line, by number; their open lines.
RowSet ordiniCliente(Connection& db, const QString& codiceSoggetto);
RowSet righeOrdineCliente(Connection& db, const QVariant& idOrdine);
// "Cerca Ordine Cliente": the loaded orders whose number or reference contains the text.
QList<int> ordiniClienteFiltrati(const RowSet& ordini, const QString& testo);

// ---- rows from orders -------------------------------------------------------------

bool ordineGiaPresente(const RowSet& righe, const QVariant& idOrdine);
bool rigaOrdineGiaPresente(const RowSet& righe, const QVariant& idOrdine, const QVariant& numeroRiga);

// A new row at the end made from line `rigaOrdine` of `righeOrdine`
// (righeOrdineFornitore's columns), numbered after `ultimoNumeroRiga`.
int aggiungiRigaDaOrdine(RowSet& righe, int& ultimoNumeroRiga, const RowSet& righeOrdine, int rigaOrdine);
// A whole order dropped: its lines in order, those above state 1 left out; a
// line that is not a material good is left out too and reported. The reports
// (article, blank, description, line break, MessaggioNonBeneMateriale).
QStringList aggiungiOrdine(RowSet& righe, int& ultimoNumeroRiga, const RowSet& righeOrdine);

// What "Q.tà da Evadere" proposes: the smaller of the two.
Decimal quantitaDaEvadere(const QVariant& quantitaOrdine, const QVariant& quantitaRiga);
// Row `riga` fulfilled by the order line with `quantita`: refused with
// MessaggioArticoloNonCorrispondente or MessaggioQuantitaMaggiore
// (EKvaValidation, rows untouched); the row takes the line's data and the
// quantity, and the rest of its former quantity goes to a new unlinked row
// (the article's own description, no order, price or discount).
void evadiRiga(RowSet& righe, int& ultimoNumeroRiga, int riga, const RowSet& righeOrdine, int rigaOrdine,
               const Decimal& quantita);

// "Assegnare ordine <order> con numero riga <line> dell'articolo <article> a tutte le righe selezionate?"
QString DomandaAssegnaATutte(const QVariant& idOrdine, const QVariant& numeroRiga, const QString& articolo);
// A customer-order line on row `riga`: order, line number and reference.
void assegnaOrdineCliente(RowSet& righe, int riga, const QVariant& idOrdine, const QVariant& numeroRiga,
                          const QVariant& riferimentoCliente);

// ---- articles ---------------------------------------------------------------------

// The article on row `riga` for the note's subject: code, description, class,
// traceability, the default warehouse when it is a storage warehouse (an
// inspection one for an article subject to inspection), the purchase unit
// (else the multiplier unit, else the stock unit), price and discount of
// quantity 1, the supplier's code (emptied when none), the highest revision.
void impostaArticoloRiga(Connection& db, RowSet& righe, int riga, const QString& codiceArticolo,
                         const QString& codiceSoggetto);
// The row an article dropped fills: `corrente` when it is a new or changed
// row still without article; -1 (a new row at the end) otherwise.
int rigaPerArticolo(const RowSet& righe, int corrente);
// The article is in the archive, neither fictitious nor obsolete.
bool articoloInArchivio(Connection& db, const QString& codiceArticolo);
// A supplier code chosen on a row without article: the article of that code
// for the subject as impostaArticoloRiga fills it, but in its stock unit and
// with the code as typed. A row with an article keeps it.
void impostaCodiceArticoloFornitore(Connection& db, RowSet& righe, int riga, const QString& codiceSoggetto);
// A typed quantity: the subject's price for it replaces price and discount
// when it is above zero.
void impostaQuantita(Connection& db, RowSet& righe, int riga, const QString& codiceSoggetto);
// The revisions of an article, highest first.
QVariantList revisioniArticolo(Connection& db, const QString& codiceArticolo);

// ---- numbering and deletion -------------------------------------------------------

// A row posted without a number gets the next one.
void numeraRiga(RowSet& righe, int riga, int& ultimoNumeroRiga);
// After a deletion: 1 to n in row order, the counter n. True when a number changed.
bool rinumera(RowSet& righe, int& ultimoNumeroRiga);

// ---- grouped views ----------------------------------------------------------------

RowSet raggruppaPerOrdine(Connection& db, const QVariant& idDDT, bool modoCliente);
// Per article and revision: "Qta DDT", received in stock and purchase units,
// units, "COLLI", "DIFFERENZA" and `stato` (NULL for no icon).
RowSet raggruppaPerArticolo(Connection& db, const QVariant& idDDT);

enum StatoArticolo : int { IngressoCorretto = 0, DiscordanzaNegativa = -1, DiscordanzaPositiva = -2 };
// Both quantities rounded to whole numbers, halves to even.
std::optional<int> statoArticolo(const Decimal& quantitaDDT, const Decimal& ingressataAcquisto, bool bollaChiusa);
QString nomeStatoArticolo(const QVariant& stato);
// The icon the column "Stato" shows for a state: a mark for a receipt that
// matches, a stop for a closed note short of goods, a warning for an open note
// that received more; none without a state.
QIcon iconaStatoArticolo(const QVariant& stato);

}  // namespace ingresso_ddt
