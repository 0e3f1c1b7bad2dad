// The OEE summary over 40 machines and one year of 200,000 work records with
// 5 log slices each: weekly set_oee for every machine with the grids' load
// ("Elabora OEE" of the window), beside a bare aggregate of the same sums
// fetched with libpq in the same run; and the machine log's Gantt of one
// machine-month with 3,000 bars, from the rows to the first paint.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_oee [ripetizioni]
#include "BenchComune.h"
#include "core/KvaEditData.h"
#include "shopfloor/analisi/TFormRiepilogoOEE.h"
#include "shopfloor/analisi/TGanttLavorazioniRisorsa.h"
#include <QComboBox>
#include <QPushButton>

using namespace banco;

namespace {

// 100 job orders of one article with one ticket each; records spread over
// 40 machines and 2025, each of 2 hours: PROD, a suspension, PROD, another
// suspension, PROD.
void creaLavorazioni(Connection& db) {
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
            " VALUES ('PRD', 'Prodotto', 'PR')");
    db.exec("INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
            " SELECT 'M' || lpad(n::text, 2, '0'), 'Macchina ' || n FROM generate_series(1, 40) n");
    // Groups 2 to 6 are exactly the values that n % 5 + 2 gives the suspensions inserted next, so
    // the two ranges must change together.
    db.exec("INSERT INTO gruppi_sospensioni (id_gruppo_sospensione, nome_gruppo)"
            " SELECT n, 'Gruppo ' || n FROM generate_series(2, 6) n");
    // S4 goes to group 6 and S5 wraps to group 2; the even codes get determina_efficienza true, so
    // both kinds of suspension occur in the log.
    db.exec("INSERT INTO sospensioni (codice_sospensione, descrizione_sospensione, id_gruppo_sospensione,"
            " determina_efficienza) SELECT 'S' || n, 'Sospensione ' || n, n % 5 + 2, n % 2 = 0"
            " FROM generate_series(1, 10) n");
    db.exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale)"
            " SELECT 'C' || lpad(n::text, 3, '0'), 'PRD', 0, 1000 FROM generate_series(1, 100) n");
    db.exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, quantita)"
            " SELECT 'B' || lpad(n::text, 3, '0'), 'C' || lpad(n::text, 3, '0'), 10, 1 FROM generate_series(1, 100) n");
    // n / 40 is an integer division, so up to 40 consecutive records share a start and the next
    // ones begin 6307 seconds later. The step fits the year: the last record, n = 200000, starts
    // 5000 * 6307 = 31,535,000 seconds in, 1000 seconds before 2025 ends, so the bare aggregate's
    // filter on the start date keeps every record.
    db.exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine,"
            " quantita_buoni, quantita_scarti, quantita_da_rilavorare, tempo_standard)"
            " SELECT n, 'B' || lpad((n % 100 + 1)::text, 3, '0'),"
            "        timestamp '2025-01-01' + (n / 40) * interval '6307 seconds',"
            "        timestamp '2025-01-01' + (n / 40) * interval '6307 seconds' + interval '2 hours',"
            "        n % 50 + 10, n % 3, n % 2, 1 + n % 3"
            " FROM generate_series(1, 200000) n");
    // One machine for each record, by the same modulus of 40 that spaces the starts: records 40 to
    // 79 start together, each on a different machine, and every machine gets 5,000 records.
    db.exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica)"
            " SELECT n, 'M' || lpad((n % 40 + 1)::text, 2, '0') FROM generate_series(1, 200000) n");
    // Five slices of 24 minutes fill the 2 hours of the record exactly: s = 0, 2, 4 give 72
    // minutes of PROD, s = 1, 3 give 48 of SOSP. Both suspensions of a record carry the same code,
    // S1 to S10 by its id.
    db.exec("INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine, codice_causale_produzione,"
            " codice_sospensione)"
            " SELECT l.id_lavorazione, l.data_ora_inizio + s * interval '24 minutes',"
            "        l.data_ora_inizio + (s + 1) * interval '24 minutes',"
            "        CASE WHEN s % 2 = 0 THEN 'PROD' ELSE 'SOSP' END,"
            "        CASE WHEN s % 2 = 0 THEN 'AVVIO_PROD' ELSE 'S' || (l.id_lavorazione % 10 + 1) END"
            " FROM lavorazioni l, generate_series(0, 4) s");
    // Refreshes the planner's statistics after the bulk inserts, so that the timed statements are
    // not planned on stale ones. PostgreSQL refuses VACUUM inside a transaction block, so this
    // must run outside one.
    db.exec("VACUUM ANALYZE");
}

// The Gantt rows of one machine-month: 3,000 records on 30 job orders.
RowSet righeGantt() {
    RowSet r({{"id_lavorazione"}, {"data_ora_inizio"}, {"data_ora_fine"}, {"codice_commessa"}, {"index"}});
    const QDateTime inizio(QDate(2025, 3, 1), QTime(6, 0));
    // Bars last 700 seconds and start 860 apart, which leaves gaps of 160 and spreads the 3,000
    // over about 30 days. Each run of 100 shares a job order and a row index: i = 250 gives C2 and
    // index 3.
    for (int i = 0; i < 3000; ++i) {
        const int n = r.appendRow();
        r.setValue(n, "id_lavorazione", i + 1);
        r.setValue(n, "data_ora_inizio", inizio.addSecs(qint64(i) * 860));
        r.setValue(n, "data_ora_fine", inizio.addSecs(qint64(i) * 860 + 700));
        r.setValue(n, "codice_commessa", QString("C%1").arg(i / 100));
        r.setValue(n, "index", i / 100 + 1);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int ripetizioni = argomento(argc, argv, 1, 5);
    DatabaseBench database(QStringLiteral("kva_bench_oee"));
    Connection& db = database.db();
    database.creaSchema();
    creaLavorazioni(db);
    // Saturday and Sunday (isodow 6 and 7) get category 2, the other days 1. The rows must be in
    // before the calendar is read for the Gantt below.
    db.exec("INSERT INTO calendario_aziendale (data_di_lavoro, id_categoria)"
            " SELECT g::date, CASE WHEN extract(isodow FROM g) > 5 THEN 2 ELSE 1 END"
            " FROM generate_series(date '2025-01-01', date '2025-12-31', interval '1 day') g");

    // The same sums set_oee keeps per week, as one bare aggregate.
    const QByteArray nudo =
        "SELECT extract(isoyear FROM l.data_ora_inizio) AS anno, extract(week FROM l.data_ora_inizio) AS sett,"
        "       sum(l.quantita_buoni), sum(l.quantita_scarti), sum(l.quantita_da_rilavorare),"
        "       sum(g.prod), sum(g.sosp)"
        "  FROM ONLY lavorazioni l"
        "  JOIN (SELECT id_lavorazione,"
        "               sum(extract(epoch FROM data_ora_fine - data_ora_inizio))"
        "                 FILTER (WHERE codice_causale_produzione = 'PROD') / 3600 AS prod,"
        "               sum(extract(epoch FROM data_ora_fine - data_ora_inizio))"
        "                 FILTER (WHERE codice_causale_produzione <> 'PROD') / 3600 AS sosp"
        "          FROM log_lavorazioni GROUP BY id_lavorazione) g ON g.id_lavorazione = l.id_lavorazione"
        " WHERE l.data_ora_inizio >= '2025-01-01' AND l.data_ora_inizio < '2026-01-01'"
        "   AND EXISTS (SELECT 1 FROM risorse_x_lavorazioni x WHERE x.id_lavorazione = l.id_lavorazione"
        "                  AND x.codice_risorsa_tecnologica IS NOT NULL)"
        " GROUP BY 1, 2";

    TFormRiepilogoOEE oee;
    oee.editInizio->impostaData(QDate(2025, 1, 1));
    oee.editTermine->impostaData(QDate(2025, 12, 31));
    // Entry 1 has to be the weekly one: the bare aggregate groups by ISO week, and the period
    // check in the loop compares the two counts.
    oee.cbPeriodicita->setCurrentIndex(1);
    // The Gantt's rows, calendar and shifts are prepared once, outside the timed part, so its
    // figure holds no query time.
    const RowSet righe = righeGantt();
    const RowSet calendario = db.query("SELECT data_di_lavoro, id_categoria FROM calendario_aziendale");
    const RowSet turni = db.query("SELECT id_turno_aziendale, ora_inizio_turno::time AS inizio,"
                                  " ora_fine_turno::time AS fine FROM turni_aziendali");
    std::vector<double> calcolo, bare, gantt;
    int periodi = 0, righeNude = 0;
    // One round more than asked for: the first only warms up, so 5 repetitions make 6 rounds and
    // keep 5 timings.
    for (int i = 0; i < ripetizioni + 1; ++i) {
        calcolo.push_back(cronometra([&] { oee.ElaboraOEE(); }));
        bare.push_back(fetchLibpq(db.handle(), nudo, &righeNude));
        // A new widget each round makes every timing a first paint. grab() renders it into a
        // pixmap, which forces the drawing without the widget being shown; the lambda also
        // destroys it, so that time is included.
        gantt.push_back(cronometra([&] {
            TGanttLavorazioniRisorsa g;
            g.resize(1400, 800);
            g.Carica(righe, RowSet(righe.colonne()), calendario, turni);
            g.ImpostaVediTurni(false);
            (void)g.grab();
        }));
        // The grid holds one row more than there are periods, hence the - 1. The bare count is 53
        // here: ISO weeks 1 to 52 of 2025, plus week 1 of 2026, which already takes in 29 to 31
        // December.
        periodi = oee.Periodi().rowCount() - 1;
        // Checked in the warm-up round too; a mismatch ends the run with code 1 before any figure
        // is printed. Only the number of periods is compared, not the sums.
        if (periodi != righeNude) {
            std::fprintf(stderr, "periodi diversi: %d/%d\n", periodi, righeNude);
            return 1;
        }
        if (i == 0) {   // warm-up
            for (auto* v : {&calcolo, &bare, &gantt}) v->clear();
        }
    }

    // The machine, record, slice and bar counts are literal text that repeats what creaLavorazioni
    // and righeGantt generate, so a change there must be made here as well.
    std::printf("OEE: 40 macchine, 200000 lavorazioni, 1000000 fasi di log, %d settimane; Gantt 3000 barre;"
                " mediana di %d prove\n", periodi, ripetizioni);
    const TabellaFigure t(40, 30, 11);
    t.intestazione("lettura", "riferimento");
    t.riga("Elabora OEE settimanale (set_oee + griglie)", mediana(calcolo), "aggregato nudo stesse somme",
           mediana(bare), rapporto(mediana(calcolo), mediana(bare)));
    // The Gantt has no bare counterpart, hence the dash and the 0. Its aim is only printed: a
    // slower median does not change the exit code.
    t.riga("Gantt macchina-mese 3000 barre, primo disegno", mediana(gantt), "-", 0, "(obiettivo < 300 ms)");
    return 0;
}
