/*
 * Keeps one article's price rows for several price lists, without any widget, and offers them to
 * the article's save. righe reads a list revision the first time it is asked for and caches it in
 * righe_, so edits made in different lists wait together. At the save prepara comes before scrivi,
 * and conferma or annulla closes it; each walks every cached row set, not just the list on screen.
 */
#include "masterdata/articoli/VenditeArticolo.h"
#include "db/Valori.h"
#include "masterdata/listini/Listini.h"

namespace venditeArticolo {

RowSet leggiListiniValidi(Connection& db) {
    // BETWEEN includes both ends, so a list whose validity ends today is still returned. A null
    // start or end makes the condition unknown, which leaves the list out.
    return db.query("SELECT codice_listino, revisione_listino"
                    " FROM listini"
                    " WHERE current_date BETWEEN validita_dal AND validita_al"
                    " ORDER BY codice_listino, revisione_listino");
}

RowSet leggiPrezzi(Connection& db, const QString& codiceArticolo, const QString& codiceListino,
                   int revisioneListino) {
    return db.query("SELECT codice_listino, revisione_listino, codice_articolo, revisione_articolo, quantita, prezzo"
                    " FROM articoli_x_listino"
                    " WHERE codice_articolo = :codice_articolo"
                    "   AND codice_listino = :codice_listino AND revisione_listino = :revisione_listino"
                    " ORDER BY quantita",
                    {{"codice_articolo", codiceArticolo},
                     {"codice_listino", codiceListino},
                     {"revisione_listino", revisioneListino}});
}

void PrezziVendita::apri(const QString& codiceArticolo) {
    // Cached rows belong to the previous code and are dropped with their pending edits, so callers
    // check aperti first.
    righe_.clear();
    codiceArticolo_ = codiceArticolo;
    aperti_ = true;
}

void PrezziVendita::chiudi() {
    righe_.clear();
    codiceArticolo_.clear();
    aperti_ = false;
}

RowSet* PrezziVendita::righe(Connection& db, const QString& codiceListino, int revisioneListino) {
    if (!aperti_) return nullptr;
    std::unique_ptr<RowSet>& r = righe_[{codiceListino, revisioneListino}];
    if (!r) r = std::make_unique<RowSet>(leggiPrezzi(db, codiceArticolo_, codiceListino, revisioneListino));
    // The pointer stays good while other lists are added to the map; apri and chiudi end its life,
    // so a grid must be unbound before them.
    return r.get();
}

int PrezziVendita::aggiungi(RowSet& righe, const QString& codiceListino, int revisioneListino,
                            const QString& codiceArticolo) {
    return listini::aggiungiPrezzo(righe, codiceListino, revisioneListino, codiceArticolo, QVariant());
}

bool PrezziVendita::modificati() const {
    for (const auto& [chiave, r] : righe_)
        if (r->hasPendingUpdates()) return true;
    return false;
}

void PrezziVendita::prepara() {
    // Rows still in state Invariata are skipped, so loaded prices nobody touched are neither
    // checked nor altered.
    for (const auto& [chiave, r] : righe_)
        for (int i = 0; i < r->rowCount(); ++i)
            if (r->stato(i) != RowSet::Stato::Invariata) listini::preparaPrezzo(*r, i);
}

void PrezziVendita::scrivi(UnitOfWork& uow, const QString& codiceArticolo) {
    for (const auto& [chiave, r] : righe_) {
        // Rows read from the database follow a renamed article through the schema's cascade.
        for (int i = 0; i < r->rowCount(); ++i)
            if (r->stato(i) == RowSet::Stato::Inserita &&
                !valori::uguali(r->value(i, "codice_articolo"), codiceArticolo))
                r->setValue(i, "codice_articolo", codiceArticolo);
        // The statements run on the unit of work's own connection, together with the article's
        // other writes. A break entered before the code was typed and saved under A10 has already
        // received A10 in the loop above.
        if (r->hasPendingUpdates()) r->applyUpdates(uow.db(), listini::sqlPrezzi());
    }
}

void PrezziVendita::conferma() {
    for (const auto& [chiave, r] : righe_) r->commitUpdates();
}

void PrezziVendita::annulla() {
    for (const auto& [chiave, r] : righe_) r->cancelUpdates();
}

gestione::ParteSalvataggio partePrezziVendita(PrezziVendita& prezzi) {
    gestione::ParteSalvataggio parte;
    parte.nome = QStringLiteral("prezzi_vendita");
    // The lambdas keep this pointer, so the PrezziVendita object must outlive the returned part.
    PrezziVendita* p = &prezzi;
    parte.modificata = [p] { return p->modificati(); };
    parte.valida = [p] { p->prepara(); };
    // The code is read from chiavi when the part is written, not from the one given to apri, so a
    // new or renamed article is written under its saved code.
    parte.scrivi = [p](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        p->scrivi(uow, Campo(chiavi.value("codice_articolo")).asString());
    };
    parte.conferma = [p] { p->conferma(); };
    parte.annulla = [p] { p->annulla(); };
    return parte;
}

}  // namespace venditeArticolo
