/*
 * Loads a bill of materials, of an article or of a job order, as a flat RowSet whose rows form a
 * tree through id and parent_id, lets the editor change it in memory and writes it back.
 * testoAlbero builds the query for both kinds, and the edit functions touch just the RowSet, so
 * nothing reaches the database before a save. A save starts with bloccaAlbero, which locks and
 * compares the version read at loading, and its guard is then passed to salvaDistintaArticolo or
 * salvaDistintaCommessa inside a transaction. There distintaRaccogli checks the rows and turns
 * them into text arrays, which fill temporary tables. The stored rows are then compared with
 * these, and those that differ are replaced.
 */
#include "production/distinta.h"
#include "core/grid/Formati.h"
#include "db/Decimal.h"
#include "db/Errors.h"
#include "db/Sql.h"
#include "db/Valori.h"
#include "production/commesse/Commesse.h"
#include "shared_units/Calcul.h"
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>

namespace distinta {

// The version is an SQL expression over the row alias d. versioneAlbero, bloccaAlbero and
// eliminaDistintaArticolo go through this one definition, so what is read at loading and what is
// compared later come from the same function.
const TipoDocumento TipoDistinta({
    .nome = QStringLiteral("Distinta base"),
    .tabella = "distinta_base",
    .chiave = {"id_distinta"},
    .versione = "versione_distinta(d.id_distinta)",
});

// A job order's BOM is locked through the job order's own document type, TipoCommessa; its lines
// have a separate version, which bloccaAlbero compares by itself.
const ComandoDocumento SalvaDistintaCommessa(commesse::TipoCommessa, QStringLiteral("Salvataggio distinta di commessa"));

namespace {

// Numbers read the way users type them: "." or "," as decimal separator.
bool distintaNumero(const QString& testo, Decimal& out) {
    // Just the separator is swapped, so "1,5" is parsed as "1.5"; thousands separators are not
    // removed, and "1.234,5" reaches the parser as "1.234.5".
    QString t = testo.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return Decimal::tryParse(t, out);
}

// Tells eseguiScriptSuRiga which columns to parse, compare and store as Decimal. The choice rests
// on the type oid the query returned, not on the value, so a null cell is classified too; a column
// with another oid is handled as text.
bool distintaColonnaNumerica(const RowSet& albero, int colonna) {
    const unsigned oid = albero.colonne()[size_t(colonna)].oid;
    return oid == 1700 || oid == 700 || oid == 701;
}

// A value as the text element of an array parameter; null stays null.
QVariant distintaTesto(const QVariant& v) {
    if (valori::nullo(v)) return QVariant();
    return Campo(v).asString();
}

// Blank text counts as null: "  " gives null, while " A1" comes back as it is, spaces included,
// because the trim serves the test alone.
QVariant distintaTestoONull(const QVariant& v) {
    const QVariant t = distintaTesto(v);
    return (t.isNull() || t.toString().trimmed().isEmpty()) ? QVariant() : t;
}

// Levels 0 and 1 are the BOM's own rows. From level 2 down are the contents of the components' own
// BOMs, present when the tree is exploded: renumbering and deleting a phase must skip them, or a
// phase 10 of a sub-BOM would be changed along with this BOM's phase 10.
bool distintaDaScrivere(const RowSet& albero, int r) {
    return albero.at(r, "livello").asInteger() < 2;
}

}  // namespace

// Used both by the check at the drop and by the one at the save, so the user reads the same
// message from either. The first argument is the article being added, the second the BOM that
// already lies below it.
QString testoCiclo(const QString& articoloRilasciato, const QString& codiceDistinta) {
    return QStringLiteral("Impossibile Assegnare l'articolo ") + articoloRilasciato +
           QStringLiteral(" alla Distinta\r") + QStringLiteral("in quanto contiene tra i propri figli l'articolo ") +
           codiceDistinta;
}

// The flag picks the last words: for phase 20 and true the text ends in "alla fase 20 non è
// possibile eliminare la fase", for false in "l'articolo".
QString testoLavorazioniFase(int fase, bool interaFase) {
    return QStringLiteral("Risultano lavorazioni alla fase %1 non è possibile eliminare %2")
        .arg(fase)
        .arg(interaFase ? QStringLiteral("la fase") : QStringLiteral("l'articolo"));
}

QString testoMagazzinoMancante(const QString& attivita, const QVariant& fase) {
    return QStringLiteral("Impossibile Salvare: Specificare il magazzino di linea  per l'attivita ") + attivita +
           QStringLiteral(" alla fase ") + Campo(fase).asString();
}

QString testoQuantitaMancante(const QString& articolo, const QVariant& fase) {
    return QStringLiteral("Impossibile Salvare: Specificare la quantità per l'articolo ") + articolo +
           QStringLiteral(" alla fase ") + Campo(fase).asString();
}

// ---- loading ----

RowSet attributiDistinta(Connection& db) {
    // The LEFT JOIN keeps an attribute that has no master row, and its code then stands in for the
    // description, as it does for an empty one. Attributes without a sequence come last, ordered
    // by code.
    return db.query("SELECT d.codice_attributo,"
                    "  coalesce(nullif(a.descrizione_attributo, ''), d.codice_attributo) AS descrizione"
                    " FROM attributi_articoli_distinta_base d"
                    "  LEFT JOIN attributi_articoli a ON a.codice_attributo = d.codice_attributo"
                    " ORDER BY d.id_sequenza_attributo_distinta NULLS LAST, d.codice_attributo");
}

// The callers here take 0 as "no such BOM", so a stored id is expected to be greater than zero.
int idDistinta(Connection& db, const QString& codice, int revisione) {
    return db.scalar<int>("SELECT id_distinta FROM distinta_base"
                          " WHERE codice_articolo = :codice_articolo AND revisione_articolo = :revisione_articolo",
                          {{"codice_articolo", codice}, {"revisione_articolo", revisione}});
}

// For a job order `codice` is the job order's code and `revisione` is not looked at: one phase is
// enough for its BOM to exist. A job order with no phases therefore counts as having none.
bool esisteDistinta(Connection& db, int tipo, const QString& codice, int revisione) {
    if (tipo == DistintaCommessa)
        return db.query("SELECT fase FROM attivita_x_commessa WHERE codice_commessa = :codice_commessa LIMIT 1",
                        {{"codice_commessa", codice}})
                   .rowCount() > 0;
    return idDistinta(db, codice, revisione) > 0;
}

// The parameters att0, att1, ... are numbered by position in `attributi`, exactly as testoAlbero
// numbers them in the text. The same list in the same order must go to both, or a value would land
// in another attribute's column.
RowSet caricaAlbero(Connection& db, int tipo, const QVariant& chiave, bool esploso, const QStringList& attributi) {
    Params p{{"chiave", chiave}, {"esploso", esploso}};
    for (int i = 0; i < attributi.size(); ++i) p.set(QStringLiteral("att%1").arg(i), attributi[i]);
    return db.query(SqlDinamico(testoAlbero(tipo, attributi)), p);
}

// The value to keep beside the loaded tree and hand back to bloccaAlbero at the save. The key is
// the job order's code for DistintaCommessa and the id_distinta otherwise.
QVariant versioneAlbero(Connection& db, int tipo, const QVariant& chiave) {
    if (tipo == DistintaCommessa)
        return db.scalarValue("SELECT versione_distinta_commessa(:codice_commessa)", {{"codice_commessa", chiave}});
    return TipoDistinta.leggiVersione(db, chiave);
}

// Both kinds share one SELECT, so the rest of the code finds the same column names whichever tree
// it holds; the variables below supply the pieces that differ. The six pieces go in with a single
// multi-argument arg(), which replaces in one pass: a "%2" inside an attribute's name is not taken
// for a placeholder.
QString testoAlbero(int tipo, const QStringList& attributi) {
    const bool commessa = tipo == DistintaCommessa;
    // One column per attribute: its code bound, its name a quoted identifier.
    QString colonne, aggregati;
    for (int i = 0; i < attributi.size(); ++i) {
        const QString parametro = QStringLiteral("att%1").arg(i);
        // An attribute code ends up as a column name, which cannot be a bound parameter, so it
        // goes into the text as a quoted identifier with inner quotes doubled: a code A"B gives a
        // name ending in A""B.
        QString nome = PrefissoAttributo + attributi[i];
        nome.replace(QLatin1Char('"'), QLatin1String("\"\""));
        // The inner query has one row per component and the FILTER picks this attribute's value
        // out of the group, turning rows into columns. A component without the attribute gets an
        // empty text.
        aggregati += QStringLiteral(", coalesce(string_agg(v.valore_attributo, '')"
                                    " FILTER (WHERE v.codice_attributo = :%1), '')::varchar(100) AS \"%2\"")
                         .arg(parametro, nome);
        // The second coalesce covers tree rows that match no group at all, such as phases and the
        // root: they too read as empty text, which distintaRaccogli skips.
        colonne += QStringLiteral(", coalesce(att.\"%1\", ''::varchar(100)) AS \"%1\"").arg(nome);
    }
    // A job order's phases are found by number alone, so the join is limited to level 1; otherwise
    // phase 10 of an exploded sub-BOM would pick up the data of the job order's phase 10. In an
    // article BOM each row carries its own id_distinta, so deeper phases find their own data.
    const QString fasi = commessa ? QStringLiteral("attivita_x_commessa f ON t.tipo = '1' AND t.livello = 1"
                                                   " AND f.codice_commessa = :chiave AND f.fase = t.fase")
                                  : QStringLiteral("attivita_x_distinta_base f ON t.tipo = '1'"
                                                   " AND f.id_distinta = t.id_distinta AND f.fase = t.fase");
    // The handling cost exists for article BOMs; a job order gets a single NULL row, which keeps
    // the column in the result. LIMIT 1 matters because the same component may be stored twice,
    // and a second match would double the tree row. Missing sequence and revision count as 1 and
    // -1 on both sides.
    const QString componenti =
        commessa ? QStringLiteral("SELECT NULL::numeric AS costo_manipolazione_articolo")
                 : QStringLiteral("SELECT c.costo_manipolazione_articolo FROM articoli_x_distinta_base c"
                                  " WHERE t.tipo = '2' AND c.id_distinta = t.id_distinta AND c.fase = t.fase"
                                  " AND c.codice_articolo = t.codice"
                                  " AND coalesce(c.id_sequenza_articolo, 1) = coalesce(t.id_sequenza_articolo, 1)"
                                  " AND coalesce(c.revisione_articolo, -1) = t.revisione LIMIT 1");
    // Attribute values are read by the key of the whole BOM, so they belong to its own components,
    // and the outer join accepts level 1 rows alone.
    const QString valori = commessa ? QStringLiteral("attributi_articoli_commessa_valori v"
                                                     " WHERE v.codice_commessa = :chiave")
                                    : QStringLiteral("attributi_articoli_distinta_base_valori v"
                                                     " WHERE v.id_distinta = :chiave");
    // The two walking functions take keys of different types, text for a job order and integer for
    // a BOM. The casts fix the type of :chiave where the caller passes a plain variant.
    const QString funzione = commessa ? QStringLiteral("bom_genera_albero_commessa(CAST(:chiave AS text)")
                                      : QStringLiteral("bom_genera_albero_distinta(CAST(:chiave AS integer)");
    // The set-up time is the walk's, already in the activity's unit, on the
    // rows that have their phase's columns (not a job order's sub-BOM phases).
    return QStringLiteral(
            "SELECT t.id, t.parent_id, t.id_distinta, t.fase, t.codice, t.revisione, t.revisione1,"
            "  t.descrizione::varchar(100) AS descrizione, t.magazzino, t.codice_unita_misura, t.quantita,"
            "  t.percentuale_uomo, t.classe_risorse, t.percentuale_sovrapposizione_fase_prec, t.tipo, t.livello,"
            "  t.quantita_sfrido, t.quantita_minima_necessaria, t.note, t.istruzioni, t.id_sequenza_articolo,"
            "  t.codice_articolo_preformato,"
            "  coalesce(a.flag_attivita_non_rilevabile, false) AS flag_attivita_non_rilevabile,"
            "  coalesce(a.flag_attivita_conto_lavoro, false) AS flag_attivita_conto_lavoro,"
            "  f.flag_campionatura, CASE WHEN f.fase IS NOT NULL THEN t.tempo_di_setup END AS tempo_di_setup,"
            "  f.percentuale_uomo_setup, f.quantita_minima_lavorabile, f.quantita_minima_fase_successiva,"
            "  coalesce(f.flag_prevede_allestimento, a.flag_prevede_allestimento, false) AS flag_prevede_allestimento,"
            "  f.codice_classe_risorsa_allestimento, f.carico_massimo_rt_default,"
            "  c.costo_manipolazione_articolo%1"
            " FROM %2, NULL::integer, 0, 0, 0, :esploso) t"
            "  LEFT JOIN attivita a ON t.tipo = '1' AND a.codice_attivita = t.codice"
            "  LEFT JOIN %3"
            "  LEFT JOIN LATERAL (%4) c ON true"
            "  LEFT JOIN (SELECT v.fase, v.codice_articolo, coalesce(v.revisione_articolo, -1) AS revisione,"
            "                    coalesce(v.id_sequenza_articolo, 1) AS sequenza%5"
            "               FROM %6 GROUP BY 1, 2, 3, 4) att"
            "    ON t.tipo = '2' AND t.livello = 1 AND att.fase = t.fase AND att.codice_articolo = t.codice"
            "   AND att.revisione = t.revisione AND att.sequenza = coalesce(t.id_sequenza_articolo, 1)"
            " ORDER BY t.fase NULLS FIRST, t.tipo, t.codice, t.revisione, t.id_sequenza_articolo")
            .arg(colonne, funzione, fasi, componenti, aggregati, valori);
}

// ---- reading the tree ----

int tipoNodo(const RowSet& albero, int riga) {
    // The kind is held as text in the tree ("1" for a phase, "2" for a component). A null becomes
    // -1, which the callers here treat as neither phase nor component.
    const QVariant v = albero.value(riga, "tipo");
    return valori::nullo(v) ? -1 : Campo(v).asInteger();
}

// Returned as a variant so that the caller can tell a row without a phase from one whose phase is
// 0.
QVariant faseDi(const RowSet& albero, int riga) { return albero.value(riga, "fase"); }

// Just level 1 phases count, since the numbers of a sub-BOM's phases say nothing about this one.
// It gives 0 when there are none, so the first activity added gets phase 10.
int massimaFase(const RowSet& albero) {
    int massima = 0;
    for (int r = 0; r < albero.rowCount(); ++r)
        if (tipoNodo(albero, r) == NodoFase && albero.at(r, "livello").asInteger() == 1)
            massima = std::max(massima, albero.at(r, "fase").asInteger());
    return massima;
}

// Looks at exploded rows as well: ids link children to parents across the whole tree, so a new one
// must differ from theirs too.
int massimoId(const RowSet& albero) {
    int massimo = 0;
    for (int r = 0; r < albero.rowCount(); ++r) massimo = std::max(massimo, albero.at(r, "id").asInteger());
    return massimo;
}

// The root is the first row whose parent_id is 0. The -1 for a tree without one becomes a message
// to the user in rilasciaAttivita and rilasciaArticolo.
int rigaRadice(const RowSet& albero) {
    for (int r = 0; r < albero.rowCount(); ++r)
        if (albero.at(r, "parent_id").asInteger() == 0) return r;
    return -1;
}

int rigaDiId(const RowSet& albero, int id) {
    for (int r = 0; r < albero.rowCount(); ++r)
        if (albero.at(r, "id").asInteger() == id) return r;
    return -1;
}

// All three tests are needed: a phase's components carry its number too, and an exploded sub-BOM
// may have a phase with the same number at a deeper level.
int rigaFase(const RowSet& albero, int fase) {
    for (int r = 0; r < albero.rowCount(); ++r)
        if (tipoNodo(albero, r) == NodoFase && albero.at(r, "livello").asInteger() == 1 &&
            albero.at(r, "fase").asInteger() == fase)
            return r;
    return -1;
}

// Climbs through parent_id to the level 1 phase the row belongs to; a phase row at level 1 answers
// with itself. From a row deep in an exploded sub-BOM it passes the inner phases, which are not at
// level 1, and stops at the phase of the outer BOM.
int nodoFaseDi(const RowSet& albero, int riga) {
    // The index moves through the parent look-up at the bottom. If the parent id is not in the
    // tree, rigaDiId gives -1, the loop ends and the row counts as having no phase.
    for (int r = riga; r >= 0;) {
        const int tipo = tipoNodo(albero, r);
        if (tipo == NodoFase && albero.at(r, "livello").asInteger() == 1) return r;
        if (tipo == NodoRadice || albero.at(r, "parent_id").asInteger() == 0) return -1;
        r = rigaDiId(albero, albero.at(r, "parent_id").asInteger());
    }
    return -1;
}

// Collects the numbers from phase rows and components alike, without repeats and in ascending
// order, leaving out rows without a phase and those of sub-BOMs. rinumeraFase uses it to see
// whether a number is taken.
QList<int> elencoFasi(const RowSet& albero) {
    QList<int> fasi;
    for (int r = 0; r < albero.rowCount(); ++r) {
        if (valori::nullo(albero.value(r, "fase")) || !distintaDaScrivere(albero, r)) continue;
        const int f = albero.at(r, "fase").asInteger();
        if (!fasi.contains(f)) fasi << f;
    }
    std::sort(fasi.begin(), fasi.end());
    return fasi;
}

// The same article may appear several times in a phase, told apart by this number. It is the
// highest plus one, not a count: with 1 and 3 present the next is 4, so a number left free by a
// deletion in the middle does not clash. The revision plays no part.
int prossimaSequenza(const RowSet& albero, const QString& codice, int fase) {
    int ultima = 0;
    for (int r = 0; r < albero.rowCount(); ++r)
        if (tipoNodo(albero, r) == NodoArticolo && albero.at(r, "livello").asInteger() == 1 &&
            albero.at(r, "codice").asString() == codice && albero.at(r, "fase").asInteger() == fase)
            ultima = std::max(ultima, albero.at(r, "id_sequenza_articolo").asInteger());
    return ultima + 1;
}

// ---- edits ----

int aggiungiNodo(RowSet& albero, const NodoDistinta& n) {
    // The id and the sequence are worked out before the row is appended, so the scans see just the
    // rows that were already there.
    const int id = massimoId(albero) + 1;
    const int sequenza = n.tipo == NodoArticolo ? prossimaSequenza(albero, n.codice, n.fase) : 0;
    const int r = albero.appendRow();
    albero.setValue(r, "id", id);
    albero.setValue(r, "parent_id", n.parentId);
    albero.setValue(r, "codice", n.codice);
    albero.setValue(r, "revisione", n.revisione);
    // Phases and other nodes leave the sequence null; it has a meaning for components alone.
    if (n.tipo == NodoArticolo) albero.setValue(r, "id_sequenza_articolo", sequenza);
    // A component without a BOM keeps -1 in "revisione", which the joins and the save compare,
    // while "revisione1" stays null.
    if (n.revisione >= 0) albero.setValue(r, "revisione1", n.revisione);
    // The same length the loading query casts the description to, so a new row and a reloaded one
    // agree.
    albero.setValue(r, "descrizione", n.descrizione.left(100));
    albero.setValue(r, "magazzino", n.magazzino);
    albero.setValue(r, "quantita", n.quantita);
    albero.setValue(r, "percentuale_uomo", 100);
    albero.setValue(r, "percentuale_sovrapposizione_fase_prec", 0);
    albero.setValue(r, "codice_unita_misura", n.codiceUnitaMisura);
    // Written as text because the column is text in the query, which compares it with '1' and '2'.
    albero.setValue(r, "tipo", QString::number(n.tipo));
    albero.setValue(r, "fase", n.fase);
    albero.setValue(r, "id_distinta", n.idDistinta);
    albero.setValue(r, "livello", n.livello);
    albero.setValue(r, "classe_risorse", n.classeRisorse);
    albero.setValue(r, "flag_attivita_non_rilevabile", n.nonRilevabile);
    albero.setValue(r, "flag_attivita_conto_lavoro", n.contoLavoro);
    albero.setValue(r, "flag_prevede_allestimento", n.prevedeAllestimento);
    albero.setValue(r, "quantita_minima_lavorabile", 0);
    albero.setValue(r, "quantita_minima_fase_successiva", 0);
    albero.setValue(r, "flag_campionatura", false);
    albero.setValue(r, "tempo_di_setup", 0);
    // Attribute columns are known by their prefix, not by a fixed list, because they depend on the
    // attributes asked for at loading. They start empty, as the query delivers a missing value,
    // and an empty one is not saved.
    for (int c = 0; c < albero.columnCount(); ++c)
        if (albero.columnName(c).startsWith(PrefissoAttributo, Qt::CaseInsensitive)) albero.setValue(r, c, QString());
    return r;
}

// Adds the activity as a new last phase under the root. The map holds the activity's fields by
// column name, and the unit, warehouse and resource class are copied from it as starting values.
int rilasciaAttivita(RowSet& albero, const QVariantMap& a, int idDistintaNuoveRighe) {
    const int radice = rigaRadice(albero);
    if (radice < 0) throw EKvaValidation(TestoDistintaNonCreata);
    NodoDistinta n;
    n.tipo = NodoFase;
    n.parentId = albero.at(radice, "id").asInteger();
    n.idDistinta = idDistintaNuoveRighe;
    // Ten more than the highest phase: with 10, 20 and 45 present the new one is 55. The numbers
    // between stay free for cambiaFase.
    n.fase = massimaFase(albero) + 10;
    n.codice = Campo(a.value("codice_attivita")).asString();
    n.descrizione = Campo(a.value("nome_attivita")).asString();
    n.codiceUnitaMisura = a.value("codice_unita_misura");
    n.magazzino = a.value("magazzino_di_riferimento");
    n.classeRisorse = a.value("classe_risorsa_di_default");
    n.contoLavoro = Campo(a.value("flag_attivita_conto_lavoro")).asBoolean();
    n.nonRilevabile = Campo(a.value("flag_attivita_non_rilevabile")).asBoolean();
    n.prevedeAllestimento = Campo(a.value("flag_prevede_allestimento")).asBoolean();
    n.quantita = a.value("quantita_default_attivita");
    return aggiungiNodo(albero, n);
}

// Adds an article under the phase of the row it was dropped on. The checks run in order, root,
// loop, target phase, and each throws before the tree is touched, so a refused drop leaves it as
// it was.
int rilasciaArticolo(RowSet& albero, int bersaglio, const QVariantMap& a, int idDistintaNuoveRighe,
                     const std::function<bool(const QString&, int)>& ciclo) {
    const int radice = rigaRadice(albero);
    if (radice < 0) throw EKvaValidation(TestoDistintaNonCreata);
    const QString codice = Campo(a.value("codice_articolo")).asString();
    const QVariant rev = a.value("revisione_articolo");
    // A null or empty revision becomes -1, the mark of a component without a BOM of its own;
    // revision 0 is a real one.
    const int revisione = valori::nullo(rev) || Campo(rev).asString().isEmpty() ? -1 : Campo(rev).asInteger();
    // The callback may be left unset, and then the drop is not checked here. salvaDistintaArticolo
    // repeats the check under its locks in any case.
    if (ciclo && ciclo(codice, revisione))
        throw EKvaValidation(testoCiclo(codice, albero.at(radice, "codice").asString()));
    // The target may be a phase, a component or a deeper row: nodoFaseDi finds the level 1 phase
    // above it. Dropping on the root or on no row gives -1 and asks the user to choose a phase.
    const int fase = bersaglio < 0 ? -1 : nodoFaseDi(albero, bersaglio);
    if (fase < 0) throw EKvaValidation(TestoSelezionareFase);
    NodoDistinta n;
    n.tipo = NodoArticolo;
    n.parentId = albero.at(fase, "id").asInteger();
    n.idDistinta = idDistintaNuoveRighe;
    n.fase = albero.at(fase, "fase").asInteger();
    n.codice = codice;
    n.descrizione = Campo(a.value("descrizione_articolo")).asString();
    n.revisione = revisione;
    n.codiceUnitaMisura = a.value("codice_unita_misura");
    // Zero is a starting value the save does not accept: distintaRaccogli stops on it until the
    // user types a quantity.
    n.quantita = 0;
    return aggiungiNodo(albero, n);
}

// What the new number means depends on the row: on a phase it renumbers the phase with its
// components, on a component it moves that component to another existing phase. Other kinds of
// row, the root included, are refused.
void cambiaFase(RowSet& albero, int riga, const QVariant& nuovaFase) {
    bool ok = false;
    // Read through its text, so that an empty cell or "10.5" fails the conversion instead of being
    // cut to a whole number.
    const int nuova = Campo(nuovaFase).asString().trimmed().toInt(&ok);
    if (!ok || nuova == -1) throw EKvaValidation(TestoFaseNonValida);
    const int tipo = tipoNodo(albero, riga);
    if (tipo == NodoFase) rinumeraFase(albero, albero.at(riga, "fase").asInteger(), nuova);
    else if (tipo == NodoArticolo) spostaArticoloInFase(albero, riga, nuova);
    else throw EKvaValidation(TestoFaseNonValida);
}

void rinumeraFase(RowSet& albero, int vecchia, int nuova) {
    // Must come before the next test, which would find the phase's own number among those in use
    // and refuse an unchanged value.
    if (nuova == vecchia) return;
    // Taking a number already in use would merge two phases, so it is refused.
    if (elencoFasi(albero).contains(nuova)) throw EKvaValidation(TestoFaseNonValida);
    // The phase row and its components change together. Their parent_id links stay valid because
    // they point to ids, not to phase numbers; rows of exploded sub-BOMs keep theirs.
    for (int r = 0; r < albero.rowCount(); ++r)
        if (distintaDaScrivere(albero, r) && !valori::nullo(albero.value(r, "fase")) &&
            albero.at(r, "fase").asInteger() == vecchia)
            albero.setValue(r, "fase", nuova);
}

void spostaArticoloInFase(RowSet& albero, int riga, int nuova) {
    // The target phase must already be in the tree, since the component needs its row as the new
    // parent; no phase is created here.
    const int fase = rigaFase(albero, nuova);
    if (fase < 0) throw EKvaValidation(TestoFaseNonValida);
    if (albero.at(riga, "fase").asInteger() == nuova) return;
    // Asked for while the row still carries its old phase, so it does not count itself. If the
    // article is already in the new phase with sequences 1 and 2, the moved row becomes 3 and the
    // three stay distinct.
    albero.setValue(riga, "id_sequenza_articolo",
                    prossimaSequenza(albero, albero.at(riga, "codice").asString(), nuova));
    albero.setValue(riga, "parent_id", albero.at(fase, "id").asInteger());
    albero.setValue(riga, "fase", nuova);
}

void eliminaArticolo(RowSet& albero, int riga) {
    // A row without a phase is left alone, with no error.
    if (valori::nullo(albero.value(riga, "fase"))) return;
    albero.deleteRow(riga);
}

void eliminaFase(RowSet& albero, int fase) {
    // Runs from the bottom up, so that a deletion does not shift the rows still to be visited. The
    // phase row and its components go; the root stays even if it carries the same number.
    for (int r = albero.rowCount() - 1; r >= 0; --r)
        if (distintaDaScrivere(albero, r) && !valori::nullo(albero.value(r, "fase")) &&
            albero.at(r, "fase").asInteger() == fase && tipoNodo(albero, r) != NodoRadice)
            albero.deleteRow(r);
}

// ---- row scripts ----

QStringList scriptPrimaDiRegistrare(Connection& db) {
    // Takes the script bodies registered for this exact form, element and event at priority 0; the
    // list is empty when there are none.
    const RowSet r = db.query("SELECT function_body FROM kanvatra_custom_functions"
                              " WHERE form_name = 'FrameDistintaBase' AND form_element = 'queryAlberoDistinta'"
                              "   AND event_name = 'OnBeforePost' AND function_priority = 0");
    QStringList corpi;
    for (int i = 0; i < r.rowCount(); ++i) corpi << r.at(i, "function_body").asString();
    return corpi;
}

// Hands the row to a script as "name=value" lines, runs it, and writes the variables it leaves
// back into the columns of the same name.
void eseguiScriptSuRiga(RowSet& albero, int riga, const QString& script) {
    QStringList righe;
    for (int c = 0; c < albero.columnCount(); ++c) {
        const QString valore = Campo(albero.value(riga, c)).asString();
        // Binary fields stay out, and so do texts of several lines (rich
        // text): a variable is one line, and half a text must not come back.
        if (albero.colonne()[size_t(c)].oid == 17 || valore.contains(QLatin1Char('\n')) ||
            valore.contains(QLatin1Char('\r')))
            continue;
        // Attribute values are numbers the user may have typed with a comma.
        Decimal numero;
        // For attribute columns a value typed as "1,5" is passed in the parser's own form, so the
        // script can calculate with it. One that does not parse goes in as typed.
        const bool attributo = albero.columnName(c).startsWith(PrefissoAttributo, Qt::CaseInsensitive);
        righe << albero.columnName(c) + QLatin1Char('=') +
                     (attributo && distintaNumero(valore, numero) ? numero.toString() : valore);
    }
    TCalcul calcolo;
    calcolo.SetVariables(righe.join(QStringLiteral("\r\n")));
    calcolo.Formula = script;
    QString risultato;
    // The result is not used; what the script assigned before an error stays.
    calcolo.Calculate(risultato);
    QString variabili;
    calcolo.GetVariables(variabili);
    for (const QString& linea : variabili.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        // The first "=" is the separator, so a value may itself contain one. A line with no "=",
        // or with nothing before it, is skipped.
        const qsizetype uguale = linea.indexOf(QLatin1Char('='));
        if (uguale <= 0) continue;
        // Variables that match no column, such as the script's own helpers, are ignored. So is an
        // empty value: a script can change a field but not clear it.
        const int c = albero.indexOf(linea.left(uguale).trimmed());
        const QString valore = linea.mid(uguale + 1).trimmed();
        if (c < 0 || valore.isEmpty()) continue;
        if (!distintaColonnaNumerica(albero, c)) {
            // Written just when it differs, so a script that leaves a field alone does not touch
            // the row.
            if (Campo(albero.value(riga, c)).asString() != valore) albero.setValue(riga, c, valore);
            continue;
        }
        Decimal d;
        // The error stops the copying midway: columns already handled keep their new values, so a
        // caller that wants the row as before must restore it.
        if (!distintaNumero(valore, d))
            throw EKvaError(QStringLiteral("'%1' non è un valore numerico valido").arg(valore));
        // A null cell has no number to compare with, so it is tested first; the others are
        // compared as numbers rather than by their text.
        if (valori::nullo(albero.value(riga, c)) || Campo(albero.value(riga, c)).asDecimal() != d)
            albero.setValue(riga, c, QVariant::fromValue(d));
    }
}

// ---- job orders ----

EsitoVerifica verificaModificaCommessa(Connection& db, const QString& commessa, const QVariant& fase,
                                       const QString& operazione, int tipoNodo, const QString& codice,
                                       const QString& nomeCampo) {
    // The rule itself lives in the database function, which gets the phase, the operation, the
    // kind of node and the field. The casts give a type to arguments that may arrive as null.
    const RowSet r = db.query("SELECT allowed, message FROM is_distinta_commessa_modificabile_a_fase("
                              " :codice_commessa, CAST(:fase AS integer), :operation, CAST(:node_kind AS integer),"
                              " :code, :nome_campo)",
                              {{"codice_commessa", commessa},
                               {"fase", fase},
                               {"operation", operazione},
                               {"node_kind", tipoNodo},
                               {"code", codice},
                               {"nome_campo", nomeCampo}});
    // With no row from the function the caller gets a default-constructed EsitoVerifica.
    if (r.isEmpty()) return {};
    return {r.at(0, "allowed").asBoolean(), r.at(0, "message").asString()};
}

// COUNT over the LEFT JOIN's column skips nulls, so a phase with work sheets but no work recorded
// gives 0, as does a phase with no sheet at all.
int lavorazioniAllaFase(Connection& db, const QString& commessa, int fase) {
    const RowSet r = db.query("SELECT bl.fase, COUNT(la.id_lavorazione) AS numero_lavorazioni"
                              " FROM bolle_di_lavoro bl"
                              "  LEFT JOIN lavorazioni la ON la.codice_bolla_lavoro = bl.codice_bolla_lavoro"
                              " WHERE bl.codice_commessa = :codice_commessa AND bl.fase = :fase"
                              " GROUP BY bl.fase",
                              {{"codice_commessa", commessa}, {"fase", fase}});
    return r.isEmpty() ? 0 : r.at(0, "numero_lavorazioni").asInteger();
}

bool commessaHaBolle(Connection& db, const QString& commessa) {
    return db.query("SELECT 1 FROM bolle_di_lavoro WHERE codice_commessa = :codice_commessa LIMIT 1",
                    {{"codice_commessa", commessa}})
               .rowCount() > 0;
}

// ---- saving ----

namespace {

// A value of the tree written by the save: the array it goes in and the
// tree's column it comes from.
struct DistintaCampo {
    // The name of the bound parameter, which must appear as :name in the matching unnest macro,
    // not the name of the table's column.
    const char* parametro;
    const char* colonna;
    bool nullSeVuoto;   // an empty text writes NULL
};

// To add a phase field, extend this table, the unnest list and its alias in
// DISTINTA_FASI_DA_ARRAY, and the same position in both DISTINTA_VALORI_FASE and
// DISTINTA_COLONNE_FASE. The names tie this table to the SQL; between the macros it is the order
// alone that counts.
const DistintaCampo distintaCampiFase[] = {
    {"fase", "fase", false},
    {"codice_attivita", "codice", false},
    {"descrizione_fase", "descrizione", false},
    {"codice_magazzino", "magazzino", false},
    {"quantita", "quantita", false},
    {"percentuale_uomo", "percentuale_uomo", false},
    {"sovrapposizione", "percentuale_sovrapposizione_fase_prec", false},
    {"istruzioni", "istruzioni", false},
    {"tempo_di_setup", "tempo_di_setup", false},
    {"flag_prevede_allestimento", "flag_prevede_allestimento", false},
    {"classe_allestimento", "codice_classe_risorsa_allestimento", true},
    {"percentuale_uomo_setup", "percentuale_uomo_setup", false},
    {"minima_lavorabile", "quantita_minima_lavorabile", false},
    {"minima_successiva", "quantita_minima_fase_successiva", false},
    {"classe_risorsa", "classe_risorse", true},
    {"flag_campionatura", "flag_campionatura", false},
    {"carico_massimo", "carico_massimo_rt_default", false},
};

// Besides these a component writes revisione_articolo (-1 for none).
const DistintaCampo distintaCampiComponente[] = {
    {"fase", "fase", false},
    {"codice_articolo", "codice", false},
    {"note", "note", false},
    {"posizioni", "istruzioni", false},
    {"costo_manipolazione", "costo_manipolazione_articolo", false},
    {"quantita", "quantita", false},
    {"quantita_sfrido", "quantita_sfrido", false},
    {"id_sequenza_articolo", "id_sequenza_articolo", false},
    {"preformato", "codice_articolo_preformato", false},
};

// The rows to write, as parallel text arrays bound to one INSERT ... unnest.
struct DistintaColonneSalvataggio {
    // Parameter name and values, one pair per array. The arrays must stay equally long: position n
    // in each of them is row n, and unnest fills a shorter one with nulls.
    std::vector<std::pair<QString, QVariantList>> colonne;
    int righe = 0;
    // Opens an empty array and returns its index, which aggiungi then uses instead of the name.
    int colonna(const char* nome) {
        colonne.emplace_back(QString::fromLatin1(nome), QVariantList());
        return int(colonne.size()) - 1;
    }
    void aggiungi(int colonna, const QVariant& v) { colonne[size_t(colonna)].second << distintaTesto(v); }
    // Takes the parameters by value, so the key passed in serves as a base and the caller's copy
    // is not changed.
    Params parametri(Params p) const {
        for (const auto& [nome, valori] : colonne) p.set(nome, valori);
        return p;
    }
};

// A column of the tree, looked up once: a look-up by name runs through the
// columns, too slow for every value of thousands of rows.
int distintaIndice(const RowSet& albero, const char* nome) {
    // Throws instead of passing on -1, so a tree loaded without an expected column stops while the
    // rows are being collected, before the save has written anything.
    const int c = albero.indexOf(QString::fromLatin1(nome));
    if (c < 0) throw EKvaError(QStringLiteral("Campo inesistente: %1").arg(QString::fromLatin1(nome)));
    return c;
}

// The tree's values of a row into the arrays of `elenco`.
struct DistintaCampiLetti {
    struct Letto {
        // The array to append to and the tree column to read from, both as indexes.
        int array, colonna;
        bool nullSeVuoto;
    };
    std::vector<Letto> campi;
    // The size N is deduced from the field table. Building the object opens one array per field
    // and looks up its column, so it must then be used with the same DistintaColonneSalvataggio
    // and a tree with the same columns.
    template <size_t N>
    DistintaCampiLetti(DistintaColonneSalvataggio& c, const RowSet& a, const DistintaCampo (&elenco)[N]) {
        for (const DistintaCampo& d : elenco)
            campi.push_back({c.colonna(d.parametro), distintaIndice(a, d.colonna), d.nullSeVuoto});
    }
    void aggiungi(DistintaColonneSalvataggio& c, const RowSet& a, int r) const {
        // Appends to every array, nulls included, which is what keeps them aligned, and then
        // counts the row.
        for (const Letto& l : campi) {
            const QVariant v = a.value(r, l.colonna);
            c.aggiungi(l.array, l.nullSeVuoto ? distintaTestoONull(v) : v);
        }
        ++c.righe;
    }
};

struct DistintaRigheDaScrivere {
    // The three sets to write, then what the save reports to its caller: the phases and the
    // components with code and revision, in tree order.
    DistintaColonneSalvataggio fasi, componenti, attributi;
    RigheSalvate salvate;
};

// Checks and collects in one pass, without the database, and throws at the first row that cannot
// be saved. Both saves call it before they write, and validaAlbero calls it for the checks alone.
DistintaRigheDaScrivere distintaRaccogli(const RowSet& albero) {
    DistintaRigheDaScrivere d;
    // An empty tree may have no columns, so this comes before the look-ups. Its result has no
    // rows, and saving it removes the phases and components stored under the key.
    if (albero.rowCount() == 0) return d;
    const DistintaCampiLetti fasi(d.fasi, albero, distintaCampiFase);
    const DistintaCampiLetti componenti(d.componenti, albero, distintaCampiComponente);
    // Kept out of the field table because a null revision must be written as -1, not as NULL; the
    // loop fills it by hand after the other arrays.
    const int revisioni = d.componenti.colonna("revisione_articolo");
    auto& t = d.attributi;
    const int aFase = t.colonna("a_fase"), aCodice = t.colonna("a_codice"), aRevisione = t.colonna("a_revisione"),
              aSequenza = t.colonna("a_sequenza"), aAttributo = t.colonna("a_attributo"),
              aValore = t.colonna("a_valore");
    const int livello = distintaIndice(albero, "livello"), tipo = distintaIndice(albero, "tipo"),
              fase = distintaIndice(albero, "fase"), codice = distintaIndice(albero, "codice"),
              revisione = distintaIndice(albero, "revisione"), magazzino = distintaIndice(albero, "magazzino"),
              quantita = distintaIndice(albero, "quantita"), sequenza = distintaIndice(albero, "id_sequenza_articolo");
    std::vector<std::pair<int, QString>> attributi;   // tree column, attribute code
    // The attribute's code is what follows the prefix in the column name, the reverse of how
    // testoAlbero builds it.
    for (int c = 0; c < albero.columnCount(); ++c)
        if (albero.columnName(c).startsWith(PrefissoAttributo, Qt::CaseInsensitive))
            attributi.emplace_back(c, albero.columnName(c).mid(PrefissoAttributo.size()));
    for (int r = 0; r < albero.rowCount(); ++r) {
        // Rows of exploded sub-BOMs belong to other BOMs and are not written with this one.
        if (Campo(albero.value(r, livello)).asInteger() >= 2) continue;
        const QVariant valoreTipo = albero.value(r, tipo);
        const int nodo = valori::nullo(valoreTipo) ? -1 : Campo(valoreTipo).asInteger();
        if (nodo == NodoFase) {
            // A warehouse made of spaces counts as missing too. The message names the activity and
            // the phase so that the user can find the row.
            if (distintaTestoONull(albero.value(r, magazzino)).isNull())
                throw EKvaValidation(testoMagazzinoMancante(Campo(albero.value(r, codice)).asString(),
                                                            albero.value(r, fase)));
            fasi.aggiungi(d.fasi, albero, r);
            d.salvate.fasi << Campo(albero.value(r, fase)).asInteger();
        } else if (nodo == NodoArticolo) {
            const QVariant q = albero.value(r, quantita);
            // Null and zero are refused alike; this is where a component just dropped, which
            // starts at zero, is stopped until it gets a quantity.
            if (valori::nullo(q) || Campo(q).asDecimal() == Decimal(0))
                throw EKvaValidation(
                    testoQuantitaMancante(Campo(albero.value(r, codice)).asString(), albero.value(r, fase)));
            const QVariant rev = albero.value(r, revisione);
            const int numeroRevisione = valori::nullo(rev) ? -1 : Campo(rev).asInteger();
            componenti.aggiungi(d.componenti, albero, r);
            // Must follow the component's other values in the same step, or the revision array
            // would fall out of line with them.
            d.componenti.aggiungi(revisioni, numeroRevisione);
            d.salvate.componenti.append({Campo(albero.value(r, fase)).asInteger(),
                                         {Campo(albero.value(r, codice)).asString(), numeroRevisione}});
            for (const auto& [colonna, attributo] : attributi) {
                const QString valore = Campo(albero.value(r, colonna)).asString().trimmed();
                // An empty attribute produces no row, so clearing a value in the editor removes
                // the stored one when the tables are compared.
                if (valore.isEmpty()) continue;
                Decimal numero;
                if (!distintaNumero(valore, numero))
                    throw EKvaValidation(QStringLiteral("'%1' non è un valore numerico valido").arg(valore));
                // One row per component and attribute, repeating the component's phase, code,
                // revision and sequence, which together point back to it. The value goes in as the
                // parsed number's text, so "1,5" is not sent with its comma.
                t.aggiungi(aFase, albero.value(r, fase));
                t.aggiungi(aCodice, albero.value(r, codice));
                t.aggiungi(aRevisione, numeroRevisione);
                t.aggiungi(aSequenza, albero.value(r, sequenza));
                t.aggiungi(aAttributo, attributo);
                t.aggiungi(aValore, numero.toString());
                // Counted by hand, since these rows do not pass through DistintaCampiLetti;
                // distintaScriviDistinta and distintaScriviCommessa skip the insert when the count
                // is 0.
                ++t.righe;
            }
        }
    }
    return d;
}

// Phase time of the tree (activity's unit) in minutes.
#define DISTINTA_MINUTI(x)                                                                                       \
    "trim_scale(round(CAST(" x " AS numeric) * coalesce((SELECT nullif(u.coefficiente_di_conversione, 0)"      \
    " FROM attivita t JOIN unita_misura u ON u.codice_unita_misura = t.codice_unita_misura"                    \
    " WHERE t.codice_attivita = x.codice_attivita), 1), 9))"

// Turns the parallel arrays back into rows. The alias names columns by position, so its list must
// follow the order of the casts above it.
#define DISTINTA_FASI_DA_ARRAY                                                                                   \
    " FROM unnest(CAST(:fase AS text[]), CAST(:codice_attivita AS text[]), CAST(:descrizione_fase AS text[]),"  \
    "   CAST(:codice_magazzino AS text[]), CAST(:quantita AS text[]), CAST(:percentuale_uomo AS text[]),"       \
    "   CAST(:sovrapposizione AS text[]), CAST(:istruzioni AS text[]), CAST(:tempo_di_setup AS text[]),"        \
    "   CAST(:flag_prevede_allestimento AS text[]), CAST(:classe_allestimento AS text[]),"                      \
    "   CAST(:percentuale_uomo_setup AS text[]), CAST(:minima_lavorabile AS text[]),"                           \
    "   CAST(:minima_successiva AS text[]), CAST(:classe_risorsa AS text[]), CAST(:flag_campionatura AS text[]),"\
    "   CAST(:carico_massimo AS text[]))"                                                                        \
    "  AS x(fase, codice_attivita, descrizione_fase, codice_magazzino, quantita, percentuale_uomo,"             \
    "       sovrapposizione, istruzioni, tempo_di_setup, flag_prevede_allestimento, classe_allestimento,"       \
    "       percentuale_uomo_setup, minima_lavorabile, minima_successiva, classe_risorsa, flag_campionatura,"   \
    "       carico_massimo)"

// Casts the texts to the table's types and fills in defaults, such as 100 for the labour
// percentage and 0 for the overlap. Times go through DISTINTA_MINUTI: with a coefficient of 60,
// 1.5 is stored as 90, and a missing or zero coefficient counts as 1. The set-up percentage passes
// through numeric because a text like "50.00" does not cast straight to integer.
#define DISTINTA_VALORI_FASE                                                                                     \
    " x.fase::integer, x.codice_attivita, x.descrizione_fase, x.codice_magazzino,"                              \
    DISTINTA_MINUTI("coalesce(x.quantita, '0')") ","                                                            \
    " coalesce(x.percentuale_uomo::numeric, 100), coalesce(x.sovrapposizione::numeric, 0), x.istruzioni,"      \
    DISTINTA_MINUTI("coalesce(x.tempo_di_setup, '0')") ","                                                      \
    " coalesce(x.flag_prevede_allestimento::boolean, false), x.classe_allestimento,"                           \
    " x.percentuale_uomo_setup::numeric::integer, coalesce(x.minima_lavorabile::numeric, 0),"                   \
    " coalesce(x.minima_successiva::numeric, 0), x.classe_risorsa, coalesce(x.flag_campionatura::boolean, false),"\
    " x.carico_massimo::numeric"

// The target columns, in the order of DISTINTA_VALORI_FASE. The INSERT puts the key column before
// them, so the list starts at the phase.
#define DISTINTA_COLONNE_FASE                                                                                    \
    " fase, codice_attivita, descrizione_fase, codice_magazzino, quantita, percentuale_uomo,"                   \
    " percentuale_sovrapposizione_fase_precedente, istruzioni_attivita_x_distinta, tempo_di_setup,"             \
    " flag_prevede_allestimento, codice_classe_risorsa_allestimento, percentuale_uomo_setup,"                   \
    " quantita_minima_lavorabile, quantita_minima_fase_successiva, codice_classe_risorsa, flag_campionatura,"   \
    " carico_massimo_rt_default"

// Shared by both kinds of BOM, so the bound arrays are the same for both, even where a job order
// does not use one of them.
#define DISTINTA_COMPONENTI_DA_ARRAY                                                                             \
    " FROM unnest(CAST(:fase AS text[]), CAST(:revisione_articolo AS text[]), CAST(:codice_articolo AS text[]),"\
    "   CAST(:note AS text[]), CAST(:posizioni AS text[]), CAST(:costo_manipolazione AS text[]),"               \
    "   CAST(:quantita AS text[]), CAST(:quantita_sfrido AS text[]), CAST(:id_sequenza_articolo AS text[]),"    \
    "   CAST(:preformato AS text[]))"                                                                            \
    "  AS x(fase, revisione_articolo, codice_articolo, note, posizioni, costo_manipolazione, quantita,"          \
    "       quantita_sfrido, id_sequenza_articolo, preformato)"

// Follows the column order that DISTINTA_VALORI_DA_ARRAY selects after the key.
#define DISTINTA_COLONNE_VALORE                                                                                  \
    " fase, codice_articolo, revisione_articolo, id_sequenza_articolo, codice_attributo, valore_attributo"

// One value per component row and attribute: where rows repeat an article
// with its sequence, the last one's, as the upserts one after the other left
// it. The value is written as the number it reads as.
#define DISTINTA_VALORI_DA_ARRAY(chiave)                                                                         \
    " SELECT DISTINCT ON (v.fase, v.codice, v.revisione, v.sequenza, v.attributo) " chiave ", v.fase, v.codice," \
    "  v.revisione, v.sequenza, v.attributo, v.valore"                                                          \
    " FROM (SELECT x.fase::integer AS fase, x.codice, coalesce(x.revisione::integer, -1) AS revisione,"         \
    "         coalesce(x.sequenza::integer, 1) AS sequenza, x.attributo,"                                        \
    "         CAST(CAST(x.valore AS double precision) AS text) AS valore, x.n"                                   \
    "       FROM unnest(CAST(:a_fase AS text[]), CAST(:a_codice AS text[]), CAST(:a_revisione AS text[]),"      \
    "         CAST(:a_sequenza AS text[]), CAST(:a_attributo AS text[]), CAST(:a_valore AS text[]))"            \
    "         WITH ORDINALITY AS x(fase, codice, revisione, sequenza, attributo, valore, n)) v"                 \
    " ORDER BY v.fase, v.codice, v.revisione, v.sequenza, v.attributo, v.n DESC"

// The tables a save writes, and those of the rows hanging on theirs, of an
// article BOM or of a job order's copy.
struct DistintaTabelle {
    // Names spliced into the SQL text, since table and column names cannot be bound parameters.
    // `chiave` is the key column found in all five tables.
    QString chiave, fasi, componenti, valori, info, alternativi;
};

// Filled by position: key, phases, components, attribute values, process-data links, alternatives.
// Swapping two would still compile, since all are plain strings.
const DistintaTabelle distintaTabelleArticolo{
    "id_distinta",
    "attivita_x_distinta_base",
    "articoli_x_distinta_base",
    "attributi_articoli_distinta_base_valori",
    "info_richieste_x_distinta",
    "articoli_x_distinta_base_alternativi"};
const DistintaTabelle distintaTabelleCommessa{
    "codice_commessa",
    "attivita_x_commessa",
    "articoli_x_commessa",
    "attributi_articoli_commessa_valori",
    "info_richieste_x_commessa",
    "articoli_x_commessa_alternativi"};

// The tree's rows as the save writes them, in temporary tables made like the
// BOM's (a column the save does not write holds its default).
void distintaScriviDistinta(Connection& db, const DistintaRigheDaScrivere& d, int idDistinta) {
    // The key is bound once and joined to each set's arrays. A set without rows is skipped, which
    // leaves its temporary table empty; the comparison then removes what is stored.
    const Params chiave{{"id_distinta", idDistinta}};
    if (d.fasi.righe > 0)
        db.exec("INSERT INTO tmp_distinta_fasi (id_distinta," DISTINTA_COLONNE_FASE ")"
                " SELECT :id_distinta," DISTINTA_VALORI_FASE DISTINTA_FASI_DA_ARRAY,
                d.fasi.parametri(chiave));
    if (d.componenti.righe > 0)
        db.exec("INSERT INTO tmp_distinta_componenti (id_distinta, fase, revisione_articolo, codice_articolo, note,"
                " posizioni, costo_manipolazione_articolo, quantita, quantita_sfrido, id_sequenza_articolo,"
                " codice_articolo_preformato)"
                " SELECT :id_distinta, x.fase::integer, x.revisione_articolo::integer, x.codice_articolo, x.note,"
                "  x.posizioni, coalesce(x.costo_manipolazione::numeric, 0), x.quantita::numeric,"
                "  coalesce(x.quantita_sfrido::numeric, 0), coalesce(x.id_sequenza_articolo::integer, 1),"
                "  x.preformato" DISTINTA_COMPONENTI_DA_ARRAY,
                d.componenti.parametri(chiave));
    if (d.attributi.righe > 0)
        db.exec("INSERT INTO tmp_distinta_valori (id_distinta," DISTINTA_COLONNE_VALORE ")"
                DISTINTA_VALORI_DA_ARRAY(":id_distinta"),
                d.attributi.parametri(chiave));
}

void distintaScriviCommessa(Connection& db, const DistintaRigheDaScrivere& d, const QString& commessa) {
    const Params chiave{{"codice_commessa", commessa}};
    if (d.fasi.righe > 0)
        db.exec("INSERT INTO tmp_distinta_fasi (codice_commessa," DISTINTA_COLONNE_FASE ")"
                " SELECT :codice_commessa," DISTINTA_VALORI_FASE DISTINTA_FASI_DA_ARRAY,
                d.fasi.parametri(chiave));
    // This INSERT has no handling cost, unlike the article's. The array is bound all the same,
    // because the shared unnest text names it.
    if (d.componenti.righe > 0)
        db.exec("INSERT INTO tmp_distinta_componenti (codice_commessa, fase, revisione_articolo, codice_articolo,"
                " note, posizioni, quantita, quantita_sfrido, id_sequenza_articolo, codice_articolo_preformato)"
                " SELECT :codice_commessa, x.fase::integer, x.revisione_articolo::integer, x.codice_articolo,"
                "  x.note, x.posizioni, x.quantita::numeric, coalesce(x.quantita_sfrido::numeric, 0),"
                "  coalesce(x.id_sequenza_articolo::integer, 1), x.preformato" DISTINTA_COMPONENTI_DA_ARRAY,
                d.componenti.parametri(chiave));
    if (d.attributi.righe > 0)
        db.exec("INSERT INTO tmp_distinta_valori (codice_commessa," DISTINTA_COLONNE_VALORE ")"
                DISTINTA_VALORI_DA_ARRAY(":codice_commessa"),
                d.attributi.parametri(chiave));
}

// Deleting every phase and component took with them (triggers of 0005) the
// phases' process-data links and the alternatives of phases and components,
// which the supplementary save then writes back as the editor holds them:
// phases and components that stay lose them all the same.
void distintaTogliDatiAppesi(Connection& db, const DistintaTabelle& t, const Params& chiave) {
    // Finds the rows to remove through the phases still stored, so it must run before
    // distintaAllinea changes them; afterwards the links of a removed phase would no longer be
    // matched.
    db.exec(SqlDinamico(QStringLiteral("DELETE FROM %1 x WHERE x.%3 = :chiave"
                                       " AND x.fase IN (SELECT f.fase FROM %2 f WHERE f.%3 = :chiave)")
                            .arg(t.info, t.fasi, t.chiave)),
            chiave);
    // An alternative goes if its phase is stored, or if a stored component has its phase, article
    // and revision, a missing component revision counting as -1.
    db.exec(SqlDinamico(QStringLiteral("DELETE FROM %1 x WHERE x.%4 = :chiave"
                                       " AND (x.fase IN (SELECT f.fase FROM %2 f WHERE f.%4 = :chiave)"
                                       "  OR EXISTS (SELECT 1 FROM %3 c WHERE c.%4 = :chiave AND c.fase = x.fase"
                                       "   AND c.codice_articolo = x.codice_articolo"
                                       "   AND coalesce(c.revisione_articolo, -1) = x.revisione_articolo))")
                            .arg(t.alternativi, t.fasi, t.componenti, t.chiave)),
            chiave);
}

// Makes the key's rows of `tabella` those of the temporary table `nuove`:
// only the rows that differ go (their triggers run) and come back, and
// nothing is written when none does. Rows are compared whole in their text
// form, so that a number keeps its scale and a column the save does not
// write its default, and counted, since a component may repeat. Returns the
// phase of every row written.
QList<int> distintaAllinea(Connection& db, const QString& tabella, const QString& nuove, const QString& colonna,
                           const Params& chiave) {
    // Compares how often each row occurs. With A, A, B stored and A, B, C wanted, A (2 against 1)
    // and C (absent against 1) differ: both stored A rows are deleted, one A and one C are
    // inserted, and B is not touched. IS DISTINCT FROM is needed because a row missing on one side
    // has a null count.
    const QString diverse = QStringLiteral("WITH vecchie AS (SELECT r::text AS riga, count(*) AS volte FROM %1 r"
                                           "                  WHERE r.%3 = :chiave GROUP BY 1),"
                                           " nuove AS (SELECT n::text AS riga, count(*) AS volte FROM %2 n GROUP BY 1),"
                                           " diverse AS (SELECT coalesce(v.riga, n.riga) AS riga"
                                           "              FROM vecchie v FULL JOIN nuove n ON n.riga = v.riga"
                                           "             WHERE v.volte IS DISTINCT FROM n.volte)")
                                .arg(tabella, nuove, colonna);
    if (!db.scalar<bool>(SqlDinamico(diverse + " SELECT EXISTS (SELECT 1 FROM diverse)"), chiave)) return {};
    db.exec(SqlDinamico(diverse + QStringLiteral(" DELETE FROM %1 r WHERE r.%2 = :chiave"
                                                 " AND r::text IN (SELECT riga FROM diverse)")
                                      .arg(tabella, colonna)),
            chiave);
    // Inserts the wanted rows that have no equal left in the table. The test sees the table as it
    // was before this statement, so two equal new rows both go in. "SELECT n.*" works because the
    // temporary table was made with the same columns in the same order.
    const RowSet scritte =
        db.query(SqlDinamico(QStringLiteral("INSERT INTO %1 SELECT n.* FROM %2 n WHERE NOT EXISTS"
                                            " (SELECT 1 FROM %1 r WHERE r.%3 = :chiave AND r::text = n::text)"
                                            " RETURNING fase")
                                 .arg(tabella, nuove, colonna)),
                 chiave);
    QList<int> fasi;
    for (int i = 0; i < scritte.rowCount(); ++i) fasi << scritte.at(i, "fase").asInteger();
    return fasi;
}

// Replaces the key's phases, components and attribute values with the rows
// `scrivi` puts in the temporary tables; returns the phases written again.
QList<int> distintaSostituisci(Connection& db, const DistintaTabelle& t, const QVariant& valoreChiave,
                               const std::function<void()>& scrivi) {
    const Params chiave{{"chiave", valoreChiave}};
    // LIKE copies the columns and INCLUDING DEFAULTS their default values, which the whole-row
    // comparison needs for columns the save does not fill. ON COMMIT DROP requires an open
    // transaction, or the tables would vanish at once.
    db.execScript(SqlDinamico(
        QStringLiteral("CREATE TEMPORARY TABLE tmp_distinta_fasi (LIKE %1 INCLUDING DEFAULTS) ON COMMIT DROP;"
                       "CREATE TEMPORARY TABLE tmp_distinta_componenti (LIKE %2 INCLUDING DEFAULTS) ON COMMIT DROP;"
                       "CREATE TEMPORARY TABLE tmp_distinta_valori (LIKE %3 INCLUDING DEFAULTS) ON COMMIT DROP")
            .arg(t.fasi, t.componenti, t.valori)));
    // The caller's function fills the three tables, the one step that differs between an article
    // and a job order.
    scrivi();
    // Has to come while the old phases and components are still stored, since it finds its rows
    // through them.
    distintaTogliDatiAppesi(db, t, chiave);
    // Phases first, then components, then values: whatever the deletion of a phase takes away from
    // the other two is found missing by the later comparisons and written again.
    const QList<int> fasi = distintaAllinea(db, t.fasi, "tmp_distinta_fasi", t.chiave, chiave);
    distintaAllinea(db, t.componenti, "tmp_distinta_componenti", t.chiave, chiave);
    distintaAllinea(db, t.valori, "tmp_distinta_valori", t.chiave, chiave);
    // Dropped here rather than left to the commit, so that a second save in the same transaction
    // can create them again.
    db.exec("DROP TABLE tmp_distinta_fasi, tmp_distinta_componenti, tmp_distinta_valori");
    return fasi;
}

}  // namespace

// Runs the save's own checks and discards the rows, so a tree is refused here with the same
// message as at the save.
void validaAlbero(const RowSet& albero) { distintaRaccogli(albero); }

// Locks the document and makes sure it is still the version the editor loaded. The guard it
// returns is what the save functions ask for, which ties their call to this one.
GuardiaDocumento bloccaAlbero(Connection& db, int tipo, const QVariant& chiave, const QVariant& versioneLetta) {
    if (tipo != DistintaCommessa) return TipoDistinta.bloccaPerSalvare(db, chiave, versioneLetta);
    // A missing version is a programming error, not the user's: without it the comparison below
    // would have nothing to compare with.
    if (valori::nullo(versioneLetta))
        throw std::logic_error("Versione letta mancante per la distinta della commessa");
    GuardiaDocumento commessa = SalvaDistintaCommessa.bloccaSenzaCopia(db, chiave);
    // The lines read in a statement of their own, after the lock.
    const QVariant ora =
        db.scalarValue("SELECT versione_distinta_commessa(:codice_commessa)", {{"codice_commessa", chiave}});
    // A different version means the lines changed after the editor read them, and saving would
    // overwrite that change.
    if (!valori::uguali(ora, versioneLetta)) throw ERecordModificato();
    return commessa;
}

void bloccaEVerificaCicli(Connection& db, const QList<int>& padri, const QList<QPair<QString, int>>& figli) {
    // With no parent or no new component there is no loop to look for, and the common lock is not
    // taken.
    if (padri.isEmpty() || figli.isEmpty()) return;
    QVariantList idPadri, codici, revisioni;
    bool conDistinta = false;
    for (int id : padri) idPadri << id;
    // `codici` and `revisioni` are filled side by side because the query unnests them together,
    // pairing each code with its revision. A component with revision -1 has no BOM to walk, so it
    // does not call for the lock; the first half of the query still catches an article put into
    // its own BOM.
    for (const auto& [codice, revisione] : figli) {
        codici << codice;
        revisioni << revisione;
        conDistinta = conDistinta || revisione >= 0;
    }
    // Two stations close a loop only through two BOMs each holds, each
    // waiting on nothing the other holds: only one lock common to every
    // writer that puts an article with a BOM of its own into a BOM
    // serialises them. It is taken last, after the BOMs' own, so it never
    // waits while holding what another station needs; and it is held to the
    // commit, so the second sees the first one's line.
    if (conDistinta) db.query("SELECT pg_advisory_xact_lock(hashtext('distinta_base'), hashtext('cicli'))");
    // Read after the lock, in a statement of its own.
    const RowSet ciclo = db.query(
        "SELECT f.codice AS figlio, d.codice_articolo AS padre"
        " FROM distinta_base d CROSS JOIN unnest(CAST(:figli AS text[])) AS f(codice)"
        " WHERE d.id_distinta = ANY(CAST(:padri AS integer[])) AND d.codice_articolo = f.codice"
        " UNION ALL"
        " SELECT f.codice, d.codice_articolo"
        " FROM unnest(CAST(:figli AS text[]), CAST(:revisioni AS integer[])) AS f(codice, revisione)"
        " JOIN distinta_base x ON x.codice_articolo = f.codice AND x.revisione_articolo = f.revisione"
        " CROSS JOIN LATERAL bom_genera_albero_distinta(x.id_distinta, NULL::integer, 0, 0, 0, true) t"
        " JOIN distinta_base d ON d.id_distinta = ANY(CAST(:padri AS integer[]))"
        "  AND t.revisione >= 0 AND t.codice = d.codice_articolo"
        " LIMIT 1",
        {{"padri", idPadri}, {"figli", codici}, {"revisioni", revisioni}});
    // The query finds a child that is itself one of the parents, whatever the revision, or whose
    // exploded BOM contains one. If B already contains A, adding B to A's BOM ends here, naming B
    // as the child and A as the parent.
    if (!ciclo.isEmpty())
        throw EKvaValidation(testoCiclo(ciclo.at(0, "figlio").asString(), ciclo.at(0, "padre").asString()));
}

// The components with a BOM of their own the tree adds to the stored BOM.
QList<QPair<QString, int>> distintaFigliNuovi(Connection& db, const RigheSalvate& salvate, int idDistinta) {
    // Reads the BOM as stored, so it has to run before the save replaces the components.
    const RowSet presenti =
        db.query("SELECT DISTINCT codice_articolo, revisione_articolo FROM articoli_x_distinta_base"
                 " WHERE id_distinta = :id_distinta AND revisione_articolo >= 0",
                 {{"id_distinta", idDistinta}});
    QSet<QPair<QString, int>> gia;
    for (int i = 0; i < presenti.rowCount(); ++i)
        gia.insert({presenti.at(i, "codice_articolo").asString(), presenti.at(i, "revisione_articolo").asInteger()});
    QList<QPair<QString, int>> nuovi;
    // Components already stored add no new link and are left out, as are those without a BOM and
    // repeats. The pair is code and revision, so a new revision of an article already present does
    // count as new.
    for (const auto& c : salvate.componenti)
        if (c.second.second >= 0 && !gia.contains(c.second) && !nuovi.contains(c.second)) nuovi << c.second;
    return nuovi;
}

RigheSalvate salvaDistintaArticolo(Connection& db, const GuardiaDocumento&, const RowSet& albero, int idDistinta) {
    // Collected before the database is used, so a tree with a missing warehouse or quantity is
    // refused with nothing locked or written here.
    const DistintaRigheDaScrivere d = distintaRaccogli(albero);
    // The temporary tables and the advisory lock last as long as the transaction, so without one
    // they would not protect the steps that follow.
    if (!db.inTransaction()) throw std::logic_error("salvaDistintaArticolo fuori dalla sua unità di lavoro");
    // The drop checked the loop on what it saw then; a component added since
    // by another station's editor or bulk change is seen here, under the locks.
    bloccaEVerificaCicli(db, {idDistinta}, distintaFigliNuovi(db, d.salvate, idDistinta));
    const Params chiave{{"id_distinta", idDistinta}};
    // Programs, tools and attachments hang on the phases, whose deletion takes
    // them: kept aside and put back on the phases written again. The tables
    // live only inside this unit of work.
    db.execScript("CREATE TEMPORARY TABLE tmp_programmi (LIKE programmi_macchina_x_prodotto) ON COMMIT DROP;"
            "CREATE TEMPORARY TABLE tmp_attrezzature (LIKE attrezzature_x_prodotto) ON COMMIT DROP;"
            "CREATE TEMPORARY TABLE tmp_allegati_x_fase (LIKE allegati_x_fase_distinta_base) ON COMMIT DROP");
    // One statement fills the three tables: PostgreSQL runs the inserts in the WITH clause even
    // though the main one does not refer to them. It has to precede distintaSostituisci, which may
    // delete the phases.
    db.exec("WITH p AS (INSERT INTO tmp_programmi"
            "            SELECT * FROM programmi_macchina_x_prodotto WHERE id_distinta = :id_distinta),"
            " a AS (INSERT INTO tmp_attrezzature"
            "        SELECT * FROM attrezzature_x_prodotto WHERE id_distinta = :id_distinta)"
            " INSERT INTO tmp_allegati_x_fase"
            " SELECT * FROM allegati_x_fase_distinta_base WHERE id_distinta = :id_distinta",
            chiave);
    // The phases written again, not those of the tree: a phase that did not change is not in the
    // list.
    const QList<int> scritte = distintaSostituisci(db, distintaTabelleArticolo, idDistinta,
                                                   [&] { distintaScriviDistinta(db, d, idDistinta); });
    QVariantList fasi;
    for (int f : scritte) fasi << f;
    // Puts back just what hung on the rewritten phases. An unchanged phase still has its programs,
    // tools and attachments, and restoring them would insert them a second time; those of a phase
    // that was removed are not restored.
    db.exec("WITH p AS (INSERT INTO programmi_macchina_x_prodotto SELECT t.* FROM tmp_programmi t"
            "            WHERE t.fase = ANY(CAST(:fasi AS integer[]))),"
            " a AS (INSERT INTO attrezzature_x_prodotto SELECT t.* FROM tmp_attrezzature t"
            "        WHERE t.fase = ANY(CAST(:fasi AS integer[])))"
            " INSERT INTO allegati_x_fase_distinta_base SELECT t.* FROM tmp_allegati_x_fase t"
            " WHERE t.fase = ANY(CAST(:fasi AS integer[]))",
            {{"fasi", fasi}});
    db.exec("DROP TABLE tmp_programmi, tmp_attrezzature, tmp_allegati_x_fase");
    return d.salvate;
}

RigheSalvate salvaDistintaCommessa(Connection& db, const GuardiaDocumento&, const RowSet& albero,
                                   const QString& commessa) {
    // The same order as for an article: collect and check, then require the transaction. There is
    // no loop check and nothing to set aside, since the programs, tools and attachments handled
    // there are keyed by id_distinta.
    const DistintaRigheDaScrivere d = distintaRaccogli(albero);
    if (!db.inTransaction()) throw std::logic_error("salvaDistintaCommessa fuori dalla sua unità di lavoro");
    distintaSostituisci(db, distintaTabelleCommessa, commessa, [&] { distintaScriviCommessa(db, d, commessa); });
    return d.salvate;
}

void eliminaDistintaArticolo(Connection& db, const QString& codice, int revisione, const QVariant& versioneLetta) {
    const int id = idDistinta(db, codice, revisione);
    // A BOM that does not exist is not an error: there is nothing to delete and the call returns.
    if (id == 0) return;
    TipoDistinta.elimina(db, QVariant(id), versioneLetta, [](const DocumentoBloccato& distinta) {
        Connection& c = distinta.db();
        const Params chiave{{"id_distinta", distinta.id()}};
        // Components and phases go before the BOM's own row, which they refer to by id_distinta.
        // The work uses the connection and id of the locked document it receives.
        c.exec("DELETE FROM articoli_x_distinta_base WHERE id_distinta = :id_distinta", chiave);
        c.exec("DELETE FROM attivita_x_distinta_base WHERE id_distinta = :id_distinta", chiave);
        c.exec("DELETE FROM distinta_base WHERE id_distinta = :id_distinta", chiave);
    });
}

// The whole operation is the database function's; the integer it returns is passed on unchanged.
int creaNuovaRevisione(Connection& db, const QString& codice) {
    return db.scalar<int>("SELECT bom_crea_nuova_revisione_articolo(:codice_articolo)",
                          {{"codice_articolo", codice}});
}

// ---- detail side panel ----

RowSet classiAmmesse(Connection& db, const QString& attivita) {
    // The LEFT JOIN keeps a class without a default resource, whose tempo_battuta is then null.
    // testoDettaglioFase reads these columns by name.
    return db.query("SELECT c.codice_classe_risorsa, c.descrizione_classe_risorsa, c.codice_risorsa_default,"
                    " r.tempo_battuta"
                    " FROM attivita_x_classi_risorse_tecnologiche x"
                    " JOIN classi_risorse_tecnologiche c ON c.codice_classe_risorsa = x.codice_classe_risorsa"
                    " LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = c.codice_risorsa_default"
                    " WHERE x.codice_attivita = :codice_attivita ORDER BY c.codice_classe_risorsa",
                    {{"codice_attivita", attivita}});
}

RowSet profiliAmmessi(Connection& db, const QString& attivita) {
    // One row per profile and operator. The test on data_termine stands in the join, not in the
    // WHERE: a profile whose operators have all ended still appears once, with empty operator
    // fields.
    return db.query("SELECT p.codice_profilo_professionale, p.descrizione_profilo, o.codice_operatore,"
                    " o.cognome_operatore, o.nome_operatore"
                    " FROM attivita_x_profili_professionali x"
                    " JOIN profili_professionali p ON p.codice_profilo_professionale = x.codice_profilo_professionale"
                    " LEFT JOIN (operatori_x_profili_professionali op"
                    "   JOIN operatori o ON o.id_operatore = op.id_operatore)"
                    "   ON op.codice_profilo_professionale = p.codice_profilo_professionale"
                    "   AND op.data_termine IS NULL"
                    " WHERE x.codice_attivita = :codice_attivita"
                    " ORDER BY p.codice_profilo_professionale, o.cognome_operatore, o.nome_operatore",
                    {{"codice_attivita", attivita}});
}

RowSet dettaglioArticolo(Connection& db, const QString& codice, int revisione) {
    // Costs are those of the given revision, and null when it has none. The stock sums the
    // article's movements over all revisions and warehouses, and is 0 rather than null without
    // movements.
    return db.query("SELECT a.descrizione_articolo, a.codice_classe_articolo, k.nome_classe_articolo,"
                    " COALESCE(k.genera_distinta, false) AS genera_distinta,"
                    " c.costo_standard_mp, c.costo_standard_mo, c.costo_standard_oh_fisso,"
                    " c.costo_standard_oh_variabile, c.costo_standard_cl, c.costo_previsionale_standard_mp,"
                    " (SELECT COALESCE(SUM(m.quantita_movimento), 0) FROM movimenti_magazzino m"
                    "   WHERE m.codice_articolo = a.codice_articolo) AS giacenza"
                    " FROM articoli a"
                    " LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                    " LEFT JOIN costi_x_articolo c ON c.codice_articolo = a.codice_articolo"
                    "   AND c.revisione_articolo = :revisione_articolo"
                    " WHERE a.codice_articolo = :codice_articolo",
                    {{"codice_articolo", codice}, {"revisione_articolo", revisione}});
}

RowSet magazziniDiLinea(Connection& db) {
    // A warehouse waiting for inspection or in the free zone is left out even if it is also marked
    // for work in progress or storage. A flag that is null counts as false.
    return db.query("SELECT codice_magazzino, nome_magazzino FROM magazzini"
                    " WHERE NOT COALESCE(magazzino_attesa_controllo, false)"
                    " AND NOT COALESCE(magazzino_zona_franca, false)"
                    " AND (COALESCE(magazzino_working_progress, false) OR COALESCE(magazzino_stoccaggio, false))"
                    " ORDER BY codice_magazzino");
}

RowSet classiRisorse(Connection& db) {
    return db.query("SELECT codice_classe_risorsa, descrizione_classe_risorsa FROM classi_risorse_tecnologiche"
                    " ORDER BY codice_classe_risorsa");
}

// Three outcomes the caller must tell apart: an empty text gives a null value, which clears the
// field; "2,5" gives the number; "abc" gives nullopt, meaning it is not a number.
std::optional<QVariant> valoreNumerico(const QVariant& testo) {
    const QString t = Campo(testo).asString().trimmed();
    if (t.isEmpty()) return QVariant();
    Decimal d;
    if (!distintaNumero(t, d)) return std::nullopt;
    return QVariant::fromValue(d);
}

// The way back from valoreNumerico: the point becomes the display separator, and a null becomes an
// empty text, which valoreNumerico reads as null again.
QString testoNumero(const QVariant& valore) {
    if (valori::nullo(valore)) return {};
    return Campo(valore).asDecimal().normalized().toString().replace(u'.', formati::SeparatoreDecimali);
}

int iconaNodo(const RowSet& albero, int riga) {
    // The root gets no icon; -1 stands for none, here and for rows that are neither phase nor
    // component.
    if (albero.at(riga, "livello").asInteger() <= 0) return -1;
    // A null flag counts as false, so a row on which a flag was not filled in falls through to the
    // next test.
    auto vero = [&](const char* campo) {
        return !valori::nullo(albero.value(riga, campo)) && albero.at(riga, campo).asBoolean();
    };
    const int tipo = tipoNodo(albero, riga);
    if (tipo == NodoFase) {
        // The order decides when several flags are set: an activity that is both not recordable
        // and subcontracted shows IconaNonRilevabile.
        if (vero("flag_attivita_non_rilevabile")) return IconaNonRilevabile;
        if (vero("flag_campionatura")) return IconaSaltabile;
        if (vero("flag_attivita_conto_lavoro")) return IconaContoLavoro;
        return IconaFase;
    }
    if (tipo != NodoArticolo) return -1;
    const QVariant rev = albero.value(riga, "revisione");
    // A revision of 0 or more means the component has a BOM of its own and shows as produced; null
    // or -1 shows as purchased.
    return valori::nullo(rev) || Campo(rev).asInteger() < 0 ? IconaAcquistato : IconaProdotto;
}

// Without classes just the heading is returned. The lines are joined with a carriage return, as in
// testoDettaglioArticolo.
QString testoDettaglioFase(const RowSet& classi) {
    QStringList righe{QStringLiteral("Classi Risorse Abilitate:")};
    for (int i = 0; i < classi.rowCount(); ++i)
        righe << QStringLiteral("  %1 - %2 (Risorsa Default: %3, Tempo Battuta: %4)")
                     .arg(classi.at(i, "codice_classe_risorsa").asString(),
                          classi.at(i, "descrizione_classe_risorsa").asString(),
                          classi.at(i, "codice_risorsa_default").asString(), classi.at(i, "tempo_battuta").asString());
    return righe.join(QLatin1Char('\r'));
}

QString testoDettaglioArticolo(const RowSet& articolo) {
    // No row means the article was not found, and the panel text is then empty rather than a list
    // of labels without values.
    if (articolo.isEmpty()) return {};
    auto v = [&](const char* campo) { return articolo.at(0, campo).asString(); };
    QStringList righe{QStringLiteral("Classe: %1 - %2").arg(v("codice_classe_articolo"), v("nome_classe_articolo")),
                      QStringLiteral("Costo Std MO: %1").arg(v("costo_standard_mo")),
                      QStringLiteral("Costo Std OH Fisso: %1").arg(v("costo_standard_oh_fisso")),
                      QStringLiteral("Costo Std OH Variabile: %1").arg(v("costo_standard_oh_variabile")),
                      QStringLiteral("Costo Std CL: %1").arg(v("costo_standard_cl")),
                      QStringLiteral("Giacenza Totale: %1").arg(v("giacenza"))};
    return righe.join(QLatin1Char('\r'));
}

}  // namespace distinta
