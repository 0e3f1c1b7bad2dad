/*
 * Moves a job order's material between stores in two steps: trattieni holds the moves in a
 * temporary table, and conferma posts them to movimenti_magazzino. The table belongs to the
 * database session, so preparaTabella has to run first on the same connection, and other stations
 * do not see the held rows. A hold is written as pairs of rows, minus on the giving store and plus
 * on the receiving one. codice_magazzino_dal is the store a row's quantity applies to, so the plus
 * row has the two stores swapped; the lists and limits rely on this.
 */
#include "shopfloor/prelievi/MovimentiInterni.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/GuardiaDocumento.h"
#include "db/TipoDocumento.h"
#include "db/Valori.h"
#include "production/commesse/Commesse.h"
#include "stock/Movimenti.h"

namespace movimentiInterni {

// Only "R", in either case and with spaces around it, means a return; other text, empty included,
// is taken as a pick.
Tipo tipoDaTesto(const QString& tipo) {
    return tipo.trimmed().toUpper() == "R" ? Tipo::Riversamento : Tipo::Prelievo;
}

// The lists and the return limit look for "801" and "806" by code, so the moves of class type 1
// are counted there only through the store "WP01". Other class types get an empty string.
QString causale(int tipoClasse, Tipo tipo) {
    const bool prelievo = tipo == Tipo::Prelievo;
    if (tipoClasse == 2 || tipoClasse == 7) return prelievo ? "801" : "806";
    if (tipoClasse == 1) return prelievo ? "803" : "804";
    return {};
}

double passoQuantita(bool divisibile) {
    return divisibile ? 0.5 : 1;
}

// The joins are inner, so an unknown job order, or one whose article or class is not found, gives
// 0, for which causale and magazzinoManutenzione return an empty string.
int tipoClasseCommessa(Connection& db, const QString& codiceCommessa) {
    const RowSet r = db.query("SELECT k.id_tipo_classe_articolo FROM commesse c"
                              " JOIN articoli a ON a.codice_articolo = c.codice_articolo"
                              " JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                              " WHERE c.codice_commessa = :c",
                              {{"c", codiceCommessa}});
    return r.isEmpty() ? 0 : r.at(0, "id_tipo_classe_articolo").asInteger();
}

// An invalid QVariant stands for a user who is unknown or has no operator, so the caller can tell
// this from an id.
QVariant operatoreUtente(Connection& db) {
    const RowSet r = db.query("SELECT id_operatore FROM utenti_software WHERE nome_utente = :u",
                              {{"u", db.parametri().utente}});
    if (r.isEmpty() || r.at(0, "id_operatore").isNull()) return {};
    return r.at(0, "id_operatore").asInteger();
}

void preparaTabella(Connection& db) {
    db.exec("CREATE TEMP TABLE IF NOT EXISTS movimenti_interni_temp ("
            " codice_articolo varchar(30), revisione_articolo integer, id_lotto_materiale integer, fase integer,"
            " data_e_ora timestamp, codice_causale varchar(10), codice_magazzino_dal varchar(10),"
            " codice_magazzino_al varchar(10), codice_commessa varchar(20), quantita_movimento numeric,"
            " id_movimento_interno_temp integer, id_operatore integer, costo_ultimo_mp numeric)");
    // The table may be left from an earlier call in this session, so it is emptied; calling this
    // again throws away what is held. The pg_temp prefix keeps the statement off a table of the
    // same name in another schema.
    db.exec("DELETE FROM pg_temp.movimenti_interni_temp");
}

// After this, the functions that read or write held rows fail until preparaTabella runs again, as
// their statements name the table directly.
void eliminaTabella(Connection& db) {
    db.exec("DROP TABLE IF EXISTS pg_temp.movimenti_interni_temp");
}

namespace {

// One set of names for disponibile, trattieni and riversabile, so that the macros find their
// parameters; a statement may use only some of them.
Params mviParametri(const Richiesta& r) {
    return {{"a", r.codiceArticolo},
            {"rev", r.revisione},
            {"dal", r.magazzinoDal},
            {"al", r.magazzinoAl},
            {"q", QVariant::fromValue(r.quantita)},
            {"disc", r.lottiDiscendenti},
            {"causale", r.causale},
            {"commessa", r.codiceCommessa},
            {"fase", r.fase},
            {"data", r.dataEOra},
            {"operatore", r.idOperatore}};
}

}  // namespace

// The stock per lot and cost group of the "from" store, the held rows
// counted in. Shared by both statements below.
#define MVI_GRUPPI                                                                                              \
    "WITH gruppi AS ("                                                                                          \
    " SELECT u.id_lotto_materiale, u.costo_ultimo_mp, sum(u.q) AS q FROM ("                                     \
    "  SELECT m.id_lotto_materiale, m.costo_ultimo_mp, m.quantita_movimento AS q FROM ONLY movimenti_magazzino m" \
    "   WHERE m.codice_articolo = :a AND m.codice_magazzino = :dal"                                             \
    "     AND (CAST(:rev AS integer) < 0 OR m.revisione_articolo = :rev)"                                       \
    "  UNION ALL"                                                                                               \
    "  SELECT t.id_lotto_materiale, t.costo_ultimo_mp, t.quantita_movimento FROM pg_temp.movimenti_interni_temp t" \
    "   WHERE t.codice_articolo = :a AND t.codice_magazzino_dal = :dal"                                         \
    "     AND (CAST(:rev AS integer) < 0 OR t.revisione_articolo = :rev)"                                       \
    " ) u GROUP BY u.id_lotto_materiale, u.costo_ultimo_mp HAVING sum(u.q) > 0)"

// Held rows count as if posted: with 10 in the store and 4 held to leave it, 6 are available. A
// lot and cost group at zero or below is dropped before the sum, so groups of 10 and -3 give 10,
// not 7. trattieni draws from the same groups.
Decimal disponibile(Connection& db, const Richiesta& r) {
    return db.scalar<Decimal>(MVI_GRUPPI " SELECT coalesce(sum(q), 0) FROM gruppi", mviParametri(r));
}

// Does not refuse a shortage, so a caller that wants a limit has to compare with disponibile
// first. A quantity of 0 or less writes no row, yet a number is still returned.
int trattieni(Connection& db, const Richiesta& r) {
    // The rows of one call share this number, 1 on an empty table. It is unique only among the
    // rows held now: once eliminaTrattenuti removes the highest, it is given out again.
    const int numero =
        db.scalar<int>("SELECT coalesce(max(id_movimento_interno_temp), 0) + 1 FROM pg_temp.movimenti_interni_temp");
    Params p = mviParametri(r);
    p.set("numero", numero);
    // prima is the stock of the groups before this one, so a group gives the smaller of its stock
    // and what is still wanted. With 10 in lot 5 and 4 in lot 7, a request for 12 takes 10 and 2,
    // or in descending order 4 from lot 7 and 8 from lot 5. A request for 20 takes all 14 and adds
    // 6 without a lot, at the last group's cost. Negating the lot id turns the order round while
    // stock without a lot stays last. The LATERAL list writes each share as its minus and plus
    // row.
    db.exec(MVI_GRUPPI
            ", ordinati AS ("
            " SELECT g.*, row_number() OVER w AS n,"
            "        coalesce(sum(g.q) OVER (w ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS prima"
            "   FROM gruppi g"
            " WINDOW w AS (ORDER BY CASE WHEN :disc THEN -g.id_lotto_materiale ELSE g.id_lotto_materiale END"
            "              NULLS LAST, g.costo_ultimo_mp NULLS LAST)"
            "), quote AS ("
            " SELECT id_lotto_materiale, costo_ultimo_mp, least(q, CAST(:q AS numeric) - prima) AS quota"
            "   FROM ordinati WHERE prima < CAST(:q AS numeric)"
            " UNION ALL"
            " SELECT NULL, (SELECT o.costo_ultimo_mp FROM ordinati o ORDER BY o.n DESC LIMIT 1),"
            "        CAST(:q AS numeric) - (SELECT coalesce(sum(g.q), 0) FROM gruppi g)"
            "  WHERE CAST(:q AS numeric) > (SELECT coalesce(sum(g.q), 0) FROM gruppi g)"
            ")"
            " INSERT INTO pg_temp.movimenti_interni_temp (codice_articolo, revisione_articolo, id_lotto_materiale,"
            "  fase, data_e_ora, codice_causale, codice_magazzino_dal, codice_magazzino_al, codice_commessa,"
            "  quantita_movimento, id_movimento_interno_temp, id_operatore, costo_ultimo_mp)"
            " SELECT CAST(:a AS text), nullif(CAST(:rev AS integer), -1), q.id_lotto_materiale, CAST(:fase AS integer),"
            "        COALESCE(CAST(:data AS timestamp), localtimestamp), CAST(:causale AS text), s.dal, s.al,"
            "        CAST(:commessa AS text),"
            "        s.segno * q.quota, CAST(:numero AS integer), CAST(:operatore AS integer), q.costo_ultimo_mp"
            "   FROM quote q"
            "  CROSS JOIN LATERAL (VALUES (CAST(:dal AS text), CAST(:al AS text), -1),"
            "                             (CAST(:al AS text), CAST(:dal AS text), 1)) AS s (dal, al, segno)"
            "  WHERE q.quota > 0",
            p);
    return numero;
}

#undef MVI_GRUPPI

// What job order r.codice_commessa has in store r.dal of article
// r.codice_articolo (revision r.rev, below 0 = all) as its picks moved it
// there: "801"/"806" rows, or any row of the maintenance store "WP01", as
// the return lists count them. Shared by the request and the confirmation.
#define MVI_PRELEVATO_IN                                                                                         \
    "(SELECT coalesce(sum(m.quantita_movimento), 0) FROM ONLY movimenti_magazzino m"                              \
    "  WHERE m.codice_commessa = r.codice_commessa AND m.codice_articolo = r.codice_articolo"                    \
    "    AND m.codice_magazzino = r.dal AND (r.rev < 0 OR m.revisione_articolo = r.rev)"                         \
    "    AND (r.dal = 'WP01' OR m.codice_causale IN ('801', '806')))"

Decimal riversabile(Connection& db, const Richiesta& r) {
    // Posted quantity less what is already held to leave the store: 8 out and 3 held give 5. Only
    // negative held rows are added, so a pick held into this store cannot be returned before it is
    // confirmed. The derived table r gives the parameters the column names that the macro expects.
    return db.scalar<Decimal>(
        "SELECT " MVI_PRELEVATO_IN
        "       + (SELECT coalesce(sum(t.quantita_movimento), 0) FROM pg_temp.movimenti_interni_temp t"
        "           WHERE t.codice_commessa = r.codice_commessa AND t.codice_articolo = r.codice_articolo"
        "             AND t.codice_magazzino_dal = r.dal AND t.quantita_movimento < 0"
        "             AND (r.rev < 0 OR t.revisione_articolo = r.rev))"
        "  FROM (SELECT CAST(:commessa AS text) AS codice_commessa, CAST(:a AS text) AS codice_articolo,"
        "               CAST(:rev AS integer) AS rev, CAST(:dal AS text) AS dal) r",
        mviParametri(r));
}

namespace {

// Under the job order's lock, what is held to return must still be out:
// another station may have returned it meanwhile.
void mviControllaRiversamento(Connection& db) {
    // Holds of one article, revision and store are judged together: 4 and 3 held against 6 out are
    // refused, 6 against 6 passes. A held row without a revision becomes -1, which the macro reads
    // as all revisions. The macro stands twice because WHERE cannot use the alias fuori.
    const RowSet oltre = db.query(
        "SELECT r.codice_articolo, r.q, " MVI_PRELEVATO_IN " AS fuori"
        "  FROM (SELECT codice_commessa, codice_articolo, coalesce(revisione_articolo, -1) AS rev,"
        "               codice_magazzino_dal AS dal, -sum(quantita_movimento) AS q"
        "          FROM pg_temp.movimenti_interni_temp WHERE quantita_movimento < 0"
        "         GROUP BY 1, 2, 3, 4) r"
        " WHERE r.q > " MVI_PRELEVATO_IN
        " ORDER BY r.codice_articolo LIMIT 1");
    if (!oltre.isEmpty())
        throw EKvaValidation(
            erroreRiversamento(oltre.at(0, "codice_articolo").asString(), oltre.at(0, "fuori").asDecimal()));
}

}  // namespace

#undef MVI_PRELEVATO_IN

QString erroreRiversamento(const QString& codiceArticolo, const Decimal& riversabile) {
    return "Impossibile riversare più di quanto prelevato dalla commessa: di " + codiceArticolo +
           " si possono riversare al massimo " + riversabile.toString();
}

// The minus and plus rows of a hold share article and revision, so they go together and no half
// move is left to post. Rows held without a revision have null there and are reached only with a
// revision below 0.
void eliminaTrattenuti(Connection& db, const QString& codiceArticolo, int revisione) {
    db.exec("DELETE FROM pg_temp.movimenti_interni_temp WHERE codice_articolo = :a"
            " AND (CAST(:rev AS integer) < 0 OR revisione_articolo = :rev)",
            {{"a", codiceArticolo}, {"rev", revisione}});
}

bool haTrattenuti(Connection& db) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM pg_temp.movimenti_interni_temp)");
}

RowSet listaPrelievo(Connection& db, const QString& codiceCommessa, int fase) {
    // Picked amounts are summed by article alone, so the same figure shows on each revision and in
    // each phase that uses the article. For a pick, the held rows on a work-in-progress store are
    // the plus rows, which is why the two store columns are read crosswise. The required quantity
    // is per piece: 2 for a job order of 50 gives 100.
    return db.query(
        "WITH wip AS (SELECT codice_magazzino FROM magazzini WHERE magazzino_working_progress),"
        " prelevato AS ("
        "  SELECT m.codice_articolo, sum(m.quantita_movimento) AS q FROM ONLY movimenti_magazzino m"
        "   WHERE m.codice_commessa = :c AND m.codice_causale IN ('801', '806')"
        "     AND m.codice_magazzino IN (SELECT codice_magazzino FROM wip)"
        "   GROUP BY m.codice_articolo),"
        " trattenuto AS ("
        "  SELECT t.codice_articolo, sum(t.quantita_movimento) AS q,"
        "         string_agg(DISTINCT t.codice_magazzino_al, ', ') AS magazzino_dal,"
        "         string_agg(DISTINCT t.codice_magazzino_dal, ', ') AS magazzino_al"
        "    FROM pg_temp.movimenti_interni_temp t"
        "   WHERE t.codice_magazzino_dal IN (SELECT codice_magazzino FROM wip)"
        "   GROUP BY t.codice_articolo)"
        " SELECT x.codice_articolo, nullif(x.revisione_articolo, -1) AS revisione_articolo,"
        "        a.descrizione_articolo, a.codice_unita_misura, t.magazzino_dal, t.magazzino_al,"
        "        coalesce(x.quantita, 0) * coalesce(c.quantita_totale, 0) AS quantita_distinta,"
        "        coalesce(p.q, 0) + coalesce(t.q, 0) AS quantita_prelevata"
        "   FROM articoli_x_commessa x"
        "   JOIN commesse c ON c.codice_commessa = x.codice_commessa"
        "   LEFT JOIN articoli a ON a.codice_articolo = x.codice_articolo"
        "   LEFT JOIN prelevato p ON p.codice_articolo = x.codice_articolo"
        "   LEFT JOIN trattenuto t ON t.codice_articolo = x.codice_articolo"
        "  WHERE x.codice_commessa = :c AND x.fase = :f"
        "  ORDER BY x.codice_articolo, x.revisione_articolo",
        {{"c", codiceCommessa}, {"f", fase}});
}

RowSet listaRiversamento(Connection& db, const QString& codiceCommessa, int fase) {
    // riversato takes the plus rows of the held returns and turns their sum negative, so 8 posted
    // and 3 held show as 5 picked and 3 returned. Revisions are compared with IS NOT DISTINCT FROM
    // because an article held without one has null there, and a plain equals would lose its
    // return.
    return db.query(
        "WITH magazzino_fase AS (SELECT codice_magazzino FROM attivita_x_commessa WHERE codice_commessa = :c AND fase = :f),"
        " prelevato AS ("
        "  SELECT m.codice_articolo, nullif(m.revisione_articolo, -1) AS revisione_articolo,"
        "         sum(m.quantita_movimento) AS q FROM ONLY movimenti_magazzino m"
        "   WHERE m.codice_commessa = :c AND m.codice_causale IN ('801', '806')"
        "     AND m.codice_magazzino IN (SELECT codice_magazzino FROM magazzino_fase)"
        "   GROUP BY 1, 2),"
        " riversato AS ("
        "  SELECT t.codice_articolo, t.revisione_articolo, -sum(t.quantita_movimento) AS q,"
        "         string_agg(DISTINCT t.codice_magazzino_al, ', ') AS magazzino_dal,"
        "         string_agg(DISTINCT t.codice_magazzino_dal, ', ') AS magazzino_al"
        "    FROM pg_temp.movimenti_interni_temp t"
        "   WHERE t.codice_commessa = :c AND t.fase = :f AND t.quantita_movimento > 0"
        "   GROUP BY 1, 2)"
        " SELECT p.codice_articolo, p.revisione_articolo, a.descrizione_articolo, a.codice_unita_misura,"
        "        r.magazzino_dal, r.magazzino_al, p.q + coalesce(r.q, 0) AS quantita_prelevata,"
        "        coalesce(-r.q, 0) AS quantita_riversata"
        "   FROM prelevato p"
        "   LEFT JOIN articoli a ON a.codice_articolo = p.codice_articolo"
        "   LEFT JOIN riversato r ON r.codice_articolo = p.codice_articolo"
        "        AND r.revisione_articolo IS NOT DISTINCT FROM p.revisione_articolo"
        "  ORDER BY p.codice_articolo, p.revisione_articolo",
        {{"c", codiceCommessa}, {"f", fase}});
}

// Has to agree with causale on the class types. "WP01" is also written out in the return limit and
// in the maintenance return list, so a change of the name must reach those too.
QString magazzinoManutenzione(int tipoClasse) {
    if (tipoClasse == 1) return "WP01";
    if (tipoClasse == 2 || tipoClasse == 7) return "WP03";
    return {};
}

RowSet listaPrelievoManutenzione(Connection& db, const QString& codiceCommessa) {
    // The full join shows both components not yet picked and held articles outside the bill of
    // materials, whose quantita_distinta stays null. An article held in two revisions gives two
    // rows, each with the whole bill quantity. Minus rows are used, so the stores read straight
    // and the sign is turned. Date and operator are separate maxima and need not belong to the
    // same hold.
    return db.query(
        "WITH distinta AS ("
        "  SELECT r.codice_articolo, sum(r.quantita) AS quantita_distinta"
        "    FROM commesse c"
        "    JOIN distinta_base d ON d.codice_articolo = c.codice_articolo"
        "         AND d.revisione_articolo = coalesce(c.revisione_articolo, 0)"
        "    JOIN articoli_x_distinta_base r ON r.id_distinta = d.id_distinta"
        "   WHERE c.codice_commessa = :c"
        "   GROUP BY r.codice_articolo),"
        " trattenuto AS ("
        "  SELECT t.codice_articolo, t.revisione_articolo, -sum(t.quantita_movimento) AS quantita_movimento,"
        "         max(t.data_e_ora) AS data_e_ora, max(t.id_operatore) AS id_operatore,"
        "         string_agg(DISTINCT t.codice_magazzino_dal, ', ') AS magazzino_dal,"
        "         string_agg(DISTINCT t.codice_magazzino_al, ', ') AS magazzino_al,"
        "         max(t.codice_causale) AS codice_causale"
        "    FROM pg_temp.movimenti_interni_temp t WHERE t.quantita_movimento < 0"
        "   GROUP BY t.codice_articolo, t.revisione_articolo)"
        " SELECT coalesce(d.codice_articolo, t.codice_articolo) AS codice_articolo, t.revisione_articolo,"
        "        a.descrizione_articolo, a.codice_unita_misura, d.quantita_distinta,"
        "        coalesce(t.quantita_movimento, 0) AS quantita_movimento, t.data_e_ora, k.descrizione_causale,"
        "        o.cognome_operatore || ' ' || coalesce(o.nome_operatore, '') AS operatore,"
        "        t.magazzino_dal, t.magazzino_al"
        "   FROM distinta d"
        "   FULL JOIN trattenuto t ON t.codice_articolo = d.codice_articolo"
        "   LEFT JOIN articoli a ON a.codice_articolo = coalesce(d.codice_articolo, t.codice_articolo)"
        "   LEFT JOIN causali k ON k.codice_causale = t.codice_causale"
        "   LEFT JOIN operatori o ON o.id_operatore = t.id_operatore"
        "  ORDER BY 1, 2",
        {{"c", codiceCommessa}});
}

RowSet listaRiversamentoManutenzione(Connection& db, const QString& codiceCommessa, int tipoClasse) {
    // Unlike in listaRiversamento, the posted quantity is not reduced by the held returns: 8
    // posted and 3 held show as 8 and 3. prelevato leads the join, so a held article with nothing
    // posted does not appear.
    return db.query(
        "WITH prelevato AS ("
        "  SELECT m.codice_articolo, m.revisione_articolo, m.codice_magazzino, sum(m.quantita_movimento) AS q"
        "    FROM ONLY movimenti_magazzino m"
        "   WHERE m.codice_commessa = :c AND m.codice_magazzino = :m"
        "     AND (:m = 'WP01' OR m.codice_causale IN ('801', '806'))"
        "   GROUP BY 1, 2, 3),"
        " riversato AS ("
        "  SELECT t.codice_articolo, t.revisione_articolo, sum(t.quantita_movimento) AS q,"
        "         string_agg(DISTINCT t.codice_magazzino_dal, ', ') AS magazzino_al"
        "    FROM pg_temp.movimenti_interni_temp t WHERE t.quantita_movimento > 0"
        "   GROUP BY 1, 2)"
        " SELECT p.codice_articolo, p.revisione_articolo, a.descrizione_articolo, a.codice_unita_misura,"
        "        p.codice_magazzino AS magazzino_dal, r.magazzino_al, p.q AS quantita_prelevata,"
        "        coalesce(r.q, 0) AS quantita_riversata"
        "   FROM prelevato p"
        "   LEFT JOIN articoli a ON a.codice_articolo = p.codice_articolo"
        "   LEFT JOIN riversato r ON r.codice_articolo = p.codice_articolo"
        "        AND r.revisione_articolo IS NOT DISTINCT FROM p.revisione_articolo"
        "  ORDER BY 1, 2",
        {{"c", codiceCommessa}, {"m", magazzinoManutenzione(tipoClasse)}});
}

const ComandoDocumento ConfermaMovimentiCommessa(commesse::TipoCommessa,
                                                 QStringLiteral("Conferma dei prelievi e riversamenti della commessa"));

int conferma(Connection& db, Tipo tipo, bool aggiornaPrelevato) {
    UnitOfWork uow(db);
    // Leaves before the lock and the counter, so an empty confirmation takes no number; 0 tells
    // the caller that nothing was posted.
    if (!haTrattenuti(db)) return 0;
    // The job order's header before the counter and its rows, as every
    // writer of its component rows takes it (its commands, the recordings,
    // the picks' execution and return).
    const QVariant commessa = db.scalarValue("SELECT min(codice_commessa) FROM pg_temp.movimenti_interni_temp");
    // Only the lowest code is locked, so the held rows are expected to belong to one job order. If
    // they carry no code there is no header to lock.
    if (!valori::nullo(commessa)) ConfermaMovimentiCommessa.bloccaSenzaCopia(db, commessa);
    // Has to follow the lock, or a return confirmed by another station between check and insert
    // would go unnoticed. It comes before the new header, so a refused return has posted nothing.
    if (tipo == Tipo::Riversamento) mviControllaRiversamento(db);
    const int testata = movimenti::nuovaTestata(db);
    // Both rows of a pair are posted, with codice_magazzino_dal as the store and the sign as held.
    // Within a hold the minus rows sort first, so stock leaves one store before it enters the
    // other.
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, id_lotto_materiale, codice_magazzino,"
            "  codice_commessa, fase_padre, codice_causale, quantita_movimento, id_operatore, id_movimento_interno,"
            "  data_e_ora, costo_ultimo_mp)"
            " SELECT codice_articolo, revisione_articolo, id_lotto_materiale, codice_magazzino_dal, codice_commessa,"
            "        fase, codice_causale, quantita_movimento, id_operatore, :testata, coalesce(data_e_ora, now()),"
            "        costo_ultimo_mp"
            "   FROM pg_temp.movimenti_interni_temp ORDER BY id_movimento_interno_temp, quantita_movimento",
            {{"testata", testata}});
    if (aggiornaPrelevato) {
        // Takes one side of the pairs, since both would add up to 0: a pick of 12 held as 10 and 2
        // adds 12, a return of 3 adds -3. The grouping is needed because UPDATE FROM applies only
        // one matching source row to a target. Rows held without a phase update the article in all
        // phases of the job order.
        db.exec("UPDATE articoli_x_commessa x SET quantita_prelevata = coalesce(x.quantita_prelevata, 0) + t.q"
                "  FROM (SELECT codice_commessa, fase, codice_articolo, coalesce(revisione_articolo, -1) AS rev,"
                "               sum(quantita_movimento) AS q"
                "          FROM pg_temp.movimenti_interni_temp"
                "         WHERE CASE WHEN :riversamento THEN quantita_movimento <= 0 ELSE quantita_movimento >= 0 END"
                "         GROUP BY 1, 2, 3, 4) t"
                " WHERE x.codice_commessa = t.codice_commessa AND (t.fase IS NULL OR x.fase = t.fase)"
                "   AND x.codice_articolo = t.codice_articolo AND coalesce(x.revisione_articolo, -1) = t.rev",
                {{"riversamento", tipo == Tipo::Riversamento}});
    }
    // Runs in the same unit of work as the insert, so holds and posted rows change together.
    // Without it the next conferma would post the same moves again.
    db.exec("DELETE FROM pg_temp.movimenti_interni_temp");
    uow.commit();
    return testata;
}

}  // namespace movimentiInterni
