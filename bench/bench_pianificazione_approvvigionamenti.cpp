// Material planning over 20,000 articles:
//  1. the requirements window's "Calcola" by date (the session's netting rows
//     refilled from aggiungisaldo, 240,000 rows), its article list and one
//     article's detail, beside a bare DELETE + INSERT ... SELECT of a plain
//     netting statement of its own (the documents' rows, the stock and the
//     running balance, not the program's function) and a plain grouping and
//     lookup written for the same rows, fetched with bare libpq;
//  2. purchase planning's "Calcola": the chosen lines, then the explosion of
//     5,000 open customer-order lines over three bill-of-materials levels,
//     with the netting, streamed into the per-article sums, beside one plain
//     statement of its own computing the same per-article rows (the
//     recursive explosion, the documents' demands and supplies, the stock,
//     the running balance and the sums).
// All in one run, program and reference taking turns at going first; the
// rows of each pair are checked equal (md5 of the values): the netting rows
// written, the article list, the detail and the per-article purchase rows.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_pianificazione_approvvigionamenti [ripetizioni]
#include "BenchComune.h"
#include "planning/approvvigionamenti/PianificazioneAcquisti.h"
#include "planning/approvvigionamenti/PianificazioneApprovvigionamenti.h"
#include <optional>

using namespace banco;
namespace pa = pianificazioneApprovvigionamenti;
namespace pac = pianificazioneAcquisti;

namespace {

// A bought article, being above number 1,000, so its rows carry no revision. Its five movements
// are 1, 3, 5, 7 and 9, which add up to 25. The code is written out again in dettaglioNudo, and
// the two have to change together.
const QString ArticoloBench = QStringLiteral("A01234");

// 20,000 × `scala` articles: the first 1,000 made (a BOM of their own), the
// rest bought. 100,000 × scala movements, 150,000 × scala customer-order lines
// (5,000 of them on made articles, exploded by the purchase planning),
// 50,000 × scala purchase lines.
void creaDati(Connection& db, int scala = 1) {
    // Only the bought articles grow with the scale: 19,000 at 1x and 39,000 at 2x, beside the same
    // 1,000 made ones. Codes have five digits and lpad cuts longer numbers, so a scale of 5 would
    // turn article 100000 into A10000, a code already taken. The scale can go up to 4.
    const int articoli = 20000 * scala, acquistati = articoli - 1000;
    // Each arg() call fills the lowest numbered marker still in the text, so the calls follow the
    // order %1, %2, %3; a modulo sign followed by a space is not a marker. Made articles carry
    // revision 0, which matches their bill of materials. Bought ones have a null revision in the
    // movements and -1 in the customer-order lines and components, and the netting puts both in
    // partition -1. Product 1 with component 1 gives 201 + 20 = A00221, a sub-assembly, whose own
    // component 1 is 1001 + 2448 = A03449, a bought article where the explosion ends.
    db.execScript(SqlDinamico(QStringLiteral(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, quantita_minima)"
        " SELECT 'A' || lpad(n::text, 5, '0'), 'Articolo ' || n, CASE WHEN n <= 1000 THEN 'PR' ELSE 'MP' END,"
        "        n % 10 FROM generate_series(1, %1) n;"
        "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
        " quantita_movimento)"
        " SELECT 'A' || lpad((n % %1 + 1)::text, 5, '0'), CASE WHEN n % %1 < 1000 THEN 0 END,"
        "        timestamp '2024-01-01' + (n % 700) * interval '1 day', 'WP01', n % 9 + 1"
        " FROM generate_series(1, 5 * %1) n;"
        // Three levels: products 1-200 use sub-assemblies 201-1000, which use bought articles.
        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, codice_magazzino)"
        " SELECT n, 'A' || lpad(n::text, 5, '0'), 0, 'WP01' FROM generate_series(1, 1000) n;"
        "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
        " SELECT d, 10, 'A' || lpad((CASE WHEN d <= 200 THEN 201 + (d * 7 + c * 13) % 800"
        "                                 ELSE 1001 + (d * 11 + c * 17) % %2 END)::text, 5, '0'),"
        "        CASE WHEN d <= 200 THEN 0 ELSE -1 END, c % 3 + 1"
        " FROM generate_series(1, 1000) d, generate_series(1, 5) c;"
        "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine)"
        " SELECT n, current_date - 10 FROM generate_series(1, 15000 * %3) n;"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
        " revisione_articolo, quantita, stato_riga, data_consegna_prevista)"
        " SELECT o, r, r, CASE WHEN r = 1 AND o <= 5000 THEN 'A' || lpad((o % 200 + 1)::text, 5, '0')"
        "                      ELSE 'A' || lpad((1001 + (o * 7 + r * 13) % %2)::text, 5, '0') END,"
        "        CASE WHEN r = 1 AND o <= 5000 THEN 0 ELSE -1 END, r % 9 + 1, 0, current_date + (o + r) % 365"
        " FROM generate_series(1, 15000 * %3) o, generate_series(1, 10) r;"
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, data_ordine)"
        " SELECT n, current_date - 10 FROM generate_series(1, 5000 * %3) n;"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
        " quantita, stato_riga, data_consegna_prevista)"
        " SELECT o, r, r, 'A' || lpad((1001 + (o * 11 + r * 19) % %2)::text, 5, '0'), r % 7 + 5, 0,"
        "        current_date + (o + r) % 365"
        " FROM generate_series(1, 5000 * %3) o, generate_series(1, 10) r;")
                                  .arg(articoli)
                                  .arg(acquistati)
                                  .arg(scala)));
    // Runs after each fill, at 1x and again at 2x, so the planner works from the sizes of the data
    // about to be measured. It has to stay outside a transaction, as PostgreSQL requires for
    // VACUUM.
    db.exec("VACUUM ANALYZE");
}

// The references' own reading of what the netting nets, as CTEs: every
// document's dated demand (negative) or supply (positive) with its tag and
// reference (a customer-order line with its number), the stock movements
// summed per article, revision partition (-1 without revision) and
// warehouse, and the partitions whose stock is not nothing or that have
// availability somewhere, with their stock.
const char* const EventiEGiacenze =
    " eventi AS ("
    "   SELECT codice_articolo, revisione_articolo, CAST(data_consegna_prevista AS timestamp) AS data,"
    "          -coalesce(quantita, 0) AS quantita, 'IO' AS causale, CAST(id_ordine_cliente AS text) AS riferimento,"
    "          codice_magazzino, numero_riga AS riga"
    "     FROM ordini_clienti_righe WHERE stato_riga IN (0, 6, 9) AND codice_articolo IS NOT NULL"
    "   UNION ALL"
    "   SELECT codice_articolo, revisione_articolo, data_consegna_prevista, coalesce(quantita, 0), 'AO',"
    "          CAST(id_ordine_fornitore AS text), NULL, NULL"
    "     FROM ordini_fornitori_righe WHERE stato_riga IN (0, 9) AND codice_articolo IS NOT NULL"
    "   UNION ALL"
    "   SELECT codice_articolo, revisione_articolo,"
    "          coalesce(data_chiusura_prevista, CAST(data_consegna_prevista AS timestamp)),"
    "          quantita_totale - quantita_prodotta, 'AC', codice_commessa, codice_magazzino, NULL"
    "     FROM commesse WHERE NOT chiusa AND quantita_totale > quantita_prodotta"
    "      AND codice_commessa NOT LIKE 'F%' AND codice_commessa NOT LIKE '-%'"
    "   UNION ALL"
    "   SELECT x.codice_articolo, x.revisione_articolo,"
    "          coalesce(c.data_avvio_previsto, c.data_avvio, CAST(c.data_consegna_prevista AS timestamp)),"
    "          -(x.quantita * c.quantita_totale - coalesce(x.quantita_utilizzata, 0)), 'IC', c.codice_commessa,"
    "          x.magazzino_destinazione, NULL"
    "     FROM articoli_x_commessa x JOIN commesse c USING (codice_commessa)"
    "    WHERE NOT c.chiusa AND c.codice_commessa NOT LIKE 'F%' AND c.codice_commessa NOT LIKE '-%'"
    "      AND x.quantita * c.quantita_totale - coalesce(x.quantita_utilizzata, 0) > 0"
    "   UNION ALL"
    "   SELECT x.codice_articolo, x.revisione_articolo,"
    "          coalesce(c.data_avvio_previsto, c.data_avvio, CAST(c.data_consegna_prevista AS timestamp)),"
    "          -(x.quantita * c.quantita_totale), 'IC', c.codice_commessa, x.magazzino_destinazione, NULL"
    "     FROM commesse c JOIN articoli a ON a.codice_articolo = c.codice_articolo"
    "     JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
    "     JOIN distinta_base d ON d.codice_articolo = c.codice_articolo AND d.revisione_articolo = c.revisione_articolo"
    "     JOIN articoli_x_distinta_base x ON x.id_distinta = d.id_distinta"
    "    WHERE NOT c.chiusa AND k.id_tipo_classe_articolo = 1 AND x.quantita * c.quantita_totale > 0"
    "      AND c.codice_commessa NOT LIKE 'F%' AND c.codice_commessa NOT LIKE '-%'"
    "      AND c.codice_commessa NOT IN (SELECT codice_commessa FROM articoli_x_commessa)"
    "   UNION ALL"
    "   SELECT m.codice_articolo, m.revisione_articolo,"
    "          CAST(coalesce(m.data_consegna, o.data_invio_merce, o.data_consegna_prevista, o.data_ordine,"
    "                        current_date) AS timestamp),"
    "          -(coalesce(m.qta_conto_lavoro, 0) - m.quantita_scaricata), 'IL', CAST(o.id_ordine_fornitore AS text),"
    "          m.magazzino_conto_lavoro, NULL"
    "     FROM articoli_x_conto_lavoro m JOIN ordini_fornitori o USING (id_ordine_fornitore)"
    "    WHERE NOT m.evasa AND coalesce(m.qta_conto_lavoro, 0) - m.quantita_scaricata > 0"
    "   UNION ALL"
    "   SELECT r.codice_articolo, r.revisione_articolo, coalesce(CAST(r.data_termine AS timestamp), o.data_fine_periodo),"
    "          -r.quantita, 'II', CAST(o.id_ordine_interno AS text), r.magazzino_destinazione, NULL"
    "     FROM ordini_interni_righe r JOIN ordini_interni o USING (id_ordine_interno)"
    "    WHERE NOT r.pianificato AND r.quantita > 0 AND r.codice_articolo IS NOT NULL),"
    " giacenze AS ("
    "   SELECT m.codice_articolo, coalesce(CASE WHEN m.revisione_articolo >= 0 THEN m.revisione_articolo END, -1)"
    "          AS partizione, m.codice_magazzino, g.determina_giacenza OR g.magazzino_working_progress AS conta,"
    "          g.determina_disponibilita AS disponibile, sum(m.quantita_movimento) AS quantita"
    "     FROM ONLY movimenti_magazzino m JOIN magazzini g USING (codice_magazzino)"
    "    WHERE m.fase IS NULL AND (g.determina_giacenza OR g.magazzino_working_progress OR g.determina_disponibilita)"
    "    GROUP BY 1, 2, 3, 4, 5),"
    " stock AS ("
    "   SELECT codice_articolo, partizione, coalesce(sum(quantita) FILTER (WHERE conta), 0) AS giacenza"
    "     FROM giacenze GROUP BY 1, 2"
    "   HAVING bool_or(disponibile AND quantita <> 0) OR sum(quantita) FILTER (WHERE conta) <> 0)";

// Times a script that returns no rows to read. PQexec takes several statements in one string,
// waits for the last to finish and hands back that one's result, so for calcolaNudo the time
// covers the DELETE, the INSERT and the COMMIT. The result is freed inside the timed call.
double eseguiLibpq(PGconn* conn, const char* sql) {
    return cronometra([&] { PQclear(PQexec(conn, sql)); });
}

}  // namespace

// Runs two pairs of measurements in one loop, requirements by date and then purchases, each as
// program against reference, and afterwards times the article list alone at two data sizes. It
// returns 1 as soon as the rows of a pair are found to differ, since times over different rows say
// nothing about each other.
int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    // Counts the measured rounds. The main loop adds a warm-up round of its own, while the article
    // list measurement runs exactly this many.
    const int ripetizioni = argomento(argc, argv, 1, 5);
    DatabaseBench database(QStringLiteral("kva_bench_pianificazione_approvvigionamenti"));
    Connection& db = database.db();
    database.creaSchema();
    // Needs the tables from creaSchema(), and leaves 150,000 customer-order lines and 50,000
    // purchase lines as the dated rows to net.
    creaDati(db);

    // The netting by plain statements: the documents' dated rows, the stock
    // and availability of each article and revision partition (a partition
    // with dated rows and no stock opens with a stock of nothing), and the
    // running balance, availability rows adding nothing to it.
    const QByteArray calcolaNudo = QByteArray(
        "BEGIN; DELETE FROM impegni_e_approvvigionamenti WHERE id_sessione = pg_backend_pid();"
        " INSERT INTO impegni_e_approvvigionamenti (data, codice_articolo, revisione_articolo, quantita, saldo,"
        " causale, riferimento, codice_magazzino)"
        " WITH ") + EventiEGiacenze + ","
        " righe AS ("
        "   SELECT codice_articolo, coalesce(CASE WHEN revisione_articolo >= 0 THEN revisione_articolo END, -1)"
        "          AS partizione, 2 AS gruppo, 0 AS ordine, revisione_articolo, data, quantita, causale,"
        "          riferimento, codice_magazzino FROM eventi"
        "   UNION ALL"
        "   SELECT codice_articolo, partizione, 0, 0, nullif(partizione, -1), CAST(current_date AS timestamp),"
        "          giacenza, 'SM', NULL, NULL FROM stock"
        "   UNION ALL"
        "   SELECT g.codice_articolo, g.partizione, 0,"
        "          CAST(row_number() OVER (PARTITION BY g.codice_articolo, g.partizione"
        "                                  ORDER BY g.quantita < 0, g.codice_magazzino) AS integer),"
        "          nullif(g.partizione, -1), CAST(current_date AS timestamp), g.quantita, 'DM', 'DISPONIBILITA',"
        "          g.codice_magazzino"
        "     FROM giacenze g JOIN stock s ON s.codice_articolo = g.codice_articolo AND s.partizione = g.partizione"
        "    WHERE g.disponibile AND g.quantita <> 0"
        "   UNION ALL"
        "   SELECT codice_articolo, partizione, 0, 0, nullif(partizione, -1), CAST(current_date AS timestamp), 0,"
        "          'SM', NULL, NULL"
        "     FROM (SELECT codice_articolo, coalesce(CASE WHEN revisione_articolo >= 0 THEN revisione_articolo END,"
        "                  -1) AS partizione FROM eventi"
        "           EXCEPT SELECT codice_articolo, partizione FROM stock) v)"
        " SELECT data, codice_articolo, revisione_articolo, quantita,"
        "        sum(CASE WHEN causale = 'DM' THEN 0 ELSE quantita END) OVER (PARTITION BY codice_articolo, partizione"
        "            ORDER BY gruppo, ordine, CAST(data AS date) NULLS LAST, quantita < 0, data, causale, riferimento,"
        "                     codice_magazzino, revisione_articolo, quantita DESC ROWS UNBOUNDED PRECEDING),"
        "        causale, riferimento, codice_magazzino"
        "   FROM righe; COMMIT";
    // The session's netting rows, every value, in one order.
    static constexpr char nettingDellaSessione[] =
        "SELECT codice_articolo, revisione_articolo, data, quantita, saldo, causale, riferimento, codice_magazzino"
        "  FROM impegni_e_approvvigionamenti WHERE id_sessione = pg_backend_pid()"
        " ORDER BY codice_articolo, revisione_articolo, data, causale, riferimento, codice_magazzino, quantita, saldo";
    // The list of the articles of open customer orders below their minimum
    // stock, grouped once per article and revision partition.
    static constexpr char articoliNudo[] =
        "SELECT i.codice_articolo, a.descrizione_articolo,"
        "       coalesce(CASE WHEN i.revisione_articolo >= 0 THEN i.revisione_articolo END, -1) AS revisione_articolo,"
        "       a.codice_unita_misura,"
        "       coalesce(min(CAST(i.data AS date)) FILTER (WHERE i.saldo < 0), current_date) AS primo_impegno,"
        "       min(i.saldo) AS impegno, min(CAST(i.data AS date)) < current_date AS anomalia,"
        "       coalesce(a.quantita_minima, 0) AS stock_minimo"
        "  FROM impegni_e_approvvigionamenti i JOIN articoli a ON a.codice_articolo = i.codice_articolo"
        " WHERE i.id_sessione = pg_backend_pid()"
        "   AND i.codice_articolo IN (SELECT codice_articolo FROM ordini_clienti_righe WHERE stato_riga = 0"
        "                             UNION SELECT codice_articolo FROM ordini_interni_righe WHERE NOT pianificato)"
        " GROUP BY 1, 3, a.descrizione_articolo, a.codice_unita_misura, a.quantita_minima"
        " HAVING min(i.saldo) < coalesce(a.quantita_minima, 0) ORDER BY 1, 3";
    // The bare form of pa::dettaglio for one article without revision; the NOT coalesce(...) test
    // lets through both a null revision and -1. A row due three days ago shows today in
    // data_visual and keeps its own date in stimascaduto, while one due tomorrow shows its date
    // and leaves stimascaduto null. Causes without a branch in a CASE come out null, such as SM in
    // "index". The values are hashed against the program's, so a column changed there must change
    // here too.
    static constexpr char dettaglioNudo[] =
        "SELECT i.*, a.descrizione_articolo, coalesce(a.quantita_minima, 0) AS quantita_minima,"
        "       CASE i.causale WHEN 'DM' THEN 0 WHEN 'AC' THEN 1 WHEN 'AO' THEN 2 WHEN 'IC' THEN 4"
        "                      WHEN 'IO' THEN 5 WHEN 'II' THEN 6 END AS \"index\","
        "       a.codice_unita_misura,"
        "       CASE WHEN i.data < current_date THEN CAST(current_date AS timestamp) ELSE i.data END AS data_visual,"
        "       CASE WHEN i.causale <> 'SM' AND i.data < current_date THEN i.data END AS stimascaduto,"
        "       CASE WHEN i.causale = 'SM' THEN 1 ELSE 2 END AS order_index,"
        "       coalesce(CAST(nullif(i.revisione_articolo, -1) AS text), '') AS revisione_testo,"
        "       CASE i.causale WHEN 'AO' THEN 'Appr.to per Ordine Fornitore' WHEN 'AC' THEN 'Appr.to per Commessa'"
        "                      WHEN 'IO' THEN 'Impegno per Ordine Cliente' WHEN 'IC' THEN 'Impegno per Commessa'"
        "                      WHEN 'IL' THEN 'Impegno per C/L' WHEN 'SM' THEN 'Saldo di Magazzino'"
        "                      WHEN 'AP' THEN 'Appr.to Proposto per Ord.Int.' END AS descrizione_causale"
        "  FROM impegni_e_approvvigionamenti i JOIN articoli a ON a.codice_articolo = i.codice_articolo"
        " WHERE i.id_sessione = pg_backend_pid() AND i.codice_articolo = 'A01234'"
        "   AND NOT coalesce(i.revisione_articolo >= 0, false)"
        " ORDER BY data_visual, order_index, i.quantita DESC";
    // The purchase figures of every bought article with the open lines due
    // in 60 days chosen, in one statement: the open lines exploded through
    // the bills of materials, the netting's rows, the running balance of the
    // bought partition, each row's kind and the sums per article.
    const QByteArray acquistiRiferimento = QByteArray(
        "WITH RECURSIVE ") + EventiEGiacenze + ","
        " esploso AS ("
        "   SELECT r.id_ordine_cliente, r.numero_riga, r.data_consegna_prevista, x.codice_articolo,"
        "          x.revisione_articolo, coalesce(r.quantita, 0) * coalesce(x.quantita, 0) AS quantita,"
        "          s.id_distinta, ARRAY[d.id_distinta] AS percorso"
        "     FROM ordini_clienti_righe r"
        "     JOIN distinta_base d ON d.codice_articolo = r.codice_articolo"
        "      AND d.revisione_articolo = r.revisione_articolo"
        "     JOIN articoli_x_distinta_base x ON x.id_distinta = d.id_distinta"
        "     LEFT JOIN distinta_base s ON s.codice_articolo = x.codice_articolo"
        "      AND s.revisione_articolo = x.revisione_articolo"
        "    WHERE r.stato_riga IN (0, 6, 9)"
        "      AND NOT EXISTS (SELECT 1 FROM legami_pianificazione l WHERE l.id_ordine_cliente = r.id_ordine_cliente"
        "                         AND l.numero_riga = r.numero_riga AND l.codice_commessa IS NOT NULL)"
        "   UNION ALL"
        "   SELECT e.id_ordine_cliente, e.numero_riga, e.data_consegna_prevista, x.codice_articolo,"
        "          x.revisione_articolo, e.quantita * coalesce(x.quantita, 0), s.id_distinta,"
        "          e.percorso || e.id_distinta"
        "     FROM esploso e JOIN articoli_x_distinta_base x ON x.id_distinta = e.id_distinta"
        "     LEFT JOIN distinta_base s ON s.codice_articolo = x.codice_articolo"
        "      AND s.revisione_articolo = x.revisione_articolo"
        "    WHERE NOT (e.id_distinta = ANY (e.percorso))),"
        // Only the bought articles' rows: their stock, their documents' rows and their exploded needs.
        " acquistati AS ("
        "   SELECT CAST(current_date AS timestamp) AS data, codice_articolo, 'SM' AS causale, NULL AS riferimento,"
        "          NULL::integer AS riga, giacenza AS quantita, 0 AS gruppo FROM stock WHERE partizione = -1"
        "   UNION ALL"
        "   SELECT data, codice_articolo, causale, riferimento, riga, quantita, 2 FROM eventi"
        "    WHERE NOT coalesce(revisione_articolo >= 0, false)"
        "   UNION ALL"
        "   SELECT CAST(data_consegna_prevista AS timestamp), codice_articolo, 'IO-E', CAST(id_ordine_cliente AS text),"
        "          numero_riga, -quantita, 2 FROM esploso"
        "    WHERE quantita <> 0 AND NOT coalesce(revisione_articolo >= 0, false)),"
        " scelte AS (SELECT CAST(id_ordine_cliente AS text) AS ordine, numero_riga, id_ordine_cliente"
        "              FROM ordini_clienti_righe"
        "             WHERE stato_riga = 0 AND data_consegna_prevista <= current_date + 60),"
        " dirette AS (SELECT DISTINCT l.codice_commessa FROM legami_pianificazione l"
        "               JOIN legami_pianificazione k ON k.id_ppp = l.id_ppp"
        "               JOIN scelte c ON c.id_ordine_cliente = k.id_ordine_cliente AND c.numero_riga = k.numero_riga"
        "              WHERE l.codice_commessa IS NOT NULL),"
        " righe AS ("
        "   SELECT e.codice_articolo, e.quantita, e.causale, CAST(e.data AS date) <= current_date + 60 AS entro,"
        "          e.causale IN ('IO', 'IO-E') AND c.numero_riga IS NOT NULL AS scelta,"
        "          e.causale = 'IC' AND d.codice_commessa IS NOT NULL AS diretta,"
        "          e.causale = 'AO' AND CAST(e.data AS date) <= current_date AS in_ritardo,"
        "          sum(e.quantita) OVER (PARTITION BY e.codice_articolo ORDER BY e.gruppo,"
        "              CAST(e.data AS date) NULLS LAST, e.quantita < 0, e.data, e.causale, e.riferimento, e.riga,"
        "              e.quantita DESC ROWS UNBOUNDED PRECEDING) AS residuo"
        "     FROM acquistati e"
        "     LEFT JOIN scelte c ON c.ordine = e.riferimento AND c.numero_riga = e.riga"
        "     LEFT JOIN dirette d ON d.codice_commessa = e.riferimento),"
        " tipi AS ("
        "   SELECT r.*, CASE WHEN causale = 'SM' THEN quantita ELSE 0 END AS stock,"
        "          quantita < 0 AND (scelta OR diretta) AS diretto,"
        "          quantita < 0 AND ((causale IN ('IO', 'IO-E') AND NOT scelta) OR (causale = 'IC' AND NOT diretta))"
        "              AS altro,"
        "          quantita > 0 AND causale NOT IN ('IO', 'IO-E', 'SM') AS fornito"
        "     FROM righe r),"
        " quote AS ("
        "   SELECT codice_articolo, entro, residuo, in_ritardo, stock,"
        "          CASE WHEN diretto AND entro THEN quantita ELSE 0 END AS d_in,"
        "          CASE WHEN altro AND entro THEN quantita ELSE 0 END AS a_in,"
        "          CASE WHEN fornito AND entro THEN quantita ELSE 0 END AS f_in,"
        "          CASE WHEN diretto AND NOT entro THEN quantita ELSE 0 END AS d_out,"
        "          CASE WHEN altro AND NOT entro THEN quantita ELSE 0 END AS a_out,"
        "          CASE WHEN fornito AND NOT entro THEN quantita ELSE 0 END AS f_out"
        "     FROM tipi),"
        " somme AS ("
        "   SELECT codice_articolo, bool_or(entro AND residuo < 0) AS warning, bool_or(in_ritardo) AS warning_order,"
        "          sum(stock) AS giacenza, sum(d_in) AS impegno_diretto_in_data, sum(a_in) AS altri_impegni_in_data,"
        "          sum(f_in) AS approvigionamenti_in_data, sum(stock + d_in + a_in + f_in) AS impegno_scoperto_in_data,"
        "          sum(d_out) AS impegno_diretto_fuori_data, sum(a_out) AS altri_impegni_fuori_data,"
        "          sum(f_out) AS approvigionamenti_fuori_data,"
        "          sum(stock + d_in + a_in + f_in + d_out + a_out + f_out) AS impegno_scoperto_totale"
        "     FROM quote GROUP BY codice_articolo)"
        "SELECT m.codice_articolo, m.warning, m.warning_order, a.magazzino_destinazione, a.locazione,"
        "       a.descrizione_articolo, p.nome_soggetto AS nome_proprietario_articolo,"
        "       coalesce(f.codice_soggetto, '') AS codice_soggetto, s.nome_soggetto, a.proprietario_articolo,"
        "       c.costo_standard_mp, coalesce(a.codice_unita_misura, '') AS codice_unita_misura, m.giacenza,"
        "       m.impegno_diretto_in_data, m.altri_impegni_in_data, m.approvigionamenti_in_data,"
        "       m.impegno_scoperto_in_data, m.impegno_diretto_fuori_data, m.altri_impegni_fuori_data,"
        "       m.approvigionamenti_fuori_data, m.impegno_scoperto_totale, q.richieste AS richieste_offerta_in_corso,"
        "       false AS dragged, f.codice_soggetto IS NOT NULL AS principale,"
        "       coalesce(f.codice_articolo_fornitore, '') AS codice_articolo_fornitore"
        "  FROM somme m JOIN articoli a ON a.codice_articolo = m.codice_articolo"
        "  LEFT JOIN clienti_fornitori p ON p.codice_soggetto = a.proprietario_articolo"
        "  LEFT JOIN (SELECT DISTINCT ON (codice_articolo) * FROM articoli_x_fornitore WHERE principale"
        "              ORDER BY codice_articolo, codice_soggetto) f ON f.codice_articolo = m.codice_articolo"
        "  LEFT JOIN clienti_fornitori s ON s.codice_soggetto = f.codice_soggetto"
        "  LEFT JOIN (SELECT DISTINCT ON (codice_articolo) * FROM costi_x_articolo"
        "              ORDER BY codice_articolo, revisione_articolo DESC NULLS LAST) c"
        "    ON c.codice_articolo = m.codice_articolo"
        "  LEFT JOIN richieste_offerta_in_corso_per_articolo q ON q.codice_articolo = m.codice_articolo"
        " ORDER BY m.codice_articolo";
    // All on the program's connection, which runs without JIT (its compiling
    // costs these statements more than it saves), the references as well.
    std::vector<double> noi, nudo, acquisti, acquistiNudo, rapportiAcquisti;
    // Row counts for the printed heading. They are taken from measured rounds or after the loop,
    // not from the warm-up.
    int righeNetting = 0, righeArticoli = 0, righeEsploso = 0, righeAcquisti = 0;
    // With the default of 5 this makes six rounds. Round 0 warms the caches and compares the rows
    // value by value, and its times are thrown away.
    for (int i = 0; i < ripetizioni + 1; ++i) {
        // Even rounds start with the program and odd ones with the reference, so neither side
        // keeps the advantage of pages the other has just read, or the cost of row versions the
        // other has just left dead.
        const bool primaIlProgramma = i % 2 == 0;
        // Declared outside the timed lambdas because the program's results are needed after the
        // timing, for the counts and the hashes.
        RowSet articoli, dettaglio;
        QByteArray nettingProgramma, nettingRiferimento;
        int na = 0, nd = 0;
        // Times the three steps as one figure, as the reference does. The order matters:
        // calcolaPerData writes the netting rows of this session, and the list and the detail are
        // then read from them.
        const auto programmaPerData = [&] {
            noi.push_back(cronometra([&] {
                pa::calcolaPerData(db, {}, {});
                // These two choices correspond to articoliNudo, which keeps articles with an open
                // customer line, or an internal-order line not yet planned, whose lowest balance
                // is under their minimum stock. An article with minimum 3 and lowest balance 2 is
                // listed with impegno 2, and as its balance never goes below zero, its
                // primo_impegno is today.
                articoli = pa::articoli(db, pa::Visualizzazione::OrdiniCliente, pa::Copertura::Scoperti);
                // The -1 asks for the partition without revision, the same one that dettaglioNudo
                // filters.
                dettaglio = pa::dettaglio(db, ArticoloBench, -1);
            }));
            // Hashed straight away, because the reference is about to replace the same session's
            // rows in the same table. It stays outside cronometra so that the reading is not
            // counted, and it is done in the warm-up only.
            if (i == 0) nettingProgramma = impronta(db.query(nettingDellaSessione));
        };
        // Rebuilds the same netting rows with plain SQL, then reads the list and the detail from
        // them, just as programmaPerData does.
        const auto riferimentoPerData = [&] {
            // All three use db.handle(), the program's own connection, since the rows are marked
            // with pg_backend_pid() and another connection would not find them. In calcolaNudo the
            // stock row comes first, availability rows add nothing, and within a day supplies come
            // before demands. With a stock of 25, a supply of 5 and a demand of 2 on the same day,
            // the balance runs 25, 30, 28. Change that order and the stored balances no longer
            // match the program's.
            nudo.push_back(eseguiLibpq(db.handle(), calcolaNudo.constData()) +
                           fetchLibpq(db.handle(), QByteArray(articoliNudo), &na) +
                           fetchLibpq(db.handle(), QByteArray(dettaglioNudo), &nd));
            // Taken before anything else writes the session's rows, so it describes the
            // reference's netting alone.
            if (i == 0) nettingRiferimento = impronta(db.query(nettingDellaSessione));
        };
        // The comma operator finishes its left side before starting the right, so the order is
        // fixed. In round 0 the reference runs second and its netting rows are the ones left in
        // the table.
        if (primaIlProgramma) programmaPerData(), riferimentoPerData();
        else riferimentoPerData(), programmaPerData();
        // Kept outside the lambda for the count and hash checks further down.
        RowSet perArticolo;
        int ng = 0;
        // The chosen lines are written first because pac::articoli tells direct demand from other
        // demand by them. Both steps are inside the timing, as the reference works out its own
        // choice within its single statement.
        const auto programmaAcquisti = [&] {
            acquisti.push_back(cronometra([&] {
                pac::Filtri f;
                // The reference writes the same limit as current_date + 60, both for choosing
                // lines and for splitting the sums into before and after the date. A different
                // number of days here has to be changed there as well.
                f.dataLimite = QDate::currentDate().addDays(60);
                pac::scriviRigheScelte(db, true, {}, f.dataLimite);
                perArticolo = pac::articoli(db, f);
            }));
        };
        // Computes the purchase rows without reading the session's netting rows or the stored
        // choice of lines, so it depends on nothing the program has written in the round.
        const auto riferimentoAcquisti = [&] {
            acquistiNudo.push_back(fetchLibpq(db.handle(), acquistiRiferimento, &ng));
        };
        // The same turn as the first pair, so one flag decides who starts for the whole round.
        if (primaIlProgramma) programmaAcquisti(), riferimentoAcquisti();
        else riferimentoAcquisti(), programmaAcquisti();
        // Both last entries belong to this round, whichever side ran first. A ratio per round
        // cancels slow moments of the machine that hit both sides, which a ratio of two medians
        // cannot show.
        rapportiAcquisti.push_back(acquisti.back() / acquistiNudo.back());
        // Checked in each round, and cheaply, by number of rows. An empty detail or an empty
        // purchase list is refused as well, because two empty results would agree without having
        // measured anything.
        if (articoli.rowCount() != na || dettaglio.rowCount() != nd || nd == 0 || perArticolo.rowCount() != ng ||
            ng == 0) {
            std::fprintf(stderr, "righe diverse: articoli %d/%d, dettaglio %d/%d, acquisti %d/%d\n",
                         articoli.rowCount(), na, dettaglio.rowCount(), nd, perArticolo.rowCount(), ng);
            return 1;
        }
        if (i == 0) {   // warm-up, and the rows of each pair compared value by value
            // The lists are read again over the reference's netting rows, the last written.
            const bool uguali = nettingProgramma == nettingRiferimento &&
                                impronta(articoli) == impronta(db.query(articoliNudo)) &&
                                impronta(dettaglio) == impronta(db.query(dettaglioNudo)) &&
                                impronta(perArticolo) == impronta(db.query(SqlDinamico(QString::fromUtf8(acquistiRiferimento))));
            // Equal counts can still hide different values, so the hashes decide. The message says
            // whether the netting itself was equal: if it was, the difference lies in one of the
            // three lists read afterwards.
            if (!uguali) {
                std::fprintf(stderr, "le righe del programma non sono quelle del riferimento (netting %s)\n",
                             nettingProgramma == nettingRiferimento ? "uguale" : "diverso");
                return 1;
            }
            // The comparison above has passed, so only the times and ratios of the warm-up are
            // dropped.
            for (auto* v : {&noi, &nudo, &acquisti, &acquistiNudo, &rapportiAcquisti}) v->clear();
            continue;
        }
        // Counts the rows of whichever side wrote last in this round. The two were found equal in
        // the warm-up, so the figure stands for both.
        righeNetting = db.scalar<int>("SELECT count(*) FROM impegni_e_approvvigionamenti"
                                      " WHERE id_sessione = pg_backend_pid()");
        righeArticoli = articoli.rowCount();
        righeAcquisti = ng;
    }
    // Counted once and outside the timings, while the 1x data is still in place. The TRUNCATE
    // further down would change the answer.
    righeEsploso = db.scalar<int>("SELECT count(*) FROM iea_esploso_ordine_cliente_con_disponibilita()");

    std::printf("Pianificazione approvvigionamenti: %d righe di netting, %d articoli scoperti, %d righe di esploso,"
                " %d articoli acquistati; mediana di %d prove alternate (righe uguali al riferimento: netting,"
                " articoli, dettaglio, acquisti per articolo, md5 dei valori)\n",
                righeNetting, righeArticoli, righeEsploso, righeAcquisti, ripetizioni);
    const TabellaFigure t(40, 34, 11);
    t.intestazione("misurato", "riferimento");
    // Printed with the ratio to the reference, but the stated goal is a time, under 2,000 ms for
    // the three steps together.
    t.riga("Calcola per data + articoli + dettaglio", mediana(noi), "INSERT..SELECT + gruppo e dettaglio",
           mediana(nudo), rapporto(mediana(noi), mediana(nudo), false) + " (obiettivo < 2000 ms)");
    // The spread of the ratios round by round, printed beside the median so that a reader can tell
    // a steady result from one that swings between rounds.
    const auto [minimo, massimo] = std::minmax_element(rapportiAcquisti.begin(), rapportiAcquisti.end());
    char prove[80];
    // Produces text such as ", per prova 0.95-1.08x", which is appended to the goal in the row
    // below. The buffer size is passed on, so a longer text would be cut short.
    std::snprintf(prove, sizeof prove, ", per prova %.2f-%.2fx", *minimo, *massimo);
    // Here the goal has two parts, a ratio to the reference and a time, because the same rows can
    // be had from a single statement.
    t.riga("Calcola acquisti (esploso + somme)", mediana(acquisti), "esplosione, saldo e somme in una",
           mediana(acquistiNudo),
           rapporto(mediana(acquisti), mediana(acquistiNudo), false) + " (obiettivo <= 1.1x e < 4000 ms)" + prove);

    // The article list alone, over the same netting at 1x and at 2x the
    // data: its time must grow with its rows, as a plain statement's does.
    struct Articoli {
        // Median times of the two sides for one data size.
        double programma, riferimento;
        // Articles in the list, equal on both sides, or no Articoli would have been returned.
        int righe;
    };
    // Times only the reading of the list, over the netting rows already in the table for this
    // session. The caller must have run the netting for the current data beforehand. It gives no
    // value when the two lists differ, leaving the message and the exit to the caller.
    const auto misuraArticoli = [&]() -> std::optional<Articoli> {
        std::vector<double> p, r;
        int n = 0;
        RowSet lista;
        // There is no warm-up round here, so each round counts towards the medians.
        for (int i = 0; i < ripetizioni; ++i) {
            const auto programma = [&] {
                // The list is assigned inside the timing but declared outside, so the last one
                // read is still there for the check after the loop.
                p.push_back(cronometra(
                    [&] { lista = pa::articoli(db, pa::Visualizzazione::OrdiniCliente, pa::Copertura::Scoperti); }));
            };
            const auto riferimento = [&] { r.push_back(fetchLibpq(db.handle(), QByteArray(articoliNudo), &n)); };
            // Takes turns in the same way as the main loop, with the program first in even rounds.
            if (i % 2 == 0) programma(), riferimento();
            else riferimento(), programma();
        }
        // Runs after the timings so that hashing does not disturb them. The count is compared
        // first, and only if it agrees is the reference read again for its hash.
        if (lista.rowCount() != n || impronta(lista) != impronta(db.query(articoliNudo))) return std::nullopt;
        return Articoli{mediana(p), mediana(r), n};
    };
    // Reads the netting rows left by the last round of the main loop, so nothing that changes the
    // documents or the session's rows may come between the two.
    const std::optional<Articoli> uno = misuraArticoli();
    // creaDati numbers its rows from 1 again, so the old rows have to go or the codes and ids
    // would repeat. CASCADE also empties the tables that refer to these by foreign key, without
    // which PostgreSQL would refuse the TRUNCATE.
    db.execScript("TRUNCATE articoli, movimenti_magazzino, distinta_base, articoli_x_distinta_base, ordini_clienti,"
                  " ordini_clienti_righe, ordini_fornitori, ordini_fornitori_righe CASCADE");
    // Now 40,000 articles, 300,000 customer-order lines and 100,000 purchase lines. The made
    // articles, their bills of materials and the 5,000 lines to explode stay as they were.
    creaDati(db, 2);
    // The list is read from stored netting rows, so they must be rebuilt from the doubled
    // documents before it is timed again.
    pa::calcolaPerData(db, {}, {});
    const std::optional<Articoli> due = misuraArticoli();
    // Both sizes are judged here together, so a difference found at 1x is reported only after the
    // 2x run.
    if (!uno || !due) {
        std::fprintf(stderr, "l'elenco articoli non ha le righe del riferimento\n");
        return 1;
    }
    std::printf("Elenco articoli di \"Calcola per data\": %d articoli a 1x, %d a 2x dei dati\n", uno->righe,
                due->righe);
    // The reference is the same articoliNudo text at both sizes, so the two rows differ only in
    // the data beneath them.
    t.riga("Elenco articoli, dati 1x", uno->programma, "IN (... UNION ...), dati 1x", uno->riferimento,
           rapporto(uno->programma, uno->riferimento, false) + " (obiettivo <= 1.1x)");
    t.riga("Elenco articoli, dati 2x", due->programma, "IN (... UNION ...), dati 2x", due->riferimento,
           rapporto(due->programma, due->riferimento, false) + " (obiettivo <= 1.1x)");
    char crescita[120];
    // Divides each side's time at 2x by its own at 1x: 30 ms growing to 60 ms prints 2.00x. The
    // reference's growth is shown next to it because doubling the data may not double the time
    // exactly even for a plain statement, and the program should be judged against that.
    std::snprintf(crescita, sizeof crescita, "crescita 2x/1x: programma %.2fx, riferimento %.2fx (obiettivo ~2x)",
                  due->programma / uno->programma, due->riferimento / uno->riferimento);
    std::printf("  %s\n", crescita);
    return 0;
}
