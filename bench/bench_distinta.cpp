// The bill-of-materials editor on a BOM of 250 phases × 20 components (5,000
// component rows, three attributes each, an alternative on one component in
// ten): CaricaDistinta (the tree's rows read, then the frame's whole load)
// beside a bare libpq fetch of the same tree statement, and the article save
// (SalvaDistinta inside a unit of work) beside bare inserts of the same rows,
// measured in the same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_distinta [fasi] [componenti per fase] [ripetizioni]
#include "BenchComune.h"
#include "production/TFrameDistintaBase.h"
#include "production/distinta.h"

using namespace banco;

namespace {

constexpr int IdBench = 900;

void popolaDistinta(Connection& db, int fasi, int componenti) {
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            " SELECT 'C' || lpad(n::text, 5, '0'), 'Componente ' || n, 'MP', 'PZ'"
            " FROM generate_series(1, :n) n",
            {{"n", componenti * 2}});
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            " VALUES ('BENCH', 'Assieme del banco', 'SL', 'PZ')");
    db.exec("INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura, magazzino_di_riferimento)"
            " SELECT 'A' || n, 'Attività ' || n, CASE WHEN n % 2 = 0 THEN 'ORE' ELSE 'MIN' END, 'AI00'"
            " FROM generate_series(1, 20) n");
    db.exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (:id, 'BENCH', 0)",
            {{"id", IdBench}});
    db.exec("INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita,"
            " tempo_di_setup)"
            " SELECT :id, n * 10, 'A' || (n % 20 + 1), 'AI00', 60 + n % 7, 30 FROM generate_series(1, :fasi) n",
            {{"id", IdBench}, {"fasi", fasi}});
    db.exec("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita,"
            " id_sequenza_articolo, note)"
            " SELECT :id, f * 10, 'C' || lpad(((f * 7 + c) % (:c * 2) + 1)::text, 5, '0'), -1, c % 5 + 1, 1,"
            "        'Nota ' || c"
            " FROM generate_series(1, :fasi) f, generate_series(1, :c) c",
            {{"id", IdBench}, {"fasi", fasi}, {"c", componenti}});
    db.exec("INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo)"
            " VALUES ('L', 'Lunghezza'), ('D', 'Diametro'), ('SP', 'Spessore')");
    db.exec("INSERT INTO attributi_articoli_distinta_base (codice_attributo, id_sequenza_attributo_distinta)"
            " VALUES ('L', 1), ('D', 2), ('SP', 3)");
    db.exec("INSERT INTO attributi_articoli_distinta_base_valori (id_distinta, fase, codice_articolo,"
            " revisione_articolo, id_sequenza_articolo, codice_attributo, valore_attributo)"
            " SELECT c.id_distinta, c.fase, c.codice_articolo, -1, 1, a.codice_attributo, (c.fase % 13)::text"
            " FROM articoli_x_distinta_base c CROSS JOIN attributi_articoli_distinta_base a"
            " WHERE c.id_distinta = :id",
            {{"id", IdBench}});
    db.exec(
        "INSERT INTO articoli_x_distinta_base_alternativi (id_distinta, fase, codice_articolo, revisione_articolo,"
        " codice_articolo_alternativo, revisione_articolo_alternativo, quantita_articolo_alternativo)"
        " SELECT DISTINCT ON (c.fase, c.codice_articolo) c.id_distinta, c.fase, c.codice_articolo, -1,"
        "        'C00001', -1, 1"
        " FROM articoli_x_distinta_base c WHERE c.id_distinta = :id AND c.quantita = 1 AND c.codice_articolo <> "
        "'C00001'",
        {{"id", IdBench}});
    db.exec("VACUUM ANALYZE");
}

// The tree statement through bare libpq, its values bound as text.
double fetchAlbero(PGconn* conn, const QStringList& attributi, int* righe) {
    const SqlPreparato p = preparaSql(distinta::testoAlbero(distinta::DistintaArticolo, attributi));
    std::vector<QByteArray> testi;
    for (const QString& nome : p.nomi) {
        if (nome == "chiave") testi.push_back(QByteArray::number(IdBench));
        else if (nome == "esploso") testi.push_back("f");
        else testi.push_back(attributi.value(nome.mid(3).toInt()).toUtf8());
    }
    std::vector<const char*> valori;
    for (const QByteArray& t : testi) valori.push_back(t.constData());
    const QByteArray sql = p.testo.toUtf8();
    QElapsedTimer t;
    t.start();
    PGresult* r = PQexecParams(conn, sql.constData(), int(valori.size()), nullptr, valori.data(), nullptr, nullptr, 0);
    *righe = leggiTutto(conn, r);
    return ms(t);
}

void esegui(PGconn* conn, const QByteArray& sql) {
    PGresult* r = PQexec(conn, sql.constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    PQclear(r);
}

// The bare save: the BOM's rows deleted and the same rows inserted again, one
// multi-row INSERT per table, in a transaction rolled back at the end.
double inserimentiNudi(PGconn* conn, const QByteArray& fasi, const QByteArray& componenti, const QByteArray& valori) {
    esegui(conn, "BEGIN");
    QElapsedTimer t;
    t.start();
    const QByteArray id = QByteArray::number(IdBench);
    esegui(conn, "DELETE FROM attributi_articoli_distinta_base_valori WHERE id_distinta = " + id);
    esegui(conn, "DELETE FROM articoli_x_distinta_base WHERE id_distinta = " + id);
    esegui(conn, "DELETE FROM attivita_x_distinta_base WHERE id_distinta = " + id);
    esegui(conn, fasi);
    esegui(conn, componenti);
    esegui(conn, valori);
    const double tempo = ms(t);
    esegui(conn, "ROLLBACK");
    return tempo;
}

// The INSERT statements of the bare save, made from the rows as stored.
void statementiNudi(Connection& db, QByteArray& fasi, QByteArray& componenti, QByteArray& valori) {
    fasi = db.scalar<QString>(
                 "SELECT 'INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino,"
                 " quantita, tempo_di_setup, percentuale_uomo) VALUES ' || string_agg(format('(%s,%s,%L,%L,%s,%s,%s)',"
                 " id_distinta, fase, codice_attivita, codice_magazzino, quantita, tempo_di_setup, percentuale_uomo),"
                 " ',') FROM attivita_x_distinta_base WHERE id_distinta = :id",
                 {{"id", IdBench}})
               .toUtf8();
    componenti = db.scalar<QString>(
                       "SELECT 'INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo,"
                       " revisione_articolo, quantita, id_sequenza_articolo, note) VALUES ' ||"
                       " string_agg(format('(%s,%s,%L,%s,%s,%s,%L)', id_distinta, fase, codice_articolo,"
                       " revisione_articolo, quantita, id_sequenza_articolo, note), ',')"
                       " FROM articoli_x_distinta_base WHERE id_distinta = :id",
                       {{"id", IdBench}})
                     .toUtf8();
    valori = db.scalar<QString>(
                   "SELECT 'INSERT INTO attributi_articoli_distinta_base_valori (id_distinta, fase, codice_articolo,"
                   " revisione_articolo, id_sequenza_articolo, codice_attributo, valore_attributo) VALUES ' ||"
                   " string_agg(format('(%s,%s,%L,%s,%s,%L,%L)', id_distinta, fase, codice_articolo,"
                   " revisione_articolo, id_sequenza_articolo, codice_attributo, valore_attributo), ',')"
                   " FROM attributi_articoli_distinta_base_valori WHERE id_distinta = :id",
                   {{"id", IdBench}})
                 .toUtf8();
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int fasi = argomento(argc, argv, 1, 250);
    const int componenti = argomento(argc, argv, 2, 20);
    const int ripetizioni = argomento(argc, argv, 3, 5);
    DatabaseBench database(QStringLiteral("kva_bench_distinta"));
    Connection& db = database.db();
    database.creaSchema();
    const double carico = cronometra([&] { popolaDistinta(db, fasi, componenti); });

    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=kva_bench_distinta")
                                    .arg(qEnvironmentVariable("PGHOST", "localhost"))
                                    .arg(qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT")
                                                                                : 5432)
                                    .arg(qEnvironmentVariable("PGUSER", "postgres"), qEnvironmentVariable("PGPASSWORD"))
                                    .toUtf8();
    PGconn* conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        return 1;
    }
    const QStringList attributi{"L", "D", "SP"};
    QByteArray sqlFasi, sqlComponenti, sqlValori;
    statementiNudi(db, sqlFasi, sqlComponenti, sqlValori);

    TFrameDistintaBase frame;
    frame.resize(1400, 900);
    frame.show();
    frame.ImpostaDistinta(0, "BENCH", 0);
    std::vector<double> nudo, righe, carica, salva, inserti;
    int quante = 0;
    for (int i = 0; i < ripetizioni; ++i) {
        nudo.push_back(fetchAlbero(conn, attributi, &quante));
        righe.push_back(
            cronometra([&] { distinta::caricaAlbero(db, distinta::DistintaArticolo, IdBench, false, attributi); }));
        carica.push_back(cronometra([&] {
            frame.CaricaDistinta("BENCH", 0, false);
            QCoreApplication::processEvents();
        }));
        inserti.push_back(inserimentiNudi(conn, sqlFasi, sqlComponenti, sqlValori));
        frame.SetDistintaModificata(true);
        salva.push_back(cronometra([&] {
            UnitOfWork uow(db);
            frame.SalvaDistinta();
            uow.rollback();
        }));
    }
    PQfinish(conn);

    std::printf("bench_distinta: %d fasi x %d componenti (%d righe dell'albero), dati in %.0f ms, mediana di %d\n",
                fasi, componenti, quante, carico, ripetizioni);
    TabellaFigure t(36, 28);
    t.intestazione("programma", "riferimento");
    t.riga("CaricaDistinta: righe lette", mediana(righe), "fetch dell'albero", mediana(nudo),
           rapporto(mediana(righe), mediana(nudo)));
    t.riga("CaricaDistinta: albero mostrato", mediana(carica), "fetch dell'albero", mediana(nudo),
           rapporto(mediana(carica), mediana(nudo)));
    char nota[80];
    std::snprintf(nota, sizeof nota, "rapporto %.2fx (obiettivo <= 3x)",
                  mediana(inserti) > 0 ? mediana(salva) / mediana(inserti) : 0.0);
    t.riga("SalvaDistinta (articolo)", mediana(salva), "insert delle stesse righe", mediana(inserti), nota);
    return 0;
}
