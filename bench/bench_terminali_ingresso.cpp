// The receipt terminals' server on 1,000,000 movements: 8 simulated
// terminals send 100 readings each, one after the other's reply, into one
// note from the intake area, labels off. Measured on the server, from the
// request cut at its ETX to its reply after the commit, and as the terminal
// waits for it (queue included); beside the same movements inserted bare
// through libpq, one transaction per reading. p50 and p99.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_terminali_ingresso [movimenti] [terminali] [letture]
#include "BenchComune.h"
#include "purchasing/terminali/RichiesteIngresso.h"
#include "purchasing/terminali/ServerIngressi.h"
#include <QEventLoop>
#include <QTcpSocket>

using namespace banco;

namespace {

// The same 100 is written out in the statements of popolaNota. It is the modulus for barcodes and
// articles, so a larger value here would send readings for barcodes that were not inserted.
constexpr int Articoli = 100;

// Supplier F001 with barcodes "BC1".."BC100" for ART00001..ART00100 (stock
// into W01), the load causal and one open note with a line per article.
int popolaNota(Connection& db) {
    // The articles must exist already, so popolaMovimenti runs before this. Comparing codes as
    // text picks the first hundred because the numbers are padded to five digits.
    db.execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
        " VALUES ('F001', 'Fornitore 1', true, true);"
        "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
        " VALUES ('CDT', 'Carico DDT', 'C', 'P');"
        "UPDATE articoli SET magazzino_destinazione = 'W01', caratteristica = 1, codice_unita_misura = 'PZ'"
        " WHERE codice_articolo <= 'ART00100';"
        "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, bar_code_fornitore)"
        " SELECT 'ART' || lpad(n::text, 5, '0'), 'F001', 'BC' || n FROM generate_series(1, 100) n;"
        "ANALYZE;");
    const int id = db.scalar<int>(
        "INSERT INTO ddt_ingresso (codice_bolla, data_bolla, data_ricevimento, anno, codice_soggetto, codice_causale)"
        " VALUES ('BENCH', '2026-03-01', '2026-03-02 09:30', '2026', 'F001', 'CDT') RETURNING id_ddt_ingresso");
    // 1,000 per line is far above what arrives: by default each article is read 8 times at 1.5, 12
    // in all.
    db.exec("INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita)"
            " SELECT :id, n, 'ART' || lpad(n::text, 5, '0'), 1000 FROM generate_series(1, 100) n",
            {{"id", id}});
    return id;
}

// Takes the vector by value, so sorting leaves the caller's order alone. The index is p times the
// size, cut to a whole number: with 800 values p99 is index 792, with seven larger ones above it.
// The cap keeps p = 1 inside the vector, and an empty one gives 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// One terminal: the next reading leaves when the reply to the last is in.
struct Terminale {
    QTcpSocket socket;
    // Bytes received and not yet closed by an ETX; TCP may deliver a reply in pieces.
    QByteArray letto;
    // One timer is enough, since a terminal has at most one reading under way.
    QElapsedTimer inviata;
    int numero = 0;
    int inviate = 0;
    std::vector<double> attese;
    // Terminal 2 at its third reading has (2 * 37 + 2) % 100 + 1 = 77 and sends "BC77;L2;1,5" and
    // ETX. The step of 37 starts the terminals on different articles, and 100 readings in a row
    // touch each article once. It depends on inviate, so invia raises the counter only after the
    // write.
    QByteArray lettura() const {
        return "BC" + QByteArray::number((numero * 37 + inviate) % Articoli + 1) + ";L" +
               QByteArray::number(inviate) + ";1,5\x03";
    }
    void invia() {
        inviata.start();
        socket.write(lettura());
        ++inviate;
    }
};

// The movements of one reading bare: group, "997" out of the intake area
// and into W01, the note's kind, one transaction.
double letturaNuda(PGconn* conn, int idDDT, int i) {
    // Built outside the timed part. Reading 137 gives ART00038.
    const QByteArray articolo = QStringLiteral("ART%1").arg(i % Articoli + 1, 5, 10, QLatin1Char('0')).toUtf8();
    const QByteArray id = QByteArray::number(idDDT);
    return cronometra([&] {
        PQclear(PQexec(conn, "BEGIN"));
        // The group number ties the two movements together. It is copied before PQclear, which
        // frees the memory PQgetvalue points to.
        PGresult* g = PQexec(conn, "SELECT get_next_id_movimento()");
        const QByteArray gruppo = PQgetvalue(g, 0, 0);
        PQclear(g);
        const char* sql =
            "INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
            " quantita_movimento, id_movimento_interno, id_ddt_ingresso)"
            " VALUES ($1, $2, '997', $3, $4, $5, $6) RETURNING id_movimento_magazzino";
        // The same 1.5 leaves AI00 and enters W01, so a reading is two rows. The arrays hold bare
        // pointers into articolo, gruppo and id, which must outlive the calls.
        const char* uscita[] = {articolo.constData(), "2026-03-02 09:30:01", "AI00", "-1.5", gruppo.constData(),
                                id.constData()};
        const char* entrata[] = {articolo.constData(), "2026-03-02 09:30:05", "W01", "1.5", gruppo.constData(),
                                 id.constData()};
        PQclear(PQexecParams(conn, sql, 6, nullptr, uscita, nullptr, nullptr, 0));
        PQclear(PQexecParams(conn, sql, 6, nullptr, entrata, nullptr, nullptr, 0));
        const char* nota[] = {id.constData()};
        // The condition lets the kind be set once; later readings still pay for the statement but
        // change no row.
        PQclear(PQexecParams(conn,
                             "UPDATE ddt_ingresso SET tipo_ingresso_materiali = 1 WHERE id_ddt_ingresso = $1"
                             " AND coalesce(tipo_ingresso_materiali, 0) = 0",
                             1, nullptr, nota, nullptr, nullptr, 0));
        PQclear(PQexec(conn, "COMMIT"));
    });
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int movimenti = argomento(argc, argv, 1, 1000000);
    const int numeroTerminali = argomento(argc, argv, 2, 8);
    const int letture = argomento(argc, argv, 3, 100);
    DatabaseBench database(QStringLiteral("kva_bench_terminali_ingresso"));
    Connection& db = database.db();
    database.creaSchema();
    int idDDT = 0;
    const double carico = cronometra([&] {
        // Movements first: popolaNota updates articles that have to be there.
        popolaMovimenti(db, movimenti);
        idDDT = popolaNota(db);
    });

    std::vector<double> servizio;
    // Gives the same answer whatever the article: taken from the intake area, the other fields at
    // their defaults.
    const auto pannello = [](const ingresso_materiali::ArticoloFornitore&) {
        ingresso_materiali::PassoIngresso p;
        p.daAreaIngresso = true;
        return p;
    };
    int errori = 0;
    // The timer starts when the request is handed over, so servizio leaves out the time spent in
    // the queue. The handler writes to servizio and errori by reference, hence both are declared
    // before the server.
    ServerIngressi server([&](const QByteArray& richiesta) {
        QElapsedTimer t;
        t.start();
        const QByteArray risposta = terminali_ingresso::RispostaTerminale(db, idDDT, richiesta, pannello);
        servizio.push_back(ms(t));
        // The literal is split because a hex escape takes in every hex digit that follows: in one
        // piece the 0 would become part of the escape.
        if (!risposta.startsWith("\x02" "0;")) ++errori;
        return risposta;
    });
    ServerIngressi::Configurazione c;
    c.indirizzo = QHostAddress::LocalHost;
    // Port 0 lets the system choose a free one; the terminals read it from the server after avvia.
    c.porta = 0;
    server.impostaConfigurazione(c);
    if (!server.avvia()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errore()));
        return 1;
    }

    // Held by pointer because the handlers keep the address of their terminal, which must not move
    // as the vector grows.
    std::vector<std::unique_ptr<Terminale>> terminali;
    QEventLoop ciclo;
    int finiti = 0;
    const double totale = cronometra([&] {
        for (int i = 0; i < numeroTerminali; ++i) {
            auto t = std::make_unique<Terminale>();
            t->numero = i;
            Terminale* p = t.get();
            QObject::connect(&p->socket, &QTcpSocket::connected, [p] { p->invia(); });
            QObject::connect(&p->socket, &QTcpSocket::readyRead, [&, p] {
                p->letto += p->socket.readAll();
                // Takes off one reply per ETX and leaves an incomplete one in the buffer for the
                // next readyRead.
                while (p->letto.contains('\x03')) {
                    p->letto.remove(0, p->letto.indexOf('\x03') + 1);
                    // Has to be read before invia, which restarts the timer.
                    p->attese.push_back(ms(p->inviata));
                    // Each terminal counts itself once, after the reply to its last reading, and
                    // the last of them ends the event loop.
                    if (p->inviate < letture) p->invia();
                    else if (++finiti == numeroTerminali) ciclo.quit();
                }
            });
            p->socket.connectToHost(QHostAddress::LocalHost, server.porta());
            terminali.push_back(std::move(t));
        }
        ciclo.exec();
    });
    std::vector<double> attese;
    for (const auto& t : terminali) attese.insert(attese.end(), t->attese.begin(), t->attese.end());
    // Counted before the bare inserts, which write to the same note and would be added in. With
    // the defaults, 2 movements for 8 * 100 readings make 1,600.
    const int scritti = db.scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_ddt_ingresso = :id",
                                       {{"id", idDDT}});
    const int attesi = 2 * numeroTerminali * letture;
    if (errori > 0 || scritti != attesi) {
        std::fprintf(stderr, "ingresso errato: %d risposte di errore, %d movimenti su %d\n", errori, scritti, attesi);
        return 1;
    }

    PGconn* conn = db.handle();
    std::vector<double> nudo;
    // As many readings as the terminals sent, but one after the other on a single connection.
    for (int i = 0; i < numeroTerminali * letture; ++i) nudo.push_back(letturaNuda(conn, idDDT, i));

    std::printf("bench_terminali_ingresso: %d movimenti (caricati in %.1f s), %d terminali x %d letture,"
                " %.1f s in tutto\n",
                movimenti, carico / 1000, numeroTerminali, letture, totale / 1000);
    const TabellaFigure tabella(30, 22);
    tabella.intestazione("server", "stessi movimenti");
    tabella.riga("richiesta -> risposta p50", percentile(servizio, 0.50), "insert nudi p50", percentile(nudo, 0.50),
                 rapporto(percentile(servizio, 0.50), percentile(nudo, 0.50), false));
    tabella.riga("richiesta -> risposta p99", percentile(servizio, 0.99), "insert nudi p99", percentile(nudo, 0.99),
                 "(obiettivo < 50 ms)");
    // Measured from just before the write to the reply's ETX, so it includes the wait behind the
    // other terminals' readings, which the bare inserts do not have.
    tabella.riga("attesa del terminale p50", percentile(attese, 0.50), "insert nudi p50", percentile(nudo, 0.50),
                 "(coda compresa)");
    tabella.riga("attesa del terminale p99", percentile(attese, 0.99), "insert nudi p99", percentile(nudo, 0.99),
                 "(coda compresa)");
    return 0;
}
