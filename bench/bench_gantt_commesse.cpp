// The job-order Gantt over 2,000 open job orders of 5 tickets each, planned
// over 90 days: the window's load (statement, chart rows) and its first paint
// off screen, beside the same statement fetched with bare libpq in the same
// run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_gantt_commesse [ripetizioni]
#include "BenchComune.h"
#include "planning/gantt/TFormGanttCommesse.h"
#include <QDateEdit>
#include <QGraphicsView>
#include <QImage>

using namespace banco;

namespace {

// 2,000 job orders start over the chart's next 30 days; each has 5 phases,
// one ticket each, the tickets planned one after the other so that they
// spread over 90 days, 1 to 10 days long, on one of 40 machines.
void creaCommesse(Connection& db) {
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo)"
            " SELECT 'ART' || lpad(n::text, 5, '0'), 'Articolo ' || n FROM generate_series(1, 500) n");
    db.exec("INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica)"
            " SELECT 'M' || lpad(n::text, 2, '0') FROM generate_series(0, 39) n");
    db.exec("INSERT INTO attivita (codice_attivita) SELECT 'ATT' || n FROM generate_series(1, 5) n");
    db.exec("INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale, chiusa, data_avvio_previsto,"
            " data_chiusura_prevista)"
            " SELECT 'C' || lpad(n::text, 5, '0'), 'ART' || lpad((n % 500 + 1)::text, 5, '0'), 10 + n % 50, false,"
            " current_date + (n * 7) % 30, current_date + (n * 7) % 30 + 60 FROM generate_series(1, 2000) n");
    db.exec("INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita)"
            " SELECT 'C' || lpad(c::text, 5, '0'), 10 * f, 'ATT' || f"
            " FROM generate_series(1, 2000) c, generate_series(1, 5) f");
    db.exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, data_inizio_prevista,"
            " data_fine_prevista, codice_risorsa_tecnologica_associata, quantita_prodotta_bolla)"
            " SELECT 'B' || lpad((c * 10 + f)::text, 7, '0'), 'C' || lpad(c::text, 5, '0'), 10 * f,"
            " current_date + (c * 7) % 30 + (f - 1) * 14 + c % 5,"
            " current_date + (c * 7) % 30 + (f - 1) * 14 + c % 5 + (c + f) % 10,"
            " 'M' || lpad(((c + f) % 40)::text, 2, '0'), c % 7"
            " FROM generate_series(1, 2000) c, generate_series(1, 5) f");
    db.exec("VACUUM ANALYZE");
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int ripetizioni = argomento(argc, argv, 1, 5);
    DatabaseBench database(QStringLiteral("kva_bench_gantt_commesse"));
    Connection& db = database.db();
    database.creaSchema();
    creaCommesse(db);

    // The chart's statement with its date written in.
    const QByteArray nudo =
        "SELECT b.codice_commessa, b.codice_bolla_lavoro,"
        " c.data_avvio_previsto::date AS data_inizio_commessa, c.data_chiusura_prevista::date AS data_fine_commessa,"
        " b.data_inizio_prevista AS data_inizio_bolla, b.data_fine_prevista AS data_fine_bolla,"
        " c.codice_articolo, a.descrizione_articolo, b.fase,"
        " b.codice_risorsa_tecnologica_associata AS risorsa_tecnologica_default,"
        " b.quantita_prodotta_bolla AS quantita_prodotta, c.quantita_totale AS quantita_da_produrre,"
        " c.data_avvio IS NOT NULL AS commessa_avviata"
        " FROM bolle_di_lavoro b"
        " JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        " JOIN attivita_x_commessa x ON x.codice_commessa = b.codice_commessa AND x.fase = b.fase"
        " LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        " WHERE NOT c.chiusa AND c.data_avvio_previsto < current_date + 30"
        " ORDER BY c.data_avvio_previsto, b.codice_commessa, b.fase, b.codice_bolla_lavoro";
    std::vector<double> carico, pittura, totale, nudi;
    int righe = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        TFormGanttCommesse f;
        f.resize(1280, 800);
        const double c = cronometra([&] { f.CaricaDati(QDate::currentDate()); });
        // The first paint: what the window draws when it first shows.
        QImage immagine(f.size(), QImage::Format_ARGB32_Premultiplied);
        const double p = cronometra([&] {
            f.show();
            f.render(&immagine);
        });
        int n = 0;
        nudi.push_back(fetchLibpq(db.handle(), nudo, &n));
        if (int(f.Dati().righe.size()) != n || n == 0) {
            std::fprintf(stderr, "righe diverse: %zu/%d\n", f.Dati().righe.size(), n);
            return 1;
        }
        if (i == 0) {   // warm-up
            nudi.clear();
            continue;
        }
        righe = n;
        carico.push_back(c);
        pittura.push_back(p);
        totale.push_back(c + p);
    }

    std::printf("Gantt commesse: %d bolle di 2000 commesse su 90 giorni; mediana di %d prove\n", righe, ripetizioni);
    const TabellaFigure t(36, 30, 11);
    t.intestazione("finestra", "riferimento");
    t.riga("caricamento (istruzione e righe)", mediana(carico), "fetch stessa istruzione", mediana(nudi),
           rapporto(mediana(carico), mediana(nudi), false));
    t.riga("prima pittura fuori schermo", mediana(pittura), "fetch stessa istruzione", mediana(nudi), "");
    t.riga("caricamento e prima pittura", mediana(totale), "fetch stessa istruzione", mediana(nudi),
           "(obiettivo prima pittura < 300 ms)");
    return 0;
}
