#include "risorse/utenti/UtentiWeb.h"
#include "db/Errors.h"
#include "risorse/utenti/Utenti.h"
#include <QCryptographicHash>

QString DatiUtenteWeb::nome() const {
    return utente.rowCount() > 0 ? utente.at(0, "nome_utente").asString() : QString();
}

QString DatiUtenteWeb::nomeSalvato() const {
    if (utente.rowCount() == 0 || utente.stato(0) == RowSet::Stato::Inserita) return QString();
    return Campo(utente.oldValue(0, "nome_utente")).asString();
}

namespace utentiWeb {

QString digestPassword(const QString& password) {
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

UpdateSql sqlUtenteWeb() {
    return {"insert into utenti_web (nome_utente, passwd, codice_agente)"
            " values (:nome_utente, :passwd, :codice_agente)",
            "UPDATE utenti_web SET nome_utente = :nome_utente, passwd = :passwd, codice_agente = :codice_agente"
            " WHERE nome_utente = :OLD_nome_utente",
            "DELETE FROM utenti_web WHERE nome_utente = :OLD_nome_utente"};
}

RowSet leggiUtenteWeb(Connection& db, const QString& nome) {
    return db.query("SELECT nome_utente,passwd,codice_agente FROM utenti_web WHERE nome_utente = :nome_utente",
                    {{"nome_utente", nome}});
}

void carica(Connection& db, DatiUtenteWeb& d, const QString& nome) {
    d.utente = leggiUtenteWeb(db, nome);
    d.password.clear();
}

void nuovo(Connection& db, DatiUtenteWeb& d) {
    carica(db, d, QString());
    d.utente.appendRow();
}

gestione::ParteSalvataggio parteUtenteWeb(DatiUtenteWeb& d) {
    DatiUtenteWeb* dati = &d;
    gestione::ParteSalvataggio p = utenti::conPasswordCifrata(
        gestione::parteRowSet("utente_web", &d.utente, sqlUtenteWeb()), &d.utente, "passwd", &d.password,
        [](Connection&, const QString& password) { return digestPassword(password); });
    p.valida = [dati] {
        if (dati->utente.rowCount() == 0 || dati->nome().trimmed().isEmpty())
            throw EKvaValidation(MessaggioNomeMancante);
        // An account without a password would let anyone in with an empty one.
        if (dati->nomeSalvato().isEmpty() && dati->password.isEmpty()) throw EKvaValidation(MessaggioPasswordMancante);
    };
    return p;
}

void impostaChiave(gestione::SalvataggioGestione& s, DatiUtenteWeb& d) {
    DatiUtenteWeb* dati = &d;
    s.impostaChiave(
        "nome_utente", [dati] { return QVariant(dati->nome()); },
        [dati](UnitOfWork&) { return QVariant(dati->nome()); });
}

gestione::SalvataggioGestione salvataggio(DatiUtenteWeb& d) {
    gestione::SalvataggioGestione s;
    s.aggiungi(parteUtenteWeb(d));
    impostaChiave(s, d);
    return s;
}

void elimina(Connection& db, const QString& nome) {
    UnitOfWork uow(db);
    db.exec("DELETE FROM utenti_web WHERE nome_utente = :nome_utente", {{"nome_utente", nome}});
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
