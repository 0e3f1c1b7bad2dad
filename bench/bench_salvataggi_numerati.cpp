// Numbered saves from 1, 4 and 12 stations at once, each a thread with its
// own connection. A save is one plain transaction shaped as the program's:
// the document headers it derives from locked first (one of 20 customer
// orders), then its numbers drawn from yearly counters, then its header and
// five lines written, then the commit. Three series:
//   - the mix: DDT (order number reserved, then the DDT's), invoice, credit
//     note, receipt, customer order, supplier order, job order with its
//     tickets (the planning confirmation), work ticket;
//   - one counter that allows gaps (customer orders), every station on it;
//   - one counter without gaps (sales invoices), every station on it: such a
//     series is one save after the other by its rule, whatever the design.
// Beside each, measured in the same run: the same saves on the year's one row
// of counters as before (a column per counter, locked until the commit,
// taken by invoices and DDTs before the orders), and the same saves with a
// bare sequence in place of every counter (no counter at all).
// Reported: saves per second (the median of three rounds, the one row per
// year once), and that over one station's; the 99th percentile of the time
// a save spends drawing its numbers (over the rounds); the deadlocks
// (each rolled back and counted, not retried). The numbers of every series
// are checked: each given once, and the series without gaps without a gap.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_salvataggi_numerati [salvataggi per stazione]
#include "BenchComune.h"
#include "db/Errors.h"
#include <atomic>
#include <thread>

using namespace banco;

namespace {

const QString NomeDatabase = QStringLiteral("kva_bench_salvataggi_numerati");

enum class Modo { Programma, UnaRigaPerAnno, SenzaContatore };

// Rounds of the program's saves and of the bare ones per figure.
constexpr int Giri = 3;

struct Tipo {
    const char* nome;
    std::vector<const char*> contatori;
    bool bloccaOrdine;          // derives from a customer order, locked first
    bool contatorePrimaDellOrdine;   // as invoices and DDTs did on the one row
};

const std::vector<Tipo> Miscela = {
    {"ddt", {"id_ordine_cliente", "id_ddt_uscita"}, true, true},
    {"fattura", {"id_fattura_vendita"}, true, true},
    {"nota", {"numero_nota_accredito_vendita"}, true, false},
    {"scontrino", {"numero_scontrino"}, false, false},
    {"ordine", {"id_ordine_cliente"}, false, false},
    {"ordine fornitore", {"id_ordine_fornitore"}, false, false},
    {"commessa", {"id_commessa", "id_bolla_lavoro", "id_bolla_lavoro"}, true, false},
    {"bolla", {"id_bolla_lavoro"}, false, false},
};
const std::vector<Tipo> SoloOrdini = {{"ordine", {"id_ordine_cliente"}, false, false}};
const std::vector<Tipo> SoloFatture = {{"fattura", {"id_fattura_vendita"}, true, false}};

// The year's one row as it was: every counter a column, the row locked
// until the caller's commit.
void preparaTabelle(Connection& db) {
    db.execScript(
        "CREATE TABLE banco_ordini (id integer PRIMARY KEY, salvataggi integer NOT NULL DEFAULT 0);"
        "INSERT INTO banco_ordini (id) SELECT g FROM generate_series(1, 20) g;"
        "CREATE TABLE banco_documenti (contatore text, numero bigint, PRIMARY KEY (contatore, numero));"
        "CREATE TABLE banco_righe (numero bigint, riga integer, quantita numeric);"
        "CREATE SEQUENCE banco_senza_contatore;"
        "CREATE TABLE banco_una_riga (anno integer PRIMARY KEY, id_ordine_cliente integer DEFAULT 0,"
        "  id_ordine_fornitore integer DEFAULT 0, id_commessa integer DEFAULT 0, id_bolla_lavoro integer DEFAULT 0,"
        "  id_ddt_uscita integer DEFAULT 0, id_fattura_vendita integer DEFAULT 0, numero_scontrino integer DEFAULT 0,"
        "  numero_nota_accredito_vendita integer DEFAULT 0);"
        "CREATE FUNCTION banco_una_riga_prossimo(p_contatore text, p_anno integer) RETURNS bigint"
        " LANGUAGE plpgsql AS $$"
        " DECLARE v bigint;"
        " BEGIN"
        "   INSERT INTO banco_una_riga (anno) VALUES (p_anno) ON CONFLICT DO NOTHING;"
        "   EXECUTE format('SELECT %I FROM banco_una_riga WHERE anno = $1 FOR UPDATE', p_contatore) INTO v"
        "     USING p_anno;"
        "   EXECUTE format('UPDATE banco_una_riga SET %I = $2 WHERE anno = $1', p_contatore) USING p_anno, v + 1;"
        "   RETURN p_anno::bigint * 100000 + v + 1;"
        " END $$;");
}

struct Esito {
    int salvataggi = 0;
    int stalli = 0;
    int altriErrori = 0;
    double secondi = 0;
    std::vector<double> attese;   // ms spent drawing the numbers, per save
    QString primoErrore;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

qint64 prossimo(Connection& c, Modo modo, const char* contatore, int anno) {
    const Params p{{"c", QString::fromLatin1(contatore)}, {"anno", anno}};
    switch (modo) {
    case Modo::Programma: return c.scalar<qint64>("SELECT get_next_id(:c, :anno)", p);
    case Modo::UnaRigaPerAnno: return c.scalar<qint64>("SELECT banco_una_riga_prossimo(:c, :anno)", p);
    case Modo::SenzaContatore: break;
    }
    return c.scalar<qint64>("SELECT :anno * 100000 + nextval('banco_senza_contatore')", {{"anno", anno}});
}

// One station: `quanti` saves of the kinds in turn, starting from its own.
void stazione(int numero, int quanti, Modo modo, int anno, const std::vector<Tipo>& tipi, Esito& esito) {
    Connection c;
    c.connetti(parametri(NomeDatabase));
    for (int i = 0; i < quanti; ++i) {
        const Tipo& t = tipi[size_t(numero + i) % tipi.size()];
        const int ordine = (numero * 7 + i * 13) % 20 + 1;
        try {
            UnitOfWork uow(c);
            double attesa = 0;
            std::vector<std::pair<const char*, qint64>> numeri;
            const auto disegna = [&] {
                QElapsedTimer tempo;
                tempo.start();
                for (const char* contatore : t.contatori) numeri.emplace_back(contatore, prossimo(c, modo, contatore, anno));
                attesa = ms(tempo);
            };
            const bool primaIlContatore = modo == Modo::UnaRigaPerAnno && t.contatorePrimaDellOrdine;
            if (primaIlContatore) disegna();
            if (t.bloccaOrdine)
                c.exec("UPDATE banco_ordini SET salvataggi = salvataggi + 1 WHERE id = :id", {{"id", ordine}});
            if (!primaIlContatore) disegna();
            for (const auto& [contatore, n] : numeri)
                c.exec("INSERT INTO banco_documenti (contatore, numero) VALUES (:c, :n)",
                       {{"c", modo == Modo::SenzaContatore ? QStringLiteral("-") : QString::fromLatin1(contatore)},
                        {"n", n}});
            c.exec("INSERT INTO banco_righe (numero, riga, quantita) SELECT :n, g, g * 1.5"
                   " FROM generate_series(1, 5) g",
                   {{"n", numeri.front().second}});
            uow.commit();
            ++esito.salvataggi;
            esito.attese.push_back(attesa);
        } catch (const EDatabaseError& e) {
            if (e.stallo()) {
                ++esito.stalli;
            } else {
                ++esito.altriErrori;
                if (esito.primoErrore.isEmpty()) esito.primoErrore = e.messaggio();
            }
        }
    }
}

Esito serie(int stazioni, int quanti, Modo modo, int anno, const std::vector<Tipo>& tipi) {
    std::vector<Esito> parziali(static_cast<size_t>(stazioni));
    std::vector<std::thread> fili;
    QElapsedTimer tempo;
    tempo.start();
    for (int s = 0; s < stazioni; ++s)
        fili.emplace_back([&, s] { stazione(s, quanti, modo, anno, tipi, parziali[size_t(s)]); });
    for (auto& f : fili) f.join();
    Esito e;
    e.secondi = ms(tempo) / 1000;
    for (const Esito& p : parziali) {
        e.salvataggi += p.salvataggi;
        e.stalli += p.stalli;
        e.altriErrori += p.altriErrori;
        e.attese.insert(e.attese.end(), p.attese.begin(), p.attese.end());
        if (e.primoErrore.isEmpty()) e.primoErrore = p.primoErrore;
    }
    return e;
}

// Each number of the year given once (the key of banco_documenti saw to it:
// a second one would have been an error) and no gap in a series without.
bool senzaLacune(Connection& db, int anno) {
    return db.scalar<bool>(
        "SELECT coalesce(bool_and(max - min + 1 = n), true) FROM (SELECT contatore, min(numero), max(numero),"
        "   count(*) AS n FROM banco_documenti WHERE numero / 100000 = :anno AND NOT contatore_ammette_lacune(contatore)"
        "   AND contatore <> '-' GROUP BY contatore) s",
        {{"anno", anno}});
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int quanti = argomento(argc, argv, 1, 300);
    DatabaseBench database(NomeDatabase);
    Connection& db = database.db();
    database.creaSchema();
    preparaTabelle(db);

    struct Serie {
        const char* nome;
        const std::vector<Tipo>* tipi;
    };
    const Serie tutte[] = {{"miscela di contatori", &Miscela},
                           {"un contatore con lacune ammesse (ordini cliente)", &SoloOrdini},
                           {"un contatore senza lacune (fatture)", &SoloFatture}};
    const int stazioni[] = {1, 4, 12};
    int anno = 2030;
    bool buono = true;
    // The mix at 12 stations, for the aim, and what the machine allowed the
    // same saves without any counter (on a shared machine the ceiling).
    double scalaMiscela = 0, p99Miscela = 0, scalaSenzaContatore = 0;
    std::printf("Salvataggi numerati: %d per stazione; attesa = tempo per prendere i numeri, 99-esimo percentile\n",
                quanti);
    for (const Serie& s : tutte) {
        std::printf("  %s\n", s.nome);
        std::printf("    %-9s %26s   %26s   %14s\n", "stazioni", "programma: salv/s  p99 stalli",
                    "una riga/anno: salv/s p99 stalli", "senza contatore");
        double base = 0, baseVecchia = 0, baseNuda = 0;
        for (int n : stazioni) {
            // The program's saves and the bare ones in alternate rounds, each
            // rate the median of its rounds (the machine may be shared); the
            // one row per year, minutes long at twelve stations, once.
            Esito nuovo, nudo;
            std::vector<double> ritmi, ritmiNudi;
            bool lacune = true;
            for (int giro = 0; giro < Giri; ++giro) {
                const Esito e = serie(n, quanti, Modo::Programma, anno, *s.tipi);
                lacune = lacune && senzaLacune(db, anno);
                ++anno;
                const Esito b = serie(n, quanti, Modo::SenzaContatore, anno++, *s.tipi);
                ritmi.push_back(e.salvataggi / e.secondi), ritmiNudi.push_back(b.salvataggi / b.secondi);
                nuovo.stalli += e.stalli, nuovo.altriErrori += e.altriErrori, nudo.altriErrori += b.altriErrori;
                nuovo.attese.insert(nuovo.attese.end(), e.attese.begin(), e.attese.end());
                if (nuovo.primoErrore.isEmpty()) nuovo.primoErrore = e.primoErrore;
                if (nudo.primoErrore.isEmpty()) nudo.primoErrore = b.primoErrore;
            }
            const Esito vecchio = serie(n, quanti, Modo::UnaRigaPerAnno, anno++, *s.tipi);
            const double v = mediana(ritmi), vv = vecchio.salvataggi / vecchio.secondi, vn = mediana(ritmiNudi);
            if (n == 1) base = v, baseVecchia = vv, baseNuda = vn;
            if (s.tipi == &Miscela && n == 12)
                scalaMiscela = v / base, p99Miscela = percentile(nuovo.attese, 0.99), scalaSenzaContatore = vn / baseNuda;
            std::printf("    %-9d %7.0f (%4.1fx) %6.1f ms %3d   %7.0f (%4.1fx) %6.1f ms %3d   %7.0f (%4.1fx)%s%s\n", n,
                        v, v / base, percentile(nuovo.attese, 0.99), nuovo.stalli, vv, vv / baseVecchia,
                        percentile(vecchio.attese, 0.99), vecchio.stalli, vn, vn / baseNuda,
                        lacune ? "" : "  LACUNE in una serie senza", nuovo.altriErrori ? "  ERRORI" : "");
            if (nuovo.altriErrori || vecchio.altriErrori || nudo.altriErrori)
                std::printf("      errore: %s\n",
                            qPrintable((nuovo.primoErrore + vecchio.primoErrore + nudo.primoErrore).left(300)));
            buono = buono && lacune && nuovo.stalli == 0 && nuovo.altriErrori == 0;
        }
    }
    const bool obiettivo = scalaMiscela >= 6 && p99Miscela <= 200;
    std::printf("  miscela a 12 stazioni: %.1fx una stazione (obiettivo >= 6x; senza contatore %.1fx), p99 dell'attesa"
                " %.1f ms (obiettivo <= 200 ms), nessuno stallo: %s\n",
                scalaMiscela, scalaSenzaContatore, p99Miscela, obiettivo && buono ? "raggiunto" : "NON raggiunto");
    // An aim not reached fails the run like a fault does: a run shows it.
    return obiettivo && buono ? 0 : 1;
}
