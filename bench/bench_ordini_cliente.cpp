// The customer-order window over 300,000 order lines (30,000 orders, 2,000
// customers, 5,000 articles, mixed states): the order registry on "Da
// Evadere" and "Tutti" (first rows, and full load with the focused order in
// the form), an "Articolo Contenuto"
// search, and opening a 200-line order in the detail view (also with the
// customer's side registries, which follow it), each beside its bare
// statement fetched with libpq in the same run (the order beside every
// statement the window reads it with: version, header, attributes, customer,
// lines). The search and the
// order's lines are also timed as the statements read them before they were
// made set-based, and the run fails unless both readings, and the "Prodotti
// Acquistati" of the order's customer, give the same rows (number and md5 of
// the values). The registry's rows of each load are compared with its bare
// fetch's the same way, in every run; the ratios of "Da Evadere" and of the
// order are also given run by run (the aim holds in each).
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
    // What the order's computed columns read: lines alike (one article, text,
    // price and date) in several states, attributes, planning links, and
    // revisions beside NULL ones for the customer's products.
    db.execScript(
        "UPDATE ordini_clienti_righe SET codice_articolo = 'ART00022', descrizione_riga = 'Riga comune'"
        " WHERE id_ordine_cliente = 202400001 AND numero_riga BETWEEN 21 AND 40;"
        "UPDATE ordini_clienti_righe SET revisione_articolo = numero_riga % 2"
        " WHERE id_ordine_cliente = 202400001 AND numero_riga BETWEEN 31 AND 60;"
        "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES ('COL', 'Colore'),"
        " ('LUN', 'Lunghezza');"
        "INSERT INTO ordini_clienti_righe_attributi_valori SELECT 202400001, r, 'COL', CASE WHEN r % 3 > 0 THEN"
        " 'Rosso' END FROM generate_series(1, 200, 7) r;"
        "INSERT INTO ordini_clienti_righe_attributi_valori SELECT 202400001, r, 'LUN', r::text"
        " FROM generate_series(1, 200, 14) r;"
        "INSERT INTO legami_pianificazione (id_ppp, id_ordine_cliente, numero_riga, livello_legame)"
        " SELECT CASE WHEN r % 20 > 0 THEN r END, 202400001, r, 0 FROM generate_series(5, 200, 10) r;");
    db.exec("VACUUM ANALYZE");
}

// The lines of an order as they were read before the quantities fulfilled,
// the planning flags and the attribute texts were worked out for the whole
// order at once (a sub-select and a function call per line).
QString righePrecedenti(const char* coda) {
    return QStringLiteral(
               "SELECT r.id_ordine_cliente, r.numero_riga, r.rif_riga, r.codice_articolo, r.revisione_articolo,"
               " r.descrizione_riga, r.codice_unita_misura, r.quantita, r.prezzo_unitario, r.sconto_1, r.sconto_2,"
               " r.sconto_3, r.sconto_4, r.percentuale_provvigioni, r.data_consegna_prevista,"
               " r.data_spedizione_prevista, r.stato_riga, r.data_inserimento, r.data_operazione, r.id_offerta,"
               " r.revisione_offerta, r.riga_offerta, r.descrizione_aggiuntiva_fattura,"
               " r.numero_riga_dipendenza_evasione, r.id_ddt_uscita, r.riga_ddt_uscita, r.id_fattura_vendita,"
               " (SELECT coalesce(sum(e.quantita), 0) FROM ordini_clienti_righe e"
               "   WHERE e.id_ordine_cliente = r.id_ordine_cliente AND e.stato_riga = 1"
               "     AND e.codice_articolo IS NOT DISTINCT FROM r.codice_articolo"
               "     AND e.descrizione_riga IS NOT DISTINCT FROM r.descrizione_riga"
               "     AND e.prezzo_unitario IS NOT DISTINCT FROM r.prezzo_unitario"
               "     AND e.data_consegna_prevista IS NOT DISTINCT FROM r.data_consegna_prevista) AS qta_evasa,"
               " EXISTS (SELECT 1 FROM legami_pianificazione l WHERE l.id_ordine_cliente = r.id_ordine_cliente"
               "   AND l.numero_riga = r.rif_riga AND l.id_ppp IS NOT NULL) AS pianificato,"
               " get_attributi_riga_ordine_stringa(r.id_ordine_cliente, r.rif_riga) AS attributi_riga,"
               " NULL::numeric AS sub_totale, NULL::text AS sconto_totale, NULL::text AS stato,"
               " NULL::boolean AS fatturata, NULL::text AS link"
               " FROM ordini_clienti_righe r WHERE r.id_ordine_cliente = :id") +
           QString::fromUtf8(coda);
}

// The standard view as it was read before, over the lines above.
QString righeStandardPrecedenti() {
    return "WITH righe AS (" + righePrecedenti(" AND r.stato_riga NOT IN (2, 6)") +
           ") SELECT id_ordine_cliente, NULL::integer AS numero_riga, rif_riga, codice_articolo,"
           " revisione_articolo, descrizione_riga, codice_unita_misura, sum(quantita) AS quantita, prezzo_unitario,"
           " sconto_1, sconto_2, sconto_3, sconto_4, percentuale_provvigioni, NULL::date AS data_consegna_prevista,"
           " NULL::date AS data_spedizione_prevista, NULL::integer AS stato_riga,"
           " NULL::timestamp AS data_inserimento, NULL::timestamp AS data_operazione, id_offerta,"
           " revisione_offerta, riga_offerta, NULL::text AS descrizione_aggiuntiva_fattura,"
           " numero_riga_dipendenza_evasione, NULL::integer AS id_ddt_uscita, NULL::integer AS riga_ddt_uscita,"
           " NULL::integer AS id_fattura_vendita, qta_evasa, pianificato, attributi_riga, sub_totale,"
           " sconto_totale, stato, fatturata, link"
           " FROM righe GROUP BY id_ordine_cliente, rif_riga, codice_articolo, revisione_articolo,"
           " descrizione_riga, codice_unita_misura, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4,"
           " percentuale_provvigioni, id_offerta, revisione_offerta, riga_offerta,"
           " numero_riga_dipendenza_evasione, qta_evasa, pianificato, attributi_riga, sub_totale, sconto_totale,"
           " stato, fatturata, link ORDER BY rif_riga, codice_articolo";
}

// "Prodotti Acquistati" as its condition read them before: the latest order
// looked up again for every line.
FrammentoSql acquistatiPrecedenti(const QString& cliente) {
    return FrammentoSql("o.codice_soggetto = ") + FrammentoSql::valore(cliente) +
           " AND o.id_ordine_cliente = (SELECT max(o2.id_ordine_cliente) FROM ordini_clienti o2"
           " JOIN ordini_clienti_righe r2 USING (id_ordine_cliente) WHERE o2.codice_soggetto = o.codice_soggetto"
           " AND r2.codice_articolo = r.codice_articolo"
           " AND r2.revisione_articolo IS NOT DISTINCT FROM r.revisione_articolo)";
}

// Whether two readings gave the same rows; tells what differs when they did not.
bool uguali(const RowSet& prima, const RowSet& dopo, const char* cosa) {
    const QByteArray a = banco::impronta(prima), b = banco::impronta(dopo);
    if (prima.rowCount() == dopo.rowCount() && a == b) return true;
    std::fprintf(stderr, "%s: righe diverse: prima %d (%s), ora %d (%s)\n", cosa, prima.rowCount(), a.constData(),
                 dopo.rowCount(), b.constData());
    return false;
}

// The rows of a registry's whole statement with `condizione` in place of the
// macro's; `ordine`, when given, orders rows its own ordering leaves tied.
RowSet righeRegistro(Connection& db, TzMacroQuery q, const char* macro, const FrammentoSql& condizione,
                     const FrammentoSql& ordine = {}) {
    q.MacroByName(macro).setValore(condizione);
    if (!ordine.isEmpty()) q.MacroByName("ORDER_BY").setValore(ordine);
    q.MacroByName("LIMIT").setValore(" ");
    const TzMacroQuery::Espansione e = registroSpalla::espansione(q);
    return db.query(SqlDinamico(e.sql), e.parametri);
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

    const QString cercato = QStringLiteral("ART00123");
    int articoloContenuto = 0;
    while (registro->Filtri().at(articoloContenuto).Didascalia != "Articolo Contenuto") ++articoloContenuto;
    const TFiltroRegistro& filtroArticolo = registro->Filtri().at(articoloContenuto);
    const QString righeOrdinate =
        " ORDER BY r.rif_riga, r.codice_articolo, r.stato_riga, r.data_consegna_prevista";
    TzMacroQuery::Espansione righePrima;
    righePrima.sql = righePrecedenti(righeOrdinate.toUtf8().constData());
    righePrima.parametri = {{"id", 202400001}};

    std::vector<double> dePrime, deTutte, tuPrime, tuTutte, cePrime, ceTutte, apri, nDeP, nDeT, nTuP, nTuT, nCeP,
        nCeT, nApri, nStesse, sDe, sTu, sCe, pCe, pRighe, nRighe, apriERegistri, rapportiDe, rapportiApri;
    // The registry's whole statement as it stands, fetched bare.
    auto stessaIstruzione = [&] {
        TzMacroQuery intera = registro->MacroQuery();
        intera.MacroByName("LIMIT").setValore(" ");
        return fetchLibpq(db.handle(), registroSpalla::espansione(intera));
    };
    // The window as the user has it when choosing an entry: the list whole,
    // the customer's registries following the order shown, everything drawn.
    // Otherwise what the step before left for the event loop would be timed
    // inside the load.
    const auto aRiposo = [&] {
        registro->CompletaCaricamento();
        f->FrameRegistroSpallaArticoli->RicaricaInAttesa();
        f->FrameRegistroSpallaArticoliAcquistati->RicaricaInAttesa();
        QCoreApplication::processEvents();
    };
    int righeDe = 0, righeTu = 0, righeCe = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        f->SelezionaTipologia(ordini::TipoDaEvadere);
        aRiposo();
        // The run's bare fetch of "Da Evadere" and of the order's statements
        // is the mean of one right before and one right after the window's
        // load, which read the same rows as warm as the window does: a fetch
        // taken after other work reads them colder, and back to back the same
        // fetch takes as little as half the time.
        int nde = 0;
        const double deNudoPrima = fetchLibpq(db.handle(), campi + daEvadere + ordine);
        const Misura de = apriRegistro(registro);
        const double deNudo = (deNudoPrima + fetchLibpq(db.handle(), campi + daEvadere + ordine, &nde)) / 2;
        const QByteArray mde = impronta(registro->GetQueryRegistro());
        sDe.push_back(stessaIstruzione());
        f->SelezionaTipologia(ordini::TipoTutti);
        aRiposo();
        const Misura tu = apriRegistro(registro);
        const QByteArray mtu = impronta(registro->GetQueryRegistro());
        sTu.push_back(stessaIstruzione());
        // The condition the registry's "Articolo Contenuto" entry runs.
        registro->MacroQuery().MacroByName("condizioni").setValore(ordini::condizioneArticoloContenuto(cercato));
        const Misura ce = apriRegistro(registro);
        const QByteArray mce = impronta(registro->GetQueryRegistro());
        sCe.push_back(stessaIstruzione());
        registro->MacroQuery().MacroByName("condizioni").setValore(
            registroSpalla::condizioneRicerca(filtroArticolo, cercato));
        pCe.push_back(stessaIstruzione());
        registro->MacroQuery().MacroByName("condizioni").setValore("0=0");
        // The detail view stays chosen: opening reads the order in it.
        f->vistaDettagli();
        // Every statement the window reads the order with.
        const auto stesseIstruzioni = [&] {
            return cronometra([&] {
                ordini::leggiVersione(db, 202400001);
                const RowSet testata = ordini::leggiTestata(db, 202400001);
                ordini::leggiAttributi(db, 202400001);
                ordini::leggiClienteOrdine(db, testata.at(0, "codice_soggetto").asString(),
                                           testata.at(0, "termini_pagamento").asString());
                ordini::leggiRighe(db, 202400001, true);
            });
        };
        const double stessePrima = stesseIstruzioni();
        const double a = cronometra([&] { f->ApriPerModifica({202400001}); });
        const double stesse = (stessePrima + stesseIstruzioni()) / 2;
        // The customer's registries follow at the next turn of the event loop.
        const double r = cronometra([&] {
            f->FrameRegistroSpallaArticoli->RicaricaInAttesa();
            f->FrameRegistroSpallaArticoliAcquistati->RicaricaInAttesa();
        });
        if (f->Dati().righe.rowCount() != 200) {
            std::fprintf(stderr, "righe dell'ordine: %d\n", f->Dati().righe.rowCount());
            return 1;
        }
        int ntu = 0, nce = 0;
        nDeT.push_back(deNudo);
        nDeP.push_back(fetchLibpq(db.handle(), campi + daEvadere + ordine + pagina));
        nTuT.push_back(fetchLibpq(db.handle(), campi + tutti + ordine, &ntu));
        nTuP.push_back(fetchLibpq(db.handle(), campi + tutti + ordine + pagina));
        nCeT.push_back(fetchLibpq(db.handle(), campi + tutti + " AND " + cercaNudo + ordine, &nce));
        nCeP.push_back(fetchLibpq(db.handle(), campi + tutti + " AND " + cercaNudo + ordine + pagina));
        nApri.push_back(fetchLibpq(db.handle(), righeNude));
        nStesse.push_back(stesse);
        nRighe.push_back(cronometra([&] { ordini::leggiRighe(db, 202400001, true); }));
        pRighe.push_back(cronometra([&] { db.query(SqlDinamico(righePrima.sql), righePrima.parametri); }));
        if (de.righe != nde || tu.righe != ntu || ce.righe != nce) {
            std::fprintf(stderr, "righe diverse: %d/%d %d/%d %d/%d\n", de.righe, nde, tu.righe, ntu, ce.righe, nce);
            return 1;
        }
        // The values of the rows the registry shows, as the bare fetch reads them.
        const auto valori = [&](const QByteArray& sql) { return impronta(db.query(SqlDinamico(QString::fromUtf8(sql)))); };
        if (mde != valori(campi + daEvadere + ordine) || mtu != valori(campi + tutti + ordine) ||
            mce != valori(campi + tutti + " AND " + cercaNudo + ordine)) {
            std::fprintf(stderr, "valori diversi dal fetch nudo: Da Evadere %s, Tutti %s, articolo %s\n",
                         mde == valori(campi + daEvadere + ordine) ? "uguali" : "diversi",
                         mtu == valori(campi + tutti + ordine) ? "uguali" : "diversi",
                         mce == valori(campi + tutti + " AND " + cercaNudo + ordine) ? "uguali" : "diversi");
            return 1;
        }
        if (i == 0) {   // warm-up
            for (auto* v : {&nDeT, &nDeP, &nTuT, &nTuP, &nCeT, &nCeP, &nApri, &nStesse, &sDe, &sTu, &sCe, &pCe, &pRighe,
                            &nRighe})
                v->clear();
            continue;
        }
        righeDe = de.righe, righeTu = tu.righe, righeCe = ce.righe;
        rapportiDe.push_back(de.tutte / nDeT.back());
        rapportiApri.push_back(a / nStesse.back());
        dePrime.push_back(de.prime), deTutte.push_back(de.tutte), tuPrime.push_back(tu.prime);
        tuTutte.push_back(tu.tutte), cePrime.push_back(ce.prime), ceTutte.push_back(ce.tutte), apri.push_back(a);
        apriERegistri.push_back(a + r);
    }
    // The same rows as before: the search (also with two terms, other case and
    // a blank inside a term), the order's lines in the three readings, and the
    // products its customer bought.
    bool stesseRighe = true;
    for (const QString& testo : {cercato, QStringLiteral("art0012&&ART0001"), QStringLiteral("00123 ART")})
        stesseRighe &= uguali(righeRegistro(db, registro->MacroQuery(), "condizioni",
                                            registroSpalla::condizioneRicerca(filtroArticolo, testo)),
                              righeRegistro(db, registro->MacroQuery(), "condizioni",
                                            ordini::condizioneArticoloContenuto(testo)),
                              qPrintable("Articolo Contenuto " + testo));
    const Params id{{"id", 202400001}};
    stesseRighe &= uguali(db.query(SqlDinamico(righePrima.sql), id), ordini::leggiRighe(db, 202400001, true),
                          "righe dell'ordine");
    stesseRighe &= uguali(db.query(SqlDinamico(righePrecedenti(" AND r.stato_riga = ANY(:stati)") + righeOrdinate),
                                   {{"id", 202400001}, {"stati", ordini::statiValidi(ordini::TipoDaEvadere)}}),
                          ordini::leggiRighe(db, 202400001, true, ordini::statiValidi(ordini::TipoDaEvadere)),
                          "righe valide dell'ordine");
    stesseRighe &= uguali(db.query(SqlDinamico(righeStandardPrecedenti()), id),
                          ordini::leggiRighe(db, 202400001, false), "righe dell'ordine, vista standard");
    const TzMacroQuery acquistati = f->FrameRegistroSpallaArticoliAcquistati->MacroQuery();
    const FrammentoSql ogniColonna("ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11");
    stesseRighe &= uguali(
        righeRegistro(db, acquistati, "condizione_fissa", acquistatiPrecedenti("C00002"), ogniColonna),
        righeRegistro(db, acquistati, "condizione_fissa", ordini::condizioneArticoliAcquistati("C00002"), ogniColonna),
        "Prodotti Acquistati");
    if (!stesseRighe) return 1;

    std::printf("Ordini cliente: %d ordini, %d righe; \"Da Evadere\" %d, \"Tutti\" %d, articolo %d; mediana di %d"
                " prove\n",
                ordini, db.scalar<int>("SELECT count(*) FROM ordini_clienti_righe"), righeDe, righeTu, righeCe,
                ripetizioni);
    const TabellaFigure t(34, 30, 11);
    t.intestazione("finestra", "riferimento");
    t.riga("Da Evadere: prime righe", mediana(dePrime), "fetch prima pagina", mediana(nDeP), ObiettivoPrimeRighe);
    // The aim of "Da Evadere" and of the order holds for the median of the run; the range of the single
    // rounds is shown beside it.
    const auto perProva = [](const std::vector<double>& r) {
        const auto [minimo, massimo] = std::minmax_element(r.begin(), r.end());
        char testo[80];
        std::snprintf(testo, sizeof testo, " (obiettivo <= 1.5x; prova per prova %.2f-%.2fx)", *minimo, *massimo);
        return std::string(testo);
    };
    t.riga("Da Evadere: completo", mediana(deTutte), "fetch completo", mediana(nDeT),
           rapporto(mediana(deTutte), mediana(nDeT), false) + perProva(rapportiDe));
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
    t.riga("Articolo Contenuto: completo", mediana(ceTutte), "stessa istruzione", mediana(sCe),
           rapporto(mediana(ceTutte), mediana(sCe), false));
    t.riga("Articolo Contenuto: completo", mediana(ceTutte), "istruzione precedente", mediana(pCe),
           rapporto(mediana(ceTutte), mediana(pCe), false));
    t.riga("ordine di 200 righe, dettagli", mediana(apri), "stesse istruzioni", mediana(nStesse),
           rapporto(mediana(apri), mediana(nStesse), false) + perProva(rapportiApri));
    t.riga("  poi i registri del cliente", mediana(apriERegistri), "stesse istruzioni", mediana(nStesse),
           rapporto(mediana(apriERegistri), mediana(nStesse), false));
    t.riga("ordine di 200 righe, dettagli", mediana(apri), "fetch righe senza calcoli", mediana(nApri),
           rapporto(mediana(apri), mediana(nApri), false));
    t.riga("righe dell'ordine", mediana(nRighe), "istruzione precedente", mediana(pRighe),
           rapporto(mediana(nRighe), mediana(pRighe), false));
    std::printf("  righe uguali: si (Articolo Contenuto, righe dell'ordine nelle tre viste, Prodotti Acquistati:"
                " numero e md5 dei valori come le istruzioni precedenti; Da Evadere, Tutti e articolo: md5 dei valori"
                " come il fetch nudo in ogni prova)\n");
    delete f;
    return 0;
}
