// The customer-order window over 300,000 order lines (30,000 orders, 2,000
// customers, 5,000 articles, mixed states): the order registry on "Da
// Evadere" and "Tutti" (first rows and full load), an "Articolo Contenuto"
// search, and opening a 200-line order in the detail view, each beside its
// bare statement fetched with libpq in the same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_ordini_cliente [ordini] [ripetizioni]
#include "BenchComune.h"
#include "core/RegistroSpalla.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include <QRadioButton>

using namespace banco;

namespace {

void creaOrdini(Connection& db, int ordini) {
    db.execScript(
        "INSERT INTO causali (codice_causale, carico_scarico, attivo_passivo) VALUES ('VEN', 'S', 'A');"
        "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG');"
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo)"
        " SELECT 'C' || lpad(n::text, 5, '0'), 'Cliente ' || n, true, true FROM generate_series(1, 2000) n;"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
        " SELECT 'ART' || lpad(n::text, 5, '0'), 'Articolo ' || n, 'PR' FROM generate_series(1, 5000) n;");
    // A third of the orders fulfilled, a third mixed, a third open; order 1 has 200 lines.
    db.exec("INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, codice_causale,"
            " termini_pagamento)"
            " SELECT 202400000 + n, date '2024-01-01' + n % 365, 'C' || lpad((n % 2000 + 1)::text, 5, '0'), 'VEN',"
            " '30GG' FROM generate_series(1, :n) n",
            {{"n", ordini}});
    db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            " descrizione_riga, quantita, prezzo_unitario, stato_riga, data_consegna_prevista)"
            " SELECT 202400000 + o, r, r, 'ART' || lpad(((o * 7 + r * 13) % 5000 + 1)::text, 5, '0'), 'Riga ' || r,"
            " r % 7 + 1, 10 + r % 5,"
            " CASE o % 3 WHEN 0 THEN 1 WHEN 1 THEN (ARRAY[0, 1, 2, 6, 9, 1, 0, 1, 3, 1])[r % 10 + 1] ELSE 0 END,"
            " date '2024-02-01' + (o + r) % 400"
            " FROM generate_series(1, :n) o, generate_series(1, 10) r",
            {{"n", ordini}});
    db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            " descrizione_riga, quantita, prezzo_unitario, stato_riga, data_consegna_prevista)"
            " SELECT 202400001, r, r, 'ART' || lpad((r % 5000 + 1)::text, 5, '0'), 'Riga ' || r, 2, 10, r % 2,"
            " date '2025-02-01' FROM generate_series(11, 200) r");
    db.exec("VACUUM ANALYZE");
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int ordini = argomento(argc, argv, 1, 30000);
    const int ripetizioni = argomento(argc, argv, 2, 5);
    DatabaseBench database(QStringLiteral("kva_bench_ordini"));
    Connection& db = database.db();
    database.creaSchema();
    creaOrdini(db, ordini);

    auto* f = new TFormOrdiniCliente;
    f->show();
    QCoreApplication::processEvents();
    TFrameRegistroSpalla* registro = f->frameRegistroOrdini;
    const QByteArray campi = "SELECT id_ordine_cliente, data_ordine AS data, nome_soggetto, riferimento_cliente,"
                             " codice_soggetto FROM ordini_clienti JOIN clienti_fornitori USING (codice_soggetto)"
                             " WHERE ";
    const QByteArray daEvadere = "id_ordine_cliente IN (SELECT id_ordine_cliente FROM ordini_clienti_righe"
                                 " WHERE stato_riga IN (0, 6, 9))";
    const QByteArray tutti = "id_ordine_cliente IN (SELECT id_ordine_cliente FROM ordini_clienti_righe)";
    const QByteArray ordine = " ORDER BY id_ordine_cliente DESC";
    const QByteArray pagina = " LIMIT " + QByteArray::number(registro->ParametriCaricamento().pagina);
    const QByteArray cercaNudo = "id_ordine_cliente IN (SELECT id_ordine_cliente FROM ordini_clienti_righe"
                                 " WHERE codice_articolo ILIKE '%ART00123%')";
    const QByteArray righeNude = "SELECT * FROM ordini_clienti_righe WHERE id_ordine_cliente = 202400001"
                                 " ORDER BY rif_riga, codice_articolo, stato_riga, data_consegna_prevista";

    std::vector<double> dePrime, deTutte, tuPrime, tuTutte, cePrime, ceTutte, apri, nDeP, nDeT, nTuP, nTuT, nCeP,
        nCeT, nApri, nStesse, sDe, sTu;
    // The registry's whole statement as it stands, fetched bare.
    auto stessaIstruzione = [&] {
        TzMacroQuery intera = registro->MacroQuery();
        intera.MacroByName("LIMIT").setValore(" ");
        return fetchLibpq(db.handle(), registroSpalla::espansione(intera));
    };
    int righeDe = 0, righeTu = 0, righeCe = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        f->SelezionaTipologia(ordini::TipoDaEvadere);
        registro->CompletaCaricamento();
        const Misura de = apriRegistro(registro);
        sDe.push_back(stessaIstruzione());
        f->SelezionaTipologia(ordini::TipoTutti);
        registro->CompletaCaricamento();
        const Misura tu = apriRegistro(registro);
        sTu.push_back(stessaIstruzione());
        registro->MacroQuery().MacroByName("condizioni").setValore(
            registroSpalla::condizioneRicerca(registro->Filtri().at(6), "ART00123"));
        const Misura ce = apriRegistro(registro);
        registro->MacroQuery().MacroByName("condizioni").setValore("0=0");
        // The detail view stays chosen: opening reads the order in it.
        f->vistaDettagli();
        const double a = cronometra([&] { f->ApriPerModifica({202400001}); });
        const double stesse = cronometra([&] {
            ordini::leggiTestata(db, 202400001);
            ordini::leggiAttributi(db, 202400001);
            ordini::leggiRighe(db, 202400001, true);
        });
        if (f->Dati().righe.rowCount() != 200) {
            std::fprintf(stderr, "righe dell'ordine: %d\n", f->Dati().righe.rowCount());
            return 1;
        }
        int nde = 0, ntu = 0, nce = 0;
        nDeT.push_back(fetchLibpq(db.handle(), campi + daEvadere + ordine, &nde));
        nDeP.push_back(fetchLibpq(db.handle(), campi + daEvadere + ordine + pagina));
        nTuT.push_back(fetchLibpq(db.handle(), campi + tutti + ordine, &ntu));
        nTuP.push_back(fetchLibpq(db.handle(), campi + tutti + ordine + pagina));
        nCeT.push_back(fetchLibpq(db.handle(), campi + tutti + " AND " + cercaNudo + ordine, &nce));
        nCeP.push_back(fetchLibpq(db.handle(), campi + tutti + " AND " + cercaNudo + ordine + pagina));
        nApri.push_back(fetchLibpq(db.handle(), righeNude));
        nStesse.push_back(stesse);
        if (de.righe != nde || tu.righe != ntu || ce.righe != nce) {
            std::fprintf(stderr, "righe diverse: %d/%d %d/%d %d/%d\n", de.righe, nde, tu.righe, ntu, ce.righe, nce);
            return 1;
        }
        if (i == 0) {   // warm-up
            for (auto* v : {&nDeT, &nDeP, &nTuT, &nTuP, &nCeT, &nCeP, &nApri, &nStesse, &sDe, &sTu}) v->clear();
            continue;
        }
        righeDe = de.righe, righeTu = tu.righe, righeCe = ce.righe;
        dePrime.push_back(de.prime), deTutte.push_back(de.tutte), tuPrime.push_back(tu.prime);
        tuTutte.push_back(tu.tutte), cePrime.push_back(ce.prime), ceTutte.push_back(ce.tutte), apri.push_back(a);
    }
    std::printf("Ordini cliente: %d ordini, %d righe; \"Da Evadere\" %d, \"Tutti\" %d, articolo %d; mediana di %d"
                " prove\n",
                ordini, db.scalar<int>("SELECT count(*) FROM ordini_clienti_righe"), righeDe, righeTu, righeCe,
                ripetizioni);
    const TabellaFigure t(34, 30, 11);
    t.intestazione("finestra", "riferimento");
    t.riga("Da Evadere: prime righe", mediana(dePrime), "fetch prima pagina", mediana(nDeP), ObiettivoPrimeRighe);
    t.riga("Da Evadere: completo", mediana(deTutte), "fetch completo", mediana(nDeT),
           rapporto(mediana(deTutte), mediana(nDeT)));
    t.riga("Da Evadere: completo", mediana(deTutte), "stessa istruzione", mediana(sDe),
           rapporto(mediana(deTutte), mediana(sDe), false));
    t.riga("Tutti: prime righe", mediana(tuPrime), "fetch prima pagina", mediana(nTuP), ObiettivoPrimeRighe);
    t.riga("Tutti: completo", mediana(tuTutte), "fetch completo", mediana(nTuT),
           rapporto(mediana(tuTutte), mediana(nTuT)));
    t.riga("Tutti: completo", mediana(tuTutte), "stessa istruzione", mediana(sTu),
           rapporto(mediana(tuTutte), mediana(sTu), false));
    t.riga("Articolo Contenuto: prime righe", mediana(cePrime), "fetch prima pagina", mediana(nCeP),
           ObiettivoPrimeRighe);
    t.riga("Articolo Contenuto: completo", mediana(ceTutte), "fetch completo", mediana(nCeT),
           rapporto(mediana(ceTutte), mediana(nCeT)));
    t.riga("ordine di 200 righe, dettagli", mediana(apri), "stesse istruzioni", mediana(nStesse),
           rapporto(mediana(apri), mediana(nStesse)));
    t.riga("ordine di 200 righe, dettagli", mediana(apri), "fetch righe senza calcoli", mediana(nApri),
           rapporto(mediana(apri), mediana(nApri), false));
    delete f;
    return 0;
}
