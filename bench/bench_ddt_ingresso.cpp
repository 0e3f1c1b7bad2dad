// Incoming delivery notes on 1,000,000 movements and 20,000 notes: saving a
// note of 500 rows (header, rows, 500 intake-area loads) and "Chiudi Ddt" on
// it (discrepancies, valuation, fulfilment of 500 order lines, the close),
// each beside the same statements run bare through libpq in the same run;
// then the first rows of the notes' registry.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_ddt_ingresso [movimenti] [ripetizioni]
#include "BenchComune.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"

using namespace banco;

namespace {

// Other literals depend on this value: popolaNote opens 500 order lines, salvataggioNudo writes
// last prices for 500 articles, and the printed labels say 500 rows and 50 discrepancies. A larger
// value set here alone would leave the extra rows pointing at order lines that do not exist.
constexpr int RigheNota = 500;

// 50 suppliers, the load causal, one operator and 20,000 notes of three rows
// each over two years; one open order of 500 lines for the measured note.
void popolaNote(Connection& db) {
    // Ids of the notes are left to the database, so the row insert reads them back from
    // ddt_ingresso instead of assuming 1 to 20,000. The formulas wrap: n = 50 falls on F001, n =
    // 730 is back on 2024-01-01, and note id 1, row 1 takes article 4 % 10000 + 1 = ART00005.
    // Notes whose n is a multiple of 3 stay open. ANALYZE names no table and comes last, so the
    // planner also gets statistics for the movements loaded before this call.
    db.execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
        " SELECT 'F' || lpad(n::text, 3, '0'), 'Fornitore ' || n, true, true FROM generate_series(1, 50) n;"
        "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
        " VALUES ('CDT', 'Carico DDT', 'C', 'P');"
        "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
        " VALUES (1, 'Rossi', 'Mario', true);"
        "INSERT INTO ddt_ingresso (codice_bolla, data_bolla, data_ricevimento, anno, codice_soggetto, codice_causale,"
        " responsabile_carico, bolla_chiusa)"
        " SELECT 'B' || n, date '2024-01-01' + n % 730, timestamp '2024-01-01' + (n % 730) * interval '1 day',"
        "        to_char(date '2024-01-01' + n % 730, 'YYYY'), 'F' || lpad((n % 50 + 1)::text, 3, '0'), 'CDT', 1,"
        "        n % 3 <> 0"
        " FROM generate_series(1, 20000) n;"
        "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita, prezzo_unitario)"
        " SELECT d.id_ddt_ingresso, r, 'ART' || lpad(((d.id_ddt_ingresso * 3 + r) % 10000 + 1)::text, 5, '0'),"
        "        r * 2, 1.5 FROM ddt_ingresso d, generate_series(1, 3) r;"
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine)"
        " VALUES (1, 'F001', '2026-01-02');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo, quantita,"
        " prezzo_unitario, stato_riga)"
        " SELECT 1, n, n, 'ART' || lpad(n::text, 5, '0'), 10, 2.5, 0 FROM generate_series(1, 500) n;"
        "ANALYZE;");
}

// Header and rows travel together because the save takes both; the header set is used through its
// row 0 alone.
struct Nota {
    RowSet testata;
    RowSet righe;
};

// A new note of F001 with 500 rows, each fulfilling one order line, as the
// window holds it before "Salva".
Nota nuovaNota(Connection& db) {
    Nota n;
    // Fields are set on row 0 further down, so the load for id 0 has to come back empty for the
    // appended header to be that row.
    n.testata = ingresso_ddt::CaricaTestata(db, 0);
    const QDateTime arrivo(QDate(2026, 3, 2), QTime(9, 30));
    // The id is drawn here, before the save, so each repetition stores a further note and none
    // overwrites the one before.
    ingresso_ddt::AppendiTestataNuova(n.testata, ingresso_ddt::NuovoIdDDT(db), 0, arrivo);
    // QVariant lets text, an integer and a date sit in one table of column and value.
    const std::pair<const char*, QVariant> campi[] = {{"codice_bolla", "BENCH"}, {"codice_soggetto", "F001"},
                                                      {"codice_causale", "CDT"}, {"responsabile_carico", 1},
                                                      {"data_bolla", QDate(2026, 3, 1)}};
    for (const auto& [campo, valore] : campi) n.testata.setValue(0, campo, valore);
    // Loading note 0 gives the row set its columns; the rows themselves are appended below.
    n.righe = ingresso_ddt::CaricaRighe(db, 0, "F001", "CDT");
    for (int i = 0; i < RigheNota; ++i) {
        const int r = n.righe.appendRow();
        n.righe.setValue(r, "numero_riga", i + 1);
        // Padding to five digits gives ART00001 for i = 0 and ART00500 for i = 499, the same codes
        // that lpad produces for the order lines.
        n.righe.setValue(r, "codice_articolo", QStringLiteral("ART%1").arg(i + 1, 5, 10, QLatin1Char('0')));
        n.righe.setValue(r, "descrizione_articolo", QStringLiteral("Articolo %1").arg(i + 1));
        n.righe.setValue(r, "quantita", QVariant::fromValue(Decimal(10)));
        // Mantissa 250 with two decimals is 2.50. With the 5 percent discount set next, the net
        // cost is 2.50 * 0.95 = 2.375, the figure salvataggioNudo writes on its loads.
        n.righe.setValue(r, "prezzo_unitario", QVariant::fromValue(Decimal::fromMantissa(250, 2)));
        n.righe.setValue(r, "sconto1", QVariant::fromValue(Decimal(5)));
        // Order 1 is the one popolaNote inserts. Row i names its line i + 1, so the 500 rows cover
        // the 500 lines once each and the close can be checked by counting fulfilled lines.
        n.righe.setValue(r, "id_ordine_fornitore", 1);
        n.righe.setValue(r, "ordine_fornitore_numero_riga", i + 1);
        n.righe.setValue(r, "magazzino_destinazione", "W01");
    }
    return n;
}

// One statement with its values bound as text; a failure ends the run.
PGresult* esegui(PGconn* conn, const char* sql, const std::vector<QByteArray>& valori = {}) {
    std::vector<const char*> p;
    // A null QByteArray becomes SQL NULL, while an empty one that is not null is sent as empty
    // text. The pointers refer to the caller's values, which outlive the call.
    for (const QByteArray& v : valori) p.push_back(v.isNull() ? nullptr : v.constData());
    // No parameter types are passed, so the server infers them from the statement; values and
    // results both travel as text. The caller owns the result and has to clear it.
    PGresult* r = PQexecParams(conn, sql, int(p.size()), nullptr, p.data(), nullptr, nullptr, 0);
    // Both statuses count as success: the first comes from statements that return no rows, the
    // second from SELECT and from INSERT with RETURNING.
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    return r;
}
// For statements whose result is not needed: the result is still freed, or the loops of 500
// inserts would pile results up in memory.
void eseguiELibera(PGconn* conn, const char* sql, const std::vector<QByteArray>& valori = {}) {
    PQclear(esegui(conn, sql, valori));
}
QByteArray n2b(int n) { return QByteArray::number(n); }

// The save's statements bare: header, intake group, loads, last prices, rows.
double salvataggioNudo(PGconn* conn, int id) {
    // BEGIN and COMMIT are inside the timing, so the cost of making the note durable counts. The
    // caller draws the id beforehand, and that round trip stays out of the figure.
    return cronometra([&] {
        eseguiELibera(conn, "BEGIN");
        eseguiELibera(conn,
                      "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, data_ricevimento, anno,"
                      " codice_soggetto, codice_causale, magazzino_provenienza, tipo_ingresso_materiali,"
                      " responsabile_carico, note) VALUES ($1, 'BENCH', '2026-03-01', '2026-03-02 09:30', '2026',"
                      " 'F001', 'CDT', NULL, 0, 1, NULL)",
                      {n2b(id)});
        // A new note has no loads yet, so this finds nothing and a new group is drawn next. The
        // query and the DELETE below still cost their round trips.
        eseguiELibera(conn,
                      "SELECT DISTINCT id_movimento_interno FROM movimenti_magazzino WHERE id_ddt_ingresso = $1"
                      " AND codice_magazzino = 'AI00' AND quantita_movimento > 0",
                      {n2b(id)});
        PGresult* g = esegui(conn, "SELECT get_next_id_movimento()");
        // The value is copied into a QByteArray because PQgetvalue points into the result, which
        // is cleared on the next line.
        const QByteArray gruppo = PQgetvalue(g, 0, 0);
        PQclear(g);
        eseguiELibera(conn,
                      "DELETE FROM movimenti_magazzino WHERE id_ddt_ingresso = $1 AND codice_magazzino = 'AI00'"
                      " AND quantita_movimento > 0",
                      {n2b(id)});
        // One round trip per load, all under the same group; riga_documento ties each load to its
        // row of the note.
        for (int i = 1; i <= RigheNota; ++i)
            eseguiELibera(conn,
                          "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora,"
                          " codice_causale, codice_magazzino, quantita_movimento, id_movimento_interno,"
                          " riga_documento, id_ddt_ingresso, id_ordine_fornitore, costo_ultimo_mp)"
                          " VALUES ($1, NULL, '2026-03-02 09:30', 'CDT', 'AI00', 10, $2, $3, $4, 1, 2.375)"
                          " RETURNING id_movimento_magazzino",
                          {QStringLiteral("ART%1").arg(i, 5, 10, QLatin1Char('0')).toUtf8(), gruppo, n2b(i), n2b(id)});
        // The last prices go in as one set-based statement. NOT EXISTS skips the articles that
        // already have a row for F001, so later repetitions add no duplicates.
        eseguiELibera(conn,
                      "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, prezzo_ultimo)"
                      " SELECT 'ART' || lpad(n::text, 5, '0'), 'F001', 2.5 FROM generate_series(1, 500) n"
                      " WHERE NOT EXISTS (SELECT 1 FROM articoli_x_fornitore f WHERE f.codice_soggetto = 'F001'"
                      " AND f.codice_articolo = 'ART' || lpad(n::text, 5, '0'))");
        // Parameter $2 serves twice, as the row number and as the order line number, because row i
        // fulfils line i.
        for (int i = 1; i <= RigheNota; ++i)
            eseguiELibera(conn,
                          "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo,"
                          " revisione_articolo, descrizione_articolo, quantita, prezzo_unitario, sconto1,"
                          " codice_articolo_fornitore, id_ordine_fornitore, id_ordine_cliente,"
                          " ordine_fornitore_numero_riga) VALUES ($1, $2, $3, NULL, $4, 10, 2.50, 5, NULL, 1, NULL, $2)",
                          {n2b(id), n2b(i), QStringLiteral("ART%1").arg(i, 5, 10, QLatin1Char('0')).toUtf8(),
                           QStringLiteral("Articolo %1").arg(i).toUtf8()});
        // The note stays in the database after the run; later repetitions use other ids and do not
        // collide with it.
        eseguiELibera(conn, "COMMIT");
    });
}

// The lot receipts of the note: every row but one in ten received whole.
void ricevi(Connection& db, int id) {
    // The join with two warehouses turns each row into a pair of movements: row 1 takes 10 out of
    // AI00 and puts 10 into W01. Rows 10, 20 and so on up to 500 are left out, which gives the
    // close 50 articles with nothing received.
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
            " quantita_movimento, id_ddt_ingresso, riga_documento)"
            " SELECT r.codice_articolo, '2026-03-02 09:31', '997', m.magazzino,"
            "        CASE WHEN m.magazzino = 'AI00' THEN -r.quantita ELSE r.quantita END, r.id_ddt_ingresso,"
            "        r.numero_riga"
            "   FROM ddt_ingresso_righe r, (VALUES ('AI00'), ('W01')) m(magazzino)"
            "  WHERE r.id_ddt_ingresso = :id AND r.numero_riga % 10 <> 0",
            {{"id", id}});
}

// Back to before the close, outside the figures.
void riapri(Connection& db, int id) {
    // Both closes of a repetition work on the same note, so whatever one of them changes has to be
    // undone before the next starts.
    db.exec("SELECT apri_ddt_ingresso(:id)", {{"id", id}});
    // main counts the lines of order 1 in state 1. Left at 1, they would make the count come out
    // right even when a later close fulfilled nothing.
    db.exec("UPDATE ordini_fornitori_righe SET stato_riga = 0, data_operazione = NULL WHERE id_ordine_fornitore = 1");
    // Movements in AI00 keep the cost they have; clearing the others gives the next valuation the
    // same rows to fill.
    db.exec("UPDATE movimenti_magazzino SET costo_ultimo_mp = NULL WHERE id_ddt_ingresso = :id"
            " AND codice_magazzino <> 'AI00'",
            {{"id", id}});
}

// The close's statements bare: the discrepancies read and written one by
// one with their own group, a group for the consumption, the valuation, the
// fulfilment, the close.
double chiusuraNuda(PGconn* conn, int id) {
    return cronometra([&] {
        eseguiELibera(conn, "BEGIN");
        // Received quantities, taken from the movements outside AI00, are compared with the note's
        // rows by article and revision. A null revision becomes -1 because nulls would not match
        // in the join, and the FULL JOIN keeps articles present on one side only. ART00001 gives
        // 10 - 10 = 0 and drops out; ART00010, never received, leaves a negative difference.
        PGresult* d = esegui(
            conn,
            "SELECT coalesce(i.codice_articolo, n.codice_articolo), coalesce(i.revisione, n.revisione),"
            " coalesce(i.quantita, 0) - coalesce(n.quantita, 0)"
            " FROM (SELECT codice_articolo, coalesce(revisione_articolo, -1) AS revisione, sum(quantita_movimento)"
            " AS quantita FROM movimenti_magazzino WHERE id_ddt_ingresso = $1 AND codice_magazzino <> 'AI00'"
            " GROUP BY 1, 2) i FULL JOIN (SELECT r.codice_articolo, coalesce(r.revisione_articolo, -1) AS revisione,"
            " sum(CASE WHEN is_causale_attiva(d.codice_causale) THEN r.quantita ELSE r.quantita /"
            " get_moltiplicatore_acquisto(r.codice_articolo, d.codice_soggetto) END) AS quantita"
            " FROM ddt_ingresso_righe r JOIN ddt_ingresso d ON d.id_ddt_ingresso = r.id_ddt_ingresso"
            " WHERE r.id_ddt_ingresso = $1 GROUP BY 1, 2) n ON n.codice_articolo = i.codice_articolo"
            " AND n.revisione = i.revisione WHERE coalesce(i.quantita, 0) - coalesce(n.quantita, 0) <> 0 ORDER BY 1, 2",
            {n2b(id)});
        for (int i = 0; i < PQntuples(d); ++i) {
            PGresult* g = esegui(conn, "SELECT get_next_id_movimento()");
            // The strings are copied into QByteArrays when the list is built, so both results may
            // be cleared once the insert is done.
            eseguiELibera(conn,
                          "INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale,"
                          " codice_magazzino, quantita_movimento, id_movimento_interno, id_ddt_ingresso)"
                          " VALUES ($1, '2026-03-02', '998', 'AI00', $2, $3, $4) RETURNING id_movimento_magazzino",
                          {PQgetvalue(d, i, 0), PQgetvalue(d, i, 2), PQgetvalue(g, 0, 0), n2b(id)});
            PQclear(g);
        }
        PQclear(d);
        // The number is drawn and dropped: none of the statements after it uses a group.
        eseguiELibera(conn, "SELECT get_next_id_movimento()");
        eseguiELibera(conn, "SELECT valorizza_movimenti_da_ingressi($1)", {n2b(id)});
        eseguiELibera(conn, "SELECT evasione_ordini_da_ingresso_materiali($1)", {n2b(id)});
        eseguiELibera(conn,
                      "SELECT c.carico_da_conto_lavoro FROM ddt_ingresso d JOIN causali c USING (codice_causale)"
                      " WHERE d.id_ddt_ingresso = $1",
                      {n2b(id)});
        // The closed flag is set last and in the same transaction, so a failure in the valuation
        // or the fulfilment cannot leave a closed note behind.
        eseguiELibera(conn, "UPDATE ddt_ingresso SET bolla_chiusa = true WHERE id_ddt_ingresso = $1", {n2b(id)});
        eseguiELibera(conn, "COMMIT");
    });
}

}  // namespace

// Loads the data, times the saves and closes in pairs, checks what the closes did, then times the
// registry and prints the medians. A wrong close ends with status 1 before anything is printed; a
// missed time target does not change the status.
int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int movimenti = argomento(argc, argv, 1, 1000000);
    const int ripetizioni = argomento(argc, argv, 2, 5);
    DatabaseBench database(QStringLiteral("kva_bench_ddt_ingresso"));
    Connection& db = database.db();
    database.creaSchema();
    const double carico = cronometra([&] {
        popolaMovimenti(db, movimenti);
        popolaNote(db);
    });
    // This is the program's own connection, so the bare statements run in the same session and
    // send their own BEGIN. No transaction of the program may be open at that point.
    PGconn* conn = db.handle();

    std::vector<double> tSalva, tSalvaNudo, tChiudi, tChiudiNudo;
    // Both counts are overwritten at each repetition, so the check after the loop judges the last
    // program close.
    int discordanze = 0, evase = 0;
    // One run more than asked for: the first fills the caches and is dropped at the end of the
    // loop body, after doing the same work as the others.
    for (int i = 0; i < ripetizioni + 1; ++i) {
        Nota nota = nuovaNota(db);
        const double salva = cronometra([&] { ingresso_ddt::SalvaDDTIngresso(db, nota.testata, nota.righe); });
        const int id = nota.testata.at(0, "id_ddt_ingresso").asInteger();
        const double salvaNudo = salvataggioNudo(conn, ingresso_ddt::NuovoIdDDT(db));

        ricevi(db, id);
        const QVariant versione = nota.testata.value(0, "versione");   // the window's copy, as saved
        const double chiudi = cronometra([&] { ingresso_ddt::ChiudiDDT(db, id, nullptr, versione); });
        // The counts are taken between the close and riapri, while the note is still closed and
        // the order lines still carry their new state.
        discordanze = db.scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_ddt_ingresso = :id"
                                     " AND codice_causale = '998'",
                                     {{"id", id}});
        evase = db.scalar<int>("SELECT count(*) FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 1"
                               " AND stato_riga = 1");
        // Reopened twice: here so that the bare close starts from the state the program's close
        // found, and after it so that the next repetition finds the order lines open again.
        riapri(db, id);
        const double chiudiNudo = chiusuraNuda(conn, id);
        riapri(db, id);
        if (i == 0) continue;   // warm-up
        tSalva.push_back(salva), tSalvaNudo.push_back(salvaNudo);
        tChiudi.push_back(chiudi), tChiudiNudo.push_back(chiudiNudo);
    }
    // Expected are 500 / 10 = 50 discrepancies and 500 fulfilled lines. Without this check, a
    // close that skipped part of its work would just look fast.
    if (discordanze != RigheNota / 10 || evase != RigheNota) {
        std::fprintf(stderr, "chiusura errata: %d discordanze, %d righe evase\n", discordanze, evase);
        return 1;
    }

    // The registry as the window sets it up, its first page against the same
    // page read bare.
    TFrameRegistroSpalla registro;
    registro.resize(400, 800);
    registro.Inizializza(true);
    registro.Applica(ingresso_ddt::DefinizioneRegistroDDT());
    registro.show();
    // Pending show and layout events are handled here, so they do not fall into the first measured
    // opening.
    QCoreApplication::processEvents();
    std::vector<double> prime, nudoPagina;
    int righe = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        const Misura m = apriRegistro(&registro);
        TzMacroQuery pagina = registro.MacroQuery();
        // The registry's own first-page limit goes into the query, so the bare fetch reads the
        // same page and not the whole registry.
        pagina.MacroByName("LIMIT").setValore(registro.ParametriCaricamento().limitePrimaPagina());
        const double np = fetchLibpq(conn, registroSpalla::espansione(pagina));
        if (i == 0) continue;
        righe = m.righe;
        prime.push_back(m.prime);
        nudoPagina.push_back(np);
    }

    std::printf("DDT di ingresso: %d movimenti, 20.000 note (caricati in %.0f ms), nota di %d righe,"
                " mediana di %d prove\n",
                movimenti, carico, RigheNota, ripetizioni);
    const TabellaFigure tabella(34, 22);
    tabella.intestazione("programma", "riferimento");
    // Medians keep one slow run, such as one hit by a checkpoint, from moving the figure.
    const double s = mediana(tSalva), sn = mediana(tSalvaNudo), c = mediana(tChiudi), cn = mediana(tChiudiNudo);
    tabella.riga("salvataggio (500 righe e carichi)", s, "stesse istruzioni", sn,
                 rapporto(s, sn) + ", obiettivo < 1000 ms");
    tabella.riga("\"Chiudi Ddt\" (50 discordanze)", c, "stesse istruzioni", cn,
                 rapporto(c, cn) + ", obiettivo < 1000 ms");
    std::printf("Registro \"Registro DdT Ingresso\": %d righe\n", righe);
    tabella.riga("prime righe mostrate", mediana(prime), "prima pagina nuda", mediana(nudoPagina),
                 ObiettivoPrimeRighe);
    return 0;
}
