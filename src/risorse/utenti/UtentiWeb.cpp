/*
 * Loads, saves and deletes an agent's web account in utenti_web. carica or nuovo fills
 * DatiUtenteWeb, and salvataggio builds a save with a single part that points back into that data,
 * which must therefore outlive it. Name and agent travel through the row, while the password takes
 * its own path: it stays in the password field and is sent as a digest by a separate call after
 * the row.
 */
#include "risorse/utenti/UtentiWeb.h"
#include "db/Errors.h"
#include "db/Segreti.h"
#include "risorse/CollegamentiRisorse.h"

QString DatiUtenteWeb::nome() const {
    return utente.rowCount() > 0 ? utente.at(0, "nome_utente").asString() : QString();
}

// The name as read, unaffected by typing; parteUtenteWeb treats an empty result as a new account.
QString DatiUtenteWeb::nomeSalvato() const {
    if (utente.rowCount() == 0 || utente.stato(0) == RowSet::Stato::Inserita) return QString();
    return Campo(utente.oldValue(0, "nome_utente")).asString();
}

namespace utentiWeb {

const TipoDocumento TipoUtenteWeb({.nome = "Utente web", .tabella = "utenti_web", .chiave = {"nome_utente"}});

UpdateSql sqlUtenteWeb() {
    return {"insert into utenti_web (nome_utente, codice_agente) values (:nome_utente, :codice_agente)",
            "UPDATE utenti_web SET nome_utente = :nome_utente, codice_agente = :codice_agente"
            " WHERE nome_utente = :OLD_nome_utente",
            "DELETE FROM utenti_web WHERE nome_utente = :OLD_nome_utente"};
}

RowSet leggiUtenteWeb(Connection& db, const QString& nome) {
    // The digest is nobody's to read: the window never shows it.
    return db.query("SELECT nome_utente, NULL::text AS passwd, codice_agente FROM utenti_web"
                    " WHERE nome_utente = :nome_utente",
                    {{"nome_utente", nome}});
}

void carica(Connection& db, DatiUtenteWeb& d, const QString& nome) {
    d.utente = leggiUtenteWeb(db, nome);
    d.password.clear();
}

void nuovo(Connection& db, DatiUtenteWeb& d) {
    // Loading with an empty name gives the columns and clears the typed password; the row is then
    // added by hand.
    carica(db, d, QString());
    d.utente.appendRow();
}

void impostaPassword(Connection& db, const QString& nome, const QString& password) {
    db.exec("SELECT * FROM imposta_password_utente_web(:nome_utente, :digest)",
            {{"nome_utente", nome}, {"digest", digestPasswordWeb(password)}});
}

gestione::ParteSalvataggio parteUtenteWeb(DatiUtenteWeb& d) {
    DatiUtenteWeb* dati = &d;
    gestione::ParteSalvataggio p = gestione::parteRowSet("utente_web", &d.utente, sqlUtenteWeb());
    // The password never enters the row, so a save that changes only the password has to be
    // recognised here.
    p.modificata = [dati] { return !dati->password.isEmpty() || dati->utente.hasPendingUpdates(); };
    auto scriviRiga = p.scrivi;
    p.scrivi = [dati, scriviRiga](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        scriviRiga(uow, chiavi);
        // Comes after the row write because it looks the account up by the name typed now: a new
        // or renamed account exists under that name only from then on.
        if (!dati->password.isEmpty()) impostaPassword(uow.db(), dati->nome(), dati->password);
    };
    auto conferma = p.conferma;
    // The typed password is kept until the save is confirmed, so a failed save can be repeated
    // without typing it again.
    p.conferma = [dati, conferma] {
        if (conferma) conferma();
        dati->password.clear();
    };
    // An account already stored may be saved with an empty password, which leaves its digest
    // untouched.
    p.valida = [dati] {
        if (dati->utente.rowCount() == 0 || dati->nome().trimmed().isEmpty())
            throw EKvaValidation(MessaggioNomeMancante);
        // An account without a password would let anyone in with an empty one.
        if (dati->nomeSalvato().isEmpty() && dati->password.isEmpty()) throw EKvaValidation(MessaggioPasswordMancante);
    };
    return p;
}

void impostaChiave(gestione::SalvataggioGestione& s, DatiUtenteWeb& d) {
    risorse::impostaChiaveDigitata(s, "nome_utente", [dati = &d] { return dati->nome(); });
}

gestione::SalvataggioGestione salvataggio(DatiUtenteWeb& d) {
    gestione::SalvataggioGestione s;
    s.aggiungi(parteUtenteWeb(d));
    impostaChiave(s, d);
    return s;
}

void elimina(UnitOfWork& uow, const QString& nome) {
    Connection& db = uow.db();
    db.exec("DELETE FROM utenti_web WHERE nome_utente = :nome_utente", {{"nome_utente", nome}});
}

// Commits on its own; use the other overload to delete inside a larger unit of work.
void elimina(Connection& db, const QString& nome) {
    UnitOfWork uow(db);
    elimina(uow, nome);
    uow.commit();
}

DefinizioneRegistro registroUtentiWeb() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("nome_utente,codice_agente");
    d.tabella = FrammentoSql("utenti_web");
    d.ordinamento = FrammentoSql("nome_utente");
    d.colonne = {{"nome_utente", "Nome Utente", true, true, 200}, {"codice_agente", "Codice Agente", false, true, 100}};
    return d;
}

}  // namespace utentiWeb
