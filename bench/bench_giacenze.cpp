// The stock questions of the manual movements and of the realignment, and the
// registry "Movimenti Effettuati", in the warehouse data set of 1,000,000
// movements (10,000 articles, 20 warehouses, 5,000 lots, a tenth with a
// phase) plus 2,000 manual headers, each with a transfer written as a pair;
// one article has 2,000 movements. Each figure beside the same question sent
// through bare libpq, measured in the same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_giacenze [movimenti] [ripetizioni]
#include "BenchComune.h"
#include "core/RegistroSpalla.h"
#include "stock/TFormMovimentiInterni.h"
#include "stock/giacenze.h"
#include <functional>

using namespace banco;

namespace {

// The bare statements in main spell this code out as 'ART00001', so changing it here alone would
// set the program's answer beside that of another article and fail the row check.
const QString ArticoloGiacenze = QStringLiteral("ART00001");

// 2,000 manual headers, each with one transfer pair: the first 1,000 of the
// bench article (which already has 100 movements in the data set, so 2,000
// more with these and its lots), the others of other articles. Four warehouses
// in five count as stock; W20 awaits inspection.
void popolaManuali(Connection& db) {
    // Both flags are updates on existing warehouse rows, so popolaMovimenti must have run first.
    // The calculator's bare statement keeps only rows with determina_giacenza, and the one for
    // lots by warehouse leaves out magazzino_attesa_controllo.
    db.exec("UPDATE magazzini SET determina_giacenza = codice_magazzino NOT IN ('W05', 'W10', 'W15', 'W20')");
    db.exec("UPDATE magazzini SET magazzino_attesa_controllo = true WHERE codice_magazzino = 'W20'");
    db.exec("INSERT INTO causali (codice_causale, descrizione_causale, contropartita) VALUES ('TRB', 'Banco', true)");
    // Header n is dated n hours after 2024-01-01, so the last one falls on 2024-03-24 at 08:00.
    db.exec("INSERT INTO movimenti_interni (id_movimento_interno, data_e_ora, movimento_manuale, nome_utente)"
            " SELECT n, timestamp '2024-01-01' + n * interval '1 hour', true, 'utente' || (n % 7)"
            " FROM generate_series(1, 2000) n");
    // The ids above were given explicitly, which does not advance a sequence; after this the next
    // value drawn is 2001 and cannot meet a header already written.
    db.exec("SELECT setval('id_movimento_interno_seq', 2000)");
    // Each n yields two rows of opposite sign in neighbouring warehouses: n = 1 takes 2 pieces out
    // of W02 (s = 0) and puts 2 into W03 (s = 1), so a pair adds nothing to the total stock. From
    // n = 1001 the formula gives ART01002 and onwards, never the bench article.
    db.exec(
        "INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
        " quantita_movimento, id_movimento_interno, riga_documento, id_lotto_materiale)"
        " SELECT CASE WHEN n <= 1000 THEN :articolo ELSE 'ART' || lpad((n % 10000 + 1)::text, 5, '0') END,"
        "        timestamp '2024-01-01' + n * interval '1 hour', 'TRB',"
        "        'W' || lpad(((n + s) % 20 + 1)::text, 2, '0'), CASE WHEN s = 0 THEN -(n % 7 + 1) ELSE n % 7 + 1 END,"
        "        n, 1, CASE WHEN n % 2 = 0 THEN n % 5000 + 1 END"
        " FROM generate_series(1, 2000) n, generate_series(0, 1) s",
        {{"articolo", ArticoloGiacenze}});
    // The ids start after the 5,000 lots of the data set, giving 5001 to 5100. They are created
    // before the update below assigns them.
    db.exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo)"
            " SELECT 5000 + n, :articolo FROM generate_series(1, 100) n",
            {{"articolo", ArticoloGiacenze}});
    // Replaces the lot set by the insert, and fills it where n was odd: header 99 gets lot 5100,
    // header 100 gets 5001, and both rows of a pair share one lot. The IS NOT NULL test matters,
    // because for a movement without a header the sum would be NULL and would wipe out its lot.
    db.exec("UPDATE movimenti_magazzino SET id_lotto_materiale = 5000 + id_movimento_interno % 100 + 1"
            " WHERE codice_articolo = :articolo AND id_movimento_interno IS NOT NULL",
            {{"articolo", ArticoloGiacenze}});
    // The question on the article's lots counts only stock in this warehouse. Among the manual
    // pairs, header 20 brings 7 pieces of lot 5021 into W02, while header 21 takes 1 piece of lot
    // 5022 out, which the "> 0" condition drops.
    db.exec("UPDATE articoli SET magazzino_destinazione = 'W02' WHERE codice_articolo = :articolo",
            {{"articolo", ArticoloGiacenze}});
    // Clears the row versions left by the updates and gives the planner fresh statistics before
    // anything is timed. PostgreSQL refuses VACUUM inside a transaction block, so this cannot move
    // into one.
    db.exec("VACUUM ANALYZE");
}

// One question in its two forms. They must return the same number of rows, since that count is
// what main compares; the values themselves are not checked.
struct Figura {
    const char* nome;
    std::function<int()> programma;   // the program's way; returns the rows
    QByteArray nudo;                  // the same question, bare
};

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int movimenti = argomento(argc, argv, 1, 1000000);
    const int ripetizioni = argomento(argc, argv, 2, 7);
    DatabaseBench database(QStringLiteral("kva_bench_giacenze"));
    Connection& db = database.db();
    database.creaSchema();
    // The order counts: popolaManuali changes warehouses and articles that popolaMovimenti has to
    // create first.
    const double carico = cronometra([&] {
        popolaMovimenti(db, movimenti);
        popolaManuali(db);
    });
    const int righeArticolo = db.scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE codice_articolo = :a",
                                             {{"a", ArticoloGiacenze}});
    // This is 468 hours after 2024-01-01, so of the manual pairs those of headers 1 to 468 are
    // counted, the last one included because the comparison is "<=".
    const QDateTime momento(QDate(2024, 1, 20), QTime(12, 0));

    // The lambdas hold db and momento by reference and run only in the loop below, so both must
    // outlive the array. The joins decide the row counts: the LEFT JOINs keep warehouses and lots
    // without stock, with a NULL quantity, whereas the calculator drops zero sums and the
    // article's lots keep positive sums only. A change to a filter in the program has to be
    // mirrored in the bare text.
    const Figura figure[] = {
        {"calcolatore giacenze",
         [&] { return giacenze::calcolatore(db, ArticoloGiacenze, QVariant()).rowCount(); },
         "SELECT m.codice_magazzino, sum(m.quantita_movimento) FROM movimenti_magazzino m JOIN magazzini g"
         " USING (codice_magazzino) WHERE m.codice_articolo = 'ART00001' AND m.fase IS NULL AND g.determina_giacenza"
         " GROUP BY 1 HAVING sum(m.quantita_movimento) <> 0 ORDER BY 1"},
        {"magazzini alla data",
         [&] { return giacenze::magazziniAllaData(db, ArticoloGiacenze, momento).rowCount(); },
         "SELECT g.codice_magazzino, g.nome_magazzino, s.q FROM magazzini g LEFT JOIN (SELECT codice_magazzino,"
         " sum(quantita_movimento) AS q FROM ONLY movimenti_magazzino WHERE codice_articolo = 'ART00001'"
         " AND fase IS NULL AND data_e_ora <= '2024-01-20 12:00' GROUP BY 1) s USING (codice_magazzino) ORDER BY 1"},
        {"lotti per magazzino",
         [&] { return giacenze::lottiPerMagazzino(db, ArticoloGiacenze, false).rowCount(); },
         "SELECT l.id_lotto_materiale, s.codice_magazzino, s.q FROM lotti_materiale l LEFT JOIN (SELECT"
         " m.id_lotto_materiale, m.codice_magazzino, sum(m.quantita_movimento) AS q FROM ONLY movimenti_magazzino m"
         " JOIN magazzini g USING (codice_magazzino) WHERE m.codice_articolo = 'ART00001'"
         " AND m.id_lotto_materiale IS NOT NULL AND m.fase IS NULL AND NOT g.magazzino_attesa_controllo"
         " GROUP BY 1, 2) s USING (id_lotto_materiale) WHERE l.codice_articolo = 'ART00001' ORDER BY 1 DESC, 2"},
        {"lotti dell'articolo",
         [&] { return giacenze::lottiArticolo(db, ArticoloGiacenze).rowCount(); },
         "SELECT l.id_lotto_materiale::text, s.q FROM lotti_materiale l JOIN (SELECT m.id_lotto_materiale,"
         " sum(m.quantita_movimento) AS q FROM movimenti_magazzino m JOIN articoli a ON a.codice_articolo ="
         " m.codice_articolo AND a.magazzino_destinazione = m.codice_magazzino WHERE m.codice_articolo = 'ART00001'"
         " AND m.id_lotto_materiale IS NOT NULL GROUP BY 1 HAVING sum(m.quantita_movimento) > 0) s"
         " USING (id_lotto_materiale) WHERE l.codice_articolo = 'ART00001' ORDER BY 1"},
    };

    // The 4,000 added are the two rows of each of the 2,000 manual pairs.
    std::printf("Giacenze: %d movimenti, 2.000 testate manuali, articolo con %d movimenti (caricati in %.0f ms),"
                " mediana di %d prove\n",
                movimenti + 4000, righeArticolo, carico, ripetizioni);
    const TabellaFigure tabella(30, 20);
    tabella.intestazione("programma", "riferimento");
    for (const Figura& fig : figure) {
        std::vector<double> tempi, nudi;
        int righe = 0, righeNude = 0;
        // Program and libpq alternate within each round, so both meet the server in a similar
        // state. The extra round fills the caches and is not counted.
        for (int i = 0; i < ripetizioni + 1; ++i) {
            const double tempo = cronometra([&] { righe = fig.programma(); });
            const double nudo = fetchLibpq(db.handle(), fig.nudo, &righeNude);
            if (i == 0) continue;   // warm-up
            tempi.push_back(tempo);
            nudi.push_back(nudo);
        }
        // Compares the counts of the last round. A difference ends the program with 1 before this
        // figure is printed, as times for different answers mean nothing.
        if (righe != righeNude) {
            std::fprintf(stderr, "%s: righe diverse, programma %d, libpq %d\n", fig.nome, righe, righeNude);
            return 1;
        }
        const double t = mediana(tempi), n = mediana(nudi);
        char nota[120];
        // The 50 ms goal is only text in the note: exceeding it changes neither the flow nor the
        // exit code.
        std::snprintf(nota, sizeof nota, "%d righe, %s, obiettivo < 50 ms", righe, rapporto(t, n, false).c_str());
        tabella.riga(fig.nome, t, "stessa domanda", n, nota);
    }

    // The registry as the window opens it, against its own statement and a bare one.
    TFormMovimentiInterni finestra;
    finestra.resize(1400, 900);
    finestra.show();
    // Handles the events that showing the window has queued, so that they do not fall into the
    // first registry timing.
    QCoreApplication::processEvents();
    TFrameRegistroSpalla* registro = finestra.FrameRegistroSpallaPrincipale;
    // Grouping by header and cause folds the two rows of a pair, which share 'TRB', into one:
    // 4,000 manual movements become 2,000 rows.
    const QByteArray sqlNudo = "SELECT id_movimento_interno, i.data_e_ora, nome_utente, codice_causale"
                               " FROM movimenti_interni i JOIN movimenti_magazzino USING (id_movimento_interno)"
                               " WHERE movimento_manuale GROUP BY 1, 2, 3, 4 ORDER BY 1 DESC";
    // The page size is read from the registry itself, so the bare first page asks for as many rows
    // as the window does.
    const QByteArray pagina = " LIMIT " + QByteArray::number(registro->ParametriCaricamento().pagina);
    std::vector<double> prime, tutte, stessa, nudoPagina, nudoTutto;
    int righe = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        const Misura m = apriRegistro(registro);
        // With a blank in place of the LIMIT macro the registry's own statement expands without a
        // row limit, which makes it comparable with the complete load rather than with the first
        // page.
        TzMacroQuery intera = registro->MacroQuery();
        intera.MacroByName("LIMIT").setValore(" ");
        const double s = fetchLibpq(db.handle(), registroSpalla::espansione(intera));
        int righeNude = 0;
        const double nt = fetchLibpq(db.handle(), sqlNudo, &righeNude);
        const double np = fetchLibpq(db.handle(), sqlNudo + pagina);
        // Unlike the figures above, the registry is checked in every round, the warm-up included.
        if (m.righe != righeNude) {
            std::fprintf(stderr, "registro: righe diverse, %d contro %d\n", m.righe, righeNude);
            return 1;
        }
        if (i == 0) continue;
        righe = m.righe;
        prime.push_back(m.prime);
        tutte.push_back(m.tutte);
        stessa.push_back(s);
        nudoPagina.push_back(np);
        nudoTutto.push_back(nt);
    }
    std::printf("Registro \"Movimenti Effettuati\": %d righe\n", righe);
    const double t = mediana(tutte), n = mediana(nudoTutto);
    tabella.riga("prime righe mostrate", mediana(prime), "prima pagina nuda", mediana(nudoPagina),
                 ObiettivoPrimeRighe);
    // The same load is set against two references: the program's statement through libpq shows
    // what the window adds, the bare statement shows what the program's SQL adds as well.
    tabella.riga("caricamento completo", t, "stessa istruzione", mediana(stessa), rapporto(t, mediana(stessa)));
    tabella.riga("caricamento completo", t, "istruzione nuda", n, rapporto(t, n));
    return 0;
}
