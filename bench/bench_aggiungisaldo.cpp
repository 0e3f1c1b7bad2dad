// The netting over 10,000 articles (stock from 200,000 movements), 5,000 open
// job orders with 100,000 bill-of-materials lines, 150,000 open customer-order
// lines and 50,000 purchase lines: every netting row read into a row set,
// beside a plain statement written for the same rows (fetched with bare
// libpq in the same run, its rows checked equal, in order), and one
// article's list of the requirements frame beside the same statement.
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
    // Each order keeps something to make: the total is 10 to 59 and the made quantity 0 to 4, so n
    // = 54 gives 14 - 4 = 10, the least there is. All 5,000 therefore pass the quantita_totale >
    // quantita_prodotta test of RiferimentoTutte, and codes starting with C pass its NOT LIKE
    // tests.
    db.exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
            " quantita_prodotta, chiusa, data_avvio_previsto, data_chiusura_prevista)"
            " SELECT 'C' || lpad(n::text, 5, '0'), 'ART' || lpad((n * 3 % 10000 + 1)::text, 5, '0'), 0,"
            " 10 + n % 50, n % 5, false, current_date + n % 300, current_date + n % 300 + 10"
            " FROM generate_series(1, 5000) n");
    // With c = 1 and r = 1, order C00001 takes ART00049 (31 + 17 + 1), 2 for each piece; its total
    // is 11, so the reference counts a need of -22 under IC if nothing is used yet. As every order
    // has rows here, the NOT EXISTS branch that falls back on the bill of materials adds none.
    db.exec("INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, revisione_articolo, quantita,"
            " quantita_prelevata)"
            " SELECT 'C' || lpad(c::text, 5, '0'), 10 * r, 'ART' || lpad(((c * 31 + r * 17) % 10000 + 1)::text, 5, '0'),"
            " 0, r % 4 + 1, 0 FROM generate_series(1, 5000) c, generate_series(1, 20) r");
    // The lines below build the same ids from o, so the offset and the count of 15,000 must agree
    // in both statements.
    db.exec("INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine)"
            " SELECT 202400000 + n, current_date - 10 FROM generate_series(1, 15000) n");
    // The array is indexed from 1: r = 3 gives state 0, r = 1 gives 6 and r = 2 gives 9. These are
    // the three states the reference reads, so all 150,000 lines count as demand; a state outside
    // them would shrink the result with no error.
    db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            " revisione_articolo, quantita, stato_riga, data_consegna_prevista)"
            " SELECT 202400000 + o, r, r, 'ART' || lpad(((o * 7 + r * 13) % 10000 + 1)::text, 5, '0'), 0,"
            " r % 9 + 1, (ARRAY[0, 6, 9])[r % 3 + 1], current_date + (o + r) % 365"
            " FROM generate_series(1, 15000) o, generate_series(1, 10) r");
    // These ids overlap the first 5,000 customer order ids. The rows stay apart in the result by
    // causale, AO here and IO there, which the reference sorts on before riferimento.
    db.exec("INSERT INTO ordini_fornitori (id_ordine_fornitore, data_ordine)"
            " SELECT 202400000 + n, current_date - 10 FROM generate_series(1, 5000) n");
    // Even lines get state 0 and odd ones 9, the two the reference accepts for purchases, so all
    // 50,000 count as supply. No revisione_articolo is given: the column takes its default, and a
    // null there puts the line in class -1, with a running sum apart from revision 0.
    db.exec("INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            " quantita, stato_riga, data_consegna_prevista)"
            " SELECT 202400000 + o, r, r, 'ART' || lpad(((o * 11 + r * 19) % 10000 + 1)::text, 5, '0'), r % 7 + 5,"
            " CASE WHEN r % 2 = 0 THEN 0 ELSE 9 END, current_date + (o + r) % 365"
            " FROM generate_series(1, 5000) o, generate_series(1, 10) r");
    // popolaMovimenti analysed the database before these tables had rows, so the planner needs
    // statistics for them now. PostgreSQL refuses VACUUM inside a transaction block: call this
    // function outside one.
    db.exec("VACUUM ANALYZE");
}

// Every netting row by one plain statement over the documents and the stock,
// each read once (materialized), with no horizon: the stock and availability
// rows today, the running sum per article and revision class, sorted on its
// fixed-width keys first (the stock rows' constant reason and reference left
// out of the comparisons).
const char* const RiferimentoTutte = R"(
WITH eventi AS MATERIALIZED (
    SELECT r.codice_articolo, r.revisione_articolo, CAST(r.data_consegna_prevista AS timestamp) AS data,
           -coalesce(r.quantita, 0) AS quantita, 'IO'::text AS causale, CAST(r.id_ordine_cliente AS text) AS riferimento,
           r.codice_magazzino
      FROM ordini_clienti_righe r WHERE r.stato_riga IN (0, 6, 9) AND r.codice_articolo IS NOT NULL
    UNION ALL
    SELECT r.codice_articolo, r.revisione_articolo, r.data_consegna_prevista, coalesce(r.quantita, 0), 'AO',
           CAST(r.id_ordine_fornitore AS text), NULL
      FROM ordini_fornitori_righe r WHERE r.stato_riga IN (0, 9) AND r.codice_articolo IS NOT NULL
    UNION ALL
    SELECT c.codice_articolo, c.revisione_articolo,
           coalesce(c.data_chiusura_prevista, CAST(c.data_consegna_prevista AS timestamp)),
           c.quantita_totale - c.quantita_prodotta, 'AC', c.codice_commessa, c.codice_magazzino
      FROM commesse c
     WHERE NOT c.chiusa AND c.quantita_totale > c.quantita_prodotta
       AND c.codice_commessa NOT LIKE 'F%' AND c.codice_commessa NOT LIKE '-%'
    UNION ALL
    SELECT x.codice_articolo, x.revisione_articolo,
           coalesce(c.data_avvio_previsto, c.data_avvio, CAST(c.data_consegna_prevista AS timestamp)),
           -(x.quantita * c.quantita_totale - coalesce(x.quantita_utilizzata, 0)), 'IC', c.codice_commessa,
           x.magazzino_destinazione
      FROM articoli_x_commessa x JOIN commesse c ON c.codice_commessa = x.codice_commessa
     WHERE NOT c.chiusa AND c.codice_commessa NOT LIKE 'F%' AND c.codice_commessa NOT LIKE '-%'
       AND x.quantita * c.quantita_totale - coalesce(x.quantita_utilizzata, 0) > 0
    UNION ALL
    SELECT x.codice_articolo, x.revisione_articolo,
           coalesce(c.data_avvio_previsto, c.data_avvio, CAST(c.data_consegna_prevista AS timestamp)),
           -(x.quantita * c.quantita_totale), 'IC', c.codice_commessa, x.magazzino_destinazione
      FROM commesse c
      JOIN articoli a ON a.codice_articolo = c.codice_articolo
      JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo
      JOIN distinta_base d ON d.codice_articolo = c.codice_articolo AND d.revisione_articolo = c.revisione_articolo
      JOIN articoli_x_distinta_base x ON x.id_distinta = d.id_distinta
     WHERE NOT c.chiusa AND k.id_tipo_classe_articolo = 1
       AND c.codice_commessa NOT LIKE 'F%' AND c.codice_commessa NOT LIKE '-%' AND x.quantita * c.quantita_totale > 0
       AND NOT EXISTS (SELECT 1 FROM articoli_x_commessa y WHERE y.codice_commessa = c.codice_commessa)
    UNION ALL
    SELECT m.codice_articolo, m.revisione_articolo,
           CAST(coalesce(m.data_consegna, o.data_invio_merce, o.data_consegna_prevista, o.data_ordine, current_date)
                AS timestamp),
           -(coalesce(m.qta_conto_lavoro, 0) - m.quantita_scaricata), 'IL', CAST(o.id_ordine_fornitore AS text),
           m.magazzino_conto_lavoro
      FROM articoli_x_conto_lavoro m JOIN ordini_fornitori o ON o.id_ordine_fornitore = m.id_ordine_fornitore
     WHERE NOT m.evasa AND coalesce(m.qta_conto_lavoro, 0) - m.quantita_scaricata > 0
    UNION ALL
    SELECT r.codice_articolo, r.revisione_articolo, coalesce(CAST(r.data_termine AS timestamp), o.data_fine_periodo),
           -r.quantita, 'II', CAST(o.id_ordine_interno AS text), r.magazzino_destinazione
      FROM ordini_interni_righe r JOIN ordini_interni o ON o.id_ordine_interno = r.id_ordine_interno
     WHERE NOT r.pianificato AND r.quantita > 0 AND r.codice_articolo IS NOT NULL),
stock AS MATERIALIZED (
    SELECT m.codice_articolo, CASE WHEN m.revisione_articolo >= 0 THEN m.revisione_articolo ELSE -1 END AS classe,
           m.codice_magazzino, g.determina_giacenza OR g.magazzino_working_progress AS conta,
           g.determina_disponibilita AS disponibile, sum(m.quantita_movimento) AS quantita
      FROM ONLY movimenti_magazzino m JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino
     WHERE m.fase IS NULL AND (g.determina_giacenza OR g.magazzino_working_progress OR g.determina_disponibilita)
     GROUP BY 1, 2, 3, 4, 5),
classi AS (
    SELECT coalesce(e.codice_articolo, s.codice_articolo) AS codice_articolo, coalesce(e.classe, s.classe) AS classe,
           coalesce(s.giacenza, 0) AS giacenza
      FROM (SELECT DISTINCT codice_articolo, CASE WHEN revisione_articolo >= 0 THEN revisione_articolo ELSE -1 END
                   AS classe FROM eventi) e
      FULL JOIN (SELECT codice_articolo, classe, sum(quantita) FILTER (WHERE conta) AS giacenza,
                        bool_or(disponibile AND quantita <> 0) AS disponibilita
                   FROM stock GROUP BY 1, 2) s ON s.codice_articolo = e.codice_articolo AND s.classe = e.classe
     WHERE e.codice_articolo IS NOT NULL OR s.disponibilita OR s.giacenza <> 0),
righe AS (
    SELECT codice_articolo, classe, 0 AS gruppo, CAST(current_date AS timestamp) AS data, giacenza AS quantita,
           'SM'::text AS causale, CAST(NULL AS text) AS riferimento, CAST(NULL AS text) AS codice_magazzino,
           nullif(classe, -1) AS revisione_articolo
      FROM classi
    UNION ALL
    SELECT codice_articolo, classe, 1, CAST(current_date AS timestamp), quantita, 'DM', 'DISPONIBILITA',
           codice_magazzino, nullif(classe, -1)
      FROM stock WHERE disponibile AND quantita <> 0
    UNION ALL
    SELECT codice_articolo, CASE WHEN revisione_articolo >= 0 THEN revisione_articolo ELSE -1 END, 2, data,
           quantita, causale, riferimento, codice_magazzino, revisione_articolo
      FROM eventi),
ordinate AS (
    SELECT classe, gruppo, CAST(data AS date) AS giorno, quantita < 0 AS negativa, data, revisione_articolo,
           codice_articolo, quantita, causale, riferimento, codice_magazzino,
           CASE WHEN gruppo = 2 THEN causale END AS causale_evento,
           CASE WHEN gruppo = 2 THEN riferimento END AS riferimento_evento,
           CASE WHEN gruppo = 2 THEN revisione_articolo END AS revisione_evento
      FROM righe
     ORDER BY codice_articolo, classe, gruppo, giorno NULLS LAST, negativa, data, causale_evento, riferimento_evento,
              codice_magazzino, revisione_evento, quantita DESC)
SELECT codice_articolo, revisione_articolo, data, quantita, causale, riferimento, codice_magazzino,
       sum(CASE WHEN causale = 'DM' THEN 0 ELSE quantita END)
           OVER (PARTITION BY codice_articolo, classe ORDER BY gruppo, giorno NULLS LAST, negativa, data, causale_evento,
                 riferimento_evento, codice_magazzino, revisione_evento, quantita DESC
                 ROWS UNBOUNDED PRECEDING) AS saldo
  FROM ordinate
 ORDER BY codice_articolo, classe, gruppo, giorno NULLS LAST, negativa, data, causale_evento, riferimento_evento,
          codice_magazzino, revisione_evento, quantita DESC)";

}  // namespace

// Each pass reads all the rows and then one article's list, each through the program first and
// bare libpq right after, so both sides meet much the same server state. Row counts are checked in
// every pass, the values once after the timing. The exit code is 1 when either check fails; the
// printed time targets do not touch it.
int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    // With an even count mediana takes the upper of the two middle times. A 0, which atoi also
    // returns for text that is no number, leaves just the warm-up pass, and the medians and the
    // ratio print as 0.
    const int ripetizioni = argomento(argc, argv, 1, 5);
    DatabaseBench database(QStringLiteral("kva_bench_aggiungisaldo"));
    Connection& db = database.db();
    database.creaSchema();
    // Goes before creaImpegni, whose % 10000 + 1 lands on the codes ART00001 to ART10000 inserted
    // here. The reference takes its stock from the movements without a phase, nine in ten.
    popolaMovimenti(db, 200000);
    creaImpegni(db);

    const QByteArray tutteNudo = RiferimentoTutte;
    // The frame's statement with its values written in.
    const QByteArray articoloNudo =
        "SELECT s.*, CASE s.causale WHEN 'DM' THEN 0 WHEN 'AC' THEN 1 WHEN 'AO' THEN 2 WHEN 'IC' THEN 4"
        "  WHEN 'IO' THEN 5 END AS \"index\""
        " FROM aggiungisaldo(CAST(current_date AS timestamp), NULL) s WHERE s.codice_articolo = 'ART00123'"
        " ORDER BY s.data, \"index\" NULLS LAST, s.codice_articolo, s.revisione_articolo";
    std::vector<double> tutte, nTutte, articolo, nArticolo;
    int righeTutte = 0, righeArticolo = 0;
    // One pass more than asked, as pass 0 is thrown away: 5 repetitions run 6 passes.
    for (int i = 0; i < ripetizioni + 1; ++i) {
        // Declared outside the lambda so that the rows outlive the timing: rowCount is read
        // further down, and freeing them stays out of the measured time.
        RowSet r;
        tutte.push_back(cronometra([&] { r = db.query("SELECT * FROM aggiungisaldo(NULL, NULL)"); }));
        int n = 0, na = 0;
        // Runs on the program's own connection, so both reads share one session and its settings.
        nTutte.push_back(fetchLibpq(db.handle(), tutteNudo, &n));
        RowSet a;
        articolo.push_back(cronometra(
            [&] { a = impegniApprovvigionamenti::leggiImpegni(db, {ArticoloBench, -1}, QDateTime()); }));
        nArticolo.push_back(fetchLibpq(db.handle(), articoloNudo, &na));
        // Times over different rows would mean nothing, so a difference in count ends the run at
        // once, in the warm-up too. na == 0 is refused because two empty lists would agree and
        // measure nothing. Equal counts do not prove equal values; for the full list the digests
        // after the loop compare those.
        if (r.rowCount() != n || a.rowCount() != na || na == 0) {
            std::fprintf(stderr, "righe diverse: %d/%d %d/%d\n", r.rowCount(), n, a.rowCount(), na);
            return 1;
        }
        // The first pass meets cold caches, so its four times are dropped. The row counts below
        // are skipped with it and print as 0 when no repetition is asked for.
        if (i == 0) {   // warm-up
            for (auto* v : {&tutte, &nTutte, &articolo, &nArticolo}) v->clear();
            continue;
        }
        righeTutte = n, righeArticolo = na;
    }

    // The rows of the function and of the plain statement, value by value in their order.
    const bool uguali = impronta(db.query("SELECT * FROM aggiungisaldo(NULL, NULL)")) ==
                        impronta(db.query(SqlDinamico(QString::fromUtf8(RiferimentoTutte))));
    std::printf("Impegni e approvvigionamenti: %d righe, articolo %s %d righe; mediana di %d prove\n", righeTutte,
                qPrintable(ArticoloBench), righeArticolo, ripetizioni);
    // 11 is the width of a time as riga prints it: eight characters for the number, a space and
    // "ms". With the default of 10 the headings would drift left of the figures. The longest
    // labels take 34 and 28 characters, so 36 and 30 hold them.
    const TabellaFigure t(36, 30, 11);
    t.intestazione("lettura", "riferimento");
    // false leaves out the 2x target, as this figure has an absolute one: 1500 ms against 1000 ms
    // prints "rapporto 1.50x (obiettivo < 2000 ms)".
    t.riga("aggiungisaldo(NULL, NULL) completo", mediana(tutte), "SELECT unico, fetch completo", mediana(nTutte),
           rapporto(mediana(tutte), mediana(nTutte), false) + " (obiettivo < 2000 ms)");
    t.riga("un articolo: lista del frame", mediana(articolo), "fetch stessa istruzione", mediana(nArticolo),
           ObiettivoPrimeRighe);
    // The digests cover column names and row order too, so a renamed column or two swapped rows
    // are enough for a "no" and an exit code of 1.
    std::printf("  righe uguali: %s\n", uguali ? "si" : "no");
    return uguali ? 0 : 1;
}
