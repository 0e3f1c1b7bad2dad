#pragma once
#include "core/Gestione.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Connection;

// The article's unit costs (the "Costi" page of the article window) and the
// article's costs per lot size, without widgets.
//
// The cost row is one row of costi_x_articolo per article and revision (-1
// for a purchased article), edited in the window's cache and written by the
// article's save. The valuations and the quantity breaks are written at once,
// outside the article's unit of work.
namespace costiArticolo {

inline const QString TestoSalvaPrimaDiValorizzare =
    QStringLiteral("E' necessario Salvare i cambimaneti, continuare?");
inline const QString TestoRipristinaDefault = QStringLiteral("Riprostinare i valori di default?");
inline const QString ErroreQuantitaLotto = QStringLiteral("Errore: Inserire una Quantita maggiore di zero");

// The four components whose forecast is compared with the standard.
enum class Componente { MP, MO, OHFisso, OHVariabile };
inline constexpr Componente Componenti[] = {Componente::MP, Componente::MO, Componente::OHFisso,
                                            Componente::OHVariabile};
QString colonnaStandard(Componente c);
QString colonnaPrevisione(Componente c);

// The revision a purchased article's costs are kept under.
inline constexpr int RevisioneAcquisto = -1;

// The cost row of the article and revision (none when missing), with the
// five totals computed by the query.
RowSet leggiCosti(Connection& db, const QString& codiceArticolo, int revisione);
// A new cost row in the cache: the article, the revision, economic lot 1.
int aggiungiRiga(RowSet& costi, const QString& codiceArticolo, int revisione);
// The five totals of the row again (after an edit), each null part counting 0.
void ricalcolaTotali(RowSet& costi, int riga);
// The forecast differs from the standard (an empty value counts as 0).
bool previsioneDiversa(const RowSet& costi, int riga, Componente c);

UpdateSql sqlCosti();
// The part "costi" of the article's save: new rows take the article code
// the save gives (the code may be typed after the page was opened).
gestione::ParteSalvataggio parteCosti(RowSet* costi);

// The article's highest BOM revision; none without revisions.
std::optional<int> ultimaRevisione(Connection& db, const QString& codiceArticolo);
// The server valuations; each writes the revision's cost row at once.
void valorizzaStandard(Connection& db, const QString& codiceArticolo, int revisione);
void valorizzaPrevisionale(Connection& db, const QString& codiceArticolo, int revisione);

// ---- costs per quantity ----

// One break of the working table.
struct Lotto {
    Decimal quantita;
    Decimal markupMp;
    Decimal markupMo;
};

// The article's stored breaks, by quantity.
std::vector<Lotto> leggiLotti(Connection& db, const QString& codiceArticolo);
// The default breaks copied to the article in place of its own, in one unit of work.
void ripristinaLottiDefault(Connection& db, const QString& codiceArticolo);
// The stored breaks with the economic lot among them: when no break has
// that quantity it is added with the markups of the highest break.
std::vector<Lotto> lottiConLottoEconomico(std::vector<Lotto> lotti, const Decimal& lottoEconomico);

// The standard unit costs at a lot size (valorizza_distinta_standard_x_lotto).
struct CostiUnitari {
    Decimal mp;
    Decimal mo;
    Decimal ohFisso;
    Decimal ohVariabile;
    Decimal cl;
    Decimal manodoperaEOverheads() const { return mo + ohVariabile + ohFisso; }
};
CostiUnitari costiPerLotto(Connection& db, const QString& codiceArticolo, int revisione, const Decimal& lotto);
// The handling (assembly) cost of the revision's components, 0 without any.
Decimal costoManipolazione(Connection& db, const QString& codiceArticolo, int revisione);
// MP × (1 + markup MP / 100) + (MO + OH) × (1 + markup MO / 100).
Decimal costoUnitario(const CostiUnitari& costi, const Decimal& markupMp, const Decimal& markupMo);

// The lot size a break is stored under: a whole number, ties to even. Raises
// ErroreQuantitaLotto when it is not above zero.
Decimal quantitaMemorizzata(const Decimal& quantita);
// The break of that quantity takes the markups, or is added (at once).
void registraLotto(Connection& db, const QString& codiceArticolo, const Lotto& lotto);
// The stored break of that quantity goes, when there is one.
void eliminaLotto(Connection& db, const QString& codiceArticolo, const Decimal& quantita);

// The working table: an empty row set with the grid's columns.
RowSet tabellaCostiQuantita();
// Appends a row of the table for the break.
int aggiungiLotto(RowSet& tabella, const Lotto& lotto);
// Fills the costs of row `riga` from the unit costs and the handling cost.
void impostaCosti(RowSet& tabella, int riga, const CostiUnitari& costi, const Decimal& manipolazione);

}  // namespace costiArticolo
