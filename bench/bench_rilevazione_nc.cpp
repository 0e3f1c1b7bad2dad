// The non-conformity detection lists "Lotti Materiale" and "Serial Number"
// over 1,000,000 movements, 100,000 lots and 100,000 serial numbers (10,000
// articles, 20 warehouses), searched on one article as the article list's
// synchronisation searches them: until the first rows are drawn and until the
// whole list is in, beside the bare SQL of that article's lot stock, the
// list's own statement sent through bare libpq, and the statement grouping
// every movement that the lists replace, all measured in the same run. The
// run fails when a list's rows differ from the grouping statement's.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_rilevazione_nc [movimenti] [lotti] [ripetizioni]
#include "BenchComune.h"
#include "core/RegistroSpalla.h"
#include "core/TFormGestione.h"
#include "quality/rilevazione/RilevazioneNC.h"
#include <QComboBox>

using namespace banco;

namespace {

const QByteArray Articolo = "ART00123";

// Lots and serial numbers spread over the articles (ten of each per article
// with the default sizes, one serial in five delivered); eight movements in
// ten on a lot, one in ten on a serial number, over every warehouse.
void popola(Connection& db, int movimenti, int lotti) {
    db.exec("INSERT INTO magazzini (codice_magazzino, nome_magazzino)"
            " SELECT 'W' || lpad(n::text, 2, '0'), 'Magazzino ' || n FROM generate_series(1, 20) n");
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
            " SELECT 'ART' || lpad(n::text, 5, '0'), 'Articolo ' || n, CASE WHEN n % 3 = 0 THEN 'PR' ELSE 'MP' END"
            " FROM generate_series(1, 10000) n");
    db.exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, revisione_articolo, quantita_lotto)"
            " SELECT n, 'ART' || lpad((n % 10000 + 1)::text, 5, '0'), 0, 100 FROM generate_series(1, :lotti) n",
            {{"lotti", lotti}});
    db.exec("INSERT INTO sn (codice_articolo, sn, revisione_articolo, quantita_per_etichetta, consegnato)"
            " SELECT 'ART' || lpad((n % 10000 + 1)::text, 5, '0'), n, 0, 1, n % 5 = 0"
            " FROM generate_series(1, :lotti) n",
            {{"lotti", lotti}});
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
            " quantita_movimento, id_lotto_materiale, sn)"
            " SELECT 'ART' || lpad(((CASE WHEN n % 10 <= 8 THEN n % :lotti + 1 ELSE n END) % 10000 + 1)::text, 5, '0'),"
            "        0, timestamp '2023-01-01' + (n % 730) * interval '1 day',"
            "        'W' || lpad(((n / 100000 + n) % 20 + 1)::text, 2, '0'),"
            "        CASE WHEN n % 4 = 0 THEN -(n % 5 + 1) ELSE n % 9 + 1 END,"
            "        CASE WHEN n % 10 < 8 THEN n % :lotti + 1 END, CASE WHEN n % 10 = 8 THEN n % :lotti + 1 END"
            " FROM generate_series(1, :movimenti) n",
            {{"movimenti", movimenti}, {"lotti", lotti}});
    db.exec("VACUUM ANALYZE");
}

class FormBench : public TFormGestione {
public:
    FormBench() {
        setObjectName("BenchRilevazioneNC");
        rilevazione = new RilevazioneNC(this);
    }
    RilevazioneNC* rilevazione;
};

// The search the article list's synchronisation starts, run when its timer
// fires: until the rows are drawn, and until the list says it is whole.
Misura cercaArticolo(TFrameRegistroSpalla* lista) {
    bool finito = false;
    QMetaObject::Connection c =
        QObject::connect(lista, &TFrameRegistroSpalla::caricamentoCompletato, [&] { finito = true; });
    lista->SelezionaFiltro("Codice o Descr.ne Articolo");
    lista->edFiltro->setEditText(QString::fromLatin1(Articolo));
    QElapsedTimer t;
    t.start();
    lista->TimerFiltroTimer();
    QCoreApplication::processEvents();   // the grid drawn
    Misura m;
    m.prime = ms(t);
    m.mostrate = lista->gridRegistro->vista()->model()->rowCount();
    while (!finito) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    m.tutte = ms(t);
    QObject::disconnect(c);
    m.righe = lista->GetQueryRegistro().rowCount();
    return m;
}

// The rows as a sorted list of texts: the statements order only by article,
// so rows of one article may come in any order.
QByteArray righeOrdinate(const RowSet& righe) {
    QStringList testi;
    for (int r = 0; r < righe.rowCount(); ++r) {
        QStringList valori;
        for (int c = 0; c < righe.columnCount(); ++c)
            valori << (righe.value(r, c).isNull() ? QStringLiteral("<null>") : Campo(righe.value(r, c)).asString());
        testi << valori.join(QLatin1Char('|'));
    }
    testi.sort();
    return QCryptographicHash::hash(testi.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Md5).toHex();
}

const QByteArray CondizioneArticolo =
    " AND ((CAST(codice_articolo AS text) ILIKE '%" + Articolo + "%') OR (CAST(descrizione_articolo AS text) ILIKE '%" +
    Articolo + "%'))";

// The statements the lists replace: every lot's and serial's stock grouped
// from every movement, then joined.
const QByteArray LottiRaggruppati =
    "SELECT id_lotto_materiale, codice_articolo, revisione_articolo, descrizione_articolo, id_ddt_ingresso,"
    "codice_bolla, quantita_lotto, codice_lotto_fornitore, codice_commessa,codice_lotto_cliente,codice_soggetto,"
    "nome_soggetto, codice_magazzino,giacenza FROM lotti_materiale LEFT JOIN articoli USING(codice_articolo)"
    " LEFT JOIN (SELECT id_lotto_materiale,codice_magazzino,SUM(quantita_movimento) AS giacenza"
    " FROM ONLY movimenti_magazzino WHERE"
    " id_lotto_materiale IS NOT NULL GROUP BY id_lotto_materiale,codice_magazzino HAVING SUM(quantita_movimento) > 0 )"
    " AS foo USING(id_lotto_materiale) LEFT JOIN ddt_ingresso USING(id_ddt_ingresso) LEFT JOIN clienti_fornitori"
    " USING(codice_soggetto) WHERE (0=0)" + CondizioneArticolo + " ORDER BY codice_articolo desc";
const QByteArray SerialRaggruppati =
    "SELECT sn.sn,sn.codice_articolo,descrizione_articolo,codice_commessa,fase,revisione_articolo,finito,id_ddt_uscita,"
    "clienti_fornitori.nome_soggetto,ddt_uscita.codice_soggetto,sn.id_packing,bar.codice_magazzino FROM sn JOIN"
    " articoli USING(codice_articolo) LEFT JOIN packing USING (id_packing) LEFT JOIN ddt_uscita USING(id_ddt_uscita)"
    " LEFT JOIN clienti_fornitori ON(ddt_uscita.codice_soggetto = clienti_fornitori.codice_soggetto ) LEFT JOIN"
    " (SELECT sn,codice_magazzino,codice_articolo FROM ONLY movimenti_magazzino WHERE sn IS NOT NULL GROUP BY"
    " sn,codice_magazzino,codice_articolo HAVING SUM(quantita_movimento) > 0 ) AS bar USING(sn,codice_articolo)"
    " WHERE (not consegnato)" + CondizioneArticolo + " ORDER BY codice_articolo";

// The bare reference: the article's lots with their stock per warehouse.
const QByteArray GiacenzaLotti =
    "SELECT l.id_lotto_materiale, foo.codice_magazzino, foo.giacenza FROM lotti_materiale l LEFT JOIN"
    " (SELECT id_lotto_materiale, codice_magazzino, SUM(quantita_movimento) AS giacenza FROM ONLY movimenti_magazzino"
    "  WHERE codice_articolo = '" + Articolo + "' AND id_lotto_materiale IS NOT NULL GROUP BY 1, 2"
    "  HAVING SUM(quantita_movimento) > 0) foo USING (id_lotto_materiale) WHERE l.codice_articolo = '" + Articolo + "'";

struct Figure {
    std::vector<double> prime, tutte, stessa, raggruppata, giacenza;
    int righe = 0;
};

// One list searched `ripetizioni` times after a warm-up; false when its rows
// are not the grouping statement's.
bool misura(Connection& db, TFrameRegistroSpalla* lista, const QByteArray& raggruppata, int ripetizioni, Figure& f) {
    for (int i = 0; i < ripetizioni + 1; ++i) {
        const Misura m = cercaArticolo(lista);
        TzMacroQuery intera = lista->MacroQuery();
        intera.MacroByName("LIMIT").setValore(" ");
        const double stessa = fetchLibpq(db.handle(), registroSpalla::espansione(intera));
        const double gruppo = fetchLibpq(db.handle(), raggruppata);
        const double giacenza = fetchLibpq(db.handle(), GiacenzaLotti);
        if (i == 0) {
            const QByteArray attese = righeOrdinate(db.query(SqlDinamico(QString::fromUtf8(raggruppata))));
            const QByteArray mostrate = righeOrdinate(lista->GetQueryRegistro());
            if (m.righe == 0 || attese != mostrate) {
                std::fprintf(stderr, "%s: righe diverse (%d righe, %s invece di %s)\n", qPrintable(lista->objectName()),
                             m.righe, mostrate.constData(), attese.constData());
                return false;
            }
            continue;   // warm-up
        }
        f.righe = m.righe;
        f.prime.push_back(m.prime);
        f.tutte.push_back(m.tutte);
        f.stessa.push_back(stessa);
        f.raggruppata.push_back(gruppo);
        f.giacenza.push_back(giacenza);
    }
    return true;
}

void stampa(const TabellaFigure& tabella, const char* nome, const Figure& f) {
    const double p = mediana(f.prime), t = mediana(f.tutte), g = mediana(f.giacenza);
    char misura[80], nota[120];
    std::snprintf(misura, sizeof misura, "%s: prime righe", nome);
    std::snprintf(nota, sizeof nota, "%d righe %s", f.righe, ObiettivoPrimeRighe);
    tabella.riga(misura, p, "giacenza lotti articolo", g, nota);
    std::snprintf(misura, sizeof misura, "%s: tutta la lista", nome);
    tabella.riga(misura, t, "giacenza lotti articolo", g, rapporto(t, g));
    tabella.riga(misura, t, "stessa istruzione", mediana(f.stessa), rapporto(t, mediana(f.stessa), false));
    tabella.riga(misura, t, "movimenti raggruppati", mediana(f.raggruppata),
                 rapporto(t, mediana(f.raggruppata), false));
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int movimenti = argomento(argc, argv, 1, 1000000);
    const int lotti = argomento(argc, argv, 2, 100000);
    const int ripetizioni = argomento(argc, argv, 3, 5);
    DatabaseBench database(QStringLiteral("kva_bench_rilevazione_nc"));
    Connection& db = database.db();
    database.creaSchema();
    const double carico = cronometra([&] { popola(db, movimenti, lotti); });

    FormBench finestra;
    finestra.resize(1400, 900);
    finestra.show();
    QCoreApplication::processEvents();
    Figure lottiFig, snFig;
    if (!misura(db, finestra.rilevazione->Registro(RilevazioneNC::Lotti), LottiRaggruppati, ripetizioni, lottiFig) ||
        !misura(db, finestra.rilevazione->Registro(RilevazioneNC::SN), SerialRaggruppati, ripetizioni, snFig))
        return 1;

    std::printf("Liste di rilevazione NC: %d movimenti, %d lotti, %d serial number (caricati in %.0f ms),"
                " ricerca sull'articolo %s, mediana di %d prove\n",
                movimenti, lotti, lotti, carico, Articolo.constData(), ripetizioni);
    const TabellaFigure tabella(34, 24);
    tabella.intestazione("lista", "riferimento");
    stampa(tabella, "\"Lotti Materiale\"", lottiFig);
    stampa(tabella, "\"Serial Number\"", snFig);
    std::printf("  righe uguali: si (le due liste come le istruzioni sui movimenti raggruppati)\n");
    return 0;
}
