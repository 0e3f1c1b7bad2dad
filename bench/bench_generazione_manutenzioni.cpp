// The generation of maintenance job orders: 500 machines with 5 maintenances
// each (2,500 definitions of two phases: "GIO" 7, "GIO" 30, "MES" 1, "MES" 3,
// "ORE" 8), all generated for 365 days into an empty plan and then
// regenerated, beside the same job-order rows written by plain set-based SQL
// in the same run (one INSERT ... SELECT numbering them, the deletion of
// the previous ones before it for the regeneration); the rows must be the
// program's exactly (EXCEPT both ways). Rounds of both, the program and the
// reference taking turns at going first, each figure the median of its
// rounds.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_generazione_manutenzioni [macchine] [ripetizioni]
#include "BenchComune.h"
#include "maintenance/pianificazione/PianificazioneManutenzioni.h"

using namespace banco;
namespace pm = pianificazioneManutenzioni;

namespace {

void creaManutenzioni(Connection& db, int macchine) {
    db.exec("INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
            " SELECT 'M' || lpad(n::text, 4, '0'), 'Macchina ' || n FROM generate_series(1, :n) n",
            {{"n", macchine}});
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, fittizio)"
            " SELECT 'MAN' || lpad(n::text, 5, '0'), 'Manutenzione ' || n, 'MAN', true"
            " FROM generate_series(1, :n * 5) n",
            {{"n", macchine}});
    db.exec("INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica,"
            " codice_unita_misura, valore)"
            " SELECT 'MAN' || lpad(n::text, 5, '0'), 'M' || lpad(((n - 1) / 5 + 1)::text, 4, '0'),"
            "        (ARRAY['GIO', 'GIO', 'MES', 'MES', 'ORE'])[(n - 1) % 5 + 1], (ARRAY[7, 30, 1, 3, 8])[(n - 1) % 5 + 1]"
            " FROM generate_series(1, :n * 5) n",
            {{"n", macchine}});
    db.exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo)"
            " SELECT n, 'MAN' || lpad(n::text, 5, '0'), 0 FROM generate_series(1, :n * 5) n",
            {{"n", macchine}});
    db.exec("INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, quantita)"
            " SELECT n, f * 10, 'MAN', 30 * f FROM generate_series(1, :n * 5) n, generate_series(1, 2) f",
            {{"n", macchine}});
    db.exec("VACUUM ANALYZE");
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int macchine = argomento(argc, argv, 1, 500);
    DatabaseBench database(QStringLiteral("kva_bench_generazione_manutenzioni"));
    Connection& db = database.db();
    database.creaSchema();
    creaManutenzioni(db, macchine);
    QList<int> distinte;
    for (int i = 1; i <= macchine * 5; ++i) distinte << i;
    const QDate inizio = QDate::currentDate().addDays(1);
    const QDate fine = inizio.addDays(365);
    const QDateTime adesso = QDateTime::currentDateTime();

    const int ripetizioni = argomento(argc, argv, 2, 5);
    // A year's counter holds 99,999 numbers: each run starts it afresh (the
    // regeneration deletes every job order it numbered before).
    const auto azzeraContatore = [&] { db.exec("UPDATE parametri_contatori SET id_commessa = 0"); };
    // An empty plan again, for the next round.
    const auto svuotaPiano = [&] {
        db.execScript("DELETE FROM attivita_x_commessa; DELETE FROM articoli_x_commessa; DELETE FROM commesse;");
        azzeraContatore();
    };
    QStringList errori;
    const auto generaProgramma = [&] { errori += pm::generaCommesse(db, distinte, inizio, fine, adesso); };
    double prima = cronometra(generaProgramma);
    const int righe = db.scalar<int>("SELECT count(*) FROM commesse");
    azzeraContatore();
    double rigenera = cronometra(generaProgramma);
    if (!errori.isEmpty() || db.scalar<int>("SELECT count(*) FROM commesse") != righe) {
        std::fprintf(stderr, "generazione fallita: %s\n", qPrintable(errori.value(0)));
        return 1;
    }
    // The program's rows kept, and its due dates: the reference writes the
    // rows of those dates, so only the writing is compared.
    db.exec("CREATE TEMP TABLE scritte AS SELECT codice_commessa, descrizione_commessa, codice_articolo,"
            " revisione_articolo, data_avvio_previsto, data_chiusura_prevista, quantita_totale FROM commesse");
    db.exec("CREATE TEMP TABLE scadenze AS SELECT d.id_distinta, CAST(c.data_avvio_previsto AS date) AS d"
            " FROM commesse c JOIN distinta_base d ON d.codice_articolo = c.codice_articolo"
            "  AND d.revisione_articolo = c.revisione_articolo");
    db.exec("ANALYZE scadenze");
    svuotaPiano();
    // The rows by plain statements: numbered per year in the order of the
    // maintenances and their dates, the counter moved once per year, the
    // close from the phases' minutes times the linked machines.
    const char* const InserimentoNudo =
        "INSERT INTO commesse (codice_commessa, descrizione_commessa, codice_articolo, revisione_articolo,"
        " data_avvio_previsto, data_chiusura_prevista, quantita_totale)"
        " SELECT CAST(extract(year FROM s.d) * 100000 + coalesce(p.id_commessa, 0)"
        "        + row_number() OVER (PARTITION BY extract(year FROM s.d) ORDER BY s.id_distinta, s.d) AS text),"
        "        'Commessa per ' || b.codice_articolo || ' rev. ' || b.revisione_articolo, b.codice_articolo,"
        "        b.revisione_articolo, s.d + time '08:00', s.d + time '08:00' + f.minuti * m.macchine * interval '1 minute', 1"
        "   FROM scadenze s JOIN distinta_base b ON b.id_distinta = s.id_distinta"
        "   JOIN (SELECT id_distinta, sum(quantita) AS minuti FROM attivita_x_distinta_base GROUP BY 1) f"
        "     ON f.id_distinta = s.id_distinta"
        "   JOIN (SELECT x.codice_articolo, count(*) AS macchine FROM manutenzioni_x_risorse_tecnologiche x"
        "           JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = x.codice_risorsa_tecnologica"
        "          GROUP BY 1) m ON m.codice_articolo = b.codice_articolo"
        "   LEFT JOIN parametri_contatori p ON p.anno = extract(year FROM s.d);"
        "UPDATE parametri_contatori p SET id_commessa = coalesce(p.id_commessa, 0) + n.quante"
        "  FROM (SELECT CAST(extract(year FROM d) AS int4) AS anno, count(*) AS quante FROM scadenze GROUP BY 1) n"
        " WHERE p.anno = n.anno;";
    // The regeneration's deletion by plain statements: the job orders to come
    // without tickets.
    const char* const EliminazioneNuda =
        "CREATE TEMP TABLE via AS SELECT c.codice_commessa FROM commesse c"
        " WHERE c.data_avvio_previsto >= now() AND NOT EXISTS (SELECT 1 FROM bolle_di_lavoro b"
        "  WHERE b.codice_commessa = c.codice_commessa);"
        "DELETE FROM attivita_x_commessa x USING via v WHERE x.codice_commessa = v.codice_commessa;"
        "DELETE FROM articoli_x_commessa x USING via v WHERE x.codice_commessa = v.codice_commessa;"
        "DELETE FROM commesse c USING via v WHERE c.codice_commessa = v.codice_commessa;"
        "DROP TABLE via;";
    const auto nudo = [&](const char* sql) {
        return cronometra([&] {
            PGresult* r = PQexec(db.handle(), sql);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(db.handle()));
            PQclear(r);
        });
    };
    // The rows written against the program's: none apart, both ways.
    const auto diverse = [&] {
        return db.scalar<int>("SELECT count(*) FROM ((SELECT codice_commessa, descrizione_commessa, codice_articolo,"
                              " revisione_articolo, data_avvio_previsto, data_chiusura_prevista, quantita_totale"
                              " FROM commesse EXCEPT ALL SELECT * FROM scritte) UNION ALL (SELECT * FROM scritte"
                              " EXCEPT ALL SELECT codice_commessa, descrizione_commessa, codice_articolo,"
                              " revisione_articolo, data_avvio_previsto, data_chiusura_prevista, quantita_totale"
                              " FROM commesse)) d");
    };
    // The rounds: the first is the program's above; each later one starts
    // from an empty plan, both its program rows and the reference's compared
    // with the first program's.
    std::vector<double> programmaVuoto{prima}, programmaRigenera{rigenera}, nudoVuoto, nudoRigenera;
    int diverseVuoto = 0, diverseRigenera = 0;
    const auto riferimento = [&] {
        nudoVuoto.push_back(nudo(InserimentoNudo));
        diverseVuoto += diverse();
        azzeraContatore();
        nudoRigenera.push_back(nudo((QByteArray(EliminazioneNuda) + InserimentoNudo).constData()));
        diverseRigenera += diverse();
        svuotaPiano();
    };
    const auto programma = [&] {
        programmaVuoto.push_back(cronometra(generaProgramma));
        diverseVuoto += diverse();
        azzeraContatore();
        programmaRigenera.push_back(cronometra(generaProgramma));
        diverseRigenera += diverse();
        svuotaPiano();
    };
    riferimento();
    for (int i = 1; i < ripetizioni; ++i) {
        if (i % 2) programma(), riferimento();
        else riferimento(), programma();
    }
    if (!errori.isEmpty()) {
        std::fprintf(stderr, "generazione fallita: %s\n", qPrintable(errori.value(0)));
        return 1;
    }
    std::printf("Generazione commesse di manutenzione: %d manutenzioni, %d commesse in 365 giorni; mediana di %d"
                " prove alternate\n",
                int(distinte.size()), righe, ripetizioni);
    const TabellaFigure t(36, 30, 11);
    t.intestazione("generazione", "riferimento");
    const double pv = mediana(programmaVuoto), pr = mediana(programmaRigenera), nv = mediana(nudoVuoto),
                 nr = mediana(nudoRigenera);
    t.riga("piano vuoto", pv, "INSERT ... SELECT unico", nv, rapporto(pv, nv, false) + " (obiettivo < 8000 ms)");
    t.riga("rigenerazione", pr, "DELETE + INSERT ... SELECT", nr, rapporto(pr, nr, false) + " (obiettivo < 15000 ms)");
    const bool uguali = diverseVuoto == 0 && diverseRigenera == 0;
    std::printf("  righe uguali: %s (%d e %d righe diverse)\n", uguali ? "si" : "no", diverseVuoto, diverseRigenera);
    return uguali ? 0 : 1;
}
