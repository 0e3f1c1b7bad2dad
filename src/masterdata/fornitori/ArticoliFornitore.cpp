/*
 * Keeps a supplier's articles and their quantity price breaks as two row sets tied together by
 * article and brand, and reads, edits and saves them. The editing functions change rows in memory
 * and move or remove the breaks along with their article. Saving goes through two parts, one per
 * row set, which check the pending rows, put the supplier's code on them and apply the statements
 * built here. Setting the principal flag and copying another supplier's list bypass those parts
 * and write at once, each in its own UnitOfWork. The other functions supply lookups, yearly
 * histories and the filters of the lists.
 */
#include "masterdata/fornitori/ArticoliFornitore.h"
#include "db/Decimal.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <QDate>
#include <algorithm>

namespace articoliFornitore {

namespace {

// Text made of spaces counts as empty, so an article code of two blanks is refused like a null
// one.
bool articoliFornitoreVuoto(const QVariant& v) { return v.isNull() || Campo(v).asString().trimmed().isEmpty(); }

// The checks before a save look at inserted and modified rows alone, so a stored row that nobody
// touched can't block the save through an old gap in its data.
bool articoliFornitoreInSospeso(const RowSet& righe, int riga) {
    const RowSet::Stato s = righe.stato(riga);
    return s == RowSet::Stato::Inserita || s == RowSet::Stato::Modificata;
}

// The breaks of a supplier article follow it when its article or brand changes.
void articoliFornitoreSpostaPrezzi(RowSet& prezzi, const QVariant& articoloPrima, const QVariant& marcaPrima,
                                   const QVariant& articolo, const QVariant& marca) {
    // Choosing the same article and brand again leaves the breaks untouched.
    if (valori::uguali(articoloPrima, articolo) && valori::uguali(marcaPrima, marca)) return;
    for (int i = 0; i < prezzi.rowCount(); ++i) {
        // Both halves of the pair must match. With breaks for A1 under brands X and Y, changing
        // the X row moves the X breaks and leaves those of Y where they are.
        if (!valori::uguali(prezzi.value(i, "codice_articolo"), articoloPrima) ||
            !valori::uguali(prezzi.value(i, "codice_marca"), marcaPrima))
            continue;
        prezzi.setValue(i, "codice_articolo", articolo);
        prezzi.setValue(i, "codice_marca", marca);
    }
}

// Rows entered before the supplier had its code (or before it was renamed)
// are written under the code the save gives.
void articoliFornitoreAssegnaSoggetto(RowSet& righe, const QVariant& fornitore) {
    // Without a code to assign, the rows keep the one they have. Otherwise this has to run before
    // the updates are applied: the UPDATE and DELETE statements find their rows by the current
    // codice_soggetto, with no :OLD_ value for it.
    if (fornitore.isNull()) return;
    for (int i = 0; i < righe.rowCount(); ++i)
        if (!valori::uguali(righe.value(i, "codice_soggetto"), fornitore))
            righe.setValue(i, "codice_soggetto", fornitore);
}

// An empty testo would match any value, so rigaNelFiltro tests for it before calling.
bool articoliFornitoreContiene(const QVariant& v, const QString& testo) {
    return Campo(v).asString().contains(testo, Qt::CaseInsensitive);
}

}  // namespace

// ---- reading ----------------------------------------------------------------------

RowSet leggiArticoli(Connection& db, const QString& fornitore) {
    // The inner join needs the article to exist, while the two left joins keep a row whose brand
    // has no name or no link to the article. The joined columns are for display: sqlArticoli
    // doesn't write them back.
    return db.query("SELECT f.*, a.descrizione_articolo, a.codice_unita_misura, a.codice_classe_acquisto,"
                    " a.quantita_minima, m.nome_marca, x.codice_costruttore"
                    " FROM articoli_x_fornitore f"
                    " JOIN articoli a ON a.codice_articolo = f.codice_articolo"
                    " LEFT JOIN marche_articoli m ON m.codice_marca = f.codice_marca"
                    " LEFT JOIN marche_x_articolo x ON x.codice_articolo = f.codice_articolo"
                    "  AND x.codice_marca = f.codice_marca"
                    " WHERE f.codice_soggetto = :codice_soggetto"
                    " ORDER BY f.codice_articolo, f.codice_marca",
                    {{"codice_soggetto", fornitore}});
}

// Reads the breaks of all the supplier's articles in one go; prezziDi then picks those of a single
// row in memory.
RowSet leggiPrezzi(Connection& db, const QString& fornitore) {
    return db.query("SELECT codice_articolo, codice_soggetto, codice_marca, quantita_da, prezzo_fornitore,"
                    " sconto_fornitore, data_inserimento"
                    " FROM listini_x_articoli_fornitore WHERE codice_soggetto = :codice_soggetto"
                    " ORDER BY codice_articolo, codice_marca, quantita_da",
                    {{"codice_soggetto", fornitore}});
}

RowSet leggiMarcheArticolo(Connection& db, const QString& articolo) {
    // The condition on codice_articolo tests a column of the left-joined table, so brands that
    // aren't linked to this article drop out of the result.
    return db.query("SELECT *"
                    " FROM marche_articoli "
                    "  LEFT JOIN marche_x_articolo USING (codice_marca)"
                    " WHERE codice_articolo = :codice_articolo ORDER BY codice_marca",
                    {{"codice_articolo", articolo}});
}

RowSet leggiElencoArticoli(Connection& db) {
    return db.query("SELECT codice_articolo, descrizione_articolo, codice_unita_misura FROM articoli"
                    " ORDER BY codice_articolo");
}

// ---- supplier articles ------------------------------------------------------------

void valoriNuovoArticolo(RowSet& articoli, int riga, const QString& fornitore) {
    articoli.setValue(riga, "codice_soggetto", fornitore);
    // The flags are filled where they are null, so a value set beforehand survives. The quantity
    // per package below is set to 1 in any case.
    for (const char* campo : {"obsoleto", "principale", "fornitore_qualificato"})
        if (articoli.value(riga, campo).isNull()) articoli.setValue(riga, campo, false);
    articoli.setValue(riga, "quantita_x_confezione", QVariant::fromValue(Decimal(1)));
}

int aggiungiArticolo(Connection& db, RowSet& articoli, RowSet& prezzi, const QString& fornitore,
                     const QVariant& codice, const QVariant& descrizione, const QVariant& unita) {
    const int r = articoli.appendRow();
    valoriNuovoArticolo(articoli, r, fornitore);
    articoli.setValue(r, "codice_articolo", codice);
    articoli.setValue(r, "descrizione_articolo", descrizione);
    articoli.setValue(r, "codice_unita_misura", unita);
    // Comes after the article code is set, because impostaMarca looks up the brand for the article
    // found in the row.
    impostaMarca(db, articoli, prezzi, r, MarcaNonDefinita);
    return r;
}

// The breaks follow in two steps. From (A1, X), choosing A2 moves them to (A2, X), and
// impostaMarca then moves them to (A2, MarcaNonDefinita), since the old brand need not exist for
// the new article.
void scegliArticolo(Connection& db, RowSet& articoli, RowSet& prezzi, int riga, const QVariant& codice,
                    const QVariant& descrizione) {
    // Read before the row is overwritten, as the breaks still carry the old code and are found by
    // it.
    const QVariant prima = articoli.value(riga, "codice_articolo");
    articoli.setValue(riga, "codice_articolo", codice);
    articoli.setValue(riga, "descrizione_articolo", descrizione);
    articoliFornitoreSpostaPrezzi(prezzi, prima, articoli.value(riga, "codice_marca"), codice,
                                  articoli.value(riga, "codice_marca"));
    impostaMarca(db, articoli, prezzi, riga, MarcaNonDefinita);
}

void impostaMarca(Connection& db, RowSet& articoli, RowSet& prezzi, int riga, const QString& marca) {
    // The row's article must already be the final one here. The IS NULL branch lets a brand linked
    // to no article at all still give its name, with a null codice_costruttore.
    const RowSet m = db.query("SELECT codice_marca, nome_marca, codice_costruttore"
                              " FROM marche_articoli"
                              "  LEFT JOIN marche_x_articolo USING (codice_marca)"
                              " WHERE codice_marca = :codice_marca"
                              "  AND (codice_articolo = :codice_articolo OR codice_articolo IS NULL)",
                              {{"codice_marca", marca}, {"codice_articolo", articoli.value(riga, "codice_articolo")}});
    // Kept for the move at the end: the breaks are still filed under the previous brand.
    const QVariant prima = articoli.value(riga, "codice_marca");
    articoli.setValue(riga, "codice_marca", marca);
    // When the lookup finds nothing, both fields are cleared, so the row doesn't go on showing the
    // name and code of the previous brand.
    articoli.setValue(riga, "codice_costruttore", m.isEmpty() ? QVariant() : m.value(0, "codice_costruttore"));
    articoli.setValue(riga, "nome_marca", m.isEmpty() ? QVariant() : m.value(0, "nome_marca"));
    const QVariant articolo = articoli.value(riga, "codice_articolo");
    articoliFornitoreSpostaPrezzi(prezzi, articolo, prima, articolo, marca);
}

void eliminaArticolo(RowSet& articoli, RowSet& prezzi, int riga) {
    // Must come before the article row is deleted, because prezziDi reads the article and brand
    // from that row.
    const std::vector<int> suoi = prezziDi(prezzi, articoli, riga);
    std::vector<int> ordinati(suoi);
    // prezziDi returns the rows by quantity, not by position. Deleting from the highest index down
    // keeps the remaining indexes valid: with rows 2 and 5, removing 2 first would turn 5 into 4.
    std::sort(ordinati.rbegin(), ordinati.rend());
    for (int p : ordinati) prezzi.deleteRow(p);
    articoli.deleteRow(riga);
}

// ---- price breaks -------------------------------------------------------------------

std::vector<int> prezziDi(const RowSet& prezzi, const RowSet& articoli, int riga) {
    std::vector<int> righe;
    // The result holds indexes into prezzi, not into articoli, and they hold good until rows are
    // added to or removed from prezzi. A row out of range, such as -1 for no selection, gives an
    // empty list.
    if (riga < 0 || riga >= articoli.rowCount()) return righe;
    const QVariant articolo = articoli.value(riga, "codice_articolo");
    const QVariant marca = articoli.value(riga, "codice_marca");
    // A row whose article isn't chosen yet owns no breaks; without this it could claim breaks that
    // have no article either.
    if (articolo.isNull()) return righe;
    for (int i = 0; i < prezzi.rowCount(); ++i)
        if (valori::uguali(prezzi.value(i, "codice_articolo"), articolo) &&
            valori::uguali(prezzi.value(i, "codice_marca"), marca))
            righe.push_back(i);
    // Ascending by starting quantity, with the nulls last: 100, null, 1 becomes 1, 100, null. Two
    // nulls compare as equal, which keeps the ordering valid for the sort, and equal quantities
    // stay in row order.
    std::stable_sort(righe.begin(), righe.end(), [&prezzi](int a, int b) {
        const QVariant qa = prezzi.value(a, "quantita_da"), qb = prezzi.value(b, "quantita_da");
        if (qa.isNull() || qb.isNull()) return !qa.isNull() && qb.isNull();
        return Campo(qa).asDecimal() < Campo(qb).asDecimal();
    });
    return righe;
}

int nuovoPrezzo(RowSet& prezzi, const RowSet& articoli, int rigaArticolo) {
    // The three copied codes are what ties the break to its article, so prezziDi finds it at once.
    // quantita_da is left to be entered, and preparaPrezzi refuses the row while it is null.
    const int r = prezzi.appendRow();
    prezzi.setValue(r, "codice_soggetto", articoli.value(rigaArticolo, "codice_soggetto"));
    prezzi.setValue(r, "codice_articolo", articoli.value(rigaArticolo, "codice_articolo"));
    prezzi.setValue(r, "codice_marca", articoli.value(rigaArticolo, "codice_marca"));
    return r;
}

// ---- saving -------------------------------------------------------------------------

void validaArticoli(const RowSet& articoli) {
    // Stops at the first pending row without an article code.
    for (int i = 0; i < articoli.rowCount(); ++i)
        if (articoliFornitoreInSospeso(articoli, i) && articoliFornitoreVuoto(articoli.value(i, "codice_articolo")))
            throw EKvaValidation(ErroreArticoloMancante);
}

// Changes the rows as well as checking them. A null quantity throws, since the quantity is part of
// what identifies a break in the UPDATE and DELETE; a null price or discount becomes 0. Rows ahead
// of the one that throws keep the zeros already filled in.
void preparaPrezzi(RowSet& prezzi) {
    for (int i = 0; i < prezzi.rowCount(); ++i) {
        if (!articoliFornitoreInSospeso(prezzi, i)) continue;
        if (prezzi.value(i, "quantita_da").isNull()) throw EKvaValidation(ErroreQuantitaNulla);
        for (const char* campo : {"sconto_fornitore", "prezzo_fornitore"})
            if (prezzi.value(i, campo).isNull()) prezzi.setValue(i, campo, QVariant::fromValue(Decimal(0)));
    }
}

// The INSERT replaces nulls with 'ND', 0, 1 or false, column by column. The UPDATE doesn't set
// sconto, obsoleto, prezzo_pattuito or fornitore_qualificato, so changes to these in an existing
// row aren't stored by it. The :OLD_ values find the stored row after its article or brand was
// changed.
UpdateSql sqlArticoli() {
    return {"INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_marca,"
            " codice_articolo_fornitore, descrizione_articolo_fornitore, lotto_minimo, lead_time, sconto,"
            " tolleranza_percent, principale, obsoleto, prezzo_pattuito, fornitore_qualificato, bar_code_fornitore,"
            " quantita_x_confezione, codice_unita_misura_acquisto)"
            " VALUES (:codice_articolo, :codice_soggetto, coalesce(:codice_marca, 'ND'),"
            " :codice_articolo_fornitore, :descrizione_articolo_fornitore, :lotto_minimo, :lead_time,"
            " coalesce(:sconto, 0), :tolleranza_percent, coalesce(:principale, false), coalesce(:obsoleto, false),"
            " coalesce(:prezzo_pattuito, 0), coalesce(:fornitore_qualificato, false), :bar_code_fornitore,"
            " coalesce(:quantita_x_confezione, 1), :codice_unita_misura_acquisto)",
            "UPDATE articoli_x_fornitore SET codice_articolo = :codice_articolo, codice_marca = :codice_marca,"
            " codice_articolo_fornitore = :codice_articolo_fornitore,"
            " descrizione_articolo_fornitore = :descrizione_articolo_fornitore, lotto_minimo = :lotto_minimo,"
            " lead_time = :lead_time, tolleranza_percent = :tolleranza_percent, principale = :principale,"
            " bar_code_fornitore = :bar_code_fornitore,"
            " quantita_x_confezione = coalesce(:quantita_x_confezione, 1),"
            " codice_unita_misura_acquisto = :codice_unita_misura_acquisto"
            " WHERE codice_soggetto = :codice_soggetto AND codice_articolo = :OLD_codice_articolo"
            "  AND codice_marca = :OLD_codice_marca",
            "DELETE FROM articoli_x_fornitore WHERE codice_soggetto = :codice_soggetto"
            " AND codice_articolo = :OLD_codice_articolo AND codice_marca = :OLD_codice_marca"};
}

// A break can be stored under its old pair or already under the new one, because the database
// moves the breaks with their supplier article. If the brand goes from X to Y and the article is
// written first, the break is found as (A1, Y), so the UPDATE accepts both pairs.
UpdateSql sqlPrezzi() {
    UpdateSql s{"INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, quantita_da,"
                " prezzo_fornitore, sconto_fornitore, data_inserimento, codice_marca)"
                " VALUES (:codice_articolo, :codice_soggetto, :quantita_da, coalesce(:prezzo_fornitore, 0),"
                " coalesce(:sconto_fornitore, 0), :data_inserimento, :codice_marca)",
                "UPDATE listini_x_articoli_fornitore SET codice_articolo = :codice_articolo,"
                " codice_marca = :codice_marca, quantita_da = :quantita_da,"
                " prezzo_fornitore = coalesce(:prezzo_fornitore, 0), sconto_fornitore = coalesce(:sconto_fornitore, 0),"
                " data_inserimento = :data_inserimento"
                " WHERE codice_soggetto = :codice_soggetto AND quantita_da = :OLD_quantita_da"
                "  AND (codice_articolo, codice_marca) IN ((:OLD_codice_articolo, :OLD_codice_marca),"
                "  (:codice_articolo, :codice_marca))",
                "DELETE FROM listini_x_articoli_fornitore WHERE codice_soggetto = :codice_soggetto"
                " AND quantita_da = :OLD_quantita_da AND codice_articolo = :OLD_codice_articolo"
                " AND codice_marca = :OLD_codice_marca"};
    // A statement may find no row to change: once an article is deleted its breaks go with it, and
    // the DELETE for one of them has nothing left to match.
    s.qualsiasiNumeroDiRighe = true;
    return s;
}

namespace {

// The functions stored in the part hold the pointer to the row set, which must therefore outlive
// the part; the statements are copied.
gestione::ParteSalvataggio articoliFornitoreParte(const QString& nome, RowSet* righe, UpdateSql sql) {
    gestione::ParteSalvataggio p;
    p.nome = nome;
    p.scrivi = [righe, sql](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // Tested before the supplier's code is assigned, so a set without edits is neither changed
        // nor written.
        if (!righe->hasPendingUpdates()) return;
        articoliFornitoreAssegnaSoggetto(*righe, chiavi.value(QStringLiteral("codice_soggetto")));
        righe->applyUpdates(uow.db(), sql);
    };
    // Separate from the writing, so the rows can keep their pending state until the transaction as
    // a whole has succeeded.
    p.conferma = [righe] { righe->commitUpdates(); };
    p.annulla = [righe] { righe->cancelUpdates(); };
    p.modificata = [righe] { return righe->hasPendingUpdates(); };
    return p;
}

}  // namespace

gestione::ParteSalvataggio parteArticoli(RowSet* articoli) {
    gestione::ParteSalvataggio p =
        articoliFornitoreParte(QStringLiteral("articoli_fornitore"), articoli, sqlArticoli());
    p.valida = [articoli] { validaArticoli(*articoli); };
    return p;
}

gestione::ParteSalvataggio partePrezzi(RowSet* prezzi) {
    gestione::ParteSalvataggio p = articoliFornitoreParte(QStringLiteral("prezzi_fornitore"), prezzi, sqlPrezzi());
    // This check also fills null prices and discounts, so it has to run before the rows are
    // written if memory and table are to agree.
    p.valida = [prezzi] { preparaPrezzi(*prezzi); };
    return p;
}

void impostaPrincipale(Connection& db, RowSet& articoli, const std::vector<int>& righe, const QString& fornitore) {
    // Covers all pending rows, not just the chosen ones, because applyUpdates below writes every
    // pending edit of the set.
    validaArticoli(articoli);
    UnitOfWork uow(db);
    for (int r : righe) {
        // Takes the flag away from all suppliers of the article, this one included, before the
        // chosen row gets it.
        db.exec("UPDATE articoli_x_fornitore SET principale=false WHERE codice_articolo=:codice_articolo",
                {{"codice_articolo", articoli.value(r, "codice_articolo")}});
        articoli.setValue(r, "principale", true);
    }
    articoliFornitoreAssegnaSoggetto(articoli, fornitore);
    // Applied after the loop. If two chosen rows share an article, writing the first inside the
    // loop would let the second pass clear its flag again.
    articoli.applyUpdates(db, sqlArticoli());
    uow.commit();
    // Follows the database commit, so the rows still count as pending if that commit throws.
    articoli.commitUpdates();
}

// ---- the list's local filter ----------------------------------------------------------

bool rigaNelFiltro(const RowSet& articoli, int riga, const QString& testo, const QString& marca) {
    // The two filters combine with AND, and an empty one sets no limit. The text may be found in
    // any one of the four codes and descriptions.
    if (!testo.isEmpty()) {
        bool trovato = false;
        for (const char* campo : {"codice_articolo", "descrizione_articolo", "codice_articolo_fornitore",
                                  "descrizione_articolo_fornitore"})
            trovato = trovato || articoliFornitoreContiene(articoli.value(riga, campo), testo);
        if (!trovato) return false;
    }
    // The brand matches by code or by name, so a row can be found by whichever the user types.
    if (!marca.isEmpty())
        return articoliFornitoreContiene(articoli.value(riga, "codice_marca"), marca) ||
               articoliFornitoreContiene(articoli.value(riga, "nome_marca"), marca);
    return true;
}

// ---- registry of articles --------------------------------------------------------------

FrammentoSql condizioneMostraArticoli(const QString& voce) {
    // The second entry narrows the list to articles without a supplier code that have no
    // genera_distinta flag; any other entry, an unknown one included, hides just the obsolete
    // ones. The columns are unqualified, so the query that takes this condition must expose them
    // under these names.
    if (voce == VociMostraArticoli.value(1))
        return FrammentoSql("NOT articolo_obsoleto AND NOT genera_distinta AND codice_articolo_fornitore IS NULL");
    return FrammentoSql("NOT articolo_obsoleto");
}

// ---- histories ---------------------------------------------------------------------------

namespace {

Params articoliFornitoreParametriStorico(const QString& fornitore, const QString& articolo, int anno) {
    // TuttiGliArticoli has to be the '*' that both history queries compare with, or an empty
    // article would match nothing. The dates form a half-open range: 2024 gives from 1 January
    // 2024 up to but excluding 1 January 2025, so a time on 31 December is still inside.
    return {{"codice_articolo", articolo.isEmpty() ? TuttiGliArticoli : articolo},
            {"codice_soggetto", fornitore},
            {"data1", QDate(anno, 1, 1)},
            {"data2", QDate(anno + 1, 1, 1)}};
}

}  // namespace

// DISTINCT ON keeps one line per delivery note: the lowest numero_riga among those that pass the
// filters, even when all articles are asked for. It requires the inner sort to begin with the id,
// hence the outer query to sort by date. costo is the price less the discount percentage: 200 with
// 10 gives 180. The coalesce sends a null discount to the plain price; otherwise costo would be
// null.
RowSet leggiStoricoAcquisti(Connection& db, const QString& fornitore, const QString& articolo, int anno) {
    return db.query(
        "SELECT * FROM (SELECT DISTINCT ON (id_ddt_ingresso) id_ddt_ingresso, t.data_ricevimento, t.data_bolla,"
        "  t.anno, r.codice_articolo, r.quantita, r.prezzo_unitario, r.sconto1,"
        "  CASE WHEN coalesce(r.sconto1, 0) = 0 THEN r.prezzo_unitario"
        "   ELSE r.prezzo_unitario - r.sconto1 * r.prezzo_unitario / 100 END AS costo"
        " FROM ddt_ingresso_righe r JOIN ddt_ingresso t USING (id_ddt_ingresso)"
        " WHERE CASE WHEN :codice_articolo = '*' THEN 0=0 ELSE codice_articolo=:codice_articolo END"
        "  AND codice_soggetto=:codice_soggetto"
        "  AND data_ricevimento >= :data1 AND data_ricevimento < :data2"
        " ORDER BY id_ddt_ingresso, r.numero_riga) AS storico"
        " ORDER BY data_ricevimento, id_ddt_ingresso",
        articoliFornitoreParametriStorico(fornitore, articolo, anno));
}

// Works like leggiStoricoAcquisti, with one line per order and the year taken from data_ordine.
RowSet leggiStoricoOrdini(Connection& db, const QString& fornitore, const QString& articolo, int anno) {
    return db.query(
        "SELECT * FROM (SELECT DISTINCT ON (id_ordine_fornitore) id_ordine_fornitore, t.data_ordine,"
        "  r.codice_articolo, r.quantita, r.prezzo_unitario, r.sconto1,"
        "  CASE WHEN coalesce(r.sconto1, 0) = 0 THEN r.prezzo_unitario"
        "   ELSE r.prezzo_unitario - r.sconto1 * r.prezzo_unitario / 100 END AS costo"
        " FROM ordini_fornitori_righe r JOIN ordini_fornitori t USING (id_ordine_fornitore)"
        " WHERE CASE WHEN :codice_articolo = '*' THEN 0=0 ELSE codice_articolo=:codice_articolo END"
        "  AND codice_soggetto=:codice_soggetto"
        "  AND data_ordine >= :data1 AND data_ordine < :data2"
        " ORDER BY id_ordine_fornitore, r.numero_riga) AS storico"
        " ORDER BY data_ordine, id_ordine_fornitore",
        articoliFornitoreParametriStorico(fornitore, articolo, anno));
}

// ---- copying another supplier's list -----------------------------------------------------

RowSet leggiArticoliImportazione(Connection& db, const QString& fornitore) {
    return db.query("SELECT f.principale, f.codice_articolo, a.descrizione_articolo, f.codice_articolo_fornitore,"
                    " f.descrizione_articolo_fornitore, f.codice_soggetto, f.codice_marca"
                    " FROM articoli_x_fornitore f JOIN articoli a USING (codice_articolo)"
                    " WHERE f.codice_soggetto = :codice_soggetto ORDER BY f.codice_articolo, f.codice_marca",
                    {{"codice_soggetto", fornitore}});
}

QString erroreSorgente(const QString& sorgente, const QString& destinazione, int articoliSorgente) {
    // Has to be checked before importa, which doesn't repeat the test. With the same supplier on
    // both sides its DELETE would remove all of that supplier's articles and leave the INSERT
    // nothing to copy.
    if (sorgente == destinazione) return ErroreStessoFornitore;
    if (articoliSorgente <= 0) return ErroreNessunArticoloDaImportare;
    return {};
}

void importa(Connection& db, const QString& destinazione, const QString& sorgente, const OpzioniImportazione& o) {
    const Params chiavi{{"codice_soggetto_attuale", destinazione}, {"codice_soggetto_import", sorgente}};
    UnitOfWork uow(db);
    // The destination's rows of the articles both have go, every brand, and
    // their breaks with them (the breaks follow their supplier article).
    db.exec("DELETE FROM articoli_x_fornitore"
            " WHERE codice_soggetto=:codice_soggetto_attuale AND codice_articolo IN"
            "  (SELECT codice_articolo FROM articoli_x_fornitore WHERE codice_soggetto=:codice_soggetto_import)",
            chiavi);
    // Copies what belongs to the article and resets what belongs to the source supplier: its
    // codes, description and bar code become null, prices and discount 0, principale false. The
    // qualification is the destination's own, false if it has none. NOT EXISTS sees the table as
    // it was when the statement started, so several brands of one article are all copied.
    db.exec("INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_articolo_fornitore,"
            " descrizione_articolo_fornitore, lotto_minimo, lead_time, prezzo_ultimo, sconto, tolleranza_percent,"
            " principale, obsoleto, prezzo_pattuito, fornitore_qualificato, bar_code_fornitore,"
            " quantita_x_confezione, codice_unita_misura_acquisto, codice_marca)"
            " SELECT s.codice_articolo, :codice_soggetto_attuale, NULL, NULL, s.lotto_minimo, s.lead_time, 0, 0,"
            "  s.tolleranza_percent, false, s.obsoleto, 0,"
            "  coalesce((SELECT q.tipo = 'Qualif.' FROM qualificazione_fornitori q"
            "            WHERE q.codice_soggetto = :codice_soggetto_attuale), false),"
            "  NULL, s.quantita_x_confezione, s.codice_unita_misura_acquisto, s.codice_marca"
            " FROM articoli_x_fornitore s"
            " WHERE s.codice_soggetto = :codice_soggetto_import AND NOT EXISTS"
            "  (SELECT 1 FROM articoli_x_fornitore d"
            "    WHERE d.codice_soggetto = :codice_soggetto_attuale AND d.codice_articolo = s.codice_articolo)",
            chiavi);
    if (o.trasferisciPrincipale) {
        // Must run before the source's flags are cleared below, because it reads them to know
        // which articles to mark.
        db.exec("UPDATE articoli_x_fornitore SET principale=true"
                " FROM( SELECT codice_articolo, codice_soggetto,principale"
                "       FROM articoli_x_fornitore"
                "       WHERE codice_soggetto=:codice_soggetto_import and principale) as foo"
                " WHERE articoli_x_fornitore.codice_articolo=foo.codice_articolo"
                "  and articoli_x_fornitore.codice_soggetto=:codice_soggetto_attuale",
                chiavi);
        db.exec("UPDATE articoli_x_fornitore SET principale=false WHERE codice_soggetto=:codice_soggetto_import",
                {{"codice_soggetto_import", sorgente}});
    }
    if (o.importaPrezzi) {
        // Needs the articles copied above, as breaks belong to a supplier article. The earlier
        // DELETE has already removed the destination's old breaks for these articles, so the two
        // lists don't mix. The copies are dated today, not with the source's date.
        db.exec("INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, quantita_da,"
                " prezzo_fornitore, sconto_fornitore, data_inserimento, codice_marca)"
                " SELECT codice_articolo, :codice_soggetto_attuale, quantita_da, prezzo_fornitore, sconto_fornitore,"
                "  current_date, codice_marca"
                " FROM listini_x_articoli_fornitore WHERE codice_soggetto=:codice_soggetto_import",
                chiavi);
    }
    uow.commit();
}

}  // namespace articoliFornitore
