// The side registry over 100,000 rows x 12 columns: the time until the first
// rows are shown and the time until every row is in, beside a bare libpq
// fetch of the same statements measured in the same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_registro [righe] [ripetizioni]
#include "BenchComune.h"

using namespace banco;

// Builds the table, sets up one registry on it and reopens that registry in each pass, next to the
// two bare fetches. Returns 1 if the registry shows nothing or its row count differs from libpq's.
int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int righe = argomento(argc, argv, 1, 100000);
    const int ripetizioni = argomento(argc, argv, 2, 5);
    DatabaseBench database(QStringLiteral("kva_bench_registro"));
    Connection& db = database.db();
    // The table stands alone, so the application's schema is not created. The primary key also
    // gives an index in the order of codice, which the page fetch can use to stop early.
    db.execScript(
        "CREATE TABLE registro_bench ("
        "  codice text PRIMARY KEY, descrizione text, categoria text, quantita numeric(12,3),"
        "  prezzo numeric(12,4), data_inserimento date, attivo boolean, fornitore text,"
        "  note text, peso numeric(10,3), progressivo integer, ultima_modifica timestamp);");
    // Row 38 becomes 0000038, CAT1, quantity 57, price 0.475, date 2020-02-08, active. Padding to
    // seven digits makes text order equal numeric order up to 9,999,999 rows; beyond that lpad
    // cuts the number and the keys collide.
    db.exec(
        "INSERT INTO registro_bench SELECT lpad(n::text, 7, '0'), 'Articolo di prova numero ' || n,"
        " 'CAT' || (n % 37), (n % 1000) * 1.5, n * 0.0125, date '2020-01-01' + (n % 1500), n % 3 <> 0,"
        " 'F' || (n % 211), md5(n::text), (n % 97) * 0.25, n, timestamp '2024-01-01' + n * interval '1 minute'"
        " FROM generate_series(1, :righe) n",
        {{"righe", righe}});
    db.exec("ANALYZE registro_bench");

    QWidget finestra;
    finestra.setObjectName("BenchRegistro");
    finestra.resize(900, 700);
    // Not deleted here, as the window passed as parent owns it.
    auto* registro = new TFrameRegistroSpalla(&finestra, "frameRegistroBench");
    registro->resize(900, 700);
    registro->Inizializza(false);
    // The same twelve columns appear here, in campi and in sqlTutto; change the three together, or
    // the registry and the bare fetch carry different data.
    registro->ImpostaCampi("codice, descrizione, categoria, quantita, prezzo, data_inserimento, attivo,"
                           " fornitore, note, peso, progressivo, ultima_modifica");
    registro->ImpostaTabella("registro_bench");
    const char* campi[] = {"codice", "descrizione", "categoria", "quantita", "prezzo", "data_inserimento",
                           "attivo", "fornitore", "note", "peso", "progressivo", "ultima_modifica"};
    // The QString makes this a comparison of text; two const char* would compare addresses.
    for (const char* c : campi) registro->AggiungiColonna(c, c, QString(c) == "codice", true, 80);
    registro->AggiungiFiltro("codice,descrizione", "Codice o Descrizione");
    registro->ImpostaOrdinamento("codice");
    finestra.show();
    QCoreApplication::processEvents();

    // The same statements the registry runs, without parameters.
    const QByteArray sqlTutto =
        "SELECT codice, descrizione, categoria, quantita, prezzo, data_inserimento, attivo, fornitore, note, peso,"
        " progressivo, ultima_modifica FROM registro_bench WHERE (0=0) AND (0=0) AND (0=0) ORDER BY codice";
    // The page size comes from the registry's own settings, so the bare fetch keeps to the same
    // number of rows if they change.
    const QByteArray sqlPagina = sqlTutto + " LIMIT " + QByteArray::number(registro->ParametriCaricamento().pagina);

    std::vector<double> primeRighe, completo, libpqPagina, libpqTutto;
    int righeLette = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        // The registry and both fetches run in the same pass, so a slow moment of the server tends
        // to touch both sides.
        const Misura m = apriRegistro(registro);
        const double bareTutto = fetchLibpq(db.handle(), sqlTutto, &righeLette);
        const double barePagina = fetchLibpq(db.handle(), sqlPagina);
        // Skips the check as well as the figures, so a mismatch is reported from the second pass
        // on.
        if (i == 0) continue;   // warm-up
        if (m.mostrate <= 0 || m.righe != righeLette) {
            std::fprintf(stderr, "righe diverse: registro %d, libpq %d\n", m.righe, righeLette);
            return 1;
        }
        primeRighe.push_back(m.prime);
        completo.push_back(m.tutte);
        libpqPagina.push_back(barePagina);
        libpqTutto.push_back(bareTutto);
    }

    const double p = mediana(primeRighe), c = mediana(completo), lp = mediana(libpqPagina), lt = mediana(libpqTutto);
    std::printf("Registro laterale: %d righe x 12 colonne, mediana di %d prove\n", righeLette, ripetizioni);
    const TabellaFigure tabella(28, 24);
    tabella.intestazione("registro", "riferimento");
    // First rows are set against the LIMIT fetch and a fixed target, the full load against the
    // full fetch as a ratio.
    tabella.riga("prime righe mostrate", p, "fetch prima pagina", lp, ObiettivoPrimeRighe);
    tabella.riga("caricamento completo", c, "fetch completo", lt, rapporto(c, lt));
    return 0;
}
