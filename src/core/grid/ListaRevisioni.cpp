/*
 * Keeps one revision list per article code and hands it to a grid's look-up column. The column's
 * callback goes from row to article to cached list, while carica() and prima() reload that list
 * first.
 */
#include "core/grid/ListaRevisioni.h"
#include "core/ListaLookup.h"

ListaRevisioni::ListaRevisioni(Connection& db, std::function<QString(int riga)> articoloDellaRiga)
    : db_(db), articoloDellaRiga_(std::move(articoloDellaRiga)) {}

std::shared_ptr<LookupGriglia> ListaRevisioni::lookup(const QString& didascalia) {
    return std::make_shared<LookupGriglia>(LookupGriglia{
        .listaDellaRiga = [this](int riga) { return dellaRiga(riga); },
        .colonne = {{"revisione_articolo", didascalia}}});
}

std::shared_ptr<ListaLookup> ListaRevisioni::lista(const QString& codiceArticolo) {
    // A missing code gets a null entry here, filled just below. The query sorts revisions in
    // descending order, which prima() relies on when it takes entry 0.
    auto& l = liste_[codiceArticolo];
    if (!l)
        l = ListaLookup::crea(db_,
                              "SELECT DISTINCT revisione_articolo FROM distinta_base"
                              " WHERE codice_articolo = :codice AND revisione_articolo IS NOT NULL"
                              " ORDER BY revisione_articolo DESC",
                              "revisione_articolo", "revisione_articolo", {{"codice", codiceArticolo}});
    return l;
}

std::shared_ptr<ListaLookup> ListaRevisioni::carica(const QString& codiceArticolo) {
    if (codiceArticolo.isEmpty()) return nullptr;
    std::shared_ptr<ListaLookup> l = lista(codiceArticolo);
    // Reloads the cached object itself, so a later dellaRiga() for the same article returns this
    // refreshed list.
    l->ricarica();
    return l;
}

std::shared_ptr<ListaLookup> ListaRevisioni::dellaRiga(int riga) {
    // Without a callback, or with an empty article, the row has no list and nothing is cached.
    const QString codice = articoloDellaRiga_ ? articoloDellaRiga_(riga) : QString();
    return codice.isEmpty() ? nullptr : lista(codice);
}

QVariant ListaRevisioni::prima(const QString& codiceArticolo) {
    const std::shared_ptr<ListaLookup> l = carica(codiceArticolo);
    return l && l->count() > 0 ? l->codice(0) : QVariant();
}
