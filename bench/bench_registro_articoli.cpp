// The article registry over 100,000 articles with 5 attribute values each:
// the registry as the article window sets it up (DISTINCT over the join with
// the attribute values) until the first rows are shown and until every row
// is in, with and without a "Codice o Descrizione Articolo" search, beside a
// bare libpq fetch of the registry's own statement and of the same rows
// without the attribute join and DISTINCT, measured in the same run.
//
// The search is run as the user runs it, with its text in the search box. The
// rows the registry shows are checked against the bare statement without the
// join (count and checksum of every value, in order).
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_registro_articoli [articoli] [ripetizioni]
#include "BenchComune.h"
#include "masterdata/articoli/RegistroArticoli.h"
#include <QComboBox>

using namespace banco;

namespace {

void creaArticoli(Connection& db, int articoli) {
    db.execScript(
        "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES"
        " ('COLORE', 'Colore'), ('MATERIALE', 'Materiale'), ('FINITURA', 'Finitura'), ('NORMA', 'Norma'),"
        " ('FORNITORE', 'Fornitore');"
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente)"
        " SELECT 'PROP' || n, 'Proprietario ' || n, true FROM generate_series(0, 49) n;");
    // Classes MP, SL, PR (listed) and MAN (not listed) in turn; one article in
    // ten obsolete.
    db.exec(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_articolo_secondario,"
        " codice_classe_articolo, proprietario_articolo, magazzino_destinazione, locazione, codice_etichetta,"
        " articolo_obsoleto)"
        " SELECT 'ART' || lpad(n::text, 7, '0'), 'Articolo di prova numero ' || n, 'SEC-' || (n * 7 % 100003),"
        " (ARRAY['MP','SL','PR','MAN'])[n % 4 + 1], 'PROP' || (n % 50), 'AI00', 'L' || (n % 300), 'PN' || n,"
        " n % 10 = 0"
        " FROM generate_series(1, :n) n",
        {{"n", articoli}});
    db.exec(
        "INSERT INTO attributi_x_articolo (codice_articolo, codice_attributo, valore)"
        " SELECT a.codice_articolo, t.codice_attributo, t.codice_attributo || '-' || (hashtext(a.codice_articolo"
        " || t.codice_attributo) & 1023) FROM articoli a CROSS JOIN attributi_articoli t");
    // As autovacuum leaves the tables after a bulk load: statistics, the
    // visibility map of the index-only scans, the trigram indexes' pending
    // entries merged.
    db.exec("VACUUM ANALYZE");
}

// Whether the registry shows exactly the rows of `sql`, read through the same
// connection (so with the same values); tells what differs when it does not.
bool righeUguali(Connection& db, TFrameRegistroSpalla* registro, const QByteArray& sql, const char* cosa) {
    const RowSet attese = db.query(SqlDinamico(QString::fromUtf8(sql)));
    const RowSet& mostrate = registro->GetQueryRegistro();
    const QByteArray a = banco::impronta(attese), m = banco::impronta(mostrate);
    if (attese.rowCount() == mostrate.rowCount() && a == m) return true;
    std::fprintf(stderr, "%s: righe diverse: registro %d (%s), istruzione nuda %d (%s)\n", cosa,
                 mostrate.rowCount(), m.constData(), attese.rowCount(), a.constData());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int articoli = argomento(argc, argv, 1, 100000);
    const int ripetizioni = argomento(argc, argv, 2, 5);
    const QString cercato = "123";
    DatabaseBench database(QStringLiteral("kva_bench_articoli"));
    Connection& db = database.db();
    database.creaSchema();
    creaArticoli(db, articoli);

    QWidget finestra;
    finestra.setObjectName("BenchRegistroArticoli");
    finestra.resize(500, 900);
    auto* registro = new TFrameRegistroSpalla(&finestra, "FrameRegistroArticoli");
    registro->resize(500, 900);
    registro->Applica(registroArticoli::definizione());
    finestra.show();
    QCoreApplication::processEvents();
    const FrammentoSql ricerca = registroSpalla::condizioneRicerca(registro->Filtri().at(0), cercato);

    // The same rows without the attribute join and DISTINCT.
    const QByteArray sqlNudo =
        "SELECT codice_articolo, descrizione_articolo, codice_classe_articolo, proprietario_articolo,"
        " codice_categoria_articolo, codice_classe_acquisto, magazzino_destinazione, locazione, soggetto_a_controllo,"
        " articolo_obsoleto FROM articoli JOIN classi_articolo USING (codice_classe_articolo)"
        " WHERE id_tipo_classe_articolo IN (0,2,7) AND articolo_obsoleto IS NOT TRUE";
    const QByteArray condizioneNuda =
        " AND (codice_articolo ILIKE '%123%' OR codice_articolo_secondario ILIKE '%123%'"
        " OR descrizione_articolo ILIKE '%123%' OR descrizione_secondaria ILIKE '%123%')";
    const QByteArray ordine = " ORDER BY codice_articolo";
    const QByteArray pagina = " LIMIT " + QByteArray::number(registro->ParametriCaricamento().pagina);

    std::vector<double> primeRighe, completo, cercaPrime, cercaTutte, stessoTutto, stessaCerca, nudoPagina,
        nudoTutto, nudoCercaPagina, nudoCercaTutto;
    int righeElenco = 0, righeRicerca = 0;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        // The list as the window opens it, the search box empty; then the
        // search with its text in the box, as after the user typed it.
        registro->edFiltro->setEditText(QString());
        registro->MacroQuery().MacroByName("condizioni").setValore("0=0");
        const Misura elenco = apriRegistro(registro);
        if (i == 0 && !righeUguali(db, registro, sqlNudo + ordine, "elenco")) return 1;
        registro->edFiltro->setEditText(cercato);
        registro->MacroQuery().MacroByName("condizioni").setValore(ricerca);
        const Misura trovati = apriRegistro(registro);
        if (i == 0 && !righeUguali(db, registro, sqlNudo + condizioneNuda + ordine, "ricerca")) return 1;
        // The registry's whole statement, bare, to tell the server from the program.
        TzMacroQuery intera = registro->MacroQuery();
        intera.MacroByName("LIMIT").setValore(" ");
        const double stessaRicerca = fetchLibpq(db.handle(), registroSpalla::espansione(intera));
        intera.MacroByName("condizioni").setValore("0=0");
        const double stessoElenco = fetchLibpq(db.handle(), registroSpalla::espansione(intera));

        int nudoElenco = 0, nudoRicerca = 0;
        const double nt = fetchLibpq(db.handle(), sqlNudo + ordine, &nudoElenco);
        const double np = fetchLibpq(db.handle(), sqlNudo + ordine + pagina);
        const double nct = fetchLibpq(db.handle(), sqlNudo + condizioneNuda + ordine, &nudoRicerca);
        const double ncp = fetchLibpq(db.handle(), sqlNudo + condizioneNuda + ordine + pagina);
        if (elenco.righe != nudoElenco || trovati.righe != nudoRicerca) {
            std::fprintf(stderr, "righe diverse: registro %d / %d, nudo %d / %d\n", elenco.righe, trovati.righe,
                         nudoElenco, nudoRicerca);
            return 1;
        }
        if (i == 0) continue;   // warm-up
        righeElenco = elenco.righe;
        righeRicerca = trovati.righe;
        primeRighe.push_back(elenco.prime);
        completo.push_back(elenco.tutte);
        cercaPrime.push_back(trovati.prime);
        cercaTutte.push_back(trovati.tutte);
        stessoTutto.push_back(stessoElenco);
        stessaCerca.push_back(stessaRicerca);
        nudoPagina.push_back(np);
        nudoTutto.push_back(nt);
        nudoCercaPagina.push_back(ncp);
        nudoCercaTutto.push_back(nct);
    }

    const double c = mediana(completo), nt = mediana(nudoTutto), ct = mediana(cercaTutte),
                 nct = mediana(nudoCercaTutto);
    std::printf("Registro articoli: %d articoli x 5 attributi, %d in elenco, %d con \"%s\"; mediana di %d prove\n",
                articoli, righeElenco, righeRicerca, qPrintable(cercato), ripetizioni);
    const TabellaFigure tabella(30, 30, 11);
    tabella.intestazione("registro", "riferimento");
    tabella.riga("prime righe mostrate", mediana(primeRighe), "fetch prima pagina senza join", mediana(nudoPagina),
                 ObiettivoPrimeRighe);
    tabella.riga("caricamento completo", c, "stessa istruzione", mediana(stessoTutto),
                 rapporto(c, mediana(stessoTutto)));
    tabella.riga("caricamento completo", c, "fetch completo senza join", nt, rapporto(c, nt, false));
    tabella.riga("ricerca: prime righe", mediana(cercaPrime), "fetch prima pagina senza join",
                 mediana(nudoCercaPagina), ObiettivoPrimeRighe);
    tabella.riga("ricerca: completa", ct, "stessa istruzione", mediana(stessaCerca),
                 rapporto(ct, mediana(stessaCerca), false) + " (obiettivo <= 2x e < 50 ms)");
    tabella.riga("ricerca: completa", ct, "fetch completo senza join", nct, rapporto(ct, nct, false));
    std::printf("  righe uguali: si (elenco e ricerca: numero e md5 dei valori come l'istruzione nuda)\n");
    return 0;
}
