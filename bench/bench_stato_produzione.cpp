// The production status of an article with 1,000 job orders (5 phases each)
// among 3,000, over 300,000 work records and 2,000,000 stock movements: the
// "Dettagli attività" and "Dettagli bolle di lavoro" loads of the window with
// their grids, beside the same statements fetched with bare libpq in the same
// run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_stato_produzione [ripetizioni]
#include "BenchComune.h"
#include "core/RegistroFinestre.h"
#include "db/Valori.h"
#include "shopfloor/stato/TFormVisualizzazioneProduzioneArticoli.h"
#include "shopfloor/stato/statoSql.h"

using namespace banco;

namespace {

// Job orders C00001..C03000, every third of article PRB; 5 tickets each with
// 20 records of one hour (machine and operator rows, one PROD log entry);
// 300,000 movements of those records go to the non-conforming and scrap
// stores, the rest of the 2,000,000 are the shared stock data set.
void creaProduzione(Connection& db) {
    db.execScript(
        "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
        "  genera_distinta) VALUES ('BX', 'Prodotti', 2, true);"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
        "  VALUES ('PRB', 'Prodotto bench', 'BX');"
        "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('MONT', 'Montaggio');"
        "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
        "  VALUES ('M1', 'Pressa'), ('M2', 'Tornio');"
        "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
        "  VALUES (1, 'Rossi', 'Mario', true), (2, 'Bianchi', 'Anna', true);"
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_non_conformi, magazzino_zona_franca)"
        "  VALUES ('XNC', 'Non conformi', true, false), ('XSC', 'Scarti', false, true);");
    db.exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
            " quantita_prodotta, chiusa, data_avvio_previsto)"
            " SELECT 'C' || lpad(n::text, 5, '0'), CASE WHEN n % 3 = 0 THEN 'PRB' ELSE 'ART' || lpad(n::text, 5, '0') END,"
            " 0, 100, n % 100, false, timestamp '2026-01-01' + (n % 300) * interval '1 day'"
            " FROM generate_series(1, 3000) n");
    db.exec("INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, quantita)"
            " SELECT 'C' || lpad(c::text, 5, '0'), 10 * f, 'MONT', f FROM generate_series(1, 3000) c,"
            " generate_series(1, 5) f");
    db.exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita, quantita,"
            " data_inizio)"
            " SELECT lpad((c * 10 + f)::text, 10, '0'), 'C' || lpad(c::text, 5, '0'), 10 * f, 'MONT', f, date '2026-01-05'"
            " FROM generate_series(1, 3000) c, generate_series(1, 5) f");
    db.exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine,"
            " quantita_buoni, quantita_scarti)"
            " SELECT n, lpad(((n - 1) / 20 / 5 + 1)::text || ((n - 1) / 20 % 5 + 1)::text, 10, '0'),"
            " timestamp '2026-01-05 08:00' + (n % 500) * interval '1 day',"
            " timestamp '2026-01-05 09:00' + (n % 500) * interval '1 day', n % 7, n % 2"
            " FROM generate_series(1, 300000) n");
    db.exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica, id_operatore)"
            " SELECT n, CASE WHEN n % 2 = 0 THEN 'M1' ELSE 'M2' END, NULL FROM generate_series(1, 300000) n"
            " UNION ALL SELECT n, NULL, n % 2 + 1 FROM generate_series(1, 300000) n");
    db.exec("INSERT INTO log_lavorazioni (id_log_lavorazione, id_lavorazione, data_ora_inizio, data_ora_fine,"
            " codice_causale_produzione)"
            " SELECT n, n, l.data_ora_inizio, l.data_ora_inizio + interval '50 minutes', 'PROD'"
            " FROM generate_series(1, 300000) n JOIN lavorazioni l ON l.id_lavorazione = n");
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, fase,"
            " codice_commessa, id_lavorazione, data_e_ora)"
            " SELECT 'PRB', CASE WHEN n % 2 = 0 THEN 'XNC' ELSE 'XSC' END, 1, 10, NULL, n, timestamp '2026-01-05'"
            " FROM generate_series(1, 300000) n");
    db.exec("VACUUM ANALYZE");
}

// The statement with its values bound as text, fetched bare.
double nudo(PGconn* conn, const char* sql, const Params& par, int* righe) {
    const SqlPreparato p = preparaSql(QString::fromUtf8(sql));
    std::vector<QByteArray> testi;
    std::vector<const char*> valori;
    for (const QString& nome : p.nomi) {
        const QVariant v = par.valore(nome);
        testi.push_back(v.typeId() == QMetaType::Bool ? QByteArray(v.toBool() ? "t" : "f") : v.toString().toUtf8());
    }
    for (size_t i = 0; i < testi.size(); ++i)
        valori.push_back(valori::nullo(par.valore(p.nomi[int(i)])) ? nullptr : testi[i].constData());
    const QByteArray testo = p.testo.toUtf8();
    QElapsedTimer t;
    t.start();
    PGresult* r = PQexecParams(conn, testo.constData(), int(valori.size()), nullptr, valori.data(), nullptr, nullptr, 0);
    const int n = leggiTutto(conn, r);
    const double tempo = ms(t);
    *righe = n;
    return tempo;
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int ripetizioni = argomento(argc, argv, 1, 5);
    DatabaseBench database(QStringLiteral("kva_bench_stato_produzione"));
    Connection& db = database.db();
    database.creaSchema();
    popolaMovimenti(db, 1700000);
    creaProduzione(db);

    TFormVisualizzazioneProduzioneArticoli f;
    f.ApriConParametri({QStringLiteral("PRB"), QString()});
    f.CaricaArticolo(0);
    statoProduzione::Selezione s;
    s.articolo = QStringLiteral("PRB");
    s.revisione = 0;
    const Params par = statoProduzione::parametriSelezione(s, {});

    std::vector<double> fasi, nFasi, bolle, nBolle;
    int righeFasi = 0, righeBolle = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        fasi.push_back(cronometra([&] { f.Esegui(0); }));
        int nf = 0, nb = 0;
        nFasi.push_back(nudo(db.handle(), statoProduzione::SqlFasi, par, &nf));
        bolle.push_back(cronometra([&] { f.Esegui(1); }));
        nBolle.push_back(nudo(db.handle(), statoProduzione::SqlDettagliBolle, par, &nb));
        if (f.gridFasi->rowSet()->rowCount() != nf || f.gridBolle->rowSet()->rowCount() != nb || nb != 5000) {
            std::fprintf(stderr, "righe diverse: %d/%d %d/%d\n", f.gridFasi->rowSet()->rowCount(), nf,
                         f.gridBolle->rowSet()->rowCount(), nb);
            return 1;
        }
        if (i == 0) {   // warm-up
            for (auto* v : {&fasi, &nFasi, &bolle, &nBolle}) v->clear();
            continue;
        }
        righeFasi = nf, righeBolle = nb;
    }

    std::printf("Stato produzione articolo PRB: 1000 commesse, %d fasi, %d bolle; mediana di %d prove\n", righeFasi,
                righeBolle, ripetizioni);
    const TabellaFigure t(40, 28, 11);
    t.intestazione("finestra", "riferimento");
    t.riga("Dettagli attività: fasi e griglia", mediana(fasi), "fetch stessa istruzione", mediana(nFasi),
           rapporto(mediana(fasi), mediana(nFasi), false) + " (obiettivo <= 1.5x)");
    t.riga("Dettagli bolle di lavoro e griglia", mediana(bolle), "fetch stessa istruzione", mediana(nBolle),
           rapporto(mediana(bolle), mediana(nBolle), false) + " (obiettivo <= 1.5x)");
    return 0;
}
