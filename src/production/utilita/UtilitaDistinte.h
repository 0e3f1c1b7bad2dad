#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QDate>
#include <QString>
#include <optional>

class Connection;

// Bulk changes of bills of materials, articles and job orders, without
// widgets: the work lists, their adjustments and the statements that apply
// them. Only article BOMs change; the copies of job orders stay as they are.
// Every apply is one unit of work unless said otherwise; checks throw
// EKvaValidation with the text the wizard shows, before anything is written.
// An apply on BOM lines has no copy of the BOMs: its command locks every BOM
// it changes (distinta::TipoDistinta, one statement in key order), then reads
// again what it checks; a line the list shows and another station changed or
// removed meanwhile refuses the whole apply (ERecordModificato).
namespace utilita {

extern const ComandoDocumento SostituzioneArticoloDistinte;   // "Modifica"
extern const ComandoDocumento EliminazioneArticoloDistinte;   // "Elimina"
extern const ComandoDocumento InserimentoArticoloDistinte;    // "Inserisci"
extern const ComandoDocumento SostituzioneAttivitaDistinte;

inline const QString TestoNessunaDistinta = QStringLiteral("Non e' stata selezionata nessuna distinta");
inline const QString TestoDatoNonValido = QStringLiteral("Inserire un dato valido per effetture la modifica");
inline const QString TestoArticoloPresente = QStringLiteral("Articolo già presente in distinta");

// n + n × p / 100 in percentage mode, n + p otherwise.
Decimal variazione(const Decimal& n, const Decimal& p, bool percentuale);
// Applies the change to `colonna` of every selected row ("selezionato").
// An empty list, or a value of 0 in value mode, is refused.
void applicaVariazione(RowSet& lista, const QString& colonna, const Decimal& p, bool percentuale);
// The check column ("selezionato" unless named) set or cleared on every row.
void selezionaTutti(RowSet& lista, bool valore, const QString& colonna = QStringLiteral("selezionato"));
int contaSelezionati(const RowSet& lista, const QString& colonna = QStringLiteral("selezionato"));

// ---- articles in BOMs ----
// Articles with their class, for both article choices.
RowSet elencoArticoli(Connection& db);
// The BOM revisions of the article, highest first; empty when its class
// makes no BOM (the article then counts as revision -1).
RowSet revisioniArticolo(Connection& db, const QString& codiceArticolo);
// One row per BOM line of the article revision, with the line's
// id_sequenza_articolo, "selezionato" true and "new_quantita" = "quantita".
RowSet lineeArticolo(Connection& db, const QString& codiceArticolo, int revisione);

enum class Modo { Modifica, Inserisci, Elimina };
struct Articolo {
    QString codice;
    int revisione = -1;
};
// "Modifica": each selected line becomes `nuovo` with its own new quantity;
// refused (loop text of the BOM editor) when `nuovo` holds a parent BOM.
void sostituisciArticolo(Connection& db, const RowSet& lista, const Articolo& vecchio, const Articolo& nuovo);
// "Elimina": the selected lines go.
void eliminaArticolo(Connection& db, const RowSet& lista, const Articolo& vecchio);
// "Inserisci": refused when `nuovo` is already in the focused row's phase
// or would close a loop; else one new line per selected row, with the next
// id_sequenza_articolo of `nuovo` in that phase.
void inserisciArticolo(Connection& db, const RowSet& lista, int rigaFocalizzata, const Articolo& nuovo,
                       const Decimal& quantita);

// ---- activities in BOMs ----
RowSet elencoAttivita(Connection& db);
// One row per BOM phase of the activity, by parent article and phase, with
// the three recomputed columns equal to the present ones.
RowSet fasiAttivita(Connection& db, const QString& codiceAttivita);
// The selected phases take the new activity and their recomputed quantity,
// man percentage and overlap.
void sostituisciAttivita(Connection& db, const RowSet& lista, const QString& vecchia, const QString& nuova);

// ---- obsolete articles ----
enum class FiltroObsoleti { Si, No, Tutti };
// Code and description contain the texts (ILIKE, bound), restricted by the flag.
RowSet cercaArticoliObsoleti(Connection& db, const QString& codice, const QString& descrizione,
                             FiltroObsoleti filtro);
// The list's changed flags, all or none; the list's changes are then stored.
void applicaObsoleti(Connection& db, RowSet& lista);

// ---- closing job orders ----
struct CriteriChiusura {
    bool perProduzione = false;
    Decimal percentuale = Decimal(100);
    bool perData = false;
    QDate data;
};
// Open job orders meeting the ticked criteria (all open ones with none), with
// "chiudi" false.
RowSet cercaCommesseDaChiudere(Connection& db, const CriteriChiusura& criteri);
// Closes the rows marked "chiudi" in list order, one unit of work each, costs
// included when configured; the first failure stops the run and is raised.
// Returns the number closed.
int chiudiCommesse(Connection& db, const RowSet& lista);

// ---- serialisation ----
// Articles whose class makes a BOM and no serial numbers, with a BOM; the
// class described ("descrizione") as code, name and what it generates.
RowSet candidatiSerializzazione(Connection& db);
// Classes with serial numbers, by code, with their description.
RowSet classiSerializzate(Connection& db);
struct GiacenzaRevisione {
    bool zero = true;
    std::optional<int> revisione;   // none: stock booked without a revision
    Decimal giacenza;
};
// The first revision whose stock is not 0, whether it has a BOM or not, and
// last the stock without revision (zero true when there is none).
GiacenzaRevisione verificaGiacenze(Connection& db, const QString& codiceArticolo);
QString testoGiacenza(const GiacenzaRevisione& g);
QString notaTracciabilita(bool tracciabile);
// The conversion in one unit of work.
void trasformaArticolo(Connection& db, const QString& codiceArticolo, const QString& nuovaClasse,
                       const QString& nomeUtente, int quantitaPerEtichetta);

}  // namespace utilita
