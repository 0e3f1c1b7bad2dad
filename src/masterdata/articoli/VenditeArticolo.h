#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The article's rows in the customers' price lists, as the article window's
// page "Amministrazione/Vendite" edits them: for each list valid today, the
// article's prices by article revision and quantity break. The row rules
// (a new break, the checks before a row is written, the statements) are the
// price lists' own (masterdata/listini/Listini.h).
namespace venditeArticolo {

inline const QString ErroreNessunListino = QStringLiteral("Non e' presente nessun listino valido");

// The lists whose validity contains today (codice_listino, revisione_listino),
// by code and revision. A list without a start or an end is never valid.
RowSet leggiListiniValidi(Connection& db);
// The article's rows of one list revision, by quantity.
RowSet leggiPrezzi(Connection& db, const QString& codiceArticolo, const QString& codiceListino,
                   int revisioneListino);

// The article's price rows, one cached-update row set per list revision,
// each read the first time it is asked for while the rows are open. Pending
// rows stay until they are written or dropped, whatever list is shown.
class PrezziVendita {
public:
    bool aperti() const { return aperti_; }
    // Opens the rows of the article (nothing is read until a list is asked for).
    void apri(const QString& codiceArticolo);
    // Drops every row, pending ones included.
    void chiudi();
    // The rows of the list revision, read when needed; nullptr while closed.
    RowSet* righe(Connection& db, const QString& codiceListino, int revisioneListino);

    // A new break of the article in the list: quantity 1, price 0, any revision.
    static int aggiungi(RowSet& righe, const QString& codiceListino, int revisioneListino,
                        const QString& codiceArticolo);

    bool modificati() const;
    // The checks before writing, on every pending row: an empty price becomes
    // 0, an empty article revision -1, an empty quantity is refused.
    void prepara();
    // Writes the pending rows in the caller's unit of work; new rows still carrying
    // another code (entered before a new article's code was typed) take
    // `codiceArticolo`.
    void scrivi(UnitOfWork& uow, const QString& codiceArticolo);
    void conferma();
    void annulla();

private:
    using ChiaveListino = std::pair<QString, int>;
    std::map<ChiaveListino, std::unique_ptr<RowSet>> righe_;
    QString codiceArticolo_;
    bool aperti_ = false;
};

// The part "prezzi_vendita" of the article's save: validated with prepara,
// written with the article's saved code, confirmed after the commit.
gestione::ParteSalvataggio partePrezziVendita(PrezziVendita& prezzi);

}  // namespace venditeArticolo
