/*
 * Reads, creates, copies and deletes the revisions of an article, each a row of distinta_base, and
 * answers the questions the window asks before doing so. A new revision is numbered from
 * ultimaRevisione(), created through articoli::creaRevisione() and filled by
 * CopiaDistintaSuRevisione(), all within one transaction. Functions that take a UnitOfWork leave
 * the commit to the caller; the two that take a Connection and write open a transaction only if
 * none is running. The checks return texts or flags and show nothing themselves.
 */
#include "masterdata/articoli/RevisioniArticolo.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "masterdata/articoli/Articoli.h"
#include <optional>

namespace revisioni {

namespace {

// The statement passed in must use both names, :codice_articolo and :revisione_articolo, and
// return a single count.
int contaRevisioneArticolo(Connection& db, const TestoSql& sql, const QString& codice, int revisione) {
    return db.scalar<int>(sql, {{"codice_articolo", codice}, {"revisione_articolo", revisione}});
}

}  // namespace

// The descending order is relied upon: the window takes row 0 as the highest revision and
// preselects it.
RowSet leggiRevisioni(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM distinta_base WHERE codice_articolo = :codice_articolo"
                    " ORDER BY revisione_articolo DESC",
                    {{"codice_articolo", codice}});
}

// Insert and delete are statements that touch no row, so applying cached changes can only update
// the listed columns. The static object lets callers keep the reference.
const UpdateSql& sqlRevisioni() {
    static const UpdateSql sql{
        // Revisions are inserted and deleted by their own routines.
        "SELECT 1 WHERE false",
        "UPDATE distinta_base SET note_revisione = :note_revisione, codice_revisione = :codice_revisione,"
        " quantita_etichetta = :quantita_etichetta, codice_magazzino = :codice_magazzino,"
        " soglia_allarme_allestimento = :soglia_allarme_allestimento"
        " WHERE id_distinta = :OLD_id_distinta",
        "SELECT 1 WHERE false",
    };
    return sql;
}

UltimaRevisione ultimaRevisione(Connection& db, const QString& codice) {
    const RowSet r = db.query("SELECT revisione_articolo, id_distinta FROM distinta_base"
                              " WHERE codice_articolo = :codice_articolo"
                              " ORDER BY revisione_articolo DESC LIMIT 1",
                              {{"codice_articolo", codice}});
    // The default -1 makes "newest + 1" come out as 0 for an article without revisions.
    if (r.isEmpty()) return {};
    return {r.at(0, "revisione_articolo").asInteger(), r.at(0, "id_distinta").asInteger()};
}

// With no revision yet, -1 + 1 gives 0 and nothing is copied; with newest revision 3, revision 4
// is created and filled from the id of revision 3. Number, row and copy share one transaction, so
// a failed copy does not leave a committed revision without its contents.
RevisioneCreata NuovaRevisioneArticolo(Connection& db, const QString& codice, const QVariant& magazzino) {
    std::optional<UnitOfWork> propria;
    // Empty when the caller already has a transaction open: then the commit at the end is skipped
    // and the caller decides the outcome. If a step throws, commit() is not reached.
    if (!db.inTransaction()) propria.emplace(db);
    const UltimaRevisione ultima = ultimaRevisione(db, codice);
    RevisioneCreata nuova;
    nuova.revisione = ultima.revisione + 1;
    nuova.idDistinta = articoli::creaRevisione(db, codice, nuova.revisione, magazzino, &nuova.categorieCreate);
    // The new revision starts from the newest one, whichever the user was looking at.
    if (nuova.revisione > 0) CopiaDistintaSuRevisione(db, codice, ultima.idDistinta, nuova.revisione);
    if (propria) propria->commit();
    return nuova;
}

// Called from NuovaRevisioneArticolo() it finds a transaction open and joins it; called alone it
// opens and commits its own.
void CopiaDistintaSuRevisione(Connection& db, const QString& codice, int vecchioIdDistinta, int nuovaRevisione) {
    std::optional<UnitOfWork> propria;
    if (!db.inTransaction()) propria.emplace(db);
    // The last argument is the one importaDistinta() calls crea_ex_novo: false, because the target
    // revision must already exist.
    db.query(
        "SELECT bom_importa_distinta_su_articolo(:codice_articolo, :nuova_revisione, :old_id_distinta, false)",
        {{"codice_articolo", codice}, {"nuova_revisione", nuovaRevisione}, {"old_id_distinta", vecchioIdDistinta}});
    if (propria) propria->commit();
}

QString motivoNonEliminabile(Connection& db, const QString& codice, const QString& revisione) {
    const QVariant massima = db.scalarValue("SELECT max(revisione_articolo) AS numero FROM distinta_base"
                                           " WHERE codice_articolo = :codice_articolo",
                                           {{"codice_articolo", codice}});
    // max() over no rows is NULL, so an article without revisions is refused like an old revision.
    // The comparison is on text: with newest revision 4, " 4 " passes after trimming, while "3" or
    // an empty selector is refused.
    if (massima.isNull() || Campo(massima).asString() != revisione.trimmed()) return TestoSoloUltima;
    // The text equals the number read from the database at this point, so the conversion cannot
    // meet other text.
    const int numero = revisione.trimmed().toInt();
    if (contaRevisioneArticolo(db,
                               "SELECT count(*) AS numero FROM movimenti_magazzino"
                               " WHERE codice_articolo = :codice_articolo AND revisione_articolo = :revisione_articolo",
                               codice, numero) > 0)
        return "Operazione Annullata: l'articolo a revisione " + QString::number(numero) + " è già stato movimentato";
    return {};
}

// Job orders do not block the deletion in motivoNonEliminabile(); they are a separate question, so
// the caller has to ask this one too.
bool revisioneConCommesse(Connection& db, const QString& codice, int revisione) {
    return contaRevisioneArticolo(db,
                                  "SELECT count(*) AS numero FROM commesse"
                                  " WHERE codice_articolo = :codice_articolo"
                                  " AND revisione_articolo = :revisione_articolo",
                                  codice, revisione) > 0;
}

QString testoCommesseRevisione(int revisione) {
    return "Attenzione sono presenti commesse per l'articolo a revisione " + QString::number(revisione) + "\r\n" +
           "Continuare comunque?";
}

void eliminaRevisione(UnitOfWork& uow, int idDistinta) {
    const int righe =
        uow.db().exec("DELETE FROM distinta_base WHERE id_distinta = :id_distinta", {{"id_distinta", idDistinta}});
    // Zero rows means the revision was already gone. Throwing here, before the caller commits,
    // keeps the rest of the unit of work from being confirmed on a wrong assumption.
    if (righe != 1) throw ERecordModificato(righe);
}

QStringList avvisiImportazione(Connection& db, int idDistinta) {
    // The outer SELECT has no FROM, so exactly one row comes back even for an unknown id: both
    // counts are then 0 and the list of warnings is empty. Row 0 can therefore be read without a
    // test.
    const RowSet r = db.query(
        "WITH rev AS (SELECT codice_articolo, revisione_articolo FROM distinta_base WHERE id_distinta = :id_distinta)"
        " SELECT (SELECT count(*) FROM movimenti_magazzino m, rev"
        "          WHERE (m.codice_articolo, m.revisione_articolo) = (rev.codice_articolo, rev.revisione_articolo))"
        "          AS movimenti,"
        "        (SELECT count(*) FROM commesse c, rev"
        "          WHERE (c.codice_articolo, c.revisione_articolo) = (rev.codice_articolo, rev.revisione_articolo))"
        "          AS commesse",
        {{"id_distinta", idDistinta}});
    QStringList avvisi;
    if (r.at(0, "movimenti").asInteger() > 0)
        avvisi << QStringLiteral("Attenzione l'Articolo Selezionato presenta \r\nMovimenti di Magazzino");
    if (r.at(0, "commesse").asInteger() > 0)
        avvisi << QStringLiteral("Attenzione l'Articolo Selezionato presenta \r\ndelle commesse di produzione");
    return avvisi;
}

// Runs in the caller's transaction and does not commit, so the import can still be dropped
// together with the caller's other writes.
int importaDistinta(UnitOfWork& uow, const QString& codice, int revisione, int idDistinta, bool creaExNovo) {
    return uow.db().scalar<int>(
        "SELECT bom_importa_distinta_su_articolo(:codice_articolo, :revisione_articolo, :id_distinta, :crea_ex_novo)",
        {{"codice_articolo", codice},
         {"revisione_articolo", revisione},
         {"id_distinta", idDistinta},
         {"crea_ex_novo", creaExNovo}});
}

// Two roles of an article meet here: the filter is on the component (ad), while the code, revision
// and description returned are those of the parent bill (db and a).
RowSet distinteConRevisione(Connection& db, const QString& codice, int revisione) {
    return db.query("SELECT db.id_distinta,"
                    "  db.codice_articolo AS codice_articolo_padre,"
                    "  db.revisione_articolo AS revisione_articolo_padre,"
                    "  a.descrizione_articolo,"
                    "  ad.quantita"
                    " FROM distinta_base db"
                    "  JOIN articoli a USING (codice_articolo)"
                    "  JOIN articoli_x_distinta_base ad USING (id_distinta)"
                    " WHERE ad.codice_articolo = :codice_articolo"
                    "  AND ad.revisione_articolo = :revisione_articolo",
                    {{"codice_articolo", codice}, {"revisione_articolo", revisione}});
}

// The stato_riga condition applies to the single row, so an order appears only through its rows
// still in state 0, one line for each.
RowSet ordiniConRevisione(Connection& db, const QString& codice, int revisione) {
    return db.query("SELECT id_ordine_cliente,"
                    "  codice_soggetto,"
                    "  nome_soggetto,"
                    "  numero_riga,"
                    "  descrizione_riga,"
                    "  quantita,"
                    "  ocr.data_consegna_prevista"
                    " FROM ordini_clienti_righe ocr"
                    "  JOIN ordini_clienti oc USING (id_ordine_cliente)"
                    "  JOIN clienti_fornitori cf USING (codice_soggetto)"
                    " WHERE codice_articolo = :codice_articolo"
                    "  AND revisione_articolo = :revisione_articolo"
                    "  AND stato_riga = 0",
                    {{"codice_articolo", codice}, {"revisione_articolo", revisione}});
}

}  // namespace revisioni
