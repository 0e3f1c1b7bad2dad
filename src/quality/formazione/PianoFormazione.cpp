/*
 * Reads, checks and saves a training plan with its courses, and the activities and recipients of
 * one course at a time. carica fills a DatiPianoFormazione and caricaDettagli swaps the two detail
 * sets, with corsoDettagli recording which course row they belong to. New rows carry id 0 or no
 * key until salva numbers them and writes the four sets in one transaction, from the plan down to
 * the details. The rest supplies the registry definitions, the choice lists and the queries for
 * the printed plan.
 */
#include "quality/formazione/PianoFormazione.h"
#include "core/Gestione.h"
#include "core/ListaLookup.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "shared_units/KvaDBUtils.h"

bool DatiPianoFormazione::modificati() const {
    return piano.hasPendingUpdates() || corsi.hasPendingUpdates() || dettagliModificati();
}

// Kept apart from modificati because the detail sets belong to one course: caricaDettagli
// overwrites both, so edits pending here must be settled before another course is loaded.
bool DatiPianoFormazione::dettagliModificati() const {
    return attivita.hasPendingUpdates() || destinatari.hasPendingUpdates();
}

namespace pianoFormazione {

namespace {

const QString pfPiano = QStringLiteral("id_piano_formazione");
const QString pfCorso = QStringLiteral("id_corso");

// Text made only of spaces counts as empty, so a blank cell does not pass the checks in salva and
// validaAttivita.
bool pfVuoto(const QVariant& v) { return Campo(v).isNull() || Campo(v).asString().trimmed().isEmpty(); }
// Turns a missing key into 0, the same value nuovo and nuovoCorso write, so salva needs a single
// test for "not numbered yet".
int pfNumero(const QVariant& v) { return pfVuoto(v) ? 0 : Campo(v).asInteger(); }

// The order by id_attivita_formativa matters beyond display: salva numbers the activities by their
// position in this set.
RowSet pfLeggiAttivita(Connection& db, const QVariant& piano, const QVariant& corso) {
    return db.query("SELECT id_piano_formazione, id_corso, id_attivita_formativa, descrizione_attivita_corso, sede,"
                    "       data_inizio, data_termine, docente_interno, docente, codice_soggetto"
                    "  FROM qualita_attivita_x_corso"
                    " WHERE id_piano_formazione = :piano AND id_corso = :corso ORDER BY id_attivita_formativa",
                    {{"piano", piano}, {"corso", corso}});
}

// The outer join keeps a recipient even when the operator's row cannot be found. The operator's
// code and names are there for display and are not among the columns sqlDestinatari writes.
RowSet pfLeggiDestinatari(Connection& db, const QVariant& piano, const QVariant& corso) {
    return db.query("SELECT d.id_piano_formazione, d.id_corso, d.id_operatore, o.codice_operatore,"
                    "       o.cognome_operatore, o.nome_operatore, d.effettuato, d.esito, d.valutatore"
                    "  FROM qualita_destinatari_x_corso d"
                    "  LEFT JOIN operatori o ON o.id_operatore = d.id_operatore"
                    " WHERE d.id_piano_formazione = :piano AND d.id_corso = :corso"
                    " ORDER BY o.cognome_operatore, o.nome_operatore",
                    {{"piano", piano}, {"corso", corso}});
}

}  // namespace

// Lists each year's plan at its highest revision: a year with revisions 0, 1 and 2 shows just
// revision 2. The earlier ones are reached through registroRevisioni. The id column is declared
// too, although it is not shown, since the plan is opened by it.
DefinizioneRegistro registroPiani() {
    DefinizioneRegistro d;
    d.tabella = FrammentoSql(
        "(SELECT p.id_piano_formazione, p.anno, p.revisione, p.budget, p.data_revisione"
        "   FROM qualita_piani_di_formazione p"
        "  WHERE p.revisione = (SELECT max(q.revisione) FROM qualita_piani_di_formazione q WHERE q.anno = p.anno))"
        " AS piani_formazione");
    d.ordinamento = FrammentoSql("anno ASC");
    d.colonne = {{"id_piano_formazione", "ID Formazione", true, false, -1},
                 {"anno", "Anno", false, true, 60},
                 {"revisione", "Rev.", false, true, 45},
                 {"budget", "Budget", false, true, 90}};
    d.filtri = {DefinizioneRegistro::filtro("Anno", "anno"), DefinizioneRegistro::filtro("Revisione", "revisione"),
                DefinizioneRegistro::filtro("Budget", "budget")};
    return d;
}

// Lists the revisions of a single year, oldest first. The year becomes part of the fixed
// condition, so the user's filters can narrow the list but not leave that year.
DefinizioneRegistro registroRevisioni(int anno) {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("id_piano_formazione, anno, revisione, data_revisione");
    d.tabella = FrammentoSql("qualita_piani_di_formazione");
    d.condizioneFissa = FrammentoSql("anno = ") + FrammentoSql::valore(anno);
    d.ordinamento = FrammentoSql("revisione ASC");
    d.colonne = {{"id_piano_formazione", "ID", true, false, -1},
                 {"revisione", "Rev.", false, true, 45},
                 {"data_revisione", "Data Rev.", false, true, 80}};
    d.filtri = {DefinizioneRegistro::filtro("Revisione", "revisione"),
                DefinizioneRegistro::filtro("Data Revisione", "data_revisione"),
                DefinizioneRegistro::filtro("Anno", "anno")};
    return d;
}

// Offers just the operators in service. The first filter names two columns separated by a comma,
// so one text is looked for in both code and surname.
DefinizioneRegistro registroOperatori() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("id_operatore, codice_operatore, cognome_operatore, nome_operatore");
    d.tabella = FrammentoSql("operatori");
    d.condizioneFissa = FrammentoSql("in_servizio");
    d.ordinamento = FrammentoSql("cognome_operatore, nome_operatore");
    d.colonne = {{"id_operatore", "Id", true, false, -1},
                 {"codice_operatore", "Matricola", false, true, 70},
                 {"cognome_operatore", "Cognome", false, true, 110},
                 {"nome_operatore", "Nome", false, true, 100}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Cognome Operatore", "codice_operatore,cognome_operatore"),
                DefinizioneRegistro::filtro("Codice Operatore", "codice_operatore"),
                DefinizioneRegistro::filtro("Cognome Operatore", "cognome_operatore")};
    return d;
}

// Gives -1 for a year without plans, which is lower than the first revision, 0, so a comparison
// with the result needs no special case.
int ultimaRevisione(Connection& db, int anno) {
    return Campo(db.scalarValue("SELECT COALESCE(MAX(revisione), -1) AS revisione FROM qualita_piani_di_formazione"
                                " WHERE anno = :anno",
                                {{"anno", anno}}))
        .asInteger();
}

// A stored plan can be edited only at the latest revision of its year: with revisions 0 to 2
// stored, 1 gives 1 >= 2 and is refused. An empty set or a plan not yet saved is always editable.
bool modificabile(Connection& db, const RowSet& piano) {
    if (piano.isEmpty() || piano.stato(0) == RowSet::Stato::Inserita) return true;
    // Uses the year as it was read. If the user has just changed it in the window, the plan must
    // still be compared with the revisions of its stored year.
    const int anno = Campo(piano.oldValue(0, "anno")).asInteger();
    return Campo(piano.oldValue(0, "revisione")).asInteger() >= ultimaRevisione(db, anno);
}

// Loads the plan, its courses and the details of the first course. An id that matches nothing
// still yields sets with their columns, which nuovo relies on when it passes -1.
void carica(Connection& db, DatiPianoFormazione& d, const QVariant& idPiano) {
    d.piano = db.query("SELECT id_piano_formazione, anno, revisione, budget, data_revisione"
                       "  FROM qualita_piani_di_formazione WHERE id_piano_formazione = :id",
                       {{"id", idPiano}});
    d.corsi = db.query("SELECT id_piano_formazione, id_corso, descrizione_corso, obiettivo, data_inizio, data_termine,"
                       "       ore_totali, effettuato, note, richiedente, costo_preventivato, costo_consuntivo,"
                       "       durata_prevista, durata_consuntiva"
                       "  FROM qualita_corsi_x_piano_formazione WHERE id_piano_formazione = :id ORDER BY id_corso",
                       {{"id", idPiano}});
    caricaDettagli(db, d, d.corsi.isEmpty() ? -1 : 0);
}

// Loads the details of the course at the given row, discarding what the two sets held. When the
// row is out of range, the key -1 gives empty sets that still have their columns. A course not yet
// saved has id 0 and finds nothing either, because salva numbers courses from 1.
void caricaDettagli(Connection& db, DatiPianoFormazione& d, int riga) {
    const bool c = riga >= 0 && riga < d.corsi.rowCount();
    const QVariant piano = c ? d.corsi.value(riga, pfPiano) : QVariant(-1);
    const QVariant corso = c ? d.corsi.value(riga, pfCorso) : QVariant(-1);
    d.attivita = pfLeggiAttivita(db, piano, corso);
    d.destinatari = pfLeggiDestinatari(db, piano, corso);
    // This is a row position, not a course id: salva and aggiungiDestinatari use it to look up the
    // course's keys, which may still change on saving.
    d.corsoDettagli = c ? riga : -1;
}

// Starts from empty sets and adds one plan row. Id 0 tells salva to draw a new one; the year is
// left empty, and salva refuses the plan until it is filled in.
void nuovo(Connection& db, DatiPianoFormazione& d) {
    carica(db, d, -1);
    const int r = d.piano.appendRow();
    d.piano.setValue(r, pfPiano, 0);
    d.piano.setValue(r, "revisione", 0);
}

// Id 0 marks the course as new. The plan's id is not set here because it may not exist yet; salva
// writes it into each course.
void nuovoCorso(RowSet& corsi, int riga) {
    corsi.setValue(riga, pfCorso, 0);
    corsi.setValue(riga, "effettuato", false);
}

// Sets only the teacher flag; salva supplies the plan, the course and the activity number.
void nuovaAttivita(RowSet& attivita, int riga) { attivita.setValue(riga, "docente_interno", false); }

// An internal teacher implies the firm's own code as the company. Switching back to external
// clears nothing: the code stays until another company is chosen. A row out of range is ignored,
// so calling this without a selection does no harm.
void impostaDocenteInterno(RowSet& attivita, int riga, bool interno, const QString& codiceAzienda) {
    if (riga < 0 || riga >= attivita.rowCount()) return;
    attivita.setValue(riga, "docente_interno", interno);
    if (interno) attivita.setValue(riga, "codice_soggetto", codiceAzienda);
}

// An internal activity needs its teacher, an external one its company. It stops at the first row
// that fails, and sees only the loaded course's activities, since those are the only ones salva
// can write.
void validaAttivita(const RowSet& attivita) {
    for (int i = 0; i < attivita.rowCount(); ++i) {
        if (attivita.at(i, "docente_interno").asBoolean()) {
            if (pfVuoto(attivita.value(i, "docente"))) throw EKvaValidation(MsgDocente);
        } else if (pfVuoto(attivita.value(i, "codice_soggetto"))) {
            throw EKvaValidation(MsgSocieta);
        }
    }
}

// Ignores payloads from other registries, empty ones and drops made while no course is loaded. An
// operator already in the list ends the loop with the second flag set: dropping 4, 7 and 9 when 7
// is present adds 4, stops at 7 and does not look at 9. The search includes rows just appended, so
// a repeat within the payload is found too.
EsitoRilascio aggiungiDestinatari(DatiPianoFormazione& d, const PayloadRegistro& payload) {
    if (payload.registro != RegistroOperatori || payload.isEmpty() || d.corsoDettagli < 0) return {};
    for (int i = 0; i < payload.righe.size(); ++i) {
        const QVariant operatore = payload.valore(i, "id_operatore");
        if (registroSpalla::trova(d.destinatari, "id_operatore", operatore) >= 0) return {true, true};
        const int r = d.destinatari.appendRow();
        // For a course not yet saved these keys may still be 0 or empty; salva writes the final
        // ones.
        d.destinatari.setValue(r, pfPiano, d.corsi.value(d.corsoDettagli, pfPiano));
        d.destinatari.setValue(r, pfCorso, d.corsi.value(d.corsoDettagli, pfCorso));
        d.destinatari.setValue(r, "id_operatore", operatore);
        for (const char* campo : {"codice_operatore", "cognome_operatore", "nome_operatore"})
            d.destinatari.setValue(r, campo, payload.valore(i, campo));
        d.destinatari.setValue(r, "effettuato", false);
    }
    return {true, false};
}

// The statements find the row by its OLD_ values, so an edited field cannot change which row is
// hit. The update leaves revisione out, although the locking read at the end includes it to notice
// that it has moved.
UpdateSql sqlPiano() {
    return {"INSERT INTO qualita_piani_di_formazione (id_piano_formazione, anno, revisione, budget, data_revisione)"
            " VALUES (:id_piano_formazione, :anno, COALESCE(:revisione, 0), :budget, :data_revisione)",
            "UPDATE qualita_piani_di_formazione SET anno = :anno, budget = :budget, data_revisione = :data_revisione"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione",
            "DELETE FROM qualita_piani_di_formazione WHERE id_piano_formazione = :OLD_id_piano_formazione",
            false,
            // A revision made meanwhile moves the revision number: the plan is no longer the one read.
            "SELECT anno, revisione, budget, data_revisione FROM qualita_piani_di_formazione"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione FOR UPDATE"};
}

// The update never changes id_corso: once stored, a course keeps its number, and its activities
// and recipients can go on referring to it. The final query rereads and locks the editable
// columns, so a change made by someone else can be noticed before it is overwritten.
UpdateSql sqlCorsi() {
    return {"INSERT INTO qualita_corsi_x_piano_formazione (id_piano_formazione, id_corso, descrizione_corso, obiettivo,"
            " data_inizio, data_termine, ore_totali, effettuato, note, richiedente, costo_preventivato,"
            " costo_consuntivo, durata_prevista, durata_consuntiva)"
            " VALUES (:id_piano_formazione, :id_corso, :descrizione_corso, :obiettivo, :data_inizio, :data_termine,"
            " :ore_totali, COALESCE(:effettuato, false), :note, :richiedente, :costo_preventivato, :costo_consuntivo,"
            " :durata_prevista, :durata_consuntiva)",
            "UPDATE qualita_corsi_x_piano_formazione SET descrizione_corso = :descrizione_corso, obiettivo = :obiettivo,"
            " data_inizio = :data_inizio, data_termine = :data_termine, ore_totali = :ore_totali,"
            " effettuato = COALESCE(:effettuato, false), note = :note, richiedente = :richiedente,"
            " costo_preventivato = :costo_preventivato, costo_consuntivo = :costo_consuntivo,"
            " durata_prevista = :durata_prevista, durata_consuntiva = :durata_consuntiva"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione AND id_corso = :OLD_id_corso",
            "DELETE FROM qualita_corsi_x_piano_formazione"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione AND id_corso = :OLD_id_corso",
            false,
            "SELECT descrizione_corso, obiettivo, data_inizio, data_termine, ore_totali, effettuato, note, richiedente,"
            " costo_preventivato, costo_consuntivo, durata_prevista, durata_consuntiva"
            "  FROM qualita_corsi_x_piano_formazione"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione AND id_corso = :OLD_id_corso FOR UPDATE"};
}

// Here the update does set the key's last part, because salva renumbers activities. The WHERE
// therefore needs the OLD_ number: an activity read as 3 and now 2 is still looked up as 3.
UpdateSql sqlAttivita() {
    return {"INSERT INTO qualita_attivita_x_corso (id_piano_formazione, id_corso, id_attivita_formativa,"
            " descrizione_attivita_corso, sede, data_inizio, data_termine, docente_interno, docente, codice_soggetto)"
            " VALUES (:id_piano_formazione, :id_corso, :id_attivita_formativa, :descrizione_attivita_corso, :sede,"
            " :data_inizio, :data_termine, COALESCE(:docente_interno, false), :docente, :codice_soggetto)",
            "UPDATE qualita_attivita_x_corso SET id_attivita_formativa = :id_attivita_formativa,"
            " descrizione_attivita_corso = :descrizione_attivita_corso, sede = :sede, data_inizio = :data_inizio,"
            " data_termine = :data_termine, docente_interno = COALESCE(:docente_interno, false), docente = :docente,"
            " codice_soggetto = :codice_soggetto"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione AND id_corso = :OLD_id_corso"
            "   AND id_attivita_formativa = :OLD_id_attivita_formativa",
            "DELETE FROM qualita_attivita_x_corso"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione AND id_corso = :OLD_id_corso"
            "   AND id_attivita_formativa = :OLD_id_attivita_formativa",
            false,
            "SELECT descrizione_attivita_corso, sede, data_inizio, data_termine, docente_interno, docente,"
            " codice_soggetto FROM qualita_attivita_x_corso"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione AND id_corso = :OLD_id_corso"
            "   AND id_attivita_formativa = :OLD_id_attivita_formativa FOR UPDATE"};
}

// Only the outcome of the training can be updated. The keys identify the row, and the operator's
// names shown in the grid belong to another table.
UpdateSql sqlDestinatari() {
    return {"INSERT INTO qualita_destinatari_x_corso (id_piano_formazione, id_corso, id_operatore, effettuato, esito,"
            " valutatore)"
            " VALUES (:id_piano_formazione, :id_corso, :id_operatore, COALESCE(:effettuato, false), :esito, :valutatore)",
            "UPDATE qualita_destinatari_x_corso SET effettuato = COALESCE(:effettuato, false), esito = :esito,"
            " valutatore = :valutatore"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione AND id_corso = :OLD_id_corso"
            "   AND id_operatore = :OLD_id_operatore",
            "DELETE FROM qualita_destinatari_x_corso"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione AND id_corso = :OLD_id_corso"
            "   AND id_operatore = :OLD_id_operatore",
            false,
            // "Eseguito" is also written from the operators' window.
            "SELECT effettuato, esito, valutatore FROM qualita_destinatari_x_corso"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione AND id_corso = :OLD_id_corso"
            "   AND id_operatore = :OLD_id_operatore FOR UPDATE"};
}

namespace {

// The values a save writes into rows, remembered so a failed save can put
// them back.
struct PfRipristino {
    // One overwritten cell. It keeps a pointer to the set and a row position, so rows must not be
    // added or removed between imposta and annulla.
    struct Valore {
        RowSet* righe;
        int riga;
        QString colonna;
        QVariant prima;
    };
    QList<Valore> valori;
    // Writes only when the value differs, so a row whose keys are already right does not become
    // modified and is not sent to the database. The separate null test makes null and an empty
    // value count as different.
    void imposta(RowSet& rs, int riga, const QString& colonna, const QVariant& v) {
        const QVariant prima = rs.value(riga, colonna);
        if (valori::uguali(prima, v) && prima.isNull() == v.isNull()) return;
        valori << Valore{&rs, riga, colonna, prima};
        rs.setValue(riga, colonna, v);
    }
    // Runs backwards so that a cell written twice ends at its oldest value: for 0, then 5, then 6
    // the list holds 0 and 5, and going back sets 5 and finally 0.
    void annulla() {
        for (auto it = valori.rbegin(); it != valori.rend(); ++it) it->righe->setValue(it->riga, it->colonna, it->prima);
    }
};

}  // namespace

// Checks first, then numbers and writes everything in one transaction, and returns the plan's id,
// or 0 when there is no plan. On failure the numbers given here are taken back and the exception
// goes on, while the user's edits stay pending for another attempt.
int salva(Connection& db, DatiPianoFormazione& d) {
    if (d.piano.isEmpty()) return 0;
    if (pfVuoto(d.piano.value(0, "anno"))) throw EKvaValidation(MsgAnno);
    validaAttivita(d.attivita);
    PfRipristino ripristino;
    int id = pfNumero(d.piano.value(0, pfPiano));
    try {
        UnitOfWork uow(db);
        // The id is drawn first because the courses and details below are all keyed by it. For a
        // stored plan it is already known and stays the same.
        if (id == 0) {
            id = KvaDBUtils::GetNextId(db, "id_piano_formazione", 0).toInt();
            ripristino.imposta(d.piano, 0, pfPiano, id);
        }
        // New courses after the highest course of the plan, stored or shown.
        int corso = db.scalar<int>("SELECT COALESCE(max(id_corso), 0) FROM qualita_corsi_x_piano_formazione"
                                   " WHERE id_piano_formazione = :id",
                                   {{"id", id}});
        // The stored maximum still counts a course whose deletion is pending, since nothing has
        // been applied yet. With 1 to 5 stored, 5 deleted in the grid and one course added, the
        // new one becomes 6 and the number 5 is not reused.
        for (int i = 0; i < d.corsi.rowCount(); ++i) corso = std::max(corso, pfNumero(d.corsi.value(i, pfCorso)));
        for (int i = 0; i < d.corsi.rowCount(); ++i) {
            ripristino.imposta(d.corsi, i, pfPiano, id);
            if (pfNumero(d.corsi.value(i, pfCorso)) == 0) ripristino.imposta(d.corsi, i, pfCorso, ++corso);
        }
        // Runs after the courses are numbered, because the loaded details may belong to a course
        // that had id 0 until the loop above. With no course loaded there are no details to key.
        if (d.corsoDettagli >= 0 && d.corsoDettagli < d.corsi.rowCount()) {
            const QVariant idCorso = d.corsi.value(d.corsoDettagli, pfCorso);
            // Rows are in grid order with the new ones last, so once the
            // deleted rows are gone the renumbered ones move only down, onto
            // numbers already free, and the new ones take the numbers after.
            for (int i = 0; i < d.attivita.rowCount(); ++i) {
                ripristino.imposta(d.attivita, i, pfPiano, id);
                ripristino.imposta(d.attivita, i, pfCorso, idCorso);
                // With 1, 2 and 3 stored, 2 deleted and one row added, the old 3 becomes 2 and the
                // new row takes 3.
                ripristino.imposta(d.attivita, i, "id_attivita_formativa", i + 1);
            }
            for (int i = 0; i < d.destinatari.rowCount(); ++i) {
                ripristino.imposta(d.destinatari, i, pfPiano, id);
                ripristino.imposta(d.destinatari, i, pfCorso, idCorso);
            }
        }
        // From parent to child, so that a new plan exists before its courses, and a new course
        // before the activities and recipients that refer to it.
        d.piano.applyUpdates(db, sqlPiano());
        d.corsi.applyUpdates(db, sqlCorsi());
        d.attivita.applyUpdates(db, sqlAttivita());
        d.destinatari.applyUpdates(db, sqlDestinatari());
        uow.commit();
    } catch (...) {
        // The unit of work has already been destroyed when this runs, as it belongs to the try
        // block. Putting the old keys back returns new rows to id 0, so the next attempt draws
        // fresh numbers instead of keeping ones that were never stored.
        ripristino.annulla();
        throw;
    }
    // Pending marks are cleared only once the transaction has been committed; doing it sooner
    // would make a failed save look like a finished one.
    d.piano.commitUpdates();
    d.corsi.commitUpdates();
    d.attivita.commitUpdates();
    d.destinatari.commitUpdates();
    return id;
}

// A plan that was never saved has nothing to delete in the database, so the call returns without
// touching the set.
void elimina(Connection& db, RowSet& piano) {
    if (piano.isEmpty() || piano.stato(0) == RowSet::Stato::Inserita) return;
    piano.deleteRow(0);
    try {
        UnitOfWork uow(db);
        piano.applyUpdates(db, sqlPiano());
        uow.commit();
    } catch (...) {
        // Brings the deleted row back into the set, so the window still shows the plan that could
        // not be deleted. Other pending edits of the plan row are dropped with it.
        piano.cancelUpdates();
        throw;
    }
    piano.commitUpdates();
}

// The work is done by a function in the database; its result is not used, and the commit is what
// makes its changes last. Sets already loaded are not refreshed, so the caller has to read the
// plan again.
void revisiona(Connection& db, const QVariant& idPiano) {
    UnitOfWork uow(db);
    db.query("SELECT qualita_revisiona_piano_formazione(:id)", {{"id", idPiano}});
    uow.commit();
}

RowSet leggiTestataStampa(Connection& db, const QVariant& idPiano) {
    return db.query("SELECT id_piano_formazione, anno, revisione, budget, data_revisione"
                    "  FROM qualita_piani_di_formazione WHERE id_piano_formazione = :id",
                    {{"id", idPiano}});
}

// A null soloCorso prints the whole plan, a course id just that course. The cast gives the
// parameter a type even when it is null.
RowSet leggiCorsiStampa(Connection& db, const QVariant& idPiano, const QVariant& soloCorso) {
    return db.query("SELECT * FROM qualita_corsi_x_piano_formazione"
                    " WHERE id_piano_formazione = :id AND (CAST(:corso AS integer) IS NULL OR id_corso = :corso)"
                    " ORDER BY id_corso",
                    {{"id", idPiano}, {"corso", soloCorso}});
}

// For an internal activity docente holds the operator's id as text. The operator's id is cast to
// text, not docente to a number, because docente may hold other text when the teacher is external.
// In that case the join finds nothing and nome_docente is empty, while docente itself is still
// returned with the activity's columns.
RowSet leggiAttivitaStampa(Connection& db, const QVariant& idPiano) {
    return db.query("SELECT a.*, s.nome_soggetto,"
                    "       trim(COALESCE(o.cognome_operatore, '') || ' ' || COALESCE(o.nome_operatore, '')) AS nome_docente"
                    "  FROM qualita_attivita_x_corso a"
                    "  LEFT JOIN clienti_fornitori s ON s.codice_soggetto = a.codice_soggetto"
                    "  LEFT JOIN operatori o ON a.docente_interno AND CAST(o.id_operatore AS text) = a.docente"
                    " WHERE a.id_piano_formazione = :id ORDER BY a.id_corso, a.id_attivita_formativa",
                    {{"id", idPiano}});
}

// Reads the recipients of the whole plan at once, sorted by course first, in the same course order
// as the other print queries.
RowSet leggiDestinatariStampa(Connection& db, const QVariant& idPiano) {
    return db.query("SELECT d.*, o.codice_operatore, o.cognome_operatore, o.nome_operatore"
                    "  FROM qualita_destinatari_x_corso d"
                    "  LEFT JOIN operatori o ON o.id_operatore = d.id_operatore"
                    " WHERE d.id_piano_formazione = :id ORDER BY d.id_corso, o.cognome_operatore, o.nome_operatore",
                    {{"id", idPiano}});
}

std::shared_ptr<ListaLookup> listaSocieta(Connection& db) {
    return ListaLookup::crea(db, "SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori ORDER BY nome_soggetto",
                             "codice_soggetto", "nome_soggetto");
}

// The id is given as text to match what docente stores. Operators no longer in service are not
// offered here, but the print query has no such condition and still finds their names for older
// activities.
std::shared_ptr<ListaLookup> listaOperatori(Connection& db) {
    return ListaLookup::crea(db,
                             "SELECT CAST(id_operatore AS text) AS id_operatore,"
                             "       trim(COALESCE(cognome_operatore, '') || ' ' || COALESCE(nome_operatore, ''))"
                             "       AS nominativo"
                             "  FROM operatori WHERE in_servizio ORDER BY cognome_operatore, nome_operatore",
                             "id_operatore", "nominativo");
}

}  // namespace pianoFormazione
