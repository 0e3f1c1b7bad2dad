#pragma once
// What the benchmark programs share: the server they are pointed at, a
// database of their own for the run, the timing, the bare libpq reading they
// are compared with and the table that prints both side by side.
// Header only: CMake makes a program of every .cpp in this folder.
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Amministrazione.h"
#include "db/Connection.h"
#include "db/Migrazioni.h"
#include "db/Params.h"
#include "db/TzMacroQuery.h"
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <string>
#include <vector>

namespace banco {

// Windows are drawn off screen unless the caller chose a platform; to be
// called before the QApplication is made.
inline void senzaSchermo() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The number in argv[indice], or `predefinito` when it is not given.
inline int argomento(int argc, char** argv, int indice, int predefinito) {
    return argc > indice ? std::atoi(argv[indice]) : predefinito;
}

// The server from PGHOST, PGPORT, PGUSER, PGPASSWORD, as scripts/bench.sh
// exports them for its throw-away cluster.
inline ParametriConnessione parametri(const QString& database) {
    ParametriConnessione p;
    p.host = qEnvironmentVariable("PGHOST", "localhost");
    p.porta = qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    p.utente = qEnvironmentVariable("PGUSER", "postgres");
    p.password = qEnvironmentVariable("PGPASSWORD");
    p.database = database;
    return p;
}

inline double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// How long `f` took, in milliseconds.
template <class F>
double cronometra(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return ms(t);
}

// The reference of the report benchmarks: `n` lines of text (`riga(i)`)
// drawn bare with QPainter on an A4 QPdfWriter, 5 mm apart; milliseconds.
inline double righeNudePdf(int n, const std::function<QString(int)>& riga, const QString& file, double punti) {
    return cronometra([&] {
        QPdfWriter pdf(file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&pdf);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(punti);
        p.setFont(f);
        const double perMm = pdf.logicalDpiY() / 25.4;
        double y = 10;
        for (int r = 0; r < n; ++r) {
            if (y > 270) {
                pdf.newPage();
                y = 10;
            }
            p.drawText(QPointF(10 * perMm, y * perMm), riga(r));
            y += 5;
        }
    });
}

// Where the bare readings leave their sum, so the compiler keeps them.
inline volatile long pozzo = 0;

// Every value of a result looked at once, as a client showing it would, and
// the result freed; a failed statement ends the run. Returns the rows.
inline int leggiTutto(PGconn* conn, PGresult* r) {
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    long lunghezza = 0;
    const int n = PQntuples(r), c = PQnfields(r);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < c; ++j) lunghezza += PQgetlength(r, i, j) + (PQgetvalue(r, i, j)[0] != 0);
    PQclear(r);
    pozzo = lunghezza;
    return n;
}

// A bare fetch: the statement, every value looked at once, the result freed.
inline double fetchLibpq(PGconn* conn, const QByteArray& sql, int* righe = nullptr) {
    QElapsedTimer t;
    t.start();
    const int n = leggiTutto(conn, PQexec(conn, sql.constData()));
    const double tempo = ms(t);
    if (righe) *righe = n;
    return tempo;
}

// The same, for an expanded macro query: its statement with the values bound.
inline double fetchLibpq(PGconn* conn, const TzMacroQuery::Espansione& e, int* righe = nullptr) {
    const SqlPreparato p = preparaSql(e.sql);
    std::vector<QByteArray> testi;
    for (const QString& nome : p.nomi) testi.push_back(e.parametri.valore(nome).toString().toUtf8());
    std::vector<const char*> valori;
    for (const QByteArray& t : testi) valori.push_back(t.constData());
    const QByteArray sql = p.testo.toUtf8();
    QElapsedTimer t;
    t.start();
    PGresult* r = PQexecParams(conn, sql.constData(), int(valori.size()), nullptr, valori.data(), nullptr, nullptr, 0);
    const int n = leggiTutto(conn, r);
    const double tempo = ms(t);
    if (righe) *righe = n;
    return tempo;
}

// The run's own database, made anew on the server and dropped at the end
// (also when the run stops early with a return), and the program's data
// module connected to it with its settings in a temporary folder.
class DatabaseBench {
public:
    explicit DatabaseBench(const QString& nome) : nome_(nome) {
        server_.connetti(parametri(QStringLiteral("postgres")));
        amministrazione::eliminaDatabase(server_, nome_);
        amministrazione::creaDatabase(server_, nome_);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, cartella_.path());
        md_ = std::make_unique<TMDPrincipale>(nullptr, cartella_.path());
        MDPrincipale = md_.get();
        md_->DB2.connetti(parametri(nome_));
    }
    ~DatabaseBench() {
        MDPrincipale = nullptr;
        md_->DB2.disconnetti();
        md_.reset();
        amministrazione::eliminaDatabase(server_, nome_);
    }
    DatabaseBench(const DatabaseBench&) = delete;
    DatabaseBench& operator=(const DatabaseBench&) = delete;

    Connection& db() { return md_->DB2; }

    // The program's own tables, as the migrations build them.
    void creaSchema() {
        db().exec("SET client_min_messages = warning");
        migrazioni::applica(db(), migrazioni::cartellaMigrazioni());
    }

private:
    QString nome_;
    Connection server_;
    QTemporaryDir cartella_;
    std::unique_ptr<TMDPrincipale> md_;
};

// The stock data set the warehouse and article benchmarks share: 20
// warehouses, 10,000 articles with standard and last costs for revision 0;
// movements spread over the warehouses (every article in each) and two years,
// a third of them on one of 5,000 lots, one in ten in a production phase, one
// in twenty without revision. Vacuumed and analysed at the end.
inline void popolaMovimenti(Connection& db, int movimenti) {
    db.exec("INSERT INTO magazzini (codice_magazzino, nome_magazzino)"
            " SELECT 'W' || lpad(n::text, 2, '0'), 'Magazzino ' || n FROM generate_series(1, 20) n");
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, quantita_minima)"
            " SELECT 'ART' || lpad(n::text, 5, '0'), 'Articolo ' || n, CASE WHEN n % 3 = 0 THEN 'PR' ELSE 'MP' END,"
            "        n % 10"
            " FROM generate_series(1, 10000) n");
    db.exec("INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp, costo_standard_mo,"
            " costo_ultimo_mp)"
            " SELECT 'ART' || lpad(n::text, 5, '0'), 0, (n % 100) * 0.25, 1.5, (n % 70) * 0.3"
            " FROM generate_series(1, 10000) n");
    db.exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo)"
            " SELECT n, 'ART' || lpad((n * 2 % 10000 + 1)::text, 5, '0') FROM generate_series(1, 5000) n");
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
            " quantita_movimento, id_lotto_materiale, fase)"
            " SELECT 'ART' || lpad((n % 10000 + 1)::text, 5, '0'), CASE WHEN n % 20 = 0 THEN NULL ELSE 0 END,"
            "        timestamp '2023-01-01' + (n % 730) * interval '1 day' + (n % 1440) * interval '1 minute',"
            "        'W' || lpad(((n / 10000 + n) % 20 + 1)::text, 2, '0'),"
            "        CASE WHEN n % 4 = 0 THEN -(n % 5 + 1) ELSE n % 9 + 1 END,"
            "        CASE WHEN n % 3 = 0 THEN n % 5000 + 1 END, CASE WHEN n % 10 = 0 THEN n % 40 + 10 END"
            " FROM generate_series(1, :movimenti) n",
            {{"movimenti", movimenti}});
    db.exec("VACUUM ANALYZE");
}

struct Misura {
    double prime = 0;   // until Apri returns with the first rows drawn
    double tutte = 0;   // until the last row is in
    int mostrate = 0;   // rows in the grid when Apri returned
    int righe = 0;      // rows in the end
};

// A side registry opened as a window opens it: returns with the first rows
// drawn, the rest read on the next turns of the event loop.
inline Misura apriRegistro(TFrameRegistroSpalla* registro) {
    bool finito = false;
    QMetaObject::Connection c =
        QObject::connect(registro, &TFrameRegistroSpalla::caricamentoCompletato, [&] { finito = true; });
    QElapsedTimer t;
    t.start();
    registro->Apri();
    Misura m;
    m.prime = ms(t);
    m.mostrate = registro->gridRegistro->vista()->model()->rowCount();
    while (!finito) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // What the views left for the next turn (the layout of rows added at the
    // end) is still the user's wait.
    QCoreApplication::processEvents();
    m.tutte = ms(t);
    QObject::disconnect(c);
    m.righe = registro->GetQueryRegistro().rowCount();
    return m;
}

inline constexpr const char* ObiettivoPrimeRighe = "(obiettivo < 100 ms)";

// "rapporto 1.23x", the measured time over the bare one, with the target
// where the figure has one.
inline std::string rapporto(double misurato, double nudo, bool conObiettivo = true) {
    char testo[80];
    std::snprintf(testo, sizeof testo, "rapporto %.2fx%s", nudo > 0 ? misurato / nudo : 0.0,
                  conObiettivo ? " (obiettivo <= 2x)" : "");
    return testo;
}

// The figures of a run in columns: what was measured and its time, beside
// the bare reference and its time, then a note. The widths are each
// program's own, so that its lines stay as they were.
class TabellaFigure {
public:
    TabellaFigure(int larghezzaMisura, int larghezzaRiferimento, int larghezzaTempo = 10)
        : misura_(larghezzaMisura), riferimento_(larghezzaRiferimento), tempo_(larghezzaTempo) {}

    void intestazione(const char* misurato, const char* riferimento) const {
        std::printf("  %-*s %*s   %-*s %*s\n", misura_, "misura", tempo_, misurato, riferimento_, riferimento, tempo_,
                    "libpq");
    }
    void riga(const char* misura, double tempo, const char* riferimento, double nudo, const std::string& nota) const {
        std::printf("  %-*s %8.1f ms   %-*s %8.1f ms   %s\n", misura_, misura, tempo, riferimento_, riferimento, nudo,
                    nota.c_str());
    }

private:
    int misura_;
    int riferimento_;
    int tempo_;
};

// The md5 of a PDF's text as pdftotext reads it; empty when it cannot be read.
// The benchmarks compare it with the text of the PDF made before a fast path.
inline QString md5TestoPdf(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromLatin1(QCryptographicHash::hash(p.readAllStandardOutput(), QCryptographicHash::Md5).toHex());
}

// md5 of every value of the rows, row by row in their order, with the column
// names; NULL apart from any text. The benchmarks check with it that a fast
// path reads exactly the rows of the statement it replaces.
inline QByteArray impronta(const RowSet& righe) {
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (int c = 0; c < righe.columnCount(); ++c) md5.addData((righe.columnName(c) + "\x1f").toUtf8());
    for (int r = 0; r < righe.rowCount(); ++r) {
        md5.addData(QByteArrayView("\x1e"));
        for (int c = 0; c < righe.columnCount(); ++c) {
            const QVariant v = righe.value(r, c);
            if (v.isNull()) md5.addData(QByteArrayView("\x01NULL"));
            else if (v.typeId() == QMetaType::QDateTime)
                md5.addData(v.toDateTime().toString(Qt::ISODateWithMs).toUtf8());
            else
                md5.addData(v.toString().toUtf8());
            md5.addData(QByteArrayView("\x1f"));
        }
    }
    return md5.result().toHex();
}

}  // namespace banco
