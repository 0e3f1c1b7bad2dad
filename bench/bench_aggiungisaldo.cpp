// The netting over 10,000 articles (stock from 200,000 movements), 5,000 open
// job orders with 100,000 bill-of-materials lines, 150,000 open customer-order
// lines and 50,000 purchase lines: every netting row read into a row set, and
// one article's list of the requirements frame, each beside the same
// statement fetched with bare libpq in the same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_aggiungisaldo [ripetizioni]
#include "BenchComune.h"
#include "planning/impegni/ImpegniApprovvigionamenti.h"

using namespace banco;

namespace {

const QString ArticoloBench = QStringLiteral("ART00123");

// Job orders make every third article (the made ones) and use 20 components
// each; orders and purchase lines spread over the articles and a year.
void creaImpegni(Connection& db) {
    db.exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
            " quantita_prodotta, chiusa, data_avvio_previsto, data_chiusura_prevista)"
            " SELECT 'C' || lpad(n::text, 5, '0'), 'ART' || lpad((n * 3 % 10000 + 1)::text, 5, '0'), 0,"
            " 10 + n % 50, n % 5, false, current_date + n % 300, current_date + n % 300 + 10"
            " FROM generate_series(1, 5000) n");
    db.exec("INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, revisione_articolo, quantita,"
            " quantita_prelevata)"
            " SELECT 'C' || lpad(c::text, 5, '0'), 10 * r, 'ART' || lpad(((c * 31 + r * 17) % 10000 + 1)::text, 5, '0'),"
            " 0, r % 4 + 1, 0 FROM generate_series(1, 5000) c, generate_series(1, 20) r");
    db.exec("INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine)"
            " SELECT 202400000 + n, current_date - 10 FROM generate_series(1, 15000) n");
    db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            " revisione_articolo, quantita, stato_riga, data_consegna_prevista)"
            " SELECT 202400000 + o, r, r, 'ART' || lpad(((o * 7 + r * 13) % 10000 + 1)::text, 5, '0'), 0,"
            " r % 9 + 1, (ARRAY[0, 6, 9])[r % 3 + 1], current_date + (o + r) % 365"
            " FROM generate_series(1, 15000) o, generate_series(1, 10) r");
    db.exec("INSERT INTO ordini_fornitori (id_ordine_fornitore, data_ordine)"
            " SELECT 202400000 + n, current_date - 10 FROM generate_series(1, 5000) n");
    db.exec("INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            " quantita, stato_riga, data_consegna_prevista)"
            " SELECT 202400000 + o, r, r, 'ART' || lpad(((o * 11 + r * 19) % 10000 + 1)::text, 5, '0'), r % 7 + 5,"
            " CASE WHEN r % 2 = 0 THEN 0 ELSE 9 END, current_date + (o + r) % 365"
            " FROM generate_series(1, 5000) o, generate_series(1, 10) r");
    db.exec("VACUUM ANALYZE");
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int ripetizioni = argomento(argc, argv, 1, 5);
    DatabaseBench database(QStringLiteral("kva_bench_aggiungisaldo"));
    Connection& db = database.db();
    database.creaSchema();
    popolaMovimenti(db, 200000);
    creaImpegni(db);

    const QByteArray tutteNudo = "SELECT * FROM aggiungisaldo(NULL, NULL)";
    // The frame's statement with its values written in.
    const QByteArray articoloNudo =
        "SELECT s.*, CASE s.causale WHEN 'DM' THEN 0 WHEN 'AC' THEN 1 WHEN 'AO' THEN 2 WHEN 'IC' THEN 4"
        "  WHEN 'IO' THEN 5 END AS \"index\""
        " FROM aggiungisaldo(CAST(current_date AS timestamp), NULL) s WHERE s.codice_articolo = 'ART00123'"
        " ORDER BY s.data, \"index\" NULLS LAST, s.codice_articolo, s.revisione_articolo";
    std::vector<double> tutte, nTutte, articolo, nArticolo;
    int righeTutte = 0, righeArticolo = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        RowSet r;
        tutte.push_back(cronometra([&] { r = db.query("SELECT * FROM aggiungisaldo(NULL, NULL)"); }));
        int n = 0, na = 0;
        nTutte.push_back(fetchLibpq(db.handle(), tutteNudo, &n));
        RowSet a;
        articolo.push_back(cronometra(
            [&] { a = impegniApprovvigionamenti::leggiImpegni(db, {ArticoloBench, -1}, QDateTime()); }));
        nArticolo.push_back(fetchLibpq(db.handle(), articoloNudo, &na));
        if (r.rowCount() != n || a.rowCount() != na || na == 0) {
            std::fprintf(stderr, "righe diverse: %d/%d %d/%d\n", r.rowCount(), n, a.rowCount(), na);
            return 1;
        }
        if (i == 0) {   // warm-up
            for (auto* v : {&tutte, &nTutte, &articolo, &nArticolo}) v->clear();
            continue;
        }
        righeTutte = n, righeArticolo = na;
    }

    std::printf("Impegni e approvvigionamenti: %d righe, articolo %s %d righe; mediana di %d prove\n", righeTutte,
                qPrintable(ArticoloBench), righeArticolo, ripetizioni);
    const TabellaFigure t(36, 30, 11);
    t.intestazione("lettura", "riferimento");
    t.riga("aggiungisaldo(NULL, NULL) completo", mediana(tutte), "fetch completo", mediana(nTutte),
           rapporto(mediana(tutte), mediana(nTutte), false) + " (obiettivo < 1000 ms, <= 3x)");
    t.riga("un articolo: lista del frame", mediana(articolo), "fetch stessa istruzione", mediana(nArticolo),
           ObiettivoPrimeRighe);
    return 0;
}
