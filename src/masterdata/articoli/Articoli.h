#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <QVariant>
#include <optional>

class UnitOfWork;

// The article record (articoli) as the article window edits it, and the rules
// of its creation, save and delete that need no widget.
namespace articoli {

// The article as a record two stations may hold: its save and delete lock
// the row and compare the version the window's copy was read with.
extern const TipoDocumento TipoArticolo;

// The article row joined with its class (queryArticoli): every column of
// articoli plus nome_classe_articolo, genera_sn, genera_distinta and
// flag_di_sistema, which are never written, and the row's version
// ("versione", TipoArticolo's). An unknown code gives no row.
RowSet leggiArticolo(Connection& db, const QString& codice);
// The statements of the article row: insert, update and delete by the code as
// read (:OLD_codice_articolo), so an article without movements can be
// renamed; the class columns are left out.
const UpdateSql& sqlArticolo();

// What the normalisation of a row needs besides the row.
struct ContestoArticolo {
    QString codiceIvaCorrente;       // MDPrincipale->CodiceIvaCorrente
    Decimal aliquotaIvaCorrente;     // MDPrincipale->AliquotaIvaCorrente
    QString contoPredefinito;        // contoPredefinito()
    bool dipendenzaInOrdine = false; // the "Articolo con dipendenza in ordine" box
};

// The default ledger account of new articles: the configuration value
// "Contabilita" / "*" / "CodiceContoDefault" (exact key), "20.01" without one.
QString contoPredefinito(Connection& db);

// Appends a new article row with the defaults of a new article (flags false,
// bene_materiale true, quantities 0, quantita_x_confezione 1,
// tipo_etichetta_ingresso "Tipo A") and the VAT code with the newest
// data_vigore with its rate (20 when there is none); returns the row. A row
// set not opened yet (no columns) is first opened empty with leggiArticolo's
// shape.
int nuovoArticolo(Connection& db, RowSet& articolo);

// The normalisation run before a row of the article is posted: scrap
// percentage 0 when empty, multiplier 1 when empty, the optional codes
// (warehouse, owner, category, class, unit, purchase class, purchase unit,
// compatible article) NULL when empty, the VAT code and rate, the account
// and the order-dependency flag filled when empty.
void normalizza(RowSet& articolo, int riga, const ContestoArticolo& contesto);

// The purchase multiplier: the window shows N (one purchase unit is N base
// units), the row stores 1/N.
// N from the stored value, rounded to `decimali`; 1 when the stored value is
// empty, 0 or not a number.
Decimal moltiplicatoreMostrato(const QVariant& memorizzato, int decimali);
// 1/N for a typed N (N > 0; the caller checks it).
Decimal moltiplicatoreMemorizzato(const Decimal& mostrato);
// A typed N that can be saved: a number above 0.
bool moltiplicatoreValido(const QString& testo);
// The number typed in the multiplier box ("12", "1.5" or "1,5"); nothing when
// the text is not a number.
std::optional<Decimal> moltiplicatoreDigitato(const QString& testo);

// The checks of the save before anything is written, in this order, each an
// EKvaValidation with the text the user sees: no default warehouse, a code
// of fewer than 4 characters, no class, a class with serial numbers
// (`classeGeneraSn`) on an article that is not traceable.
void valida(const RowSet& articolo, int riga, bool classeGeneraSn);

// The article has at least one stock movement.
bool ArticoloMovimentato(Connection& db, const QString& codice);

// Why the article cannot be deleted: the first of its stock movements, its
// job orders and its customer-order rows that exists, as the message the
// user sees; empty when it can be deleted.
QString motivoNonEliminabile(Connection& db, const QString& codice);
// Deletes the article in the caller's unit of work, under its lock with the
// copy's version compared (ERecordModificato when another station changed
// or deleted it): when motivoNonEliminabile, read after the lock, gives a
// reason, nothing is deleted and the reason is returned; otherwise its
// costs, the rows and phases of its revisions, its revisions, then the
// article row (the other satellites follow by the schema's cascades), and
// an empty text. Documents that still name it refuse the delete with the
// server's error.
QString elimina(UnitOfWork& uow, const QString& codice, const QVariant& versioneLetta);

// Revisions (distinta_base).
bool esisteRevisione(Connection& db, const QString& codice, int revisione);
bool EsisteDistintaArticolo(Connection& db, const QString& codice);
// Creates revision `revisione` of the article in the caller's unit of work:
// id from get_next_id('id_distinta', 0), label quantity 1, now, the
// article's default warehouse, one work-category row (standard time 0) per
// tipologia_lavorazione. Returns the new id_distinta. The work categories
// are written under a savepoint: when they fail the revision stays and
// `categorieCreate` (when given) says so.
int creaRevisione(UnitOfWork& uow, const QString& codice, int revisione, const QVariant& magazzino,
                  bool* categorieCreate = nullptr);
// The same in the transaction open on `db` (the caller's).
int creaRevisione(Connection& db, const QString& codice, int revisione, const QVariant& magazzino,
                  bool* categorieCreate = nullptr);

// The article's own part of the window's save: the row written through
// sqlArticolo(), confirmed after the commit.
gestione::ParteSalvataggio parteArticolo(RowSet& articolo);
// Every save of the window under the article's guard: the stored article
// (by the code `articolo` was read with) locked with `*versione` compared,
// and the version written kept in `*versione` after the commit.
void impostaGuardia(gestione::SalvataggioGestione& s, const RowSet& articolo, QVariant* versione);

}  // namespace articoli
