/*
 * Takes a production pick from its list of needs to executed stock and back: phases yield
 * components, scanned codes become lines with a lot and store, and server functions execute the
 * pick and later return material. Reads run directly on the connection, while each write opens a
 * unit of work, takes the pick's header lock and commits last. Header-level writes on an existing
 * pick compare the caller's version; line-level writes start from the line id or pick id and lock
 * without one. Two flags on the header drive the states: lines change until the pick is executed,
 * returns are recorded after that, and confirming the return closes it.
 */
#include "shopfloor/prelievi/PrelievoMateriali.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/TipoDocumento.h"
#include "db/Valori.h"
#include "production/commesse/Commesse.h"
#include "shared_units/KvaDBUtils.h"

namespace prelievoMateriali {

namespace {

// Each condition yields the pick's id when the state forbids the command and NULL when it does
// not; the id fills %1 in the message. A NULL flag falls through the CASE, so it counts as not
// executed.
const StatoCheVieta pmMovimentato{"CASE WHEN d.prelievo_movimentato THEN d.id_prelievo END",
                                  QStringLiteral("Il prelievo %1 è già stato movimentato")};
// The coalesce is needed because NOT NULL is NULL in SQL: without it a pick whose flag was never
// set would pass as executed and a return could start on it.
const StatoCheVieta pmNonMovimentato{"CASE WHEN NOT coalesce(d.prelievo_movimentato, false) THEN d.id_prelievo END",
                                     QStringLiteral("Il prelievo %1 non è stato movimentato: nulla da riversare")};
// Goes together with pmNonMovimentato in the two return commands, which leaves one window for
// them: executed and not yet returned.
const StatoCheVieta pmRiversato{"CASE WHEN d.prelievo_riversato THEN d.id_prelievo END",
                                QStringLiteral("Il prelievo %1 è già stato riversato")};

}  // namespace

// Its lines are written one command at a time, each under the header's lock
// and refused once the pick is executed; the header's version is the one a
// window's copy carries into the list's generation, the execution and the
// delete.
const TipoDocumento TipoPrelievo({
    .nome = QStringLiteral("Prelievo di produzione"),
    .tabella = "prelievi_x_produzione",
    .chiave = {"id_prelievo"},
    .vietaSalvataggio = {pmMovimentato},
    .vietaEliminazione = {{"coalesce(d.prelievo_movimentato, false)",
                           QStringLiteral("Impossibile Eliminare prelievo movimentato")}},
});

// Used for adding and deleting lines, both of which stop once the stock has moved. The commands
// refer to TipoPrelievo and the conditions, so they must stay below them: objects in one source
// file are initialised in order of definition.
const ComandoDocumento ModificaRighePrelievo(TipoPrelievo, QStringLiteral("Modifica delle righe da prelevare"),
                                             {pmMovimentato});
// Carries no forbidden state, so the lock alone does not refuse an executed pick. A request that
// changes quantities has to check prelievo_movimentato itself after locking.
const ComandoDocumento RichiestaTerminalePrelievo(TipoPrelievo,
                                                  QStringLiteral("Richiesta di un terminale sul prelievo"));
// The state is tested under the lock, so of two stations executing the same pick the second finds
// it executed and is refused instead of moving the stock twice.
const ComandoDocumento EsecuzionePrelievo(TipoPrelievo, QStringLiteral("Esecuzione del prelievo"), {pmMovimentato});
// Writes the returned quantity of one line at a time, before the confirmation. After the
// confirmation the figures are fixed, since the stock has been moved according to them.
const ComandoDocumento RiversamentoRigaPrelievo(TipoPrelievo, QStringLiteral("Quantità riversata di una riga"),
                                                {pmNonMovimentato, pmRiversato});
// Same conditions as for a single line, but taken with the window's version, because it acts on
// the whole pick as the user saw it.
const ComandoDocumento ConfermaRiversamentoPrelievo(TipoPrelievo, QStringLiteral("Conferma Riversamento"),
                                                    {pmNonMovimentato, pmRiversato});

// Reads the header's fields after a command has locked it, so the job order code comes from the
// locked row and not from an older copy. Call it inside the unit of work that already holds the
// pick's lock.
GuardiaDocumento statoPrelievo(Connection& db, int idPrelievo) {
    // The lock is held: a statement of its own that does not wait.
    return GuardiaDocumento::blocca(db,
                                    "SELECT id_prelievo, codice_commessa, prelievo_movimentato, prelievo_riversato"
                                    "  FROM prelievi_x_produzione WHERE id_prelievo = :id FOR UPDATE",
                                    {{"id", idPrelievo}});
}

// Goes from a line to its pick, locks the pick with the given command and returns its id. The
// first read is unlocked, since the pick must be known before it can be locked, so it proves
// nothing about the line afterwards. Must run inside the caller's unit of work, which keeps the
// lock until commit.
int bloccaPrelievoDellaRiga(Connection& db, const ComandoDocumento& comando, int idDettaglio) {
    const QVariant prelievo = db.scalarValue("SELECT id_prelievo FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                             " WHERE id_dettaglio_prelievo = :d",
                                             {{"d", idDettaglio}});
    // The line is already gone, so there is no pick to lock; reported as a changed record, like
    // the case found under the lock.
    if (valori::nullo(prelievo)) throw ERecordModificato(0);
    // The command's forbidden states are tested here, so an executed or returned pick is refused
    // before the line is looked at again.
    comando.bloccaSenzaCopia(db, prelievo);
    // Asked again under the lock: a line another station deleted meanwhile.
    if (!db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM prelievi_x_produzione_componenti_dett_mag_lot"
                         " WHERE id_dettaglio_prelievo = :d AND id_prelievo = :p)",
                         {{"d", idDettaglio}, {"p", prelievo}}))
        throw ERecordModificato(0);
    return Campo(prelievo).asInteger();
}

// Second lock of the execution and of the return, taken after the pick's. Keep that order in new
// code: two stations taking the same locks in opposite orders could block each other. A pick
// without a job order needs no second lock.
void bloccaCommessaDelPrelievo(Connection& db, const GuardiaDocumento& stato) {
    const QVariant commessa = stato.value("codice_commessa");
    if (!valori::nullo(commessa)) commesse::TipoCommessa.bloccaSenzaCopia(db, commessa);
}

// Returns the configured picking store, trimmed, after checking that it is set and that it exists
// as a storage or work-in-progress store. The two failures have separate messages, and the second
// names the store.
QString magazzinoPrelievi(Connection& db) {
    const QString magazzino = KvaDBUtils::GetMagazzinoPrelievi(db).trimmed();
    if (magazzino.isEmpty()) throw EKvaValidation(KvaDBUtils::GetTestoMessaggio(db, "MSG_NO_MAG_PROD"));
    const bool valido = db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM magazzini WHERE codice_magazzino = :m"
                                        " AND (magazzino_stoccaggio OR magazzino_working_progress))",
                                        {{"m", magazzino}});
    // A code missing from magazzini and a store with neither flag end up here alike, since EXISTS
    // finds no row in both cases.
    if (!valido)
        throw EKvaValidation(KvaDBUtils::GetTestoMessaggio(db, "MSG_MAG_PROD_ERROR").replace("%s", magazzino));
    return magazzino;
}

// Adds the version column to each pick, so that a row chosen from this list can later be passed to
// the calls that compare versions.
RowSet prelieviCommessa(Connection& db, const QString& codiceCommessa) {
    return db.query(SqlDinamico(QStringLiteral("SELECT p.*, %1 FROM prelievi_x_produzione p"
                    " WHERE p.codice_commessa = :c ORDER BY p.id_prelievo").arg(TipoPrelievo.colonnaVersione("p"))),
                    {{"c", codiceCommessa}});
}

// Gives the current version of one header. generaLista returns just the id, so a caller that goes
// on to execute or delete the pick can read the version it needs here.
QVariant versionePrelievo(Connection& db, int idPrelievo) {
    return TipoPrelievo.leggiVersione(db, QVariant(idPrelievo));
}

bool haComponenti(Connection& db, int idPrelievo) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM prelievi_x_produzione_componenti WHERE id_prelievo = :id)",
                           {{"id", idPrelievo}});
}

// Creates or rebuilds a pick's header, phases and components in one unit of work and returns its
// real id. With the placeholder id the new number is used; with id 12 the pick stays 12 and is
// first locked against the caller's version.
int generaLista(Connection& db, const Testata& t, const QStringList& fasi) {
    UnitOfWork uow(db);
    // A value is drawn all the same: the counter never goes back.
    const int nuovo = db.scalar<int>("SELECT nextval('id_prelievo_seq')");
    const int id = t.idPrelievo == IdProvvisorio ? nuovo : t.idPrelievo;
    // Must come before the upsert: it refuses an executed pick or an outdated copy before anything
    // is overwritten. A new pick has no row to lock yet.
    if (t.idPrelievo != IdProvvisorio) TipoPrelievo.bloccaPerSalvare(db, QVariant(id), t.versione);
    // One statement serves both cases. On an existing id just the area, store and production
    // quantity are replaced; the creation time and the job order stay as first written.
    db.exec("INSERT INTO prelievi_x_produzione (id_prelievo, data_e_ora, codice_commessa, codice_area_destinazione,"
            "  codice_magazzino_destinazione, quantita_produzione_prelievo)"
            " VALUES (:id, now(), :c, :area, :mag, :q)"
            " ON CONFLICT (id_prelievo) DO UPDATE SET codice_area_destinazione = EXCLUDED.codice_area_destinazione,"
            "  codice_magazzino_destinazione = EXCLUDED.codice_magazzino_destinazione,"
            "  quantita_produzione_prelievo = EXCLUDED.quantita_produzione_prelievo",
            {{"id", id},
             {"c", t.codiceCommessa},
             {"area", t.codiceArea},
             {"mag", t.magazzinoDestinazione},
             {"q", QVariant::fromValue(t.quantitaProduzione)}});
    // Components and phases are rebuilt from scratch, so a phase the user has deselected leaves
    // nothing behind.
    db.exec("DELETE FROM prelievi_x_produzione_componenti WHERE id_prelievo = :id", {{"id", id}});
    db.exec("DELETE FROM prelievi_x_produzione_fasi WHERE id_prelievo = :id", {{"id", id}});
    QVariantList numeri;
    // Phases arrive as text, so " 20" becomes 20. Text that is not a number becomes 0, which toInt
    // returns on failure.
    for (const QString& f : fasi) numeri << f.trimmed().toInt();
    // DISTINCT drops a phase chosen twice. With an empty list unnest gives no rows, so the pick
    // ends up with no phases and no components.
    db.exec("INSERT INTO prelievi_x_produzione_fasi (id_prelievo, fase)"
            " SELECT DISTINCT :id, f FROM unnest(CAST(:fasi AS integer[])) AS f",
            {{"id", id}, {"fasi", numeri}});
    // Reads back the phases just inserted, so it must follow that statement. The need is the
    // production quantity times the quantity per piece: 50 pieces at 2.5 each give 125. A missing
    // quantity per piece counts as 0 and the component is still listed.
    db.exec("INSERT INTO prelievi_x_produzione_componenti (id_prelievo, codice_articolo, fase, quantita_necessaria)"
            " SELECT :id, x.codice_articolo, x.fase, CAST(:q AS numeric) * coalesce(x.quantita, 0)"
            "   FROM articoli_x_commessa x JOIN articoli a ON a.codice_articolo = x.codice_articolo"
            "  WHERE x.codice_commessa = :c"
            "    AND x.fase IN (SELECT fase FROM prelievi_x_produzione_fasi WHERE id_prelievo = :id)"
            "  ORDER BY x.fase, x.codice_articolo",
            {{"id", id}, {"c", t.codiceCommessa}, {"q", QVariant::fromValue(t.quantitaProduzione)}});
    uow.commit();
    return id;
}

// Offers the job order's phases in one area, limited to those with at least one component, because
// other phases would add nothing to a pick. The coalesce keeps the label when a phase has no
// description, as joining text with NULL gives NULL.
RowSet fasiArea(Connection& db, const QString& codiceCommessa, const QString& codiceArea) {
    return db.query("SELECT x.fase, x.fase || ' ' || x.codice_attivita || ' - ' || coalesce(x.descrizione_fase, '')"
                    "       AS descrizione"
                    "  FROM attivita_x_commessa x JOIN attivita a ON a.codice_attivita = x.codice_attivita"
                    " WHERE x.codice_commessa = :c AND x.codice_area = :area"
                    "   AND EXISTS (SELECT 1 FROM articoli_x_commessa r"
                    "                WHERE r.codice_commessa = x.codice_commessa AND r.fase = x.fase)"
                    " ORDER BY x.fase",
                    {{"c", codiceCommessa}, {"area", codiceArea}});
}

// The full join keeps both sides: a component nothing was picked for, and a picked article that is
// no component, such as an alternative. Hence the coalesce on id and article. Sorting by location
// gives the order in which the shelves are walked.
RowSet listaArticoliPrelevati(Connection& db, int idPrelievo) {
    return db.query(
        "SELECT coalesce(c.id_prelievo, d.id_prelievo) AS id_prelievo,"
        "       coalesce(c.codice_articolo, d.codice_articolo) AS codice_articolo,"
        "       d.id_lotto_materiale, d.id_dettaglio_prelievo, a.descrizione_articolo, a.codice_unita_misura,"
        "       d.codice_magazzino_prelievo, a.locazione,"
        "       sum(c.quantita_necessaria) AS quantita_necessaria, sum(d.quantita_lotto) AS quantita_lotto,"
        "       sum(d.quantita_lotto_da_usare) AS quantita_lotto_da_usare,"
        "       EXISTS (SELECT 1 FROM lotti_materiale l WHERE l.id_lotto_materiale = d.id_lotto_materiale) AS presente"
        "  FROM (SELECT * FROM prelievi_x_produzione_componenti WHERE id_prelievo = :id) c"
        "  FULL JOIN (SELECT * FROM prelievi_x_produzione_componenti_dett_mag_lot WHERE id_prelievo = :id) d"
        "    ON d.id_prelievo = c.id_prelievo AND d.codice_articolo = c.codice_articolo"
        "  JOIN articoli a ON a.codice_articolo = coalesce(c.codice_articolo, d.codice_articolo)"
        " GROUP BY 1, 2, 3, 4, 5, 6, 7, 8"
        " ORDER BY a.locazione, 2",
        {{"id", idPrelievo}});
}

// Alternatives must match the component's phase as well as its article, since one article may
// allow a substitute in one phase and not in another. An empty or null article lists those of the
// whole pick.
RowSet alternativi(Connection& db, int idPrelievo, const QString& codiceCommessa, const QString& codiceArticolo) {
    return db.query(
        "SELECT DISTINCT y.codice_articolo AS codice_articolo_padre, y.codice_articolo_alternativo AS codice_articolo,"
        "       a.descrizione_articolo, a.codice_unita_misura, a.locazione, c.quantita_necessaria"
        "  FROM articoli_x_commessa_alternativi y"
        "  JOIN prelievi_x_produzione_componenti c ON c.codice_articolo = y.codice_articolo AND c.fase = y.fase"
        "       AND c.id_prelievo = :id"
        "  JOIN articoli a ON a.codice_articolo = y.codice_articolo_alternativo"
        " WHERE y.codice_commessa = :c AND (coalesce(CAST(:a AS text), '') = '' OR y.codice_articolo = :a)"
        " ORDER BY 1, 2",
        {{"id", idPrelievo}, {"c", codiceCommessa}, {"a", codiceArticolo}});
}

// Stock is the sum of the movements per storage store, and stores at zero or below are left out. A
// lot id of 0 or less means all lots. ONLY keeps rows of tables inheriting from
// movimenti_magazzino out of the sum.
RowSet statoMagazzini(Connection& db, const QString& codiceArticolo, int idLotto) {
    return db.query("SELECT g.codice_magazzino, g.nome_magazzino, sum(m.quantita_movimento) AS quantita_giacente"
                    "  FROM ONLY movimenti_magazzino m"
                    "  JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino AND g.magazzino_stoccaggio"
                    " WHERE m.codice_articolo = :a AND (CAST(:l AS integer) <= 0 OR m.id_lotto_materiale = :l)"
                    " GROUP BY g.codice_magazzino, g.nome_magazzino HAVING sum(m.quantita_movimento) > 0"
                    " ORDER BY g.codice_magazzino",
                    {{"a", codiceArticolo}, {"l", idLotto}});
}

// Turns a scanned code into article and lot. "AR" is followed by an article code, "LT" by a lot
// id, and "XB" begins a company lot code. Any other prefix returns `altro` unchanged, so the
// caller decides what such a code means. Prefixes may be in lower case.
Lettura leggiCodice(Connection& db, const QString& codice, const Lettura& altro) {
    const QString prefisso = codice.left(2).toUpper();
    const QString valore = codice.mid(2).trimmed();
    if (prefisso == "AR") return {valore, 0, false};
    if (prefisso == "LT" || prefisso == "XB") {
        const RowSet l =
            prefisso == "LT"
                ? db.query("SELECT l.id_lotto_materiale, l.codice_articolo, coalesce(a.tracciabile, false) AS tracciabile"
                           "  FROM lotti_materiale l JOIN articoli a ON a.codice_articolo = l.codice_articolo"
                           " WHERE l.id_lotto_materiale = :v",
                           {{"v", valore.toInt()}})
                : db.query("SELECT l.id_lotto_materiale, l.codice_articolo, true AS tracciabile"
                           "  FROM lotti_materiale l WHERE l.codice_lotto_azienda = :v ORDER BY 1 LIMIT 1",
                           {{"v", "XB" + valore}});
        // An unknown lot gives an empty article instead of `altro`, so the caller can tell a lot
        // code not found from a code of another kind.
        if (l.isEmpty()) return {QString(), 0, prefisso == "LT"};
        const bool tracciabile = l.at(0, "tracciabile").asBoolean();
        // The lot id is kept only when the lot is to be tracked: "LT45" of an untracked article
        // returns the article with lot 0. The XB query sets tracking to true, so its lot is kept
        // whatever the article says.
        return {l.at(0, "codice_articolo").asString(), tracciabile ? l.at(0, "id_lotto_materiale").asInteger() : 0,
                prefisso == "LT"};
    }
    return altro;
}

// Adds one picked line. The same quantity goes into both the lot quantity and the quantity to use,
// and the line needs no matching component.
void inserisciRiga(Connection& db, int idPrelievo, const Lettura& l, const Decimal& quantita,
                   const QString& magazzino) {
    UnitOfWork uow(db);
    // Locked by pick id without a version, so several terminals can add lines to one pick in turn
    // without each refreshing its copy.
    ModificaRighePrelievo.bloccaSenzaCopia(db, QVariant(idPrelievo));
    db.exec("INSERT INTO prelievi_x_produzione_componenti_dett_mag_lot (id_dettaglio_prelievo, id_prelievo,"
            "  codice_articolo, id_lotto_materiale, quantita_lotto, quantita_lotto_da_usare, codice_magazzino_prelievo)"
            " VALUES (nextval('id_dettaglio_prelievo_seq'), :id, :a, :l, :q, :q, :m)",
            {{"id", idPrelievo},
             {"a", l.codiceArticolo},
             {"l", l.idLotto > 0 ? QVariant(l.idLotto) : QVariant()},
             {"q", QVariant::fromValue(quantita)},
             {"m", magazzino}});
    uow.commit();
}

// Needs just the line's id; the lookup finds and locks the pick, and refuses if the line has
// already been deleted or the pick executed.
void eliminaRiga(Connection& db, int idDettaglio) {
    UnitOfWork uow(db);
    bloccaPrelievoDellaRiga(db, ModificaRighePrelievo, idDettaglio);
    db.exec("DELETE FROM prelievi_x_produzione_componenti_dett_mag_lot WHERE id_dettaglio_prelievo = :id",
            {{"id", idDettaglio}});
    uow.commit();
}

// Refuses an executed pick or an outdated version before deleting, so stock movements are not left
// without the pick they came from.
void eliminaPrelievo(Connection& db, int idPrelievo, const QVariant& versione) {
    UnitOfWork uow(db);
    TipoPrelievo.bloccaPerEliminare(db, QVariant(idPrelievo), versione);
    db.exec("DELETE FROM prelievi_x_produzione WHERE id_prelievo = :id", {{"id", idPrelievo}});
    uow.commit();
}

// The stock movements are made by the server function; this code holds the locks around it. Both
// must be taken before the call, so that neither the lines nor the job order change while it
// works.
void eseguiPrelievo(Connection& db, int idPrelievo, const QVariant& versione) {
    UnitOfWork uow(db);
    EsecuzionePrelievo.blocca(db, QVariant(idPrelievo), versione);
    bloccaCommessaDelPrelievo(db, statoPrelievo(db, idPrelievo));
    db.exec("SELECT esegui_prelievo_per_commessa(:id)", {{"id", idPrelievo}});
    uow.commit();
}

// Runs a function whose name comes from configuration and returns its text. A name cannot be a
// bound parameter, so it is first resolved in the catalogue and then placed in the statement.
QString eseguiProceduraMagazzino(Connection& db, const QString& procedura, int idPrelievo) {
    // The stored name is checked as an identifier by the schema; here it must
    // also name a function of that exact call form, and it enters quoted.
    const auto mancante = [&] {
        return EKvaValidation("Procedura del magazzino automatico \"" + procedura +
                              "\" non trovata: deve ricevere (integer, timestamp) e restituire text");
    };
    if (procedura.trimmed().isEmpty()) throw mancante();
    const RowSet f = db.query("SELECT format('%I.%I', n.nspname, p.proname) AS nome"
                              "  FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                              " WHERE p.oid = to_regprocedure(:nome || '(integer, timestamp)')"
                              "   AND p.prorettype = 'text'::regtype",
                              {{"nome", procedura}});
    if (f.isEmpty()) throw mancante();
    UnitOfWork uow(db);
    const QString testo = db.scalar<QString>(
        SqlDinamico("SELECT " + f.at(0, "nome").asString() + "(:id, CAST(current_timestamp AS timestamp))"),
        {{"id", idPrelievo}});
    uow.commit();
    return testo;
}

int creaAllestimento(Connection& db, const QString& codiceCommessa, int fase) {
    UnitOfWork uow(db);
    const int id = db.scalar<int>("SELECT allestimento_creazione_automatica(:c, :f)",
                                  {{"c", codiceCommessa}, {"f", fase}});
    uow.commit();
    return id;
}

// The left join keeps the rows for which nothing has been inserted yet, with empty inserted
// columns. Articles without lot and lots are merged by UNION ALL, so a row filled from three lots
// appears three times.
RowSet dettaglioAllestimento(Connection& db, int idAllestimento) {
    return db.query(
        "SELECT r.codice_articolo, r.revisione_articolo, i.codice_articolo AS codice_articolo_inserito,"
        "       i.revisione_articolo AS revisione_inserita, i.id_lotto_materiale, i.sostitutivo, i.quantita"
        "  FROM allestimenti_dettagli d"
        "  JOIN allestimenti_dettagli_righe r ON r.id_dettaglio = d.id_dettaglio"
        "  LEFT JOIN (SELECT id_dettaglio, id_riga, codice_articolo, revisione_articolo, NULL::integer AS id_lotto_materiale,"
        "                    sostitutivo, quantita FROM allestimenti_articoli_inseriti"
        "             UNION ALL"
        "             SELECT id_dettaglio, id_riga, codice_articolo, revisione_articolo, id_lotto_materiale,"
        "                    sostitutivo, quantita FROM allestimenti_lotti_inseriti) i"
        "    ON i.id_dettaglio = r.id_dettaglio AND i.id_riga = r.id_riga"
        " WHERE d.id_allestimento = :id"
        " ORDER BY r.codice_articolo, r.revisione_articolo",
        {{"id", idAllestimento}});
}

// Lists the lines that really moved stock, since nothing else can be returned. The source store
// falls back to codice_magazzino when the line has no picking store. The last column warns that
// the same lot is also on another pick not yet returned.
RowSet righeRiversamento(Connection& db, int idPrelievo) {
    return db.query(
        "SELECT d.id_dettaglio_prelievo, d.id_prelievo, d.codice_articolo, d.id_lotto_materiale,"
        "       a.descrizione_articolo, a.codice_unita_misura, coalesce(a.tracciabile, false) AS tracciabile,"
        "       d.quantita_lotto, d.quantita_movimentata,"
        "       coalesce(d.codice_magazzino_prelievo, d.codice_magazzino) AS codice_magazzino_prelievo,"
        "       d.quantita_riversata, d.codice_magazzino_riversamento,"
        "       d.lotto_azzerato_in_produzione,"
        "       (d.id_lotto_materiale IS NOT NULL AND EXISTS ("
        "          SELECT 1 FROM prelievi_x_produzione_componenti_dett_mag_lot o"
        "            JOIN prelievi_x_produzione p ON p.id_prelievo = o.id_prelievo"
        "           WHERE o.id_lotto_materiale = d.id_lotto_materiale AND o.id_prelievo <> d.id_prelievo"
        "             AND NOT p.prelievo_riversato)) AS presente_in_altro_prelievo"
        "  FROM prelievi_x_produzione_componenti_dett_mag_lot d"
        "  JOIN articoli a ON a.codice_articolo = d.codice_articolo"
        " WHERE d.id_prelievo = :id AND d.quantita_movimentata > 0"
        " ORDER BY d.codice_articolo, d.id_lotto_materiale",
        {{"id", idPrelievo}});
}

// Returns the index in `righe` of the first line matching a scanned code, or -1. "LT45" of a
// tracked article must match lot 45 and its article; for an untracked one the article is enough,
// and only lines without a lot qualify.
int trovaRigaRiversamento(Connection& db, const RowSet& righe, const QString& codice) {
    const QString prefisso = codice.left(2).toUpper();
    const QString valore = codice.mid(2).trimmed();
    QString articolo = valore;
    int lotto = 0;
    if (prefisso == "LT") {
        const RowSet l = db.query("SELECT l.codice_articolo, coalesce(a.tracciabile, false) AS tracciabile"
                                  "  FROM lotti_materiale l JOIN articoli a ON a.codice_articolo = l.codice_articolo"
                                  " WHERE l.id_lotto_materiale = :v",
                                  {{"v", valore.toInt()}});
        if (l.isEmpty()) return -1;
        articolo = l.at(0, "codice_articolo").asString();
        if (l.at(0, "tracciabile").asBoolean()) lotto = valore.toInt();
    }
    for (int i = 0; i < righe.rowCount(); ++i) {
        const Campo l = righe.at(i, "id_lotto_materiale");
        // NULL and 0 both count as no lot. A plain article code therefore does not pick a line
        // that has a lot: the lot itself has to be scanned.
        const bool stessoLotto = lotto > 0 ? (!l.isNull() && l.asInteger() == lotto) : (l.isNull() || l.asInteger() == 0);
        if (stessoLotto && righe.at(i, "codice_articolo").asString() == articolo) return i;
    }
    return -1;
}

// Records how much of a line goes back and to which store, without moving stock. The value
// replaces the earlier one, so scanning again corrects it instead of adding to it.
void scriviRiversato(Connection& db, int idDettaglio, const Decimal& quantita, const QString& magazzino) {
    UnitOfWork uow(db);
    bloccaPrelievoDellaRiga(db, RiversamentoRigaPrelievo, idDettaglio);
    // Read after the lock, so the limit is the current one. If 10 were moved, 0 to 10 are accepted
    // and 10.5 is refused; a line that moved nothing accepts just 0.
    const Decimal movimentata = db.scalar<Decimal>(
        "SELECT coalesce(quantita_movimentata, 0) FROM prelievi_x_produzione_componenti_dett_mag_lot"
        " WHERE id_dettaglio_prelievo = :id",
        {{"id", idDettaglio}});
    if (quantita < Decimal(0)) throw EKvaValidation("La quantità da riversare non può essere negativa");
    if (quantita > movimentata)
        throw EKvaValidation("Impossibile riversare più di quanto prelevato: la riga ha movimentato " +
                             movimentata.toString());
    db.exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_riversata = :q,"
            " codice_magazzino_riversamento = :m WHERE id_dettaglio_prelievo = :id",
            {{"id", idDettaglio}, {"q", QVariant::fromValue(quantita)}, {"m", magazzino}});
    uow.commit();
}

// Closes the return in one unit of work, with the same lock order as the execution; the server
// function then handles the lines as recorded.
void confermaRiversamento(Connection& db, int idPrelievo, const QVariant& versione) {
    UnitOfWork uow(db);
    ConfermaRiversamentoPrelievo.blocca(db, QVariant(idPrelievo), versione);
    bloccaCommessaDelPrelievo(db, statoPrelievo(db, idPrelievo));
    // Lines nobody entered a quantity for become an explicit 0, meaning nothing comes back. It
    // must run before the server function, which then finds a number on each line of the pick.
    db.exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_riversata = 0"
            " WHERE id_prelievo = :id AND quantita_riversata IS NULL",
            {{"id", idPrelievo}});
    db.exec("SELECT esegui_riversamento_materiali(:id)", {{"id", idPrelievo}});
    uow.commit();
}

}  // namespace prelievoMateriali
