/*
 * Records the repair of a serial number as finished production work and keeps the list of its
 * defects. Defect rows live in a RowSet that nuovoDifetto and impostaCodiceDifetto change in
 * memory, until salvaDifetti writes them. ripara checks the input with valida, then in one
 * transaction obtains the ticket, creates the work record under it, ties the defects to that
 * record, books the unload and moves the serial back a phase. The order matters because the ticket
 * code is needed by the work record, whose id is needed by the defects and the unload.
 */
#include "stock/sn/RiparazioneSN.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include "stock/Movimenti.h"

namespace riparazioneSN {

namespace {

// The placeholders carry the column names selected by difettiSN, so a column added there for
// editing has to be added here too. The insert leaves out id_nc_rilevata; ripara gets the ids of
// new rows by reading the defects again.
const UpdateSql& riparazioneSqlDifetti() {
    static const UpdateSql sql{
        "INSERT INTO non_conformita_rilevate (codice_difettosita, descrizione_nc, posizione, quantita,"
        "       data_ora_rilevazione, sn, codice_articolo, revisione_articolo, codice_commessa, fase,"
        "       id_lavorazione, note_analisi)"
        " VALUES (:codice_difettosita, :descrizione_nc, :posizione, :quantita, :data_ora_rilevazione, :sn,"
        "         :codice_articolo, :revisione_articolo, :codice_commessa, :fase, :id_lavorazione, :note_analisi)",
        "UPDATE non_conformita_rilevate SET codice_difettosita = :codice_difettosita,"
        "       descrizione_nc = :descrizione_nc, posizione = :posizione, quantita = :quantita,"
        "       data_ora_rilevazione = :data_ora_rilevazione, sn = :sn, codice_articolo = :codice_articolo,"
        "       revisione_articolo = :revisione_articolo, codice_commessa = :codice_commessa, fase = :fase,"
        "       id_lavorazione = :id_lavorazione, note_analisi = :note_analisi"
        " WHERE id_nc_rilevata = :OLD_id_nc_rilevata",
        "DELETE FROM non_conformita_rilevate WHERE id_nc_rilevata = :OLD_id_nc_rilevata",
    };
    return sql;
}

QString riparazioneBolla(Connection& db, const SerialeRiparato& s, const DatiRiparazione& d) {
    // Sorting by code makes the choice repeatable: if the job order has several tickets for this
    // activity, the lowest code is returned.
    const RowSet bolle = db.query(
        "SELECT codice_bolla_lavoro FROM bolle_di_lavoro"
        " WHERE codice_commessa = :commessa AND codice_attivita = :attivita ORDER BY codice_bolla_lavoro",
        {{"commessa", s.codiceCommessa}, {"attivita", d.codiceAttivita}});
    if (!bolle.isEmpty()) {
        // An existing ticket gets the new end dates but keeps its start, so it comes to span the
        // earlier repairs as well. The condition is the pair of job order and activity, so all
        // tickets of that pair are updated.
        db.exec("UPDATE bolle_di_lavoro SET data_fine_prevista = :fine, data_fine = :fine"
                " WHERE codice_commessa = :commessa AND codice_attivita = :attivita",
                {{"fine", d.fine.date()}, {"commessa", s.codiceCommessa}, {"attivita", d.codiceAttivita}});
        return bolle.at(0, "codice_bolla_lavoro").asString();
    }
    // The year passed is that of the repair's start, not the current one: a repair begun on 30
    // December and entered in January uses the old year.
    const QString bolla = Campo(KvaDBUtils::GetNextId(db, "id_bolla_lavoro", d.inizio.date().year())).asString();
    // The ticket is created as already completed, with quantity 1 and 100 percent, and the planned
    // dates are set equal to the actual ones.
    db.exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, quantita,"
            "       percentuale_completamento, data_inizio_prevista, data_inizio, data_fine_prevista, data_fine,"
            "       codice_attivita)"
            " VALUES (:bolla, :commessa, :fase, 1, 100, :inizio, :inizio, :fine, :fine, :attivita)",
            {{"bolla", bolla}, {"commessa", s.codiceCommessa}, {"fase", s.fase}, {"inizio", d.inizio.date()},
             {"fine", d.fine.date()}, {"attivita", d.codiceAttivita}});
    return bolla;
}

int riparazioneLavorazione(Connection& db, const SerialeRiparato& s, const DatiRiparazione& d,
                           const QString& bolla) {
    const int id = Campo(KvaDBUtils::GetNextId(db, "id_lavorazione", 0)).asInteger();
    // This record goes in first because the serial's work row and the operator's row below both
    // carry its id.
    db.exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, quantita_buoni, data_ora_inizio,"
            "       data_ora_fine) VALUES (:id, :bolla, 1, :inizio, :fine)",
            {{"id", id}, {"bolla", bolla}, {"inizio", d.inizio}, {"fine", d.fine}});
    // The end of the repair is stored as data_ora_lavorazione, the column by which
    // portaAFasePrecedente picks the latest work row. The phase is the one the serial has before
    // it is moved back.
    db.exec("INSERT INTO lavorazioni_x_sn (id_lavorazione, codice_articolo, revisione_articolo,"
            "       data_ora_lavorazione, fase, sn, note)"
            " VALUES (:id, :codice, :revisione, :fine, :fase, :sn, :note)",
            {{"id", id}, {"codice", s.codiceArticolo}, {"revisione", s.revisione}, {"fine", d.fine},
             {"fase", s.fase}, {"sn", s.sn}, {"note", d.note}});
    db.exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (:id, :operatore)",
            {{"id", id}, {"operatore", d.idOperatore}});
    return id;
}

// The unload copies the load movement found where the serial lies; without
// one, the serial's own data stand in for it.
void riparazioneScarico(Connection& db, const SerialeRiparato& s, const DatiRiparazione& d, int idLavorazione) {
    const RowSet& c = s.movimentoCarico;
    const bool carico = !c.isEmpty();
    // The choice depends on whether a load movement exists, not on whether the column is filled.
    // If the load has a null job order, the unload gets null as well, even when the serial has
    // one; mixing the two sources would make it differ from the movement it copies. Only row 0 is
    // used, so the order of the load rows matters.
    auto daCarico = [&](const char* colonna, const QVariant& altrimenti) {
        return carico ? c.value(0, QString::fromLatin1(colonna)) : altrimenti;
    };
    const int testata = movimenti::nuovaTestata(db);
    // Warehouse, operator and work record come from the repair rather than from the copied load,
    // and the quantity is -1 because one serial is one piece.
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
            "       quantita_movimento, id_movimento_interno, sn_padre, id_lotto_materiale, codice_commessa, fase,"
            "       revisione_articolo, sn, codice_articolo_padre, revisione_articolo_padre, id_operatore,"
            "       id_lavorazione)"
            " VALUES (:codice, now(), '811', :magazzino, -1, :testata, :sn_padre, :lotto, :commessa, :fase,"
            "         :revisione, :sn, :codice_padre, :revisione_padre, :operatore, :lavorazione)",
            {{"codice", daCarico("codice_articolo", s.codiceArticolo)}, {"magazzino", s.magazzino},
             {"testata", testata}, {"sn_padre", daCarico("sn_padre", {})},
             {"lotto", daCarico("id_lotto_materiale", {})}, {"commessa", daCarico("codice_commessa", s.codiceCommessa)},
             {"fase", daCarico("fase", s.fase)}, {"revisione", daCarico("revisione_articolo", s.revisione)},
             {"sn", daCarico("sn", s.sn)}, {"codice_padre", daCarico("codice_articolo_padre", {})},
             {"revisione_padre", daCarico("revisione_articolo_padre", {})}, {"operatore", d.idOperatore},
             {"lavorazione", idLavorazione}});
}

}  // namespace

RowSet attivitaRiparazione(Connection& db) {
    return db.query("SELECT codice_attivita, nome_attivita FROM attivita WHERE flag_riparazione"
                    " ORDER BY codice_attivita");
}

RowSet operatoriInServizio(Connection& db) {
    return db.query("SELECT id_operatore, cognome_operatore, nome_operatore FROM operatori WHERE in_servizio"
                    " ORDER BY cognome_operatore, nome_operatore, id_operatore");
}

RowSet difettiSN(Connection& db, const QString& codiceArticolo, int sn) {
    // The serial number alone does not identify a piece, so the article is part of the condition.
    // The id settles the order of defects entered at the same time.
    return db.query(
        "SELECT id_nc_rilevata, codice_difettosita, descrizione_nc, posizione, quantita, data_ora_rilevazione,"
        "       sn, codice_articolo, revisione_articolo, codice_commessa, fase, id_lavorazione, note_analisi"
        "  FROM non_conformita_rilevate WHERE sn = :sn AND codice_articolo = :codice"
        " ORDER BY data_ora_rilevazione, id_nc_rilevata",
        {{"sn", sn}, {"codice", codiceArticolo}});
}

int nuovoDifetto(RowSet& difetti, const RowSet& vista, const QDateTime& adesso) {
    const int r = difetti.appendRow();
    difetti.setValue(r, "quantita", 1);
    difetti.setValue(r, "data_ora_rilevazione", adesso);
    // With an empty view these columns become null instead of reading a row that does not exist.
    // id_lavorazione is not set here; ripara fills it in.
    for (const char* c : {"sn", "codice_articolo", "revisione_articolo", "codice_commessa", "fase"})
        difetti.setValue(r, QString::fromLatin1(c),
                         vista.isEmpty() ? QVariant() : vista.value(0, QString::fromLatin1(c)));
    return r;
}

void impostaCodiceDifetto(RowSet& difetti, int riga, const RowSet& codici, const QString& codice) {
    QVariant nome;
    // A code that is not in the list is still stored, with a null description, which also clears
    // the description of a code chosen before. An empty code is written as NULL rather than as an
    // empty string.
    for (int r = 0; r < codici.rowCount(); ++r)
        if (codici.at(r, "codice_difettosita").asString() == codice) nome = codici.value(r, "nome_difettosita");
    difetti.setValue(riga, "codice_difettosita", codice.isEmpty() ? QVariant() : QVariant(codice));
    difetti.setValue(riga, "descrizione_nc", nome);
}

void salvaDifetti(Connection& db, RowSet& difetti) { difetti.applyUpdates(db, riparazioneSqlDifetti()); }

void valida(const SerialeRiparato& s, const DatiRiparazione& d) {
    if (d.codiceAttivita.trimmed().isEmpty()) throw EKvaValidation("Errore: inserire attività di riparazione");
    // fasePrecedente also returns -1 for a phase that is not in the phase list, so such a serial
    // is stopped here with the same message.
    if (s.fasePrecedente == -1) throw EKvaValidation("Errore: impossibile riparare un SN alla fase di lancio");
    if (d.idOperatore.isNull() || d.idOperatore.toString().trimmed().isEmpty())
        throw EKvaValidation("Errore: inserire operatore di riparazione");
    // Validity is checked before the comparison below, which means something only between two
    // valid times. Equal start and end are accepted.
    if (!d.inizio.isValid() || !d.fine.isValid())
        throw EKvaValidation("Errore: inserire data inizio e data fine della riparazione");
    if (d.fine < d.inizio) throw EKvaValidation("Errore: la data fine precede la data inizio della riparazione");
    if (s.magazzino.isEmpty()) throw EKvaValidation("Errore: SN non presente in alcun magazzino");
}

int ripara(Connection& db, const SerialeRiparato& s, const DatiRiparazione& d, RowSet& difetti) {
    // Validation runs before the transaction is opened, so a refusal touches neither the database
    // nor the defects.
    valida(s, d);
    RowSet lavoro = difetti;   // the caller's rows stay as they were when the repair fails
    UnitOfWork uow(db);
    const QString bolla = riparazioneBolla(db, s, d);
    const int id = riparazioneLavorazione(db, s, d, bolla);
    // Every row in the set gets the new work record, including defects saved earlier. This must
    // precede salvaDifetti, which is what writes the id to the database.
    for (int r = 0; r < lavoro.rowCount(); ++r) lavoro.setValue(r, "id_lavorazione", id);
    salvaDifetti(db, lavoro);
    riparazioneScarico(db, s, d, id);
    // The revision is compared NULL-safe, so a serial without one is still found. Any count other
    // than 1 throws before the commit, and the ticket, work record and unload are dropped with the
    // transaction.
    if (db.exec("UPDATE sn SET fase = :fase, scarto = false"
                " WHERE codice_articolo = :codice AND sn = :sn AND revisione_articolo IS NOT DISTINCT FROM :revisione",
                {{"fase", s.fasePrecedente}, {"codice", s.codiceArticolo}, {"sn", s.sn}, {"revisione", s.revisione}})
        != 1)
        throw EKvaError("Sn inesistente");
    uow.commit();
    // Reading again after the commit replaces the caller's pending rows with the stored ones, so
    // that later edits can address new defects by their id.
    difetti = difettiSN(db, s.codiceArticolo, s.sn);
    return id;
}

}  // namespace riparazioneSN
