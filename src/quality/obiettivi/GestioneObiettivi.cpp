/*
 * Moves strategic objectives and their activities between the database and the row sets a form
 * edits, and supplies the registry's definition, the print's rows and the list of years. An
 * objective is read together with a version string; salva and elimina hand that string back to
 * TipoObiettivo, which locks the stored row before anything is written. salva opens its own unit
 * of work, while elimina works inside the caller's. Row sets keep their pending changes until
 * salva confirms them after its commit.
 */
#include "quality/obiettivi/GestioneObiettivi.h"
#include "core/ListaLookup.h"
#include "db/Connection.h"
#include "db/Errors.h"

namespace gestioneObiettivi {

// The version joins the objective row's xmin to a digest of its activities' ids and xmins, so
// adding, changing or removing an activity alters it too. With the objective at xmin 500 and
// activities 1 and 2 at 501 and 502 it is "500:" followed by md5("1.501,2.502"). The ORDER BY
// keeps the digest stable between reads. Without activities string_agg yields NULL, and coalesce
// turns that into an empty tail; otherwise the whole version would be NULL. The alias d must name
// the objective's row in the query that embeds this text.
const TipoDocumento TipoObiettivo({
    .nome = QStringLiteral("Obiettivo strategico"),
    .tabella = "qualita_obiettivi_strategici",
    .chiave = {"codice_obiettivo"},
    .versione = "CAST(d.xmin AS text) || ':' || coalesce((SELECT md5(string_agg(CAST(a.id_attivita AS text) || '.'"
                " || CAST(a.xmin AS text), ',' ORDER BY a.id_attivita)) FROM qualita_obiettivi_strategici_attivita a"
                " WHERE a.codice_obiettivo = d.codice_obiettivo), '')",
});

DefinizioneRegistro registroObiettivi() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("codice_obiettivo, descrizione_obiettivo, anno, obiettivo, codice_processo");
    d.tabella = FrammentoSql("qualita_obiettivi_strategici");
    d.ordinamento = FrammentoSql("codice_obiettivo ASC");
    d.colonne = {{"codice_obiettivo", "Obiettivo", true, true, 90},
                 {"descrizione_obiettivo", "Descrizione", false, true, 180},
                 {"anno", "Anno", false, true, 50},
                 {"codice_processo", "Processo", false, true, 70},
                 {"obiettivo", "obiettivo", false, false, -1}};
    d.filtri = {
        DefinizioneRegistro::filtro("Codice o Descrizione Obiettivo", "codice_obiettivo,descrizione_obiettivo"),
        DefinizioneRegistro::filtro("Codice Obiettivo", "codice_obiettivo"),
        DefinizioneRegistro::filtro("Descrizione Obiettivo", "descrizione_obiettivo"),
        DefinizioneRegistro::filtro("Anno", "anno"), DefinizioneRegistro::filtro("Processo", "codice_processo")};
    return d;
}

// The NULL cast to text gives the row set a "versione" column of the right type; salva later looks
// for that column to store the new version.
RowSet leggiObiettivo(Connection& db, const QString& codice) {
    return TipoObiettivo.leggiConVersione(db, QVariant(codice),
                                          "SELECT codice_obiettivo, descrizione_obiettivo, anno, obiettivo,"
                                          "       codice_processo, CAST(NULL AS text) AS versione"
                                          "  FROM qualita_obiettivi_strategici WHERE codice_obiettivo = :id");
}

RowSet leggiAttivita(Connection& db, const QString& codice) {
    return db.query("SELECT codice_obiettivo, id_attivita, attivita_pianificata_per_obiettivo, descrizione_attivita,"
                    "       incaricato, periodo, indicatore_di_costo, indicatore_di_raggiungimento"
                    "  FROM qualita_obiettivi_strategici_attivita WHERE codice_obiettivo = :codice"
                    " ORDER BY id_attivita",
                    {{"codice", codice}});
}

void nuovoObiettivo(RowSet& obiettivo) { obiettivo.appendRow(); }

// The WHERE clauses use the OLD_ code because the code itself can be edited: renaming OB1 to OB2
// looks for OB1 and writes OB2. NULLIF keeps an empty process code out of the column. The last
// statement reads the row's other columns with FOR UPDATE, which holds the row until the
// transaction ends.
UpdateSql sqlObiettivo() {
    return {"INSERT INTO qualita_obiettivi_strategici (codice_obiettivo, descrizione_obiettivo, anno, obiettivo,"
            " codice_processo)"
            " VALUES (:codice_obiettivo, :descrizione_obiettivo, :anno, :obiettivo, NULLIF(:codice_processo, ''))",
            "UPDATE qualita_obiettivi_strategici SET codice_obiettivo = :codice_obiettivo,"
            " descrizione_obiettivo = :descrizione_obiettivo, anno = :anno, obiettivo = :obiettivo,"
            " codice_processo = NULLIF(:codice_processo, '')"
            " WHERE codice_obiettivo = :OLD_codice_obiettivo",
            "DELETE FROM qualita_obiettivi_strategici WHERE codice_obiettivo = :OLD_codice_obiettivo",
            false,
            "SELECT descrizione_obiettivo, anno, obiettivo, codice_processo FROM qualita_obiettivi_strategici"
            " WHERE codice_obiettivo = :OLD_codice_obiettivo FOR UPDATE"};
}

// The id can be edited in the grid, so rows are found by OLD_id_attivita: changing 3 to 5 updates
// the row stored as 3. The code is matched by its current value, which makes these statements
// depend on sqlObiettivo having run first and on salva having aligned the code in the changed
// rows.
UpdateSql sqlAttivita() {
    // Found under the objective's code of this save: a renamed objective has
    // carried its activities along by then.
    return {"INSERT INTO qualita_obiettivi_strategici_attivita (codice_obiettivo, id_attivita,"
            " attivita_pianificata_per_obiettivo, descrizione_attivita, incaricato, periodo, indicatore_di_costo,"
            " indicatore_di_raggiungimento)"
            " VALUES (:codice_obiettivo, :id_attivita, :attivita_pianificata_per_obiettivo, :descrizione_attivita,"
            " :incaricato, :periodo, :indicatore_di_costo, :indicatore_di_raggiungimento)",
            "UPDATE qualita_obiettivi_strategici_attivita SET id_attivita = :id_attivita,"
            " attivita_pianificata_per_obiettivo = :attivita_pianificata_per_obiettivo,"
            " descrizione_attivita = :descrizione_attivita, incaricato = :incaricato, periodo = :periodo,"
            " indicatore_di_costo = :indicatore_di_costo, indicatore_di_raggiungimento = :indicatore_di_raggiungimento"
            " WHERE codice_obiettivo = :codice_obiettivo AND id_attivita = :OLD_id_attivita",
            "DELETE FROM qualita_obiettivi_strategici_attivita"
            " WHERE codice_obiettivo = :codice_obiettivo AND id_attivita = :OLD_id_attivita",
            false,
            "SELECT attivita_pianificata_per_obiettivo, descrizione_attivita, incaricato, periodo,"
            " indicatore_di_costo, indicatore_di_raggiungimento FROM qualita_obiettivi_strategici_attivita"
            " WHERE codice_obiettivo = :codice_obiettivo AND id_attivita = :OLD_id_attivita FOR UPDATE"};
}

void salva(Connection& db, RowSet& obiettivo, RowSet& attivita) {
    if (obiettivo.isEmpty()) return;
    // Catches a process code made only of blanks, which the SQL's NULLIF would let through because
    // it matches nothing but an empty string. A value already NULL is left alone.
    if (Campo(obiettivo.value(0, "codice_processo")).asString().trimmed().isEmpty() &&
        !obiettivo.value(0, "codice_processo").isNull())
        obiettivo.setValue(0, "codice_processo", QVariant());
    // Changed activities must carry the code being saved, since sqlAttivita both inserts and
    // searches by it. If OB1 becomes OB2, an edited activity still holding OB1 would no longer
    // find its stored row. Unchanged rows are skipped, as they have nothing to write.
    const QString codice = Campo(obiettivo.value(0, "codice_obiettivo")).asString();
    for (int i = 0; i < attivita.rowCount(); ++i)
        if (attivita.stato(i) != RowSet::Stato::Invariata && attivita.at(i, "codice_obiettivo").asString() != codice)
            attivita.setValue(i, "codice_obiettivo", codice);
    QVariant versione;
    {
        UnitOfWork uow(db);
        // A new objective has no stored row to lock. An existing one is locked under its old code,
        // because a rename reaches the table only with applyUpdates below.
        if (obiettivo.stato(0) != RowSet::Stato::Inserita)
            TipoObiettivo.bloccaPerSalvare(db, obiettivo.oldValue(0, "codice_obiettivo"),
                                           TipoDocumento::versioneDellaCopia(obiettivo));
        // The objective goes first, so that new activities find their parent and a rename is in
        // place before the activities are searched under the new code.
        obiettivo.applyUpdates(db, sqlObiettivo());
        attivita.applyUpdates(db, sqlAttivita());
        // Read after both updates, because each of them changes an xmin the version is built from,
        // and before the commit, while the row is still held. The new code is used since the row
        // may just have been renamed.
        versione = TipoObiettivo.leggiVersione(db, QVariant(codice));
        uow.commit();
    }
    // Reached only once the commit has succeeded: an exception in the block above leaves both row
    // sets with their pending changes, so the user can try again. The version is set before
    // commitUpdates so that it is confirmed with the other values.
    if (obiettivo.indexOf("versione") >= 0) obiettivo.setValue(0, "versione", versione);
    obiettivo.commitUpdates();
    attivita.commitUpdates();
}

// Does nothing for an empty row set or an objective not saved yet. The old code is used because
// the one on screen may have been edited without being stored. Nothing is committed here; that is
// left to the owner of the unit of work.
void elimina(UnitOfWork& uow, const RowSet& obiettivo) {
    if (obiettivo.isEmpty() || obiettivo.stato(0) == RowSet::Stato::Inserita) return;
    const QVariant codice = obiettivo.oldValue(0, "codice_obiettivo");
    TipoObiettivo.bloccaPerEliminare(uow.db(), codice, TipoDocumento::versioneDellaCopia(obiettivo));
    uow.db().exec("DELETE FROM qualita_obiettivi_strategici WHERE codice_obiettivo = :codice", {{"codice", codice}});
}

// Gives one row per activity, with the objective's columns repeated on each; the inner join leaves
// out an objective without activities. No year binds NULL, which makes the first condition true
// for every row, while 2024 keeps only objectives of 2024. The cast is needed because PostgreSQL
// can't infer the type of a parameter that is only tested for NULL.
RowSet leggiStampa(Connection& db, std::optional<int> anno) {
    return db.query("SELECT o.codice_obiettivo, o.descrizione_obiettivo, o.anno, o.obiettivo, o.codice_processo,"
                    "       a.id_attivita, a.attivita_pianificata_per_obiettivo, a.descrizione_attivita, a.incaricato,"
                    "       a.periodo, a.indicatore_di_costo, a.indicatore_di_raggiungimento"
                    "  FROM qualita_obiettivi_strategici_attivita a"
                    "  JOIN qualita_obiettivi_strategici o ON o.codice_obiettivo = a.codice_obiettivo"
                    " WHERE CAST(:anno AS integer) IS NULL OR o.anno = :anno"
                    " ORDER BY o.codice_obiettivo, a.id_attivita",
                    {{"anno", anno ? QVariant(*anno) : QVariant()}});
}

// Objectives without a year add nothing to the list, which runs in ascending order and is empty
// when no objective has a year.
QList<int> anni(Connection& db) {
    const RowSet rs = db.query("SELECT DISTINCT anno FROM qualita_obiettivi_strategici WHERE anno IS NOT NULL"
                               " ORDER BY anno");
    QList<int> l;
    for (int i = 0; i < rs.rowCount(); ++i) l << rs.at(i, "anno").asInteger();
    return l;
}

std::shared_ptr<ListaLookup> listaProcessi(Connection& db) {
    return ListaLookup::crea(db,
                             "SELECT codice_processo, descrizione_processo FROM qualita_processi_aziendali"
                             " ORDER BY codice_processo",
                             "codice_processo", "descrizione_processo");
}

}  // namespace gestioneObiettivi
