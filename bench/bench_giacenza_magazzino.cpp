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

namespace {

// 10,000 articles with standard and last costs for revision 0; movements
// spread over 20 warehouses (every article in each) and two years, a third of
// them on one of 5,000 lots, one in ten in a production phase, one in twenty
// without revision.
void popola(Connection& db, int movimenti) {
    db.exec("INSERT INTO magazzini (codice_magazzino, nome_magazzino)"
            " SELECT 'W' || lpad(n::text, 2, '0'), 'Magazzino ' || n FROM generate_series(1, 20) n");
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, quantita_minima)"
            " SELECT 'ART' || lpad(n::text, 5, '0'), 'Articolo ' || n, CASE WHEN n % 3 = 0 THEN 'PR' ELSE 'MP' END,"
            "        n % 10"
            " FROM generate_series(1, 10000) n");
    db.exec("INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp, costo_standard_mo,"
            " costo_ultimo_mp)"
            " SELECT 'ART' || lpad(n::text, 5, '0'), 0, (n % 100) * 0.25, 1.5, (n % 70) * 0.3"
            " FROM generate_series(1, 10000) n");
    db.exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo)"
            " SELECT n, 'ART' || lpad((n * 2 % 10000 + 1)::text, 5, '0') FROM generate_series(1, 5000) n");
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
            " quantita_movimento, id_lotto_materiale, fase)"
            " SELECT 'ART' || lpad((n % 10000 + 1)::text, 5, '0'), CASE WHEN n % 20 = 0 THEN NULL ELSE 0 END,"
            "        timestamp '2023-01-01' + (n % 730) * interval '1 day' + (n % 1440) * interval '1 minute',"
            "        'W' || lpad(((n / 10000 + n) % 20 + 1)::text, 2, '0'),"
            "        CASE WHEN n % 4 = 0 THEN -(n % 5 + 1) ELSE n % 9 + 1 END,"
            "        CASE WHEN n % 3 = 0 THEN n % 5000 + 1 END, CASE WHEN n % 10 = 0 THEN n % 40 + 10 END"
            " FROM generate_series(1, :movimenti) n",
            {{"movimenti", movimenti}});
    db.exec("VACUUM ANALYZE");
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int movimenti = argomento(argc, argv, 1, 1000000);
    const int ripetizioni = argomento(argc, argv, 2, 5);
    DatabaseBench database(QStringLiteral("kva_bench_giacenza_magazzino"));
    Connection& db = database.db();
    database.creaSchema();
    const double carico = cronometra([&] { popola(db, movimenti); });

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
