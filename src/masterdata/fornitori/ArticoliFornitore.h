#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/Sql.h"
#include "db/TzMacroQuery.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// What a supplier sells (articoli_x_fornitore, one row per article and brand)
// with its price breaks (listini_x_articoli_fornitore), as the supplier
// window's tab "Articoli per Fornitore" edits them, the supplier's purchase
// and order history, and the copy of another supplier's list. No widget here.
namespace articoliFornitore {

inline const QString ErroreArticoloMancante =
    QStringLiteral("Errore: Inserita riga in articoli per fornitore senza il codice articolo");
inline const QString ErroreQuantitaNulla = QStringLiteral("Errore: Inserita quantita nulla per il listino fornitore");
inline const QString DomandaPrincipale = QStringLiteral(
    "Attenzione: verranno modificate le impostazioni degli altri fornitori per gli articoli presenti\r\n"
    "Si desidera proseguire?");
inline const QString NessunArticoloPresente = QStringLiteral("Nessun articolo presente");
inline const QString DomandaImportazione = QStringLiteral(
    "Attenzione: i gli articoli importati già presenti verranno sovrascritti!\r\nSi desidera proseguire?");
inline const QString ErroreStessoFornitore =
    QStringLiteral("Attenzione: il fornitore scelto\r non può coincidere con quello di destinazione!");
inline const QString ErroreNessunArticoloDaImportare =
    QStringLiteral("Attenzione: il fornitore scelto\r non ha articoli da importare!");
inline const QString TitoloGrafico = QStringLiteral("Grafico andamento prezzi acquisto: ");
// The brand of an article bought without one.
inline const QString MarcaNonDefinita = QStringLiteral("ND");
// The history's article condition for every article.
inline const QString TuttiGliArticoli = QStringLiteral("*");

// ---- reading ----------------------------------------------------------------------

// The supplier's rows by article, with the article's description, unit,
// purchase class and minimum quantity, the brand's name and the
// manufacturer's part number of that brand for the article.
RowSet leggiArticoli(Connection& db, const QString& fornitore);
// Every price break of the supplier, by article, brand and quantity.
RowSet leggiPrezzi(Connection& db, const QString& fornitore);
// The brands the article is bought under (codice_marca, nome_marca, codice_costruttore).
RowSet leggiMarcheArticolo(Connection& db, const QString& articolo);
// Every article for the "Codice Articolo" choice, by code.
RowSet leggiElencoArticoli(Connection& db);

// ---- supplier articles ------------------------------------------------------------

// The defaults of a new row: the supplier, not obsolete, not primary, not
// qualified, one piece per pack.
void valoriNuovoArticolo(RowSet& articoli, int riga, const QString& fornitore);
// An article dropped from the article registry: a new row with its code,
// description and unit, under the brand "ND". Returns the row.
int aggiungiArticolo(Connection& db, RowSet& articoli, RowSet& prezzi, const QString& fornitore,
                     const QVariant& codice, const QVariant& descrizione, const QVariant& unita);
// The row takes the chosen article with its description and the brand "ND".
void scegliArticolo(Connection& db, RowSet& articoli, RowSet& prezzi, int riga, const QVariant& codice,
                    const QVariant& descrizione);
// ImpostaMarcaArticolo: the row takes the brand, with the brand's name and
// the article's part number of that brand (empty when there is none). The
// price breaks of the row follow its new key.
void impostaMarca(Connection& db, RowSet& articoli, RowSet& prezzi, int riga, const QString& marca);
// A deleted supplier article takes its price breaks with it.
void eliminaArticolo(RowSet& articoli, RowSet& prezzi, int riga);

// ---- price breaks -------------------------------------------------------------------

// The rows of `prezzi` that belong to the supplier article at `riga`, by quantity.
std::vector<int> prezziDi(const RowSet& prezzi, const RowSet& articoli, int riga);
// A new break of the supplier article at `rigaArticolo`; returns its row.
int nuovoPrezzo(RowSet& prezzi, const RowSet& articoli, int rigaArticolo);

// ---- saving -------------------------------------------------------------------------

// The checks before the rows are written: a supplier article needs its
// article; a new or edited break needs its quantity, and its empty price
// and discount become 0. EKvaValidation.
void validaArticoli(const RowSet& articoli);
void preparaPrezzi(RowSet& prezzi);

// The rows are written under the supplier code the save gives (a new
// supplier, a renamed one), found by that code and the article and brand as
// read.
UpdateSql sqlArticoli();
// A break is found by its key as read or by the key its supplier article
// was given in the same save (the database carried it along already); a
// break whose supplier article went away is gone with it, so a statement
// may touch no row.
UpdateSql sqlPrezzi();
// The save parts "articoli_fornitore" and "prezzi_fornitore" of the supplier window.
gestione::ParteSalvataggio parteArticoli(RowSet* articoli);
gestione::ParteSalvataggio partePrezzi(RowSet* prezzi);

// "Imposta come Fornitore Principale", in one unit of work: for each listed
// row the article loses every primary supplier (any supplier, any brand) and
// the row becomes primary; then the list's pending rows are written and
// accepted. Nothing is written when it fails.
void impostaPrincipale(Connection& db, RowSet& articoli, const std::vector<int>& righe, const QString& fornitore);

// ---- the list's local filter ----------------------------------------------------------

// A row passes when the text is empty or code, description, supplier code or
// supplier description contains it, and the brand text is empty or the
// brand code or name contains it; plain text, any letter case.
bool rigaNelFiltro(const RowSet& articoli, int riga, const QString& testo, const QString& marca);

// ---- registry of articles --------------------------------------------------------------

inline const QStringList VociMostraArticoli{QStringLiteral("Tutti"), QStringLiteral("Non associati a Fornitore")};
// Obsolete articles are never offered, whichever choice.
FrammentoSql condizioneMostraArticoli(const QString& voce);

// ---- histories ---------------------------------------------------------------------------

// One line per incoming delivery note of the supplier received in the year
// (per purchase order dated in the year), for one article or, with
// TuttiGliArticoli, any; `costo` is the price less the first discount.
RowSet leggiStoricoAcquisti(Connection& db, const QString& fornitore, const QString& articolo, int anno);
RowSet leggiStoricoOrdini(Connection& db, const QString& fornitore, const QString& articolo, int anno);

// ---- copying another supplier's list -----------------------------------------------------

// The panel of the import dialog: the supplier's rows with the article's description.
RowSet leggiArticoliImportazione(Connection& db, const QString& fornitore);

struct OpzioniImportazione {
    bool trasferisciPrincipale = false;   // "Trasferisci proprietà fornitore principale su articolo importato"
    bool importaPrezzi = false;           // "Importa Prezzi"
};
// The source chosen in the dialog: the refusal's text, empty when it may be copied.
QString erroreSorgente(const QString& sorgente, const QString& destinazione, int articoliSorgente);
// In one unit of work: the destination's rows of the articles both have go
// (their breaks with them), every row of the source is copied to the
// destination with the source's supply data and brand, no supplier code or
// description, prices 0, not primary, qualified as the destination is; then
// the options. Nothing is written when any step fails.
void importa(Connection& db, const QString& destinazione, const QString& sorgente, const OpzioniImportazione& o);

}  // namespace articoliFornitore
