/*
 * Reads from the database who receives a document's e-mail, who sends it and its body text, and
 * passes such values to KvaUtils::SendMail. Both address lookups raise EKvaValidation instead of
 * returning when they find nobody to write to or no sender address; the sending itself runs no
 * query.
 */
#include "core/InvioDocumenti.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaUtils.h"

namespace invioDocumenti {

Indirizzo destinatario(Connection& db, const QString& codiceSoggetto, const QString& contatto) {
    // An empty or NULL :contatto switches the name filter off. Among rows of the same contact, the
    // one without seriale_indirizzi comes first and LIMIT 1 keeps it.
    const RowSet r = db.query("SELECT contatto, email FROM clienti_fornitori_contatti"
                              " WHERE codice_soggetto = :codice AND contatto_x_invio_fatture"
                              " AND (coalesce(:contatto, '') = '' OR contatto = :contatto)"
                              " ORDER BY contatto, seriale_indirizzi NULLS FIRST LIMIT 1",
                              {{"codice", codiceSoggetto}, {"contatto", contatto}});
    if (r.isEmpty()) throw EKvaValidation(ErroreContatto);
    QString email = r.at(0, "email").asString().trimmed();
    // 7 is the length of "mailto:"; the second trim drops blanks left after the prefix.
    if (email.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) email = email.mid(7).trimmed();
    return {r.at(0, "contatto").asString(), email};
}

Indirizzo mittente(Connection& db) {
    // The one-row subquery with a LEFT JOIN yields a row even for a user missing from
    // utenti_software, so r.at(0) holds and the error below can still name the session user.
    const RowSet r = db.query("SELECT coalesce(u.nome_utente, session_user::text) AS nome_utente, u.e_mail"
                              " FROM (SELECT 1) AS uno"
                              " LEFT JOIN utenti_software u ON u.nome_utente = session_user::text");
    const QString nome = r.at(0, "nome_utente").asString();
    const QString email = r.at(0, "e_mail").asString().trimmed();
    if (email.isEmpty()) throw EKvaValidation(ErroreMittente + nome);
    return {nome, email};
}

QString testo(Connection& db, const QString& categoria) {
    return db.scalar<QString>("SELECT coalesce((SELECT value FROM sys_config_kanvatra WHERE categoria = :categoria"
                              " AND sub_categoria = 'EMAIL' AND key = 'TESTO'), '')",
                              {{"categoria", categoria}});
}

void invia(const Indirizzo& a, const Indirizzo& da, const QString& oggetto, const QString& corpo,
           const QString& allegato, const QString& copia) {
    KvaUtils::SendMail(a.nome, a.email, da.nome, da.email, oggetto, corpo, allegato, true,
                       MDPrincipale ? MDPrincipale->EmailMethod : -1, copia);
}

}  // namespace invioDocumenti
