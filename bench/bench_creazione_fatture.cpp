// The batch invoicing run of a month: 2,000 DDTs of 10 delivered order rows
// each (200 customers, two payment terms, no deposit), invoiced in one run
// through creazioneFatture::CreaFattureVendita (headers, lines, order-row
// links, VAT summary, due dates, ledger rows, commit), beside bare SQL that
// writes the same headers, lines, order-row updates and ledger rows in one
// transaction (copied from what the run wrote, so both write the same rows).
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_creazione_fatture [ddt] [ripetizioni]
#include "BenchComune.h"
#include "invoicing/creazione/CreazioneFatture.h"

using namespace banco;

namespace {

// `ddt` DDTs of one order each, 10 rows per DDT; customer n % 200, the
// term alternating by blocks of 200 orders, so each customer has DDTs under
// both terms.
void popola(Connection& db, int ddt) {
    // The customers are 200 whatever ddt is, and the inserts below wrap on that number with % 200.
    // Even and odd articles post to two different accounts, so the ten consecutive articles of a
    // DDT touch both.
    db.execScript(
        "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione, in_vigore, data_vigore)"
        " VALUES ('22', 'Iva 22%', 22, false, true, '2020-01-01');"
        "INSERT INTO termini_pagamento (codice_termine_pagamento, numero_rate, giorni_partenza, giorni_cadenza)"
        " VALUES ('T30', 1, 30, 0), ('T60', 2, 60, 30);"
        "INSERT INTO modalita_pagamenti (codice_modalita_pagamento, spese_incasso) VALUES ('RB', 1.50);"
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('AZ', 'Azienda', false);"
        "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ', 2026);"
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, codice_modalita_pagamento,"
        " codice_termine_pagamento) SELECT 'C' || lpad(n::text, 3, '0'), 'Cliente ' || n, true, 'RB', 'T30'"
        " FROM generate_series(1, 200) n;"
        "INSERT INTO banche_x_clienti_fornitori (id_banca, codice_soggetto, obsoleta) VALUES (1, 'AZ', false);"
        "INSERT INTO banche_x_clienti_fornitori (id_banca, codice_soggetto, obsoleta)"
        " SELECT 100 + n, 'C' || lpad(n::text, 3, '0'), false FROM generate_series(1, 200) n;"
        "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, contatto_x_invio_fatture)"
        " SELECT 'C' || lpad(n::text, 3, '0'), 'Amministrazione', true FROM generate_series(1, 200) n;"
        "INSERT INTO causali (codice_causale, fatturabile) VALUES ('V', true);"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva,"
        " codice_conto) SELECT 'ART' || lpad(n::text, 3, '0'), 'Articolo ' || n, 'MP', '22',"
        " CASE WHEN n % 2 = 0 THEN '20.01' ELSE '20.10' END FROM generate_series(1, 100) n;");
    // The integer division makes the blocks: order 1 is C001 with T30, order 201 is C001 again
    // with T60. The default 2,000 gives each customer five orders under each term; up to 200
    // orders only T30 occurs.
    db.exec("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, riferimento_cliente, data_ordine,"
            " codice_causale, termini_pagamento, modalita_pagamento, generato_da_ddt)"
            " SELECT n, 'C' || lpad(((n - 1) % 200 + 1)::text, 3, '0'), 'R' || n, '2026-02-15', 'V',"
            " CASE WHEN (n - 1) / 200 % 2 = 0 THEN 'T30' ELSE 'T60' END, 'RB', false"
            " FROM generate_series(1, :n) n",
            {{"n", ddt}});
    // The customer comes from the same expression as in the orders, so change both together. The
    // dates run from 1 to 28 March, inside the period main invoices. lpad cuts longer numbers to
    // five digits, so codice_bolla stays distinct up to 99,999 DDTs.
    db.exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla, codice_soggetto, codice_causale)"
            " SELECT n, '2026' || lpad(n::text, 5, '0'), DATE '2026-03-01' + n % 28,"
            " 'C' || lpad(((n - 1) % 200 + 1)::text, 3, '0'), 'V' FROM generate_series(1, :n) n",
            {{"n", ddt}});
    // Row k of order n ships as row k of DDT n, on the same day. Row 3 of order 1 is 4 pieces at
    // 13.50 (10 + 3 + 0.5) with sconto_1 at 10. All prices end in .50, which azzera counts on when
    // it leaves prezzo_unitario alone.
    db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga, data_operazione,"
            " codice_articolo, descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1,"
            " id_ddt_uscita, riga_ddt_uscita)"
            " SELECT n, k, k, 1, TIMESTAMP '2026-03-01 10:00' + (n % 28) * INTERVAL '1 day',"
            " 'ART' || lpad(((n * 10 + k) % 100 + 1)::text, 3, '0'), 'Articolo di prova ' || k, 'PZ', 1 + k % 5,"
            " 10 + (n * k) % 90 + 0.5, CASE WHEN k % 3 = 0 THEN 10 ELSE 0 END, n, k"
            " FROM generate_series(1, :n) n, generate_series(1, 10) k",
            {{"n", ddt}});
    db.exec("VACUUM ANALYZE");
}

// Back to nothing invoiced (the run's link leaves the two-decimal prices as they were).
void azzera(Connection& db) {
    // The order matters: ledger rows and order rows let go of id_fattura_vendita first, and the
    // headers go last. The WHERE spares unlinked rows a needless new version. The rif_ tables
    // stay, as scritturaNuda reads them next.
    db.execScript("DELETE FROM movimenti_contabili;"
                  "UPDATE ordini_clienti_righe SET id_fattura_vendita = NULL WHERE id_fattura_vendita IS NOT NULL;"
                  "DELETE FROM fatture_vendita_righe;"
                  "DELETE FROM fatture_vendita;");
    // The deletes and the update leave dead row versions behind; uncleared, they would make each
    // pass work on bulkier tables than the one before. VACUUM cannot run in a transaction block,
    // so it is sent apart from the script.
    db.exec("VACUUM ANALYZE");
}

// What the run wrote, kept for the bare writes.
void copiaScritto(Connection& db) {
    // To be called after the run and before azzera, or the copies are empty. SELECT * keeps the
    // column order, on which the INSERT ... SELECT * of scritturaNuda relies. The DROP clears the
    // copies of the previous pass.
    db.execScript("DROP TABLE IF EXISTS rif_testate, rif_righe, rif_legami, rif_movimenti;"
                  "CREATE TABLE rif_testate AS SELECT * FROM fatture_vendita;"
                  "CREATE TABLE rif_righe AS SELECT * FROM fatture_vendita_righe;"
                  "CREATE TABLE rif_legami AS SELECT id_ordine_cliente, numero_riga, id_fattura_vendita,"
                  " prezzo_unitario FROM ordini_clienti_righe WHERE id_fattura_vendita IS NOT NULL;"
                  "CREATE TABLE rif_movimenti AS SELECT * FROM movimenti_contabili;");
}

// The same rows written with bare SQL in one transaction.
double scritturaNuda(Connection& db) {
    // Needs the copies made by copiaScritto and the tables emptied by azzera, since it inserts the
    // same ids again.
    return cronometra([&] {
        UnitOfWork uow(db);
        db.execScript(
            "INSERT INTO fatture_vendita SELECT * FROM rif_testate;"
            "INSERT INTO fatture_vendita_righe SELECT * FROM rif_righe;"
            "UPDATE ordini_clienti_righe o SET id_fattura_vendita = l.id_fattura_vendita,"
            " prezzo_unitario = l.prezzo_unitario FROM rif_legami l"
            " WHERE o.id_ordine_cliente = l.id_ordine_cliente AND o.numero_riga = l.numero_riga;"
            "INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere, codice_conto,"
            " tipo_conto, codice_cliente, descrizione_movimento, id_fattura_vendita)"
            " SELECT id_movimento_contabile, data_movimento, dare, avere, codice_conto, tipo_conto, codice_cliente,"
            " descrizione_movimento, id_fattura_vendita FROM rif_movimenti;");
        // Inside the timed lambda, so the commit weighs on this side as it does on the run's.
        uow.commit();
    });
}

}  // namespace

// Each pass selects, invoices, counts, copies what was written, resets, writes the copy back with
// bare SQL and resets again. Both writers thus start from tables with nothing invoiced, and the
// next selection finds the same DDTs.
int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int ddt = argomento(argc, argv, 1, 2000);
    const int ripetizioni = argomento(argc, argv, 2, 3);
    DatabaseBench database(QStringLiteral("kva_bench_creazione_fatture"));
    Connection& db = database.db();
    database.creaSchema();
    popola(db, ddt);
    // Possible only once DatabaseBench has set the global. The code and the rate match the
    // codici_iva row that popola inserts.
    MDPrincipale->CodiceIvaCorrente = "22";
    MDPrincipale->AliquotaIvaCorrente = Decimal(22);
    const creazioneFatture::Periodo marzo{QDate(2026, 3, 1), QDate(2026, 3, 31), QString()};

    std::vector<double> tSelezione, tCreazione, tNudo;
    int fatture = 0, righe = 0, legami = 0, movimenti = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        creazioneFatture::Selezione s;
        const double selezione = cronometra([&] { s = creazioneFatture::CaricaSelezione(db, marzo); });
        creazioneFatture::EsitoCreazione esito;
        const double creazione =
            cronometra([&] { esito = creazioneFatture::CreaFattureVendita(db, marzo, QDate(2026, 3, 31), s); });
        // The counts are read outside the timed lambdas and before azzera wipes them.
        fatture = int(esito.fattureCreate.size());
        righe = db.scalar<int>("SELECT count(*) FROM fatture_vendita_righe");
        legami = db.scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_fattura_vendita IS NOT NULL");
        movimenti = db.scalar<int>("SELECT count(*) FROM movimenti_contabili");
        copiaScritto(db);
        azzera(db);
        const double nudo = scritturaNuda(db);
        azzera(db);
        // Skipped only after the second azzera, so the warm-up leaves no invoices for the next
        // pass.
        if (i == 0) continue;   // warm-up
        tSelezione.push_back(selezione), tCreazione.push_back(creazione), tNudo.push_back(nudo);
    }
    const double creazione = mediana(tCreazione), nudo = mediana(tNudo);
    std::printf("Creazione fatture: %d DDT di 10 righe, 200 clienti, due termini; mediana di %d prove\n", ddt,
                ripetizioni);
    std::printf("  fatture %d, righe %d, righe d'ordine collegate %d, movimenti contabili %d\n", fatture, righe,
                legami, movimenti);
    std::printf("  selezione (Visualizza)        %8.1f ms\n", mediana(tSelezione));
    // The ratio sets the creation alone against the bare writes; the selection has its own line
    // above and no reference. A bare time of 0 prints 0.00x.
    std::printf("  Crea Fatture Vendita          %8.1f ms   scrittura SQL nuda %8.1f ms   %.2fx (obiettivo <= 3x)\n",
                creazione, nudo, nudo > 0 ? creazione / nudo : 0.0);
    // 200 customers under two terms make 400 invoices, and 2,000 DDTs of 10 rows make 20,000
    // links. Other sizes are not checked: 200 DDTs, for one, have a single term. A missed time
    // target does not change the exit code.
    const bool atteso = ddt != 2000 || (fatture == 400 && legami == 20000);
    if (!atteso) std::printf("  conteggi inattesi\n");
    return atteso ? 0 : 1;
}
