// The bill-of-materials editor on a BOM of 250 phases × 20 components (5,000
// component rows, three attributes each, an alternative on one component in
// ten): the tree statement and CaricaDistinta (the tree's rows read, then the
// frame's whole load) beside a hand-written set-based statement over the
// phase and component tables that returns the same rows, and the article
// save of the unchanged BOM (SalvaDistinta inside a unit of work) beside bare
// inserts of the same rows, measured in the same run. It also checks that the
// tree statement returns the rows of the one before it (the walk of 0033,
// set-up times through get_tempo_convertito) and that the save leaves the
// stored rows as they were; a difference ends the run with exit status 2.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_distinta [fasi] [componenti per fase] [ripetizioni]
#include "BenchComune.h"
#include "production/TFrameDistintaBase.h"
#include "production/distinta.h"
#include <QFile>

using namespace banco;

namespace {

// The id is fixed so that the sums, the bare statements and the tree queries can name the BOM
// directly, while the frame finds it by article BENCH, revision 0. The checks hold only as long as
// a save keeps this id.
constexpr int IdBench = 900;

void popolaDistinta(Connection& db, int fasi, int componenti) {
    // Twice as many articles as components in a phase: 40 for the default 20. The component
    // formula further down relies on this ratio.
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            " SELECT 'C' || lpad(n::text, 5, '0'), 'Componente ' || n, 'MP', 'PZ'"
            " FROM generate_series(1, :n) n",
            {{"n", componenti * 2}});
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            " VALUES ('BENCH', 'Assieme del banco', 'SL', 'PZ')");
    // Activities alternate between hours and minutes, so the phases exercise the conversion of
    // times with more than one unit.
    db.exec("INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura, magazzino_di_riferimento)"
            " SELECT 'A' || n, 'Attività ' || n, CASE WHEN n % 2 = 0 THEN 'ORE' ELSE 'MIN' END, 'AI00'"
            " FROM generate_series(1, 20) n");
    db.exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (:id, 'BENCH', 0)",
            {{"id", IdBench}});
    // Phases are numbered 10, 20, 30 and so on. Activities repeat every twenty phases: n = 1 takes
    // A2 and n = 20 takes A1.
    db.exec("INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita,"
            " tempo_di_setup)"
            " SELECT :id, n * 10, 'A' || (n % 20 + 1), 'AI00', 60 + n % 7, 30 FROM generate_series(1, :fasi) n",
            {{"id", IdBench}, {"fasi", fasi}});
    // With 20 components, phase 10 and c = 1 give (7 + 1) % 40 + 1 = 9, article C00009. Inside a
    // phase c runs over half the modulus, so no article comes twice there, and phase, article,
    // revision and sequence identify one row. Quantities cycle from 1 to 5.
    db.exec("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita,"
            " id_sequenza_articolo, note)"
            " SELECT :id, f * 10, 'C' || lpad(((f * 7 + c) % (:c * 2) + 1)::text, 5, '0'), -1, c % 5 + 1, 1,"
            "        'Nota ' || c"
            " FROM generate_series(1, :fasi) f, generate_series(1, :c) c",
            {{"id", IdBench}, {"fasi", fasi}, {"c", componenti}});
    db.exec("INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo)"
            " VALUES ('L', 'Lunghezza'), ('D', 'Diametro'), ('SP', 'Spessore')");
    db.exec("INSERT INTO attributi_articoli_distinta_base (codice_attributo, id_sequenza_attributo_distinta)"
            " VALUES ('L', 1), ('D', 2), ('SP', 3)");
    // The cross join gives each component one value for each of the three attributes, 15,000 rows
    // at the default size. Revision -1 and sequence 1 repeat what the component rows carry, or the
    // values would not join to them. Phase 10 stores '10' and phase 20 stores '7'.
    db.exec("INSERT INTO attributi_articoli_distinta_base_valori (id_distinta, fase, codice_articolo,"
            " revisione_articolo, id_sequenza_articolo, codice_attributo, valore_attributo)"
            " SELECT c.id_distinta, c.fase, c.codice_articolo, -1, 1, a.codice_attributo, (c.fase % 13)::text"
            " FROM articoli_x_distinta_base c CROSS JOIN attributi_articoli_distinta_base a"
            " WHERE c.id_distinta = :id",
            {{"id", IdBench}});
    // Components of quantity 1 are chosen, those with c a multiple of 5, and C00001 is excluded so
    // that it never stands as its own alternative.
    db.exec(
        "INSERT INTO articoli_x_distinta_base_alternativi (id_distinta, fase, codice_articolo, revisione_articolo,"
        " codice_articolo_alternativo, revisione_articolo_alternativo, quantita_articolo_alternativo)"
        " SELECT DISTINCT ON (c.fase, c.codice_articolo) c.id_distinta, c.fase, c.codice_articolo, -1,"
        "        'C00001', -1, 1"
        " FROM articoli_x_distinta_base c WHERE c.id_distinta = :id AND c.quantita = 1 AND c.codice_articolo <> "
        "'C00001'",
        {{"id", IdBench}});
    // VACUUM cannot run inside a transaction block, so this function must not be called within a
    // unit of work.
    db.exec("VACUUM ANALYZE");
}

// The attribute columns of the tree, "ATT_<code>", one bound code each:
// `formato` with {i} the index of the code's parameter, {nome} the column.
QString colonneAttributo(const QStringList& attributi, QString formato) {
    // For the code L at index 0, the aggregate format yields a filter on :att0 and a column
    // "ATT_L". The format is copied at each turn because replace changes the string in place. An
    // empty list gives an empty text, and the statements stay valid without attribute columns.
    QString colonne;
    for (int i = 0; i < attributi.size(); ++i)
        colonne += QString(formato)
                       .replace("{i}", QString::number(i))
                       .replace("{nome}", distinta::PrefissoAttributo + attributi[i]);
    return colonne;
}

// The reference: the tree's rows of one article BOM (not exploded) in one
// set-based statement over the phase and component tables, numbered as the
// walk numbers them (the root 1, then by phase, each phase before its
// components, components in the order of fase, article, revision, sequence).
QString testoRiferimento(const QStringList& attributi) {
    // Builds one column per attribute by aggregating only the values of that code. A component
    // without the attribute gets an empty text rather than NULL.
    const QString aggregati = colonneAttributo(
        attributi, ", coalesce(string_agg(v.valore_attributo, '') FILTER (WHERE v.codice_attributo = :att{i}),"
                   " '')::varchar(100) AS \"{nome}\"");
    // The root and the phases have no attributes, but the parts of a UNION ALL need the same
    // number of columns, so both take these empty ones.
    const QString vuoti = colonneAttributo(attributi, ", ''::varchar(100) AS \"{nome}\"");
    // The outer join finds nothing for a component without stored values; coalesce then gives the
    // same empty text as the other parts.
    const QString valori = colonneAttributo(attributi, ", coalesce(v.\"{nome}\", ''::varchar(100))");
    // Numbering follows phase, then kind (0 phase, 1 component), then component order, with ctid
    // as the last tie-breaker. The root is 1, so phase 10 with 20 components takes 2, its
    // components 3 to 22, and the next phase 23. The parent is the lowest id in the phase, which
    // is the phase itself since kind 0 sorts first; a component without a phase row hangs from the
    // root. A null or zero coefficient becomes 1 to keep the division defined. The casts and
    // trim_scale matter because rows are compared as text: 1.5 and 1.5000 would differ.
    return QStringLiteral(
               "WITH fasi AS ("
               "  SELECT f.*, t.nome_attivita, t.codice_unita_misura AS unita, t.note_attivita,"
               "         coalesce(nullif(u.coefficiente_di_conversione, 0), 1) AS coefficiente,"
               "         t.flag_attivita_non_rilevabile, t.flag_attivita_conto_lavoro,"
               "         t.flag_prevede_allestimento AS allestimento_attivita"
               "    FROM attivita_x_distinta_base f"
               "    LEFT JOIN attivita t ON t.codice_attivita = f.codice_attivita"
               "    LEFT JOIN unita_misura u ON u.codice_unita_misura = t.codice_unita_misura"
               "   WHERE f.id_distinta = :chiave),"
               " componenti AS ("
               "  SELECT x.*, coalesce(x.revisione_articolo, -1) AS revisione,"
               "         row_number() OVER (ORDER BY x.fase, x.codice_articolo, x.revisione_articolo,"
               "                                     x.id_sequenza_articolo, x.ctid) AS ordine"
               "    FROM articoli_x_distinta_base x WHERE x.id_distinta = :chiave),"
               " valori AS ("
               "  SELECT v.fase, v.codice_articolo, coalesce(v.revisione_articolo, -1) AS revisione,"
               "         coalesce(v.id_sequenza_articolo, 1) AS sequenza%1"
               "    FROM attributi_articoli_distinta_base_valori v WHERE v.id_distinta = :chiave"
               "   GROUP BY 1, 2, 3, 4),"
               " nodi AS ("
               "  SELECT f.fase, 0 AS genere, 0::bigint AS ordine, true AS con_fase FROM fasi f"
               "  UNION ALL"
               "  SELECT c.fase, 1, c.ordine, EXISTS (SELECT 1 FROM fasi f WHERE f.fase = c.fase) FROM componenti c),"
               " numerati AS (SELECT n.*, 1 + row_number() OVER (ORDER BY n.fase, n.genere, n.ordine) AS id"
               "                FROM nodi n),"
               " legati AS (SELECT n.*, CASE WHEN n.genere = 1 AND n.con_fase"
               "                             THEN min(n.id) OVER (PARTITION BY n.fase) ELSE 1 END AS padre"
               "              FROM numerati n)"
               " SELECT 1 AS id, 0 AS parent_id, d.id_distinta, NULL::integer AS fase,"
               "  d.codice_articolo::text AS codice, d.revisione_articolo AS revisione,"
               "  nullif(d.revisione_articolo, -1) AS revisione1,"
               "  a.descrizione_articolo::varchar(100) AS descrizione, NULL::text AS magazzino,"
               "  a.codice_unita_misura::text AS codice_unita_misura, NULL::numeric AS quantita,"
               "  NULL::numeric AS percentuale_uomo, NULL::text AS classe_risorse,"
               "  NULL::numeric AS percentuale_sovrapposizione_fase_prec, '0'::text AS tipo, 0 AS livello,"
               "  NULL::numeric AS quantita_sfrido, NULL::numeric AS quantita_minima_necessaria, NULL::text AS note,"
               "  NULL::text AS istruzioni, NULL::integer AS id_sequenza_articolo,"
               "  NULL::text AS codice_articolo_preformato, false AS flag_attivita_non_rilevabile,"
               "  false AS flag_attivita_conto_lavoro, NULL::boolean AS flag_campionatura,"
               "  NULL::numeric AS tempo_di_setup, NULL::integer AS percentuale_uomo_setup,"
               "  NULL::numeric AS quantita_minima_lavorabile, NULL::numeric AS quantita_minima_fase_successiva,"
               "  false AS flag_prevede_allestimento, NULL::text AS codice_classe_risorsa_allestimento,"
               "  NULL::numeric AS carico_massimo_rt_default, NULL::numeric AS costo_manipolazione_articolo%2"
               "  FROM distinta_base d LEFT JOIN articoli a ON a.codice_articolo = d.codice_articolo"
               " WHERE d.id_distinta = :chiave"
               " UNION ALL"
               " SELECT n.id::integer, n.padre::integer, f.id_distinta, f.fase, f.codice_attivita::text, -1,"
               "  NULL::integer, coalesce(nullif(f.descrizione_fase, ''), f.nome_attivita)::varchar(100),"
               "  f.codice_magazzino::text, f.unita::text, trim_scale(f.quantita / f.coefficiente),"
               "  f.percentuale_uomo::numeric, f.codice_classe_risorsa::text,"
               "  f.percentuale_sovrapposizione_fase_precedente::numeric, '1', 1, NULL::numeric, NULL::numeric,"
               "  f.note_attivita::text, f.istruzioni_attivita_x_distinta::text, NULL::integer, NULL::text,"
               "  coalesce(f.flag_attivita_non_rilevabile, false), coalesce(f.flag_attivita_conto_lavoro, false),"
               "  f.flag_campionatura, trim_scale(f.tempo_di_setup / f.coefficiente), f.percentuale_uomo_setup,"
               "  f.quantita_minima_lavorabile, f.quantita_minima_fase_successiva,"
               "  coalesce(f.flag_prevede_allestimento, f.allestimento_attivita, false),"
               "  f.codice_classe_risorsa_allestimento, f.carico_massimo_rt_default, NULL::numeric%3"
               "  FROM legati n JOIN fasi f ON n.genere = 0 AND f.fase = n.fase"
               " UNION ALL"
               " SELECT n.id::integer, n.padre::integer, c.id_distinta, c.fase, c.codice_articolo::text, c.revisione,"
               "  nullif(c.revisione, -1), a.descrizione_articolo::varchar(100), NULL::text,"
               "  a.codice_unita_misura::text, c.quantita::numeric, NULL::numeric, NULL::text, NULL::numeric, '2', 1,"
               "  c.quantita_sfrido::numeric, c.quantita_minima_necessaria::numeric, c.note::text,"
               "  c.posizioni::text, c.id_sequenza_articolo, c.codice_articolo_preformato::text, false, false,"
               "  NULL::boolean, NULL::numeric, NULL::integer, NULL::numeric, NULL::numeric, false, NULL::text,"
               "  NULL::numeric, c.costo_manipolazione_articolo%4"
               "  FROM legati n JOIN componenti c ON n.genere = 1 AND c.ordine = n.ordine"
               "  LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
               "  LEFT JOIN valori v ON v.fase = c.fase AND v.codice_articolo = c.codice_articolo"
               "   AND v.revisione = c.revisione AND v.sequenza = coalesce(c.id_sequenza_articolo, 1)"
               " ORDER BY fase NULLS FIRST, tipo, codice, revisione, id_sequenza_articolo")
        .arg(aggregati, vuoti, vuoti, valori);
}

// The tree statement as it was before the walk planned without JIT: the
// walk of 0033 (made again under another name from its migration) and the
// set-up time converted row by row.
QString testoAlberoPrecedente(const QStringList& attributi) {
    // Same aggregation as in the reference, used here inside the grouped subquery, whose result
    // the outer columns read by name.
    const QString aggregati = colonneAttributo(
        attributi, ", coalesce(string_agg(v.valore_attributo, '') FILTER (WHERE v.codice_attributo = :att{i}),"
                   " '')::varchar(100) AS \"{nome}\"");
    // These are the outer columns. Roots, phases and components without values find no match in
    // the grouped subquery and get an empty text.
    const QString colonne = colonneAttributo(attributi, ", coalesce(att.\"{nome}\", ''::varchar(100)) AS \"{nome}\"");
    // The two joins on phase data are tied to type 1 and the lateral one to type 2, so each node
    // draws only on the table of its kind. LIMIT 1 in the lateral part keeps a component from
    // being multiplied should several rows match it. The attribute join also asks for level 1,
    // which leaves deeper levels of an exploded tree without attribute values. In the final
    // substitution the outer columns come first and the aggregates second.
    return QStringLiteral(
               "SELECT t.id, t.parent_id, t.id_distinta, t.fase, t.codice, t.revisione, t.revisione1,"
               "  t.descrizione::varchar(100) AS descrizione, t.magazzino, t.codice_unita_misura, t.quantita,"
               "  t.percentuale_uomo, t.classe_risorse, t.percentuale_sovrapposizione_fase_prec, t.tipo, t.livello,"
               "  t.quantita_sfrido, t.quantita_minima_necessaria, t.note, t.istruzioni, t.id_sequenza_articolo,"
               "  t.codice_articolo_preformato,"
               "  coalesce(a.flag_attivita_non_rilevabile, false) AS flag_attivita_non_rilevabile,"
               "  coalesce(a.flag_attivita_conto_lavoro, false) AS flag_attivita_conto_lavoro,"
               "  f.flag_campionatura, get_tempo_convertito(f.tempo_di_setup, f.codice_attivita) AS tempo_di_setup,"
               "  f.percentuale_uomo_setup, f.quantita_minima_lavorabile, f.quantita_minima_fase_successiva,"
               "  coalesce(f.flag_prevede_allestimento, a.flag_prevede_allestimento, false)"
               "   AS flag_prevede_allestimento,"
               "  f.codice_classe_risorsa_allestimento, f.carico_massimo_rt_default,"
               "  c.costo_manipolazione_articolo%1"
               " FROM banco_albero_distinta_0033(CAST(:chiave AS integer), NULL::integer, 0, 0, 0, :esploso) t"
               "  LEFT JOIN attivita a ON t.tipo = '1' AND a.codice_attivita = t.codice"
               "  LEFT JOIN attivita_x_distinta_base f ON t.tipo = '1'"
               "   AND f.id_distinta = t.id_distinta AND f.fase = t.fase"
               "  LEFT JOIN LATERAL (SELECT c.costo_manipolazione_articolo FROM articoli_x_distinta_base c"
               "   WHERE t.tipo = '2' AND c.id_distinta = t.id_distinta AND c.fase = t.fase"
               "   AND c.codice_articolo = t.codice"
               "   AND coalesce(c.id_sequenza_articolo, 1) = coalesce(t.id_sequenza_articolo, 1)"
               "   AND coalesce(c.revisione_articolo, -1) = t.revisione LIMIT 1) c ON true"
               "  LEFT JOIN (SELECT v.fase, v.codice_articolo, coalesce(v.revisione_articolo, -1) AS revisione,"
               "                    coalesce(v.id_sequenza_articolo, 1) AS sequenza%2"
               "               FROM attributi_articoli_distinta_base_valori v WHERE v.id_distinta = :chiave"
               "              GROUP BY 1, 2, 3, 4) att"
               "    ON t.tipo = '2' AND t.livello = 1 AND att.fase = t.fase AND att.codice_articolo = t.codice"
               "   AND att.revisione = t.revisione AND att.sequenza = coalesce(t.id_sequenza_articolo, 1)"
               " ORDER BY t.fase NULLS FIRST, t.tipo, t.codice, t.revisione, t.id_sequenza_articolo")
        .arg(colonne, aggregati);
}

// The walk as 0033 made it, under the name the statement before uses.
void creaAlberoPrecedente(Connection& db) {
    // The text is taken from the migration itself, so the comparison runs the walk as that file
    // defines it and needs no second copy here. The migration has to stay in the folder under this
    // name.
    QFile file(migrazioni::cartellaMigrazioni() + "/0033_produzione_lookups.sql");
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "manca %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    const QString testo = QString::fromUtf8(file.readAll());
    const qsizetype inizio = testo.indexOf("CREATE OR REPLACE FUNCTION bom_genera_albero_distinta");
    // The function is cut from its CREATE to the first "$$;" after it, and the + 3 keeps those
    // three characters. Starting at 100 with the end mark at 500, 403 characters are taken. A body
    // that contained "$$;" earlier would be cut short.
    const qsizetype fine = testo.indexOf("$$;", inizio);
    QString funzione = testo.mid(inizio, fine + 3 - inizio);
    // The new name lets this function live beside the current one, which CREATE OR REPLACE would
    // otherwise overwrite and so change the very thing being compared.
    funzione.replace("FUNCTION bom_genera_albero_distinta", "FUNCTION banco_albero_distinta_0033");
    db.execScript(SqlDinamico(funzione));
}

// A fingerprint of a row set: comparing the count and the hash avoids bringing thousands of rows
// to the client. The count also makes a mismatch easier to read in the output.
struct Somma {
    int righe = 0;
    QString md5;
    bool operator==(const Somma& o) const { return righe == o.righe && md5 == o.md5; }
};

// The rows of a tree statement, counted and summed in the order of their ids.
Somma sommaAlbero(Connection& db, const QString& testo, const QStringList& attributi) {
    // The same parameters serve the three tree statements, although the reference text has no
    // :esploso. Codes are bound as att0, att1 and so on, matching the indexes colonneAttributo
    // wrote into the text.
    Params p{{"chiave", IdBench}, {"esploso", false}};
    for (int i = 0; i < attributi.size(); ++i) p.set(QStringLiteral("att%1").arg(i), attributi[i]);
    // The cast of the whole row to text takes in every column, so a changed decimal scale or
    // column order alters the hash too. Rows are hashed by id, which means that the statement's
    // own final ORDER BY is not checked here.
    const RowSet r = db.query(
        SqlDinamico("SELECT count(*) AS righe, md5(string_agg(r::text, E'\\n' ORDER BY r.id)) AS md5 FROM (" + testo +
                    ") r"),
        p);
    return {r.at(0, "righe").asInteger(), r.at(0, "md5").asString()};
}

// The BOM as stored: phases, components, attribute values, alternatives and
// process-data links, counted and summed.
Somma sommaDistinta(Connection& db) {
    // A letter before each row tells the tables apart, so equal texts from two of them cannot be
    // confused. Sorting by the text makes the hash independent of where the rows lie on disk,
    // which a delete followed by an insert changes.
    const RowSet r = db.query(
        "SELECT count(*) AS righe, md5(string_agg(x, E'\\n' ORDER BY x)) AS md5 FROM ("
        " SELECT 'f' || f::text AS x FROM attivita_x_distinta_base f WHERE f.id_distinta = :id"
        " UNION ALL SELECT 'c' || c::text FROM articoli_x_distinta_base c WHERE c.id_distinta = :id"
        " UNION ALL SELECT 'v' || v::text FROM attributi_articoli_distinta_base_valori v WHERE v.id_distinta = :id"
        " UNION ALL SELECT 'a' || a::text FROM articoli_x_distinta_base_alternativi a WHERE a.id_distinta = :id"
        " UNION ALL SELECT 'i' || i::text FROM info_richieste_x_distinta i WHERE i.id_distinta = :id) s",
        {{"id", IdBench}});
    return {r.at(0, "righe").asInteger(), r.at(0, "md5").asString()};
}

// A statement with :name placeholders through bare libpq, its values bound as text.
double fetchTesto(PGconn* conn, const QString& testo, const QStringList& attributi, int* righe) {
    // Named placeholders become the positional ones libpq expects, and p.nomi says which name
    // fills each position.
    const SqlPreparato p = preparaSql(testo);
    std::vector<QByteArray> testi;
    for (const QString& nome : p.nomi) {
        if (nome == "chiave") testi.push_back(QByteArray::number(IdBench));
        else if (nome == "esploso") testi.push_back("f");
        else testi.push_back(attributi.value(nome.mid(3).toInt()).toUtf8());
    }
    std::vector<const char*> valori;
    for (const QByteArray& t : testi) valori.push_back(t.constData());
    const QByteArray sql = p.testo.toUtf8();
    QElapsedTimer t;
    // The clock starts after names are resolved and texts encoded, so the figure covers execution
    // and reading of the rows, not the preparation.
    t.start();
    PGresult* r = PQexecParams(conn, sql.constData(), int(valori.size()), nullptr, valori.data(), nullptr, nullptr, 0);
    *righe = leggiTutto(conn, r);
    return ms(t);
}

// Takes the values inside the text, unlike a call with parameters, because the multi-row inserts
// are generated with their literals already quoted. A failure ends the run, so no time is taken
// from a partial save.
void esegui(PGconn* conn, const QByteArray& sql) {
    PGresult* r = PQexec(conn, sql.constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    PQclear(r);
}

// The bare save: the BOM's rows deleted and the same rows inserted again, one
// multi-row INSERT per table, in a transaction rolled back at the end.
double inserimentiNudi(PGconn* conn, const QByteArray& fasi, const QByteArray& componenti, const QByteArray& valori) {
    // BEGIN comes before the clock and ROLLBACK after it, so the figure holds only the deletes and
    // inserts.
    esegui(conn, "BEGIN");
    QElapsedTimer t;
    t.start();
    const QByteArray id = QByteArray::number(IdBench);
    // Attribute values go first, then components, then phases, and the inserts run the other way
    // round, so no row stands without the one it refers to.
    esegui(conn, "DELETE FROM attributi_articoli_distinta_base_valori WHERE id_distinta = " + id);
    esegui(conn, "DELETE FROM articoli_x_distinta_base WHERE id_distinta = " + id);
    esegui(conn, "DELETE FROM attivita_x_distinta_base WHERE id_distinta = " + id);
    esegui(conn, fasi);
    esegui(conn, componenti);
    esegui(conn, valori);
    const double tempo = ms(t);
    // The rollback restores the BOM for the next repetition; the dead rows it leaves in the tables
    // are cleared by ripulisci in main.
    esegui(conn, "ROLLBACK");
    return tempo;
}

// The INSERT statements of the bare save, made from the rows as stored.
void statementiNudi(Connection& db, QByteArray& fasi, QByteArray& componenti, QByteArray& valori) {
    // The database itself writes the statement, one parenthesised group per stored row. %L quotes
    // text and turns a null into NULL, but %s turns a null into nothing at all, so the columns
    // written with %s must hold a value or the INSERT would not parse. A BOM without phases would
    // give no statement, since string_agg over no rows is null.
    fasi = db.scalar<QString>(
                 "SELECT 'INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino,"
                 " quantita, tempo_di_setup, percentuale_uomo) VALUES ' || string_agg(format('(%s,%s,%L,%L,%s,%s,%s)',"
                 " id_distinta, fase, codice_attivita, codice_magazzino, quantita, tempo_di_setup, percentuale_uomo),"
                 " ',') FROM attivita_x_distinta_base WHERE id_distinta = :id",
                 {{"id", IdBench}})
               .toUtf8();
    // Only the listed columns are carried over; any other column of the table takes its default
    // when the row is inserted again.
    componenti = db.scalar<QString>(
                       "SELECT 'INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo,"
                       " revisione_articolo, quantita, id_sequenza_articolo, note) VALUES ' ||"
                       " string_agg(format('(%s,%s,%L,%s,%s,%s,%L)', id_distinta, fase, codice_articolo,"
                       " revisione_articolo, quantita, id_sequenza_articolo, note), ',')"
                       " FROM articoli_x_distinta_base WHERE id_distinta = :id",
                       {{"id", IdBench}})
                     .toUtf8();
    // A row comes out as (900,10,'C00009',-1,1,'L','10'). At the default size the text holds
    // 15,000 such groups and goes to the server in one round trip.
    valori = db.scalar<QString>(
                   "SELECT 'INSERT INTO attributi_articoli_distinta_base_valori (id_distinta, fase, codice_articolo,"
                   " revisione_articolo, id_sequenza_articolo, codice_attributo, valore_attributo) VALUES ' ||"
                   " string_agg(format('(%s,%s,%L,%s,%s,%L,%L)', id_distinta, fase, codice_articolo,"
                   " revisione_articolo, id_sequenza_articolo, codice_attributo, valore_attributo), ',')"
                   " FROM attributi_articoli_distinta_base_valori WHERE id_distinta = :id",
                   {{"id", IdBench}})
                 .toUtf8();
}

}  // namespace

// Builds the BOM, brings it to the form the editor saves, checks the tree and the save for equal
// results, then times reads and writes. Status 1 means that the set-up failed, 2 that some rows
// differ; a missed time target changes neither.
int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int fasi = argomento(argc, argv, 1, 250);
    const int componenti = argomento(argc, argv, 2, 20);
    const int ripetizioni = argomento(argc, argv, 3, 5);
    // The connection string below repeats this name, and the two have to stay equal or the bare
    // statements would run on another database.
    DatabaseBench database(QStringLiteral("kva_bench_distinta"));
    Connection& db = database.db();
    database.creaSchema();
    const double carico = cronometra([&] { popolaDistinta(db, fasi, componenti); });

    // The bare statements get a connection of their own, which sees only committed data. An unset
    // or non-numeric PGPORT reads as 0 and falls back to 5432.
    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=kva_bench_distinta")
                                    .arg(qEnvironmentVariable("PGHOST", "localhost"))
                                    .arg(qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT")
                                                                                : 5432)
                                    .arg(qEnvironmentVariable("PGUSER", "postgres"), qEnvironmentVariable("PGPASSWORD"))
                                    .toUtf8();
    PGconn* conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        return 1;
    }
    // The order fixes both the parameter numbers and the order of the attribute columns. One list
    // serves all three statements, as their rows could not compare equal otherwise.
    const QStringList attributi{"L", "D", "SP"};
    creaAlberoPrecedente(db);

    TFrameDistintaBase frame;
    // The frame has a real size and is shown before any measurement, so that a load includes
    // laying out and painting a visible tree.
    frame.resize(1400, 900);
    frame.show();
    frame.ImpostaDistinta(0, "BENCH", 0);
    // Saved once as the editor writes it (the phases get the description the
    // tree shows): what follows saves it unchanged.
    frame.CaricaDistinta("BENCH", 0, false);
    // Nothing has been edited, so the flag is raised by hand, here and before each later save.
    frame.SetDistintaModificata(true);
    frame.SalvaDistinta();
    db.exec("VACUUM ANALYZE");
    QByteArray sqlFasi, sqlComponenti, sqlValori;
    // Has to follow the first save: taken earlier, the statements would lack what that save wrote
    // and the bare inserts would store other rows than the program does.
    statementiNudi(db, sqlFasi, sqlComponenti, sqlValori);

    const QString albero = distinta::testoAlbero(distinta::DistintaArticolo, attributi);
    const QString riferimento = testoRiferimento(attributi);
    // The statement with the older walk is the yardstick, and both the current tree and the
    // reference are compared with it. This runs before the timings, so no measured write can
    // affect it.
    const Somma prima = sommaAlbero(db, testoAlberoPrecedente(attributi), attributi);
    const bool alberoUguale = sommaAlbero(db, albero, attributi) == prima;
    const bool riferimentoUguale = sommaAlbero(db, riferimento, attributi) == prima;
    const Somma memorizzata = sommaDistinta(db);
    Somma salvata;
    {
        // The save runs inside a unit of work so that it can be undone, and the rows are summed
        // before the rollback. Summed afterwards, they would be the old rows again and the
        // comparison would succeed whatever the save did.
        UnitOfWork uow(db);
        frame.SetDistintaModificata(true);
        frame.SalvaDistinta();
        salvata = sommaDistinta(db);
        uow.rollback();
    }
    const bool salvataUguale = salvata == memorizzata;

    // Every figure on tables as the save found them: the rows a rolled-back
    // write leaves behind are cleared first.
    auto ripulisci = [&] {
        // VACUUM is refused inside a transaction, so this may be called only when no unit of work
        // is open. The bare connection must have ended its transaction as well, since an open
        // snapshot can keep dead rows from being removed.
        db.exec("VACUUM attivita_x_distinta_base, articoli_x_distinta_base, attributi_articoli_distinta_base_valori,"
                " articoli_x_distinta_base_alternativi");
    };
    ripulisci();
    std::vector<double> rif, nudo, righe, carica, salva, inserti;
    int quante = 0, quanteRif = 0;
    // All the reads are timed before any write, so they meet tables that no repeated save has
    // enlarged. No first run is dropped here; the median absorbs a slow start.
    for (int i = 0; i < ripetizioni; ++i) {
        rif.push_back(fetchTesto(conn, riferimento, attributi, &quanteRif));
        nudo.push_back(fetchTesto(conn, albero, attributi, &quante));
        // Reads the rows without showing them, so its distance from the next figure is the cost of
        // filling and painting the tree.
        righe.push_back(
            cronometra([&] { distinta::caricaAlbero(db, distinta::DistintaArticolo, IdBench, false, attributi); }));
        carica.push_back(cronometra([&] {
            frame.CaricaDistinta("BENCH", 0, false);
            // Painting is only queued by the load; handling the events inside the timing makes the
            // figure run until the tree is on screen.
            QCoreApplication::processEvents();
        }));
    }
    for (int i = 0; i < ripetizioni; ++i) {
        // Bare and program saves alternate, each starting from cleaned tables, so neither pays for
        // the dead rows left by the other.
        inserti.push_back(inserimentiNudi(conn, sqlFasi, sqlComponenti, sqlValori));
        ripulisci();
        frame.SetDistintaModificata(true);
        // Opening and rolling back the unit of work are inside this timing, whereas
        // inserimentiNudi leaves its BEGIN and ROLLBACK out. The flag is raised before the clock
        // starts.
        salva.push_back(cronometra([&] {
            UnitOfWork uow(db);
            frame.SalvaDistinta();
            uow.rollback();
        }));
        ripulisci();
    }
    // The second connection is closed here because PostgreSQL will not drop a database while
    // another session is using it.
    PQfinish(conn);

    // The tree count includes the root and the phases: 1 + 250 + 5,000 = 5,251 rows at the default
    // size.
    std::printf("bench_distinta: %d fasi x %d componenti (%d righe dell'albero), dati in %.0f ms, mediana di %d\n",
                fasi, componenti, quante, carico, ripetizioni);
    TabellaFigure t(36, 28);
    t.intestazione("programma", "riferimento");
    t.riga("albero: istruzione (libpq)", mediana(nudo), "istruzione set-based", mediana(rif),
           rapporto(mediana(nudo), mediana(rif)));
    t.riga("CaricaDistinta: righe lette", mediana(righe), "istruzione set-based", mediana(rif),
           rapporto(mediana(righe), mediana(rif), false));
    char nota[80];
    // The guard prints 0.00 when the reference median is zero instead of dividing by it. snprintf
    // cuts a longer text to the 80 bytes of the buffer, which is used again for the save's row.
    std::snprintf(nota, sizeof nota, "rapporto %.2fx (obiettivo < 200 ms)",
                  mediana(rif) > 0 ? mediana(carica) / mediana(rif) : 0.0);
    t.riga("CaricaDistinta: albero mostrato", mediana(carica), "istruzione set-based", mediana(rif), nota);
    std::snprintf(nota, sizeof nota, "rapporto %.2fx (obiettivo < 300 ms)",
                  mediana(inserti) > 0 ? mediana(salva) / mediana(inserti) : 0.0);
    t.riga("SalvaDistinta (articolo, invariata)", mediana(salva), "insert delle stesse righe", mediana(inserti), nota);
    // The hash is printed along with the verdict, so that runs with the same arguments can be
    // compared with each other.
    std::printf("  righe uguali: %s (albero %d righe md5 %s come prima della 0060; istruzione set-based: %s)\n",
                alberoUguale ? "si" : "no", prima.righe, qPrintable(prima.md5), riferimentoUguale ? "si" : "no");
    std::printf("  salvataggio invariato: %s (%d righe memorizzate, md5 %s)\n", salvataUguale ? "si" : "no",
                memorizzata.righe, qPrintable(memorizzata.md5));
    // The last condition compares the row counts seen by the bare connection, which the hashes
    // taken through the program's connection do not cover.
    const bool ok = alberoUguale && riferimentoUguale && salvataUguale && quante == quanteRif;
    return ok ? 0 : 2;
}
