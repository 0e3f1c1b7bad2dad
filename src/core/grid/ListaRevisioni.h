#pragma once
#include "core/grid/EditorLookup.h"
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class Connection;
class ListaLookup;

// The "Rev" pick list of a grid of article rows: the revisions of the row's
// article in its bill of materials (distinta_base), newest first. Each
// article's list is read the first time a row of it asks and again when the
// window calls carica() for it (the row's article changed, another row
// focused), so the drop-down always follows the article the row holds now.
class ListaRevisioni {
public:
    // `articoloDellaRiga` names the article of a row of the grid's row set
    // (empty when the row has none or is out of range).
    ListaRevisioni(Connection& db, std::function<QString(int riga)> articoloDellaRiga);

    // For ColonnaGriglia::lookup of the "Rev" column; `didascalia` heads the
    // drop-down. The window owns this object and its grid: it outlives the column.
    std::shared_ptr<LookupGriglia> lookup(const QString& didascalia = QStringLiteral("Rev"));

    // The article's list read again from the database; null for no article.
    std::shared_ptr<ListaLookup> carica(const QString& codiceArticolo);
    // The list of a row's article, read when first asked; null for no article.
    std::shared_ptr<ListaLookup> dellaRiga(int riga);
    // The newest revision of the article, read again; null when it has none.
    QVariant prima(const QString& codiceArticolo);
    // F5: every list is read again when next asked.
    void ricarica() { liste_.clear(); }

private:
    std::shared_ptr<ListaLookup> lista(const QString& codiceArticolo);

    Connection& db_;
    std::function<QString(int)> articoloDellaRiga_;
    QHash<QString, std::shared_ptr<ListaLookup>> liste_;
};
