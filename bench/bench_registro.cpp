// The side registry over 100,000 rows x 12 columns: the time until the first
// rows are shown and the time until every row is in, beside a bare libpq
// fetch of the same statements measured in the same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_registro [righe] [ripetizioni]
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "core/grid/KvaGriglia.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <vector>

namespace {

ParametriConnessione parametri(const QString& database) {
    ParametriConnessione p;
    p.host = qEnvironmentVariable("PGHOST", "localhost");
    p.porta = qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    p.utente = qEnvironmentVariable("PGUSER", "postgres");
    p.password = qEnvironmentVariable("PGPASSWORD");
    p.database = database;
    return p;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// A bare fetch: the statement, every value looked at once, the result freed.
double fetchLibpq(PGconn* conn, const QByteArray& sql, int* righe = nullptr) {
    QElapsedTimer t;
    t.start();
    PGresult* r = PQexec(conn, sql.constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    long lunghezza = 0;
    const int n = PQntuples(r), c = PQnfields(r);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < c; ++j) lunghezza += PQgetlength(r, i, j) + (PQgetvalue(r, i, j)[0] != 0);
    PQclear(r);
    if (righe) *righe = n;
    const double tempo = ms(t);
    if (lunghezza < 0) std::puts("");
    return tempo;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int righe = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int ripetizioni = argc > 2 ? std::atoi(argv[2]) : 5;
    const QString database = "kva_bench_registro";

    Connection server;
    server.connetti(parametri("postgres"));
    server.exec("DROP DATABASE IF EXISTS kva_bench_registro");
    server.exec("CREATE DATABASE kva_bench_registro");

    QTemporaryDir cartella;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, cartella.path());
    TMDPrincipale md(nullptr, cartella.path());
    MDPrincipale = &md;
    md.DB2.connetti(parametri(database));
    md.DB2.execScript(
        "CREATE TABLE registro_bench ("
        "  codice text PRIMARY KEY, descrizione text, categoria text, quantita numeric(12,3),"
        "  prezzo numeric(12,4), data_inserimento date, attivo boolean, fornitore text,"
        "  note text, peso numeric(10,3), progressivo integer, ultima_modifica timestamp);");
    md.DB2.exec(
        "INSERT INTO registro_bench SELECT lpad(n::text, 7, '0'), 'Articolo di prova numero ' || n,"
        " 'CAT' || (n % 37), (n % 1000) * 1.5, n * 0.0125, date '2020-01-01' + (n % 1500), n % 3 <> 0,"
        " 'F' || (n % 211), md5(n::text), (n % 97) * 0.25, n, timestamp '2024-01-01' + n * interval '1 minute'"
        " FROM generate_series(1, :righe) n",
        {{"righe", righe}});
    md.DB2.exec("ANALYZE registro_bench");

    QWidget finestra;
    finestra.setObjectName("BenchRegistro");
    finestra.resize(900, 700);
    auto* registro = new TFrameRegistroSpalla(&finestra, "frameRegistroBench");
    registro->resize(900, 700);
    registro->Inizializza(false);
    registro->ImpostaCampi("codice, descrizione, categoria, quantita, prezzo, data_inserimento, attivo,"
                           " fornitore, note, peso, progressivo, ultima_modifica");
    registro->ImpostaTabella("registro_bench");
    const char* campi[] = {"codice", "descrizione", "categoria", "quantita", "prezzo", "data_inserimento",
                           "attivo", "fornitore", "note", "peso", "progressivo", "ultima_modifica"};
    for (const char* c : campi) registro->AggiungiColonna(c, c, QString(c) == "codice", true, 80);
    registro->AggiungiFiltro("codice,descrizione", "Codice o Descrizione");
    registro->ImpostaOrdinamento("codice");
    finestra.show();
    QCoreApplication::processEvents();

    // The same statements the registry runs, without parameters.
    const QByteArray sqlTutto =
        "SELECT codice, descrizione, categoria, quantita, prezzo, data_inserimento, attivo, fornitore, note, peso,"
        " progressivo, ultima_modifica FROM registro_bench WHERE (0=0) AND (0=0) AND (0=0) ORDER BY codice";
    const QByteArray sqlPagina = sqlTutto + " LIMIT " + QByteArray::number(registro->ParametriCaricamento().pagina);

    std::vector<double> primeRighe, completo, libpqPagina, libpqTutto;
    int righeLette = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        bool finito = false;
        QMetaObject::Connection c =
            QObject::connect(registro, &TFrameRegistroSpalla::caricamentoCompletato, [&] { finito = true; });
        QElapsedTimer t;
        t.start();
        registro->Apri();   // returns with the first rows drawn
        const double prime = ms(t);
        const int mostrate = registro->gridRegistro->vista()->model()->rowCount();
        while (!finito) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double tutto = ms(t);
        QObject::disconnect(c);

        const double bareTutto = fetchLibpq(md.DB2.handle(), sqlTutto, &righeLette);
        const double barePagina = fetchLibpq(md.DB2.handle(), sqlPagina);
        if (i == 0) continue;   // warm-up
        if (mostrate <= 0 || registro->GetQueryRegistro().rowCount() != righeLette) {
            std::fprintf(stderr, "righe diverse: registro %d, libpq %d\n", registro->GetQueryRegistro().rowCount(),
                         righeLette);
            return 1;
        }
        primeRighe.push_back(prime);
        completo.push_back(tutto);
        libpqPagina.push_back(barePagina);
        libpqTutto.push_back(bareTutto);
    }

    const double p = mediana(primeRighe), c = mediana(completo), lp = mediana(libpqPagina), lt = mediana(libpqTutto);
    std::printf("Registro laterale: %d righe x 12 colonne, mediana di %d prove\n", righeLette, ripetizioni);
    std::printf("  %-28s %10s   %-24s %10s\n", "misura", "registro", "riferimento", "libpq");
    std::printf("  %-28s %8.1f ms   %-24s %8.1f ms   (obiettivo < 100 ms)\n", "prime righe mostrate", p,
                "fetch prima pagina", lp);
    std::printf("  %-28s %8.1f ms   %-24s %8.1f ms   rapporto %.2fx (obiettivo <= 2x)\n", "caricamento completo", c,
                "fetch completo", lt, lt > 0 ? c / lt : 0.0);

    delete registro;
    md.DB2.disconnetti();
    MDPrincipale = nullptr;
    server.exec("DROP DATABASE IF EXISTS kva_bench_registro");
    return 0;
}
