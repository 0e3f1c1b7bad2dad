// The production picking window's terminals' server on a pick of 400 lines,
// beside a history of executed picks: 8 simulated terminals send 200
// quantity readings each, one after the other's reply, against the pick
// shown. Measured on the server, from the request cut at its ETX to its
// reply after the commit, and as the terminal waits for it (queue
// included); beside the same updates issued bare through libpq, one
// transaction per reading (the store and line checks the server makes
// before them are not in the reference). p50 and p99.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_prelievi_produzione [prelievi storici] [terminali] [letture]
#include "BenchComune.h"
#include "shopfloor/prelievi/PrelieviProduzione.h"
#include "shopfloor/prelievi/ServerPrelievi.h"
#include <QEventLoop>
#include <QTcpSocket>

using namespace banco;

namespace {

constexpr int IdPrelievo = 900000;
constexpr int Componenti = 100;
constexpr int Magazzini = 4;
constexpr int Righe = Componenti * Magazzini;
constexpr int ComponentiConLotto = 80;
constexpr int RigheStoriche = 100;

// Stores MAG1..MAG4, articles ART001..ART100, machine M1 and job order C1;
// `storici` executed picks of C1 of 100 lines each, then pick IdPrelievo:
// a component per article on M1 at phase 20, each with a line per store,
// its own lot (the first 80) or lot 0, 50 in stock and nothing to pick yet.
void popolaPrelievo(Connection& db, int storici) {
    db.execScript(
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio)"
        " SELECT 'MAG' || n, 'Magazzino ' || n, true FROM generate_series(1, 4) n;"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
        " VALUES ('PRD', 'Prodotto', 'PR', 'PZ');"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
        " SELECT 'ART' || lpad(n::text, 3, '0'), 'Componente ' || n, 'MP', 'PZ' FROM generate_series(1, 100) n;"
        "INSERT INTO aree (codice_area) VALUES ('A1');"
        "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica, codice_area)"
        " VALUES ('M1', 'Pressa', 'A1');"
        "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
        " data_avvio_previsto, data_chiusura_prevista, codice_magazzino)"
        " VALUES ('C1', 'PRD', 0, 40, '2026-03-02', '2026-03-20', 'WP03');");
    db.exec("INSERT INTO prelievi_x_produzione (id_prelievo, data_e_ora, codice_commessa, prelievo_movimentato)"
            " SELECT n, timestamp '2025-01-01' + n * interval '1 hour', 'C1', true"
            " FROM generate_series(1, :storici) n",
            {{"storici", storici}});
    db.exec("INSERT INTO prelievi_x_produzione_componenti_dett_mag_lot (id_prelievo, codice_articolo,"
            " codice_risorsa_tecnologica_associata, id_lotto_materiale, quantita_lotto, quantita_lotto_da_usare,"
            " codice_magazzino)"
            " SELECT p, 'ART' || lpad((r % 100 + 1)::text, 3, '0'), 'M1', p * 100 + r, 20, r % 7,"
            "        'MAG' || (r % 4 + 1)"
            " FROM generate_series(1, :storici) p, generate_series(0, :righe - 1) r",
            {{"storici", storici}, {"righe", RigheStoriche}});
    db.exec("INSERT INTO prelievi_x_produzione (id_prelievo, codice_commessa) VALUES (:id, 'C1')",
            {{"id", IdPrelievo}});
    db.exec("INSERT INTO prelievi_x_produzione_componenti (id_prelievo, codice_articolo,"
            " codice_risorsa_tecnologica_associata, fase, quantita_necessaria)"
            " SELECT :id, 'ART' || lpad(n::text, 3, '0'), 'M1', 20, 40 FROM generate_series(1, :componenti) n",
            {{"id", IdPrelievo}, {"componenti", Componenti}});
    db.exec("INSERT INTO prelievi_x_produzione_componenti_dett_mag_lot (id_prelievo, codice_articolo,"
            " codice_risorsa_tecnologica_associata, id_lotto_materiale, quantita_lotto, codice_magazzino)"
            " SELECT :id, 'ART' || lpad(k::text, 3, '0'), 'M1',"
            "        CASE WHEN k <= :conLotto THEN 10000 + (k - 1) * 4 + s ELSE 0 END, 50, 'MAG' || s"
            " FROM generate_series(1, :componenti) k, generate_series(1, :magazzini) s",
            {{"id", IdPrelievo}, {"conLotto", ComponentiConLotto}, {"componenti", Componenti},
             {"magazzini", Magazzini}});
    db.exec("VACUUM ANALYZE");
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// One reading: a line of the pick by its store and its lot, or its article
// for the lines without lot, and a quantity within the line's stock (every
// tenth empty: the whole stock; some with a decimal comma).
struct Lettura {
    QByteArray magazzino;
    QByteArray lotto;      // empty for an article reading
    QByteArray articolo;   // empty for a lot reading
    QByteArray quantita;   // as typed on the terminal
    QByteArray numero;     // as bound: "." as decimal separator, 0 for the whole stock

    static Lettura di(int terminale, int n) {
        const int riga = (terminale * 53 + n * 7) % Righe;
        const int componente = riga / Magazzini + 1;
        const int magazzino = riga % Magazzini + 1;
        Lettura l;
        l.magazzino = "MAG" + QByteArray::number(magazzino);
        if (componente <= ComponentiConLotto) l.lotto = QByteArray::number(10000 + (componente - 1) * 4 + magazzino);
        else l.articolo = QStringLiteral("ART%1").arg(componente, 3, 10, QLatin1Char('0')).toLatin1();
        const int intero = n % 9 + 1;
        if (n % 10 == 9) {
            l.numero = "0";
        } else if (n % 4 == 1) {
            l.quantita = QByteArray::number(intero) + ",5";
            l.numero = QByteArray::number(intero) + ".5";
        } else {
            l.quantita = l.numero = QByteArray::number(intero);
        }
        return l;
    }
    QByteArray richiesta() const {
        return magazzino + (lotto.isEmpty() ? ";AR" + articolo : ";LT" + lotto) + ";" + quantita + "\x03";
    }
};

// One terminal: the next reading leaves when the reply to the last is in.
struct Terminale {
    QTcpSocket socket;
    QByteArray letto;
    QElapsedTimer inviata;
    int numero = 0;
    int inviate = 0;
    std::vector<double> attese;
    void invia() {
        inviata.start();
        socket.write(Lettura::di(numero, inviate).richiesta());
        ++inviate;
    }
};

// The update of one reading bare: the lines and their component's
// quantity in progress, one transaction.
double letturaNuda(PGconn* conn, const Lettura& l) {
    const QByteArray id = QByteArray::number(IdPrelievo);
    const char* valori[] = {id.constData(), l.magazzino.constData(), l.lotto.isEmpty() ? nullptr : l.lotto.constData(),
                            l.articolo.isEmpty() ? nullptr : l.articolo.constData(), l.numero.constData()};
    return cronometra([&] {
        PQclear(PQexec(conn, "BEGIN"));
        PGresult* r = PQexecParams(
            conn,
            "WITH righe AS ("
            "  UPDATE prelievi_x_produzione_componenti_dett_mag_lot"
            "     SET quantita_lotto_da_usare = CASE WHEN CAST($5 AS numeric) = 0 THEN quantita_lotto"
            "                                        ELSE CAST($5 AS numeric) END"
            "   WHERE id_prelievo = $1 AND codice_magazzino = $2"
            "     AND (CAST($3 AS integer) IS NULL OR coalesce(id_lotto_materiale, 0) = $3)"
            "     AND (CAST($4 AS text) IS NULL OR codice_articolo = $4)"
            "  RETURNING id_dettaglio_prelievo, codice_articolo, codice_risorsa_tecnologica_associata,"
            "            quantita_lotto_da_usare)"
            " UPDATE prelievi_x_produzione_componenti c SET quantita_in_corso = s.q"
            "   FROM (SELECT d.codice_articolo, d.codice_risorsa_tecnologica_associata,"
            "                sum(coalesce(r.quantita_lotto_da_usare, d.quantita_lotto_da_usare)) AS q"
            "           FROM prelievi_x_produzione_componenti_dett_mag_lot d"
            "           LEFT JOIN righe r ON r.id_dettaglio_prelievo = d.id_dettaglio_prelievo"
            "          WHERE d.id_prelievo = $1"
            "            AND (d.codice_articolo, coalesce(d.codice_risorsa_tecnologica_associata, ''))"
            "                IN (SELECT codice_articolo, coalesce(codice_risorsa_tecnologica_associata, '')"
            "                      FROM righe)"
            "          GROUP BY 1, 2) s"
            "  WHERE c.id_prelievo = $1 AND c.codice_articolo = s.codice_articolo"
            "    AND c.codice_risorsa_tecnologica_associata IS NOT DISTINCT FROM s.codice_risorsa_tecnologica_associata",
            5, nullptr, valori, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK || std::atoi(PQcmdTuples(r)) != 1) {
            std::fprintf(stderr, "libpq: %s %s\n", PQerrorMessage(conn), PQcmdTuples(r));
            std::exit(1);
        }
        PQclear(r);
        PQclear(PQexec(conn, "COMMIT"));
    });
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int storici = argomento(argc, argv, 1, 2000);
    const int numeroTerminali = argomento(argc, argv, 2, 8);
    const int letture = argomento(argc, argv, 3, 200);
    DatabaseBench database(QStringLiteral("kva_bench_prelievi_produzione"));
    Connection& db = database.db();
    database.creaSchema();
    const double carico = cronometra([&] { popolaPrelievo(db, storici); });

    // The server has no timing of its own: the time is taken around its
    // handler, as the receipt terminals' benchmark takes it.
    std::vector<double> servizio;
    int errori = 0;
    ServerPrelievi server([&](const QByteArray& richiesta) {
        QElapsedTimer t;
        t.start();
        const QByteArray risposta = prelieviProduzione::rispostaTerminale(db, IdPrelievo, richiesta);
        servizio.push_back(ms(t));
        if (risposta != "\x02" "0;Ok\x03") ++errori;
        return risposta;
    });
    sezionatura::ConfigurazioneTerminali c;
    c.indirizzo = QHostAddress::LocalHost;
    c.porta = 0;
    c.ammessi = {{QHostAddress(QHostAddress::LocalHost), 8}};
    server.impostaConfigurazione(c);
    if (!server.avvia()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errore()));
        return 1;
    }

    std::vector<std::unique_ptr<Terminale>> terminali;
    QEventLoop ciclo;
    int finiti = 0;
    int chiusi = 0;
    const double totale = cronometra([&] {
        for (int i = 0; i < numeroTerminali; ++i) {
            auto t = std::make_unique<Terminale>();
            t->numero = i;
            Terminale* p = t.get();
            QObject::connect(&p->socket, &QTcpSocket::connected, [p] { p->invia(); });
            QObject::connect(&p->socket, &QTcpSocket::readyRead, [&, p] {
                p->letto += p->socket.readAll();
                while (p->letto.contains('\x03')) {
                    p->letto.remove(0, p->letto.indexOf('\x03') + 1);
                    p->attese.push_back(ms(p->inviata));
                    if (p->inviate < letture) p->invia();
                    else if (++finiti == numeroTerminali) ciclo.quit();
                }
            });
            // A connection the server drops ends the run rather than hanging it.
            QObject::connect(&p->socket, &QTcpSocket::disconnected, [&] {
                ++chiusi;
                ciclo.quit();
            });
            p->socket.connectToHost(QHostAddress::LocalHost, server.porta());
            terminali.push_back(std::move(t));
        }
        ciclo.exec();
        // The sockets outlive the loop and its counters: nothing of theirs may reach them any more.
        for (const auto& t : terminali) QObject::disconnect(&t->socket, nullptr, nullptr, nullptr);
    });
    std::vector<double> attese;
    for (const auto& t : terminali) attese.insert(attese.end(), t->attese.begin(), t->attese.end());
    const int attesi = numeroTerminali * letture;
    // Each component's quantity in progress is the sum of its lines'.
    const int scostati = db.scalar<int>(
        "SELECT count(*) FROM prelievi_x_produzione_componenti c"
        " WHERE c.id_prelievo = :id AND c.quantita_in_corso IS DISTINCT FROM"
        "  (SELECT sum(d.quantita_lotto_da_usare) FROM prelievi_x_produzione_componenti_dett_mag_lot d"
        "    WHERE d.id_prelievo = c.id_prelievo AND d.codice_articolo = c.codice_articolo"
        "      AND d.codice_risorsa_tecnologica_associata = c.codice_risorsa_tecnologica_associata)"
        "  AND c.quantita_in_corso <> 0",
        {{"id", IdPrelievo}});
    if (errori > 0 || chiusi > 0 || int(attese.size()) != attesi || scostati > 0) {
        std::fprintf(stderr,
                     "prelievo errato: %d risposte di errore, %d connessioni chiuse, %d risposte su %d,"
                     " %d componenti scostati\n",
                     errori, chiusi, int(attese.size()), attesi, scostati);
        return 1;
    }

    PGconn* conn = db.handle();
    std::vector<double> nudo;
    for (int t = 0; t < numeroTerminali; ++t)
        for (int i = 0; i < letture; ++i) nudo.push_back(letturaNuda(conn, Lettura::di(t, i)));

    std::printf("bench_prelievi_produzione: prelievo di %d righe, %d prelievi storici (caricati in %.1f s),"
                " %d terminali x %d letture, %.1f s in tutto\n",
                Righe, storici, carico / 1000, numeroTerminali, letture, totale / 1000);
    const TabellaFigure tabella(30, 22);
    tabella.intestazione("server", "stessi update");
    tabella.riga("richiesta -> risposta p50", percentile(servizio, 0.50), "update nudi p50", percentile(nudo, 0.50),
                 rapporto(percentile(servizio, 0.50), percentile(nudo, 0.50), false));
    tabella.riga("richiesta -> risposta p99", percentile(servizio, 0.99), "update nudi p99", percentile(nudo, 0.99),
                 "(obiettivo < 50 ms)");
    tabella.riga("attesa del terminale p50", percentile(attese, 0.50), "update nudi p50", percentile(nudo, 0.50),
                 "(coda compresa)");
    tabella.riga("attesa del terminale p99", percentile(attese, 0.99), "update nudi p99", percentile(nudo, 0.99),
                 "(coda compresa)");
    return 0;
}
