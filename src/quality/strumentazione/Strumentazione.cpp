/*
 * Reads, plans and stores measuring instruments together with their periodic controls. An
 * instrument and its controls are edited as two row sets, and salva writes both in one
 * transaction: it locks the instrument against the version the copy was read with, writes it,
 * plans the next control if one is due, writes the controls and reads the new version. The row
 * sets are marked as stored only after the commit, so a failed save can be tried again.
 */
#include "quality/strumentazione/Strumentazione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"

namespace strumentazione {

// xmin is the transaction that last wrote a row in PostgreSQL. The version joins the instrument's
// xmin with a hash of each control's date and xmin, so adding, changing or deleting a control
// makes a copy stale even though the instrument's own row is untouched. The ORDER BY keeps the
// hash stable, and coalesce keeps the whole version from turning null when there are no controls.
const TipoDocumento TipoStrumento({
    .nome = QStringLiteral("Strumento di misura"),
    .tabella = "qualita_gestione_strumenti_di_misura",
    .chiave = {"codice_strumento"},
    .versione = "CAST(d.xmin AS text) || ':' || coalesce((SELECT md5(string_agg(CAST(c.data AS text) || '.'"
                " || CAST(c.xmin AS text), ',' ORDER BY c.data)) FROM qualita_gestione_strumenti_di_misura_controlli c"
                " WHERE c.codice_strumento = d.codice_strumento), '')",
});

QString didascalia(const QString& codice, const QString& descrizione) {
    return QStringLiteral("Strumento: ") + codice + QStringLiteral(" ") + descrizione;
}

// The conditions use the columns registroStrumenti exposes, effettuato and data included, and work
// only on that source. Overdue means before today: a control due today is not listed yet. An
// instrument with no open control has nulls there and drops out of that choice.
const QList<Tipologia>& tipologie() {
    static const QList<Tipologia> t = {
        {QStringLiteral("Tutti gli Strumenti"), FrammentoSql("(0=0)")},
        {QStringLiteral("Con Controllo Scaduto"), FrammentoSql("(effettuato = FALSE AND data < CURRENT_DATE)")},
        {QStringLiteral("Soggetti a Controllo"), FrammentoSql("(non_soggetto_a_controllo = FALSE)")},
        {QStringLiteral("Non Soggetti a Controllo"), FrammentoSql("(non_soggetto_a_controllo = TRUE)")}};
    return t;
}

DefinizioneRegistro registroStrumenti() {
    DefinizioneRegistro d;
    // The test on effettuato belongs in the join: in a WHERE it would drop the instruments with no
    // open control. An instrument with two open controls shows up as two rows. The date is cast so
    // that the overdue test compares whole days, not times.
    d.tabella = FrammentoSql(
        "(SELECT s.*, c.effettuato, CAST(c.data AS date) AS data"
        "   FROM qualita_gestione_strumenti_di_misura s"
        "   LEFT JOIN qualita_gestione_strumenti_di_misura_controlli c"
        "     ON c.codice_strumento = s.codice_strumento AND c.effettuato = FALSE) AS registro_strumenti");
    d.ordinamento = FrammentoSql("codice_strumento, data");
    d.colonne = {{"codice_strumento", "Codice", true, true, 90},
                 {"descrizione_strumento", "Descrizione", false, true, 180},
                 {"tipo_strumento", "Tipo", false, true, 90}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione", "codice_strumento,descrizione_strumento"),
                DefinizioneRegistro::filtro("Codice", "codice_strumento"),
                DefinizioneRegistro::filtro("Decrizione", "descrizione_strumento"),
                DefinizioneRegistro::filtro("Tipo", "tipo_strumento")};
    return d;
}

RowSet leggiStrumento(Connection& db, const QString& codice) {
    // The null versione column reserves a place in the row set for the version, which salva later
    // reads from the copy and refreshes.
    return TipoStrumento.leggiConVersione(
        db, QVariant(codice),
        "SELECT codice_strumento, descrizione_strumento, tipo_strumento, costruttore, serial_number,"
        "       part_number, frequenza_controllo, ente_preposto_al_controllo,"
        "       non_soggetto_a_controllo, dismesso, scala_valori, sensibilita, anno_costruzione,"
        "       anno_messa_in_esercizio, fornitore, locazione, procedura_operativa, note_strumento,"
        "       CAST(NULL AS text) AS versione"
        "  FROM qualita_gestione_strumenti_di_misura WHERE codice_strumento = :id");
}

RowSet leggiControlli(Connection& db, const QString& codice) {
    return db.query("SELECT codice_strumento, data, effettuato, riferimento_certificato, esito, note"
                    "  FROM qualita_gestione_strumenti_di_misura_controlli WHERE codice_strumento = :codice"
                    " ORDER BY data",
                    {{"codice", codice}});
}

// A frequency of 0 makes PianificaControllo plan nothing until the user enters a number of months.
void nuovoStrumento(RowSet& strumento) {
    const int r = strumento.appendRow();
    strumento.setValue(r, "non_soggetto_a_controllo", false);
    strumento.setValue(r, "dismesso", false);
    strumento.setValue(r, "frequenza_controllo", 0);
}

// Time and time zone are kept. From 31 January 2025 one month gives 28 February, and one more
// month from there gives 28 March: the day does not go back to 31.
QDateTime prossimoControllo(const QDateTime& base, int mesi) {
    // QDate::addMonths keeps the day inside the target month.
    return QDateTime(base.date().addMonths(mesi), base.time(), base.timeZone());
}

// Adds at most one open control and returns whether it did; the new row is always the last, which
// salva relies on to find it. With a latest control done on 10 March and 6 months, the next falls
// on 10 September.
bool PianificaControllo(RowSet& controlli, const QString& codice, int mesi, const QDateTime& adesso) {
    if (mesi <= 0) return false;
    int ultimo = -1;
    // Looks for the latest date over all rows instead of taking the last one, since rows added or
    // edited in the copy need not be in date order.
    for (int i = 0; i < controlli.rowCount(); ++i) {
        const QDateTime d = controlli.at(i, "data").asDateTime();
        if (ultimo < 0 || d > controlli.at(ultimo, "data").asDateTime()) ultimo = i;
    }
    QDateTime base = adesso;
    if (ultimo >= 0) {
        // A latest control still to be done is already the planned one, so saving again adds
        // nothing. With no controls at all the count starts from `adesso`.
        if (!controlli.at(ultimo, "effettuato").asBoolean()) return false;
        base = controlli.at(ultimo, "data").asDateTime();
    }
    const int r = controlli.appendRow();
    controlli.setValue(r, "codice_strumento", codice);
    controlli.setValue(r, "data", prossimoControllo(base, mesi));
    controlli.setValue(r, "effettuato", false);
    return true;
}

// The WHERE uses the code as it was read, so an instrument whose code was edited is still found
// and renamed.
UpdateSql sqlStrumento() {
    return {"INSERT INTO qualita_gestione_strumenti_di_misura (codice_strumento, descrizione_strumento, tipo_strumento,"
            " costruttore, serial_number, part_number, frequenza_controllo, ente_preposto_al_controllo,"
            " non_soggetto_a_controllo, dismesso, scala_valori, sensibilita, anno_costruzione, anno_messa_in_esercizio,"
            " fornitore, locazione, procedura_operativa, note_strumento)"
            " VALUES (:codice_strumento, :descrizione_strumento, :tipo_strumento, :costruttore, :serial_number,"
            " :part_number, :frequenza_controllo, :ente_preposto_al_controllo, :non_soggetto_a_controllo, :dismesso,"
            " :scala_valori, :sensibilita, :anno_costruzione, :anno_messa_in_esercizio, :fornitore, :locazione,"
            " :procedura_operativa, :note_strumento)",
            "UPDATE qualita_gestione_strumenti_di_misura SET codice_strumento = :codice_strumento,"
            " descrizione_strumento = :descrizione_strumento, tipo_strumento = :tipo_strumento,"
            " costruttore = :costruttore, serial_number = :serial_number, part_number = :part_number,"
            " frequenza_controllo = :frequenza_controllo, ente_preposto_al_controllo = :ente_preposto_al_controllo,"
            " non_soggetto_a_controllo = :non_soggetto_a_controllo, dismesso = :dismesso,"
            " scala_valori = :scala_valori, sensibilita = :sensibilita, anno_costruzione = :anno_costruzione,"
            " anno_messa_in_esercizio = :anno_messa_in_esercizio, fornitore = :fornitore, locazione = :locazione,"
            " procedura_operativa = :procedura_operativa, note_strumento = :note_strumento"
            " WHERE codice_strumento = :OLD_codice_strumento",
            "DELETE FROM qualita_gestione_strumenti_di_misura WHERE codice_strumento = :OLD_codice_strumento"};
}

// A null effettuato is stored as false, because the registry's join and the overdue choice test
// for FALSE and would miss a null. The old date in the WHERE lets a control be moved to another
// day.
UpdateSql sqlControlli() {
    // Controls are found under the instrument's code of this save: a renamed
    // instrument has carried its controls along by then.
    return {"INSERT INTO qualita_gestione_strumenti_di_misura_controlli (codice_strumento, data, effettuato,"
            " riferimento_certificato, esito, note)"
            " VALUES (:codice_strumento, :data, COALESCE(:effettuato, false), :riferimento_certificato, :esito, :note)",
            "UPDATE qualita_gestione_strumenti_di_misura_controlli SET data = :data,"
            " effettuato = COALESCE(:effettuato, false), riferimento_certificato = :riferimento_certificato,"
            " esito = :esito, note = :note"
            " WHERE codice_strumento = :codice_strumento AND data = :OLD_data",
            "DELETE FROM qualita_gestione_strumenti_di_misura_controlli"
            " WHERE codice_strumento = :codice_strumento AND data = :OLD_data"};
}

void salva(Connection& db, RowSet& strumento, RowSet& controlli, const QDateTime& adesso) {
    if (strumento.isEmpty()) return;
    const QVariant codice = strumento.value(0, "codice_strumento");
    // Changed controls must carry the instrument's present code, which sqlControlli both inserts
    // and searches by. This covers a code typed or edited after the controls were entered.
    for (int i = 0; i < controlli.rowCount(); ++i)
        if (controlli.stato(i) != RowSet::Stato::Invariata && !valori::uguali(controlli.value(i, "codice_strumento"), codice))
            controlli.setValue(i, "codice_strumento", codice);
    int pianificato = -1;
    QVariant versione;
    try {
        UnitOfWork uow(db);
        // The next control is planned from the controls the copy holds: a
        // stale copy would plan one another station already planned.
        if (strumento.stato(0) != RowSet::Stato::Inserita)
            TipoStrumento.bloccaPerSalvare(db, strumento.oldValue(0, "codice_strumento"),
                                           TipoDocumento::versioneDellaCopia(strumento));
        // The instrument goes first, so that a new or renamed code is in place when the controls
        // are written under it.
        strumento.applyUpdates(db, sqlStrumento());
        // Planned before the controls are written, so that the new row is stored in the same
        // transaction.
        if (PianificaControllo(controlli, Campo(codice).asString(),
                               Campo(strumento.value(0, "frequenza_controllo")).asInteger(), adesso))
            pianificato = controlli.rowCount() - 1;
        controlli.applyUpdates(db, sqlControlli());
        // Read after both writes, which change xmin, and before the commit, so that it describes
        // this save and not a later one from another station.
        versione = TipoStrumento.leggiVersione(db, codice);
        uow.commit();
    } catch (...) {
        // The planned row was never stored. Left in the copy it would look like an open control
        // the user had entered.
        if (pianificato >= 0) controlli.deleteRow(pianificato);
        throw;
    }
    // Set before commitUpdates, so that the refreshed version does not leave the row marked as
    // changed.
    if (strumento.indexOf("versione") >= 0) strumento.setValue(0, "versione", versione);
    strumento.commitUpdates();
    controlli.commitUpdates();
}

void elimina(UnitOfWork& uow, const RowSet& strumento) {
    if (strumento.isEmpty() || strumento.stato(0) == RowSet::Stato::Inserita) return;
    // The old value is the code in the database; the one in the copy may have been edited without
    // saving.
    const QVariant codice = strumento.oldValue(0, "codice_strumento");
    TipoStrumento.bloccaPerEliminare(uow.db(), codice, TipoDocumento::versioneDellaCopia(strumento));
    uow.db().exec("DELETE FROM qualita_gestione_strumenti_di_misura WHERE codice_strumento = :codice",
                  {{"codice", codice}});
}

void elimina(Connection& db, RowSet& strumento) {
    // The same test as in the overload, needed here as well: that one returns silently, and the
    // lines below would then remove a row that was never stored or does not exist.
    if (strumento.isEmpty() || strumento.stato(0) == RowSet::Stato::Inserita) return;
    UnitOfWork uow(db);
    elimina(uow, strumento);
    uow.commit();
    // The copy loses its row only after the commit, so a refused or failed deletion leaves it on
    // screen as it was.
    strumento.deleteRow(0);
    strumento.commitUpdates();
}

}  // namespace strumentazione
