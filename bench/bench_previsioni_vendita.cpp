// The open-order pivot of one customer-year: 100,000 open lines over 2,000
// articles (a fifth of them planned), beside 50,000 lines of other customers
// and years. The week pivot's first rows shown by "Elabora Dati", the whole
// pivot shown, and the rules' read alone, each beside the bare grouped
// statement fetched with libpq in the same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_previsioni_vendita [ripetizioni]
#include "BenchComune.h"
#include "core/grid/KvaGriglia.h"
#include "planning/ordini/TFormPianificazionePrevisioniVendita.h"
#include "planning/ordini/pianificazioneOrdini.h"
#include "shared_units/KvaDate.h"
#include <QComboBox>
#include <QPushButton>

using namespace banco;
namespace po = pianificazioneOrdini;

namespace {

// Fills the tables the pivot reads, masters before the rows that refer to them. The formulas below
// are deterministic, so two runs in the same year load the same orders, apart from data_ordine.
void creaOrdini(Connection& db, int anno) {
    db.exec("INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente)"
            " VALUES ('CL', 'Cliente', true), ('ALTRO', 'Altro', true)");
    // The conflict clause lets the call pass when the year already has its row.
    db.exec("INSERT INTO parametri_contatori (anno) VALUES (:anno) ON CONFLICT DO NOTHING", {{"anno", anno}});
    // Codes run from ART00001 to ART02000. The order lines rebuild them with the same prefix and
    // five-digit padding, and the pivot joins on the code, so both formulas must change together.
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            " SELECT 'ART' || lpad(n::text, 5, '0'), 'Articolo ' || n, 'SL', 'PZ' FROM generate_series(1, 2000) n");
    // Orders 1 to 10000 belong to CL and the rest to ALTRO. The same 10000 limit decides state and
    // date of the lines below, so it must stay equal in both statements.
    db.exec("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, data_ordine)"
            " SELECT n, CASE WHEN n <= 10000 THEN 'CL' ELSE 'ALTRO' END, now() FROM generate_series(1, 15000) n");
    // 10 lines per order: the customer's 100,000 spread over the ISO year,
    // the others' 50,000 over three years.
    db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            " revisione_articolo, quantita, stato_riga, data_consegna_prevista)"
            " SELECT o, r, r, 'ART' || lpad(((o * 7 + r * 13) % 2000 + 1)::text, 5, '0'), (o + r) % 2, r % 9 + 1,"
            " CASE WHEN o <= 10000 THEN 0 ELSE (o + r) % 3 END,"
            " CASE WHEN o <= 10000 THEN CAST(:lunedi AS date) + (o * 3 + r) % 364"
            "   ELSE CAST(:lunedi AS date) - 365 + (o + r) % 1095 END"
            " FROM generate_series(1, 15000) o, generate_series(1, 10) r",
            {{"lunedi", KvaDate::LunediSettimana(anno, 1)}});
    db.exec("INSERT INTO legami_pianificazione (id_ppp, id_ordine_cliente, numero_riga)"
            " SELECT o * 10 + r, o, r FROM generate_series(1, 15000) o, generate_series(1, 10) r"
            " WHERE (o + r) % 5 = 0");
    // Gives the planner fresh statistics after the bulk load. PostgreSQL refuses VACUUM inside a
    // transaction block, so no transaction may be open on db here.
    db.exec("VACUUM ANALYZE");
}

}  // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform when QApplication is constructed, so this has to come first.
    senzaSchermo();
    QApplication app(argc, argv);
    const int ripetizioni = argomento(argc, argv, 1, 5);
    DatabaseBench database(QStringLiteral("kva_bench_previsioni_vendita"));
    Connection& db = database.db();
    database.creaSchema();
    // One year drives the data, the window's filter and the bare statement; if they differed, the
    // readings would cover different rows.
    const int anno = QDate::currentDate().year();
    creaOrdini(db, anno);

    // The grouped statement of the week pivot with its values written in.
    const QByteArray nudo =
        "WITH legami AS (SELECT DISTINCT ON (id_ordine_cliente, numero_riga) id_ordine_cliente, numero_riga,"
        "   id_ppp IS NOT NULL AS pianificato FROM legami_pianificazione WHERE id_ordine_cliente IS NOT NULL"
        "   ORDER BY id_ordine_cliente, numero_riga)"
        " SELECT r.codice_articolo, r.revisione_articolo, a.descrizione_articolo,"
        "   CAST(extract(week FROM r.data_consegna_prevista) AS integer) AS periodo,"
        "   coalesce(sum(r.quantita), 0) AS quantita,"
        "   coalesce(sum(r.quantita) FILTER (WHERE l.pianificato), 0) AS pianificata"
        " FROM ordini_clienti_righe r JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        " JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " LEFT JOIN legami l ON l.id_ordine_cliente = r.id_ordine_cliente AND l.numero_riga = r.rif_riga"
        " WHERE r.stato_riga = 0 AND o.codice_soggetto = 'CL' AND r.data_consegna_prevista BETWEEN '" +
        KvaDate::LunediSettimana(anno, 1).toString(Qt::ISODate).toLatin1() + "' AND '" +
        KvaDate::DomenicaSettimana(anno, KvaDate::SettimaneAnno(anno)).toString(Qt::ISODate).toLatin1() +
        "' GROUP BY r.codice_articolo, r.revisione_articolo, a.descrizione_articolo, 4"
        " ORDER BY r.codice_articolo, r.revisione_articolo, 4";

    // Declared after the database, so it is destroyed before it.
    TFormPianificazionePrevisioniVendita finestra;
    finestra.show();
    finestra.editAnno->setCurrentText(QString::number(anno));
    finestra.editCodiceCliente->setCurrentText("CL");
    finestra.editTipoPeriodo->setCurrentText("SETTIMANE");
    // Handles the pending show and layout events now, so that they don't fall into the first
    // measure.
    QCoreApplication::processEvents();

    std::vector<double> prime, primaLettura, mostrato, letto, nudi;
    int righePivot = 0, righeNude = 0, righePrime = 0;
    // One pass more than asked: with 5 repetitions it runs 6 times and keeps 5 figures.
    for (int i = 0; i < ripetizioni + 1; ++i) {
        // repaint() draws at once instead of queueing an event, so the time includes painting the
        // rows.
        prime.push_back(cronometra([&] {
            finestra.btnElaboraDati->click();
            finestra.gridSettimane->vista()->viewport()->repaint();
        }));
        // Read before CompletaCaricamento runs further down, so it counts the rows present after
        // the click alone.
        righePrime = finestra.PivotSettimane().rowCount();
        RowSet pagina;
        primaLettura.push_back(cronometra([&] {
            pagina = po::LeggiPivot(db, po::TipoPeriodo::Settimane, anno, "CL", po::ArticoliPrimaPagina);
        }));
        // Starts again from the click, so this time includes the first rows as well as the rest.
        mostrato.push_back(cronometra([&] {
            finestra.btnElaboraDati->click();
            finestra.CompletaCaricamento();
            finestra.gridSettimane->vista()->viewport()->repaint();
        }));
        // Declared outside the timed lambda, so that the row count can be checked afterwards and
        // freeing the rows is not timed.
        RowSet p;
        letto.push_back(cronometra([&] { p = po::LeggiPivot(db, po::TipoPeriodo::Settimane, anno, "CL"); }));
        nudi.push_back(fetchLibpq(db.handle(), nudo, &righeNude));
        righePivot = finestra.PivotSettimane().rowCount();
        // The window and the direct read must agree and hold rows, or the times would compare
        // different work. righeNude is left out because the bare statement returns one row per
        // article, revision and week, not one per pivot row.
        if (righePivot != p.rowCount() || righePivot == 0) {
            std::fprintf(stderr, "righe diverse: %d/%d\n", righePivot, p.rowCount());
            return 1;
        }
        // Cleared at the end of the pass, so the check above covers the warm-up too.
        if (i == 0)   // warm-up
            for (auto* v : {&prime, &primaLettura, &mostrato, &letto, &nudi}) v->clear();
    }

    std::printf("Pivot settimane %d: 100000 righe aperte del cliente, %d righe del pivot (%d raggruppate);"
                " mediana di %d prove\n",
                anno, righePivot, righeNude, ripetizioni);
    const TabellaFigure t(36, 30, 11);
    t.intestazione("lettura", "riferimento");
    char primeRighe[64];
    std::snprintf(primeRighe, sizeof primeRighe, "Elabora Dati: prime %d righe", righePrime);
    // The four rows share one reference, the median of the whole grouped statement. The first two
    // read just a part of the pivot, so they show a fixed target or nothing in place of a ratio.
    t.riga(primeRighe, mediana(prime), "SQL raggruppata nuda", mediana(nudi), ObiettivoPrimeRighe);
    t.riga("lettura della prima pagina", mediana(primaLettura), "SQL raggruppata nuda", mediana(nudi), "");
    t.riga("Elabora Dati: pivot intero mostrato", mediana(mostrato), "SQL raggruppata nuda", mediana(nudi),
           rapporto(mediana(mostrato), mediana(nudi)));
    t.riga("lettura e distribuzione in memoria", mediana(letto), "SQL raggruppata nuda", mediana(nudi),
           rapporto(mediana(letto), mediana(nudi), false));
    return 0;
}
