/*
 * Reads a professional profile with its activities, work types, operators, user groups and
 * software users, lets them be changed in memory, and supplies the checks and SQL that save them.
 * A load or a new profile fills one DatiProfilo, whose row sets the add functions then extend and
 * the save parts write. A new profile and its list rows share the placeholder ChiaveProvvisoria,
 * which has to be replaced by the real code before the rows are written. The save parts and the
 * key callback keep pointers into the DatiProfilo, so it must outlive them.
 */
#include "risorse/persone/ProfiliProfessionali.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "risorse/CollegamentiRisorse.h"
#include <QDate>

using gestione::ChiaveProvvisoria;

// The code as it stands in the row now: the placeholder for a new profile, or a value changed but
// not yet saved. Empty when no profile is loaded.
QString DatiProfilo::codice() const {
    return profilo.rowCount() > 0 ? profilo.at(0, "codice_profilo_professionale").asString() : QString();
}

// Takes the value as read, so a changed code still yields the one stored in the database. An
// inserted row has nothing stored yet and gives an empty string.
QString DatiProfilo::codiceSalvato() const {
    if (profilo.rowCount() == 0 || profilo.stato(0) == RowSet::Stato::Inserita) return {};
    return Campo(profilo.oldValue(0, "codice_profilo_professionale")).asString();
}

namespace profili {

const TipoDocumento TipoProfiloProfessionale({.nome = "Profilo professionale", .tabella = "profili_professionali",
                                              .chiave = {"codice_profilo_professionale"}});

namespace {

// Linear scan behind the duplicate checks of the add functions; it sees only the rows held in
// memory, not the table.
bool profiloHaValore(const RowSet& righe, const QString& colonna, const QVariant& valore) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (valori::uguali(righe.value(i, colonna), valore)) return true;
    return false;
}

// Touches only rows still on the placeholder. With the code "57", a row on the placeholder becomes
// "57", while a row already on "12" stays "12" and is not marked as changed by this loop.
void profiloRicodifica(RowSet& righe, const QString& codice) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (righe.at(i, "codice_profilo_professionale").asString() == ChiaveProvvisoria)
            righe.setValue(i, "codice_profilo_professionale", codice);
}

// Gives the row the profile's current code, which may still be the placeholder; assegnaCodice
// replaces it later. `righe` must be one of the lists of `d`, or the row would not be found by
// that replacement.
int profiloNuovaRiga(DatiProfilo& d, RowSet& righe) {
    const int r = righe.appendRow();
    righe.setValue(r, "codice_profilo_professionale", d.codice());
    return r;
}

}  // namespace

RowSet leggiProfilo(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM profili_professionali WHERE codice_profilo_professionale = :codice",
                    {{"codice", codice}});
}

// The name, instructions and notes come from attivita and are there for display; sqlAttivita
// writes back only the two codes of the link.
RowSet leggiAttivita(Connection& db, const QString& codice) {
    return db.query("SELECT codice_attivita, codice_profilo_professionale, nome_attivita, istruzioni_attivita,"
                    "  note_attivita"
                    " FROM attivita_x_profili_professionali INNER JOIN attivita USING (codice_attivita)"
                    " WHERE codice_profilo_professionale = :codice ORDER BY codice_attivita",
                    {{"codice", codice}});
}

RowSet leggiTipologie(Connection& db, const QString& codice) {
    return db.query("SELECT tipologia_lavorazione, codice_profilo_professionale, nome_tipologia"
                    " FROM tipologie_lavorazione_x_profili_professionali"
                    "  INNER JOIN tipologia_lavorazione USING (tipologia_lavorazione)"
                    " WHERE codice_profilo_professionale = :codice ORDER BY tipologia_lavorazione",
                    {{"codice", codice}});
}

// With `ancheNonInServizio` true the condition holds for everyone; with false only rows whose
// in_servizio is true pass, so a null one is left out. A person with several periods gives one row
// per period, ordered by start date.
RowSet leggiOperatori(Connection& db, const QString& codice, bool ancheNonInServizio) {
    return db.query("SELECT o.id_operatore, o.codice_profilo_professionale, o.data_inizio, o.data_termine, o.note,"
                    "  o.mansioni_x_operatore, codice_operatore, nome_operatore, cognome_operatore, in_servizio"
                    " FROM operatori_x_profili_professionali o INNER JOIN operatori USING (id_operatore)"
                    " WHERE o.codice_profilo_professionale = :codice AND (in_servizio OR :tutti)"
                    " ORDER BY cognome_operatore, nome_operatore, o.id_operatore, o.data_inizio",
                    {{"codice", codice}, {"tutti", ancheNonInServizio}});
}

RowSet leggiGruppi(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM profili_prof_x_gruppi_utenti WHERE codice_profilo_professionale = :codice"
                    " ORDER BY groname",
                    {{"codice", codice}});
}

// Keeps validita as stored and adds validita_mostrata, which is null when the date is 1899-12-30.
// validitaMostrata applies the same rule to users added in memory, so both must change together.
RowSet leggiUtenti(Connection& db, const QString& codice) {
    return db.query("SELECT nome_utente, nome_completo, codice_profilo_professionale, validita,"
                    "  NULLIF(validita, DATE '1899-12-30') AS validita_mostrata"
                    " FROM utenti_sw_x_profili_professionali INNER JOIN utenti_software USING (nome_utente)"
                    " WHERE codice_profilo_professionale = :codice ORDER BY nome_utente",
                    {{"codice", codice}});
}

// Names come from PostgreSQL's own pg_group view, not from an application table.
RowSet leggiGruppiServer(Connection& db) { return db.query("SELECT groname FROM pg_group ORDER BY groname"); }

// Replaces all six row sets, so changes still pending in `d` are lost. `ancheNonInServizio`
// affects the operators alone.
void carica(Connection& db, DatiProfilo& d, const QString& codice, bool ancheNonInServizio) {
    d.profilo = leggiProfilo(db, codice);
    d.attivita = leggiAttivita(db, codice);
    d.tipologie = leggiTipologie(db, codice);
    d.operatori = leggiOperatori(db, codice, ancheNonInServizio);
    d.gruppi = leggiGruppi(db, codice);
    d.utenti = leggiUtenti(db, codice);
}

// Loading under the placeholder clears what `d` held and gives each row set the columns of its
// query, ready for new rows. This relies on no stored profile using the placeholder as its code:
// the appended row must be row 0, the one codice() reads.
void nuovo(Connection& db, DatiProfilo& d, bool ancheNonInServizio) {
    carica(db, d, ChiaveProvvisoria, ancheNonInServizio);
    const int r = d.profilo.appendRow();
    d.profilo.setValue(r, "codice_profilo_professionale", ChiaveProvvisoria);
}

// Rereads this one list, for when the in-service choice changes. Pending changes to the operators
// are dropped, while the profile and the other lists keep theirs.
void ricaricaOperatori(Connection& db, DatiProfilo& d, bool ancheNonInServizio) {
    d.operatori = leggiOperatori(db, d.codice(), ancheNonInServizio);
}

// Stops at the first failure, so one message is raised at a time. A description of blanks alone
// counts as missing, and its exception also carries the name of the control, "editDescrizione".
void valida(const DatiProfilo& d) {
    if (d.profilo.rowCount() == 0 || d.profilo.at(0, "descrizione_profilo").asString().trimmed().isEmpty())
        throw gestione::EValidazioneControllo(MessaggioDescrizione, "editDescrizione");
    // The start date is required only on rows that have a codice_operatore; a row without one
    // passes this check.
    for (int i = 0; i < d.operatori.rowCount(); ++i)
        if (!d.operatori.at(i, "codice_operatore").asString().isEmpty() &&
            d.operatori.at(i, "data_inizio").isNull())
            throw EKvaValidation(MessaggioDataInizio);
    // Catches group rows added by aggiungiGruppo whose name was never filled in.
    for (int i = 0; i < d.gruppi.rowCount(); ++i)
        if (d.gruppi.at(i, "groname").asString().trimmed().isEmpty()) throw EKvaValidation(MessaggioGruppo);
}

// Each call consumes a value of the sequence. PostgreSQL does not give it back on rollback, so
// gaps in the codes are normal and must not be taken for lost profiles.
QString nuovoCodice(Connection& db) {
    const QString codice = db.scalar<QString>(
        "SELECT nextval('codice_profilo_professionale_seq') AS codice_profilo_professionale");
    if (codice.trimmed().isEmpty()) throw EKvaError("Numerazione profili professionali non disponibile");
    return codice;
}

// A code already typed in the profile is kept, but list rows on the placeholder take `codice` in
// any case. The caller must therefore pass the code the profile ends up with, or the lists would
// point to another one.
void assegnaCodice(DatiProfilo& d, const QString& codice) {
    if (d.profilo.rowCount() > 0 && d.codice() == ChiaveProvvisoria)
        d.profilo.setValue(0, "codice_profilo_professionale", codice);
    for (RowSet* righe : {&d.attivita, &d.tipologie, &d.operatori, &d.gruppi, &d.utenti})
        profiloRicodifica(*righe, codice);
}

// Returns false and leaves the list as it was when the activity is already there. The name,
// instructions and notes are copied into the row so that it looks like one read by leggiAttivita.
bool aggiungiAttivita(DatiProfilo& d, const QVariant& codice, const QVariant& nome, const QVariant& istruzioni,
                      const QVariant& note) {
    if (profiloHaValore(d.attivita, "codice_attivita", codice)) return false;
    const int r = profiloNuovaRiga(d, d.attivita);
    d.attivita.setValue(r, "codice_attivita", codice);
    d.attivita.setValue(r, "nome_attivita", nome);
    d.attivita.setValue(r, "istruzioni_attivita", istruzioni);
    d.attivita.setValue(r, "note_attivita", note);
    return true;
}

bool aggiungiTipologia(DatiProfilo& d, const QVariant& tipologia, const QVariant& nome) {
    if (profiloHaValore(d.tipologie, "tipologia_lavorazione", tipologia)) return false;
    const int r = profiloNuovaRiga(d, d.tipologie);
    d.tipologie.setValue(r, "tipologia_lavorazione", tipologia);
    d.tipologie.setValue(r, "nome_tipologia", nome);
    return true;
}

// Compares the id alone, so a person already listed is refused whatever the dates of the period
// held. The start date is left empty here, and valida refuses the row until it is entered if
// `matricola` is not empty.
bool aggiungiOperatore(DatiProfilo& d, const QVariant& id, const QVariant& matricola, const QVariant& cognome,
                       const QVariant& nome) {
    if (profiloHaValore(d.operatori, "id_operatore", id)) return false;
    const int r = profiloNuovaRiga(d, d.operatori);
    d.operatori.setValue(r, "id_operatore", id);
    d.operatori.setValue(r, "codice_operatore", matricola);
    d.operatori.setValue(r, "cognome_operatore", cognome);
    d.operatori.setValue(r, "nome_operatore", nome);
    return true;
}

// Fills both the raw and the shown validity, as leggiUtenti does, so added and loaded rows display
// alike.
bool aggiungiUtente(DatiProfilo& d, const QVariant& utente, const QVariant& nomeCompleto, const QVariant& validita) {
    if (profiloHaValore(d.utenti, "nome_utente", utente)) return false;
    const int r = profiloNuovaRiga(d, d.utenti);
    d.utenti.setValue(r, "nome_utente", utente);
    d.utenti.setValue(r, "nome_completo", nomeCompleto);
    d.utenti.setValue(r, "validita", validita);
    d.utenti.setValue(r, "validita_mostrata", validitaMostrata(validita));
    return true;
}

// Returns the index of the new row. Its groname is still empty and has to be set before the save,
// since valida rejects a blank one.
int aggiungiGruppo(DatiProfilo& d) { return profiloNuovaRiga(d, d.gruppi); }

// A missing or invalid date and 1899-12-30 all give a null value, shown as empty; 1899-12-31 or
// 2030-06-30 come back unchanged as dates.
QVariant validitaMostrata(const QVariant& validita) {
    const QDate data = Campo(validita).asDate();
    if (!data.isValid() || data == QDate(1899, 12, 30)) return QVariant();
    return data;
}

// Counts periods, not people: someone with two periods on the profile counts twice. Operators no
// longer in service are included, unlike in the default list.
int numeroOperatori(Connection& db, const QString& codice) {
    return db.scalar<int>("SELECT count(*) FROM operatori_x_profili_professionali"
                          " WHERE codice_profilo_professionale = :codice",
                          {{"codice", codice}});
}

// Statements in the order insert, update, delete. The :OLD_ parameters hold the values as read, so
// a row whose code was changed is still found under its stored code while SET writes the new one.
UpdateSql sqlProfilo() {
    return {"INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo,"
            " mansioni_assegnate, comportamento_richiesto, requisiti_legislativi, requisiti_minimi,"
            " requisiti_ideali)"
            " VALUES (:codice_profilo_professionale, :descrizione_profilo, :mansioni_assegnate,"
            " :comportamento_richiesto, :requisiti_legislativi, :requisiti_minimi, :requisiti_ideali)",
            "UPDATE profili_professionali SET codice_profilo_professionale = :codice_profilo_professionale,"
            " descrizione_profilo = :descrizione_profilo, mansioni_assegnate = :mansioni_assegnate,"
            " comportamento_richiesto = :comportamento_richiesto, requisiti_legislativi = :requisiti_legislativi,"
            " requisiti_minimi = :requisiti_minimi, requisiti_ideali = :requisiti_ideali"
            " WHERE codice_profilo_professionale = :OLD_codice_profilo_professionale",
            "DELETE FROM profili_professionali"
            " WHERE codice_profilo_professionale = :OLD_codice_profilo_professionale"};
}

UpdateSql sqlAttivita() {
    return {"INSERT INTO attivita_x_profili_professionali (codice_attivita, codice_profilo_professionale)"
            " VALUES (:codice_attivita, :codice_profilo_professionale)",
            "UPDATE attivita_x_profili_professionali SET codice_attivita = :codice_attivita,"
            " codice_profilo_professionale = :codice_profilo_professionale"
            " WHERE codice_attivita = :OLD_codice_attivita"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale",
            "DELETE FROM attivita_x_profili_professionali WHERE codice_attivita = :OLD_codice_attivita"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale"};
}

UpdateSql sqlTipologie() {
    return {"INSERT INTO tipologie_lavorazione_x_profili_professionali (tipologia_lavorazione,"
            " codice_profilo_professionale) VALUES (:tipologia_lavorazione, :codice_profilo_professionale)",
            "UPDATE tipologie_lavorazione_x_profili_professionali SET tipologia_lavorazione = :tipologia_lavorazione,"
            " codice_profilo_professionale = :codice_profilo_professionale"
            " WHERE tipologia_lavorazione = :OLD_tipologia_lavorazione"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale",
            "DELETE FROM tipologie_lavorazione_x_profili_professionali"
            " WHERE tipologia_lavorazione = :OLD_tipologia_lavorazione"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale"};
}

// IS NOT DISTINCT FROM treats two nulls as equal. With a plain "=", a period read without a start
// date would match no row and could be neither updated nor deleted.
UpdateSql sqlOperatori() {
    // One period of the person: the start date as read tells it from the others.
    return {"INSERT INTO operatori_x_profili_professionali (id_operatore, data_inizio, data_termine,"
            " codice_profilo_professionale, note, mansioni_x_operatore)"
            " VALUES (:id_operatore, :data_inizio, :data_termine, :codice_profilo_professionale, :note,"
            " :mansioni_x_operatore)",
            "UPDATE operatori_x_profili_professionali SET id_operatore = :id_operatore, data_inizio = :data_inizio,"
            " data_termine = :data_termine, codice_profilo_professionale = :codice_profilo_professionale,"
            " note = :note, mansioni_x_operatore = :mansioni_x_operatore"
            " WHERE id_operatore = :OLD_id_operatore"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale"
            "   AND data_inizio IS NOT DISTINCT FROM :OLD_data_inizio",
            "DELETE FROM operatori_x_profili_professionali WHERE id_operatore = :OLD_id_operatore"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale"
            "   AND data_inizio IS NOT DISTINCT FROM :OLD_data_inizio"};
}

UpdateSql sqlGruppi() {
    return {"INSERT INTO profili_prof_x_gruppi_utenti (codice_profilo_professionale, groname)"
            " VALUES (:codice_profilo_professionale, :groname)",
            "UPDATE profili_prof_x_gruppi_utenti SET codice_profilo_professionale = :codice_profilo_professionale,"
            " groname = :groname"
            " WHERE codice_profilo_professionale = :OLD_codice_profilo_professionale AND groname = :OLD_groname",
            "DELETE FROM profili_prof_x_gruppi_utenti"
            " WHERE codice_profilo_professionale = :OLD_codice_profilo_professionale AND groname = :OLD_groname"};
}

// Writes only the link between user and profile; the full name and validity shown in the list
// belong to utenti_software and are not saved from here.
UpdateSql sqlUtenti() {
    return {"INSERT INTO utenti_sw_x_profili_professionali (nome_utente, codice_profilo_professionale)"
            " VALUES (:nome_utente, :codice_profilo_professionale)",
            "UPDATE utenti_sw_x_profili_professionali SET nome_utente = :nome_utente,"
            " codice_profilo_professionale = :codice_profilo_professionale"
            " WHERE nome_utente = :OLD_nome_utente"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale",
            "DELETE FROM utenti_sw_x_profili_professionali WHERE nome_utente = :OLD_nome_utente"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale"};
}

// The profile comes first so that its row exists when the rows that carry its code are written.
// The parts point at the row sets inside `d`, which must stay at the same address until the save
// is over.
QList<gestione::ParteSalvataggio> partiSalvataggio(DatiProfilo& d) {
    gestione::ParteSalvataggio profilo = gestione::parteRowSet("profilo", &d.profilo, sqlProfilo());
    const DatiProfilo* dati = &d;
    // Hung on the first part, yet it checks the whole of `d`, operators and groups included. It
    // reads the data when it is called, not as it was when the parts were built.
    profilo.valida = [dati] { valida(*dati); };
    return {profilo,
            gestione::parteRowSet("attivita", &d.attivita, sqlAttivita()),
            gestione::parteRowSet("tipologie", &d.tipologie, sqlTipologie()),
            gestione::parteRowSet("operatori", &d.operatori, sqlOperatori()),
            gestione::parteRowSet("utenti", &d.utenti, sqlUtenti()),
            gestione::parteRowSet("gruppi", &d.gruppi, sqlGruppi())};
}

// The callback asks for the code each time it is called, so a value typed after this setup is the
// one used.
void impostaChiave(gestione::SalvataggioGestione& s, DatiProfilo& d) {
    risorse::impostaChiaveDigitata(s, "codice_profilo_professionale", [dati = &d] { return dati->codice(); });
}

// Runs in the caller's unit of work and does not commit, so the deletion can be undone together
// with the caller's other changes. Only the profile's row is named; rows that refer to it are left
// to the database's constraints.
void elimina(UnitOfWork& uow, const QString& codice) {
    uow.db().exec("DELETE FROM profili_professionali WHERE codice_profilo_professionale = :codice",
                  {{"codice", codice}});
}

// For a deletion on its own: opens a unit of work and commits it. If the DELETE throws, for
// instance on a foreign key, the commit is never reached.
void elimina(Connection& db, const QString& codice) {
    UnitOfWork uow(db);
    elimina(uow, codice);
    uow.commit();
}

}  // namespace profili
