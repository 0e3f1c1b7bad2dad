// The article window's stock page for one article with 20,000 movements, in
// the warehouse data set of 1,000,000 movements (10,000 articles, 20
// warehouses, 5,000 lots): the four stock figures, each beside its statement
// sent through bare libpq, and "Mostra Movimenti" until its first rows show
// (beside the bare fetch of that first page) and until the whole list is in
// (beside the whole statement), measured in the same run. The run fails when
// the page's list differs from the one the statement gives whole.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_magazzino_articolo [movimenti] [movimenti dell'articolo] [ripetizioni]
#include "BenchComune.h"
#include "masterdata/articoli/MagazzinoArticolo.h"
#include "masterdata/articoli/TFrameMagazzinoArticolo.h"
#include "core/RegistroSpalla.h"
#include <QCryptographicHash>
#include <QPushButton>
#include <functional>

using namespace banco;
namespace mga = magazzinoArticolo;

namespace {

const QString ArticoloBench = QStringLiteral("ARTBENCH");

// One article moved `movimenti` times over every warehouse: a third on a
// lot, one in ten in a phase, loads and unloads, one in fifty for a job order.
void popolaArticolo(Connection& db, int movimenti) {
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            " VALUES (:codice, 'Articolo del banco', 'MP', 'PZ')",
            {{"codice", ArticoloBench}});
    db.exec("INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico)"
            " VALUES ('BC', 'Carico banco', 'C'), ('BS', 'Scarico banco', 'S')");
    db.exec("INSERT INTO commesse (codice_commessa, codice_articolo, note_commessa)"
            " SELECT 'CB' || n, :codice, 'Nota ' || n FROM generate_series(0, 19) n",
            {{"codice", ArticoloBench}});
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_magazzino, quantita_movimento,"
            " id_lotto_materiale, fase, codice_causale, codice_commessa, codice_unita_misura)"
            " SELECT :codice, timestamp '2023-01-01' + (n % 730) * interval '1 day' + (n % 1440) * interval '1 minute',"
            "        'W' || lpad((n % 20 + 1)::text, 2, '0'), CASE WHEN n % 4 = 0 THEN -(n % 5 + 1) ELSE n % 9 + 1 END,"
            "        CASE WHEN n % 3 = 0 THEN n % 5000 + 1 END, CASE WHEN n % 10 = 0 THEN n % 40 + 10 END,"
            "        CASE WHEN n % 4 = 0 THEN 'BS' ELSE 'BC' END, CASE WHEN n % 50 = 0 THEN 'CB' || (n % 20) END, 'PZ'"
            " FROM generate_series(1, :movimenti) n",
            {{"codice", ArticoloBench}, {"movimenti", movimenti}});
    db.exec("VACUUM ANALYZE");
}

struct Figura {
    const char* nome;
    std::function<int()> finestra;              // the page's way; returns the rows it holds
    std::function<TzMacroQuery()> istruzione;   // the same statement, for the bare fetch
};

// The list as text, row by row in list order (its first `finoA` rows): every
// value the page holds, the running balance and the colours too.
QByteArray firmaMovimenti(const RowSet& righe, int finoA = -1) {
    const int n = finoA < 0 ? righe.rowCount() : std::min(finoA, righe.rowCount());
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (int r = 0; r < n; ++r) {
        QStringList valori;
        for (int c = 0; c < righe.columnCount(); ++c)
            valori << (righe.value(r, c).isNull() ? QStringLiteral("<null>") : Campo(righe.value(r, c)).asString());
        md5.addData(valori.join(QLatin1Char('|')).toUtf8() + '\n');
    }
    return QByteArray::number(n) + ' ' + md5.result().toHex();
}

// "Mostra Movimenti": until the first page is drawn, beside the bare fetch
// of that page (and that of the whole statement cut by LIMIT, the way the
// page read it before), and until the whole list is in, beside the bare fetch
// of the whole statement; the page's list must be the one today's way reads
// (the statement whole, the running balance over it), and its first page
// the head of that list.
bool mostraMovimenti(Connection& db, TFrameMagazzinoArticolo& pagina, const TabellaFigure& tabella, int ripetizioni) {
    bool completa = false;
    const QMetaObject::Connection avviso =
        QObject::connect(&pagina, &TFrameMagazzinoArticolo::movimentiCaricati, [&] { completa = true; });
    const int righePrimaPagina = registroSpalla::Caricamento().pagina;
    std::vector<double> prime, tutte, nudePrime, nudeTagliate, nudeTutte;
    int mostrate = 0, righeNude = 0, righePagina = 0, righeTagliate = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        completa = false;
        QElapsedTimer t;
        t.start();
        pagina.btnMovimenti->click();
        const double p = ms(t);
        mostrate = pagina.Movimenti().rowCount();
        while (!completa) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double tt = ms(t);
        const double np = fetchLibpq(
            db.handle(), mga::queryPrimaPaginaMovimenti(db, pagina.FiltriApplicati(), righePrimaPagina).ExpandMacros(),
            &righePagina);
        TzMacroQuery tagliata = mga::queryMovimenti(db, pagina.FiltriApplicati());
        tagliata.MacroByName("limite").setValore(registroSpalla::Caricamento().limitePrimaPagina());
        const double ng = fetchLibpq(db.handle(), tagliata.ExpandMacros(), &righeTagliate);
        const double nt = fetchLibpq(db.handle(), mga::queryMovimenti(db, pagina.FiltriApplicati()).ExpandMacros(),
                                     &righeNude);
        if (i == 0) continue;   // warm-up
        prime.push_back(p);
        tutte.push_back(tt);
        nudePrime.push_back(np);
        nudeTagliate.push_back(ng);
        nudeTutte.push_back(nt);
    }
    QObject::disconnect(avviso);
    RowSet riferimento = mga::queryMovimenti(db, pagina.FiltriApplicati()).Open();
    mga::calcolaProgressivi(riferimento, mga::saldoIniziale(db, pagina.FiltriApplicati()));
    const QByteArray firma = firmaMovimenti(pagina.Movimenti()), firmaRiferimento = firmaMovimenti(riferimento);
    RowSet primaPagina = mga::queryPrimaPaginaMovimenti(db, pagina.FiltriApplicati(), righePrimaPagina).Open();
    mga::calcolaProgressivi(primaPagina, mga::saldoIniziale(db, pagina.FiltriApplicati()));
    const QByteArray firmaPrima = firmaMovimenti(primaPagina),
                     firmaTesta = firmaMovimenti(riferimento, righePrimaPagina);
    char nota[160];
    std::snprintf(nota, sizeof nota, "%d righe mostrate (libpq %d), obiettivo < 50 ms", mostrate, righePagina);
    tabella.riga("\"Mostra Movimenti\": prime righe", mediana(prime), "fetch prima pagina", mediana(nudePrime), nota);
    std::snprintf(nota, sizeof nota, "%d righe (libpq %d), %s", righePagina, righeTagliate,
                  rapporto(mediana(nudePrime), mediana(nudeTagliate), false).c_str());
    tabella.riga("fetch prima pagina", mediana(nudePrime), "istruzione intera + LIMIT", mediana(nudeTagliate), nota);
    std::snprintf(nota, sizeof nota, "%d righe, %s", pagina.Movimenti().rowCount(),
                  rapporto(mediana(tutte), mediana(nudeTutte), false).c_str());
    tabella.riga("\"Mostra Movimenti\": tutta la lista", mediana(tutte), "stessa istruzione", mediana(nudeTutte),
                 nota);
    const bool uguali = firma == firmaRiferimento && pagina.Movimenti().rowCount() == righeNude;
    std::printf("  righe uguali: %s (%s)\n", uguali ? "si" : "no", firma.constData());
    if (!uguali) std::fprintf(stderr, "lista della pagina %s, lettura di oggi %s\n", firma.constData(),
                              firmaRiferimento.constData());
    const bool primeUguali = firmaPrima == firmaTesta && righePagina == righePrimaPagina;
    std::printf("  prima pagina uguale alla testa della lista: %s (%s)\n", primeUguali ? "si" : "no",
                firmaPrima.constData());
    if (!primeUguali) std::fprintf(stderr, "prima pagina %s, testa della lista %s\n", firmaPrima.constData(),
                                   firmaTesta.constData());
    return uguali && primeUguali;
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int movimenti = argomento(argc, argv, 1, 1000000);
    const int movimentiArticolo = argomento(argc, argv, 2, 20000);
    const int ripetizioni = argomento(argc, argv, 3, 7);
    DatabaseBench database(QStringLiteral("kva_bench_magazzino_articolo"));
    Connection& db = database.db();
    database.creaSchema();
    const double carico = cronometra([&] {
        popolaMovimenti(db, movimenti);
        popolaArticolo(db, movimentiArticolo);
    });

    TFrameMagazzinoArticolo pagina(db);
    pagina.resize(1400, 900);
    pagina.show();
    pagina.Carica(ArticoloBench, false);
    QCoreApplication::processEvents();
    const std::optional<int> tutte;
    const Figura figure[] = {
        {"\"Tot. Giacenza\"",
         [&] {
             mga::leggiGiacenza(db, ArticoloBench, tutte);
             return 1;
         },
         [&] { return mga::queryGiacenza(db, ArticoloBench, tutte); }},
        {"\"Giacenze ai Magazzini\"",
         [&] {
             pagina.CaricaGiacenzaMagazzini();
             QCoreApplication::processEvents();
             return pagina.GiacenzaMagazzini().rowCount();
         },
         [&] { return mga::queryGiacenzaMagazzini(db, ArticoloBench, tutte, {}); }},
        {"\"Giacenze di Produzione\"",
         [&] { return mga::queryGiacenzaDiProduzione(db, ArticoloBench, tutte).Open().rowCount(); },
         [&] { return mga::queryGiacenzaDiProduzione(db, ArticoloBench, tutte); }},
        {"disponibilita'",
         [&] {
             mga::leggiDisponibilita(db, ArticoloBench, tutte);
             return 1;
         },
         [&] { return mga::queryDisponibilita(db, ArticoloBench, tutte); }},
    };

    std::printf("Pagina Magazzino di un articolo con %d movimenti su %d (caricati in %.0f ms), mediana di %d prove\n",
                movimentiArticolo, movimenti + movimentiArticolo, carico, ripetizioni);
    const TabellaFigure tabella(38, 20);
    tabella.intestazione("pagina", "riferimento");
    for (const Figura& fig : figure) {
        std::vector<double> tempi, nudi;
        int righe = 0, righeNude = 0;
        for (int i = 0; i < ripetizioni + 1; ++i) {
            const double tempo = cronometra([&] { righe = fig.finestra(); });
            const double nudo = fetchLibpq(db.handle(), fig.istruzione().ExpandMacros(), &righeNude);
            if (i == 0) continue;   // warm-up
            tempi.push_back(tempo);
            nudi.push_back(nudo);
        }
        if (righe != righeNude || righe == 0) {
            std::fprintf(stderr, "%s: righe diverse, pagina %d, libpq %d\n", fig.nome, righe, righeNude);
            return 1;
        }
        const double t = mediana(tempi), n = mediana(nudi);
        char nota[120];
        std::snprintf(nota, sizeof nota, "%d righe, %s, obiettivo < 50 ms", righe, rapporto(t, n).c_str());
        tabella.riga(fig.nome, t, "stessa istruzione", n, nota);
    }
    return mostraMovimenti(db, pagina, tabella, ripetizioni) ? 0 : 1;
}
