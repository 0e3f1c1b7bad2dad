/*
 * Loads an activity with its enabled machine classes and professional profiles, edits them in
 * memory and writes them back in one save. DatiAttivita is the state they share: carica or nuova
 * fills it, the add functions append links to it, and salvataggio builds a save that points into
 * it, so it must outlive that save. A new activity starts under a placeholder code, which
 * nuovoCodice and assegnaCodice must replace before the save. The rest serves the registry, with
 * its filter conditions and the dataset of the printed sheet.
 */
#include "risorse/Attivita.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "risorse/CollegamentiRisorse.h"

using gestione::ChiaveProvvisoria;

// The code as it stands in memory: the placeholder for a new activity until assegnaCodice runs,
// and empty when no activity is loaded.
QString DatiAttivita::codice() const {
    return attivita.rowCount() > 0 ? attivita.at(0, "codice_attivita").asString() : QString();
}

QString DatiAttivita::codiceSalvato() const {
    // An inserted row has no stored code, even though codice already returns the placeholder or
    // the new number for it. For a stored activity the value as read is returned, whatever has
    // been typed since.
    if (attivita.rowCount() == 0 || attivita.stato(0) == RowSet::Stato::Inserita) return QString();
    return Campo(attivita.oldValue(0, "codice_attivita")).asString();
}

namespace attivita {

const TipoDocumento TipoAttivita({.nome = "Attività", .tabella = "attivita", .chiave = {"codice_attivita"}});

namespace {

// Scans the rows one by one; both add functions rely on it to keep a code from being linked twice.
bool presente(const RowSet& righe, const QString& colonna, const QVariant& valore) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (valori::uguali(righe.value(i, colonna), valore)) return true;
    return false;
}

// Rows that already carry the code are skipped, so no value is set where nothing changes.
void ricodifica(RowSet& righe, const QString& codice) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (righe.at(i, "codice_attivita").asString() != codice) righe.setValue(i, "codice_attivita", codice);
}

}  // namespace

const QStringList& flagNuovaAttivita() {
    // Each name must be a column of "attivita", because nuova sets it on a row read from that
    // table. A flag added here also needs its place in the INSERT and the UPDATE of sqlAttivita,
    // or it will not be stored.
    static const QStringList flag = {"flag_di_sistema",
                                     "flag_riparazione",
                                     "richiede_materia_prima",
                                     "flag_attivita_non_rilevabile",
                                     "flag_attivita_conto_lavoro",
                                     "flag_non_reversibile",
                                     "flag_di_preformatura",
                                     "flag_prevede_allestimento"};
    return flag;
}

RowSet leggiAttivita(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM attivita WHERE codice_attivita = :codice_attivita",
                    {{"codice_attivita", codice}});
}

RowSet leggiClassi(Connection& db, const QString& codice) {
    // The description and the default machine are read for display; sqlClassi writes back only the
    // two codes of the link.
    return db.query("SELECT codice_attivita, codice_classe_risorsa, descrizione_classe_risorsa, codice_risorsa_default"
                    " FROM attivita_x_classi_risorse_tecnologiche"
                    " JOIN classi_risorse_tecnologiche USING (codice_classe_risorsa)"
                    " WHERE codice_attivita = :codice_attivita ORDER BY codice_classe_risorsa",
                    {{"codice_attivita", codice}});
}

RowSet leggiProfili(Connection& db, const QString& codice) {
    // As with the classes, only the two codes are written back by sqlProfili. The description,
    // duties and behaviour shown here are not saved through this list.
    return db.query("SELECT codice_attivita, codice_profilo_professionale, descrizione_profilo, mansioni_assegnate,"
                    " comportamento_richiesto"
                    " FROM attivita_x_profili_professionali"
                    " JOIN profili_professionali USING (codice_profilo_professionale)"
                    " WHERE codice_attivita = :codice_attivita ORDER BY codice_profilo_professionale",
                    {{"codice_attivita", codice}});
}

RowSet leggiRisorseClasse(Connection& db, const QString& classe) {
    return db.query("SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica"
                    " FROM risorse_tecnologiche_x_classi JOIN risorse_tecnologiche USING (codice_risorsa_tecnologica)"
                    " WHERE codice_classe_risorsa = :codice_classe_risorsa ORDER BY codice_risorsa_tecnologica",
                    {{"codice_classe_risorsa", classe}});
}

RowSet leggiOperatoriProfilo(Connection& db, const QString& profilo) {
    // id_operatore comes last in the order so that operators with the same name and surname keep a
    // fixed sequence.
    return db.query("SELECT id_operatore, nome_operatore, cognome_operatore, mansioni_x_operatore, o.note"
                    " FROM operatori_x_profili_professionali o JOIN operatori USING (id_operatore)"
                    " WHERE codice_profilo_professionale = :codice_profilo_professionale"
                    " ORDER BY cognome_operatore, nome_operatore, id_operatore",
                    {{"codice_profilo_professionale", profilo}});
}

// Replaces all three row sets, so unsaved changes in them are dropped. An unknown code leaves the
// activity without a row, which valida later refuses.
void carica(Connection& db, DatiAttivita& d, const QString& codice) {
    d.attivita = leggiAttivita(db, codice);
    d.classi = leggiClassi(db, codice);
    d.profili = leggiProfili(db, codice);
}

void nuova(Connection& db, DatiAttivita& d) {
    // Fetches the columns without any row; the row appended next is the one sqlAttivita will
    // insert.
    d.attivita = db.query("SELECT * FROM attivita WHERE false");
    const int r = d.attivita.appendRow();
    // Keeps the row and its links under one common code until the real number is known;
    // assegnaCodice then replaces it everywhere.
    d.attivita.setValue(r, "codice_attivita", ChiaveProvvisoria);
    d.attivita.setValue(r, "codice_unita_misura", QStringLiteral("MIN"));
    for (const QString& flag : flagNuovaAttivita()) d.attivita.setValue(r, flag, false);
    // Reading under the placeholder gives both lists the columns that the add functions set. Rows
    // would come back only if links were stored under that very code.
    d.classi = leggiClassi(db, ChiaveProvvisoria);
    d.profili = leggiProfili(db, ChiaveProvvisoria);
}

// The description is checked before the area, so when both are missing the user is told about the
// description. Blanks alone do not count as a description, and a missing row gets the same
// message.
void valida(const DatiAttivita& d) {
    if (d.attivita.rowCount() == 0) throw EKvaValidation(MessaggioDescrizione);
    if (d.attivita.at(0, "nome_attivita").asString().trimmed().isEmpty()) throw EKvaValidation(MessaggioDescrizione);
    if (d.attivita.at(0, "codice_area").isNull()) throw EKvaValidation(MessaggioArea);
}

// Only fetches the number; the rows in memory keep their old code until assegnaCodice is called
// with the result.
QString nuovoCodice(Connection& db) {
    const QString codice = db.scalar<QString>("SELECT get_next_id('id_attivita',0) AS codice_attivita");
    // An activity is never written without a code.
    if (codice.trimmed().isEmpty()) throw EKvaError("Numerazione attività non disponibile");
    return codice;
}

// The links hold their own copy of the activity's code and their INSERT binds that copy, so they
// must change with the activity. If the new number is "57", the activity's row and each class and
// profile row go from the placeholder to "57".
void assegnaCodice(DatiAttivita& d, const QString& codice) {
    if (d.attivita.rowCount() > 0 && d.codice() != codice) d.attivita.setValue(0, "codice_attivita", codice);
    ricodifica(d.classi, codice);
    ricodifica(d.profili, codice);
}

// Run it before the save, so that the link it appends is written together with the activity.
void assicuraClasseDefault(Connection& db, DatiAttivita& d) {
    if (d.attivita.rowCount() == 0) return;
    const QVariant classe = d.attivita.value(0, "classe_risorsa_di_default");
    // Nothing to add when no default class is chosen or when it is already in the list.
    if (Campo(classe).asString().isEmpty() || presente(d.classi, "codice_classe_risorsa", classe)) return;
    const RowSet c = db.query("SELECT codice_classe_risorsa, descrizione_classe_risorsa, codice_risorsa_default"
                              " FROM classi_risorse_tecnologiche WHERE codice_classe_risorsa = :classe",
                              {{"classe", classe}});
    // A class not found in the table is still appended, with a null description and machine. Those
    // two are for display; the link itself needs only the code.
    const bool trovata = c.rowCount() > 0;
    aggiungiClasse(d, classe, trovata ? c.value(0, "descrizione_classe_risorsa") : QVariant(),
                   trovata ? c.value(0, "codice_risorsa_default") : QVariant());
}

// Changes the list in memory only; the save writes the link. The caller learns from false that the
// list was left as it was.
bool aggiungiClasse(DatiAttivita& d, const QVariant& classe, const QVariant& descrizione,
                    const QVariant& risorsaDefault) {
    if (presente(d.classi, "codice_classe_risorsa", classe)) return false;
    const int r = d.classi.appendRow();
    d.classi.setValue(r, "codice_classe_risorsa", classe);
    d.classi.setValue(r, "descrizione_classe_risorsa", descrizione);
    d.classi.setValue(r, "codice_risorsa_default", risorsaDefault);
    // Uses the activity's current code, which may still be the placeholder. assegnaCodice corrects
    // it later, so links can be added before the activity has its number.
    d.classi.setValue(r, "codice_attivita", d.codice());
    return true;
}

bool aggiungiProfilo(DatiAttivita& d, const QVariant& profilo, const QVariant& descrizione, const QVariant& mansioni,
                     const QVariant& comportamento) {
    // The duplicate check looks at the profile's code alone: the same profile with other duties or
    // behaviour is still refused.
    if (presente(d.profili, "codice_profilo_professionale", profilo)) return false;
    const int r = d.profili.appendRow();
    d.profili.setValue(r, "codice_profilo_professionale", profilo);
    d.profili.setValue(r, "descrizione_profilo", descrizione);
    d.profili.setValue(r, "mansioni_assegnate", mansioni);
    d.profili.setValue(r, "comportamento_richiesto", comportamento);
    // Takes the current code, placeholder included, for assegnaCodice to replace as it does for
    // the classes.
    d.profili.setValue(r, "codice_attivita", d.codice());
    return true;
}

// NULLIF stores an emptied default class as NULL. The filter for activities without a class tests
// IS NULL, so an empty text kept in the column would escape it. The UPDATE finds the row by the
// code as read and may set a new one.
UpdateSql sqlAttivita() {
    return {"INSERT INTO attivita (codice_attivita, nome_attivita, note_attivita, istruzioni_attivita, codice_area,"
            " codice_gruppo_attivita, codice_unita_misura, classe_risorsa_di_default, flag_di_sistema,"
            " flag_riparazione, richiede_materia_prima, flag_attivita_non_rilevabile, flag_attivita_conto_lavoro,"
            " flag_non_reversibile, flag_di_preformatura, flag_prevede_allestimento, quantita_default_attivita)"
            " VALUES (:codice_attivita, :nome_attivita, :note_attivita, :istruzioni_attivita, :codice_area,"
            " :codice_gruppo_attivita, :codice_unita_misura, NULLIF(:classe_risorsa_di_default, ''),"
            " :flag_di_sistema, :flag_riparazione, :richiede_materia_prima, :flag_attivita_non_rilevabile,"
            " :flag_attivita_conto_lavoro, :flag_non_reversibile, :flag_di_preformatura,"
            " :flag_prevede_allestimento, :quantita_default_attivita)",
            "UPDATE attivita SET codice_attivita = :codice_attivita, nome_attivita = :nome_attivita,"
            " note_attivita = :note_attivita, istruzioni_attivita = :istruzioni_attivita, codice_area = :codice_area,"
            " codice_gruppo_attivita = :codice_gruppo_attivita, codice_unita_misura = :codice_unita_misura,"
            " classe_risorsa_di_default = NULLIF(:classe_risorsa_di_default, ''),"
            " flag_di_sistema = :flag_di_sistema, flag_riparazione = :flag_riparazione,"
            " richiede_materia_prima = :richiede_materia_prima,"
            " flag_attivita_non_rilevabile = :flag_attivita_non_rilevabile,"
            " flag_attivita_conto_lavoro = :flag_attivita_conto_lavoro, flag_non_reversibile = :flag_non_reversibile,"
            " flag_di_preformatura = :flag_di_preformatura, flag_prevede_allestimento = :flag_prevede_allestimento,"
            " quantita_default_attivita = :quantita_default_attivita"
            " WHERE codice_attivita = :OLD_codice_attivita",
            "DELETE FROM attivita WHERE codice_attivita = :OLD_codice_attivita"};
}

// A link is just a pair of codes, and both may change. The WHERE therefore uses the two values as
// read: after a change of activity from "57" to "60", the row is looked up under "57" and set to
// "60".
UpdateSql sqlClassi() {
    return {"INSERT INTO attivita_x_classi_risorse_tecnologiche (codice_attivita, codice_classe_risorsa)"
            " VALUES (:codice_attivita, :codice_classe_risorsa)",
            "UPDATE attivita_x_classi_risorse_tecnologiche"
            " SET codice_attivita = :codice_attivita, codice_classe_risorsa = :codice_classe_risorsa"
            " WHERE codice_attivita = :OLD_codice_attivita AND codice_classe_risorsa = :OLD_codice_classe_risorsa",
            "DELETE FROM attivita_x_classi_risorse_tecnologiche"
            " WHERE codice_attivita = :OLD_codice_attivita AND codice_classe_risorsa = :OLD_codice_classe_risorsa"};
}

// Works on the pair of codes as sqlClassi does, with the old values in both WHERE clauses so that
// a link can be found after its activity is recoded.
UpdateSql sqlProfili() {
    return {"INSERT INTO attivita_x_profili_professionali (codice_attivita, codice_profilo_professionale)"
            " VALUES (:codice_attivita, :codice_profilo_professionale)",
            "UPDATE attivita_x_profili_professionali"
            " SET codice_attivita = :codice_attivita, codice_profilo_professionale = :codice_profilo_professionale"
            " WHERE codice_attivita = :OLD_codice_attivita"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale",
            "DELETE FROM attivita_x_profili_professionali"
            " WHERE codice_attivita = :OLD_codice_attivita"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale"};
}

gestione::ParteSalvataggio parteClassi(DatiAttivita& d) {
    return gestione::parteRowSet("classi", &d.classi, sqlClassi(), {{"codice_attivita", "codice_attivita"}});
}

gestione::ParteSalvataggio parteProfili(DatiAttivita& d) {
    return gestione::parteRowSet("profili", &d.profili, sqlProfili(), {{"codice_attivita", "codice_attivita"}});
}

gestione::ParteSalvataggio parteAttivita(DatiAttivita& d) {
    gestione::ParteSalvataggio p = gestione::parteRowSet("attivita", &d.attivita, sqlAttivita());
    // The check keeps a pointer and runs on the data as they are when the save calls it, so edits
    // made after this part is built are checked too.
    const DatiAttivita* dati = &d;
    p.valida = [dati] { valida(*dati); };
    return p;
}

void impostaChiave(gestione::SalvataggioGestione& s, DatiAttivita& d) {
    // The code is asked for through the pointer when needed, so one given by assegnaCodice after
    // this call is still picked up.
    risorse::impostaChiaveDigitata(s, "codice_attivita", [dati = &d] { return dati->codice(); });
}

gestione::SalvataggioGestione salvataggio(DatiAttivita& d) {
    gestione::SalvataggioGestione s;
    // Links first: a link deleted in the same save as a change of the
    // activity's code is still found under the code it was read with.
    s.aggiungi(parteClassi(d));
    // Precedes the activity for the same reason as the classes: its rows too are looked up by the
    // old activity code.
    s.aggiungi(parteProfili(d));
    s.aggiungi(parteAttivita(d));
    impostaChiave(s, d);
    return s;
}

// Expects the stored code, not one typed and still unsaved. The statement runs in the caller's
// unit of work and takes effect with the caller's commit.
void elimina(UnitOfWork& uow, const QString& codice) {
    uow.db().exec("DELETE FROM attivita WHERE codice_attivita = :codice_attivita", {{"codice_attivita", codice}});
}


const QStringList& tipologie() {
    // condizioneTipologia chooses by position in this list, so inserting or moving an entry means
    // renumbering its cases.
    static const QStringList voci = {"<TUTTE>", "RILEVABILI", "DI RIPARAZIONE", "DI SISTEMA",
                                     "RILEVABILI SENZA CLASSE RISORSA"};
    return voci;
}

FrammentoSql condizioneTipologia(const QString& tipologia) {
    // indexOf gives 0 for "<TUTTE>" and -1 for a text not in the list; both reach the default,
    // whose condition is true for every row. "DI SISTEMA" is at position 3 and gives
    // flag_di_sistema. The text passed in only selects a fixed condition and never becomes part of
    // the SQL.
    switch (tipologie().indexOf(tipologia)) {
    case 1: return FrammentoSql("not flag_attivita_non_rilevabile");
    case 2: return FrammentoSql("flag_riparazione");
    case 3: return FrammentoSql("flag_di_sistema");
    case 4: return FrammentoSql("classe_risorsa_di_default IS NULL AND not flag_attivita_non_rilevabile");
    default: return FrammentoSql("0=0");
    }
}

// Code "57" becomes "AT57".
QString codiceABarre(const QVariant& codice) { return "AT" + Campo(codice).asString(); }

// Builds a separate row set, so the registry's own rows are not touched. The registry must have
// codice_attivita, which the barcode is made from.
RowSet datasetStampa(const RowSet& registro) {
    static const QStringList campi = {"codice_attivita", "nome_attivita", "note_attivita"};
    std::vector<RowSet::Colonna> colonne;
    for (const QString& c : campi) colonne.push_back({c, 25});
    colonne.push_back({"bar_code_attivita", 25});
    RowSet stampa(colonne);
    for (int i = 0; i < registro.rowCount(); ++i) {
        const int r = stampa.appendRow();
        // A registry without one of these columns leaves that field unset on the sheet, instead of
        // being asked for a column it lacks.
        for (const QString& c : campi)
            if (registro.indexOf(c) >= 0) stampa.setValue(r, c, registro.value(i, c));
        stampa.setValue(r, "bar_code_attivita", codiceABarre(registro.value(i, "codice_attivita")));
    }
    return stampa;
}

}  // namespace attivita
