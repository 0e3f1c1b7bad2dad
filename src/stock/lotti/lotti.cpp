/*
 * Holds the queries and the save rules behind the lot windows. cerca builds the rows that the
 * management form edits, and salva validates those same rows and writes them back through the
 * UPDATE from aggiornamento, so the two statements must agree on column names. The remaining
 * functions are plain reads for look-up lists, scrap totals and the lot information dialog. Values
 * from the user reach the SQL as bound parameters.
 */
#include "stock/lotti/lotti.h"
#include "db/Connection.h"
#include "db/Errors.h"

namespace lotti {

namespace {

// A macro, so that the compiler can join it with the WHERE and ORDER BY literals in cerca. lm.*
// brings along columns the form does not show but the UPDATE writes, such as esaurito. The article
// is an inner join: a lot without one is not listed. Note and supplier come as one block, so a
// note without its supplier leaves all their columns null, while the lot still appears.
#define LOTTI_REGISTRO                                                                                        \
    "SELECT lm.*, a.descrizione_articolo, a.codice_classe_articolo, a.codice_unita_misura,"                  \
    "       di.codice_soggetto AS codice_fornitore, di.codice_bolla AS bolla_ingresso,"                      \
    "       di.data_bolla AS data_bolla_ingresso, di.nome_soggetto AS fornitore, c.quantita_prodotta"        \
    "  FROM lotti_materiale lm"                                                                               \
    "  JOIN articoli a ON a.codice_articolo = lm.codice_articolo"                                             \
    "  LEFT JOIN (SELECT d.id_ddt_ingresso, d.codice_soggetto, d.codice_bolla, d.data_bolla, cf.nome_soggetto" \
    "               FROM ddt_ingresso d JOIN clienti_fornitori cf ON cf.codice_soggetto = d.codice_soggetto) di" \
    "         ON di.id_ddt_ingresso = lm.id_ddt_ingresso"                                                     \
    "  LEFT JOIN commesse c ON c.codice_commessa = lm.codice_commessa"

// Highest lot id first. The leading space separates it from the condition before it.
#define LOTTI_ORDINE " ORDER BY lm.id_lotto_materiale DESC"

}  // namespace

QString messaggioValoreMancante(Ricerca ricerca) {
    switch (ricerca) {
    case Ricerca::Articolo: return QStringLiteral("Inserire codice articolo");
    case Ricerca::LottoArticolo: return QStringLiteral("Inserire numero lotto interno");
    case Ricerca::LottoProduzione: return QStringLiteral("Inserire lotto produzione");
    case Ricerca::DataProduzione: return QStringLiteral("Inserire data produzione");
    // No message for this case; the form asks for one only after a criterion has been chosen.
    case Ricerca::Nessuna: break;
    }
    return {};
}

// A date counts as missing when it is not valid. Anything else is judged by its trimmed text, so a
// field holding only blanks is missing too.
bool valoreMancante(const QVariant& valore) {
    if (valore.isNull() || !valore.isValid()) return true;
    if (valore.typeId() == QMetaType::QDate) return !valore.toDate().isValid();
    return valore.toString().trimmed().isEmpty();
}

// Each criterion adds its own condition to the same SELECT, so the result has the same columns
// whichever search was made. With no criterion an empty row set comes back without a query.
RowSet cerca(Connection& db, Ricerca ricerca, const QVariant& valore) {
    switch (ricerca) {
    case Ricerca::Articolo:
        return db.query(LOTTI_REGISTRO " WHERE lm.codice_articolo = :valore" LOTTI_ORDINE, {{"valore", valore}});
    case Ricerca::LottoArticolo: {
        bool ok = false;
        const int id = valore.toString().trimmed().toInt(&ok);
        // " 57 " is accepted as 57, while "57a" or a number too large for an int, such as
        // 3000000000, stops here before the query.
        if (!ok) throw EKvaValidation(QStringLiteral("Errore: Numero lotto non valido"));
        return db.query(LOTTI_REGISTRO " WHERE lm.id_lotto_materiale = :valore" LOTTI_ORDINE, {{"valore", id}});
    }
    case Ricerca::LottoProduzione:
        // ILIKE ignores case and compares the whole code, unless the typed text contains the
        // wildcards % or _.
        return db.query(LOTTI_REGISTRO " WHERE lm.codice_lotto_azienda ILIKE :valore" LOTTI_ORDINE,
                        {{"valore", valore.toString()}});
    case Ricerca::DataProduzione: {
        const QDate d = valore.toDate();
        // The range includes its start and excludes its end: for 10 March it takes planned starts
        // from the 10th up to, but not including, the 12th. The condition on c also drops lots
        // without a job order, despite the left join.
        return db.query(LOTTI_REGISTRO " WHERE c.data_avvio_previsto >= :dal AND c.data_avvio_previsto < :oltre"
                                       LOTTI_ORDINE,
                        {{"dal", d}, {"oltre", d.addDays(2)}});
    }
    case Ricerca::Nessuna: break;
    }
    return {};
}

// Only columns of lotti_materiale are written, never those joined in for display. Only the modify
// statement is set, with no insert or delete. The row is found by the OLD_ value of its id, which
// is itself not among the columns set.
UpdateSql aggiornamento() {
    UpdateSql u;
    u.modifySql = "UPDATE lotti_materiale SET codice_articolo = :codice_articolo,"
                  " data_e_ora_creazione = :data_e_ora_creazione, id_ddt_ingresso = :id_ddt_ingresso,"
                  " quantita_lotto = :quantita_lotto, codice_lotto_fornitore = :codice_lotto_fornitore,"
                  " codice_lotto_cliente = :codice_lotto_cliente, revisione_articolo = :revisione_articolo,"
                  " esaurito = :esaurito, id_lotto_ingresso_padre = :id_lotto_ingresso_padre,"
                  " codice_commessa = :codice_commessa, codice_lotto_azienda = :codice_lotto_azienda,"
                  " data_scadenza = :data_scadenza, data_scadenza_date = :data_scadenza_date,"
                  " data_scadenza_string = :data_scadenza_string, note_lotto_materiale = :note_lotto_materiale"
                  " WHERE id_lotto_materiale = :OLD_id_lotto_materiale";
    return u;
}

// Checks modified rows only, so an untouched row cannot block a save. The first blank article code
// throws; whether the code exists is not checked here.
void valida(const RowSet& risultato) {
    for (int r = 0; r < risultato.rowCount(); ++r) {
        if (risultato.stato(r) != RowSet::Stato::Modificata) continue;
        if (risultato.at(r, QStringLiteral("codice_articolo")).asString().trimmed().isEmpty())
            throw EKvaValidation(QStringLiteral("Errore: Il codice articolo non può essere nullo"));
    }
}

// Validation runs before the unit of work opens, so a refused row means nothing has been sent. The
// rows are marked as saved only after the database commit: if an earlier step throws, they still
// count as modified.
void salva(Connection& db, RowSet& risultato) {
    valida(risultato);
    UnitOfWork uow(db);
    risultato.applyUpdates(db, aggiornamento());
    uow.commit();
    risultato.commitUpdates();
}

// Sums the scrap over the phases of a job order, in the unit of the article it produces. Because
// of the GROUP BY, no matching phase means no row, where a bare SUM would return one row holding
// null.
RowSet scarti(Connection& db, const QString& codiceCommessa) {
    return db.query("SELECT a.codice_unita_misura, SUM(v.quantita_giacente_scarto) AS quantita_scarti"
                    "  FROM avanzamento_commessa_per_fase v"
                    "  JOIN commesse c ON c.codice_commessa = v.codice_commessa"
                    "  JOIN articoli a ON a.codice_articolo = c.codice_articolo"
                    " WHERE v.codice_commessa = :commessa"
                    " GROUP BY a.codice_unita_misura",
                    {{"commessa", codiceCommessa}});
}

// All joins are left joins, so an existing lot gives its row even without a delivery note,
// supplier or article.
RowSet infoLotto(Connection& db, int idLotto) {
    return db.query("SELECT lm.id_lotto_materiale, lm.codice_articolo, a.descrizione_articolo, d.codice_bolla,"
                    "       d.data_bolla, cf.nome_soggetto, lm.codice_lotto_fornitore, lm.quantita_lotto,"
                    "       a.codice_unita_misura"
                    "  FROM lotti_materiale lm"
                    "  LEFT JOIN ddt_ingresso d ON d.id_ddt_ingresso = lm.id_ddt_ingresso"
                    "  LEFT JOIN clienti_fornitori cf ON cf.codice_soggetto = d.codice_soggetto"
                    "  LEFT JOIN articoli a ON a.codice_articolo = lm.codice_articolo"
                    " WHERE lm.id_lotto_materiale = :id",
                    {{"id", idLotto}});
}

// A null obsolete flag counts as active. The form's list reads the columns by position: code
// first, then description.
RowSet articoliAttivi(Connection& db) {
    return db.query("SELECT codice_articolo, descrizione_articolo FROM articoli"
                    " WHERE NOT COALESCE(articolo_obsoleto, false) ORDER BY codice_articolo");
}

// Here too the position matters: the lot id becomes the item's value and the article code only its
// label.
RowSet lottiConArticolo(Connection& db) {
    return db.query("SELECT id_lotto_materiale, codice_articolo FROM lotti_materiale ORDER BY id_lotto_materiale");
}

}  // namespace lotti
