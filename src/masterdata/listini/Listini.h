#pragma once
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QString>
#include <QVariant>
#include <vector>

// The customers' price lists: a code with numbered revisions, each with its
// validity and its article prices by quantity break. The rules the window
// "Gestione Listini" and its import dialog apply, with no widget.
namespace listini {

inline const QString ErroreCodiceListino = QStringLiteral("Attenzione! Impossibile Inserire il codice listino");
inline const QString ErroreQuantitaNulla = QStringLiteral("Errore: Inserita quantita nulla per il listino vendita");
inline const QString ErroreSalvaPrima = QStringLiteral("Effetture Salvattaggio Prima dell'inserimento articoli");
inline const QString ErroreStessoListino =
    QStringLiteral("Attenzione: il listino scelto\r non può coincidere con quello di destinazione!");

// The article revision a price row stores for "any revision".
constexpr int QualsiasiRevisione = -1;
// A price row's article revision as stored: -1 when the article has none.
int revisioneArticolo(const QVariant& revisione);

// queryListini writes listini by the old code and revision (all eight
// columns), each revision still as the window read it (another station's
// change refuses the save with ERecordModificato); queryArticoliListino writes articoli_x_listino by the old five
// key columns.
UpdateSql sqlListini();
UpdateSql sqlPrezzi();

// Every revision of the code, the newest first (none for an unknown or empty code).
RowSet leggiRevisioni(Connection& db, const QString& codice);
// The articles of a list revision, each article and article revision once
// (codice_articolo, revisione_articolo, descrizione_articolo, chiave_articolo),
// by code and revision; `filtro` is a condition on articoli ("0=0" when empty).
RowSet leggiArticoli(Connection& db, const QString& codice, int revisione, const FrammentoSql& filtro = {});
// The price breaks of one article of a list revision, by quantity.
RowSet leggiPrezzi(Connection& db, const QString& codice, int revisione, const QString& codiceArticolo,
                   int revisioneArticolo, const FrammentoSql& filtro = {});
// Every price break of a list revision, by article, revision and quantity
// (with chiave_articolo, the article and its revision as one value).
RowSet leggiTuttiIPrezzi(Connection& db, const QString& codice, int revisione);

// A new list: one row of revision 0, not the default list, in Euro.
void nuovoListino(RowSet& revisioni);
// A new price break (quantity 1, price 0) of the article in the list revision;
// returns its row.
int aggiungiPrezzo(RowSet& prezzi, const QString& codice, int revisione, const QString& codiceArticolo,
                   const QVariant& revisioneArticolo);

// A price row as it may be written: a null price becomes 0, a null article
// revision -1; a null quantity raises ErroreQuantitaNulla.
void preparaPrezzo(RowSet& prezzi, int riga);

// The save of the list shown: the header rows, then the price rows of the
// given sets, in one unit of work; the caches are confirmed only after the
// commit and keep their pending rows on any error. An empty code raises
// ErroreCodiceListino before anything is written.
void salva(Connection& db, RowSet& revisioni, const std::vector<RowSet*>& prezzi);
// Only the price rows, in one unit of work (the header is left pending).
void scriviPrezzi(Connection& db, const std::vector<RowSet*>& prezzi);

// Deletes a list revision with its prices, in one unit of work.
void elimina(Connection& db, const QString& codice, int revisione);

// A new revision R+1 of the list from today to revision R's end, with R's
// prices; R then ends yesterday. One unit of work: an R+1 that already
// exists fails and changes nothing. Returns R+1.
int revisiona(Connection& db, const QString& codice, int revisione);

// Replaces the prices of the destination revision with those of the source
// (a source row without article revision arrives as -1), in one unit of work.
void importa(Connection& db, const QString& codiceSorgente, int revisioneSorgente, const QString& codiceDestinazione,
             int revisioneDestinazione);

// Whether the import dialog may close on the chosen list: never on the
// destination itself (ErroreStessoListino).
bool importazioneAmmessa(const QString& codiceScelto, int revisioneScelta, const QString& codiceDestinazione,
                         int revisioneDestinazione);

// Adds every article of `articoli` (codice_articolo, revisione_articolo) with
// quantity 1 and price 0, in one unit of work; the list must be saved
// already (ErroreSalvaPrima). An article already listed at quantity 1 fails
// the whole insertion.
void inserisciArticoli(Connection& db, const QString& codice, int revisione, const RowSet& articoli);

// The price changed by `percentuale` percent, exactly: rounded to the unit
// (ties to even) with `arrotonda`, else to four decimals (ties to even).
Decimal variaPrezzo(const Decimal& prezzo, const Decimal& percentuale, bool arrotonda);
// Every row of the set changed so (cached: written by the next save).
void variaPrezzi(RowSet& prezzi, const Decimal& percentuale, bool arrotonda);

// The questions of the window.
QString domandaEliminaListino(const QString& codice, int revisione);
QString domandaEliminaPrezzo(const QString& codiceArticolo);
QString domandaEliminaArticolo(const QString& codiceArticolo, const QVariant& revisioneArticolo);

// Whether an article row matches the search box: code or description
// contains the text, letter case ignored; an empty text matches every row.
bool articoloCorrisponde(const QString& codice, const QString& descrizione, const QString& testo);

}  // namespace listini
