// One warehouse's stock list in the warehouse window, over 1,000,000
// movements (10,000 articles, 20 warehouses, 5,000 lots): "Applica Filtri"
// until the grid shows the rows, beside the same statement sent through bare
// libpq, measured in the same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_giacenza_magazzino [movimenti] [ripetizioni]
#include "BenchComune.h"
#include "masterdata/magazzini/Magazzini.h"
#include "masterdata/magazzini/TFormGestioneMagazzini.h"
#include <QCheckBox>
#include <QPushButton>

using namespace banco;

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int movimenti = argomento(argc, argv, 1, 1000000);
    const int ripetizioni = argomento(argc, argv, 2, 5);
    DatabaseBench database(QStringLiteral("kva_bench_giacenza_magazzino"));
    Connection& db = database.db();
    database.creaSchema();
    const double carico = cronometra([&] { popolaMovimenti(db, movimenti); });

    const auto finestra = std::make_unique<TFormGestioneMagazzini>();
    finestra->resize(1400, 900);
    finestra->show();
    finestra->PosizionaSuRecord(QStringLiteral("codice_magazzino"), QStringLiteral("W05"));
    QCoreApplication::processEvents();

    std::vector<double> tempiFinestra, tempiNudi;
    int righeNude = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        QElapsedTimer t;
        t.start();
        finestra->btnApplicaFiltri->click();
        QCoreApplication::processEvents();   // the grid drawn
        const double tempo = ms(t);
        const auto espansione = magazzini::queryGiacenza(db, finestra->FiltriApplicati()).ExpandMacros();
        const double nudo = fetchLibpq(db.handle(), espansione, &righeNude);
        if (i == 0) continue;   // warm-up
        if (finestra->Giacenza().rowCount() != righeNude || righeNude == 0) {
            std::fprintf(stderr, "righe diverse: finestra %d, libpq %d\n", finestra->Giacenza().rowCount(), righeNude);
            return 1;
        }
        tempiFinestra.push_back(tempo);
        tempiNudi.push_back(nudo);
    }

    const double f = mediana(tempiFinestra), n = mediana(tempiNudi);
    std::printf("Giacenza di un magazzino: %d movimenti (caricati in %.0f ms), %d righe, mediana di %d prove\n",
                movimenti, carico, righeNude, ripetizioni);
    const TabellaFigure tabella(34, 24);
    tabella.intestazione("finestra", "riferimento");
    tabella.riga("\"Applica Filtri\" fino alla griglia", f, "stessa istruzione", n, rapporto(f, n));
    return 0;
}
