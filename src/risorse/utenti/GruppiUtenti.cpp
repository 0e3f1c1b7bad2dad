/*
 * Reads, edits and writes a user group together with its members and the components granted to it.
 * Loading fills the three row sets of DatiGruppo, the add functions append rows to them in memory,
 * and salvataggio gathers the three into one save with the group's key. Rows are written through
 * database functions, with the old key values passed alongside the new ones. The remaining
 * functions delete a group by id, build the window caption and define the registries to choose
 * from.
 */
#include "risorse/utenti/GruppiUtenti.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "risorse/utenti/Utenti.h"

// NULL when there is no group row. New members and grants take their group id from here, so the
// group row must be in place before they are added.
QVariant DatiGruppo::id() const { return gruppo.rowCount() > 0 ? gruppo.value(0, "id_gruppo_utenti") : QVariant(); }

namespace gruppiUtenti {

namespace {

// Compares the values as text without regard to case, so "btnSalva" and "BTNSALVA" count as the
// same.
bool gruppiStessoTesto(const QVariant& a, const QVariant& b) {
    return Campo(a).asString().compare(Campo(b).asString(), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The statements stand in the order insert, update, delete. The OLD_ parameters find the stored
// row even when its key was edited: changing id 5 to 7 passes 5 as old and 7 as new.
UpdateSql sqlGruppo() {
    return {"SELECT * FROM inserisci_gruppi_utenti(:id_gruppo_utenti::integer, :descrizione_gruppo_utenti)",
            "SELECT * FROM modifica_gruppi_utenti(:OLD_id_gruppo_utenti::integer, :id_gruppo_utenti::integer,"
            " :descrizione_gruppo_utenti)",
            "SELECT * FROM elimina_gruppi_utenti(:OLD_id_gruppo_utenti::integer)"};
}

// A membership is identified by group and user name together. nome_completo is not passed to any
// of the three statements: it is in the row set for display.
UpdateSql sqlMembri() {
    return {"SELECT * FROM inserisci_utenti_x_gruppi_utenti(:id_gruppo_utenti::integer, :nome_utente)",
            "SELECT * FROM modifica_utenti_x_gruppi_utenti(:OLD_id_gruppo_utenti::integer, :OLD_nome_utente,"
            " :id_gruppo_utenti::integer, :nome_utente)",
            "SELECT * FROM elimina_utenti_x_gruppi_utenti(:OLD_id_gruppo_utenti::integer, :OLD_nome_utente)"};
}

// The key has three parts: component, form and group. The functional group and the description
// belong to the display and are not written.
UpdateSql sqlConcessi() {
    return {"SELECT * FROM inserisci_componenti_x_gruppi_utenti(:nome_componente, :id_gruppo_utenti::integer,"
            " :nome_form)",
            "SELECT * FROM modifica_componenti_x_gruppi_utenti(:OLD_nome_componente,"
            " :OLD_id_gruppo_utenti::integer, :OLD_nome_form, :nome_componente, :id_gruppo_utenti::integer,"
            " :nome_form)",
            "SELECT * FROM elimina_componenti_x_gruppi_utenti(:OLD_nome_componente, :OLD_id_gruppo_utenti::integer,"
            " :OLD_nome_form)"};
}

// With a NULL id the comparison is never true in SQL, so the result has the columns but no rows.
// nuovoGruppo relies on this to get an empty row set it can append to.
RowSet leggiGruppo(Connection& db, const QVariant& id) {
    return db.query("SELECT id_gruppo_utenti, descrizione_gruppo_utenti FROM gruppi_utenti"
                    " WHERE id_gruppo_utenti=:id_gruppo_utenti",
                    {{"id_gruppo_utenti", id}});
}

RowSet leggiMembri(Connection& db, const QVariant& id) {
    // Not "SELECT *": the users' rows carry their password verifiers.
    return db.query("SELECT id_gruppo_utenti, nome_utente, nome_completo"
                    " FROM utenti_x_gruppi_utenti"
                    " JOIN utenti_software USING(nome_utente)"
                    " WHERE  id_gruppo_utenti=:id_gruppo_utenti ORDER BY nome_utente",
                    {{"id_gruppo_utenti", id}});
}

// The inner join needs both component and form to match, so a grant whose component is not in
// componenti_managed is not listed.
RowSet leggiConcessi(Connection& db, const QVariant& id) {
    return db.query("SELECT nome_componente, nome_form, id_gruppo_utenti, componente_abilitato,"
                    " gruppo_funzionale, descrizione"
                    " FROM componenti_x_gruppi_utenti"
                    "  JOIN componenti_managed USING (nome_componente, nome_form)"
                    " WHERE id_gruppo_utenti=:id_gruppo_utenti ORDER BY gruppo_funzionale, descrizione",
                    {{"id_gruppo_utenti", id}});
}

// Replaces the group row alone; the members and grants already in d stay as they are.
void caricaGruppo(Connection& db, DatiGruppo& d, const QVariant& id) { d.gruppo = leggiGruppo(db, id); }

void carica(Connection& db, DatiGruppo& d, const QVariant& id) {
    caricaGruppo(db, d, id);
    d.membri = leggiMembri(db, id);
    d.concessi = leggiConcessi(db, id);
}

// The id is the caller's and may be provisional: didascalia recognises such an id, and
// impostaChiave names the sequence that supplies real ones.
void nuovoGruppo(Connection& db, DatiGruppo& d, const QVariant& id) {
    d.gruppo = leggiGruppo(db, QVariant());
    const int r = d.gruppo.appendRow();
    d.gruppo.setValue(r, "id_gruppo_utenti", id);
}

// The members and grants are read with a NULL id, which empties them and drops what an earlier
// group left in d.
void nuovo(Connection& db, DatiGruppo& d, const QVariant& id) {
    nuovoGruppo(db, d, id);
    d.membri = leggiMembri(db, QVariant());
    d.concessi = leggiConcessi(db, QVariant());
}

// Returns false and appends nothing when the user is already a member. The row stays in memory
// until the save.
bool aggiungiMembro(DatiGruppo& d, const QVariant& nomeUtente, const QVariant& nomeCompleto) {
    for (int i = 0; i < d.membri.rowCount(); ++i)
        if (valori::uguali(d.membri.value(i, "nome_utente"), nomeUtente)) return false;
    const int r = d.membri.appendRow();
    d.membri.setValue(r, "id_gruppo_utenti", d.id());
    d.membri.setValue(r, "nome_utente", nomeUtente);
    d.membri.setValue(r, "nome_completo", nomeCompleto);
    return true;
}

// A grant is a duplicate when both component and form match. With "btnSalva" on "FormA" present,
// "BTNSALVA" on "forma" is refused with false, while "btnSalva" on "FormB" is appended.
bool aggiungiConcesso(DatiGruppo& d, const QVariant& nomeComponente, const QVariant& nomeForm,
                      const QVariant& gruppoFunzionale, const QVariant& descrizione) {
    // The grant's key ignores letter case in the rights routine, so here too.
    for (int i = 0; i < d.concessi.rowCount(); ++i)
        if (gruppiStessoTesto(d.concessi.value(i, "nome_componente"), nomeComponente) &&
            gruppiStessoTesto(d.concessi.value(i, "nome_form"), nomeForm))
            return false;
    const int r = d.concessi.appendRow();
    d.concessi.setValue(r, "id_gruppo_utenti", d.id());
    d.concessi.setValue(r, "nome_componente", nomeComponente);
    d.concessi.setValue(r, "nome_form", nomeForm);
    d.concessi.setValue(r, "gruppo_funzionale", gruppoFunzionale);
    d.concessi.setValue(r, "descrizione", descrizione);
    return true;
}

gestione::ParteSalvataggio parteGruppo(DatiGruppo& d) {
    // The check runs later, during the save, and works through this pointer, so d must outlive the
    // part and must not move.
    DatiGruppo* dati = &d;
    gestione::ParteSalvataggio p = gestione::parteRowSet("gruppo", &d.gruppo, sqlGruppo());
    p.valida = [dati] {
        if (dati->gruppo.rowCount() == 0) throw EKvaValidation("Errore: nessun gruppo da salvare");
    };
    return p;
}

// The column pair ties the members to the group's key, because the id they were given when added
// may have been provisional.
gestione::ParteSalvataggio parteMembri(DatiGruppo& d) {
    return gestione::parteRowSet("membri", &d.membri, sqlMembri(), {{"id_gruppo_utenti", "id_gruppo_utenti"}});
}

gestione::ParteSalvataggio parteConcessi(DatiGruppo& d) {
    return gestione::parteRowSet("concessi", &d.concessi, sqlConcessi(), {{"id_gruppo_utenti", "id_gruppo_utenti"}});
}

// The first function reads the group's current id when it is called, not now. The second draws a
// number from the sequence on the save's own connection; PostgreSQL does not take back a drawn
// number on rollback, so a failed save can leave a gap.
void impostaChiave(gestione::SalvataggioGestione& s, DatiGruppo& d) {
    DatiGruppo* dati = &d;
    s.impostaChiave(
        "id_gruppo_utenti", [dati] { return dati->id(); },
        [](UnitOfWork& uow) {
            return uow.db().scalarValue("SELECT nextval('id_gruppo_utente_seq') AS id_gruppo");
        });
}

// The group comes first because the members and grants refer to its id. The result points into d
// instead of copying it, so d has to stay alive and in place until the save is done.
gestione::SalvataggioGestione salvataggio(DatiGruppo& d) {
    gestione::SalvataggioGestione s;
    s.aggiungi(parteGruppo(d));
    s.aggiungi(parteMembri(d));
    s.aggiungi(parteConcessi(d));
    impostaChiave(s, d);
    return s;
}

// Works from the id alone and leaves any loaded DatiGruppo untouched. If the statement throws,
// commit is not reached.
void elimina(Connection& db, const QVariant& id) {
    UnitOfWork uow(db);
    db.exec("SELECT * FROM elimina_gruppi_utenti(:id_gruppo_utenti::integer)", {{"id_gruppo_utenti", id}});
    uow.commit();
}

QString didascalia(const DatiGruppo& d) {
    // The row count is tested first, so the id is examined only when a row exists. A missing or
    // provisional group gets the general caption; group 3 named "Magazzino" gives "Gruppo Utente:
    // 3 - Magazzino".
    if (d.gruppo.rowCount() == 0 || gestione::eProvvisoria(d.id())) return QStringLiteral("Gruppi Utenti");
    return QStringLiteral("Gruppo Utente: ") + Campo(d.id()).asString() + " - " +
           d.gruppo.at(0, "descrizione_gruppo_utenti").asString();
}

DefinizioneRegistro registroGruppi() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("id_gruppo_utenti,descrizione_gruppo_utenti");
    d.tabella = FrammentoSql("gruppi_utenti");
    d.ordinamento = FrammentoSql("id_gruppo_utenti");
    d.colonne = {{"id_gruppo_utenti", "Id Gruppo Utente", true, true, 110},
                 {"descrizione_gruppo_utenti", "Descrizione Gruppo Utente", false, true, 200}};
    d.filtri = {DefinizioneRegistro::filtro("Id o Descrizione Gruppo Utente",
                                            "id_gruppo_utenti,descrizione_gruppo_utenti")};
    return d;
}

// Extends the definition from utenti, so changes made there carry over. Only columns and filters
// are added here, so livello has to be supplied by the fields of that definition.
DefinizioneRegistro registroUtenti() {
    DefinizioneRegistro d = utenti::registroUtenti();
    d.colonne << TColumnRegistro{"livello", "Livello", false, false, 50};
    d.filtri << DefinizioneRegistro::filtro("Livello Utente", "livello");
    return d;
}

// Component and form are both read because aggiungiConcesso needs the pair to recognise a grant;
// the functional group and description go into the new row for display.
DefinizioneRegistro registroComponenti() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("nome_componente,nome_form,gruppo_funzionale,descrizione");
    d.tabella = FrammentoSql("componenti_managed");
    d.ordinamento = FrammentoSql("gruppo_funzionale");
    d.colonne = {{"nome_componente", "Nome Componente", true, false, 100},
                 {"nome_form", "Nome Form", false, false, 100},
                 {"gruppo_funzionale", "Gruppo Funzionale", false, true, 100},
                 {"descrizione", "Descrizione", false, true, 200}};
    d.filtri = {DefinizioneRegistro::filtro("Nome Componente o Nome Form", "nome_componente,nome_form")};
    return d;
}

}  // namespace gruppiUtenti
