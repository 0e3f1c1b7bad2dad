// Physical inventory of the whole stock: 10,000 articles without serial
// numbers, 3 lots each, in 5 warehouses, 1,000,000 movements (a tenth in a
// production phase). Tag generation and the application of the inventory,
// each beside the bare SQL of the same work as the program ran it before,
// sent through libpq in the same run (rolled back); the program's tags and
// movements must be those rows exactly (count and md5).
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_inventario [movimenti] [ripetizioni]
#include "BenchComune.h"
#include "stock/inventario/Inventario.h"

using namespace banco;

namespace {

// The bare statements and both signature queries carry this code as the literal 'INV_BENCH'; they
// must change together.
const QString CodiceBench = QStringLiteral("INV_BENCH");

// Fills the tables by formulas on n, so that each run with the same count gets the same rows. The
// article, lot and warehouse formulas repeat every 150,000 movements (10,000 articles x 3 lots x 5
// warehouses), so a smaller count leaves some combinations without movements.
void popolaInventario(Connection& db, int movimenti) {
    db.exec("INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, genera_sn)"
            " VALUES ('MATB', 'Materiali', false)");
    db.exec("INSERT INTO magazzini (codice_magazzino, nome_magazzino)"
            " SELECT 'W' || n, 'Magazzino ' || n FROM generate_series(1, 5) n");
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
            " SELECT 'ART' || lpad(n::text, 5, '0'), 'Articolo ' || n, 'MATB' FROM generate_series(1, 10000) n");
    // Integer division gives three consecutive lots to each article: 1 to 3 to ART00001, 4 to 6 to
    // ART00002. The lot formula of the movements depends on this.
    db.exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo)"
            " SELECT n, 'ART' || lpad(((n - 1) / 3 + 1)::text, 5, '0') FROM generate_series(1, 30000) n");
    // Movement 1 is ART00002, lot 4, W1, 2 pieces; movement 30001 is the same article and lot in
    // W2. Phase and sign follow the article, because 10000 is divisible by 10 and by 4: ART00001,
    // ART00011 and so on have movements in phase 10 only and get no tag, and a combination never
    // mixes signs, so no sum is zero. With 1,000,000 movements that leaves 9,000 x 3 x 5 = 135,000
    // tags. The latest date is 2026-12-01, before the inventory.
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
            " quantita_movimento, id_lotto_materiale, fase, codice_causale)"
            " SELECT 'ART' || lpad((n % 10000 + 1)::text, 5, '0'), 0,"
            "        timestamp '2025-01-01' + (n % 700) * interval '1 day',"
            "        'W' || ((n / 30000) % 5 + 1), CASE WHEN n % 4 = 0 THEN -(n % 3 + 1) ELSE n % 7 + 1 END,"
            "        (n % 10000) * 3 + (n / 10000) % 3 + 1, CASE WHEN n % 10 = 0 THEN 10 END, 'C'"
            " FROM generate_series(1, :movimenti) n",
            {{"movimenti", movimenti}});
    // This date also stands in GenerazioneNuda and in main's data variable. If they disagreed, the
    // program and the bare SQL could add up different movements.
    db.exec("INSERT INTO inventario_anagrafica (codice_inventario, descrizione_inventario, data_inventario)"
            " VALUES (:c, 'Banco', timestamp '2027-01-01')",
            {{"c", CodiceBench}});
    // No column list is given here or in the next insert, so both rely on the inventory code being
    // the table's first column and the article or warehouse its second.
    db.exec("INSERT INTO inventario_articoli SELECT :c, codice_articolo FROM articoli", {{"c", CodiceBench}});
    db.exec("INSERT INTO inventario_magazzini SELECT :c, codice_magazzino FROM magazzini", {{"c", CodiceBench}});
    // Gives the planner statistics on the freshly loaded tables before the first timing; it must
    // run outside a transaction block.
    db.exec("VACUUM ANALYZE");
}

// The generation's work as bare SQL: the header locked, the insert-select
// of the tags as the program ran it before (the serial-number insert finds
// nothing here); rolled back after its tags are signed.
const char* const GenerazioneNuda =
    "BEGIN;"
    "SELECT 1 FROM inventario_anagrafica WHERE codice_inventario = 'INV_BENCH' FOR UPDATE;"
    "INSERT INTO inventario_dati (codice_inventario, id_cartellino, data_e_ora, codice_articolo,"
    " revisione_articolo, id_lotto_materiale, fase, quantita_sistema, quantita_inventario, codice_magazzino, sn)"
    " SELECT 'INV_BENCH', row_number() OVER (ORDER BY codice_magazzino, codice_articolo, revisione_articolo,"
    "   id_lotto_materiale, sn), now(), codice_articolo, revisione_articolo, id_lotto_materiale, fase, q, 0,"
    "   codice_magazzino, sn"
    " FROM (SELECT codice_articolo, revisione_articolo, fase, id_lotto_materiale, sn, codice_magazzino,"
    "         sum(quantita_movimento) AS q FROM ONLY movimenti_magazzino"
    "       WHERE codice_magazzino IN (SELECT codice_magazzino FROM inventario_magazzini"
    "                                  WHERE codice_inventario = 'INV_BENCH')"
    "         AND codice_articolo IN (SELECT ia.codice_articolo FROM inventario_articoli ia"
    "               JOIN articoli a ON a.codice_articolo = ia.codice_articolo"
    "               LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
    "               WHERE ia.codice_inventario = 'INV_BENCH' AND NOT coalesce(c.genera_sn, false))"
    "         AND fase IS NULL AND data_e_ora <= timestamp '2027-01-01'"
    "       GROUP BY 1, 2, 3, 4, 5, 6 HAVING sum(quantita_movimento) <> 0) g;";

// The application's work as bare SQL: the movement switch, the movements
// as get_movimenti_inventario_no_sn computed them before (the system
// quantity of the selection grouped in one scan, the tags' count, their full
// join), the header.
const char* const ApplicazioneNuda =
    "BEGIN;"
    "SELECT sospendi_trigger_movimenti();"
    "INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
    " id_lotto_materiale, revisione_articolo, quantita_movimento, codice_inventario)"
    " WITH testata AS (SELECT data_inventario FROM inventario_anagrafica WHERE codice_inventario = 'INV_BENCH'),"
    " articoli_sel AS (SELECT ia.codice_articolo FROM inventario_articoli ia"
    "     JOIN articoli a ON a.codice_articolo = ia.codice_articolo"
    "     LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
    "     WHERE ia.codice_inventario = 'INV_BENCH' AND NOT coalesce(c.genera_sn, false)),"
    " magazzini_sel AS (SELECT codice_magazzino FROM inventario_magazzini WHERE codice_inventario = 'INV_BENCH'),"
    " fuori_selezione AS (SELECT DISTINCT d.codice_articolo, d.revisione_articolo, d.codice_magazzino,"
    "     d.id_lotto_materiale FROM inventario_dati d"
    "     WHERE d.codice_inventario = 'INV_BENCH' AND d.sn IS NULL"
    "       AND NOT (d.codice_articolo IN (SELECT codice_articolo FROM articoli_sel)"
    "                AND d.codice_magazzino IN (SELECT codice_magazzino FROM magazzini_sel))),"
    " righe AS (SELECT m.codice_articolo, m.revisione_articolo, m.codice_magazzino, m.id_lotto_materiale,"
    "     m.quantita_movimento FROM ONLY movimenti_magazzino m, testata t"
    "     WHERE m.codice_articolo IN (SELECT codice_articolo FROM articoli_sel)"
    "       AND m.codice_magazzino IN (SELECT codice_magazzino FROM magazzini_sel)"
    "       AND m.fase IS NULL AND m.data_e_ora <= t.data_inventario"
    "   UNION ALL"
    "   SELECT m.codice_articolo, m.revisione_articolo, m.codice_magazzino, m.id_lotto_materiale,"
    "     m.quantita_movimento FROM fuori_selezione f JOIN ONLY movimenti_magazzino m"
    "     ON m.codice_articolo = f.codice_articolo AND m.codice_magazzino = f.codice_magazzino"
    "     AND m.revisione_articolo IS NOT DISTINCT FROM f.revisione_articolo"
    "     AND m.id_lotto_materiale IS NOT DISTINCT FROM f.id_lotto_materiale CROSS JOIN testata t"
    "     WHERE m.fase IS NULL AND m.data_e_ora <= t.data_inventario),"
    " sistema AS (SELECT codice_articolo, revisione_articolo, codice_magazzino, id_lotto_materiale,"
    "     sum(quantita_movimento) AS quantita FROM righe GROUP BY 1, 2, 3, 4 HAVING sum(quantita_movimento) <> 0),"
    " contata AS (SELECT codice_articolo, revisione_articolo, codice_magazzino, id_lotto_materiale,"
    "     sum(coalesce(quantita_inventario, 0)) AS quantita FROM inventario_dati"
    "     WHERE codice_inventario = 'INV_BENCH' AND sn IS NULL GROUP BY 1, 2, 3, 4)"
    " SELECT coalesce(s.codice_articolo, c.codice_articolo), h.data_inventario, '999',"
    "   coalesce(s.codice_magazzino, c.codice_magazzino), coalesce(s.id_lotto_materiale, c.id_lotto_materiale),"
    "   coalesce(s.revisione_articolo, c.revisione_articolo), coalesce(c.quantita, 0) - coalesce(s.quantita, 0),"
    "   'INV_BENCH'"
    " FROM sistema s FULL JOIN contata c"
    "   ON c.codice_articolo = s.codice_articolo AND c.codice_magazzino = s.codice_magazzino"
    "  AND coalesce(c.revisione_articolo, -2147483648) = coalesce(s.revisione_articolo, -2147483648)"
    "  AND coalesce(c.id_lotto_materiale, -2147483648) = coalesce(s.id_lotto_materiale, -2147483648)"
    " CROSS JOIN testata h"
    " WHERE coalesce(c.quantita, 0) - coalesce(s.quantita, 0) <> 0;"
    "UPDATE inventario_anagrafica SET data_registrazione = now(), eseguito = true"
    " WHERE codice_inventario = 'INV_BENCH';";

// The count and an md5 over every value the tags carry (their time of
// writing aside), in tag order.
const char* const FirmaCartellini =
    "SELECT count(*) || ' ' || coalesce(md5(string_agg(CAST((id_cartellino, codice_articolo, revisione_articolo,"
    " id_lotto_materiale, fase, quantita_sistema, quantita_inventario, codice_magazzino, sn, fase_inventario,"
    " id_operatore, scarto) AS text), E'\\n' ORDER BY id_cartellino)), '')"
    " FROM inventario_dati WHERE codice_inventario = 'INV_BENCH'";

// The same over the inventory's movements, in the order of their values.
const char* const FirmaMovimenti =
    "SELECT count(*) || ' ' || coalesce(md5(string_agg(r, E'\\n' ORDER BY r)), '')"
    " FROM (SELECT CAST((codice_articolo, revisione_articolo, data_e_ora, codice_causale, codice_magazzino,"
    "   quantita_movimento, id_lotto_materiale, sn, fase, codice_inventario) AS text) AS r"
    "   FROM movimenti_magazzino WHERE codice_inventario = 'INV_BENCH') m";

// Sends one or more statements in a single string. PQexec returns the result of the last one
// executed and stops at the first error, so one status check covers the whole string. Any failure
// ends the process with 1, so callers need no check of their own. With risultato the caller owns
// the result and must call PQclear; without it the result is freed here.
void esegui(PGconn* conn, const char* sql, PGresult** risultato = nullptr) {
    PGresult* r = PQexec(conn, sql);
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    if (risultato) *risultato = r;
    else PQclear(r);
}

// Times the whole string, including the wait for the server's answer. The bare works begin with
// BEGIN and have no COMMIT, so the transaction is still open on return and no commit is part of
// the figure.
double nudo(PGconn* conn, const char* sql) {
    QElapsedTimer t;
    t.start();
    esegui(conn, sql);
    return ms(t);
}

// Returns the single text "count md5". The signature queries aggregate without GROUP BY, so there
// is a row even when nothing matches, and coalesce then leaves "0 " with no md5 after it.
std::string firma(PGconn* conn, const char* sql) {
    PGresult* r = nullptr;
    esegui(conn, sql, &r);
    // PQgetvalue points into the result's own memory, so the text is copied before PQclear
    // releases it.
    std::string testo = PQgetvalue(r, 0, 0);
    PQclear(r);
    return testo;
}

// The bare work timed, its rows signed, then rolled back.
double nudoFirmato(PGconn* conn, const char* sql, const char* sqlFirma, std::string& firmaNuda) {
    // Only the work itself is timed; the signature and the rollback stay outside the figure.
    const double tempo = nudo(conn, sql);
    // Must use the same connection and come before the rollback: the rows are uncommitted, so no
    // other session can see them.
    firmaNuda = firma(conn, sqlFirma);
    // Takes the rows away and releases the locks of the transaction, so that the program's run, on
    // its own connection, starts from the same data.
    esegui(conn, "ROLLBACK");
    return tempo;
}

// Equal text means the same row count and the same md5 over the signed columns. On a difference
// both signatures go to stderr, and the caller decides the exit code.
bool confronta(const char* cosa, const std::string& programma, const std::string& nudo) {
    if (programma == nudo) return true;
    std::fprintf(stderr, "%s: righe diverse, programma %s, SQL precedente %s\n", cosa, programma.c_str(), nudo.c_str());
    return false;
}

}  // namespace

// Works in two phases that depend on each other: the tags left by the last generation, given
// counted quantities, are the input of every application. The program works through db and the
// bare SQL through a second connection, so each sees only what the other has committed.
int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int movimenti = argomento(argc, argv, 1, 1000000);
    const int ripetizioni = argomento(argc, argv, 2, 5);
    DatabaseBench database(QStringLiteral("kva_bench_inventario"));
    Connection& db = database.db();
    database.creaSchema();
    const double carico = cronometra([&] { popolaInventario(db, movimenti); });
    const ParametriConnessione p = parametri(QStringLiteral("kva_bench_inventario"));
    // The last three values go in through one arg call, which replaces them in a single pass: a
    // "%5" inside the password would not be taken for a placeholder.
    const QByteArray dsn = QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
                               .arg(p.host)
                               .arg(p.porta)
                               .arg(p.utente, p.password, p.database)
                               .toUtf8();
    PGconn* conn = PQconnectdb(dsn.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        return 1;
    }
    const QDateTime data(QDate(2027, 1, 1), QTime(0, 0));
    std::vector<double> generazione, generazioneNuda, applicazione, applicazioneNuda;
    std::string firmaCartellini, firmaCartelliniNuda, firmaMovimenti, firmaMovimentiNuda;
    int cartellini = 0;
    // Each round runs the bare insert first, rolled back, then the program's, so both start with
    // no tags. No warm-up is dropped here; every round enters the median.
    for (int i = 0; i < ripetizioni; ++i) {
        generazioneNuda.push_back(nudoFirmato(conn, GenerazioneNuda, FirmaCartellini, firmaCartelliniNuda));
        generazione.push_back(cronometra([&] { cartellini = inventario::generaCartellini(db, CodiceBench, data); }));
        // Read through the second connection, so it also shows that the program has committed its
        // tags.
        firmaCartellini = firma(conn, FirmaCartellini);
        // Empties the tags between rounds but keeps those of the last one, which the application
        // below needs.
        if (i + 1 < ripetizioni)
            db.exec("DELETE FROM inventario_dati WHERE codice_inventario = :c", {{"c", CodiceBench}});
    }
    // Counts differ from the system on two tags in three.
    db.exec("UPDATE inventario_dati SET quantita_inventario = quantita_sistema + id_cartellino % 3 - 1"
            " WHERE codice_inventario = :c",
            {{"c", CodiceBench}});
    // The deletes of the earlier rounds and the update just made leave dead row versions and
    // outdated statistics, which would weigh on the application timings.
    db.exec("VACUUM ANALYZE inventario_dati");
    // Taken before any application, while the differences still exist. It serves only the printed
    // heading; the check on the movements rests on the signatures.
    const int righe = db.scalar<int>("SELECT count(*) FROM get_movimenti_inventario_no_sn(:c)", {{"c", CodiceBench}});
    for (int i = 0; i < ripetizioni; ++i) {
        applicazioneNuda.push_back(nudoFirmato(conn, ApplicazioneNuda, FirmaMovimenti, firmaMovimentiNuda));
        applicazione.push_back(cronometra([&] { inventario::applica(db, CodiceBench); }));
        // Has to be read before annullaMovimenti, while the inventory's movements are still in the
        // table.
        firmaMovimenti = firma(conn, FirmaMovimenti);
        // Needed after each round: the movements carry the inventory's own date and the system
        // quantity includes that date, so if they stayed the next round would find no differences
        // left to write.
        inventario::annullaMovimenti(db, CodiceBench);
    }
    // PostgreSQL refuses a plain DROP DATABASE while another session is connected, so this
    // connection is closed before the database object goes out of scope.
    PQfinish(conn);

    std::printf("Inventario: %d movimenti (caricati in %.0f ms), %d cartellini, %d righe applicate, mediana di %d\n",
                movimenti, carico, cartellini, righe, ripetizioni);
    // Below 1 the program is faster: 50 ms against 100 ms prints 0.50x. A reference of zero prints
    // 0.00x instead of dividing. The goal is only text and does not affect the exit code.
    auto nota = [](double misurato, double riferimento) {
        char testo[96];
        std::snprintf(testo, sizeof testo, "rapporto %.2fx (obiettivo <= 1x)",
                      riferimento > 0 ? misurato / riferimento : 0.0);
        return std::string(testo);
    };
    const TabellaFigure tabella(24, 24);
    tabella.intestazione("programma", "SQL precedente");
    const double g = mediana(generazione), gn = mediana(generazioneNuda);
    const double a = mediana(applicazione), an = mediana(applicazioneNuda);
    tabella.riga("generazione cartellini", g, "insert-select nudo", gn, nota(g, gn));
    tabella.riga("applicazione", a, "insert-select nudo", an, nota(a, an));
    // The signatures are those of the last round of each phase, since every round overwrites them.
    // If the tags differ, the && skips the movements, so only the first difference is reported.
    // The table is already printed by then and the figures stay readable.
    const bool uguali = confronta("cartellini", firmaCartellini, firmaCartelliniNuda) &&
                        confronta("movimenti", firmaMovimenti, firmaMovimentiNuda);
    // A signature is the count, a space and the md5, so the text up to the first space is the
    // number of rows.
    std::printf("  righe uguali: %s (cartellini %s, movimenti %s)\n", uguali ? "si" : "no",
                firmaCartellini.substr(0, firmaCartellini.find(' ')).c_str(),
                firmaMovimenti.substr(0, firmaMovimenti.find(' ')).c_str());
    // A script can rely on the exit code: 0 only when both tags and movements matched the bare
    // SQL.
    return uguali ? 0 : 1;
}
