// The purchase-order window over 50,000 orders of 8 lines each (2,000
// suppliers, 5,000 articles, mixed line states, a few orders without lines):
// the order registry on "Tutti gli ordini" (first rows and full load), a
// "Cerca Articolo In Ordine" search and the two alarms, each beside its bare
// statement (the plain match of the article on every line, the counts as
// written with IN and EXCEPT) fetched with libpq in the same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_ordini_fornitore [ordini] [ripetizioni]
#include "BenchComune.h"
#include "core/RegistroSpalla.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"

using namespace banco;

namespace {

// Fills an empty schema with suppliers, articles, orders and order lines. Values come from
// arithmetic on the row number rather than from random(), so two runs with the same count hold the
// same rows. With 50,000 orders, the 100 whose number divides by 500 get no lines, which leaves
// 49,900 x 8 = 399,200 lines.
void creaOrdini(Connection& db, int ordini) {
    db.execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
        " SELECT 'F' || lpad(n::text, 5, '0'), 'Fornitore ' || n, true, true FROM generate_series(1, 2000) n;"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
        " SELECT 'ART' || lpad(n::text, 5, '0'), 'Articolo ' || n, 'MP' FROM generate_series(1, 5000) n;");
    // A tenth subcontracting; lines: a quarter fulfilled, a quarter open (some late),
    // a quarter to confirm, a quarter mixed; every 500th order without lines.
    db.exec("INSERT INTO ordini_fornitori (id_ordine_fornitore, data_ordine, codice_soggetto, per_conto_lavoro)"
            " SELECT 202400000 + n, date '2024-01-01' + n % 365, 'F' || lpad((n % 2000 + 1)::text, 5, '0'),"
            " n % 10 = 0 FROM generate_series(1, :n) n",
            {{"n", ordini}});
    // The remainder of the order number by 4 picks the line state: 0 gives state 1, 1 gives state
    // 0, 2 gives state 9, and 3 takes the state from the array by line number. Delivery falls
    // three days ago when the order number leaves 1 by 97, otherwise today or later. Order 1 is
    // therefore open and late and order 2 is to confirm, so both alarms have something to find
    // even in a small run.
    db.exec("INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            " quantita, prezzo_unitario, sconto1, stato_riga, data_consegna_prevista)"
            " SELECT 202400000 + o, r, r, 'ART' || lpad(((o * 7 + r * 13) % 5000 + 1)::text, 5, '0'), r % 7 + 1,"
            " 10 + r % 5, 0,"
            " CASE o % 4 WHEN 0 THEN 1 WHEN 1 THEN 0 WHEN 2 THEN 9 ELSE (ARRAY[0, 1, 2, 1])[r % 4 + 1] END,"
            " CASE WHEN o % 97 = 1 THEN current_date - 3 ELSE current_date + (o + r) % 400 END"
            " FROM generate_series(1, :n) o, generate_series(1, 8) r WHERE o % 500 <> 0",
            {{"n", ordini}});
    // Gives the planner statistics on the freshly loaded tables before anything is timed.
    // PostgreSQL refuses VACUUM inside a transaction block, so no transaction may be open here.
    db.exec("VACUUM ANALYZE");
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the QApplication is constructed, so a setting for running
    // without a screen has to come before it.
    senzaSchermo();
    QApplication app(argc, argv);
    const int ordini = argomento(argc, argv, 1, 50000);
    const int ripetizioni = argomento(argc, argv, 2, 5);
    DatabaseBench database(QStringLiteral("kva_bench_ordini_fornitore"));
    Connection& db = database.db();
    database.creaSchema();
    creaOrdini(db, ordini);

    auto* f = new TFormOrdiniFornitore;
    f->show();
    // Lets the events queued by show() run now, so they do not land inside the first timing.
    QCoreApplication::processEvents();
    TFrameRegistroSpalla* registro = f->FrameRegistroSpallaOrdini;
    // The joins give an order of eight lines eight rows, and DISTINCT ON brings them back to one.
    // The text ends inside its WHERE so that a further AND condition can be appended.
    const QByteArray campi =
        "SELECT DISTINCT ON (id_ordine_fornitore) id_ordine_fornitore, date_trunc('day', data_ordine) AS data_ordine,"
        " nome_soggetto, codice_articolo FROM ordini_fornitori"
        " LEFT JOIN clienti_fornitori USING (codice_soggetto)"
        " LEFT JOIN ordini_fornitori_righe USING (id_ordine_fornitore) WHERE per_conto_lavoro = false";
    // DISTINCT ON needs its column to lead the ORDER BY, so this has to begin with
    // id_ordine_fornitore.
    const QByteArray ordine = " ORDER BY id_ordine_fornitore DESC";
    // The page length is read from the registry, so the bare first page asks for as many rows as
    // the window's setting.
    const QByteArray pagina = " LIMIT " + QByteArray::number(registro->ParametriCaricamento().pagina);
    const QString cercato = QStringLiteral("ART00123");
    // Added to the WHERE of campi. With 50,000 orders it leaves 70: seven order numbers in each
    // 5,000 have a line with this article and are not subcontracting.
    const QByteArray cercaNudo = " AND codice_articolo ILIKE '%ART00123%'";
    const QByteArray ritardiNudo = "SELECT count(*) FROM ordini_fornitori_righe r JOIN ordini_fornitori o"
                                   " USING (id_ordine_fornitore) WHERE r.stato_riga = 0"
                                   " AND r.data_consegna_prevista < current_date AND NOT o.per_conto_lavoro";
    const QByteArray daConfermareNudo =
        "SELECT count(*) FROM ordini_fornitori WHERE NOT per_conto_lavoro AND (id_ordine_fornitore IN"
        " (SELECT id_ordine_fornitore FROM ordini_fornitori_righe WHERE stato_riga = 9) OR id_ordine_fornitore IN"
        " (SELECT id_ordine_fornitore FROM ordini_fornitori EXCEPT SELECT id_ordine_fornitore"
        " FROM ordini_fornitori_righe))";

    std::vector<double> tuPrime, tuTutte, cePrime, ceTutte, ritardi, daConfermare, nTuP, nTuT, nCeP, nCeT, sTu, sCe,
        nRit, nConf;
    // Times the registry's current statement without the window: the LIMIT macro is blanked so
    // that the whole result comes back, and the expanded text is fetched with libpq. It uses
    // whatever "condizioni" holds at the moment of the call, so it must run before that macro is
    // changed.
    auto stessaIstruzione = [&] {
        TzMacroQuery intera = registro->MacroQuery();
        intera.MacroByName("LIMIT").setValore(" ");
        return fetchLibpq(db.handle(), registroSpalla::espansione(intera));
    };
    int righeTu = 0, righeCe = 0;
    bool inRitardo = false, conferma = false, nessunoDaConfermare = false;
    std::vector<double> tuttiConfermati;
    // One round more than asked, because round 0 only warms the caches.
    for (int i = 0; i < ripetizioni + 1; ++i) {
        f->SelezionaTipologia(ordini_fornitore::TipoTutti);
        registro->CompletaCaricamento();
        const Misura tu = apriRegistro(registro);
        sTu.push_back(stessaIstruzione());
        // Narrows the registry to the searched article for the next opening and the next
        // stessaIstruzione().
        registro->MacroQuery().MacroByName("condizioni").setValore(
            ordini_fornitore::condizioneCercaArticolo(cercato));
        const Misura ce = apriRegistro(registro);
        sCe.push_back(stessaIstruzione());
        // Back to a condition that is true for any row, so the search does not carry over into the
        // next round.
        registro->MacroQuery().MacroByName("condizioni").setValore("0=0");
        ritardi.push_back(cronometra([&] { inRitardo = ordini_fornitore::esistonoRigheInRitardo(db); }));
        daConfermare.push_back(cronometra([&] { conferma = ordini_fornitore::esistonoOrdiniDaConfermare(db); }));
        int ntu = 0, nce = 0;
        nTuT.push_back(fetchLibpq(db.handle(), campi + ordine, &ntu));
        nTuP.push_back(fetchLibpq(db.handle(), campi + ordine + pagina));
        nCeT.push_back(fetchLibpq(db.handle(), campi + cercaNudo + ordine, &nce));
        nCeP.push_back(fetchLibpq(db.handle(), campi + cercaNudo + ordine + pagina));
        nRit.push_back(fetchLibpq(db.handle(), ritardiNudo));
        nConf.push_back(fetchLibpq(db.handle(), daConfermareNudo));
        // Times are worth comparing only if both sides found the same rows. With 50,000 orders the
        // bare counts are 45,000 without the subcontracting tenth and 70 for the article.
        if (tu.righe != ntu || ce.righe != nce || !inRitardo || !conferma) {
            std::fprintf(stderr, "righe diverse: %d/%d %d/%d\n", tu.righe, ntu, ce.righe, nce);
            return 1;
        }
        if (i == 0) {   // warm-up
            // The four registry vectors are missing here because they are filled only after this
            // block.
            for (auto* v : {&nTuT, &nTuP, &nCeT, &nCeP, &nRit, &nConf, &sTu, &sCe, &ritardi, &daConfermare})
                v->clear();
            continue;
        }
        righeTu = tu.righe, righeCe = ce.righe;
        tuPrime.push_back(tu.prime), tuTutte.push_back(tu.tutte), cePrime.push_back(ce.prime);
        ceTutte.push_back(ce.tutte);
    }

    // These three counts describe the data that was timed above, so they are read before the
    // states are changed below.
    const int righeTotali = db.scalar<int>("SELECT count(*) FROM ordini_fornitori_righe");
    const int righeInRitardo = db.scalar<int>(SqlDinamico(QString::fromUtf8(ritardiNudo)));
    const int ordiniDaConfermare = db.scalar<int>(SqlDinamico(QString::fromUtf8(daConfermareNudo)));
    // Every order confirmed and with lines: the alarm looks at every order for one without lines.
    db.exec("UPDATE ordini_fornitori_righe SET stato_riga = 0 WHERE stato_riga = 9");
    // Line number 1 cannot clash, since these orders were given no lines.
    db.exec("INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo)"
            " SELECT id_ordine_fornitore, 1, 'ART00001' FROM ordini_fornitori WHERE id_ordine_fornitore % 500 = 0");
    // The update has left a dead version of each line it changed, 100,000 with 50,000 orders,
    // which would otherwise be scanned in the next timings.
    db.exec("VACUUM ANALYZE ordini_fornitori_righe");
    std::vector<double> nNessuno;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        tuttiConfermati.push_back(
            cronometra([&] { nessunoDaConfermare = !ordini_fornitore::esistonoOrdiniDaConfermare(db); }));
        nNessuno.push_back(fetchLibpq(db.handle(), daConfermareNudo));
        if (!nessunoDaConfermare) {
            std::fprintf(stderr, "ordini da confermare trovati\n");
            return 1;
        }
    }
    // Drops the warm-up round, which this loop stores with the others.
    tuttiConfermati.erase(tuttiConfermati.begin());
    nNessuno.erase(nNessuno.begin());

    std::printf("Ordini fornitore: %d ordini, %d righe; \"Tutti gli ordini\" %d, articolo %d, righe in ritardo %d,"
                " ordini da confermare %d; mediana di %d prove\n",
                ordini, righeTotali, righeTu, righeCe, righeInRitardo, ordiniDaConfermare, ripetizioni);
    const TabellaFigure t(36, 30, 11);
    t.intestazione("finestra", "riferimento");
    t.riga("Tutti gli ordini: prime righe", mediana(tuPrime), "fetch prima pagina", mediana(nTuP),
           ObiettivoPrimeRighe);
    t.riga("Tutti gli ordini: completo", mediana(tuTutte), "fetch completo", mediana(nTuT),
           rapporto(mediana(tuTutte), mediana(nTuT)));
    // Same SQL on both sides, so the gap is what the window adds. The row above also includes the
    // difference between two statements.
    t.riga("Tutti gli ordini: completo", mediana(tuTutte), "stessa istruzione", mediana(sTu),
           rapporto(mediana(tuTutte), mediana(sTu), false));
    t.riga("Cerca Articolo In Ordine: prime righe", mediana(cePrime), "fetch prima pagina", mediana(nCeP),
           ObiettivoPrimeRighe);
    t.riga("Cerca Articolo In Ordine: completo", mediana(ceTutte), "fetch completo", mediana(nCeT),
           rapporto(mediana(ceTutte), mediana(nCeT)));
    t.riga("Cerca Articolo In Ordine: completo", mediana(ceTutte), "stessa istruzione", mediana(sCe),
           rapporto(mediana(ceTutte), mediana(sCe), false));
    t.riga("righe in ritardo (allarme)", mediana(ritardi), "fetch conteggio", mediana(nRit), "(obiettivo < 50 ms)");
    t.riga("ordini da confermare (allarme)", mediana(daConfermare), "fetch conteggio", mediana(nConf),
           "(obiettivo < 50 ms)");
    t.riga("da confermare, nessuno (allarme)", mediana(tuttiConfermati), "fetch conteggio", mediana(nNessuno),
           "(obiettivo < 50 ms)");
    // The form goes while the application and the database, both declared before it, still exist.
    delete f;
    return 0;
}
