// The generation of maintenance job orders: 500 machines with 5 maintenances
// each (2,500 definitions of two phases: "GIO" 7, "GIO" 30, "MES" 1, "MES" 3,
// "ORE" 8), all generated for 365 days into an empty plan and then
// regenerated, beside the same job-order rows written by bare SQL (one
// INSERT ... SELECT per maintenance, get_next_id inside) in the same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_generazione_manutenzioni [macchine]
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

    QStringList errori;
    const double prima = cronometra([&] { errori = pm::generaCommesse(db, distinte, inizio, fine, adesso); });
    const int righe = db.scalar<int>("SELECT count(*) FROM commesse");
    // A year's counter holds 99,999 numbers: each run starts it afresh (the
    // regeneration deletes every job order it numbered before).
    const auto azzeraContatore = [&] { db.exec("UPDATE parametri_contatori SET id_commessa = 0"); };
    azzeraContatore();
    const double rigenera = cronometra([&] { errori += pm::generaCommesse(db, distinte, inizio, fine, adesso); });
    if (!errori.isEmpty() || db.scalar<int>("SELECT count(*) FROM commesse") != righe) {
        std::fprintf(stderr, "generazione fallita: %s\n", qPrintable(errori.value(0)));
        return 1;
    }
    // The same rows, by bare statements: the dates are those the generation
    // wrote, so only the writing is compared.
    const RowSet date = db.query("SELECT d.id_distinta, array_agg(CAST(c.data_avvio_previsto AS date)"
                                 "        ORDER BY c.data_avvio_previsto) AS date"
                                 "  FROM commesse c JOIN distinta_base d ON d.codice_articolo = c.codice_articolo"
                                 " GROUP BY 1 ORDER BY 1");
    db.exec("DELETE FROM commesse");
    azzeraContatore();
    const double nudo = cronometra([&] {
        for (int i = 0; i < date.rowCount(); ++i) {
            const char* sql =
                "INSERT INTO commesse (codice_commessa, descrizione_commessa, codice_articolo, revisione_articolo,"
                " data_avvio_previsto, data_chiusura_prevista, quantita_totale)"
                " SELECT CAST(get_next_id('id_commessa', CAST(extract(year FROM u.d) AS int4)) AS text),"
                " 'Commessa per ' || b.codice_articolo || ' rev. 0', b.codice_articolo, 0, u.d + time '08:00',"
                " u.d + time '09:30', 1 FROM distinta_base b, unnest(CAST($1 AS date[])) u(d)"
                " WHERE b.id_distinta = CAST($2 AS int)";
            const QByteArray elenco = date.at(i, "date").asString().toUtf8();
            const QByteArray id = QByteArray::number(date.at(i, "id_distinta").asInteger());
            const char* valori[2] = {elenco.constData(), id.constData()};
            PGresult* r = PQexecParams(db.handle(), sql, 2, nullptr, valori, nullptr, nullptr, 0);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) std::fprintf(stderr, "inserimento nudo fallito\n");
        }
    });

    std::printf("Generazione commesse di manutenzione: %d manutenzioni, %d commesse in 365 giorni\n",
                int(distinte.size()), righe);
    const TabellaFigure t(36, 30, 11);
    t.intestazione("generazione", "riferimento");
    t.riga("piano vuoto", prima, "INSERT ... SELECT nudi", nudo,
           rapporto(prima, nudo, false) + " (obiettivo <= 3x)");
    t.riga("rigenerazione", rigenera, "INSERT ... SELECT nudi", nudo,
           rapporto(rigenera, nudo, false) + " (obiettivo <= 3x)");
    return 0;
}
