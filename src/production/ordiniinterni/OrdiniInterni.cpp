/*
 * Keeps an internal order in memory as a header row set and a rows row set, and moves it to and
 * from the database. carica or nuovo fills the structure, the row helpers edit it, and salva
 * checks, numbers, locks, writes and commits it, then marks the memory copy as stored. Removing a
 * row's planning runs inside that same save, through the hook salva accepts. The rest are queries
 * for stock and for the ticket prints, where the list of tickets found first decides what the
 * other data sets contain. The one piece of shared state is the date override behind oggi.
 */
#include "production/ordiniinterni/OrdiniInterni.h"
#include "core/Gestione.h"
#include "db/Errors.h"
#include "db/TipoDocumento.h"
#include "db/Valori.h"
#include "shared_units/KvaDBUtils.h"

using gestione::ChiaveProvvisoria;

// Gives an invalid QVariant when the header has no row, so callers can ask for the id before
// anything is loaded.
QVariant DatiOrdineInterno::id() const {
    return testata.isEmpty() ? QVariant() : testata.value(0, "id_ordine_interno");
}

namespace ordiniInterni {

// The planning marks the rows planned and leaves the header alone: the
// version covers the rows.
const TipoDocumento TipoOrdineInterno({
    .nome = QStringLiteral("Ordine interno"),
    .tabella = "ordini_interni",
    .chiave = {"id_ordine_interno"},
    .versione = "versione_ordine_interno(d.id_ordine_interno)",
    .vietaEliminazione = {{"EXISTS (SELECT 1 FROM ordini_interni_righe r"
                           " WHERE r.id_ordine_interno = d.id_ordine_interno AND r.pianificato)",
                           ErroreOrdinePianificato}},
});

namespace {

// The key is itself in the SET list, so the WHERE clauses match on the OLD_ value: with the new
// one, a changed key would find no row.
UpdateSql ordiniInterniSqlTestata() {
    UpdateSql u;
    u.insertSql = "INSERT INTO ordini_interni (id_ordine_interno, descrizione_ordine, data_inizio_periodo,"
                  " data_fine_periodo) VALUES (:id_ordine_interno, :descrizione_ordine, :data_inizio_periodo,"
                  " :data_fine_periodo)";
    u.modifySql = "UPDATE ordini_interni SET id_ordine_interno = :id_ordine_interno,"
                  " descrizione_ordine = :descrizione_ordine, data_inizio_periodo = :data_inizio_periodo,"
                  " data_fine_periodo = :data_fine_periodo WHERE id_ordine_interno = :OLD_id_ordine_interno";
    u.deleteSql = "DELETE FROM ordini_interni WHERE id_ordine_interno = :OLD_id_ordine_interno";
    return u;
}

// The columns that leggiRighe joins in (codice_commessa, data_avvio, chiusa) appear in none of
// these statements, so they are displayed but not written. The coalesce stores an empty planned
// flag as false, which keeps tests such as "AND r.pianificato" two-valued.
UpdateSql ordiniInterniSqlRighe() {
    UpdateSql u;
    u.insertSql = "INSERT INTO ordini_interni_righe (id_ordine_interno, numero_riga, codice_articolo,"
                  " revisione_articolo, descrizione_articolo, codice_unita_misura, quantita, data_termine,"
                  " pianificato) VALUES (:id_ordine_interno, :numero_riga, :codice_articolo, :revisione_articolo,"
                  " :descrizione_articolo, :codice_unita_misura, :quantita, :data_termine,"
                  " coalesce(:pianificato, false))";
    u.modifySql = "UPDATE ordini_interni_righe SET id_ordine_interno = :id_ordine_interno,"
                  " numero_riga = :numero_riga, codice_articolo = :codice_articolo,"
                  " revisione_articolo = :revisione_articolo, descrizione_articolo = :descrizione_articolo,"
                  " codice_unita_misura = :codice_unita_misura, quantita = :quantita,"
                  " data_termine = :data_termine, pianificato = coalesce(:pianificato, false)"
                  " WHERE id_ordine_interno = :OLD_id_ordine_interno AND numero_riga = :OLD_numero_riga";
    u.deleteSql = "DELETE FROM ordini_interni_righe"
                  " WHERE id_ordine_interno = :OLD_id_ordine_interno AND numero_riga = :OLD_numero_riga";
    // The planning marks a row planned under the row's lock alone: a row the
    // copy read unplanned and the planning took meanwhile is not written
    // back unplanned.
    u.controlloSql = "SELECT pianificato FROM ordini_interni_righe"
                     " WHERE id_ordine_interno = :OLD_id_ordine_interno AND numero_riga = :OLD_numero_riga FOR UPDATE";
    return u;
}

// A value made of spaces counts as blank after trimming and yields the default too.
QString ordiniInterniConfigurazione(Connection& db, const QString& chiave, const QString& predefinito) {
    const QString v = KvaDBUtils::GetValoreConfigurazione(db, chiave, "PRODUZIONE", "ORDINI_INTERNI").trimmed();
    return v.isEmpty() ? predefinito : v;
}

// Holds the date override for the whole process. It starts as a null QDate, which is invalid, so
// oggi asks the database until impostaOggi writes through this reference. The override then stays
// in force until another call replaces it.
QDate& ordiniInterniOggiImpostato() {
    static QDate data;
    return data;
}

}  // namespace

QDate oggi(Connection& db) {
    const QDate d = ordiniInterniOggiImpostato();
    return d.isValid() ? d : db.oggi();
}

void impostaOggi(const QDate& data) { ordiniInterniOggiImpostato() = data; }

// ---- naming ---------------------------------------------------------------------------

QString nomeOrdine(int settimana, int conteggio) {
    QString nome = QStringLiteral("WEEK ") + QString::number(settimana);
    // The first order of a week has no suffix. For example, week 12 with no match gives "WEEK 12",
    // and with two matches 64 + 2 = 66 gives "WEEK 12/B".
    if (conteggio > 0) nome += QLatin1Char('/') + QChar(64 + conteggio);
    return nome;
}

QString nomeProposto(Connection& db, const QDate& oggi) {
    // QDate counts ISO weeks, so the first days of January can give 52 or 53, and the last days of
    // December can give 1.
    const int settimana = oggi.weekNumber();
    const int k = db.scalar<int>("SELECT count(*) FROM ordini_interni WHERE descrizione_ordine ILIKE :modello",
                                 {{"modello", "%WEEK " + QString::number(settimana) + "%"}});
    return nomeOrdine(settimana, k);
}

// ---- reading and new records ------------------------------------------------------------

RowSet leggiTestata(Connection& db, const QVariant& id) {
    return db.query("SELECT * FROM ordini_interni WHERE id_ordine_interno = :id", {{"id", id}});
}

// DISTINCT ON keeps the first link of each row in the ORDER BY, which is the one with the highest
// id_ppp: with level-0 links under plannings 10 and 14, the row shows the job order of 14. The
// inner join to commesse drops links that name no job order, while the outer LEFT JOIN keeps
// unplanned rows with those columns empty.
RowSet leggiRighe(Connection& db, const QVariant& id) {
    // The top job order of a row: its level-0 link that names one.
    return db.query(
        "SELECT r.*, t.codice_commessa, t.data_avvio, t.chiusa FROM ordini_interni_righe r"
        " LEFT JOIN (SELECT DISTINCT ON (l.numero_riga) l.numero_riga, l.codice_commessa, c.data_avvio, c.chiusa"
        "   FROM legami_pianificazione l JOIN commesse c ON c.codice_commessa = l.codice_commessa"
        "  WHERE l.id_ordine_interno = :id AND l.livello_legame = 0"
        "  ORDER BY l.numero_riga, l.id_ppp DESC) t ON t.numero_riga = r.numero_riga"
        " WHERE r.id_ordine_interno = :id ORDER BY r.numero_riga",
        {{"id", id}});
}

void carica(Connection& db, DatiOrdineInterno& d, const QVariant& id) {
    // Read before the rows: a change between the two readings makes the copy
    // stale, never current.
    d.versione = TipoOrdineInterno.leggiVersione(db, id);
    d.testata = leggiTestata(db, id);
    d.righe = leggiRighe(db, id);
    // Starting point for numbering added rows. An order without rows gives 0, so its first new row
    // becomes number 1.
    d.ultimoNumeroRiga = db.scalar<int>(
        "SELECT coalesce(max(numero_riga), 0) FROM ordini_interni_righe WHERE id_ordine_interno = :id", {{"id", id}});
}

// Replaces whatever d held before. Nothing is written to the database here, and the real number
// comes later from numera.
void nuovo(Connection& db, DatiOrdineInterno& d, const QDate& oggi) {
    // Queried for their columns: under the placeholder key no stored order is expected, so both
    // sets come back empty but ready for appendRow and setValue.
    d.testata = leggiTestata(db, ChiaveProvvisoria);
    d.righe = leggiRighe(db, ChiaveProvvisoria);
    d.versione = QVariant();
    d.ultimoNumeroRiga = 0;
    // The state of this appended row is what later tells salva that the order is new and that
    // there is no stored header to lock.
    const int r = d.testata.appendRow();
    d.testata.setValue(r, "id_ordine_interno", ChiaveProvvisoria.toInt());
    d.testata.setValue(r, "descrizione_ordine", nomeProposto(db, oggi));
    // Both ends are midnight of the same day. valoriNuovaRiga reads the end back as a date-time
    // and keeps just its date as the due date of new rows.
    d.testata.setValue(r, "data_inizio_periodo", QDateTime(oggi, QTime(0, 0)));
    d.testata.setValue(r, "data_fine_periodo", QDateTime(oggi, QTime(0, 0)));
}

int nuovaRiga(DatiOrdineInterno& d) {
    const int r = d.righe.appendRow();
    valoriNuovaRiga(d, r);
    return r;
}

// Fills a row that already exists at index r. Each call uses up a row number, so call it once per
// row.
void valoriNuovaRiga(DatiOrdineInterno& d, int r) {
    // On a new order this is still the placeholder. scrivi puts the final id on the rows once the
    // header has been numbered.
    d.righe.setValue(r, "id_ordine_interno", d.id());
    // The counter goes up and does not come down when a row is removed, so a number is not given
    // twice within the same copy. With 5 as the last number the new row gets 6, even if row 5 has
    // just been deleted in memory.
    d.righe.setValue(r, "numero_riga", ++d.ultimoNumeroRiga);
    // Without a header row, or with an empty period end, the due date is left empty instead of
    // being filled with an invalid date.
    const QDateTime fine = d.testata.isEmpty() ? QDateTime() : d.testata.at(0, "data_fine_periodo").asDateTime();
    d.righe.setValue(r, "data_termine", fine.isValid() ? QVariant(fine.date()) : QVariant());
    d.righe.setValue(r, "pianificato", false);
}

// The descending order is part of the contract: aggiungiArticolo and impostaArticolo take the
// first element as the highest revision.
QVariantList revisioni(Connection& db, const QString& articolo) {
    RowSet rs = db.query("SELECT revisione_articolo FROM distinta_base WHERE codice_articolo = :a"
                         " ORDER BY revisione_articolo DESC",
                         {{"a", articolo}});
    QVariantList out;
    for (int i = 0; i < rs.rowCount(); ++i) out << rs.value(i, 0);
    return out;
}

int aggiungiArticolo(Connection& db, DatiOrdineInterno& d, const QString& articolo, const QVariant& descrizione,
                     const QVariant& unitaMisura, const QVariant& quantita, const QVariant& dataTermine) {
    // Comes first because it sets the number, the due date and the planned flag. The values given
    // by the caller are then laid over those defaults.
    const int r = nuovaRiga(d);
    d.righe.setValue(r, "codice_articolo", articolo);
    d.righe.setValue(r, "descrizione_articolo", descrizione);
    d.righe.setValue(r, "codice_unita_misura", unitaMisura);
    const QVariantList rev = revisioni(db, articolo);
    d.righe.setValue(r, "revisione_articolo", rev.isEmpty() ? QVariant() : rev.first());
    // Without a quantity the cell stays as appended. If it is still empty at save time, valida
    // refuses the order and points at this row.
    if (quantita.isValid()) d.righe.setValue(r, "quantita", quantita);
    // A QVariant can be valid and still hold a null value, such as an empty date cell. Testing
    // both keeps the default taken from the period end in that case.
    if (dataTermine.isValid() && !dataTermine.isNull()) d.righe.setValue(r, "data_termine", dataTermine);
    return r;
}

// Changes the article, its description, unit and revision, and leaves the row's number, quantity,
// due date and planned flag as they were.
void impostaArticolo(Connection& db, DatiOrdineInterno& d, int riga, const QString& articolo) {
    RowSet a = db.query("SELECT descrizione_articolo, codice_unita_misura FROM articoli WHERE codice_articolo = :a",
                        {{"a", articolo}});
    d.righe.setValue(riga, "codice_articolo", articolo);
    // An unknown code is kept in the row, but the description and unit of the previous article are
    // cleared so that they do not stay beside the new code.
    d.righe.setValue(riga, "descrizione_articolo", a.isEmpty() ? QVariant() : a.value(0, 0));
    d.righe.setValue(riga, "codice_unita_misura", a.isEmpty() ? QVariant() : a.value(0, 1));
    // The revision comes from distinta_base and not from articoli, so a known article without a
    // bill of materials gets an empty revision.
    const QVariantList rev = revisioni(db, articolo);
    d.righe.setValue(riga, "revisione_articolo", rev.isEmpty() ? QVariant() : rev.first());
}

// An index out of range, such as -1 for no current row, counts as not planned, so callers need no
// check of their own.
bool rigaPianificata(const RowSet& righe, int riga) {
    return riga >= 0 && riga < righe.rowCount() && righe.at(riga, "pianificato").asBoolean();
}

// Answers from the memory copy. Deletion does not rely on it: the rule in TipoOrdineInterno looks
// at the stored rows.
bool haRighePianificate(const RowSet& righe) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (rigaPianificata(righe, i)) return true;
    return false;
}

// ---- saving ---------------------------------------------------------------------------

int rigaQuantitaNonValida(const RowSet& righe) {
    for (int i = 0; i < righe.rowCount(); ++i) {
        // Rows without an article are skipped but still count in the position: with an empty first
        // row and a second row of quantity 0, the result is 2.
        if (righe.at(i, "codice_articolo").asString().isEmpty()) continue;
        const QVariant q = righe.value(i, "quantita");
        // The null test comes first, so an empty quantity is caught whatever number it would
        // convert to.
        if (q.isNull() || righe.at(i, "quantita").asDecimal() <= Decimal()) return i + 1;
    }
    return 0;
}

void valida(const DatiOrdineInterno& d) {
    // salva relies on this check, since it goes on to read the state and the id of header row 0.
    if (d.testata.isEmpty()) throw EKvaValidation("Errore: nessun ordine interno da salvare");
    // The number shown is the position in the row set, not numero_riga. The two differ once
    // numbers have gaps: if rows 1 and 3 remain, a bad quantity in row 3 is reported as row 2.
    if (const int r = rigaQuantitaNonValida(d.righe))
        throw EKvaValidation("Errore: Quantità per articolo non valida nella riga:" + QString::number(r));
}

void numera(Connection& db, DatiOrdineInterno& d) {
    // Acts on the placeholder alone, so a stored order keeps its number and a retry after a failed
    // save does not draw a second one.
    if (!gestione::eProvvisoria(d.id())) return;
    d.testata.setValue(0, "id_ordine_interno", Campo(KvaDBUtils::GetNextId(db, "id_ordine_interno", 0)).asInteger());
}

void scrivi(Connection& db, DatiOrdineInterno& d) {
    const QVariant id = d.id();
    // Brings the rows under the header's current id. After numera has turned the placeholder into,
    // say, 120, the rows still carry the placeholder and become 120 here. Rows that already match
    // are left untouched.
    for (int i = 0; i < d.righe.rowCount(); ++i)
        if (!valori::uguali(d.righe.value(i, "id_ordine_interno"), id)) d.righe.setValue(i, "id_ordine_interno", id);
    // The header goes first, so that new rows point at an order that already exists.
    d.testata.applyUpdates(db, ordiniInterniSqlTestata());
    d.righe.applyUpdates(db, ordiniInterniSqlRighe());
}

// Accepts the pending changes as stored. Called before the database commit, it would lose track of
// them if the commit then failed, and a retry would have nothing left to write.
void conferma(DatiOrdineInterno& d) {
    d.testata.commitUpdates();
    d.righe.commitUpdates();
}

QVariant salva(Connection& db, DatiOrdineInterno& d, const std::function<void(Connection&)>& prima) {
    valida(d);
    // A stored order is one its header was read from, not one whose version
    // happens to be there; a number kept from a failed save is still new.
    const bool memorizzato = d.testata.stato(0) != RowSet::Stato::Inserita;
    // Must stay before the unit of work, so that a rollback does not take back a number that the
    // header in memory keeps.
    numera(db, d);
    UnitOfWork uow(db);
    // The lock comes before the hook and the writes, so a stale copy is refused before anything
    // has been changed. A new order has no stored row to lock.
    if (memorizzato) TipoOrdineInterno.bloccaPerSalvare(db, d.id(), d.versione);
    // The hook runs under the lock and before scrivi, so it still finds the rows as they were
    // stored before this save.
    if (prima) prima(db);
    scrivi(db, d);
    // Read after the writes but inside the unit of work, so it is the version this save produced.
    // Read after the commit, it could include another user's change and make this copy look
    // current. It stays in a local until the commit succeeds.
    const QVariant versione = TipoOrdineInterno.leggiVersione(db, d.id());
    uow.commit();
    conferma(d);
    d.versione = versione;
    return d.id();
}

void elimina(Connection& db, const QVariant& id, const QVariant& versione) {
    UnitOfWork uow(db);
    // The check for planned rows must run before the deletes: once the rows are gone, its EXISTS
    // test would find nothing to object to.
    TipoOrdineInterno.bloccaPerEliminare(db, id, versione);
    // The rows go before the header they belong to, the reverse of the order in scrivi.
    db.exec("DELETE FROM ordini_interni_righe WHERE id_ordine_interno = :id", {{"id", id}});
    db.exec("DELETE FROM ordini_interni WHERE id_ordine_interno = :id", {{"id", id}});
    uow.commit();
}

// ---- planning of a row ------------------------------------------------------------------

QString commessaRiga(Connection& db, const QVariant& idOrdine, const QVariant& numeroRiga) {
    // Same choice as in leggiRighe, the highest id_ppp at level 0, but taken from the links alone
    // without joining commesse. The coalesce rules out both null and empty codes.
    RowSet rs = db.query("SELECT codice_commessa FROM legami_pianificazione"
                         " WHERE id_ordine_interno = :id AND numero_riga = :riga AND livello_legame = 0"
                         "   AND coalesce(codice_commessa, '') <> '' ORDER BY id_ppp DESC LIMIT 1",
                         {{"id", idOrdine}, {"riga", numeroRiga}});
    return rs.isEmpty() ? QString() : rs.at(0, "codice_commessa").asString();
}

int idPppRiga(Connection& db, const QVariant& idOrdine, const QVariant& numeroRiga) {
    // Links of all levels count here, unlike in commessaRiga. The 0 returned when there is none is
    // the value eliminaPianificazione takes as nothing to do.
    RowSet rs = db.query("SELECT id_ppp FROM legami_pianificazione"
                         " WHERE id_ordine_interno = :id AND numero_riga = :riga AND id_ppp IS NOT NULL LIMIT 1",
                         {{"id", idOrdine}, {"riga", numeroRiga}});
    return rs.isEmpty() ? 0 : rs.at(0, "id_ppp").asInteger();
}

void eliminaPianificazione(Connection& db, int idPpp) {
    if (idPpp == 0) return;
    const Params p{{"ppp", idPpp}};
    // The job orders must be collected first: the links are what ties them to the planning, and
    // they are deleted further down.
    const RowSet commesse = db.query("SELECT DISTINCT codice_commessa FROM legami_pianificazione"
                                     " WHERE id_ppp = :ppp AND coalesce(codice_commessa, '') <> ''",
                                     p);
    QStringList codici;
    for (int i = 0; i < commesse.rowCount(); ++i) codici << commesse.at(i, "codice_commessa").asString();
    const Params c{{"c", codici}};
    // This delete finds its rows through bolle_di_lavoro, so it must run while the tickets still
    // exist.
    db.exec("DELETE FROM risorse_x_bolla_di_lavoro r USING bolle_di_lavoro b"
            " WHERE b.codice_bolla_lavoro = r.codice_bolla_lavoro AND b.codice_commessa = ANY(:c)",
            c);
    // The server function takes a single job order, hence a loop where the other steps handle the
    // whole list at once.
    for (const QString& codice : codici)
        db.exec("SELECT commessa_elimina_movimenti(:c, false)", {{"c", codice}});
    db.exec("DELETE FROM attivita_x_commessa WHERE codice_commessa = ANY(:c)", c);
    db.exec("DELETE FROM articoli_x_commessa WHERE codice_commessa = ANY(:c)", c);
    db.exec("DELETE FROM bolle_di_lavoro WHERE codice_commessa = ANY(:c)", c);
    // Deleted by planning and not by job order, so links without a job order code go too,
    // whichever order row they belong to.
    db.exec("DELETE FROM legami_pianificazione WHERE id_ppp = :ppp", p);
    // Last, after the tickets, activities, articles and links that carry the job order's code.
    db.exec("DELETE FROM commesse WHERE codice_commessa = ANY(:c)", c);
}

// Saves the whole order, so other pending edits in d are written along with the unplanned row.
void annullaPianificazione(Connection& db, DatiOrdineInterno& d, int riga) {
    // salva validates again, but checking here makes an invalid order fail before the flag in
    // memory is touched.
    valida(d);
    const QVariant prima = d.righe.value(riga, "pianificato");
    const QVariant numero = d.righe.value(riga, "numero_riga");
    // Cleared before the save because scrivi writes the flag from memory. The old value is kept in
    // prima for the failure path.
    d.righe.setValue(riga, "pianificato", false);
    try {
        // The planning is looked up inside the hook, after salva has locked the order, so the
        // id_ppp found is the one in force at that moment and its removal is committed or undone
        // with the save.
        salva(db, d, [&](Connection& c) { eliminaPianificazione(c, idPppRiga(c, d.id(), numero)); });
    } catch (...) {
        // Puts back the flag alone, then passes the error on. Other edits in memory stay pending.
        d.righe.setValue(riga, "pianificato", prima);
        throw;
    }
}

QString domandaAnnullaPianificazione(int righe) {
    if (righe == 1) return QStringLiteral("Annullare la Pianificazione della riga selezionata?");
    return "Annullare la Pianificazione delle " + QString::number(righe) + " righe Selezionate?";
}

// Shows the stored row number, not the index passed in.
QString testoRigaAnnullata(const RowSet& righe, int riga) {
    return righe.at(riga, "codice_articolo").asString() + " - " +
           righe.at(riga, "data_termine").asDate().toString("dd/MM/yyyy") + " - Riga " +
           righe.at(riga, "numero_riga").asString();
}

// ---- stock view -------------------------------------------------------------------------

RowSet giacenze(Connection& db, const RowSet& righe) {
    // The two lists are parallel: unnest pairs them by position, so an entry must be added to both
    // or to neither. They are built from the rows in memory, so unsaved rows are included.
    QStringList articoli;
    QVariantList revisioni;
    for (int i = 0; i < righe.rowCount(); ++i) {
        if (righe.at(i, "codice_articolo").asString().isEmpty()) continue;
        articoli << righe.at(i, "codice_articolo").asString();
        revisioni << righe.value(i, "revisione_articolo");
    }
    // WITH ORDINALITY keeps the order of the rows, and an article present twice gives two lines.
    // Without a revision the stock of all its revisions is summed. Movements with a phase, and
    // those in warehouses flagged as awaiting inspection, non-conforming or free zone, are left
    // out. No matching movement gives 0.
    return db.query(
        "SELECT r.codice_articolo, r.revisione_articolo,"
        " coalesce((SELECT sum(m.quantita_movimento) FROM ONLY movimenti_magazzino m"
        "   JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino"
        "  WHERE m.codice_articolo = r.codice_articolo AND m.fase IS NULL"
        "    AND (r.revisione_articolo IS NULL OR m.revisione_articolo = r.revisione_articolo)"
        "    AND NOT coalesce(g.magazzino_attesa_controllo, false) AND NOT coalesce(g.magazzino_non_conformi, false)"
        "    AND NOT coalesce(g.magazzino_zona_franca, false)), 0) AS giacenza"
        " FROM unnest(CAST(:articoli AS text[]), CAST(:revisioni AS integer[])) WITH ORDINALITY"
        "   AS r(codice_articolo, revisione_articolo, n) ORDER BY r.n",
        {{"articoli", articoli}, {"revisioni", revisioni}});
}

// ---- grouped ticket prints ----------------------------------------------------------------

QString titoloSelezione(SelezioneStaccati s) {
    return s == SelezioneStaccati::Taglio ? QStringLiteral("STAMPA PER TAGLIO COILS E TAGLIO 2D/3D")
                                          : QStringLiteral("STAMPA PER OPERAZIONI NON DI TAGLIO");
}

QStringList classiTaglio(Connection& db) {
    QStringList out;
    // Blank pieces are dropped and spaces trimmed, so "C026, ,C001," gives two classes. A value of
    // just "," is not blank, so the default is not used and the list is empty.
    for (const QString& c : ordiniInterniConfigurazione(db, "CLASSI_RISORSE_TAGLIO", "C026,C001,C027").split(','))
        if (!c.trimmed().isEmpty()) out << c.trimmed();
    return out;
}

QString finestraPianificazionePeriodica(Connection& db) {
    return ordiniInterniConfigurazione(db, "FINESTRA_PIANIFICAZIONE_PERIODICA",
                                       "TFormPianificazionePeriodicaSviluppo");
}

namespace {

// The tickets of the job orders of the order's plannings. :commesse limits
// the job orders when :filtra is true. An article's "DIAM" attribute gives the
// diameter; an article without it keeps its tickets with none.
#define ORDINI_INTERNI_SQL_STACCATI                                                                                  \
    "WITH ppp AS (SELECT DISTINCT id_ppp FROM legami_pianificazione"                                                 \
    "              WHERE id_ordine_interno = :id AND id_ppp IS NOT NULL),"                                           \
    " comm AS (SELECT DISTINCT ON (l.codice_commessa) l.codice_commessa, l.id_ppp FROM legami_pianificazione l"      \
    "           JOIN ppp ON ppp.id_ppp = l.id_ppp WHERE coalesce(l.codice_commessa, '') <> ''"                       \
    "          ORDER BY l.codice_commessa, l.id_ppp DESC),"                                                          \
    " padri AS (SELECT DISTINCT ON (l.id_ppp) l.id_ppp, l.codice_commessa AS codice_commessa_padre,"                 \
    "                  c.codice_articolo AS codice_articolo_padre, c.quantita_totale AS "                            \
    "quantita_totale_commessa_padre,"                                                                                \
    "                  a.codice_unita_misura AS codice_unita_misura_padre,"                                          \
    "                  a.descrizione_articolo AS descrizione_articolo_padre"                                         \
    "             FROM legami_pianificazione l JOIN ppp ON ppp.id_ppp = l.id_ppp"                                    \
    "             JOIN commesse c ON c.codice_commessa = l.codice_commessa"                                          \
    "             JOIN articoli a ON a.codice_articolo = c.codice_articolo"                                          \
    "            WHERE l.livello_legame = 0 ORDER BY l.id_ppp, l.codice_commessa)"                                   \
    " SELECT s.*, floor(sum(s.tempo_attivita) OVER w) || ' ore ' ||"                                                 \
    " round((sum(s.tempo_attivita) OVER w - floor(sum(s.tempo_attivita) OVER w)) * 60) || ' minuti'"                 \
    " AS totale_lavoro_previsto FROM (SELECT DISTINCT ON (dm.valore, c.codice_articolo, b.codice_bolla_lavoro)"      \
    "   c.codice_commessa, c.codice_articolo, c.revisione_articolo, a.descrizione_articolo, a.codice_unita_misura,"  \
    "   b.codice_attivita, b.fase, axc.descrizione_fase, att.istruzioni_attivita,"                                   \
    "   axc.istruzioni_attivita_x_distinta, b.codice_bolla_lavoro, b.data_inizio_prevista, b.data_fine_prevista,"    \
    "   b.codice_risorsa_tecnologica_associata AS codice_risorsa_tecnologica, cr.codice_classe_risorsa,"             \
    "   cr.descrizione_classe_risorsa, c.quantita_totale,"                                                           \
    "   axc.quantita * c.quantita_totale / 60 AS tempo_attivita,"                                                    \
    "   p.codice_commessa_padre, p.codice_articolo_padre, p.quantita_totale_commessa_padre,"                         \
    "   p.codice_unita_misura_padre, p.descrizione_articolo_padre, dm.valore AS diametro, comm.id_ppp"               \
    "  FROM comm JOIN commesse c ON c.codice_commessa = comm.codice_commessa"                                        \
    "  JOIN bolle_di_lavoro b ON b.codice_commessa = c.codice_commessa"                                              \
    "  JOIN articoli a ON a.codice_articolo = c.codice_articolo"                                                     \
    "  LEFT JOIN attivita att ON att.codice_attivita = b.codice_attivita"                                            \
    "  LEFT JOIN attivita_x_commessa axc ON axc.codice_commessa = b.codice_commessa"                                 \
    "       AND axc.codice_attivita = b.codice_attivita AND axc.fase = b.fase"                                       \
    "  LEFT JOIN risorse_tecnologiche_x_classi rc ON rc.codice_risorsa_tecnologica = "                               \
    "b.codice_risorsa_tecnologica_associata"                                                                         \
    "  LEFT JOIN classi_risorse_tecnologiche cr ON cr.codice_classe_risorsa = rc.codice_classe_risorsa"              \
    "  LEFT JOIN attributi_x_articolo dm ON dm.codice_articolo = c.codice_articolo AND dm.codice_attributo = 'DIAM'" \
    "  LEFT JOIN padri p ON p.id_ppp = comm.id_ppp"                                                                  \
    "  WHERE (NOT :filtra OR c.codice_commessa = ANY(:commesse))"                                                    \
    "  ORDER BY dm.valore, c.codice_articolo, b.codice_bolla_lavoro, cr.codice_classe_risorsa) s WINDOW w AS "       \
    "(PARTITION BY s.codice_commessa)"

// The job orders of the order's plannings with a ticket on one of the classes.
QStringList commesseTaglio(Connection& db, const QVariant& idOrdine, const QStringList& classi, bool taglio) {
    // Comparing :taglio with EXISTS lets one query serve both selections and puts a job order in
    // exactly one of them. A job order with a single ticket on one of the classes goes to the
    // cutting side as a whole, with its other tickets. With no classes, the cutting side is empty.
    RowSet rs = db.query(
        "WITH comm AS (SELECT DISTINCT l.codice_commessa FROM legami_pianificazione l"
        "  WHERE coalesce(l.codice_commessa, '') <> '' AND l.id_ppp IN (SELECT id_ppp FROM legami_pianificazione"
        "        WHERE id_ordine_interno = :id AND id_ppp IS NOT NULL))"
        " SELECT codice_commessa FROM comm c WHERE :taglio = EXISTS (SELECT 1 FROM bolle_di_lavoro b"
        "   JOIN risorse_tecnologiche_x_classi rc ON rc.codice_risorsa_tecnologica = "
        "b.codice_risorsa_tecnologica_associata"
        "  WHERE b.codice_commessa = c.codice_commessa AND rc.codice_classe_risorsa = ANY(:classi))"
        " ORDER BY codice_commessa",
        {{"id", idOrdine}, {"classi", classi}, {"taglio", taglio}});
    QStringList out;
    for (int i = 0; i < rs.rowCount(); ++i) out << rs.at(i, "codice_commessa").asString();
    return out;
}

}  // namespace

RowSet listaStaccati(Connection& db, const QVariant& idOrdine) {
    // With :filtra false the empty list is ignored and all job orders are listed. A ticket whose
    // resource has several classes keeps the lowest class code, so its time enters the job order
    // total once. For example, quantity 30 for 5 pieces gives 30 * 5 / 60 = 2.5, shown as "2 ore
    // 30 minuti".
    return db.query(ORDINI_INTERNI_SQL_STACCATI " ORDER BY diametro, codice_articolo, codice_bolla_lavoro",
                    {{"id", idOrdine}, {"filtra", false}, {"commesse", QStringList()}});
}

// The tickets are read first. Their codes then limit the materials and the hours per class, and
// their parent job orders limit the parents, so the data sets describe the same selection.
DatiStampaStaccati datiStampaRaggruppata(Connection& db, const QVariant& idOrdine, SelezioneStaccati s,
                              const QStringList& classi) {
    DatiStampaStaccati d;
    d.titolo = titoloSelezione(s);
    const QStringList commesse = commesseTaglio(db, idOrdine, classi, s == SelezioneStaccati::Taglio);
    // :filtra must be true here: if no job order fits the selection, the empty list then gives an
    // empty print instead of all the tickets.
    const Params p{{"id", idOrdine}, {"filtra", true}, {"commesse", commesse}};
    // PostgreSQL sorts nulls last in ascending order, so tickets without a diameter close the
    // list.
    d.staccati = db.query(ORDINI_INTERNI_SQL_STACCATI " ORDER BY diametro, id_ppp, codice_commessa DESC, fase", p);
    QStringList bolle;
    for (int i = 0; i < d.staccati.rowCount(); ++i) bolle << d.staccati.at(i, "codice_bolla_lavoro").asString();
    // Materials are matched on job order and phase, so they appear under the ticket of the phase
    // that uses them. The need is the unit quantity times the job order quantity: 2 per piece for
    // 50 pieces gives 100.
    d.articoli = db.query(
        "SELECT b.codice_bolla_lavoro, x.codice_articolo, a.descrizione_articolo, x.revisione_articolo, x.quantita,"
        " a.codice_unita_misura, c.quantita_totale, x.quantita * c.quantita_totale AS quantita_necessaria"
        " FROM articoli_x_commessa x JOIN articoli a ON a.codice_articolo = x.codice_articolo"
        " JOIN bolle_di_lavoro b ON b.codice_commessa = x.codice_commessa AND b.fase = x.fase"
        " JOIN commesse c ON c.codice_commessa = x.codice_commessa"
        " WHERE b.codice_bolla_lavoro = ANY(:bolle) ORDER BY b.codice_bolla_lavoro, x.codice_articolo",
        {{"bolle", bolle}});
    d.ordine = leggiTestata(db, idOrdine);
    // Tickets of the same planning repeat the same parent code. The ANY test and DISTINCT reduce
    // these to one line per parent job order.
    d.padri = db.query(
        "SELECT DISTINCT c.codice_commessa, c.codice_articolo AS codice_articolo_padre, a.descrizione_articolo,"
        " a.codice_unita_misura, c.quantita_totale FROM commesse c JOIN articoli a USING (codice_articolo)"
        " WHERE c.codice_commessa = ANY(:padri) ORDER BY c.codice_commessa",
        {{"padri", [&] {
              QStringList padri;
              for (int i = 0; i < d.staccati.rowCount(); ++i)
                  padri << d.staccati.at(i, "codice_commessa_padre").asString();
              return padri;
          }()}});
    // The LATERAL subquery picks one class per resource, the lowest code, so a ticket's hours are
    // not added twice when its resource belongs to two classes. The left joins keep tickets
    // without a resource class, summed in a line with an empty class.
    d.classi = db.query(
        "SELECT cr.codice_classe_risorsa, cr.descrizione_classe_risorsa,"
        " sum(axc.quantita * c.quantita_totale / 60) AS ore"
        " FROM bolle_di_lavoro b JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        " LEFT JOIN attivita_x_commessa axc ON axc.codice_commessa = b.codice_commessa"
        "      AND axc.codice_attivita = b.codice_attivita AND axc.fase = b.fase"
        " LEFT JOIN LATERAL (SELECT rc.codice_classe_risorsa FROM risorse_tecnologiche_x_classi rc"
        "      WHERE rc.codice_risorsa_tecnologica = b.codice_risorsa_tecnologica_associata"
        "      ORDER BY rc.codice_classe_risorsa LIMIT 1) k ON true"
        " LEFT JOIN classi_risorse_tecnologiche cr ON cr.codice_classe_risorsa = k.codice_classe_risorsa"
        " WHERE b.codice_bolla_lavoro = ANY(:bolle)"
        " GROUP BY cr.codice_classe_risorsa, cr.descrizione_classe_risorsa ORDER BY cr.codice_classe_risorsa",
        {{"bolle", bolle}});
    return d;
}

}  // namespace ordiniInterni
#undef ORDINI_INTERNI_SQL_STACCATI
