/*
 * Reads a check and its lots into memory, prepares new ones, validates them, writes them back, and
 * defines the two registries shown beside them. A check lives in two RowSets owned by the caller:
 * its single row, and its lot rows, tied by id_controllo_tecnico. A new check carries a
 * placeholder number from nuovoControllo until salva draws the real one and puts it in both sets.
 * The version read with the check travels in its row and goes back to TipoControlloTF when salva
 * or elimina locks the stored check.
 */
#include "quality/controlli_tf/ControlliTecniciFunzionali.h"
#include "core/Gestione.h"
#include "core/ListaLookup.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"

namespace controlliTF {

namespace {

const QString ctfChiave = QStringLiteral("id_controllo_tecnico");

// A text of blanks counts as missing too, so a code of three spaces fails validaLotti just as NULL
// does.
bool ctfVuoto(const QVariant& v) { return Campo(v).isNull() || Campo(v).asString().trimmed().isEmpty(); }

}  // namespace

// The version joins the check row's xmin, which PostgreSQL changes whenever the row is updated,
// with an md5 over the keys and xmin of its lots. A lot added, removed or updated thus changes the
// version even if the check's own row is untouched. With xmin 812 and no lots, string_agg gives
// NULL, coalesce turns it into '' and the version is "812:". The ORDER BY keeps the md5 stable:
// the same lots joined in another order would look like a change.
const TipoDocumento TipoControlloTF({
    .nome = QStringLiteral("Controllo tecnico funzionale"),
    .tabella = "controlli_tecnici",
    .chiave = {"id_controllo_tecnico"},
    .versione = "CAST(d.xmin AS text) || ':' || coalesce((SELECT md5(string_agg(a.codice_articolo || '.'"
                " || CAST(a.id_lotto_materiale AS text) || '.' || CAST(a.xmin AS text), ','"
                " ORDER BY a.codice_articolo, a.id_lotto_materiale)) FROM articoli_controllati a"
                " WHERE a.id_controllo_tecnico = d.id_controllo_tecnico), '')",
});

DefinizioneRegistro registroControlli() {
    DefinizioneRegistro d;
    // The derived table flattens the joins into plain column names, which the ordering, the
    // columns and the filters below use without a table alias. A name changed here must be changed
    // there as well.
    d.tabella = FrammentoSql(
        "(SELECT c.id_controllo_tecnico, c.data_controllo, a.codice_articolo, ar.descrizione_articolo,"
        "        a.id_lotto_materiale"
        "   FROM controlli_tecnici c"
        "   LEFT JOIN articoli_controllati a ON a.id_controllo_tecnico = c.id_controllo_tecnico"
        "   LEFT JOIN articoli ar ON ar.codice_articolo = a.codice_articolo) AS registro_ctf");
    d.ordinamento = FrammentoSql("id_controllo_tecnico DESC, codice_articolo, id_lotto_materiale");
    d.colonne = {{"id_controllo_tecnico", "Id Controllo", true, true, 80},
                 {"data_controllo", "Data", false, true, 80},
                 {"codice_articolo", "Codice Articolo", false, true, 110},
                 {"descrizione_articolo", "Descrizione Articolo", false, true, 180},
                 {"id_lotto_materiale", "Lotto N°", false, true, 70}};
    d.filtri = {DefinizioneRegistro::filtro("Controllo N°", "id_controllo_tecnico"),
                DefinizioneRegistro::filtro("Data Controllo", "data_controllo"),
                DefinizioneRegistro::filtro("Codice o Descrizione Articolo", "codice_articolo,descrizione_articolo"),
                DefinizioneRegistro::filtro("Lotto N°", "id_lotto_materiale")};
    return d;
}

DefinizioneRegistro registroGiacenze() {
    DefinizioneRegistro d;
    // Stock is not stored but summed from the movements: quantities of 10, 5 and -15 add up to 0
    // and HAVING drops the group. The revision is part of the grouping, so one lot held in two
    // revisions gives two lines. The inner JOIN restricts the warehouses to the flagged ones,
    // while the LEFT JOIN keeps stock whose article has no row in articoli.
    d.tabella = FrammentoSql(
        "(SELECT m.codice_magazzino, m.codice_articolo, ar.descrizione_articolo, m.revisione_articolo,"
        "        m.id_lotto_materiale, sum(m.quantita_movimento) AS giacenza"
        "   FROM movimenti_magazzino m"
        "   JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino AND g.magazzino_controllo_tecnico"
        "   LEFT JOIN articoli ar ON ar.codice_articolo = m.codice_articolo"
        "  GROUP BY m.codice_magazzino, m.codice_articolo, ar.descrizione_articolo, m.revisione_articolo,"
        "           m.id_lotto_materiale"
        " HAVING sum(m.quantita_movimento) > 0) AS giacenze_ctf");
    d.ordinamento = FrammentoSql("codice_articolo, id_lotto_materiale");
    d.colonne = {{"codice_articolo", "Codice Articolo", true, true, 110},
                 {"revisione_articolo", "Revisione Articolo", false, true, 60},
                 {"giacenza", "Giacenza", false, false, -1},
                 {"id_lotto_materiale", "Lotto n°", false, true, 70},
                 {"descrizione_articolo", "Descrizione", false, true, 160},
                 {"codice_magazzino", "Cod. Magazzino", false, true, 80}};
    d.filtri = {DefinizioneRegistro::filtro("Codice Magazzino", "codice_magazzino"),
                DefinizioneRegistro::filtro("Articolo o Descrizione", "codice_articolo,descrizione_articolo"),
                DefinizioneRegistro::filtro("Lotto Ingresso", "id_lotto_materiale")};
    return d;
}

RowSet leggiControllo(Connection& db, const QVariant& id) {
    // The query selects versione as a NULL cast to text, so that the row has a text column for the
    // version next to the stored ones.
    return TipoControlloTF.leggiConVersione(db, id,
                                            "SELECT id_controllo_tecnico, data_controllo, id_operatore, esito, note,"
                                            "       CAST(NULL AS text) AS versione"
                                            "  FROM controlli_tecnici WHERE id_controllo_tecnico = :id");
}

RowSet leggiLotti(Connection& db, const QVariant& id) {
    // The LEFT JOIN keeps a lot whose article has no row in articoli, with an empty description.
    // The description is only for display: sqlLotti does not write it.
    return db.query("SELECT a.id_controllo_tecnico, a.codice_articolo, ar.descrizione_articolo, a.revisione_articolo,"
                    "       a.id_lotto_materiale, a.quantita, a.magazzino_destinazione, a.esito_controllo,"
                    "       a.note_articolo, a.magazzino_provenienza"
                    "  FROM articoli_controllati a"
                    "  LEFT JOIN articoli ar ON ar.codice_articolo = a.codice_articolo"
                    " WHERE a.id_controllo_tecnico = :id"
                    " ORDER BY a.codice_articolo, a.id_lotto_materiale",
                    {{"id", id}});
}

void nuovoControllo(RowSet& controllo) {
    controllo.cancelUpdates();
    while (!controllo.isEmpty()) controllo.deleteRow(0);
    // Makes the empty set the new baseline. Without this commit the rows deleted above would
    // remain pending deletions, and the next save could delete the check that was shown before.
    controllo.commitUpdates();
    const int r = controllo.appendRow();
    // This value is what salva and elimina test with eProvvisoria to tell a new check from a
    // stored one.
    controllo.setValue(r, ctfChiave, gestione::ChiaveProvvisoria.toInt());
}

bool aggiungiLotti(RowSet& lotti, const RowSet& controllo, const PayloadRegistro& payload) {
    // All the conditions are tested before the first append, so a refused payload leaves the lots
    // as they were. Without a check row there would be no number to give them.
    if (payload.registro != RegistroGiacenze || payload.isEmpty() || controllo.isEmpty()) return false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        const int r = lotti.appendRow();
        // Copies the number the check has now: the real one for a stored check, or the
        // placeholder, which salva replaces after the commit.
        lotti.setValue(r, ctfChiave, controllo.value(0, ctfChiave));
        for (const char* campo : {"codice_articolo", "descrizione_articolo", "revisione_articolo", "id_lotto_materiale"})
            lotti.setValue(r, campo, payload.valore(i, campo));
        // The whole stock of the lot is proposed as the checked quantity: a stock row of 40 gives
        // quantita 40. The destination warehouse is left empty, so validaLotti refuses the row
        // until one is chosen.
        lotti.setValue(r, "quantita", payload.valore(i, "giacenza"));
        lotti.setValue(r, "magazzino_provenienza", payload.valore(i, "codice_magazzino"));
    }
    return true;
}

// Rows are taken in order and the first gap ends the validation: if row 0 lacks the destination
// and row 1 the article, the destination's message is raised. An empty set passes, so a check can
// be saved without lots.
void validaLotti(const RowSet& lotti) {
    for (int i = 0; i < lotti.rowCount(); ++i) {
        if (ctfVuoto(lotti.value(i, "codice_articolo"))) throw EKvaValidation(MsgArticolo);
        if (ctfVuoto(lotti.value(i, "id_lotto_materiale"))) throw EKvaValidation(MsgLotto);
        if (ctfVuoto(lotti.value(i, "magazzino_destinazione"))) throw EKvaValidation(MsgDestinazione);
    }
}

UpdateSql sqlControllo() {
    // The OLD_ parameters carry the key as it was read, so the WHERE finds the stored row. The
    // closing SELECT takes the columns that the update may change, and its FOR UPDATE holds the
    // row until the transaction ends.
    return {"INSERT INTO controlli_tecnici (id_controllo_tecnico, data_controllo, id_operatore, esito, note)"
            " VALUES (:id_controllo_tecnico, :data_controllo, :id_operatore, :esito, :note)",
            "UPDATE controlli_tecnici SET data_controllo = :data_controllo, id_operatore = :id_operatore,"
            " esito = :esito, note = :note WHERE id_controllo_tecnico = :OLD_id_controllo_tecnico",
            "DELETE FROM controlli_tecnici WHERE id_controllo_tecnico = :OLD_id_controllo_tecnico",
            false,
            "SELECT data_controllo, id_operatore, esito, note FROM controlli_tecnici"
            " WHERE id_controllo_tecnico = :OLD_id_controllo_tecnico FOR UPDATE"};
}

UpdateSql sqlLotti() {
    // A stored lot is found by check, article and lot together. The update covers quantity,
    // destination, outcome and notes; revision and source warehouse are written at the insert and
    // not touched afterwards.
    return {"INSERT INTO articoli_controllati (id_controllo_tecnico, codice_articolo, id_lotto_materiale,"
            " revisione_articolo, quantita, magazzino_provenienza, magazzino_destinazione, esito_controllo,"
            " note_articolo)"
            " VALUES (:id_controllo_tecnico, :codice_articolo, :id_lotto_materiale, :revisione_articolo, :quantita,"
            " :magazzino_provenienza, :magazzino_destinazione, :esito_controllo, :note_articolo)",
            "UPDATE articoli_controllati SET quantita = :quantita, magazzino_destinazione = :magazzino_destinazione,"
            " esito_controllo = :esito_controllo, note_articolo = :note_articolo"
            " WHERE id_controllo_tecnico = :OLD_id_controllo_tecnico AND codice_articolo = :OLD_codice_articolo"
            "   AND id_lotto_materiale = :OLD_id_lotto_materiale",
            "DELETE FROM articoli_controllati"
            " WHERE id_controllo_tecnico = :OLD_id_controllo_tecnico AND codice_articolo = :OLD_codice_articolo"
            "   AND id_lotto_materiale = :OLD_id_lotto_materiale",
            false,
            "SELECT quantita, magazzino_destinazione, esito_controllo, note_articolo FROM articoli_controllati"
            " WHERE id_controllo_tecnico = :OLD_id_controllo_tecnico AND codice_articolo = :OLD_codice_articolo"
            "   AND id_lotto_materiale = :OLD_id_lotto_materiale FOR UPDATE"};
}

int salva(Connection& db, RowSet& controllo, RowSet& lotti) {
    if (controllo.isEmpty()) return 0;
    // Runs before the unit of work opens, so a missing field stops the save before a number is
    // drawn or a row locked.
    validaLotti(lotti);
    const bool nuovo = gestione::eProvvisoria(controllo.value(0, ctfChiave));
    int id = Campo(controllo.value(0, ctfChiave)).asInteger();
    QVariant versione;
    {
        // If anything in this block throws, the commitUpdates calls below are not reached and the
        // edits are not confirmed in the two sets.
        UnitOfWork uow(db);
        if (nuovo) id = db.scalar<int>("SELECT CAST(get_next_id('id_controllotf',0) AS integer)");
        else
            TipoControlloTF.bloccaPerSalvare(db, controllo.oldValue(0, ctfChiave),
                                             TipoDocumento::versioneDellaCopia(controllo));
        // The real number goes into the statements of both sets through this map, while the rows
        // in memory still hold the placeholder. If the number drawn is 57, the check and its lots
        // are all inserted with 57.
        const QVariantMap sostituzioni = {{ctfChiave, id}};
        controllo.applyUpdates(db, sqlControllo(), sostituzioni);
        lotti.applyUpdates(db, sqlLotti(), sostituzioni);
        // Read after the writes, because they change the xmin values the version is made of, and
        // before the commit, because afterwards another user's save could already be included.
        versione = TipoControlloTF.leggiVersione(db, QVariant(id));
        uow.commit();
    }
    // With the new version in the row, a second save of the same copy is compared with what this
    // save wrote, not with the version of the first read.
    if (controllo.indexOf("versione") >= 0) controllo.setValue(0, "versione", versione);
    controllo.commitUpdates();
    lotti.commitUpdates();
    // Rows left as read keep their number; the new ones take the check's.
    for (int i = 0; i < lotti.rowCount(); ++i)
        if (gestione::eProvvisoria(lotti.value(i, ctfChiave))) lotti.setValue(i, ctfChiave, id);
    // The new number set above counts as an edit, so it is confirmed too. Otherwise the old value
    // would remain the placeholder, and a later update or delete by OLD_id_controllo_tecnico would
    // match no stored row.
    lotti.commitUpdates();
    if (gestione::eProvvisoria(controllo.value(0, ctfChiave))) {
        controllo.setValue(0, ctfChiave, id);
        controllo.commitUpdates();
    }
    return id;
}

void elimina(UnitOfWork& uow, const RowSet& controllo) {
    // A check still under the placeholder has no row in the database, so there is nothing to lock
    // or delete.
    if (controllo.isEmpty() || gestione::eProvvisoria(controllo.value(0, ctfChiave))) return;
    const QVariant id = controllo.oldValue(0, ctfChiave);
    TipoControlloTF.bloccaPerEliminare(uow.db(), id, TipoDocumento::versioneDellaCopia(controllo));
    // The commit is left to the caller, who can put other work in the same transaction.
    uow.db().exec("DELETE FROM controlli_tecnici WHERE id_controllo_tecnico = :id", {{"id", id}});
}


std::shared_ptr<ListaLookup> listaOperatori(Connection& db) {
    // In SQL, NULL joined with a text gives NULL, so without COALESCE an operator lacking a first
    // name would have no label at all. The trim removes the blank left over when one of the two is
    // missing.
    return ListaLookup::crea(db,
                             "SELECT id_operatore, trim(COALESCE(cognome_operatore, '') || ' ' ||"
                             " COALESCE(nome_operatore, '')) AS nominativo"
                             "  FROM operatori ORDER BY cognome_operatore, nome_operatore",
                             "id_operatore", "nominativo");
}

QVariant operatoreUtente(Connection& db, const QString& utente) {
    const RowSet r = db.query("SELECT id_operatore FROM utenti_software WHERE nome_utente = :utente",
                              {{"utente", utente}});
    // The result is null both when the user has no row and when the row has no operator linked.
    return r.isEmpty() ? QVariant() : r.value(0, "id_operatore");
}

std::shared_ptr<ListaLookup> listaMagazzini(Connection& db) {
    return ListaLookup::crea(db, "SELECT codice_magazzino, nome_magazzino FROM magazzini ORDER BY codice_magazzino",
                             "codice_magazzino", "nome_magazzino");
}


}  // namespace controlliTF
