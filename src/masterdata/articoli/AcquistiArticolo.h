#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// What purchasing knows of an article, as the article window's page
// "Amministrazione/Acquisti" edits it: the brands it is bought under
// (marche_x_articolo), the suppliers that sell it (articoli_x_fornitore, one
// of them primary) and each supplier article's price breaks
// (listini_x_articoli_fornitore); read only, the purchase history of a year
// and the consumption over the last months and years (server function
// consumi_articolo).
//
// The rows are cached: nothing reaches the database before the article's
// save, which writes brands, supplier rows and price breaks in that order in
// its one unit of work. Supplier rows and breaks are written by their table's
// key, so two brands of one supplier never touch each other's rows; the key of
// a break is its supplier row's current one, which the supplier rows' own
// update has already carried onto the stored breaks (ON UPDATE CASCADE).
namespace acquistiArticolo {

inline const QString MarcaNonDefinita = QStringLiteral("ND");
inline const QString ErroreFornitorePrincipale =
    QStringLiteral("Attenzione: E' stato inserito più di un fornitore principale");
inline const QString ErroreQuantitaNulla = QStringLiteral("Errore: Inserita quantita nulla per il listino fornitore");
inline const QString ErroreScontoOltreCento =
    QStringLiteral("Errore: Lo sconto del listino fornitore non può superare 100");
inline const QStringList Mesi{"GENNAIO", "FEBBRAIO", "MARZO",     "APRILE",  "MAGGIO",   "GIUGNO",
                              "LUGLIO",  "AGOSTO",   "SETTEMBRE", "OTTOBRE", "NOVEMBRE", "DICEMBRE"};

// "Fornitore già Associato all'Articolo " + code + " - " + description.
QString testoFornitoreGiaAssociato(const QString& codiceArticolo, const QString& descrizioneArticolo);

// ---- reading ----

// The article's brands (codice_articolo, codice_marca, codice_costruttore).
RowSet leggiMarche(Connection& db, const QString& codiceArticolo);
// The article's supplier rows with the supplier's name and the article's own
// data, the primary supplier first, then by supplier.
RowSet leggiFornitori(Connection& db, const QString& codiceArticolo);
// The price breaks of one supplier article, by starting quantity.
RowSet leggiPrezzi(Connection& db, const QString& codiceArticolo, const QVariant& codiceSoggetto,
                   const QVariant& codiceMarca);
// Every brand (codice_marca, nome_marca) and every supplier (codice_soggetto,
// nome_soggetto), by code.
RowSet leggiElencoMarche(Connection& db);
RowSet leggiElencoFornitori(Connection& db);
// The purchase units a supplier row may take: the article's unit and its purchase unit.
RowSet leggiUnitaAcquisto(Connection& db, const QVariant& unitaMisura, const QVariant& unitaMoltiplicatore);

// The receipts of a year: from 1 January (included) to 1 January of the next year (excluded).
std::pair<QDate, QDate> periodoStorico(int anno);
RowSet leggiStoricoAcquisti(Connection& db, const QString& codiceArticolo, int anno);
// One row: consumo_semestrale, consumo_annuale, consumo_biennale, up to now.
RowSet leggiConsumi(Connection& db, const QString& codiceArticolo);
// Twelve rows (id_mese, mese, consumo) of the current year, each month from
// its first to its last day, that day included.
RowSet leggiConsumoMensile(Connection& db, const QString& codiceArticolo);

// ---- rows ----

// The defaults of a supplier row just appended: not primary, qualified, one
// per package, the article and its unit.
void nuovaRigaFornitore(RowSet& fornitori, int riga, const QString& codiceArticolo, const QVariant& unitaMisura);
// The row of a supplier among the supplier rows; -1 when none.
int rigaDelFornitore(const RowSet& fornitori, const QVariant& codiceSoggetto);
// A supplier chosen on a row: its code and name go there; an article without
// brands gets the brand "ND" first; the row takes the brand of the brand row
// `rigaMarca` (the focused one; the new "ND" when it was added). Returns the
// brand row added, -1 when none was. A NULL code only empties the row's supplier.
int sceltaFornitore(RowSet& fornitori, int riga, RowSet& marche, int rigaMarca, const QString& codiceArticolo,
                    const QVariant& codiceSoggetto, const QVariant& nomeSoggetto);
// A brand row for the article.
int aggiungiMarca(RowSet& marche, const QString& codiceArticolo, const QString& codiceMarca);

// The defaults of a price break just appended: the supplier article of supplier row `rigaFornitore`.
void nuovoPrezzo(RowSet& prezzi, int riga, const RowSet& fornitori, int rigaFornitore);
// The breaks follow their supplier row's article, supplier and brand.
void allineaPrezzi(RowSet& prezzi, const RowSet& fornitori, int rigaFornitore);

// ---- before writing ----

// More than one primary supplier is refused.
void verificaPrincipale(const RowSet& fornitori);
// Every row takes the article's code (rows entered before a new article's
// code was typed).
void allineaCodiceArticolo(RowSet& righe, const QString& codiceArticolo);
// Supplier rows about to be written: an empty package quantity becomes 1 and
// a row without brand takes "ND".
void preparaFornitori(RowSet& fornitori);
// Pending breaks: an empty quantity is refused, an empty price or discount
// becomes 0, a discount above 100 is refused.
void preparaPrezzi(RowSet& prezzi);

const UpdateSql& sqlMarche();
const UpdateSql& sqlFornitori();
const UpdateSql& sqlPrezzi();

// The loaded breaks, each with its supplier row (the details of the supplier grid).
using DettagliPrezzi = std::vector<std::pair<int, RowSet*>>;

// The parts "marche", "fornitori" and "prezzi_fornitori" of the article's
// save, in that order; each writes with the saved article's code.
gestione::ParteSalvataggio parteMarche(RowSet* marche);
gestione::ParteSalvataggio parteFornitori(RowSet* fornitori);
gestione::ParteSalvataggio partePrezzi(RowSet* fornitori, std::function<DettagliPrezzi()> dettagli);

}  // namespace acquistiArticolo
