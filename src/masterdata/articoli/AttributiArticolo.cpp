/*
 * Keeps the attribute values of an article as a table in memory and saves them by replacing the
 * stored set as a whole. The table starts from leggi or tabellaVuota, grows with the attributes of
 * the article's category, and is corrected row by row against the catalogue when a code changes.
 * Description, numeric flag and unit are copies of the catalogue for display; a save writes just
 * the article code, the attribute code and the value. parteAttributi joins these steps to the
 * window's save, where duplicates are refused before the stored rows are touched.
 */
#include "masterdata/articoli/AttributiArticolo.h"
#include "db/Errors.h"
#include <QSet>

namespace attributiArticolo {

namespace {

// PostgreSQL's own type identifiers for text and boolean, needed because tabellaVuota declares its
// columns without a query to supply their types.
constexpr unsigned OidTesto = 25;
constexpr unsigned OidBooleano = 16;

// The catalogue row of an attribute code (exact text), -1 when unknown.
int rigaCatalogo(const RowSet& catalogo, const QString& codice) {
    for (int r = 0; r < catalogo.rowCount(); ++r)
        if (catalogo.at(r, "codice_attributo").asString() == codice) return r;
    // Callers read -1 as an unknown attribute and expect empty catalogue columns for it, so it
    // must not be used as a row index.
    return -1;
}

// A code made of spaces counts as missing, so the duplicate check and the save both skip such a
// row.
bool senzaCodice(const RowSet& attributi, int riga) {
    return attributi.at(riga, "codice_attributo").asString().trimmed().isEmpty();
}

// Appends one attribute of the category with an empty value.
void accoda(RowSet& attributi, const RowSet& categoria, int r, const QString& codiceArticolo) {
    // `r` is a row of `categoria`, while `nuova` is the one added to `attributi`. The field valore
    // is not set, leaving it for the user to fill in.
    const int nuova = attributi.appendRow();
    attributi.setValue(nuova, "codice_articolo", codiceArticolo);
    for (const char* campo : {"codice_attributo", "descrizione_attributo", "numerico", "codice_unita_misura"})
        attributi.setValue(nuova, campo, categoria.value(r, campo));
}

}  // namespace

// Has the same columns in the same order as the query of leggi, so code that uses the table need
// not know where it came from; change the two together.
RowSet tabellaVuota() {
    return RowSet({{"codice_articolo", OidTesto},
                   {"codice_attributo", OidTesto},
                   {"valore", OidTesto},
                   {"descrizione_attributo", OidTesto},
                   {"numerico", OidBooleano},
                   {"codice_unita_misura", OidTesto}});
}

RowSet leggi(Connection& db, const QString& codiceArticolo) {
    // The key says nothing of the order the values were typed in: the code
    // gives every reader the same one.
    return db.query(
        "SELECT x.codice_articolo, x.codice_attributo, x.valore, a.descrizione_attributo, a.numerico,"
        " a.codice_unita_misura"
        " FROM attributi_x_articolo x"
        " INNER JOIN attributi_articoli a USING (codice_attributo)"
        " WHERE x.codice_articolo = :codice_articolo"
        " ORDER BY x.codice_attributo",
        {{"codice_articolo", codiceArticolo}});
}

RowSet catalogo(Connection& db) {
    return db.query(
        "SELECT codice_attributo, descrizione_attributo, numerico, codice_unita_misura"
        " FROM attributi_articoli ORDER BY codice_attributo");
}

// Replaces the whole table, so values typed before are lost. An empty category leaves it as it
// was, whereas a category without mandatory attributes leaves it with no rows.
void caricaObbligatori(Connection& db, RowSet& attributi, const QString& categoria, const QString& codiceArticolo) {
    if (categoria.isEmpty()) return;
    const RowSet obbligatori = db.query(
        "SELECT codice_attributo, codice_unita_misura, descrizione_attributo, numerico"
        " FROM attributi_x_categorie_articoli"
        " LEFT JOIN attributi_articoli USING (codice_attributo)"
        " WHERE codice_categoria_articolo = :codice_categoria_articolo AND obbligatorio"
        " ORDER BY codice_attributo",
        {{"codice_categoria_articolo", categoria}});
    attributi = tabellaVuota();
    for (int r = 0; r < obbligatori.rowCount(); ++r) accoda(attributi, obbligatori, r, codiceArticolo);
}

// Adds to the rows present, optional attributes included, and returns how many were added. If the
// category has A, B and C, A is saved and B is just typed, then B and C are appended and the
// result is 2; verificaDuplicati later refuses the second B.
int aggiungiMancantiCategoria(Connection& db, RowSet& attributi, const QString& categoria,
                              const QString& codiceArticolo) {
    // The comparison is with what is saved, not with the rows on screen: an
    // attribute typed and not saved yet comes again, and the save's check of
    // duplicates tells the user.
    const RowSet mancanti = db.query(
        "SELECT codice_attributo, codice_unita_misura, descrizione_attributo, numerico"
        " FROM attributi_x_categorie_articoli"
        " JOIN attributi_articoli USING (codice_attributo)"
        " WHERE codice_categoria_articolo = :codice_categoria_articolo"
        "   AND codice_attributo NOT IN (SELECT codice_attributo FROM attributi_x_articolo"
        "                                 WHERE codice_articolo = :codice_articolo)"
        " ORDER BY codice_attributo",
        {{"codice_categoria_articolo", categoria}, {"codice_articolo", codiceArticolo}});
    for (int r = 0; r < mancanti.rowCount(); ++r) accoda(attributi, mancanti, r, codiceArticolo);
    return mancanti.rowCount();
}

// Changes the code together with the columns that depend on it. A code not in the catalogue clears
// those columns, so the description of the previous attribute does not remain; the typed value is
// kept.
void impostaAttributo(RowSet& attributi, int riga, const RowSet& catalogo, const QVariant& codiceAttributo) {
    attributi.setValue(riga, "codice_attributo", codiceAttributo);
    const int r = rigaCatalogo(catalogo, Campo(codiceAttributo).asString());
    for (const char* campo : {"descrizione_attributo", "numerico", "codice_unita_misura"})
        attributi.setValue(riga, campo, r < 0 ? QVariant() : catalogo.value(r, campo));
}

// Tells whether the row already holds what impostaAttributo would write for its code, without
// changing it.
bool allineato(const RowSet& attributi, int riga, const RowSet& catalogo) {
    const int r = rigaCatalogo(catalogo, attributi.at(riga, "codice_attributo").asString());
    for (const char* campo : {"descrizione_attributo", "numerico", "codice_unita_misura"}) {
        const QVariant atteso = r < 0 ? QVariant() : catalogo.value(r, campo);
        const QVariant attuale = attributi.value(riga, campo);
        // NULL is compared apart from the values: two NULLs agree, and a NULL against a value does
        // not.
        if (atteso.isNull() != attuale.isNull() || (!atteso.isNull() && atteso != attuale)) return false;
    }
    return true;
}

// Stops at the first repeated code and names it. Several rows without a code are allowed, since
// the save leaves them out.
void verificaDuplicati(const RowSet& attributi) {
    QSet<QString> visti;
    for (int r = 0; r < attributi.rowCount(); ++r) {
        if (senzaCodice(attributi, r)) continue;
        const QString codice = attributi.at(r, "codice_attributo").asString();
        if (visti.contains(codice))
            throw EKvaValidation(QStringLiteral("Attenzione: l'attributo %1 è inserito più volte").arg(codice));
        visti.insert(codice);
    }
}

void SalvaAttributi(UnitOfWork& uow, const QString& codiceArticolo, const RowSet& attributi, bool modificati) {
    if (!modificati) return;
    // Checked before the first statement: a refused table leaves the saved
    // values as they were even if the caller went on.
    verificaDuplicati(attributi);
    Connection& db = uow.db();
    // Deleting everything first means rows removed or given another code on screen need no
    // tracking. The inserts must follow in the same unit of work, or a failure between them would
    // lose the saved values.
    db.exec("DELETE FROM attributi_x_articolo WHERE codice_articolo = :codice_articolo",
            {{"codice_articolo", codiceArticolo}});
    for (int r = 0; r < attributi.rowCount(); ++r) {
        // A row left without attribute has no key to be saved under.
        if (senzaCodice(attributi, r)) continue;
        db.exec(
            "INSERT INTO attributi_x_articolo (codice_articolo, codice_attributo, valore)"
            " VALUES (:codice_articolo, :codice_attributo, :valore)",
            {{"codice_articolo", codiceArticolo},
             {"codice_attributo", attributi.value(r, "codice_attributo")},
             {"valore", attributi.value(r, "valore")}});
    }
}

// The lambdas hold a pointer to `attributi` and ask `modificati` each time they run, so the table
// must outlive the part and changes made after this call are seen.
gestione::ParteSalvataggio parteAttributi(RowSet& attributi, std::function<bool()> modificati,
                                          std::function<void()> confermato) {
    gestione::ParteSalvataggio parte;
    parte.nome = QStringLiteral("attributi");
    RowSet* righe = &attributi;
    parte.modificata = modificati;
    parte.valida = [righe, modificati] {
        if (modificati()) verificaDuplicati(*righe);
    };
    // The article code is taken from `chiavi` at writing time, not from the rows, whose
    // codice_articolo may predate a rename or the code of a new article.
    parte.scrivi = [righe, modificati](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        SalvaAttributi(uow, Campo(chiavi.value("codice_articolo")).asString(), *righe, modificati());
    };
    parte.conferma = std::move(confermato);
    // The values go with the article, whatever the schema's cascade says.
    parte.elimina =
        gestione::eliminazioneSql("DELETE FROM attributi_x_articolo WHERE codice_articolo = :codice_articolo");
    return parte;
}

}  // namespace attributiArticolo
