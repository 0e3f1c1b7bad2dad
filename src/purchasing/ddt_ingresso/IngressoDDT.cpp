/*
 * Keeps goods-in notes through their whole life: load, check, save, receive, close, reopen and
 * delete. The window holds a header RowSet and a row RowSet; a save checks them, gives them an id
 * through PreparaDDT and hands them to ScriviDDT, which writes the note together with its intake
 * movements and the supplier's last prices. The closings take the note's lock first and the
 * supplier orders' locks second, check the order lines the rows name, then value the movements,
 * fulfil the orders and unload subcontracted materials. Each sequence runs in one unit of work,
 * and the RowSets drop their pending state only after it has succeeded. Stock quantities and note
 * quantities may be in different units, so code that compares them converts first.
 */
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/GuardiaDocumento.h"
#include "db/Valori.h"
#include "purchasing/ddt_ingresso/FrameNonConformitaDDT.h"
#include "stock/Movimenti.h"
#include <QHash>
#include <QSet>
#include <QStringList>
#include <utility>

namespace ingresso_ddt {

namespace {

// The condition is SQL text over the header under the alias d, paired with the error raised when
// it holds. Saving, both closings and the receipt step share it, so a closed note refuses them all
// with the same message.
const StatoCheVieta iddtChiusa{"d.bolla_chiusa", ErroreDDTChiuso};

}  // namespace

// The version is computed by a server function from the note's id rather than read from a plain
// column. CaricaTestata selects it with the header, and the save and closings hand that value back
// when they lock the note.
const TipoDocumento TipoDDTIngresso({
    .nome = QStringLiteral("DDT di ingresso"),
    .tabella = "ddt_ingresso",
    .chiave = {"id_ddt_ingresso"},
    .versione = "versione_ddt_ingresso(d.id_ddt_ingresso)",
    .vietaSalvataggio = {iddtChiusa},
});

const ComandoDocumento IngressaEChiudiDdT(TipoDDTIngresso, QStringLiteral("Ingressa e Chiudi DdT"), {iddtChiusa});
const ComandoDocumento ChiusuraDdT(TipoDDTIngresso, QStringLiteral("Chiudi Ddt"), {iddtChiusa});
// The condition is the reverse of iddtChiusa: only a closed note can be reopened, and one that is
// still open is refused with ErroreDDTAperto.
const ComandoDocumento RiaperturaDdT(TipoDDTIngresso, QStringLiteral("Apri DdT"),
                                     {{"NOT d.bolla_chiusa", ErroreDDTAperto}});
const ComandoDocumento PassoRicevimentoDdT(TipoDDTIngresso, QStringLiteral("Passo di ricevimento del DdT"),
                                           {iddtChiusa});
// It has no forbidding state, unlike the commands above, so the check can run on an open note and
// on a closed one.
const ComandoDocumento ControlloRigaConIngressi(TipoDDTIngresso,
                                                QStringLiteral("Controllo degli ingressi della riga da eliminare"));

namespace {

// Null, empty and blank-only values count as empty. A zero does not, since its text is "0", so
// quantities need a separate test for zero.
bool iddtVuoto(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// A revision of -1 or none is written as none.
QVariant iddtRevisione(const QVariant& v) {
    // The blank test has to come before the conversion: toInt gives 0 for text that is no number,
    // and a blank revision would become revision 0. So "3" gives 3, 0 stays 0, and "", null and -1
    // give null.
    return v.isNull() || v.toString().trimmed().isEmpty() || v.toInt() == -1 ? QVariant() : QVariant(v.toInt());
}

// Turns an empty cell into null instead of the 0 that toInt would give, so a movement without an
// order or a row number carries none rather than a reference to number 0.
QVariant iddtIntero(const QVariant& v) { return iddtVuoto(v) ? QVariant() : QVariant(v.toInt()); }

// The header values that building a movement needs, read once per operation with the causal
// already looked up, so that a loop over the rows does not query it again for each one.
struct IddtTestata {
    int id = 0;
    QString soggetto;
    Causale causale;
    QDateTime ricevimento;
};

// Reads row 0, so the header must not be empty, and runs one query for the causal. An unknown
// causal code raises nothing here: leggiCausale returns a default Causale for it.
IddtTestata iddtTestataDa(Connection& db, const RowSet& testata) {
    IddtTestata t;
    t.id = testata.at(0, "id_ddt_ingresso").asInteger();
    t.soggetto = testata.at(0, "codice_soggetto").asString();
    t.causale = leggiCausale(db, testata.at(0, "codice_causale").asString());
    t.ricevimento = testata.at(0, "data_ricevimento").asDateTime();
    return t;
}

// Reads the header from the database instead of the window's copy. Within a unit of work it
// therefore gives what the same transaction has already written, and it stops with an error if the
// note is gone, which protects the row 0 access of iddtTestataDa.
IddtTestata iddtTestataSalvata(Connection& db, int idDDT) {
    const RowSet t = CaricaTestata(db, idDDT);
    if (t.isEmpty()) throw EKvaError(QStringLiteral("DDT di ingresso inesistente: %1").arg(idDDT));
    return iddtTestataDa(db, t);
}

// The stock binding of the rows' customer orders: "<order>/<line>" for the
// orders bound to stock, by row index.
QHash<int, QString> iddtVincoli(Connection& db, const RowSet& righe) {
    // The first pass only collects the customer orders named, repeats included, since a repeated
    // id changes nothing in the ANY test. Without orders the query is skipped.
    QStringList ordini;
    for (int r = 0; r < righe.rowCount(); ++r)
        if (!iddtVuoto(righe.value(r, "id_ordine_cliente"))) ordini << righe.at(r, "id_ordine_cliente").asString();
    QHash<int, QString> vincoli;
    if (ordini.isEmpty()) return vincoli;
    // The ids travel as a text array that the server casts to integers. A null binding flag counts
    // as not bound.
    const RowSet vincolati = db.query("SELECT id_ordine_cliente FROM ordini_clienti"
                                      " WHERE id_ordine_cliente = ANY(CAST(CAST(:ordini AS text[]) AS integer[]))"
                                      "   AND coalesce(flag_vincolo_di_magazzino, false)",
                                      {{"ordini", ordini}});
    QSet<QString> bound;
    for (int i = 0; i < vincolati.rowCount(); ++i) bound.insert(vincolati.at(i, "id_ordine_cliente").asString());
    for (int r = 0; r < righe.rowCount(); ++r) {
        const QString ordine = righe.at(r, "id_ordine_cliente").asString();
        if (bound.contains(ordine))
            vincoli.insert(r, ordine + "/" + righe.at(r, "ordine_fornitore_numero_riga").asString());
    }
    return vincoli;
}

// The movement of a note row with the columns every kind of row movement shares.
movimenti::RigaMovimento iddtMovimentoRiga(const IddtTestata& t, const RowSet& righe, int r,
                                           const QHash<int, QString>& vincoli) {
    // The caller still has to set the causal, the warehouse, the quantity and the movement group:
    // those differ between the intake loads of RigeneraMovimentiAreaIngresso and the transfers of
    // IngressaRighe.
    movimenti::RigaMovimento m;
    m.codiceArticolo = righe.at(r, "codice_articolo").asString();
    m.revisioneArticolo = iddtRevisione(righe.value(r, "revisione_articolo"));
    // Movements are dated with the note's receipt, not with the moment of writing, so saving the
    // note again later does not shift them in time.
    m.dataEOra = t.ricevimento;
    m.rigaDocumento = iddtIntero(righe.value(r, "numero_riga"));
    m.idDDTIngresso = t.id;
    m.idOrdineFornitore = iddtIntero(righe.value(r, "id_ordine_fornitore"));
    m.idOrdineCliente = iddtIntero(righe.value(r, "id_ordine_cliente"));
    if (vincoli.contains(r)) m.codiceVincoloDiMagazzino = vincoli.value(r);
    // This cost is per unit of the note. IngressaRighe overwrites it, because its quantities are
    // in stock units.
    m.costi.ultimoMp = CostoRiga(righe.value(r, "prezzo_unitario"), righe.value(r, "sconto1"));
    return m;
}

// Throws for a missing or blank value only; whether a present value makes sense is left to the
// other checks.
void iddtRichiedi(const QVariant& v, const QString& messaggio) {
    if (iddtVuoto(v)) throw EKvaValidation(messaggio);
}

// Both dates must be present, so the callers run this after their required-field checks. A receipt
// on the note's own day passes at any hour because it is compared with that day's midnight: for a
// note of the 10th, the 10th at 00:00 is accepted and the 9th at 23:59 refused. A note dated
// tomorrow is refused too.
void iddtControllaDate(const RowSet& testata, const QDateTime& adesso) {
    const QDate dataBolla = testata.at(0, "data_bolla").asDate();
    const QDateTime ricevimento = testata.at(0, "data_ricevimento").asDateTime();
    if (ricevimento < QDateTime(dataBolla, QTime(0, 0)) || dataBolla > adesso.date())
        throw EKvaValidation(ErroreDate);
}

// The orders the rows name, locked before anything is written: the
// fulfilment of the closing locks them too, but only after the save has
// written the supplier's last prices, which an order's save writes under
// the same lock; taken in that order, the two would wait on each other.
void iddtBloccaOrdini(Connection& db, const RowSet& righe) {
    QStringList ordini;
    for (int r = 0; r < righe.rowCount(); ++r)
        if (!iddtVuoto(righe.value(r, "id_ordine_fornitore"))) ordini << righe.at(r, "id_ordine_fornitore").asString();
    // With no order named there is nothing to lock, and the server call is spared.
    if (ordini.isEmpty()) return;
    db.exec("SELECT blocca_ordini_fornitori(CAST(CAST(:ordini AS text[]) AS integer[]))", {{"ordini", ordini}});
}

// Under the orders' locks (iddtBloccaOrdini): every order line the rows
// name still exists. A closing of another note may have taken back a
// remainder line since this window offered it (its reopening and closing
// again split off another): the save is refused, naming the row, before
// anything is written, rather than store a row the closing would refuse.
void iddtRichiediRigheOrdine(Connection& db, const RowSet& righe) {
    // Three parallel lists with one entry for each row that names an order line. They must be
    // filled together, as unnest pairs them by position.
    QStringList numeri, ordini, righeOrdine;
    for (int r = 0; r < righe.rowCount(); ++r) {
        // A row that names no order, or an order without a line, refers to no particular line and
        // has nothing to verify.
        if (iddtVuoto(righe.value(r, "id_ordine_fornitore")) ||
            iddtVuoto(righe.value(r, "ordine_fornitore_numero_riga")))
            continue;
        numeri << righe.at(r, "numero_riga").asString();
        ordini << righe.at(r, "id_ordine_fornitore").asString();
        righeOrdine << righe.at(r, "ordine_fornitore_numero_riga").asString();
    }
    if (numeri.isEmpty()) return;
    // The ordinality keeps the order of the grid, so with several missing lines the message names
    // the first one the user meets. One is enough to refuse the save.
    const RowSet mancante = db.query(
        "SELECT x.riga, x.ordine, x.riga_ordine"
        "  FROM unnest(CAST(:righe AS text[]), CAST(:ordini AS text[]), CAST(:righe_ordine AS text[]))"
        "       WITH ORDINALITY AS x(riga, ordine, riga_ordine, n)"
        " WHERE NOT EXISTS (SELECT 1 FROM ordini_fornitori_righe o"
        "                    WHERE o.id_ordine_fornitore = CAST(x.ordine AS integer)"
        "                      AND o.numero_riga = CAST(x.riga_ordine AS integer))"
        " ORDER BY x.n LIMIT 1",
        {{"righe", numeri}, {"ordini", ordini}, {"righe_ordine", righeOrdine}});
    if (mancante.isEmpty()) return;
    throw EKvaValidation(ErroreRigaOrdineMancante(mancante.at(0, "riga").asString(),
                                                  mancante.at(0, "ordine").asString(),
                                                  mancante.at(0, "riga_ordine").asString()));
}

// The statement passed in must use :id_ddt_ingresso and no other parameter, as that is the only
// one bound here.
void iddtEsegui(Connection& db, int idDDT, TestoSql sql) { db.exec(sql, {{"id_ddt_ingresso", idDDT}}); }

// The orders the stored rows of the note name, locked in key order: what a
// closing checks of their lines then holds until its commit.
void iddtBloccaOrdiniSalvati(Connection& db, int idDDT) {
    // ARRAY over a subquery without rows gives an empty array, not null, so the call is also made
    // for a note that names no orders. DISTINCT passes an order once even when many rows name it.
    iddtEsegui(db, idDDT,
               "SELECT blocca_ordini_fornitori(ARRAY(SELECT DISTINCT r.id_ordine_fornitore FROM ddt_ingresso_righe r"
               "                                      WHERE r.id_ddt_ingresso = :id_ddt_ingresso"
               "                                        AND r.id_ordine_fornitore IS NOT NULL))");
}

// A closing fulfils the order line each row names: a line gone (taken back
// when another note was deleted, removed from the order) or of another
// article is refused before anything is fulfilled, naming the row. Run with
// the orders locked, after the rows are stored.
void iddtControllaRigheOrdine(Connection& db, int idDDT) {
    // The left join keeps a row whose order line is gone, with o.numero_riga null, and that null
    // becomes the "tolta" flag. IS DISTINCT FROM also catches an article that is null on one side
    // only, where a plain <> would give null and let the row through.
    const RowSet errata = db.query(
        "SELECT r.numero_riga, r.codice_articolo, r.id_ordine_fornitore, r.ordine_fornitore_numero_riga,"
        "       o.numero_riga IS NULL AS tolta, o.codice_articolo AS articolo_ordine"
        "  FROM ddt_ingresso_righe r"
        "  LEFT JOIN ordini_fornitori_righe o ON o.id_ordine_fornitore = r.id_ordine_fornitore"
        "                                    AND o.numero_riga = r.ordine_fornitore_numero_riga"
        " WHERE r.id_ddt_ingresso = :id_ddt_ingresso"
        "   AND r.id_ordine_fornitore IS NOT NULL AND r.ordine_fornitore_numero_riga IS NOT NULL"
        "   AND (o.numero_riga IS NULL OR o.codice_articolo IS DISTINCT FROM r.codice_articolo)"
        " ORDER BY r.numero_riga LIMIT 1",
        {{"id_ddt_ingresso", idDDT}});
    if (errata.isEmpty()) return;
    const QString riga = errata.at(0, "numero_riga").asString();
    const QString ordine = errata.at(0, "id_ordine_fornitore").asString();
    const QString rigaOrdine = errata.at(0, "ordine_fornitore_numero_riga").asString();
    // Tells the two refusals apart: a line that no longer exists has no article to quote, while an
    // existing line of another article is named together with that article.
    if (errata.at(0, "tolta").asBoolean())
        throw EKvaValidation(ErroreRigaOrdineTolta(riga, ordine, rigaOrdine));
    throw EKvaValidation(ErroreRigaOrdineAltroArticolo(riga, errata.at(0, "codice_articolo").asString(), ordine,
                                                      rigaOrdine, errata.at(0, "articolo_ordine").asString()));
}

// The statements of SqlTestata leave bolla_chiusa out, so saving a header does not change whether
// the note is closed; ChiudiDDT sets the flag through this function.
void iddtImpostaBollaChiusa(Connection& db, int idDDT, bool chiusa) {
    db.exec("UPDATE ddt_ingresso SET bolla_chiusa = :bolla_chiusa WHERE id_ddt_ingresso = :id_ddt_ingresso",
            {{"bolla_chiusa", chiusa}, {"id_ddt_ingresso", idDDT}});
}

// A stored note as the window holds it: the header row read from the server.
bool iddtSalvata(const RowSet& testata) { return testata.stato(0) != RowSet::Stato::Inserita; }

// A header loaded without the version column gives a null version instead of failing on a missing
// column.
QVariant iddtVersioneLetta(const RowSet& testata) {
    return testata.indexOf("versione") >= 0 ? testata.value(0, "versione") : QVariant();
}

// After the writes, inside the unit of work: the version the note has from
// now on (the transaction's), for the window's copy to match it.
void iddtAggiornaVersione(Connection& db, RowSet& testata, int idDDT) {
    // A header without the version column has nothing to keep in step.
    if (testata.indexOf("versione") < 0) return;
    const QVariant v = TipoDDTIngresso.leggiVersione(db, QVariant(idDDT));
    // Written only when it differs, so an unchanged version does not touch the row. The callers of
    // the save run commitUpdates afterwards, which also settles this change.
    if (!valori::uguali(testata.value(0, "versione"), v)) testata.setValue(0, "versione", v);
}

// Quality has acted on a non-conformity of the note: an executed disposition
// (with the "702" movements it wrote) would be left without it.
void iddtRifiutaNonConformitaTrattate(Connection& db, int idDDT) {
    // A disposition counts only once it is marked as carried out; planned ones do not stop the
    // reopening. One example, the lowest id, is enough for the message.
    const RowSet trattata = db.query("SELECT n.id_nc_rilevata, n.id_rnc"
                                     "  FROM non_conformita_rilevate n"
                                     " WHERE n.id_ddt_ingresso = :id"
                                     "   AND EXISTS (SELECT 1 FROM rapporti_nc_disposizioni d"
                                     "                WHERE d.id_nc_rilevata = n.id_nc_rilevata AND d.effettuata)"
                                     " ORDER BY n.id_nc_rilevata LIMIT 1",
                                     {{"id", idDDT}});
    if (!trattata.isEmpty())
        throw EKvaValidation(
            ErroreNonConformitaTrattata(trattata.value(0, "id_nc_rilevata"), trattata.value(0, "id_rnc")));
}

void iddtImpostaTipoIngresso(Connection& db, int tipo, int idDDT) {
    // The condition on 0 makes this a first assignment: a type already chosen is kept. A note of
    // type 0 becomes 2 after IngressaEChiudi, while one of type 1 would stay 1.
    db.exec("UPDATE ddt_ingresso SET tipo_ingresso_materiali = :tipo_ingresso_materiali"
            " WHERE id_ddt_ingresso = :id_ddt_ingresso AND tipo_ingresso_materiali = 0",
            {{"tipo_ingresso_materiali", tipo}, {"id_ddt_ingresso", idDDT}});
}

// Read after the note's lock, in a statement of its own: it sees what a
// station that held the lock committed.
int iddtTipoIngresso(Connection& db, int idDDT) {
    // A null type reads as 0, the same value the insert writes when the window has none.
    return db.scalar<int>("SELECT coalesce(tipo_ingresso_materiali, 0) FROM ddt_ingresso WHERE id_ddt_ingresso = :id",
                          {{"id", idDDT}});
}

}  // namespace

// ---- messages -----------------------------------------------------------------------------

QString DomandaEliminazione(const QString& codiceBolla) {
    return QStringLiteral("Sono stati effettuati ingressi per il DDT, confermare Eliminazione DDT N°") + codiceBolla +
           "?";
}

QString ErroreNonConformitaTrattata(const QVariant& idNcRilevata, const QVariant& idRnc) {
    // Both values go into one arg call, which fills the places in a single pass, so a percent sign
    // inside the first value cannot be taken for a place of the second.
    return QStringLiteral("Impossibile aprire il DdT: la non conformità n° %1 (rapporto n° %2) è già stata trattata "
                          "dalla Qualità con una disposizione eseguita")
        .arg(Campo(idNcRilevata).asString(), Campo(idRnc).asString());
}

// The parameters come as row, order, order line, but the text quotes the order line before the
// order, hence the different sequence in arg. All three are strings, so the compiler would not
// notice a swap.
QString ErroreRigaOrdineMancante(const QString& riga, const QString& ordine, const QString& rigaOrdine) {
    return QStringLiteral("Impossibile salvare il DdT: la riga n° %1 indica la riga %2 dell'ordine fornitore %3, "
                          "che non esiste più; indicare di nuovo la riga d'ordine")
        .arg(riga, rigaOrdine, ordine);
}

// Same parameter order and same reordering in arg as ErroreRigaOrdineMancante. This one is raised
// on closing, from the stored rows, the other on saving, from the window's rows.
QString ErroreRigaOrdineTolta(const QString& riga, const QString& ordine, const QString& rigaOrdine) {
    return QStringLiteral("Impossibile chiudere il DdT: la riga n° %1 indica la riga %2 dell'ordine fornitore %3, "
                          "che non esiste più; indicare di nuovo la riga d'ordine")
        .arg(riga, rigaOrdine, ordine);
}

// Five strings in a row: the place numbers follow the sentence, not the parameter list, so %3 is
// the order line and %4 the order.
QString ErroreRigaOrdineAltroArticolo(const QString& riga, const QString& articolo, const QString& ordine,
                                      const QString& rigaOrdine, const QString& articoloOrdine) {
    return QStringLiteral("Impossibile chiudere il DdT: la riga n° %1 (articolo %2) indica la riga %3 dell'ordine "
                          "fornitore %4, che è dell'articolo %5")
        .arg(riga, articolo, rigaOrdine, ordine, articoloOrdine);
}

QString AvvisoChiuso(const QString& codiceBolla) { return QStringLiteral("DDT N°") + codiceBolla + " Chiuso"; }

// Only the day of the receipt is shown. The read-only suffix appears when the note is closed, the
// state in which a save is refused.
QString Didascalia(const QString& codiceBolla, const QDateTime& dataRicevimento, bool chiusa) {
    return QStringLiteral("Carico DdT n°: ") + codiceBolla + " del " + dataRicevimento.date().toString("dd/MM/yyyy") +
           (chiusa ? QStringLiteral(" Sola Lettura") : QString());
}

// ---- causals and setting ------------------------------------------------------------------

Causale leggiCausale(Connection& db, const QString& codice) {
    // The flags are coalesced in the query, so a null flag behaves as false in the decisions on
    // prices and subcontracting.
    Causale c;
    const RowSet r = db.query("SELECT codice_causale, descrizione_causale, attivo_passivo,"
                              "       coalesce(contropartita, false) AS contropartita,"
                              "       coalesce(carico_da_conto_lavoro, false) AS carico_da_conto_lavoro"
                              "  FROM causali WHERE codice_causale = :codice",
                              {{"codice", codice}});
    // An unknown or empty code returns the default Causale and no error; callers that require a
    // causal check for it beforehand, as ControllaTestata does.
    if (r.isEmpty()) return c;
    c.codice = r.at(0, "codice_causale").asString();
    c.descrizione = r.at(0, "descrizione_causale").asString();
    c.attivoPassivo = r.at(0, "attivo_passivo").asString();
    c.contropartita = r.at(0, "contropartita").asBoolean();
    c.caricoDaContoLavoro = r.at(0, "carico_da_conto_lavoro").asBoolean();
    return c;
}

bool IsCausaleContoLavoro(Connection& db, const QString& codice) { return leggiCausale(db, codice).caricoDaContoLavoro; }

int TipoIngressoIniziale(Connection& db) {
    const RowSet r = db.query("SELECT value FROM sys_config_kanvatra"
                              " WHERE categoria = 'DDT INGRESSO' AND key = 'Lotti_non_tracciabili' LIMIT 1");
    // The conditional operator binds last, so the whole "row found and value true" test selects
    // between 1 and 0. A missing setting, or any text other than exactly "true", gives 0.
    return !r.isEmpty() && r.at(0, "value").asString() == "true" ? 1 : 0;
}

// Sequence numbers are not given back on a rollback, so a save that fails can leave a gap in the
// ids. Nothing here depends on them being consecutive.
int NuovoIdDDT(Connection& db) { return db.scalar<int>("SELECT nextval ('id_ddt_ingresso_seq')"); }

// ---- the note's lock ----------------------------------------------------------------------

int BloccaDDT(Connection& db, int idDDT) {
    // The lock is taken without comparing the window's version, and a closed note is refused
    // through the command's condition. No unit of work is opened here, so the transaction belongs
    // to the caller, which then works with the type read under the lock.
    PassoRicevimentoDdT.bloccaSenzaCopia(db, QVariant(idDDT));
    return iddtTipoIngresso(db, idDDT);
}

// ---- header and rows ----------------------------------------------------------------------

RowSet CaricaTestata(Connection& db, int idDDT) {
    // The placeholder is filled with the version expression for the alias d, so header and version
    // come from the same statement and describe the same state. The left join keeps a note whose
    // supplier record is missing; the supplier's name is for display and no save statement writes
    // it.
    return db.query(SqlDinamico(QStringLiteral(
        "SELECT d.id_ddt_ingresso, d.codice_bolla, d.data_bolla, d.data_ricevimento, d.anno,"
        "       d.codice_soggetto, d.codice_causale, d.magazzino_provenienza, d.tipo_ingresso_materiali,"
        "       d.responsabile_carico, d.note, d.bolla_chiusa, s.nome_soggetto,"
        "       %1"
        "  FROM ddt_ingresso d"
        "  LEFT JOIN clienti_fornitori s ON s.codice_soggetto = d.codice_soggetto"
        " WHERE d.id_ddt_ingresso = :id_ddt_ingresso").arg(TipoDDTIngresso.colonnaVersione("d"))),
                    {{"id_ddt_ingresso", idDDT}});
}

// Supplier and causal are parameters, so the unit shown follows the values passed in, not those
// stored with the note. With an active causal a row is in the article's stock unit, otherwise in
// the purchase unit for that supplier. The lateral subquery with LIMIT 1 tells whether the
// supplier has an entry for the article without multiplying rows when there are several entries.
RowSet CaricaRighe(Connection& db, int idDDT, const QString& soggetto, const QString& causale) {
    return db.query(
        // A stored -1 means "no revision", as an empty one does: it shows empty.
        "SELECT r.id_ddt_ingresso, r.numero_riga, r.codice_articolo, nullif(r.revisione_articolo, -1)"
        "       AS revisione_articolo, r.descrizione_articolo,"
        "       r.quantita, r.prezzo_unitario, r.sconto1, r.codice_articolo_fornitore, r.id_ordine_fornitore,"
        "       r.id_ordine_cliente, r.ordine_fornitore_numero_riga, u.codice_unita_misura,"
        "       a.magazzino_destinazione, coalesce(a.tracciabile, false) AS tracciabile,"
        "       a.codice_classe_articolo, c.id_immagine, o.riferimento_cliente, 0 AS stato_riga,"
        "       coalesce(um.divisibile, false) AS divisibile, f.codice_soggetto AS codice_soggetto_fornitore"
        "  FROM ddt_ingresso_righe r"
        "  LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "  LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
        "  LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        "  CROSS JOIN LATERAL (SELECT CASE WHEN is_causale_attiva(:causale) THEN a.codice_unita_misura"
        "                                  ELSE get_unita_misura_acquisto(r.codice_articolo, :soggetto)"
        "                             END AS codice_unita_misura) u"
        "  LEFT JOIN unita_misura um ON um.codice_unita_misura = u.codice_unita_misura"
        "  LEFT JOIN LATERAL (SELECT x.codice_soggetto FROM articoli_x_fornitore x"
        "                      WHERE x.codice_articolo = r.codice_articolo AND x.codice_soggetto = :soggetto"
        "                      LIMIT 1) f ON true"
        " WHERE r.id_ddt_ingresso = :id_ddt_ingresso"
        " ORDER BY r.numero_riga",
        {{"id_ddt_ingresso", idDDT}, {"soggetto", soggetto}, {"causale", causale}});
}

// Looks at stored rows only, so rows added in the window and not yet saved are not counted. A note
// without rows gives 0, which makes 1 the next number.
int UltimoNumeroRiga(Connection& db, int idDDT) {
    return db.scalar<int>("SELECT coalesce(max(numero_riga), 0) FROM ddt_ingresso_righe"
                          " WHERE id_ddt_ingresso = :id_ddt_ingresso",
                          {{"id_ddt_ingresso", idDDT}});
}

// Fills in what the window needs before the first save and returns the index of the new row. The
// note's date is today's date and the receipt the full timestamp, which satisfies the date check
// as it stands.
int AppendiTestataNuova(RowSet& testata, int idDDT, int tipo, const QDateTime& adesso) {
    const int r = testata.appendRow();
    testata.setValue(r, "id_ddt_ingresso", idDDT);
    testata.setValue(r, "data_ricevimento", adesso);
    testata.setValue(r, "data_bolla", adesso.date());
    testata.setValue(r, "tipo_ingresso_materiali", tipo);
    // Serves the window's copy alone: the insert statement does not write this column.
    testata.setValue(r, "bolla_chiusa", false);
    return r;
}

// The OLD_ parameters carry the values as read, so a row is found by its former key even if the
// key has changed in the window. A null receipt type is stored as 0. The closed flag is absent
// from both insert and update, as a save must not open or close a note.
UpdateSql SqlTestata() {
    UpdateSql s;
    s.insertSql =
        "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, data_ricevimento, anno,"
        " codice_soggetto, codice_causale, magazzino_provenienza, tipo_ingresso_materiali, responsabile_carico, note)"
        " VALUES (:id_ddt_ingresso, :codice_bolla, :data_bolla, :data_ricevimento, :anno, :codice_soggetto,"
        " :codice_causale, :magazzino_provenienza, coalesce(CAST(:tipo_ingresso_materiali AS integer), 0),"
        " :responsabile_carico, :note)";
    s.modifySql =
        "UPDATE ddt_ingresso SET id_ddt_ingresso = :id_ddt_ingresso, codice_bolla = :codice_bolla,"
        " data_bolla = :data_bolla, data_ricevimento = :data_ricevimento, anno = :anno,"
        " codice_soggetto = :codice_soggetto, codice_causale = :codice_causale,"
        " magazzino_provenienza = :magazzino_provenienza,"
        " tipo_ingresso_materiali = coalesce(CAST(:tipo_ingresso_materiali AS integer), 0),"
        " responsabile_carico = :responsabile_carico, note = :note"
        " WHERE id_ddt_ingresso = :OLD_id_ddt_ingresso";
    s.deleteSql = "DELETE FROM ddt_ingresso WHERE id_ddt_ingresso = :OLD_id_ddt_ingresso";
    return s;
}

// A row is found by note id and its old number, so renumbering a row updates it in place. The
// columns that CaricaRighe adds from other tables, such as the destination warehouse or the
// traceable flag, are not written back.
UpdateSql SqlRighe() {
    UpdateSql s;
    s.insertSql =
        "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, revisione_articolo,"
        " descrizione_articolo, quantita, prezzo_unitario, sconto1, codice_articolo_fornitore, id_ordine_fornitore,"
        " id_ordine_cliente, ordine_fornitore_numero_riga)"
        " VALUES (:id_ddt_ingresso, :numero_riga, :codice_articolo, :revisione_articolo, :descrizione_articolo,"
        " :quantita, :prezzo_unitario, :sconto1, :codice_articolo_fornitore, :id_ordine_fornitore,"
        " :id_ordine_cliente, :ordine_fornitore_numero_riga)";
    s.modifySql =
        "UPDATE ddt_ingresso_righe SET id_ddt_ingresso = :id_ddt_ingresso, numero_riga = :numero_riga,"
        " codice_articolo = :codice_articolo, revisione_articolo = :revisione_articolo,"
        " descrizione_articolo = :descrizione_articolo, quantita = :quantita, prezzo_unitario = :prezzo_unitario,"
        " sconto1 = :sconto1, codice_articolo_fornitore = :codice_articolo_fornitore,"
        " id_ordine_fornitore = :id_ordine_fornitore, id_ordine_cliente = :id_ordine_cliente,"
        " ordine_fornitore_numero_riga = :ordine_fornitore_numero_riga"
        " WHERE id_ddt_ingresso = :OLD_id_ddt_ingresso AND numero_riga = :OLD_numero_riga";
    s.deleteSql = "DELETE FROM ddt_ingresso_righe"
                  " WHERE id_ddt_ingresso = :OLD_id_ddt_ingresso AND numero_riga = :OLD_numero_riga";
    return s;
}

// Index 1 selects closed notes, 2 open ones, and any other value sets no restriction. The bare
// column name works because the subquery of DefinizioneRegistroDDT exposes bolla_chiusa, although
// the register does not list it among its fields.
FrammentoSql CondizioneTipologia(int indice) {
    switch (indice) {
    case 1: return FrammentoSql("bolla_chiusa");
    case 2: return FrammentoSql("not bolla_chiusa");
    default: return FrammentoSql("0=0");
    }
}

DefinizioneRegistro DefinizioneRegistroDDT() {
    DefinizioneRegistro d;
    d.campi = SqlLetterale("id_ddt_ingresso,codice_bolla,data_bolla,data_ricevimento,codice_soggetto,nome_soggetto");
    // One row per note: the rows are searched through an expression, not joined.
    d.tabella = SqlLetterale("(SELECT d.id_ddt_ingresso, d.codice_bolla, d.data_bolla, d.data_ricevimento, d.codice_soggetto,"
                " s.nome_soggetto, d.bolla_chiusa"
                " FROM ddt_ingresso d LEFT JOIN clienti_fornitori s ON s.codice_soggetto = d.codice_soggetto) ddt");
    // The id breaks ties between notes of the same date, so the list keeps a stable order, newest
    // first.
    d.ordinamento = SqlLetterale("data_bolla DESC, id_ddt_ingresso DESC");
    d.colonne = {
        {"codice_bolla", "N° DDT", false, true, 85},
        {"data_ricevimento", "Data Ric", false, true, 125},
        {"nome_soggetto", "Fornitore", false, true, 160},
        {"id_ddt_ingresso", "Id DDT Ingresso", true, true, 70},
    };
    // The article filter searches an expression that gathers the codes of the note's rows into one
    // string: a note with articles A1 and B2 is searched as text like "A1 B2". It refers to the
    // alias ddt, so renaming the alias in the table expression breaks it.
    d.filtri = {
        DefinizioneRegistro::filtro("N° DDT Ingresso", "codice_bolla"),
        DefinizioneRegistro::filtro("Codice o Nome Fornitore", "codice_soggetto,nome_soggetto"),
        DefinizioneRegistro::filtro("Codice Fornitore", "codice_soggetto"),
        DefinizioneRegistro::filtro("Nome Fornitore", "nome_soggetto"),
        DefinizioneRegistro::filtro("Articolo Contenuto in DDT", "",
                                    {SqlLetterale("(SELECT string_agg(r.codice_articolo, ' ') FROM ddt_ingresso_righe r"
                                                  " WHERE r.id_ddt_ingresso = ddt.id_ddt_ingresso)")}),
        DefinizioneRegistro::filtro("ID DDT Ingresso", "id_ddt_ingresso"),
    };
    return d;
}

// Chooses between customers and suppliers; in both cases only active ones pass.
FrammentoSql CondizioneSoggetti(bool clienti) {
    return clienti ? FrammentoSql("cliente = True AND soggetto_attivo")
                   : FrammentoSql("fornitore = True AND soggetto_attivo");
}

// The lateral subquery takes the costs of one revision, the first in descending order, so an
// article with several revisions still appears once. Articles without costs remain through the
// left join, and null flags count as "not fictitious" and "not obsolete", which keeps the article
// selectable.
DefinizioneRegistro DefinizioneRegistroArticoli() {
    return {.campi = FrammentoSql("codice_articolo, descrizione_articolo, codice_classe_articolo, id_immagine,"
                                  " costo_standard_mp, costo_ultimo_mp"),
            .tabella = FrammentoSql("articoli LEFT JOIN classi_articolo USING (codice_classe_articolo)"
                                    " LEFT JOIN LATERAL (SELECT c.costo_standard_mp, c.costo_ultimo_mp"
                                    "   FROM costi_x_articolo c WHERE c.codice_articolo = articoli.codice_articolo"
                                    "   ORDER BY c.revisione_articolo DESC LIMIT 1) costi ON true"),
            .condizioneFissa =
                FrammentoSql("NOT coalesce(fittizio, false) AND NOT coalesce(articolo_obsoleto, false)"),
            .ordinamento = FrammentoSql("codice_articolo"),
            .raggruppamento = {},
            .limite = {},
            .colonne = {{"codice_classe_articolo", "", false, true, 30},
                        {"descrizione_articolo", "Descrizione", false, true, 130},
                        {"codice_articolo", "Articolo", true, true, 135}},
            .filtri = {DefinizioneRegistro::filtro("Codice o Descrizione Articolo",
                                                   "codice_articolo,descrizione_articolo")},
            .filtroIniziale = {}};
}

// The join to the contacts repeats a supplier once per contact; DISTINCT over name and code brings
// it back to one line. Adding a contact column to the fields would undo that.
DefinizioneRegistro DefinizioneRegistroSoggetti() {
    return {.campi = FrammentoSql("DISTINCT nome_soggetto, codice_soggetto"),
            .tabella = FrammentoSql("clienti_fornitori LEFT JOIN clienti_fornitori_contatti USING (codice_soggetto)"),
            .condizioneFissa = CondizioneSoggetti(false),
            .ordinamento = FrammentoSql("nome_soggetto"),
            .raggruppamento = {},
            .limite = {},
            .colonne = {{"codice_soggetto", "Codice", true, true, 90},
                        {"nome_soggetto", "Nome Fornitore", false, true, 200}},
            .filtri = {DefinizioneRegistro::filtro("Codice o Nome Fornitore", "codice_soggetto,nome_soggetto"),
                       DefinizioneRegistro::filtro("Codice Fornitore", "codice_soggetto"),
                       DefinizioneRegistro::filtro("Nome Fornitorie", "nome_soggetto")},
            .filtroIniziale = {}};
}

// ---- what the window shows and allows ------------------------------------------------------

QString CampoTestata(const RowSet& testata, const char* colonna) {
    // An empty header gives an empty string, so the window can ask for a field before any note is
    // loaded.
    return testata.isEmpty() ? QString() : testata.at(0, colonna).asString();
}

void ImpostaTestoTestata(RowSet& testata, const char* colonna, const QString& testo) {
    // Empty text is stored as null, so clearing a field leaves it without a value in the database
    // too, rather than with an empty string. Row 0 must exist.
    testata.setValue(0, colonna, testo.isEmpty() ? QVariant() : QVariant(testo));
}

bool NotaContoLavoro(Connection& db, const RowSet& testata) {
    const QString causale = CampoTestata(testata, "codice_causale");
    // A note without a causal is answered without a query.
    return !causale.isEmpty() && IsCausaleContoLavoro(db, causale);
}

QString TitoloPannelloOrdini(Connection& db, const RowSet& testata, bool modoCliente, bool perNote,
                             const QString& nomeSoggetto) {
    // The order of the tests matters: customer mode wins over the rest, and the causal is looked
    // up only in the last case, where the title depends on it.
    if (modoCliente) return QStringLiteral("Registro Ordini Clienti");
    if (!perNote) return QStringLiteral("Registro Ordini Fornitore");
    return NotaContoLavoro(db, testata) ? "Registro Ordini Conto Lavoro per Fornitore " + nomeSoggetto
                                        : QStringLiteral("Registro Ordini Fornitori");
}

// Decides from the row count and the receipt type which commands are offered. Without rows only a
// direct receipt is possible, and only for types 0 and 3; no value means that no command applies.
std::optional<ComandiRicevimento> comandiRicevimento(int numeroRighe, int tipoIngresso) {
    if (numeroRighe <= 0)
        return tipoIngresso == 0 || tipoIngresso == 3 ? std::optional(ComandiRicevimento{.diretto = true})
                                                      : std::nullopt;
    // Type 0 is still undecided and offers both ways: receive step by step, or receive and close
    // at once. Types 1 and 3 have taken the step-by-step way and are closed separately, while type
    // 2 was received and closed together and can only go that way again. A note with three rows
    // and type 3 thus gets ingresso and chiudi.
    switch (tipoIngresso) {
    case 0: return ComandiRicevimento{.ingresso = true, .ingressaEChiudi = true};
    case 1:
    case 3: return ComandiRicevimento{.ingresso = true, .chiudi = true};
    case 2: return ComandiRicevimento{.ingressaEChiudi = true};
    default: return std::nullopt;
    }
}

// The note's own operator is kept in the list even when no longer in service, or an old note could
// not show who received it. With a null operator that comparison is never true, and the list holds
// just those in service.
RowSet Operatori(Connection& db, const QVariant& operatore) {
    return db.query(
        "SELECT id_operatore, trim(coalesce(cognome_operatore, '') || ' ' || coalesce(nome_operatore, '')) AS nome"
        "  FROM operatori WHERE in_servizio OR id_operatore = :operatore ORDER BY cognome_operatore, nome_operatore",
        {{"operatore", operatore}});
}

// ---- save ---------------------------------------------------------------------------------

void ControllaTestata(const RowSet& testata, const QDateTime& adesso) {
    // The sequence decides which message appears when several fields are missing, because the
    // first failure throws. The dates are compared last, once both are known to be present.
    iddtRichiedi(testata.value(0, "codice_bolla"), ErroreCodiceDDT);
    iddtRichiedi(testata.value(0, "codice_soggetto"), ErroreFornitore);
    iddtRichiedi(testata.value(0, "codice_causale"), ErroreCausale);
    iddtRichiedi(testata.value(0, "responsabile_carico"), ErroreOperatore);
    iddtRichiedi(testata.value(0, "data_bolla"), ErroreDataDDT);
    iddtRichiedi(testata.value(0, "data_ricevimento"), ErroreDataConsegna);
    iddtControllaDate(testata, adesso);
}

// Requires the same fields as ControllaTestata in another sequence, so the first message can
// differ: with both supplier and causal missing, this one reports the causal and the other the
// supplier.
void ControllaTestataIngresso(const RowSet& testata, const QDateTime& adesso) {
    iddtRichiedi(testata.value(0, "codice_bolla"), ErroreCodiceDDT);
    iddtRichiedi(testata.value(0, "codice_causale"), ErroreCausale);
    iddtRichiedi(testata.value(0, "data_bolla"), ErroreDataDDT);
    iddtRichiedi(testata.value(0, "codice_soggetto"), ErroreFornitore);
    iddtRichiedi(testata.value(0, "responsabile_carico"), ErroreOperatore);
    iddtRichiedi(testata.value(0, "data_ricevimento"), ErroreDataConsegna);
    iddtControllaDate(testata, adesso);
}

void ControllaRighe(const RowSet& righe) {
    for (int r = 0; r < righe.rowCount(); ++r) {
        // The position in the message is the row's place in the grid counted from 1, not its
        // numero_riga, which may have gaps.
        const QString posizione = QString::number(r + 1);
        if (righe.at(r, "codice_articolo").asString().trimmed().isEmpty())
            throw EKvaValidation(ErroreArticoloRiga + posizione);
        // Zero is refused but a negative quantity is accepted: it stands for goods given back,
        // which IngressaRighe moves in the opposite direction.
        if (iddtVuoto(righe.value(r, "quantita")) || righe.at(r, "quantita").asDecimal().isZero())
            throw EKvaValidation(ErroreQuantitaRiga + posizione);
    }
}

// Must run before ScriviDDT, which takes the id from the header. It works on the window's RowSets
// and writes nothing to the database apart from drawing a sequence number.
int PreparaDDT(Connection& db, RowSet& testata, RowSet& righe) {
    int id = iddtVuoto(testata.value(0, "id_ddt_ingresso")) ? 0 : testata.at(0, "id_ddt_ingresso").asInteger();
    // A missing id, a zero and the placeholder ChiaveVuota all mean that the note has no number
    // yet. Once set, the id stays in the header, so running this again does not draw another.
    if (id == 0 || id == ChiaveVuota.toInt()) {
        id = NuovoIdDDT(db);
        testata.setValue(0, "id_ddt_ingresso", id);
    }
    // The year follows the note's date, not the receipt, and is kept as four-character text. It is
    // set only when different, so a header that needs no change is left alone.
    const QString anno = QString::number(testata.at(0, "data_bolla").asDate().year()).rightJustified(4, '0');
    if (testata.at(0, "anno").asString() != anno) testata.setValue(0, "anno", anno);
    // New rows, and rows carrying another id, receive the note's id; rows that already have it are
    // skipped so that they do not become modified for nothing.
    for (int r = 0; r < righe.rowCount(); ++r)
        if (iddtVuoto(righe.value(r, "id_ddt_ingresso")) || righe.at(r, "id_ddt_ingresso").asInteger() != id)
            righe.setValue(r, "id_ddt_ingresso", id);
    return id;
}

// Expects a prepared header and rows and a unit of work opened by the caller: it writes several
// tables that must succeed or fail together.
void ScriviDDT(Connection& db, RowSet& testata, RowSet& righe) {
    const int id = testata.at(0, "id_ddt_ingresso").asInteger();
    // Before the rows are written: a note deleted or closed again meanwhile
    // takes back the remainder lines its closing split off, unless a stored
    // row names them, and it reads the rows under the same lock; the lines
    // these rows name are asked for under it.
    iddtBloccaOrdini(db, righe);
    // Valid only under the locks just taken: checked earlier, a line could vanish between the
    // check and the write.
    iddtRichiediRigheOrdine(db, righe);
    // The header goes first, so that for a new note it exists before the movements and rows that
    // carry its id.
    testata.applyUpdates(db, SqlTestata());
    // Before the intake loads are rewritten under the new numbers.
    RinumeraMovimentiRighe(db, id, righe);
    // Builds the loads from the window's rows rather than the stored ones, so it does not matter
    // that the rows are written further down.
    RigeneraMovimentiAreaIngresso(db, testata, righe);
    AggiornaPrezzoUltimo(db, testata, righe);
    righe.applyUpdates(db, SqlRighe());
    // Comes after the last write, so the version kept in the window belongs to the state this save
    // leaves behind.
    iddtAggiornaVersione(db, testata, id);
}

// Registers the note as one part of a larger save. The callbacks keep the two RowSet pointers and
// a reference to the connection, so all three must outlive the save object.
void ImpostaSalvataggio(gestione::SalvataggioGestione& s, Connection& db, RowSet* testata, RowSet* righe) {
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("ddt_ingresso");
    p.valida = [&db, testata, righe] {
        ControllaTestata(*testata, db.adesso());
        ControllaRighe(*righe);
    };
    // The writing uses the connection of the unit of work it is given, so the note shares its
    // transaction. The id is put among the keys because for a new note it is known only from this
    // point on.
    p.scrivi = [testata, righe](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        chiavi.insert("id_ddt_ingresso", PreparaDDT(uow.db(), *testata, *righe));
        ScriviDDT(uow.db(), *testata, *righe);
    };
    // A note whose header and rows are as read is not written again: the save
    // that follows "Chiudi Ddt" for the non-conformities would rewrite the
    // closed note's intake loads and drop its positive discrepancies.
    p.modificata = [testata, righe] { return testata->hasPendingUpdates() || righe->hasPendingUpdates(); };
    // Kept apart from the writing: until the save is confirmed the RowSets still hold their
    // pending changes, and p.annulla can drop them.
    p.conferma = [testata, righe] {
        testata->commitUpdates();
        righe->commitUpdates();
    };
    p.annulla = [testata, righe] {
        testata->cancelUpdates();
        righe->cancelUpdates();
    };
    s.aggiungi(p);
}

// True when the note is stored and neither header nor rows have changes, the same test as
// p.modificata plus the requirement that the note exists. A save then has nothing of the note
// itself to write.
bool SoloNonConformita(const RowSet& testata, const RowSet& righe) {
    return iddtSalvata(testata) && !testata.hasPendingUpdates() && !righe.hasPendingUpdates();
}

// The save of the note on its own, with the same checks and the same two writing steps that
// ImpostaSalvataggio registers. It returns the id, which a new note receives on the way.
int SalvaDDTIngresso(Connection& db, RowSet& testata, RowSet& righe) {
    ControllaTestata(testata, db.adesso());
    ControllaRighe(righe);
    const auto scrivi = [&](const DocumentoBloccato& ddt) {
        const int id = PreparaDDT(ddt.db(), testata, righe);
        ScriviDDT(ddt.db(), testata, righe);
        return QVariant(id);
    };
    // The flag tells whether the header was read from the server. If it was, id and version
    // identify the copy the window holds; the callback does the writing and hands back the id.
    const int id = Campo(TipoDDTIngresso.salvaCopia(db, iddtSalvata(testata), testata.value(0, "id_ddt_ingresso"),
                                                    iddtVersioneLetta(testata), scrivi))
                       .asInteger();
    // Reached only if the save did not throw. After a failure the changes are still pending, so
    // the user can correct them and try again.
    testata.commitUpdates();
    righe.commitUpdates();
    return id;
}

// Replaces the intake loads as a whole instead of adjusting them row by row, so changed, added and
// removed rows are handled alike. The delete takes positive, non-system movements in "AI00" whose
// group touches no other warehouse.
void RigeneraMovimentiAreaIngresso(Connection& db, const RowSet& testata, const RowSet& righe) {
    const IddtTestata t = iddtTestataDa(db, testata);
    // The causal may have changed since the last save: the loads are told by
    // a causal of the note's kind (a discrepancy or a quality movement is a
    // system one) and by their group, which moves nothing out of "AI00"; a
    // receipt step's group moves the goods into their warehouse. The direct
    // receipt's confirmation loads and unloads "AI00" in one group: its load
    // is the rows' and is rewritten with them.
    const QVariant tolti = db.scalarValue(
        "WITH tolti AS ("
        "    DELETE FROM movimenti_magazzino m"
        "     WHERE m.id_ddt_ingresso = :id_ddt_ingresso AND m.codice_magazzino = 'AI00'"
        "       AND m.quantita_movimento > 0"
        "       AND NOT coalesce((SELECT c.flag_causale_sistema FROM causali c"
        "                          WHERE c.codice_causale = m.codice_causale), false)"
        "       AND NOT EXISTS (SELECT 1 FROM movimenti_magazzino r"
        "                        WHERE r.id_ddt_ingresso = m.id_ddt_ingresso"
        "                          AND r.id_movimento_interno = m.id_movimento_interno"
        "                          AND r.codice_magazzino <> 'AI00')"
        "    RETURNING m.id_movimento_interno)"
        "SELECT min(id_movimento_interno) FROM tolti",
        {{"id_ddt_ingresso", t.id}});
    // The new loads take over the lowest group number among the deleted ones: if loads of group
    // 120 were removed, the new ones are written under 120 again. When nothing was deleted, as on
    // a first save, a new movement header is created.
    const int gruppo = valori::nullo(tolti) ? movimenti::nuovaTestata(db) : Campo(tolti).asInteger();
    const QHash<int, QString> vincoli = iddtVincoli(db, righe);
    for (int r = 0; r < righe.rowCount(); ++r) {
        movimenti::RigaMovimento m = iddtMovimentoRiga(t, righe, r, vincoli);
        // The loads carry the note's own causal, which is how the delete above recognises them at
        // the next save; the receipts use CausaleIngresso instead.
        m.codiceCausale = t.causale.codice;
        m.codiceMagazzino = MagazzinoIngresso;
        m.quantita = righe.at(r, "quantita").asDecimal();
        m.idMovimentoInterno = gruppo;
        movimenti::inserisciMovimento(db, m);
    }
}

// Keeps the movements attached to their rows when rows are renumbered. It reads the old and new
// numbers from the pending changes, so it must run before the RowSet is committed.
void RinumeraMovimentiRighe(Connection& db, int idDDT, const RowSet& righe) {
    QStringList prima, dopo;
    for (int r = 0; r < righe.rowCount(); ++r) {
        // Only modified rows have an old number to translate: a new row has no movements yet under
        // its number, and an unchanged one keeps its own.
        if (righe.stato(r) != RowSet::Stato::Modificata) continue;
        const QVariant letto = righe.oldValue(r, "numero_riga");
        const QVariant ora = righe.value(r, "numero_riga");
        // Rows modified in some other column are left out, as are those lacking either number.
        if (valori::nullo(letto) || valori::nullo(ora) || valori::uguali(letto, ora)) continue;
        prima << Campo(letto).asString();
        dopo << Campo(ora).asString();
    }
    // The statement below applies all pairs at once, each movement being matched on its number
    // before the update. This makes swaps work: with 1 to 2 and 2 to 1, separate updates would
    // first turn 1 into 2 and then move both groups to 1.
    if (prima.isEmpty()) return;
    db.exec("UPDATE movimenti_magazzino m SET riga_documento = CAST(x.dopo AS integer)"
            "  FROM unnest(CAST(:prima AS text[]), CAST(:dopo AS text[])) AS x(prima, dopo)"
            " WHERE m.id_ddt_ingresso = :id AND m.riga_documento = CAST(x.prima AS integer)",
            {{"id", idDDT}, {"prima", prima}, {"dopo", dopo}});
}

// Writes the last price per article and supplier in one statement. A pair without an entry gets
// one, even if its price is null or zero; an existing entry changes only for a price above zero
// and only if no note of the same supplier with a higher id contains the article. Saving an old
// note again therefore does not overwrite a more recent price.
void AggiornaPrezzoUltimo(Connection& db, const RowSet& testata, const RowSet& righe) {
    const IddtTestata t = iddtTestataDa(db, testata);
    // Only notes with a causal of kind "P" and without the counterpart flag say what the supplier
    // charged; the others leave the prices as they are.
    if (t.causale.attivoPassivo != "P" || t.causale.contropartita || righe.isEmpty()) return;
    // Parallel lists joined by position on the server. If article A appears first at 10 and then
    // at 12, the descending ordinality keeps 12.
    QStringList articoli, prezzi;
    for (int r = 0; r < righe.rowCount(); ++r) {
        articoli << righe.at(r, "codice_articolo").asString();
        // A missing price travels as an empty string to keep the lists aligned, and nullif turns
        // it back into null on the server.
        prezzi << (righe.value(r, "prezzo_unitario").isNull() ? QString()
                                                                : righe.at(r, "prezzo_unitario").asDecimal().toString());
    }
    // Per article the last row in grid order wins, as row by row would.
    db.exec("WITH righe AS ("
            "    SELECT DISTINCT ON (a) a AS codice_articolo, CAST(nullif(p, '') AS numeric) AS prezzo"
            "      FROM unnest(CAST(:articoli AS text[]), CAST(:prezzi AS text[])) WITH ORDINALITY AS x(a, p, n)"
            "     ORDER BY a, n DESC"
            "), nuovi AS ("
            "    INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, prezzo_ultimo)"
            "    SELECT r.codice_articolo, :soggetto, r.prezzo FROM righe r"
            "     WHERE NOT EXISTS (SELECT 1 FROM articoli_x_fornitore f"
            "                        WHERE f.codice_articolo = r.codice_articolo AND f.codice_soggetto = :soggetto)"
            ")"
            "UPDATE articoli_x_fornitore f SET prezzo_ultimo = r.prezzo"
            "  FROM righe r"
            " WHERE f.codice_articolo = r.codice_articolo AND f.codice_soggetto = :soggetto AND r.prezzo > 0"
            "   AND NOT EXISTS (SELECT 1 FROM ddt_ingresso_righe dr"
            "                     JOIN ddt_ingresso d ON d.id_ddt_ingresso = dr.id_ddt_ingresso"
            "                    WHERE dr.codice_articolo = r.codice_articolo AND d.codice_soggetto = :soggetto"
            "                      AND d.id_ddt_ingresso > :id_ddt_ingresso)",
            {{"articoli", articoli}, {"prezzi", prezzi}, {"soggetto", t.soggetto}, {"id_ddt_ingresso", t.id}});
}

Decimal CostoRiga(const QVariant& prezzo, const QVariant& sconto) {
    const Decimal p = Campo(prezzo).asDecimal();
    const Decimal s = iddtVuoto(sconto) ? Decimal(0) : Campo(sconto).asDecimal();
    // Multiplying before dividing means rounding happens once, at the fourth decimal. Ties go to
    // the even digit: 0.12345 without discount becomes 0.1234, not 0.1235.
    return (p * (Decimal(100) - s)).divide(Decimal(100), 4, Decimal::Rounding::HalfEven);
}

// ---- receipt and closings -----------------------------------------------------------------

void RichiediRicevimento(const RowSet& testata) {
    if (testata.value(0, "data_ricevimento").isNull()) throw EKvaValidation(ErroreSenzaRicevimento);
}

// The flag comes from the article as CaricaRighe read it. One traceable row is enough, and a note
// without rows gives false.
bool EsistonoRigheTracciabili(const RowSet& righe) {
    for (int r = 0; r < righe.rowCount(); ++r)
        if (righe.at(r, "tracciabile").asBoolean()) return true;
    return false;
}

// Saves, receives and closes the note in a single transaction, so there is no state in which the
// goods are in their warehouses and the note is still open. Traceable articles are excluded, as
// they have to be received step by step.
void IngressaEChiudi(Connection& db, RowSet& testata, RowSet& righe) {
    // Tested ahead of the header checks so that a missing receipt date gives its own message here
    // rather than the general one.
    if (iddtVuoto(testata.value(0, "data_ricevimento"))) throw EKvaValidation(ErroreSenzaRicevimento);
    if (EsistonoRigheTracciabili(righe)) throw EKvaValidation(AvvisoRigheTracciabili);
    ControllaTestataIngresso(testata, db.adesso());
    // All that can be refused from the window's data alone has been, except the rows' contents. A
    // refusal thrown after this point leaves without reaching the commit.
    UnitOfWork uow(db);
    // A note not yet stored has no lock to take, no type chosen elsewhere and no movements to
    // clear.
    if (iddtSalvata(testata)) {
        const int id = testata.at(0, "id_ddt_ingresso").asInteger();
        // Received into lots meanwhile from another station: those receipts stay.
        IngressaEChiudiDdT.blocca(db, QVariant(id), iddtVersioneLetta(testata));
        const int tipo = iddtTipoIngresso(db, id);
        // The window's buttons were chosen from a type read earlier, so the stored type is tested
        // again now that the note is locked.
        if (tipo == 1 || tipo == 3) throw EKvaValidation(AvvisoRigheTracciabili);
        // Clears the note's movements so that those written below do not add to earlier ones.
        // ScriviDDT writes the intake loads again and IngressaRighe the transfers.
        iddtEsegui(db, id, "DELETE FROM movimenti_magazzino WHERE id_ddt_ingresso=:id_ddt_ingresso");
    }
    ControllaRighe(righe);
    // Taken after the note's lock, the same sequence as in ChiudiDDT: two operations taking them
    // in opposite order could wait on each other. ScriviDDT asks for the same orders again within
    // this transaction.
    iddtBloccaOrdini(db, righe);
    const int idDDT = PreparaDDT(db, testata, righe);
    ScriviDDT(db, testata, righe);
    // Looks at the stored rows, so it has to follow ScriviDDT, and it comes before the receipt and
    // closing so that a wrong order line stops them.
    iddtControllaRigheOrdine(db, idDDT);
    // One group holds both the transfers into the warehouses and the unloading of subcontracted
    // materials.
    const int gruppo = movimenti::nuovaTestata(db);
    IngressaRighe(db, testata, righe, gruppo);
    // Needs the movements of IngressaRighe to be in place, as it works on what the note has
    // received.
    iddtEsegui(db, idDDT, "SELECT valorizza_movimenti_da_ingressi(:id_ddt_ingresso)");
    iddtEsegui(db, idDDT, "SELECT chiudi_ddt_ingresso(:id_ddt_ingresso)");
    iddtImpostaTipoIngresso(db, 2, idDDT);
    // Measures what arrived from the receipts written above, so it would unload nothing if it ran
    // before IngressaRighe.
    ScaricaContoLavoro(db, idDDT, gruppo);
    uow.commit();
    // Only after the commit: had the transaction failed, the window would otherwise treat unsaved
    // changes as stored.
    testata.commitUpdates();
    righe.commitUpdates();
}

// Moves each row's goods from the intake area into the article's destination warehouse, under the
// group given by the caller. The first loop checks all rows before the second writes anything.
void IngressaRighe(Connection& db, const RowSet& testata, const RowSet& righe, int gruppo) {
    const IddtTestata t = iddtTestataDa(db, testata);
    QStringList articoli, quantita;
    for (int r = 0; r < righe.rowCount(); ++r) {
        const QString posizione = QString::number(r + 1);
        if (righe.at(r, "codice_articolo").asString().trimmed().isEmpty())
            throw EKvaValidation(ErroreArticoloRiga + posizione);
        if (iddtVuoto(righe.value(r, "quantita")) || righe.at(r, "quantita").asDecimal().isZero())
            throw EKvaValidation(ErroreQuantitaRiga + posizione);
        // Needed here and not in an ordinary save: without a destination there is nowhere to move
        // the goods, while a note can be saved without one.
        if (righe.at(r, "magazzino_destinazione").asString().trimmed().isEmpty())
            throw EKvaValidation(ErroreMagazzinoRiga);
        articoli << righe.at(r, "codice_articolo").asString();
        quantita << righe.at(r, "quantita").asDecimal().toString();
    }
    // A note without rows is no error here; it simply has nothing to move.
    if (righe.isEmpty()) return;
    // Divided on the server, as the discrepancies compare them; an active
    // causal's rows are in stock units already.
    const RowSet scorte = db.query(
        "SELECT CAST(q AS numeric) / m AS quantita, m AS moltiplicatore"
        "  FROM unnest(CAST(:articoli AS text[]), CAST(:quantita AS text[])) WITH ORDINALITY AS x(a, q, n),"
        "       LATERAL (SELECT CASE WHEN is_causale_attiva(:causale) THEN 1"
        "                            ELSE get_moltiplicatore_acquisto(a, :soggetto) END AS m) k"
        " ORDER BY n",
        {{"causale", t.causale.codice}, {"soggetto", t.soggetto}, {"articoli", articoli}, {"quantita", quantita}});
    // The query returns one line per row in ordinality order, so index r means the same row in
    // scorte and in righe. Changing that order would give rows the quantities of others.
    const QHash<int, QString> vincoli = iddtVincoli(db, righe);
    for (int r = 0; r < righe.rowCount(); ++r) {
        movimenti::RigaMovimento m = iddtMovimentoRiga(t, righe, r, vincoli);
        m.codiceCausale = CausaleIngresso;
        m.codiceMagazzino = MagazzinoIngresso;
        // With a multiplier of 5, a note quantity of 10 becomes 10 / 5 = 2 stock units, and a
        // price of 3 becomes 3 x 5 = 15 per stock unit. The value stays 30 either way.
        m.quantita = scorte.at(r, "quantita").asDecimal();
        // The row's price is per note unit, the transfer's quantity per stock unit.
        m.costi.ultimoMp = CostoRiga(
            QVariant::fromValue(Campo(righe.value(r, "prezzo_unitario")).asDecimal() *
                                scorte.at(r, "moltiplicatore").asDecimal()),
            righe.value(r, "sconto1"));
        m.idMovimentoInterno = gruppo;
        // A negative row (goods given back) moves the other way.
        QString destinazione = righe.at(r, "magazzino_destinazione").asString();
        if (m.quantita < Decimal()) std::swap(m.codiceMagazzino, destinazione);
        movimenti::inserisciTrasferimento(db, m, destinazione);
    }
}

// Closes a note whose goods were received step by step. It does not touch the window's RowSets, so
// the header held there still has the old state and version. The frame may be null, and the
// discrepancies are then recorded without a non-conformity.
void ChiudiDDT(Connection& db, int idDDT, FrameNonConformitaDDT* nonConformita, const QVariant& versioneLetta) {
    // Done before the unit of work opens, so the note is not locked meanwhile. A non-conformity
    // already present is kept.
    if (nonConformita && !nonConformita->HaNonConformita()) nonConformita->ProponiNonConformita(idDDT);
    UnitOfWork uow(db);
    // Refuses the closing if the note is already closed, and passes the version the window read so
    // that the lock can be checked against that copy.
    ChiusuraDdT.blocca(db, QVariant(idDDT), versioneLetta);
    iddtBloccaOrdiniSalvati(db, idDDT);
    // Under the order locks, and before the first write, so an order line that is gone or of
    // another article stops the closing with nothing to undo.
    iddtControllaRigheOrdine(db, idDDT);
    // The difference between goods received and goods on the note is written while the note is
    // still open, linked to the frame's current non-conformity if there is one.
    RegistraDiscordanze(db, idDDT, nonConformita ? nonConformita->IdNcRilevataCorrente() : QVariant());
    const int gruppo = movimenti::nuovaTestata(db);
    iddtEsegui(db, idDDT, "SELECT valorizza_movimenti_da_ingressi(:id_ddt_ingresso)");
    iddtEsegui(db, idDDT, "SELECT evasione_ordini_da_ingresso_materiali(:id_ddt_ingresso)");
    ScaricaContoLavoro(db, idDDT, gruppo);
    // The last write, since it turns on the condition that makes saves, closings and receipt steps
    // refuse the note.
    iddtImpostaBollaChiusa(db, idDDT, true);
    uow.commit();
}

// Writes one movement per article and revision whose received quantity differs from the noted one.
// The noted quantity is first turned into stock units: 10 with a multiplier of 5 counts as 2, so 3
// received give +1 and 1 received gives -1. The full join also covers articles received but not on
// the note, and those on the note but not received.
void RegistraDiscordanze(Connection& db, int idDDT, const QVariant& idNcRilevata) {
    const IddtTestata t = iddtTestataSalvata(db, idDDT);
    const RowSet discordanze = db.query(
        "SELECT coalesce(i.codice_articolo, n.codice_articolo) AS codice_articolo,"
        "       coalesce(i.revisione, n.revisione) AS revisione_articolo,"
        "       coalesce(i.quantita, 0) - coalesce(n.quantita, 0) AS discordanza"
        "  FROM (SELECT codice_articolo, coalesce(revisione_articolo, -1) AS revisione,"
        "               sum(quantita_movimento) AS quantita"
        "          FROM movimenti_magazzino"
        "         WHERE id_ddt_ingresso = :id_ddt_ingresso AND codice_magazzino <> 'AI00'"
        "           AND codice_causale = :causale_ingresso"
        "         GROUP BY codice_articolo, coalesce(revisione_articolo, -1)) i"
        "  FULL JOIN (SELECT r.codice_articolo, coalesce(r.revisione_articolo, -1) AS revisione,"
        "                    sum(CASE WHEN is_causale_attiva(d.codice_causale) THEN r.quantita"
        "                             ELSE r.quantita / get_moltiplicatore_acquisto(r.codice_articolo,"
        "                                                                           d.codice_soggetto) END)"
        "                        AS quantita"
        "               FROM ddt_ingresso_righe r"
        "               JOIN ddt_ingresso d ON d.id_ddt_ingresso = r.id_ddt_ingresso"
        "              WHERE r.id_ddt_ingresso = :id_ddt_ingresso"
        "              GROUP BY r.codice_articolo, coalesce(r.revisione_articolo, -1)) n"
        "    ON n.codice_articolo = i.codice_articolo AND n.revisione = i.revisione"
        " WHERE coalesce(i.quantita, 0) - coalesce(n.quantita, 0) <> 0"
        " ORDER BY 1, 2",
        {{"id_ddt_ingresso", idDDT}, {"causale_ingresso", CausaleIngresso}});
    for (int r = 0; r < discordanze.rowCount(); ++r) {
        movimenti::RigaMovimento m;
        m.codiceArticolo = discordanze.at(r, "codice_articolo").asString();
        // The query folds a missing revision into -1 because null values would not match in the
        // join; here -1 becomes null again for the movement.
        m.revisioneArticolo = iddtRevisione(discordanze.value(r, "revisione_articolo"));
        // Only the day of the receipt is used, at midnight, unlike the row movements, which keep
        // the hour.
        m.dataEOra = QDateTime(t.ricevimento.date(), QTime(0, 0));
        m.codiceCausale = CausaleDiscordanza;
        m.codiceMagazzino = MagazzinoIngresso;
        m.quantita = discordanze.at(r, "discordanza").asDecimal();
        // Each discrepancy gets a group of its own, separate from the note's receipts.
        m.idMovimentoInterno = movimenti::nuovaTestata(db);
        m.idDDTIngresso = idDDT;
        m.idNcRilevata = iddtIntero(idNcRilevata);
        movimenti::inserisciMovimento(db, m);
    }
}

// Takes the materials used by a subcontractor out of stock, in proportion to the finished articles
// received. It spreads the received quantity over the note's rows, multiplies it by the need per
// piece in the bill of materials, and limits the result to what the order still has available.
void ScaricaContoLavoro(Connection& db, int idDDT, int gruppo) {
    const IddtTestata t = iddtTestataSalvata(db, idDDT);
    // Only causals that load from subcontracting consume materials; any other note ends here.
    if (!t.causale.caricoDaContoLavoro) return;
    // What arrived, as the discrepancies count it: in stock units, as the
    // rows' quantities below and the bill of materials are.
    const RowSet ingressati = db.query("SELECT codice_articolo, coalesce(revisione_articolo, -1) AS revisione,"
                                       "       SUM(quantita_movimento) AS qta"
                                       "  FROM movimenti_magazzino"
                                       " WHERE id_ddt_ingresso = :id_ddt_ingresso AND codice_magazzino <> 'AI00'"
                                       "   AND codice_causale = :causale_ingresso"
                                       " GROUP BY codice_articolo, coalesce(revisione_articolo, -1)",
                                       {{"id_ddt_ingresso", idDDT}, {"causale_ingresso", CausaleIngresso}});
    // Received quantity still to be assigned, by article and revision. The line break in the key
    // keeps the two parts apart, and a missing revision appears as -1 on both sides.
    QHash<QString, Decimal> qta;
    for (int i = 0; i < ingressati.rowCount(); ++i)
        qta.insert(ingressati.at(i, "codice_articolo").asString() + '\n' + ingressati.at(i, "revisione").asString(),
                   ingressati.at(i, "qta").asDecimal());
    // The order's materials whatever line the row names (they are kept on
    // line 1), each with the need per piece of the received article's BOM.
    const RowSet materiali = db.query(
        "SELECT r.numero_riga AS riga_ddt, r.codice_articolo AS articolo_padre,"
        "       coalesce(r.revisione_articolo, -1) AS revisione_padre,"
        "       CASE WHEN is_causale_attiva(t.codice_causale) THEN r.quantita"
        "            ELSE r.quantita / get_moltiplicatore_acquisto(r.codice_articolo, t.codice_soggetto)"
        "       END AS quantita_riga,"
        "       r.id_ordine_fornitore, x.numero_riga, x.codice_articolo, x.revisione_articolo,"
        "       x.magazzino_conto_lavoro, coalesce(x.qta_conto_lavoro, 0) + coalesce(x.qta_conto_deposito, 0)"
        "           - x.quantita_scaricata AS disponibile, b.quantita AS fabbisogno"
        "  FROM ddt_ingresso_righe r"
        "  JOIN ddt_ingresso t ON t.id_ddt_ingresso = r.id_ddt_ingresso"
        "  JOIN articoli_x_conto_lavoro x ON x.id_ordine_fornitore = r.id_ordine_fornitore"
        "  LEFT JOIN LATERAL (SELECT c.quantita FROM distinta_base d"
        "                       JOIN articoli_x_distinta_base c ON c.id_distinta = d.id_distinta"
        "                      WHERE d.codice_articolo = r.codice_articolo"
        "                        AND (coalesce(r.revisione_articolo, -1) = -1"
        "                             OR d.revisione_articolo = r.revisione_articolo)"
        "                        AND c.codice_articolo = x.codice_articolo"
        "                        AND (coalesce(x.revisione_articolo, -1) = -1"
        "                             OR c.revisione_articolo = x.revisione_articolo)"
        "                      ORDER BY d.revisione_articolo DESC, c.fase"
        "                      LIMIT 1) b ON true"
        " WHERE r.id_ddt_ingresso = :id_ddt_ingresso"
        " ORDER BY r.numero_riga, x.numero_riga, x.codice_articolo, x.revisione_articolo",
        {{"id_ddt_ingresso", idDDT}});
    // The available quantities are read once, before the loop, so the updates made inside it do
    // not show in them. This map holds what earlier rows of this pass have already taken.
    QHash<QString, Decimal> consumato;   // by material, within this pass
    int rigaCorrente = -1;
    // The part of the current note row that actually arrived. It is worked out at the row's first
    // material and reused for the others.
    Decimal coperta;
    for (int i = 0; i < materiali.rowCount(); ++i) {
        const int rigaDDT = materiali.at(i, "riga_ddt").asInteger();
        // The query sorts by note row, so the materials of one row follow each other and a change
        // of number marks a new row. Without that order the received quantity would be assigned
        // more than once.
        if (rigaDDT != rigaCorrente) {
            rigaCorrente = rigaDDT;
            coperta = Decimal(0);
            const QString chiave =
                materiali.at(i, "articolo_padre").asString() + '\n' + materiali.at(i, "revisione_padre").asString();
            // An article with no receipts is not in the map and gives a default Decimal, so the
            // row stays uncovered.
            const Decimal ricevuta = qta.value(chiave);
            if (ricevuta.sign() > 0) {
                const Decimal quantitaRiga = materiali.at(i, "quantita_riga").asDecimal();
                // A row takes at most its own quantity and leaves the rest to later rows of the
                // same article: with 10 received and two rows of 6, the first covers 6 and the
                // second 4.
                coperta = quantitaRiga < ricevuta ? quantitaRiga : ricevuta;
                qta.insert(chiave, ricevuta - coperta);
            }
        }
        // No need per piece means that the material is not in the article's bill of materials, and
        // it is left alone, as are the materials of a row for which nothing arrived.
        if (materiali.value(i, "fabbisogno").isNull() || coperta.sign() <= 0) continue;
        // The key identifies the material of the order, not the note row, so two rows naming the
        // same order draw on the same availability.
        const QString materiale = materiali.at(i, "id_ordine_fornitore").asString() + '\n' +
                                  materiali.at(i, "numero_riga").asString() + '\n' +
                                  materiali.at(i, "codice_articolo").asString() + '\n' +
                                  materiali.at(i, "revisione_articolo").asString();
        const Decimal disponibile = materiali.at(i, "disponibile").asDecimal() - consumato.value(materiale);
        const Decimal fabbisogno = materiali.at(i, "fabbisogno").asDecimal() * coperta;
        // The smaller of availability and need. With 4 pieces covered at 2.5 each the need is 10;
        // if 8 were available and an earlier row took 3, only 5 are left and 5 are unloaded.
        const Decimal scaricata = disponibile < fabbisogno ? disponibile : fabbisogno;
        // Nothing left or nothing needed: no movement is written, so there are no movements with a
        // zero quantity or the wrong sign.
        if (scaricata.sign() <= 0) continue;
        consumato.insert(materiale, consumato.value(materiale) + scaricata);

        movimenti::RigaMovimento m;
        m.codiceArticolo = materiali.at(i, "codice_articolo").asString();
        m.revisioneArticolo = iddtRevisione(materiali.value(i, "revisione_articolo"));
        m.dataEOra = t.ricevimento;
        m.codiceCausale = CausaleScaricoContoLavoro;
        m.codiceMagazzino = materiali.at(i, "magazzino_conto_lavoro").asString();
        // Negative because the goods leave the subcontracting warehouse. The note row and the
        // parent article are recorded with it, so the consumption can be traced to the article
        // received.
        m.quantita = -scaricata;
        m.idMovimentoInterno = gruppo;
        m.rigaDocumento = rigaDDT;
        m.idDDTIngresso = idDDT;
        m.idOrdineFornitore = materiali.value(i, "id_ordine_fornitore");
        m.codiceArticoloPadre = materiali.value(i, "articolo_padre");
        m.revisioneArticoloPadre = iddtRevisione(materiali.value(i, "revisione_padre"));
        movimenti::inserisciMovimento(db, m);
        // Adds to the total already unloaded, which the next closing subtracts from the
        // availability. IS NOT DISTINCT FROM is needed for materials without a revision, since
        // null = null would match no row and the total would not move.
        db.exec("UPDATE articoli_x_conto_lavoro SET quantita_scaricata=quantita_scaricata+:quantita_scaricata"
                " WHERE id_ordine_fornitore = :id_ordine_fornitore AND numero_riga = :numero_riga"
                "   AND codice_articolo = :codice_articolo"
                "   AND revisione_articolo IS NOT DISTINCT FROM CAST(:revisione_articolo AS integer)",
                {{"quantita_scaricata", QVariant::fromValue(scaricata)},
                 {"id_ordine_fornitore", materiali.value(i, "id_ordine_fornitore")},
                 {"numero_riga", materiali.value(i, "numero_riga")},
                 {"codice_articolo", materiali.value(i, "codice_articolo")},
                 {"revisione_articolo", materiali.value(i, "revisione_articolo")}});
    }
}

// Reverses a closing in one transaction and deletes the note's non-conformities. In the last
// statement both deletes work from the same snapshot, so the non-conformities removed by the first
// part are still visible to the second; this is why the NOT EXISTS test leaves out those of this
// note. A report that also holds non-conformities from elsewhere is kept.
void ApriDDT(Connection& db, int idDDT, FrameNonConformitaDDT* nonConformita, const QVariant& versioneLetta) {
    UnitOfWork uow(db);
    RiaperturaDdT.blocca(db, QVariant(idDDT), versioneLetta);
    // Read under the lock and before the reopening function runs, so the choice below rests on how
    // the note was received.
    const int tipo = iddtTipoIngresso(db, idDDT);
    // Comes before the first write, so a refusal leaves the note closed and unchanged.
    iddtRifiutaNonConformitaTrattate(db, idDDT);
    iddtEsegui(db, idDDT, "SELECT apri_ddt_ingresso(:id_ddt_ingresso)");
    // Type 2 was received by the closing itself, so reopening takes the receipts back as well. For
    // the other types the receipts were separate steps and are not deleted here.
    if (tipo == 2)
        iddtEsegui(db, idDDT,
                   "DELETE FROM movimenti_magazzino "
                   "WHERE id_ddt_ingresso=:id_ddt_ingresso AND codice_causale='997'");
    // The note's non-conformities, and the reports they leave empty.
    const int rapportiTolti = db.exec(
        "WITH tolte AS (DELETE FROM non_conformita_rilevate WHERE id_ddt_ingresso = :id_ddt_ingresso"
        "               RETURNING id_rnc)"
        "DELETE FROM rapporti_nc r"
        " WHERE r.id_rnc IN (SELECT id_rnc FROM tolte)"
        "   AND NOT EXISTS (SELECT 1 FROM non_conformita_rilevate n"
        "                    WHERE n.id_rnc = r.id_rnc"
        "                      AND n.id_ddt_ingresso IS DISTINCT FROM :id_ddt_ingresso)",
        {{"id_ddt_ingresso", idDDT}});
    uow.commit();
    // The frame is touched only after the commit, so a failed reopening does not cost the user the
    // edits held there.
    if (!nonConformita) return;
    nonConformita->ScartaModifiche();
    // The frame forgets its report only if a report was really deleted; otherwise the one it shows
    // still exists.
    if (rapportiTolti > 0) nonConformita->DimenticaRapporto();
}

// ---- delete -------------------------------------------------------------------------------

bool EsistonoIngressi(Connection& db, int idDDT) {
    // A negative quantity in "AI00" means that goods have left the intake area, so something was
    // received. The intake loads written by a save are positive for ordinary rows and do not
    // count.
    return db.scalar<int>("SELECT count(*) FROM movimenti_magazzino"
                          " WHERE id_ddt_ingresso=:id_ddt_ingresso "
                          "  AND codice_magazzino='AI00' AND quantita_movimento<0",
                          {{"id_ddt_ingresso", idDDT}}) > 0;
}

// Takes a locked document rather than an id, so the caller has already obtained the lock and
// provides the transaction.
void EliminaDDT(const DocumentoBloccato& documento) {
    Connection& db = documento.db();
    const int idDDT = Campo(documento.id()).asInteger();
    // The two undo functions receive just the note's id, so they run while its rows and movements
    // are still there to be looked up. Moving them below the deletes would leave them nothing to
    // start from.
    iddtEsegui(db, idDDT, "SELECT annulla_evasione_ordini_da_ingresso(:id_ddt_ingresso)");
    iddtEsegui(db, idDDT, "SELECT annulla_scarichi_conto_lavoro(:id_ddt_ingresso)");
    iddtEsegui(db, idDDT, "DELETE FROM movimenti_magazzino WHERE id_ddt_ingresso = :id_ddt_ingresso");
    iddtEsegui(db, idDDT, "DELETE FROM lotti_materiale WHERE id_ddt_ingresso=:id_ddt_ingresso");
    // The header goes last, after the movements and lots that carry its id.
    iddtEsegui(db, idDDT, "DELETE FROM ddt_ingresso WHERE id_ddt_ingresso = :id_ddt_ingresso");
}

// Tells whether goods of a row have been received, before the row is removed. The article is
// compared along with the row number, so movements of another article under the same number do not
// count. Either a movement with causal '997' or a positive one outside "AI00" is enough.
bool RigaConIngressi(Connection& db, int idDDT, int numeroRiga, const QString& codiceArticolo) {
    UnitOfWork uow(db);
    // Taken even though nothing is written: a station in the middle of a receipt step on this note
    // finishes first, and its movements are then seen by the query.
    ControlloRigaConIngressi.bloccaSenzaCopia(db, QVariant(idDDT));
    const bool ricevuta =
        db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM movimenti_magazzino"
                        "                WHERE id_ddt_ingresso = :id_ddt_ingresso AND riga_documento = :riga"
                        "                  AND codice_articolo = :articolo AND quantita_movimento <> 0"
                        "                  AND (codice_causale = '997'"
                        "                       OR (codice_magazzino <> 'AI00' AND quantita_movimento > 0)))",
                        {{"id_ddt_ingresso", idDDT}, {"riga", numeroRiga}, {"articolo", codiceArticolo}});
    // Ends the unit of work and with it the hold on the note, so the answer describes this moment
    // and a later receipt can still change it.
    uow.commit();
    return ricevuta;
}

}  // namespace ingresso_ddt
