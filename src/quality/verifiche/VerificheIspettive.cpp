/*
 * Reads, plans and stores internal audits and their check lists through RowSet caches and
 * parameterised SQL. The read functions fill a row set for a process and year, and pianifica and
 * nuovaVoce then change it in memory, using the number 0 to mean "not numbered yet". The save
 * turns those zeros into real numbers and writes audit and items together, so it relies on that
 * marker being set first. The check-list copy works directly on the tables, so a check list read
 * earlier shows copied rows only after another read.
 */
#include "quality/verifiche/VerificheIspettive.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"

namespace verificheIspettive {

namespace {

const QString vii0Verifica = QStringLiteral("id_verifica");
const QString vii0Item = QStringLiteral("id_item");

// NULL and blank text both count as empty, which lets salva treat an item without a number like
// one numbered 0.
bool vii0Vuoto(const QVariant& v) { return Campo(v).isNull() || Campo(v).asString().trimmed().isEmpty(); }

}  // namespace

QString domandaPianifica(const QString& processo) {
    return QStringLiteral("Pianificare la verifica del processo ") + processo + QStringLiteral(" nel mese Selezionato ?");
}

// The order is part of the contract: meseDiCampo takes the position as the month number. The names
// must also match the month columns read by leggiPianificazione.
const QStringList& campiMesi() {
    static const QStringList mesi = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                     "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
    return mesi;
}

// indexOf gives -1 for an unknown name, so adding 1 yields 0, while "marzo" at index 2 yields 3.
// Upper and lower case are treated alike.
int meseDiCampo(const QString& campo) { return int(campiMesi().indexOf(campo.toLower())) + 1; }

LimitiData limitiData(int anno, int mese) {
    const QDate primo(anno, mese, 1);
    // The last day is found by stepping to the next month and back one day, which handles month
    // lengths, leap years and December: for February 2024, 1 March less a day is 29 February. A
    // month outside 1 to 12 makes both limits invalid.
    return {primo, primo.addMonths(1).addDays(-1)};
}

QDate dentroLimiti(const QDate& data, const LimitiData& limiti) {
    // An invalid QDate sorts before valid ones, so clamping it would turn a missing date into the
    // first of the month. Invalid limits leave the date as it is.
    if (!data.isValid() || !limiti.da.isValid()) return data;
    // With the limits of March, 5 April becomes 31 March and 27 February becomes 1 March.
    return std::clamp(data, limiti.da, limiti.a);
}

DefinizioneRegistro registroAnni() {
    DefinizioneRegistro d;
    // The sheet is joined by process and year, so one year can span many rows; DISTINCT lists it
    // once.
    d.campi = FrammentoSql("DISTINCT anno");
    d.tabella = FrammentoSql("planning_vii");
    d.ordinamento = FrammentoSql("anno ASC");
    d.colonne = {{"anno", "Anno", true, true, 80}};
    d.filtri = {DefinizioneRegistro::filtro("Anno", "anno")};
    return d;
}

RowSet leggiPianificazione(Connection& db, int anno) {
    // The year is tested in the join and not in a WHERE, which would drop the processes that have
    // no row for that year.
    return db.query("SELECT p.codice_processo, p.descrizione_processo, v.anno, v.gennaio, v.febbraio, v.marzo,"
                    "       v.aprile, v.maggio, v.giugno, v.luglio, v.agosto, v.settembre, v.ottobre,"
                    "       v.novembre, v.dicembre"
                    "  FROM qualita_processi_aziendali p"
                    "  LEFT JOIN planning_vii v ON v.codice_processo = p.codice_processo AND v.anno = :anno"
                    " ORDER BY p.codice_processo",
                    {{"anno", anno}});
}

RowSet leggiVerifica(Connection& db, int anno, const QString& processo) {
    // LIMIT 1 after the sort keeps the earliest month, then the lowest number. The result has at
    // most one row, which is why the other functions work on row 0.
    return db.query("SELECT v.codice_processo, v.anno, v.mese, v.id_verifica, v.verificatore, v.data,"
                    "       v.pianificato, v.eseguito, v.esito, p.descrizione_processo"
                    "  FROM qualita_verifiche_ispettive_interne v"
                    "  LEFT JOIN qualita_processi_aziendali p ON p.codice_processo = v.codice_processo"
                    " WHERE v.anno = :anno AND v.codice_processo = :codice_processo"
                    " ORDER BY v.mese, v.id_verifica LIMIT 1",
                    {{"anno", anno}, {"codice_processo", processo}});
}

RowSet leggiChecklist(Connection& db, int anno, const QString& processo) {
    // Item numbers are counted per month, so id_item alone does not identify a row of this result.
    return db.query("SELECT codice_processo, anno, mese, id_item, domanda, riferimento_norma,"
                    "       riferimento_sistema_qualita, esito_positivo, esito"
                    "  FROM qualita_verifiche_ispettive_interne_checklist"
                    " WHERE anno = :anno AND codice_processo = :codice_processo"
                    " ORDER BY mese, id_item",
                    {{"anno", anno}, {"codice_processo", processo}});
}

bool esisteVerifica(Connection& db, const ChiaveVerifica& k) {
    // The month is part of the test, unlike in leggiVerifica, so an audit in another month of the
    // same year does not count.
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM qualita_verifiche_ispettive_interne"
                           " WHERE anno = :anno AND codice_processo = :codice_processo AND mese = :mese)",
                           {{"anno", k.anno}, {"codice_processo", k.processo}, {"mese", k.mese}});
}

bool haChecklist(Connection& db, const ChiaveVerifica& k) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM qualita_verifiche_ispettive_interne_checklist"
                           " WHERE anno = :anno AND codice_processo = :codice_processo AND mese = :mese)",
                           {{"anno", k.anno}, {"codice_processo", k.processo}, {"mese", k.mese}});
}

RowSet leggiProcessi(Connection& db) {
    return db.query("SELECT codice_processo, descrizione_processo FROM qualita_processi_aziendali"
                    " ORDER BY codice_processo");
}

// An existing row is changed in place and keeps its number, inspector, date and outcome. Saving it
// therefore moves the stored audit to the new key instead of adding a second one.
void pianifica(RowSet& verifica, const ChiaveVerifica& k, bool pianificato) {
    int r = 0;
    if (verifica.isEmpty()) {
        r = verifica.appendRow();
        verifica.setValue(r, vii0Verifica, 0);
    }
    verifica.setValue(r, "anno", k.anno);
    verifica.setValue(r, "codice_processo", k.processo);
    verifica.setValue(r, "mese", k.mese);
    verifica.setValue(r, "pianificato", pianificato);
    verifica.setValue(r, "eseguito", false);
}

void nuovaVoce(RowSet& checklist, int riga) {
    // Process, year and month are left unset here because salva copies them from the audit.
    checklist.setValue(riga, vii0Item, 0);
    checklist.setValue(riga, "esito_positivo", false);
}

// The UPDATE also writes the key columns and finds the row by its OLD_ values, so a replanned
// audit can change month. The last statement locks the stored row until the transaction ends.
UpdateSql sqlVerifica() {
    return {"INSERT INTO qualita_verifiche_ispettive_interne (codice_processo, anno, mese, id_verifica,"
            " verificatore, data, pianificato, eseguito, esito)"
            " VALUES (:codice_processo, :anno, :mese, :id_verifica, :verificatore, :data, :pianificato,"
            " :eseguito, :esito)",
            "UPDATE qualita_verifiche_ispettive_interne SET codice_processo = :codice_processo, anno = :anno,"
            " mese = :mese, id_verifica = :id_verifica, verificatore = :verificatore, data = :data,"
            " pianificato = :pianificato, eseguito = :eseguito, esito = :esito"
            " WHERE codice_processo = :OLD_codice_processo AND anno = :OLD_anno AND mese = :OLD_mese"
            "   AND id_verifica = :OLD_id_verifica",
            "DELETE FROM qualita_verifiche_ispettive_interne"
            " WHERE codice_processo = :OLD_codice_processo AND anno = :OLD_anno AND mese = :OLD_mese"
            "   AND id_verifica = :OLD_id_verifica",
            false,
            "SELECT verificatore, data, pianificato, eseguito, esito FROM qualita_verifiche_ispettive_interne"
            " WHERE codice_processo = :OLD_codice_processo AND anno = :OLD_anno AND mese = :OLD_mese"
            "   AND id_verifica = :OLD_id_verifica FOR UPDATE"};
}

// For a saved item the key columns serve only to find the row; the UPDATE does not write them.
// COALESCE stores an unset esito_positivo as false.
UpdateSql sqlChecklist() {
    return {"INSERT INTO qualita_verifiche_ispettive_interne_checklist (codice_processo, anno, mese, id_item,"
            " domanda, riferimento_norma, riferimento_sistema_qualita, esito_positivo, esito)"
            " VALUES (:codice_processo, :anno, :mese, :id_item, :domanda, :riferimento_norma,"
            " :riferimento_sistema_qualita, COALESCE(:esito_positivo, false), :esito)",
            "UPDATE qualita_verifiche_ispettive_interne_checklist SET domanda = :domanda,"
            " riferimento_norma = :riferimento_norma, riferimento_sistema_qualita = :riferimento_sistema_qualita,"
            " esito_positivo = COALESCE(:esito_positivo, false), esito = :esito"
            " WHERE codice_processo = :OLD_codice_processo AND anno = :OLD_anno AND mese = :OLD_mese"
            "   AND id_item = :OLD_id_item",
            "DELETE FROM qualita_verifiche_ispettive_interne_checklist"
            " WHERE codice_processo = :OLD_codice_processo AND anno = :OLD_anno AND mese = :OLD_mese"
            "   AND id_item = :OLD_id_item",
            false,
            "SELECT domanda, riferimento_norma, riferimento_sistema_qualita, esito_positivo, esito"
            "  FROM qualita_verifiche_ispettive_interne_checklist"
            " WHERE codice_processo = :OLD_codice_processo AND anno = :OLD_anno AND mese = :OLD_mese"
            "   AND id_item = :OLD_id_item FOR UPDATE"};
}

void salva(Connection& db, RowSet& verifica, RowSet& checklist) {
    // What this save numbers, to take it back when it fails.
    const bool numeraVerifica = !verifica.isEmpty() && Campo(verifica.value(0, vii0Verifica)).asInteger() == 0;
    // Rows numbered by this call, declared outside the try so that the handler can reach them.
    QList<int> voci;
    try {
        UnitOfWork uow(db);
        if (numeraVerifica)
            verifica.setValue(0, vii0Verifica, KvaDBUtils::GetNextId(db, "id_verifica_ii", 0).toInt());
        // Without an audit row there is no key to hand to new items, so numbering is skipped.
        if (!verifica.isEmpty() && !checklist.isEmpty()) {
            const QVariant processo = verifica.value(0, "codice_processo");
            const QVariant anno = verifica.value(0, "anno");
            const QVariant mese = verifica.value(0, "mese");
            // The maximum covers the audit's month only, and is 0 when that month has no saved
            // items. With a saved maximum of 4, two new items get 5 and 6.
            int numero = db.scalar<int>("SELECT COALESCE(max(id_item), 0) AS maxid"
                                        "  FROM qualita_verifiche_ispettive_interne_checklist"
                                        " WHERE anno = :anno AND codice_processo = :codice_processo AND mese = :mese",
                                        {{"anno", anno}, {"codice_processo", processo}, {"mese", mese}});
            for (int i = 0; i < checklist.rowCount(); ++i) {
                // Items that already have a number keep it along with their own month; the row set
                // may hold items of several months.
                if (!vii0Vuoto(checklist.value(i, vii0Item)) && Campo(checklist.value(i, vii0Item)).asInteger() != 0)
                    continue;
                checklist.setValue(i, "codice_processo", processo);
                checklist.setValue(i, "anno", anno);
                checklist.setValue(i, "mese", mese);
                checklist.setValue(i, vii0Item, ++numero);
                voci << i;
            }
        }
        verifica.applyUpdates(db, sqlVerifica());
        checklist.applyUpdates(db, sqlChecklist());
        uow.commit();
    } catch (...) {
        // A number left in place would make the next save skip numbering and reuse a value that
        // may have been taken meanwhile. Items that were empty come back as 0, which counts as new
        // too.
        if (numeraVerifica) verifica.setValue(0, vii0Verifica, 0);
        for (int i : voci) checklist.setValue(i, vii0Item, 0);
        throw;
    }
    // Confirmed only after the commit, so a failed save still has its changes pending for another
    // attempt.
    verifica.commitUpdates();
    checklist.commitUpdates();
}

void elimina(Connection& db, RowSet& verifica) {
    if (verifica.isEmpty()) return;
    // A row not yet inserted in the database only needs to leave the cache, so no SQL is run.
    if (verifica.stato(0) == RowSet::Stato::Inserita) {
        verifica.deleteRow(0);
        return;
    }
    // The deletion is first marked in the cache, since applyUpdates works from the pending
    // changes.
    verifica.deleteRow(0);
    try {
        UnitOfWork uow(db);
        verifica.applyUpdates(db, sqlVerifica());
        uow.commit();
    } catch (...) {
        // Takes back the pending deletion, so the audit stays in the row set when the database
        // refuses it.
        verifica.cancelUpdates();
        throw;
    }
    verifica.commitUpdates();
}

void copiaChecklist(Connection& db, const ChiaveVerifica& da, const ChiaveVerifica& a) {
    // Items 1, 2 and 3 of the source arrive as 2, 3 and 4. A source without items inserts nothing,
    // and the audit of the target is neither created nor looked up here.
    db.exec("INSERT INTO qualita_verifiche_ispettive_interne_checklist (codice_processo, anno, mese, id_item,"
            " riferimento_norma, riferimento_sistema_qualita, esito, domanda, esito_positivo)"
            " SELECT :a_processo, :a_anno, :a_mese, id_item + 1, riferimento_norma, riferimento_sistema_qualita,"
            "        esito, domanda, esito_positivo"
            "   FROM qualita_verifiche_ispettive_interne_checklist"
            "  WHERE anno = :da_anno AND codice_processo = :da_processo AND mese = :da_mese",
            {{"a_processo", a.processo}, {"a_anno", a.anno}, {"a_mese", a.mese}, {"da_anno", da.anno},
             {"da_processo", da.processo}, {"da_mese", da.mese}});
}

}  // namespace verificheIspettive
