// "Statistica Generale" by months over five years of customer orders: the
// statistics page's whole run (four document queries as macro queries, the
// ordered articles, the period table, the grid and both charts) beside the
// same five aggregates sent as plain statements through bare libpq, measured
// in the same run; then the customer window's list of ordered articles
// (the last order line of every article and customer) opened as the window
// opens it, beside its own statement fetched bare.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_statistiche_clienti [righe ordine] [ripetizioni]
#include "BenchComune.h"
#include "core/KvaEditData.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "masterdata/clienti/Clienti.h"
#include "masterdata/clienti/TFrameStatisticheCliente.h"
#include <QComboBox>

using namespace banco;

namespace {

// Five years of documents: 500 customers, 2,000 articles, five lines per
// order, a third of the orders from an offer, one line in three with a first
// discount and one in five with a second; offers with two revisions of three
// lines each, one in four turned into an order.
void popola(Connection& db, int righe) {
    const int ordini = std::max(1, righe / 5);
    const int offerte = std::max(1, ordini / 3);
    db.exec("INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente)"
            " SELECT 'C' || lpad(n::text, 4, '0'), 'Cliente ' || n, true FROM generate_series(1, 500) n");
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo)"
            " SELECT 'ART' || lpad(n::text, 5, '0'), 'Articolo ' || n FROM generate_series(1, 2000) n");
    db.exec(
        "INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto, data_offerta, "
        "trasformata_in_ordine)"
        " SELECT n, r, 'C' || lpad((n % 500 + 1)::text, 4, '0'), date '2020-01-01' + (n * 7 % 1826) + r,"
        "        r = 1 AND n % 4 = 0"
        " FROM generate_series(1, :offerte) n, generate_series(0, 1) r",
        {{"offerte", offerte}});
    db.exec("INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, codice_articolo,"
            " revisione_articolo, descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1)"
            " SELECT n, r, k, 'ART' || lpad(((n * 3 + k) % 2000 + 1)::text, 5, '0'), 0, 'Riga ' || k, 'PZ',"
            "        k + r, ((n + k) % 500) * 0.37 + 1, CASE WHEN n % 3 = 0 THEN 10 ELSE 0 END"
            " FROM generate_series(1, :offerte) n, generate_series(0, 1) r, generate_series(1, 3) k",
            {{"offerte", offerte}});
    db.exec(
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, data_ordine, id_offerta, revisione_offerta)"
        " SELECT n, 'C' || lpad((n % 500 + 1)::text, 4, '0'), date '2020-01-01' + (n % 1826),"
        "        CASE WHEN n % 3 = 0 THEN n / 3 END, CASE WHEN n % 3 = 0 THEN 1 END"
        " FROM generate_series(1, :ordini) n",
        {{"ordini", ordini}});
    db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            " revisione_articolo, descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2)"
            " SELECT n, k, k, 'ART' || lpad(((n * 7 + k) % 2000 + 1)::text, 5, '0'), 0,"
            "        'Articolo ' || ((n * 7 + k) % 2000 + 1), 'PZ', (n + k) % 20 + 1, ((n + k) % 500) * 0.37 + 1,"
            "        CASE WHEN (n + k) % 3 = 0 THEN 10 ELSE 0 END, CASE WHEN (n + k) % 5 = 0 THEN 5 ELSE 0 END"
            " FROM generate_series(1, :ordini) n, generate_series(1, 5) k",
            {{"ordini", ordini}});
    // As autovacuum leaves a table at rest: statistics and visibility map.
    db.exec("VACUUM ANALYZE");
}

// The totals by month of the documents `documenti` lists, one row each with its date and value.
std::string perMese(const std::string& documenti) {
    return "SELECT count(*) AS num, coalesce(sum(d.valore), 0) AS val,"
           " extract(year FROM d.data)::int * 100 + extract(month FROM d.data)::int AS ordinamento,"
           " extract(month FROM d.data)::int || '/' || extract(year FROM d.data)::int AS nomeperiodo"
           " FROM (" + documenti + ") d GROUP BY 3, 4 ORDER BY 3";
}

const char* const ValoreRiga =
    "sum(calcola_sconto(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4) * r.quantita) AS valore";

// The last revision of each offer in the five years, `condizione` added.
std::string offerte(const std::string& condizione) {
    return std::string("SELECT o.id_offerta, o.data_offerta AS data, ") + ValoreRiga +
           " FROM offerte_clienti o LEFT JOIN offerte_clienti_righe r"
           "   ON r.id_offerta = o.id_offerta AND r.revisione_offerta = o.revisione_offerta"
           " WHERE o.revisione_offerta = (SELECT max(u.revisione_offerta) FROM offerte_clienti u"
           "                              WHERE u.id_offerta = o.id_offerta)"
           "   AND o.data_offerta BETWEEN '2020-01-01' AND '2024-12-31'" + condizione +
           " GROUP BY o.id_offerta, o.data_offerta";
}

// The orders of the five years, `condizione` added.
std::string ordini(const std::string& condizione) {
    return std::string("SELECT o.id_ordine_cliente, o.data_ordine AS data, ") + ValoreRiga +
           " FROM ordini_clienti o LEFT JOIN ordini_clienti_righe r ON r.id_ordine_cliente = o.id_ordine_cliente"
           " WHERE o.data_ordine BETWEEN '2020-01-01' AND '2024-12-31'" + condizione +
           " GROUP BY o.id_ordine_cliente, o.data_ordine";
}

// The page's five statements by "Mesi" for every customer, written plainly.
const std::string StatementiNudi[] = {
    perMese(offerte("")),
    perMese(offerte(" AND o.trasformata_in_ordine")),
    perMese(ordini(" AND o.id_offerta IS NULL")),
    perMese(ordini("")),
    "SELECT r.codice_articolo, r.revisione_articolo, r.descrizione_riga, r.codice_unita_misura,"
    " sum(r.quantita) AS quantita,"
    " sum((r.prezzo_unitario - r.prezzo_unitario * coalesce(r.sconto_1, 0) / 100) * r.quantita) AS valore"
    " FROM ordini_clienti o JOIN ordini_clienti_righe r ON r.id_ordine_cliente = o.id_ordine_cliente"
    " WHERE o.data_ordine BETWEEN '2020-01-01' AND '2024-12-31'"
    " GROUP BY r.codice_articolo, r.revisione_articolo, r.descrizione_riga, r.codice_unita_misura"
    " ORDER BY r.codice_articolo, r.revisione_articolo, r.descrizione_riga, r.codice_unita_misura",
};

// A bare fetch of each statement, every value looked at once.
double nudoLibpq(PGconn* conn, int* righeArticoli) {
    QElapsedTimer t;
    t.start();
    for (const std::string& sql : StatementiNudi)
        *righeArticoli = leggiTutto(conn, PQexec(conn, sql.c_str()));   // the last statement is the articles'
    return ms(t);
}

struct FigureArticoliOrdinati {
    Misura registro;
    double nudoPagina = 0;
    double nudoTutto = 0;
    int righeNude = 0;
};

// The list of ordered articles, once, as the customer window opens it; then
// its statement bare, first page and whole.
FigureArticoliOrdinati articoliOrdinati(Connection& db) {
    TFrameRegistroSpallaConFiltro registro(nullptr, QStringLiteral("frameRegistroArticoliOrdinati"));
    registro.resize(600, 900);
    registro.Inizializza(false);
    registro.Applica(clienti::registroArticoliOrdinati());
    registro.show();
    QCoreApplication::processEvents();
    FigureArticoliOrdinati f;
    f.registro = apriRegistro(&registro);
    TzMacroQuery intera = registro.MacroQuery();
    intera.MacroByName("LIMIT").setValore(registro.ParametriCaricamento().limitePrimaPagina());
    f.nudoPagina = fetchLibpq(db.handle(), registroSpalla::espansione(intera));
    intera.MacroByName("LIMIT").setValore(" ");
    f.nudoTutto = fetchLibpq(db.handle(), registroSpalla::espansione(intera), &f.righeNude);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int righe = argomento(argc, argv, 1, 300000);
    const int ripetizioni = argomento(argc, argv, 2, 3);
    DatabaseBench database(QStringLiteral("kva_bench_statistiche"));
    Connection& db = database.db();
    database.creaSchema();
    const double carico = cronometra([&] { popola(db, righe); });

    TFrameStatisticheCliente pagina;
    pagina.resize(1200, 800);
    pagina.show();
    pagina.editInizio->impostaData(QDate(2020, 1, 1));
    pagina.editTermine->impostaData(QDate(2024, 12, 31));
    pagina.comboPeriodicita->setCurrentIndex(pagina.comboPeriodicita->findText(QStringLiteral("Mesi")));
    QCoreApplication::processEvents();

    std::vector<double> tempiPagina, tempiNudi;
    int righeArticoli = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        QElapsedTimer t;
        t.start();
        pagina.StatisticaGenerale();
        QCoreApplication::processEvents();   // the charts and the grid drawn
        const double tempo = ms(t);
        const double nudo = nudoLibpq(db.handle(), &righeArticoli);
        if (i == 0) continue;   // warm-up
        if (pagina.ArticoliOrdinati().rowCount() != righeArticoli || pagina.Periodi().size() != 60) {
            std::fprintf(stderr, "risultati diversi: articoli %d / %d, periodi %zu\n",
                         pagina.ArticoliOrdinati().rowCount(), righeArticoli, pagina.Periodi().size());
            return 1;
        }
        tempiPagina.push_back(tempo);
        tempiNudi.push_back(nudo);
    }

    const FigureArticoliOrdinati ao = articoliOrdinati(db);
    if (ao.registro.righe != ao.righeNude) {
        std::fprintf(stderr, "articoli ordinati diversi: registro %d / nudo %d\n", ao.registro.righe, ao.righeNude);
        return 1;
    }

    const double p = mediana(tempiPagina), n = mediana(tempiNudi);
    std::printf("Statistica Generale per Mesi, 5 anni: %d righe ordine (caricate in %.0f ms), mediana di %d prove\n",
                righe, carico, ripetizioni);
    const TabellaFigure tabella(34, 30);
    tabella.intestazione("pagina", "riferimento");
    tabella.riga("4 query documenti + articoli", p, "5 istruzioni senza macro", n, rapporto(p, n));
    std::printf("Articoli ordinati (ultima riga per articolo e cliente): %d righe, una prova\n", ao.registro.righe);
    tabella.intestazione("registro", "riferimento");
    tabella.riga("prime righe mostrate", ao.registro.prime, "fetch prima pagina", ao.nudoPagina,
                 ObiettivoPrimeRighe);
    tabella.riga("caricamento completo", ao.registro.tutte, "stessa istruzione", ao.nudoTutto,
                 rapporto(ao.registro.tutte, ao.nudoTutto));
    return 0;
}
