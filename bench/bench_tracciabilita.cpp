// The traceability tree on a seeded plant: 100,000 movements, 2,000 lots,
// 500 job orders with tickets, work records and pickings, 10,000 serials
// (2,500 products, each on a chain of three base serials). One lot is used by
// 100 job orders, by their pickings and by consumption movements. The
// window's "Serial Numbers in cui è stato usato il Lotto" and "Movimenti
// Magazzino del Lotto" expand it into the tree, each beside one bare libpq
// statement returning the same rows, and then expand it again.
#include "BenchComune.h"
#include "core/forms/TFormProgress.h"
#include "core/grid/MimeRegistro.h"
#include "stock/tracciabilita/TFormTracciabilita.h"
#include <QAction>

using namespace banco;

namespace {

// Job order n ties the rows together: it owns ticket B n, picking n and work records 2n - 1 and
// 2n, of which only the first carries the picking. Job order 3 therefore has work records 5 and 6,
// and product serials 11 to 15, since (3 - 1) * 5 + k runs from 11. Changing one of these formulas
// means changing the others, because later inserts compute the same ids again instead of looking
// them up.
void popolaTracciabilita(Connection& db, int movimenti) {
    // The order of the statements matters: pickings, product serials and consumption movements
    // join lots and job orders inserted further up, and would come out empty if moved above them.
    // Lot 1 belongs to MAT002 (1 % 100 + 1 = 2), the article the consumption movements and
    // misura() both write out. The filler lots of a picking come from (n * 7 + k * 13) % 1999 + 2,
    // which ranges from 2 to 2000, so no job order beyond the first 100 picks lot 1 by accident.
    db.execScript(
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('W1', 'Uno'), ('W2', 'Due');"
        "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo, contropartita)"
        " VALUES ('100', 'Carico', 'C', 'A', false), ('200', 'Scarico', 'S', '', false),"
        " ('997', 'Trasferimento', '', '', true), ('800', 'Produzione', 'C', '', false)"
        " ON CONFLICT (codice_causale) DO UPDATE SET descrizione_causale = EXCLUDED.descrizione_causale,"
        " carico_scarico = EXCLUDED.carico_scarico, attivo_passivo = EXCLUDED.attivo_passivo,"
        " contropartita = EXCLUDED.contropartita;"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, magazzino_destinazione)"
        " SELECT 'MAT' || lpad(n::text, 3, '0'), 'Materia ' || n, 'MP', 'W1' FROM generate_series(1, 100) n;"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, magazzino_destinazione)"
        " SELECT 'PRD' || lpad(n::text, 3, '0'), 'Prodotto ' || n, 'PR', 'W1' FROM generate_series(1, 50) n;"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
        " SELECT 'BAS' || n, 'Base ' || n, 'SL' FROM generate_series(1, 3) n;"
        "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto)"
        " SELECT n, 'MAT' || lpad((n % 100 + 1)::text, 3, '0'), 100 FROM generate_series(1, 2000) n;"
        "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale, data_avvio)"
        " SELECT 'J' || lpad(n::text, 4, '0'), 'PRD' || lpad((n % 50 + 1)::text, 3, '0'), n % 20 + 1,"
        "        timestamp '2026-01-01' + n * interval '1 hour' FROM generate_series(1, 500) n;"
        "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa)"
        " SELECT 'B' || n, 'J' || lpad(n::text, 4, '0') FROM generate_series(1, 500) n;"
        "INSERT INTO allestimenti (id_allestimento, codice_commessa, fase)"
        " SELECT n, 'J' || lpad(n::text, 4, '0'), 10 FROM generate_series(1, 500) n;"
        "INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, quantita_buoni, "
        "id_allestimento)"
        " SELECT 2 * n - 1 + k, 'B' || n, timestamp '2026-01-01' + n * interval '1 hour', 5,"
        "        CASE WHEN k = 0 THEN n END"
        " FROM generate_series(1, 500) n, generate_series(0, 1) k;"
        // Job orders 1 to 100 picked lot 1; every picking has three more lots.
        "INSERT INTO allestimenti_materiali (id_allestimento, codice_articolo, id_lotto_materiale, quantita)"
        " SELECT n, l.codice_articolo, l.id_lotto_materiale, 2"
        "   FROM generate_series(1, 500) n CROSS JOIN generate_series(0, 3) k"
        "   JOIN LATERAL (SELECT CASE WHEN k = 0 AND n <= 100 THEN 1 ELSE (n * 7 + k * 13) % 1999 + 2 END AS id) x"
        "     ON true"
        "   JOIN lotti_materiale l ON l.id_lotto_materiale = x.id;"
        // Five product serials per job order, each on a chain of three base serials.
        "INSERT INTO sn (codice_articolo, sn, codice_commessa, fase)"
        " SELECT 'BAS' || b, s, NULL, 0 FROM generate_series(1, 3) b, generate_series(1, 2500) s;"
        "INSERT INTO sn (codice_articolo, sn, codice_commessa, fase, codice_articolo_base, sn_base)"
        " SELECT c.codice_articolo, (n - 1) * 5 + k, c.codice_commessa, 10, 'BAS1', (n - 1) * 5 + k"
        "   FROM generate_series(1, 500) n CROSS JOIN generate_series(1, 5) k"
        "   JOIN commesse c ON c.codice_commessa = 'J' || lpad(n::text, 4, '0');"
        "UPDATE sn SET codice_articolo_base = 'BAS2', sn_base = sn WHERE codice_articolo = 'BAS1';"
        "UPDATE sn SET codice_articolo_base = 'BAS3', sn_base = sn WHERE codice_articolo = 'BAS2';"
        "INSERT INTO lavorazioni_x_sn (id_lavorazione, codice_articolo, sn, fase, data_ora_inizio_lavorazione_sn,"
        " id_allestimento)"
        " SELECT 2 * n - 1, c.codice_articolo, (n - 1) * 5 + k, 10, timestamp '2026-01-01' + n * interval '1 hour', n"
        "   FROM generate_series(1, 500) n CROSS JOIN generate_series(1, 5) k"
        "   JOIN commesse c ON c.codice_commessa = 'J' || lpad(n::text, 4, '0');"
        // The second work record of job orders 1 to 100 consumed lot 1 too.
        "INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
        " quantita_movimento, id_lotto_materiale, id_lavorazione, codice_articolo_padre, id_movimento_interno)"
        " SELECT 'MAT002', timestamp '2026-01-01' + n * interval '1 hour', '200', 'W1', -1, 1, 2 * n,"
        "        c.codice_articolo, 900000 + n"
        "   FROM generate_series(1, 100) n JOIN commesse c ON c.codice_commessa = 'J' || lpad(n::text, 4, '0');");
    // Movements in pairs under one header: a transfer in one pair out of four.
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
            " quantita_movimento, id_lotto_materiale, id_movimento_interno)"
            " SELECT l.codice_articolo, timestamp '2025-01-01' + (n / 2) * interval '7 minutes', x.causale,"
            "        CASE WHEN x.causale = '997' AND n % 2 = 1 THEN 'W2' ELSE 'W1' END,"
            "        CASE WHEN x.causale = '997' AND n % 2 = 0 THEN -3 WHEN x.causale = '200' THEN -2 ELSE 3 END,"
            "        l.id_lotto_materiale, n / 2"
            "   FROM generate_series(0, :movimenti - 1) n"
            "   JOIN LATERAL (SELECT (ARRAY['100', '997', '200', '800'])[(n / 2) % 4 + 1] AS causale) x ON true"
            "   JOIN lotti_materiale l ON l.id_lotto_materiale = (n / 2) % 2000 + 1",
            {{"movimenti", movimenti - 100}});
    // Gives the planner current statistics after the bulk load, so neither the tree nor the bare
    // statements are timed on plans made for empty tables. PostgreSQL refuses VACUUM inside a
    // transaction block, so it stays a separate call and cannot join the script above.
    db.exec("VACUUM ANALYZE");
}

// The serial numbers of the job orders that used lot 1 (both routes) with their base chains.
const QByteArray SqlSerialiNudo =
    "WITH RECURSIVE commesse_lotto AS ("
    "  SELECT b.codice_commessa FROM allestimenti_materiali am JOIN lavorazioni l USING (id_allestimento)"
    "    JOIN bolle_di_lavoro b USING (codice_bolla_lavoro) WHERE am.id_lotto_materiale = 1"
    "  UNION SELECT b.codice_commessa FROM movimenti_magazzino mm JOIN lavorazioni l USING (id_lavorazione)"
    "    JOIN bolle_di_lavoro b USING (codice_bolla_lavoro) JOIN commesse c ON c.codice_commessa = b.codice_commessa"
    "     AND c.codice_articolo = mm.codice_articolo_padre WHERE mm.id_lotto_materiale = 1),"
    " seriali AS ("
    "  SELECT s.codice_articolo, s.sn, lx.data_ora_inizio_lavorazione_sn, lx.fase, s.codice_commessa, s.id_packing"
    "    FROM sn s JOIN lavorazioni_x_sn lx USING (codice_articolo, sn)"
    "    JOIN allestimenti_materiali am ON am.id_allestimento = lx.id_allestimento"
    "   WHERE am.id_lotto_materiale = 1 AND s.codice_commessa IN (SELECT codice_commessa FROM commesse_lotto)),"
    " catena AS ("
    "  SELECT s.codice_articolo_base AS articolo, s.sn_base AS sn, 1 AS passo FROM seriali x"
    "    JOIN sn s USING (codice_articolo, sn) WHERE s.sn_base IS NOT NULL"
    "  UNION ALL SELECT s.codice_articolo_base, s.sn_base, c.passo + 1 FROM catena c"
    "    JOIN sn s ON s.codice_articolo = c.articolo AND s.sn = c.sn WHERE s.sn_base IS NOT NULL AND c.passo < 10)"
    " SELECT codice_articolo, sn, NULL::int AS passo, codice_commessa FROM seriali"
    " UNION ALL SELECT c.articolo, c.sn, c.passo, s.codice_commessa FROM catena c"
    "   JOIN sn s ON s.codice_articolo = c.articolo AND s.sn = c.sn JOIN articoli a ON a.codice_articolo = c.articolo";

// The innermost query splits the warehouse by sign: a positive quantity fills the destination, a
// negative one the origin. Within a header and causal, the window sorts the negative half first,
// so the positive half takes its origin from the row before it. A transfer of -3 from W1 and +3
// into W2 thus gives the second row both W1 and W2, and the outer WHERE drops the first, which has
// no destination. Causals without a counterpart stay only if they carry a load or active/passive
// mark.
const QByteArray SqlMovimentiNudo =
    "SELECT m.*, cf.nome_soggetto FROM ("
    " SELECT i.magazzino_destinazione, first_value(i.magazzino_provenienza) OVER (PARTITION BY"
    "   i.id_movimento_interno, i.codice_causale ORDER BY i.data_e_ora, i.contropartita, i.quantita_movimento"
    "   ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) AS magazzino_provenienza, abs(i.quantita_movimento) AS q,"
    "   i.data_e_ora, i.carico_scarico, i.attivo_passivo, i.codice_causale, i.descrizione_causale, i.contropartita,"
    "   CASE WHEN i.id_packing IS NOT NULL THEN p.codice_soggetto WHEN i.id_ddt_ingresso IS NOT NULL"
    "   THEN di.codice_soggetto ELSE du.codice_soggetto END AS codice_soggetto FROM ("
    "  SELECT CASE WHEN quantita_movimento > 0 THEN codice_magazzino END AS magazzino_destinazione,"
    "   CASE WHEN quantita_movimento < 0 THEN codice_magazzino END AS magazzino_provenienza, quantita_movimento,"
    "   id_movimento_interno, data_e_ora, carico_scarico, attivo_passivo, codice_causale, descrizione_causale,"
    "   COALESCE(c.contropartita, false) AS contropartita, id_ddt_ingresso, id_ddt_uscita, id_packing"
    "   FROM movimenti_magazzino m JOIN causali c USING (codice_causale) WHERE id_lotto_materiale = 1) i"
    "  LEFT JOIN packing p ON p.id_packing = i.id_packing"
    "  LEFT JOIN ddt_ingresso di ON di.id_ddt_ingresso = i.id_ddt_ingresso"
    "  LEFT JOIN ddt_uscita du ON du.id_ddt_uscita = i.id_ddt_uscita) m"
    " LEFT JOIN clienti_fornitori cf ON cf.codice_soggetto = m.codice_soggetto"
    " WHERE (NOT m.contropartita OR m.magazzino_destinazione IS NOT NULL) AND (m.contropartita"
    "   OR COALESCE(m.carico_scarico, '') <> '' OR COALESCE(m.attivo_passivo, '') <> '')"
    " ORDER BY m.data_e_ora, m.codice_causale";

// Result of one menu entry, filled by misura() and printed by main() as two table rows.
struct Prova {
    // Medians in milliseconds: first expansion, repeated expansion of the same node, and the bare
    // statement.
    double prima = 0, seconda = 0, nudo = 0;
    // Overwritten at each round, so these hold the counts of the last round and not a median. Both
    // should depend only on the data, which no round changes.
    int nodi = 0, righe = 0;
};

// Each round starts from an empty tree holding only lot 1, then times the action twice and the
// bare statement once. Taking the three figures side by side in a round exposes them to similar
// machine load and cache state. ripetizioni must be at least 1, or the medians have no samples.
Prova misura(TFormTracciabilita& f, Connection& db, const char* azione, const QByteArray& nudo, int ripetizioni) {
    std::vector<double> prime, seconde, nudi;
    Prova p;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        // Without this, nodes of the previous round would stay in the tree, inflate the node count
        // and make the first expansion a repeated one.
        f.mdTracciabilita().svuota();
        PayloadRegistro payload;
        payload.registro = QStringLiteral("FrameRegistroLotti");
        // The article must agree with the one the seeded data gives lot 1.
        payload.righe.append({{1}, {{"id_lotto_materiale", 1}, {"codice_articolo", "MAT002"}}});
        f.rilascia(payload);
        // Relies on the drop having added a node at the top level: front() needs a non-empty list.
        const int radice = f.mdTracciabilita().figli(0).front();
        // The action's trigger carries no node, so the lot is made current beforehand.
        f.ImpostaNodoCorrente(radice);
        // azione is the QAction's object name, not its visible text; findChild returns null when
        // no child has that name.
        QAction* a = f.findChild<QAction*>(azione);
        const double t1 = cronometra([&] { a->trigger(); });
        // Counted between the two triggers, so it describes the first expansion alone. The
        // subtraction leaves out the lot's own root node.
        p.nodi = f.mdTracciabilita().conteggio() - 1;
        // The tree is neither emptied nor given a new current node here: this is the cost of
        // expanding over children that already exist.
        const double t2 = cronometra([&] { a->trigger(); });
        // Runs on the same connection as the seeding and also stores the number of rows fetched.
        const double n = fetchLibpq(db.handle(), nudo, &p.righe);
        // The skip comes after all three measurements, so the discarded round warms every path.
        // With the default of 5, six rounds run and five are kept.
        if (i == 0) continue;   // warm-up
        prime.push_back(t1);
        seconde.push_back(t2);
        nudi.push_back(n);
    }
    p.prima = mediana(prime);
    p.seconda = mediana(seconde);
    p.nudo = mediana(nudi);
    return p;
}

}  // namespace

// The optional arguments are the number of movements, then the number of repetitions. The 100
// consumption movements count towards the first, so the paired movements number 99,900 by default.
int main(int argc, char** argv) {
    // Comes before QApplication because its constructor selects the platform plugin; a choice made
    // later would have no effect.
    senzaSchermo();
    QApplication app(argc, argv);
    const int movimenti = argomento(argc, argv, 1, 100000);
    const int ripetizioni = argomento(argc, argv, 2, 5);
    DatabaseBench database(QStringLiteral("kva_bench_tracciabilita"));
    Connection& db = database.db();
    // The inserts that follow need the tables to exist.
    database.creaSchema();
    const double carico = cronometra([&] { popolaTracciabilita(db, movimenti); });
    TFormProgress progresso;   // the program's progress window, as at start-up
    // The global points at a local object. progresso is declared before finestra and so destroyed
    // after it, which keeps the pointer valid for the window's whole life.
    FormProgress = &progresso;
    TFormTracciabilita finestra;
    finestra.resize(1200, 800);
    finestra.show();
    // Handles the events queued by show() now, so that first layout and painting are not charged
    // to a measurement.
    QCoreApplication::processEvents();

    // The totals are read back from the tables instead of repeated from the arguments. The serials
    // are 7,500 base ones plus 2,500 products.
    std::printf("Tracciabilita: %d movimenti, %d seriali, lotto usato da 100 commesse (caricati in %.0f ms),"
                " mediana di %d prove\n",
                db.scalar<int>("SELECT count(*) FROM movimenti_magazzino"), db.scalar<int>("SELECT count(*) FROM sn"),
                carico, ripetizioni);
    const TabellaFigure tabella(34, 18);
    tabella.intestazione("albero", "riferimento");
    // Pairs the label and action of an entry with the bare statement it is compared to.
    struct Voce { const char* nome; const char* azione; QByteArray nudo; };
    for (const Voce& v : {Voce{"Serial Numbers del lotto", "SerialNumbersincuistatousatoilLotto1", SqlSerialiNudo},
                          Voce{"Movimenti Magazzino del lotto", "MovimentiMagazzino1", SqlMovimentiNudo}}) {
        // Both entries share one window; misura() empties the tree itself, so their order does not
        // matter.
        const Prova p = misura(finestra, db, v.azione, v.nudo, ripetizioni);
        char nota[160];
        std::snprintf(nota, sizeof nota, "%d nodi, %d righe nude, %s", p.nodi, p.righe,
                      rapporto(p.prima, p.nudo).c_str());
        tabella.riga(v.nome, p.prima, "stesse righe", p.nudo, nota);
        // nota is reused, which is possible because the first table row has already been passed
        // on. The ratio compares two expansions, not the bare statement: 12 ms after 10 ms prints
        // 1.20x. A first time of zero prints 0 instead of dividing.
        std::snprintf(nota, sizeof nota, "seconda/prima %.2fx (obiettivo <= 1.2x)",
                      p.prima > 0 ? p.seconda / p.prima : 0);
        tabella.riga("  di nuovo sullo stesso nodo", p.seconda, "prima espansione", p.prima, nota);
    }
    // The target ratio is only printed; missing it does not change the exit code.
    return 0;
}
