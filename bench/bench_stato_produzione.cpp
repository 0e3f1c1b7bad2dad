// The production status of an article with 1,000 job orders (5 phases each)
// among 3,000, over 300,000 work records and 2,000,000 stock movements: the
// "Dettagli attività" and "Dettagli bolle di lavoro" loads of the window with
// their grids (the phases with the machines of the first phase and the
// operators of its first machine; the tickets), beside plain statements
// written for the same rows and fetched with bare libpq in the same run; the
// rows of each pair are checked equal.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_stato_produzione [ripetizioni]
#include "BenchComune.h"
#include "core/RegistroFinestre.h"
#include "shopfloor/stato/TFormVisualizzazioneProduzioneArticoli.h"

using namespace banco;

namespace {

// Job orders C00001..C03000, every third of article PRB; 5 tickets each with
// 20 records of one hour (machine and operator rows, one PROD log entry);
// 300,000 movements of those records go to the non-conforming and scrap
// stores, the rest of the 2,000,000 are the shared stock data set.
void creaProduzione(Connection& db) {
    // Store XNC carries only the non-conforming flag and XSC only the scrap flag, so a movement
    // counts in one of the two figures of the reference statements and never in both. M1 sorts
    // before M2, which makes it the first machine that RiferimentoOperatori asks for by name.
    db.execScript(
        "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
        "  genera_distinta) VALUES ('BX', 'Prodotti', 2, true);"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
        "  VALUES ('PRB', 'Prodotto bench', 'BX');"
        "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('MONT', 'Montaggio');"
        "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
        "  VALUES ('M1', 'Pressa'), ('M2', 'Tornio');"
        "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
        "  VALUES (1, 'Rossi', 'Mario', true), (2, 'Bianchi', 'Anna', true);"
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_non_conformi, magazzino_zona_franca)"
        "  VALUES ('XNC', 'Non conformi', true, false), ('XSC', 'Scarti', false, true);");
    // Job numbers divisible by 3 go to PRB, which gives 1,000 of the 3,000; the others carry the
    // article code of their own number, so job 4 is for ART00004. All are at revision 0, the
    // revision the reference statements filter on.
    db.exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
            " quantita_prodotta, chiusa, data_avvio_previsto)"
            " SELECT 'C' || lpad(n::text, 5, '0'), CASE WHEN n % 3 = 0 THEN 'PRB' ELSE 'ART' || lpad(n::text, 5, '0') END,"
            " 0, 100, n % 100, false, timestamp '2026-01-01' + (n % 300) * interval '1 day'"
            " FROM generate_series(1, 3000) n");
    // Phases are 10 to 50 and the quantity equals the phase index, from 1 to 5. The reference
    // statements multiply it by pieces and divide by 60, so it works as minutes per piece: phase
    // 30 plans 3 minutes for each.
    db.exec("INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, quantita)"
            " SELECT 'C' || lpad(c::text, 5, '0'), 10 * f, 'MONT', f FROM generate_series(1, 3000) c,"
            " generate_series(1, 5) f");
    // The ticket code is the job number followed by the phase index, padded to ten digits: job 3,
    // phase 20 gives 3 * 10 + 2 = 32, hence '0000000032'. The work records below rebuild the same
    // code, so the two formulas must change together.
    db.exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita, quantita,"
            " data_inizio)"
            " SELECT lpad((c * 10 + f)::text, 10, '0'), 'C' || lpad(c::text, 5, '0'), 10 * f, 'MONT', f, date '2026-01-05'"
            " FROM generate_series(1, 3000) c, generate_series(1, 5) f");
    // Twenty consecutive records share a ticket: (n - 1) / 20 is the ticket's index, its quotient
    // by 5 the job and its remainder the phase. Record 41 has index 2, so job 1 and phase index 3,
    // ticket '0000000013'. Joining the two numbers as text equals c * 10 + f only because the
    // phase index has one digit. 15,000 tickets times 20 use up exactly the 300,000 records.
    db.exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine,"
            " quantita_buoni, quantita_scarti)"
            " SELECT n, lpad(((n - 1) / 20 / 5 + 1)::text || ((n - 1) / 20 % 5 + 1)::text, 10, '0'),"
            " timestamp '2026-01-05 08:00' + (n % 500) * interval '1 day',"
            " timestamp '2026-01-05 09:00' + (n % 500) * interval '1 day', n % 7, n % 2"
            " FROM generate_series(1, 300000) n");
    // Each record gets two rows, one with a machine and no operator and one with an operator and
    // no machine; the reference statements tell them apart by these NULLs. Even records go to M1
    // and operator 1, odd ones to M2 and operator 2, so M1 is only ever worked by operator 1.
    db.exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica, id_operatore)"
            " SELECT n, CASE WHEN n % 2 = 0 THEN 'M1' ELSE 'M2' END, NULL FROM generate_series(1, 300000) n"
            " UNION ALL SELECT n, NULL, n % 2 + 1 FROM generate_series(1, 300000) n");
    // The log starts with its record and lasts 50 of its 60 minutes, so net and gross hours differ
    // and a mix-up of the two would show in the comparison. The join supplies the start time,
    // hence the records must be in place first.
    db.exec("INSERT INTO log_lavorazioni (id_log_lavorazione, id_lavorazione, data_ora_inizio, data_ora_fine,"
            " codice_causale_produzione)"
            " SELECT n, n, l.data_ora_inizio, l.data_ora_inizio + interval '50 minutes', 'PROD'"
            " FROM generate_series(1, 300000) n JOIN lavorazioni l ON l.id_lavorazione = n");
    // One piece per record, even records to XNC and odd ones to XSC, so a ticket of 20 records has
    // 10 of each. The job order is left NULL: the reference statements reach these movements
    // through id_lavorazione alone. Records of jobs for other articles get a movement of PRB too,
    // which the figures leave out because they start from the tickets of PRB's jobs.
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, fase,"
            " codice_commessa, id_lavorazione, data_e_ora)"
            " SELECT 'PRB', CASE WHEN n % 2 = 0 THEN 'XNC' ELSE 'XSC' END, 1, 10, NULL, n, timestamp '2026-01-05'"
            " FROM generate_series(1, 300000) n");
    // Comes last so that the planner has statistics on all the rows, those of popolaMovimenti
    // included. PostgreSQL refuses VACUUM inside a transaction block, so no transaction may be
    // open on the connection here.
    db.exec("VACUUM ANALYZE");
}

// The same tickets of article PRB revision 0 with their figures, written as
// plain grouped joins: per record its gross hours and its PROD logs' net
// hours (divided per record, as the program rounds them), per ticket its
// records and its non-conforming and scrap movements.
#define RIF_BOLLE                                                                                               \
    "WITH b AS NOT MATERIALIZED (SELECT b.*, c.codice_articolo, c.quantita_totale FROM bolle_di_lavoro b"       \
    "             JOIN commesse c ON c.codice_commessa = b.codice_commessa"                                     \
    "            WHERE c.codice_articolo = 'PRB' AND c.revisione_articolo = 0),"                                \
    " r AS (SELECT codice_bolla_lavoro, sum(quantita_buoni) AS buoni, sum(lorde) AS lorde, sum(nette) AS nette" \
    "         FROM (SELECT l.codice_bolla_lavoro, l.quantita_buoni,"                                            \
    "                      coalesce(CAST(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio) AS numeric), 0)" \
    "                        / 3600 AS lorde,"                                                                  \
    "                      coalesce(extract(epoch FROM sum(g.data_ora_fine - g.data_ora_inizio)), 0) / 3600"    \
    "                        AS nette"                                                                          \
    "                 FROM b JOIN lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"               \
    "                 LEFT JOIN log_lavorazioni g ON g.id_lavorazione = l.id_lavorazione"                       \
    "                      AND g.codice_causale_produzione = 'PROD'"                                            \
    "                GROUP BY l.id_lavorazione) x"                                                              \
    "        GROUP BY 1),"                                                                                      \
    " q AS (SELECT l.codice_bolla_lavoro, sum(m.quantita_movimento) FILTER (WHERE w.magazzino_non_conformi) AS nc," \
    "              sum(m.quantita_movimento) FILTER (WHERE w.magazzino_zona_franca) AS sc"                      \
    "         FROM b JOIN lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"                       \
    "         JOIN movimenti_magazzino m ON m.id_lavorazione = l.id_lavorazione"                                \
    "         JOIN magazzini w ON w.codice_magazzino = m.codice_magazzino"                                      \
    "        WHERE w.magazzino_non_conformi OR w.magazzino_zona_franca GROUP BY 1),"                            \
    " t AS (SELECT b.*, r.buoni, coalesce(q.nc, 0) AS nc, coalesce(q.sc, 0) AS sc, r.lorde, r.nette, a.nome_attivita" \
    "         FROM b LEFT JOIN r ON r.codice_bolla_lavoro = b.codice_bolla_lavoro"                             \
    "         LEFT JOIN q ON q.codice_bolla_lavoro = b.codice_bolla_lavoro"                                     \
    "         LEFT JOIN attivita a ON a.codice_attivita = b.codice_attivita)"

// One row per phase, five with this data. The hours are rounded only after the sum over the
// tickets; rounding them per ticket would give other totals. Phase 10 has 1,000 tickets of 20
// records, so 20,000 gross hours and 16,666.667 net. The time per piece is NULL when no ticket of
// the phase has records and 0 when there are records without good pieces, which also keeps the
// division away from zero.
const char RiferimentoFasi[] = RIF_BOLLE
    "SELECT CAST(NULL AS text) AS codice_commessa, fase, nome_attivita, quantita, sum(buoni) AS quantita_buoni,"
    "       sum(nc) AS quantita_nc, sum(sc) AS quantita_sc, sum(quantita_totale) AS quantita_pianificata,"
    "       round(sum(lorde), 3) AS ore_lavorate, round(sum(nette), 3) AS ore_nette,"
    "       round(quantita * (sum(buoni) + sum(nc) + sum(sc)) / 60, 3) AS ore_previste,"
    "       CASE WHEN sum(buoni) > 0 THEN round(sum(nette) / sum(buoni) * 60, 3)"
    "            WHEN sum(buoni) IS NOT NULL THEN 0 END AS tempo_pezzo"
    "  FROM t GROUP BY fase, nome_attivita, quantita ORDER BY fase, nome_attivita";

// One row per ticket, 5,000 in all. Ticket '0000000031' holds records 201 to 220: 59 good pieces,
// 10 non-conforming and 10 scrap, so 1 * 79 / 60 = 1.317 planned hours, and 16.667 net hours over
// 59 pieces make 16.949 minutes each. Unlike the phases, a ticket without records shows 0 as time
// per piece, not NULL. The join on job and phase adds no rows, as each pair was inserted once.
const char RiferimentoBolle[] = RIF_BOLLE
    "SELECT t.codice_bolla_lavoro, t.fase, t.nome_attivita, t.data_inizio, t.data_fine_prevista,"
    "       t.buoni AS quantita_buoni, t.nc AS quantita_nc, t.sc AS quantita_sc, t.quantita_totale,"
    "       round(t.lorde, 3) AS ore_lavorate, round(t.nette, 3) AS ore_nette,"
    "       round(t.quantita * (coalesce(t.buoni, 0) + t.nc + t.sc) / 60, 3) AS ore_previste,"
    "       CASE WHEN t.buoni > 0 THEN round(t.nette / t.buoni * 60, 3) ELSE 0 END AS tempo_pezzo,"
    "       x.codice_classe_risorsa, t.codice_risorsa_tecnologica_associata, t.data_inizio_prevista,"
    "       t.data_fine, t.codice_commessa"
    "  FROM t LEFT JOIN attivita_x_commessa x ON x.codice_commessa = t.codice_commessa AND x.fase = t.fase"
    " ORDER BY t.codice_articolo, t.codice_commessa, t.codice_bolla_lavoro";

// The machines of phase 10 and the operators of its machine M1, as the
// phases grid shows them for its first row: each record of the phase once
// per machine row, with its non-conforming and scrap movements.
#define RIF_FASE_10                                                                                             \
    "WITH l AS NOT MATERIALIZED (SELECT l.*, b.fase, b.quantita AS minuti,"                                     \
    "                  round(coalesce(CAST(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio) AS numeric), 0)" \
    "                        / 3600, 3) AS ore3"                                                                \
    "             FROM bolle_di_lavoro b JOIN commesse c ON c.codice_commessa = b.codice_commessa"             \
    "             JOIN lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"                          \
    "            WHERE c.codice_articolo = 'PRB' AND c.revisione_articolo = 0 AND b.fase = 10),"                \
    " q AS (SELECT m.id_lavorazione, sum(m.quantita_movimento) FILTER (WHERE w.magazzino_non_conformi) AS nc,"  \
    "              sum(m.quantita_movimento) FILTER (WHERE w.magazzino_zona_franca) AS sc"                      \
    "         FROM l JOIN movimenti_magazzino m ON m.id_lavorazione = l.id_lavorazione"                         \
    "         JOIN magazzini w ON w.codice_magazzino = m.codice_magazzino"                                      \
    "        WHERE w.magazzino_non_conformi OR w.magazzino_zona_franca GROUP BY 1),"                            \
    " i AS (SELECT l.fase, x.codice_risorsa_tecnologica, l.id_lavorazione, l.quantita_buoni,"                   \
    "              coalesce(q.nc, 0) AS nc, coalesce(q.sc, 0) AS sc, l.quantita_da_rilavorare, l.ore3,"         \
    "              round(l.minuti * (l.quantita_buoni + l.quantita_scarti) / 60, 3) AS teoriche,"               \
    "              CASE WHEN l.quantita_buoni > 0 THEN l.ore3 / l.quantita_buoni * 60 ELSE 0 END AS minuti_pezzo" \
    "         FROM l JOIN risorse_x_lavorazioni x ON x.id_lavorazione = l.id_lavorazione"                       \
    "              AND x.codice_risorsa_tecnologica IS NOT NULL AND x.id_operatore IS NULL"                     \
    "         LEFT JOIN q ON q.id_lavorazione = l.id_lavorazione)"
// The sums shared by machines and operators, a macro because they are spliced into string
// literals; the text before it must end with a comma. The time per piece is the mean of the
// records' own values, not total hours over total pieces: two one-hour records with 4 and 0 good
// pieces give (15 + 0) / 2 = 7.5 minutes, where the totals would give 30. Hours are summed from
// values already rounded per record.
#define RIF_SOMME                                                                                               \
    " count(*) AS numero_lavorazioni, sum(i.quantita_buoni) AS quantita_buoni, sum(i.nc) AS quantita_nc,"       \
    " sum(i.sc) AS quantita_sc, sum(i.quantita_da_rilavorare) AS quantita_da_rilavorare,"                       \
    " sum(i.ore3) AS ore_lavorate, sum(i.teoriche) AS ore_previste,"                                            \
    " round(sum(i.minuti_pezzo) / count(*), 3) AS tempo_pezzo"

// Two rows, M1 and M2, each with 10,000 of the 20,000 records of phase 10. By the parity used in
// creaProduzione, M1 has all the non-conforming pieces of the phase and M2 all the scrap.
const char RiferimentoRisorse[] = RIF_FASE_10
    "SELECT i.fase, i.codice_risorsa_tecnologica, t.descrizione_risorsa_tecnologica," RIF_SOMME
    "  FROM i LEFT JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = i.codice_risorsa_tecnologica"
    " GROUP BY 1, 2, 3 ORDER BY 1, 2";

// The same table is joined a second time to find the operator rows of the records that ran on the
// machine. A record with two operators would count in full for both, so these rows need not add up
// to the machine's. Here the result is a single row, operator 1 with 10,000 records.
const char RiferimentoOperatori[] = RIF_FASE_10
    "SELECT i.fase, i.codice_risorsa_tecnologica, o.id_operatore,"
    "       concat_ws(' ', p.cognome_operatore, p.nome_operatore) AS cognome_nome," RIF_SOMME
    "  FROM i JOIN risorse_x_lavorazioni o ON o.id_lavorazione = i.id_lavorazione AND o.id_operatore IS NOT NULL"
    "  LEFT JOIN operatori p ON p.id_operatore = o.id_operatore"
    " WHERE i.codice_risorsa_tecnologica = 'M1'"
    " GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3";

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    // Must exist before the window below, since Qt allows no widget without it.
    QApplication app(argc, argv);
    const int ripetizioni = argomento(argc, argv, 1, 5);
    DatabaseBench database(QStringLiteral("kva_bench_stato_produzione"));
    Connection& db = database.db();
    database.creaSchema();
    // 1,700,000 movements here and 300,000 in creaProduzione make the 2,000,000. The order
    // matters, because the VACUUM ANALYZE that closes creaProduzione has to find both sets loaded.
    popolaMovimenti(db, 1700000);
    creaProduzione(db);

    // The window is opened and its article loaded once, outside the loop, so the timings hold the
    // two Esegui calls and nothing of the opening.
    TFormVisualizzazioneProduzioneArticoli f;
    f.ApriConParametri({QStringLiteral("PRB"), QString()});
    f.CaricaArticolo(0);

    // Window and bare times go in pairs, fasi with nFasi and bolle with nBolle, one value each per
    // run. Both sides of a pair are measured in the same pass, so a slow moment of the machine
    // weighs on both.
    std::vector<double> fasi, nFasi, bolle, nBolle;
    int righeFasi = 0, righeBolle = 0;
    // One run more than asked for, since the first is discarded as warm-up.
    for (int i = 0; i < ripetizioni + 1; ++i) {
        fasi.push_back(cronometra([&] { f.Esegui(0); }));
        int nf = 0, nb = 0;
        int nr = 0, no = 0;
        // Three statements against one Esegui(0), because that load also fills the machines and
        // operators grids under the phases. Only nf enters the row count check; machines and
        // operators are compared by content in the first run.
        nFasi.push_back(fetchLibpq(db.handle(), QByteArray(RiferimentoFasi), &nf) +
                        fetchLibpq(db.handle(), QByteArray(RiferimentoRisorse), &nr) +
                        fetchLibpq(db.handle(), QByteArray(RiferimentoOperatori), &no));
        bolle.push_back(cronometra([&] { f.Esegui(1); }));
        nBolle.push_back(fetchLibpq(db.handle(), QByteArray(RiferimentoBolle), &nb));
        // The fixed 5,000, 1,000 jobs of PRB by 5 tickets, guards against a window and a reference
        // that agree only because both are short of rows or empty.
        if (f.gridFasi->rowSet()->rowCount() != nf || f.gridBolle->rowSet()->rowCount() != nb || nb != 5000) {
            std::fprintf(stderr, "righe diverse: %d/%d %d/%d\n", f.gridFasi->rowSet()->rowCount(), nf,
                         f.gridBolle->rowSet()->rowCount(), nb);
            return 1;
        }
        if (i == 0) {   // warm-up, and the rows of each pair compared value by value
            // The grids are chained: the detail of the phases is the machines and the detail of
            // the machines is the operators. The reference statements name phase 10 and machine
            // M1, so the comparison holds only while both upper grids stand on their first row.
            KvaGriglia* risorse = f.gridFasi->dettaglio();
            // The bare fetches above gave only times and row counts, so the reference statements
            // run again through the Connection to have row sets to compare. This costs nothing in
            // the figures, being outside every timed call.
            if (impronta(*f.gridFasi->rowSet()) != impronta(db.query(RiferimentoFasi)) ||
                impronta(*risorse->rowSet()) != impronta(db.query(RiferimentoRisorse)) ||
                impronta(*risorse->dettaglio()->rowSet()) != impronta(db.query(RiferimentoOperatori)) ||
                impronta(*f.gridBolle->rowSet()) != impronta(db.query(RiferimentoBolle))) {
                std::fprintf(stderr, "le righe della finestra non sono quelle del riferimento\n");
                return 1;
            }
            // The warm-up times are already in the vectors at this point and have to go before the
            // medians. The loop runs over pointers so that the vectors themselves are emptied, not
            // copies of them.
            for (auto* v : {&fasi, &nFasi, &bolle, &nBolle}) v->clear();
            continue;
        }
        // Kept for the report; the check above has already proved them equal to the window's
        // counts.
        righeFasi = nf, righeBolle = nb;
    }

    std::printf("Stato produzione articolo PRB: 1000 commesse, %d fasi, %d bolle; mediana di %d prove"
                " (righe uguali al riferimento)\n",
                righeFasi, righeBolle, ripetizioni);
    const TabellaFigure t(40, 32, 11);
    t.intestazione("finestra", "riferimento");
    // The 800 ms goal is only printed: a slower run still ends with 0, while differing rows end
    // with 1.
    t.riga("Dettagli attività: fasi e griglia", mediana(fasi), "fasi, macchine e operatori nudi", mediana(nFasi),
           rapporto(mediana(fasi), mediana(nFasi), false) + " (obiettivo < 800 ms)");
    t.riga("Dettagli bolle di lavoro e griglia", mediana(bolle), "join raggruppate nude", mediana(nBolle),
           rapporto(mediana(bolle), mediana(nBolle), false) + " (obiettivo < 800 ms)");
    return 0;
}
