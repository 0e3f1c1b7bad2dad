// The assisted scheduler over 300 machines of one class, 600 operators in
// service and 40,000 machine allocations (each with its operator) in one
// week with availability on every machine day: the board and the operator
// board loaded (server functions, every cell parsed once) and first painted,
// each load beside a bare grouped statement over the same rows fetched with
// libpq in the same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_schedulatore_assistito [ripetizioni]
#include "BenchComune.h"
#include "planning/scheduling/ModelloOperatoriSettimana.h"
#include "planning/scheduling/ModelloSettimanaRisorse.h"
#include "planning/scheduling/Occupazione.h"
#include "planning/scheduling/TFormSchedulatoreAssistito.h"
#include "planning/scheduling/VistaSettimanaRisorse.h"
#include <QComboBox>
#include <QStackedWidget>
#include <QTableView>

using namespace banco;

namespace {

// Inserts run from the master tables to the rows that refer to them, and later statements rebuild
// the codes made earlier with the same lpad patterns, so a changed width or count must be changed
// everywhere. The row counts checked in main follow from the numbers here.
void creaPianificazione(Connection& db, const QDate& lunedi) {
    const Params p{{"lunedi", lunedi}};
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('ART1', 'Articolo')");
    db.exec("INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('LAV', 'Lavorazione')");
    db.exec("INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa)"
            " VALUES ('CB', 'Banco')");
    db.exec("INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
            " SELECT 'M' || lpad(n::text, 3, '0'), 'Macchina ' || n FROM generate_series(1, 300) n");
    // The pattern takes M followed by exactly three characters, which is what M001 to M300 look
    // like, so a resource code of another shape stays out of the class.
    db.exec("INSERT INTO risorse_tecnologiche_x_classi SELECT codice_risorsa_tecnologica, 'CB' FROM risorse_tecnologiche"
            " WHERE codice_risorsa_tecnologica LIKE 'M___'");
    db.exec("INSERT INTO attivita_x_classi_risorse_tecnologiche VALUES ('LAV', 'CB')");
    // Operators already in the table are taken out of service first, so that the 600 inserted next
    // are the only ones the operator board counts.
    db.exec("UPDATE operatori SET in_servizio = false");
    db.exec("INSERT INTO operatori (id_operatore, codice_operatore, cognome_operatore, nome_operatore, in_servizio)"
            " SELECT n, 'OP' || n, 'Cognome ' || n, 'Nome ' || n, true FROM generate_series(1, 600) n");
    db.exec("INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale)"
            " SELECT 'C' || lpad(n::text, 4, '0'), 'ART1', 100 FROM generate_series(1, 1000) n");
    db.exec("INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, quantita, tempo_di_setup)"
            " SELECT codice_commessa, 10, 'LAV', 2, 30 FROM commesse");
    // Ticket n belongs to order n and goes to machine n % 300 + 1: B0300 names C0300 and M001.
    db.exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita,"
            " codice_risorsa_tecnologica_associata)"
            " SELECT 'B' || lpad(n::text, 4, '0'), 'C' || lpad(n::text, 4, '0'), 10, 'LAV',"
            "        'M' || lpad((n % 300 + 1)::text, 3, '0') FROM generate_series(1, 1000) n");
    // One row per machine and day, 300 x 7 = 2100, the count main expects from the bare statement.
    // The values go in by position, so they depend on the table's column order: 57600 seconds of
    // availability over 2 shifts.
    db.exec("INSERT INTO disponibilita_risorse_tecnologiche"
            " SELECT codice_risorsa_tecnologica, CAST(:lunedi AS date) + g, 57600, 2"
            " FROM risorse_tecnologiche_x_classi, generate_series(0, 6) g WHERE codice_classe_risorsa = 'CB'", p);
    // 300 and 7 share no factor, so n % 300 and n % 7 together reach all 2100 machine days before
    // repeating: 40000 allocations put 19 on each and a twentieth on 100 of them. Times run from
    // 600 to 2399 and percentages from 50 to 100. The machine comes from n and not from the
    // ticket, so it may differ from the one the ticket names.
    db.exec("INSERT INTO allocazione_risorse_x_commessa (codice_bolla_lavoro, codice_risorsa_tecnologica,"
            " data_calendario, tempo_allocazione, tipologia_lavorazione, percentuale_uomo)"
            " SELECT 'B' || lpad((n % 1000 + 1)::text, 4, '0'), 'M' || lpad((n % 300 + 1)::text, 3, '0'),"
            "        CAST(:lunedi AS date) + n % 7, 600 + n % 1800, CASE WHEN n % 5 = 0 THEN 2 ELSE 0 END, 50 + n % 51"
            " FROM generate_series(1, 40000) n", p);
    // Each allocation gets exactly one operator row, with half its time. As 600 is even, an
    // operator keeps one shift: allocation 601 goes to operator 2 on shift 2, as does allocation
    // 1.
    db.exec("INSERT INTO allocazione_operatori_x_commessa (id_allocazione, id_operatore, turno, tempo_allocazione)"
            " SELECT id_allocazione, id_allocazione % 600 + 1, id_allocazione % 2 + 1, tempo_allocazione / 2"
            " FROM allocazione_risorse_x_commessa");
    // Fresh statistics let the planner choose its plans on the real row counts. PostgreSQL refuses
    // VACUUM inside a transaction block, so none may be open on this connection.
    db.exec("VACUUM ANALYZE");
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int ripetizioni = argomento(argc, argv, 1, 5);
    DatabaseBench database(QStringLiteral("kva_bench_schedulatore_assistito"));
    Connection& db = database.db();
    database.creaSchema();
    // Qt counts Monday as 1 and Sunday as 7, so a Wednesday goes back 1 - 3 = -2 days and a Sunday
    // 6, both to the Monday of their own week.
    const QDate lunedi = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    creaPianificazione(db, lunedi);
    const QByteArray giorno = lunedi.toString(Qt::ISODate).toUtf8();
    // The left joins keep machine days that have no allocation, so the result has one row per
    // availability row. Joining the operators does not inflate the sum of allocated time only
    // because each allocation has a single operator row.
    const QByteArray risorseNudo =
        "SELECT d.codice_risorsa_tecnologica, d.data_calendario, d.secondi_disponibilita, d.numero_turni,"
        "       sum(a.tempo_allocazione), sum(o.tempo_allocazione) FILTER (WHERE o.turno = 1),"
        "       sum(o.tempo_allocazione) FILTER (WHERE o.turno = 2)"
        " FROM disponibilita_risorse_tecnologiche d"
        " JOIN risorse_tecnologiche_x_classi x ON x.codice_risorsa_tecnologica = d.codice_risorsa_tecnologica"
        "  AND x.codice_classe_risorsa = 'CB'"
        " LEFT JOIN allocazione_risorse_x_commessa a ON a.codice_risorsa_tecnologica = d.codice_risorsa_tecnologica"
        "  AND a.data_calendario = d.data_calendario"
        " LEFT JOIN allocazione_operatori_x_commessa o ON o.id_allocazione = a.id_allocazione"
        " WHERE d.data_calendario BETWEEN '" + giorno + "' AND DATE '" + giorno + "' + 6"
        " GROUP BY 1, 2, 3, 4";
    // Inner joins give only the operator days that have work, so this count is not known
    // beforehand and main asks only that it is not zero. An operator's time is weighted by the
    // allocation's percentage: 600 at 50 counts 300.
    const QByteArray operatoriNudo =
        "SELECT o.id_operatore, a.data_calendario, min(o.turno), sum(o.tempo_allocazione * a.percentuale_uomo / 100)"
        " FROM operatori p JOIN allocazione_operatori_x_commessa o ON o.id_operatore = p.id_operatore"
        " JOIN allocazione_risorse_x_commessa a ON a.id_allocazione = o.id_allocazione"
        " WHERE p.in_servizio AND a.data_calendario BETWEEN '" + giorno + "' AND DATE '" + giorno + "' + 6"
        " GROUP BY 1, 2";

    std::vector<double> board, nBoard, operatori, nOperatori, soloLettura, dipintoBoard, dipintoOperatori;
    int righeBoard = 0, righeOperatori = 0;
    // One round more than asked, since the first is thrown away below.
    for (int i = 0; i < ripetizioni + 1; ++i) {
        ModelloSettimanaRisorse mr;
        // The timing covers both the server's answer and the model's filling from it.
        board.push_back(cronometra([&] { mr.carica(occupazione::RisorseSettimana(db, "CB", lunedi), lunedi); }));
        int n = 0;
        nBoard.push_back(fetchLibpq(db.handle(), risorseNudo, &n));
        ModelloOperatoriSettimana mo;
        operatori.push_back(cronometra([&] { mo.carica(occupazione::OperatoriSettimana(db, lunedi), lunedi); }));
        // The same read with its result dropped: set against the figure above, it shows how much
        // of the load is the model's own work.
        soloLettura.push_back(cronometra([&] { occupazione::OperatoriSettimana(db, lunedi); }));
        int no = 0;
        nOperatori.push_back(fetchLibpq(db.handle(), operatoriNudo, &no));
        // Figures over the wrong amount of data would mean nothing, so the run stops unless there
        // are 300 machines, 600 operators, 2100 machine days and some operator days.
        if (mr.righe() != 300 || mo.rowCount() != 600 || no == 0 || n != 2100) {
            std::fprintf(stderr, "righe inattese: %d %d %d\n", mr.righe(), mo.rowCount(), n);
            return 1;
        }
        righeBoard = n, righeOperatori = no;

        // The window as the planner sees it: class chosen, then the first paint
        // of the board and of the operator board.
        TFormSchedulatoreAssistito f;
        f.resize(1600, 1000);
        f.show();
        // The class is found by the item's data, not its text, and chosen outside the timing, so
        // the next figure holds the paint alone.
        f.cbClasse->setCurrentIndex(f.cbClasse->findData(QStringLiteral("CB")));
        // grab() renders the viewport at once into a pixmap, so the paint is timed without waiting
        // for the event loop.
        dipintoBoard.push_back(cronometra([&] { f.tvRisorse->viewport()->grab(); }));
        f.CaricaOperatori();
        // The operator board is loaded and made the current page before its timing starts.
        f.pagineDestra->setCurrentWidget(f.tvOperatori);
        dipintoOperatori.push_back(cronometra([&] { f.tvOperatori->viewport()->grab(); }));
        // Emptying every series after the first round leaves exactly `ripetizioni` figures in
        // each.
        if (i == 0)   // warm-up
            for (auto* v : {&board, &nBoard, &operatori, &nOperatori, &soloLettura, &dipintoBoard, &dipintoOperatori})
                v->clear();
    }

    std::printf("Schedulatore assistito: 300 risorse, 600 operatori, 40000 allocazioni (%d giorni risorsa, %d"
                " giorni operatore); mediana di %d prove\n",
                righeBoard, righeOperatori, ripetizioni);
    const TabellaFigure t(36, 30, 11);
    t.intestazione("lettura", "riferimento");
    t.riga("tabellone risorse caricato", mediana(board), "group by su righe uguali", mediana(nBoard),
           rapporto(mediana(board), mediana(nBoard), false) + " (obiettivo <= 3x)");
    t.riga("tabellone operatori caricato", mediana(operatori), "group by su righe uguali", mediana(nOperatori),
           rapporto(mediana(operatori), mediana(nOperatori), false) + " (obiettivo <= 3x)");
    // Uses the operator board's reference, so its ratio can be compared directly with the line
    // above.
    t.riga("  di cui lettura senza i record", mediana(soloLettura), "group by su righe uguali", mediana(nOperatori),
           rapporto(mediana(soloLettura), mediana(nOperatori), false));
    // A paint has no SQL counterpart, hence the dash and the zero. The aims are only printed: the
    // exit code depends on the row counts alone.
    t.riga("primo disegno tabellone risorse", mediana(dipintoBoard), "-", 0, "(obiettivo < 300 ms)");
    t.riga("primo disegno tabellone operatori", mediana(dipintoOperatori), "-", 0, "(obiettivo < 300 ms)");
    return 0;
}
