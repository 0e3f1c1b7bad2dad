/*
 * Loads, edits, checks and saves a group of suspension causes, and supplies the registry
 * definitions and lists built on the same two tables. A DatiGruppoSospensioni holds the group row
 * and its causes: carica or nuovo fills it, the caller edits it, and salva validates it and writes
 * both tables in one unit of work. The group id in the first row of gruppo is the master value,
 * copied onto the causes again at save. Barcodes are derived from the cause code, and the write
 * statements here do not store them.
 */
#include "risorse/sospensioni/Sospensioni.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"

namespace sospensioni {

namespace {

// Text made only of spaces counts as empty, so it cannot pass as a code or description in valida.
bool sospensioniVuoto(const QVariant& v) { return valori::nullo(v) || Campo(v).asString().trimmed().isEmpty(); }

// Only a value that differs touches the row, so an untouched cause stays
// out of the save.
void sospensioniImposta(RowSet& righe, int riga, const QString& colonna, const QVariant& valore) {
    if (!valori::uguali(righe.value(riga, colonna), valore)) righe.setValue(riga, colonna, valore);
}

// Before the causes are written: the group's id on each, an empty area as NULL.
void sospensioniPreparaCause(DatiGruppoSospensioni& d) {
    // The id is read again here because it may have been typed or changed after the causes were
    // added: if the group goes from 5 to 7, each cause row gets 7. These edits stay in d even if
    // the save then fails.
    const QVariant id = idGruppo(d);
    for (int i = 0; i < d.cause.rowCount(); ++i) {
        sospensioniImposta(d.cause, i, "id_gruppo_sospensione", id);
        const QVariant area = d.cause.value(i, "codice_area");
        // Only a zero-length area becomes NULL; the test does not trim, so an area of spaces is
        // kept as it is.
        if (!valori::nullo(area) && Campo(area).asString().isEmpty()) d.cause.setValue(i, "codice_area", QVariant());
    }
}

}  // namespace

// Prefixes the cause code with SO, so code 12 gives SO12. A change here affects both
// aggiornaCodiciABarre and datasetCause.
QString codiceABarre(const QVariant& codice) { return "SO" + Campo(codice).asString(); }

RowSet leggiGruppo(Connection& db, const QVariant& id) {
    return db.query("SELECT id_gruppo_sospensione, nome_gruppo, per_commessa, colore_gruppo FROM gruppi_sospensioni"
                    " WHERE id_gruppo_sospensione = :id_gruppo_sospensione",
                    {{"id_gruppo_sospensione", id}});
}

RowSet leggiCause(Connection& db, const QVariant& id) {
    return db.query("SELECT * FROM sospensioni WHERE id_gruppo_sospensione=:id_gruppo_sospensione"
                    " ORDER BY codice_sospensione",
                    {{"id_gruppo_sospensione", id}});
}

void carica(Connection& db, DatiGruppoSospensioni& d, const QVariant& id) {
    d.gruppo = leggiGruppo(db, id);
    d.cause = leggiCause(db, id);
}

void nuovo(Connection& db, DatiGruppoSospensioni& d) {
    // Loading id 0 replaces whatever d held with the result of the same queries, which gives the
    // row sets their columns. Rows are not expected, since valida refuses to save a group numbered
    // 0.
    carica(db, d, 0);
    const int r = d.gruppo.appendRow();
    // The id is left unset, so valida rejects the new group until one is entered.
    d.gruppo.setValue(r, "per_commessa", false);
}

QVariant idGruppo(const DatiGruppoSospensioni& d) {
    // Returns a null QVariant when no group row is loaded, which valida treats like a missing id.
    return d.gruppo.rowCount() > 0 ? d.gruppo.value(0, "id_gruppo_sospensione") : QVariant();
}

int aggiungiCausa(DatiGruppoSospensioni& d) {
    const int r = d.cause.appendRow();
    // On a new group this id may still be null; sospensioniPreparaCause sets the final one at
    // save.
    d.cause.setValue(r, "id_gruppo_sospensione", idGruppo(d));
    // The flags start as false rather than unset, so a cause saved without touching them writes
    // definite values.
    for (const char* flag :
         {"sospendi_conteggio", "chiusura_automatica", "determina_efficienza", "assegnazione_multipostazione"})
        d.cause.setValue(r, flag, false);
    return r;
}

// Skips unchanged rows, because setting a barcode on them would touch them and bring them into the
// save.
void aggiornaCodiciABarre(RowSet& cause) {
    for (int i = 0; i < cause.rowCount(); ++i)
        if (cause.stato(i) != RowSet::Stato::Invariata)
            sospensioniImposta(cause, i, "codice_a_barre", codiceABarre(cause.value(i, "codice_sospensione")));
}

UpdateSql sqlGruppo() {
    // The WHERE clauses use the OLD_ key while SET writes the current one, so a group renumbered
    // from 5 to 7 is still found under 5. sqlCause follows the same pattern for
    // codice_sospensione.
    return {"INSERT INTO gruppi_sospensioni (id_gruppo_sospensione, nome_gruppo, per_commessa, colore_gruppo)"
            " VALUES (:id_gruppo_sospensione, :nome_gruppo, :per_commessa, :colore_gruppo)",
            "UPDATE gruppi_sospensioni SET id_gruppo_sospensione = :id_gruppo_sospensione,"
            " nome_gruppo = :nome_gruppo, per_commessa = :per_commessa, colore_gruppo = :colore_gruppo"
            " WHERE id_gruppo_sospensione = :OLD_id_gruppo_sospensione",
            "DELETE FROM gruppi_sospensioni WHERE id_gruppo_sospensione = :OLD_id_gruppo_sospensione"};
}

UpdateSql sqlCause() {
    return {"INSERT INTO sospensioni (codice_sospensione, descrizione_sospensione, id_gruppo_sospensione, codice_area,"
            " sospendi_conteggio, chiusura_automatica, determina_efficienza, assegnazione_multipostazione)"
            " VALUES (:codice_sospensione, :descrizione_sospensione, :id_gruppo_sospensione, :codice_area,"
            " :sospendi_conteggio, :chiusura_automatica, :determina_efficienza, :assegnazione_multipostazione)",
            "UPDATE sospensioni SET codice_sospensione = :codice_sospensione,"
            " descrizione_sospensione = :descrizione_sospensione, id_gruppo_sospensione = :id_gruppo_sospensione,"
            " codice_area = :codice_area, sospendi_conteggio = :sospendi_conteggio,"
            " chiusura_automatica = :chiusura_automatica, determina_efficienza = :determina_efficienza,"
            " assegnazione_multipostazione = :assegnazione_multipostazione"
            " WHERE codice_sospensione = :OLD_codice_sospensione",
            "DELETE FROM sospensioni WHERE codice_sospensione = :OLD_codice_sospensione"};
}

// Stops at the first bad row and throws with its position counted from 1, so index 2 is reported
// as 3. The causes are checked before the group id, so a row error hides a group error.
void valida(const DatiGruppoSospensioni& d) {
    for (int i = 0; i < d.cause.rowCount(); ++i)
        if (sospensioniVuoto(d.cause.value(i, "codice_sospensione")) ||
            sospensioniVuoto(d.cause.value(i, "descrizione_sospensione")))
            throw EKvaValidation(MessaggioRigaNonValida + QString::number(i + 1));
    const QVariant id = idGruppo(d);
    if (valori::nullo(id) || Campo(id).asInteger() == 0) throw EKvaValidation(MessaggioGruppoZero);
}

void salva(Connection& db, DatiGruppoSospensioni& d) {
    // Validation comes before any change to d or the database, so a rejected save leaves both as
    // they were.
    valida(d);
    sospensioniPreparaCause(d);
    UnitOfWork uow(db);
    // The group is written before its causes, so a cause inserted for a new group refers to a row
    // that already exists.
    d.gruppo.applyUpdates(db, sqlGruppo());
    d.cause.applyUpdates(db, sqlCause());
    uow.commit();
    // The row sets are told their changes are saved only after the database commit; an exception
    // earlier skips both calls.
    d.gruppo.commitUpdates();
    d.cause.commitUpdates();
}

void eliminaGruppo(Connection& db, const QVariant& id) {
    UnitOfWork uow(db);
    // Names only the group table; what happens to causes that still refer to the group is left to
    // the database's own rules.
    db.exec("DELETE FROM gruppi_sospensioni WHERE id_gruppo_sospensione = :id_gruppo_sospensione",
            {{"id_gruppo_sospensione", id}});
    uow.commit();
}

DefinizioneRegistro registroGruppi() {
    DefinizioneRegistro r;
    r.campi = FrammentoSql("id_gruppo_sospensione, nome_gruppo, per_commessa, colore_gruppo");
    r.tabella = FrammentoSql("gruppi_sospensioni");
    // Group 1 never appears in this registry, whatever filter is chosen. registroCause has no such
    // condition, so the causes of group 1 are listed there.
    r.condizioneFissa = FrammentoSql("id_gruppo_sospensione<>1");
    r.ordinamento = FrammentoSql("id_gruppo_sospensione");
    r.colonne = {{"id_gruppo_sospensione", "ID Gruppo", true, true, 90},
                 {"nome_gruppo", "Nome Gruppo", false, true, 150}};
    r.filtri = {DefinizioneRegistro::filtro("Codice o Nome Gruppo", "id_gruppo_sospensione,nome_gruppo"),
                DefinizioneRegistro::filtro("Codice Gruppo", "id_gruppo_sospensione"),
                DefinizioneRegistro::filtro("Nome Gruppo", "nome_gruppo")};
    return r;
}

DefinizioneRegistro registroCause() {
    DefinizioneRegistro r;
    r.campi = FrammentoSql("codice_sospensione,descrizione_sospensione,id_gruppo_sospensione, codice_area");
    r.tabella = FrammentoSql("sospensioni");
    r.ordinamento = FrammentoSql("codice_sospensione");
    r.colonne = {{"codice_sospensione", "Sospensione", true, true, 80},
                 {"descrizione_sospensione", "Descrizione", false, true, 150}};
    r.filtri = {DefinizioneRegistro::filtro("Codice o Nome Sospensione", "codice_sospensione,descrizione_sospensione"),
                DefinizioneRegistro::filtro("Codice Sospensione", "codice_sospensione"),
                DefinizioneRegistro::filtro("Nome Sospensione", "descrizione_sospensione")};
    return r;
}

RowSet leggiAree(Connection& db) { return db.query("SELECT * FROM aree ORDER BY codice_area"); }

RowSet datasetCause(const RowSet& cause) {
    // Works on a copy, so every row can get its barcode, changed or not, without marking the
    // caller's rows as modified.
    RowSet copia = cause;
    for (int i = 0; i < copia.rowCount(); ++i)
        sospensioniImposta(copia, i, "codice_a_barre", codiceABarre(copia.value(i, "codice_sospensione")));
    return copia;
}

RowSet leggiCausePerArea(Connection& db) {
    // The outer join keeps causes without an area, with the other area columns NULL. USING merges
    // the two codice_area columns into one, so ORDER BY can name it without a table.
    return db.query("SELECT * FROM sospensioni LEFT OUTER JOIN aree USING (codice_area)"
                    " ORDER BY codice_area,id_gruppo_sospensione,codice_sospensione");
}

}  // namespace sospensioni
