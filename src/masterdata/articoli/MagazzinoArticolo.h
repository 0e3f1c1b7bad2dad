#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QDate>
#include <QString>
#include <QList>
#include <QVariant>
#include <optional>

class Connection;

// The rules of the article window's stock page that need no widget: the
// four stock figures of an article, what is in use, the movement list with
// its filters, running balance and reference colours, the documents behind a
// movement and the realignment's parameters.
//
// Stock is the sum of the signed movements. Movements with a production phase
// are work in progress: never in the stock, always in the availability.
// Every value reaches the SQL bound; the options only choose fixed fragments.
namespace magazzinoArticolo {

// First entry of the page's revision selector.
inline const QString Tutte = QStringLiteral("<TUTTE>");
inline const QString MessaggioRevisione = QStringLiteral("Attenzione: selezionare la revisione dell'articolo");
// The four kinds of document a movement may refer to.
inline const QString RifCommessa = QStringLiteral("COM");
inline const QString RifDDTIngresso = QStringLiteral("DIN");
inline const QString RifDDTUscita = QStringLiteral("DOU");
inline const QString RifMovimentoInterno = QStringLiteral("MVI");

// A revision chosen in a selector: its text read as a whole number, nothing
// for "<TUTTE>" or anything else.
std::optional<int> revisioneDaTesto(const QString& testo);
// "m.revisione_articolo = <revision>" for a revision, "0=0" for all.
FrammentoSql condizioneRevisione(std::optional<int> revisione);

// ---- the stock figures -------------------------------------------------------------

// "Tot. Giacenza": no phase, warehouses counting for stock and not awaiting
// inspection; one row per unit of measure (codice_unita_misura, giacenza).
TzMacroQuery queryGiacenza(Connection& db, const QString& codice, std::optional<int> revisione);
struct Giacenza {
    Decimal quantita;
    QString unita;
};
// The first row of queryGiacenza; 0 without movements.
Giacenza leggiGiacenza(Connection& db, const QString& codice, std::optional<int> revisione);

// "Giacenze di Produzione": phase above 0, warehouses not awaiting
// inspection; one row per warehouse and phase, zero sums left out.
TzMacroQuery queryGiacenzaDiProduzione(Connection& db, const QString& codice, std::optional<int> revisione);

// Availability: any phase, warehouses neither awaiting inspection nor in the
// free zone; in a work-in-progress warehouse only rows without job order.
// Tables inheriting from the movements count too.
TzMacroQuery queryDisponibilita(Connection& db, const QString& codice, std::optional<int> revisione);
Decimal leggiDisponibilita(Connection& db, const QString& codice, std::optional<int> revisione);

// "Giacenze ai Magazzini": where the total lies, so the grid adds up to it:
// per warehouse and supplier lot code (and per lot with `dettaglioLotti`),
// stock without a lot, or whose lot is gone, on its own row with no supplier
// code; zero sums left out, by warehouse then lot. `realTime` adds the
// tables that inherit from the movements.
struct OpzioniGiacenzaMagazzini {
    bool realTime = false;
    bool dettaglioLotti = false;
};
TzMacroQuery queryGiacenzaMagazzini(Connection& db, const QString& codice, std::optional<int> revisione,
                                    const OpzioniGiacenzaMagazzini& opzioni);

// "Utilizzato": magazzino_giacenza_articolo(code, NULL) summed over the
// article's revision rows (one row without revisions), less the total stock.
Decimal utilizzato(Connection& db, const QString& codice, const Decimal& giacenzaTotale);

// ---- the movement list -------------------------------------------------------------

// "Tipo Causali": 0 "Seleziona le causali" (the check list decides), 1 load
// and unload, 2 load, 3 unload, 4 internal (no kind).
inline const QStringList VociTipoCausali{"Seleziona le causali", "Di Carico e Di Scarico", "Di Carico",
                                         "Di Scarico", "Mov.ti Interni"};
// The causals of a kind as "codice_causale = ANY(<codes>)"; "0=0" when no
// causal is of that kind, and for an index outside 1..4.
FrammentoSql condizioneCausaliPerTipo(Connection& db, int tipo);

enum class Segno { Tutti, Positivi, Negativi };
inline const QStringList VociTipiMovimento{"<TUTTI>", "Solo i Positivi", "Solo i Negativi"};

struct FiltriMovimenti {
    QString codiceArticolo;
    std::optional<int> revisione;
    bool filtraData = false;
    QDate inizio;                  // invalid: no lower bound
    QDate fine;                    // invalid: no upper bound; else up to the next day's first instant
    bool realTime = false;
    FrammentoSql magazzino{"0=0"}; // on codice_magazzino (the warehouse check list)
    FrammentoSql causale{"0=0"};   // on codice_causale
    QString attributo;             // the lot attribute shown; empty for none
    std::optional<int> lotto;
    bool escludiContropartita = false;
    Segno segno = Segno::Tutti;
};

// The article's movements without phase, grouped by day and time,
// revision, warehouse, causal, job order, unit, documents, parent phase and
// lot, in list order, with the reference of each group and its note. The
// macros `primi_gruppi` and `limite` (empty) cut a first page.
TzMacroQuery queryMovimenti(Connection& db, const FiltriMovimenti& filtri);
// The first `righe` rows of queryMovimenti, the same as the head of the whole
// list, read from the article's first movements in time alone.
TzMacroQuery queryPrimaPaginaMovimenti(Connection& db, const FiltriMovimenti& filtri, int righe);
// The opening balance: before the start day when filtering by date with a
// start date (same revision and warehouses, warehouses not awaiting
// inspection), otherwise 0.
Decimal saldoIniziale(Connection& db, const FiltriMovimenti& filtri);

// Fills `progressivo_pezzi` (running balance from `saldoIniziale`) and
// `colore` (0/1, switching whenever `riferimento` differs from the row
// before) of the list in its order; returns the closing balance. The rows
// stay unmodified for the row set.
Decimal calcolaProgressivi(RowSet& movimenti, const Decimal& saldoIniziale);

// The two balance captions after a load.
struct DidascalieSaldo {
    QString dal;
    QString al;
};
DidascalieSaldo didascalieSaldo(const FiltriMovimenti& filtri, const RowSet& movimenti);
// The closing balance as "0.00##" shows it.
QString testoSaldo(const Decimal& saldo);

// ---- the documents behind a movement ------------------------------------------------

// The id of a reference key; nothing when the key is not a number.
std::optional<int> idRiferimento(const QVariant& pk);
RowSet leggiRifCommessa(Connection& db, const QString& codiceCommessa);
RowSet leggiRifDDTIngresso(Connection& db, int idDDT);
RowSet leggiRifDDTUscita(Connection& db, int idDDT, const QString& codiceArticolo, std::optional<int> revisione);
RowSet leggiRifMovimentoInterno(Connection& db, int idMovimento);

// ---- the realignment ---------------------------------------------------------------

// The four parameters of the realignment dialog: code, the revision chosen
// for an article with a bill of materials ("-1" otherwise), warehouse and
// stock as text. Nothing when the article has a bill of materials and no
// revision is chosen (MessaggioRevisione).
std::optional<QVariantList> parametriRiallineamento(const QString& codice, bool generaDistinta,
                                                    std::optional<int> revisione, const QString& magazzino,
                                                    const QVariant& giacenza);

}  // namespace magazzinoArticolo
