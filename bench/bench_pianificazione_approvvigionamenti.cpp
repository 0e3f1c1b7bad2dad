// Material planning over 20,000 articles:
//  1. the requirements window's "Calcola" by date (the session's netting rows
//     refilled from aggiungisaldo, about 300,000 rows), its article list and
//     one article's detail, beside the bare DELETE + INSERT ... SELECT and the
//     same grouped and detail statements fetched with bare libpq;
//  2. purchase planning's "Calcola": the explosion of 5,000 open customer-order
//     lines over three bill-of-materials levels, with the netting, into the
//     connection's temporary table, the chosen lines and the per-article sums,
//     beside a bare recursive explosion, the netting and one grouping.
// All in one run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_pianificazione_approvvigionamenti [ripetizioni]
#include "BenchComune.h"
#include "planning/approvvigionamenti/PianificazioneAcquisti.h"
#include "planning/approvvigionamenti/PianificazioneApprovvigionamenti.h"

using namespace banco;
namespace pa = pianificazioneApprovvigionamenti;
namespace pac = pianificazioneAcquisti;

namespace {

const QString ArticoloBench = QStringLiteral("A01234");

// 20,000 articles: the first 1,000 made (a BOM of their own), 19,000 bought.
// 100,000 movements, 150,000 customer-order lines (5,000 of them on made
// articles, exploded by the purchase planning), 50,000 purchase lines.
void creaDati(Connection& db) {
    db.execScript(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, quantita_minima)"
        " SELECT 'A' || lpad(n::text, 5, '0'), 'Articolo ' || n, CASE WHEN n <= 1000 THEN 'PR' ELSE 'MP' END,"
        "        n % 10 FROM generate_series(1, 20000) n;"
        "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
        " quantita_movimento)"
        " SELECT 'A' || lpad((n % 20000 + 1)::text, 5, '0'), CASE WHEN n % 20000 < 1000 THEN 0 END,"
        "        timestamp '2024-01-01' + (n % 700) * interval '1 day', 'WP01', n % 9 + 1"
        " FROM generate_series(1, 100000) n;"
        // Three levels: products 1-200 use sub-assemblies 201-1000, which use bought articles.
        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, codice_magazzino)"
        " SELECT n, 'A' || lpad(n::text, 5, '0'), 0, 'WP01' FROM generate_series(1, 1000) n;"
        "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
        " SELECT d, 10, 'A' || lpad((CASE WHEN d <= 200 THEN 201 + (d * 7 + c * 13) % 800"
        "                                 ELSE 1001 + (d * 11 + c * 17) % 19000 END)::text, 5, '0'),"
        "        CASE WHEN d <= 200 THEN 0 ELSE -1 END, c % 3 + 1"
        " FROM generate_series(1, 1000) d, generate_series(1, 5) c;"
        "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine)"
        " SELECT n, current_date - 10 FROM generate_series(1, 15000) n;"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
        " revisione_articolo, quantita, stato_riga, data_consegna_prevista)"
        " SELECT o, r, r, CASE WHEN r = 1 AND o <= 5000 THEN 'A' || lpad((o % 200 + 1)::text, 5, '0')"
        "                      ELSE 'A' || lpad((1001 + (o * 7 + r * 13) % 19000)::text, 5, '0') END,"
        "        CASE WHEN r = 1 AND o <= 5000 THEN 0 ELSE -1 END, r % 9 + 1, 0, current_date + (o + r) % 365"
        " FROM generate_series(1, 15000) o, generate_series(1, 10) r;"
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, data_ordine)"
        " SELECT n, current_date - 10 FROM generate_series(1, 5000) n;"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
        " quantita, stato_riga, data_consegna_prevista)"
        " SELECT o, r, r, 'A' || lpad((1001 + (o * 11 + r * 19) % 19000)::text, 5, '0'), r % 7 + 5, 0,"
        "        current_date + (o + r) % 365"
        " FROM generate_series(1, 5000) o, generate_series(1, 10) r;");
    db.exec("VACUUM ANALYZE");
}

double eseguiLibpq(PGconn* conn, const char* sql) {
    return cronometra([&] { PQclear(PQexec(conn, sql)); });
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int ripetizioni = argomento(argc, argv, 1, 5);
    DatabaseBench database(QStringLiteral("kva_bench_pianificazione_approvvigionamenti"));
    Connection& db = database.db();
    database.creaSchema();
    creaDati(db);

    const char* calcolaNudo =
        "BEGIN; DELETE FROM impegni_e_approvvigionamenti WHERE id_sessione = pg_backend_pid();"
        " INSERT INTO impegni_e_approvvigionamenti (data, codice_articolo, revisione_articolo, quantita, saldo,"
        " causale, riferimento, codice_magazzino) SELECT data, codice_articolo, revisione_articolo, quantita, saldo,"
        " causale, riferimento, codice_magazzino FROM aggiungisaldo(NULL, NULL); COMMIT";
    const QByteArray articoliNudo =
        "SELECT g.codice_articolo, min(g.saldo) FROM (SELECT CAST(data AS date) AS data, codice_articolo,"
        " revisione_articolo, min(saldo) AS saldo FROM impegni_e_approvvigionamenti"
        " WHERE id_sessione = pg_backend_pid() GROUP BY 1, 2, 3) g JOIN articoli a USING (codice_articolo)"
        " GROUP BY g.codice_articolo, g.revisione_articolo, a.quantita_minima"
        " HAVING min(g.saldo) < coalesce(a.quantita_minima, 0) ORDER BY 1";
    const QByteArray dettaglioNudo =
        "SELECT i.*, a.descrizione_articolo FROM impegni_e_approvvigionamenti i JOIN articoli a USING"
        " (codice_articolo) WHERE i.id_sessione = pg_backend_pid() AND i.codice_articolo = 'A01234'"
        " ORDER BY i.data, i.quantita DESC";
    const char* esplosoNudo =
        "DROP TABLE IF EXISTS esploso_nudo; CREATE TEMP TABLE esploso_nudo AS"
        " WITH RECURSIVE e AS (SELECT r.numero_riga, x.codice_articolo, r.quantita * x.quantita AS quantita,"
        "   s.id_distinta FROM ordini_clienti_righe r"
        "   JOIN distinta_base d ON d.codice_articolo = r.codice_articolo AND d.revisione_articolo = r.revisione_articolo"
        "   JOIN articoli_x_distinta_base x ON x.id_distinta = d.id_distinta"
        "   LEFT JOIN distinta_base s ON s.codice_articolo = x.codice_articolo"
        "    AND s.revisione_articolo = x.revisione_articolo WHERE r.stato_riga = 0"
        " UNION ALL SELECT e.numero_riga, x.codice_articolo, e.quantita * x.quantita, s.id_distinta FROM e"
        "   JOIN articoli_x_distinta_base x ON x.id_distinta = e.id_distinta"
        "   LEFT JOIN distinta_base s ON s.codice_articolo = x.codice_articolo"
        "    AND s.revisione_articolo = x.revisione_articolo)"
        " SELECT codice_articolo, -quantita AS quantita FROM e UNION ALL"
        " SELECT codice_articolo, quantita FROM aggiungisaldo(NULL, NULL) WHERE causale NOT IN ('IO', 'DM')";
    const QByteArray gruppoNudo = "SELECT codice_articolo, sum(quantita) FROM esploso_nudo GROUP BY 1 ORDER BY 1";
    std::vector<double> noi, nudo, acquisti, acquistiNudo;
    int righeNetting = 0, righeArticoli = 0, righeEsploso = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        RowSet articoli, dettaglio;
        noi.push_back(cronometra([&] {
            pa::calcolaPerData(db, {}, {});
            articoli = pa::articoli(db, pa::Visualizzazione::OrdiniCliente, pa::Copertura::Scoperti);
            dettaglio = pa::dettaglio(db, ArticoloBench, -1);
        }));
        int na = 0, nd = 0;
        nudo.push_back(eseguiLibpq(db.handle(), calcolaNudo) + fetchLibpq(db.handle(), articoliNudo, &na) +
                       fetchLibpq(db.handle(), dettaglioNudo, &nd));
        int ng = 0, ngn = 0;
        RowSet perArticolo;
        acquisti.push_back(cronometra([&] {
            pac::ricreaEsplosione(db);
            pac::Filtri f;
            f.dataLimite = QDate::currentDate().addDays(60);
            pac::scriviRigheScelte(db, true, {}, f.dataLimite);
            perArticolo = pac::articoli(db, f);
        }));
        ng = perArticolo.rowCount();
        acquistiNudo.push_back(eseguiLibpq(db.handle(), esplosoNudo) + fetchLibpq(db.handle(), gruppoNudo, &ngn));
        if (dettaglio.rowCount() != nd || ng == 0) {
            std::fprintf(stderr, "righe diverse: dettaglio %d/%d, esploso %d\n", dettaglio.rowCount(), nd, ng);
            return 1;
        }
        if (i == 0) {   // warm-up
            for (auto* v : {&noi, &nudo, &acquisti, &acquistiNudo}) v->clear();
            continue;
        }
        righeNetting = db.scalar<int>("SELECT count(*) FROM impegni_e_approvvigionamenti"
                                      " WHERE id_sessione = pg_backend_pid()");
        righeArticoli = articoli.rowCount();
        righeEsploso = db.scalar<int>("SELECT count(*) FROM esploso_pianificazione_acquisti_temp");
    }

    std::printf("Pianificazione approvvigionamenti: %d righe di netting, %d articoli scoperti, %d righe di esploso;"
                " mediana di %d prove\n",
                righeNetting, righeArticoli, righeEsploso, ripetizioni);
    const TabellaFigure t(40, 34, 11);
    t.intestazione("misurato", "riferimento");
    char nota[80];
    std::snprintf(nota, sizeof nota, "rapporto %.2fx (obiettivo <= 1.5x)",
                  mediana(nudo) > 0 ? mediana(noi) / mediana(nudo) : 0.0);
    t.riga("Calcola per data + articoli + dettaglio", mediana(noi), "INSERT..SELECT + gruppi nudi", mediana(nudo),
           nota);
    t.riga("Calcola acquisti (esploso + somme)", mediana(acquisti), "esplosione + gruppo nudi",
           mediana(acquistiNudo), rapporto(mediana(acquisti), mediana(acquistiNudo)));
    return 0;
}
