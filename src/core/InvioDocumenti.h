#pragma once
#include <QString>

class Connection;

// The e-mail of a document (invoice, credit or debit note, delivery note,
// purchase order) to the customer's invoice contact or the supplier: who receives it, who sends it, the configured
// body and the sending through the installation's mail method.
namespace invioDocumenti {

inline const QString ErroreContatto = QStringLiteral("Inserire il contatto per l'invio delle fatture via e-mail");
inline const QString ErroreMittente = QStringLiteral("Inserire l'indirizzo e-mail per l'utente ");
inline const QString ErroreInvio = QStringLiteral("Errore Email non Inviata:");

struct Indirizzo {
    QString nome, email;
};

// The customer's contacts flagged contatto_x_invio_fatture: the first read
// (by contatto), or the one named `contatto` when given; a leading "mailto:"
// dropped. None: EKvaValidation(ErroreContatto).
Indirizzo destinatario(Connection& db, const QString& codiceSoggetto, const QString& contatto = {});
// The connected user (utenti_software.nome_utente = the connection's user);
// empty e_mail: EKvaValidation(ErroreMittente + name).
Indirizzo mittente(Connection& db);
// sys_config_kanvatra (categoria, 'EMAIL', 'TESTO'); empty when missing.
QString testo(Connection& db, const QString& categoria);
// KvaUtils::SendMail with the mail dialog, the configured mail method and
// the copy recipient `copia` (none when empty). `allegato`: files separated by ";".
void invia(const Indirizzo& a, const Indirizzo& da, const QString& oggetto, const QString& corpo,
           const QString& allegato, const QString& copia = {});

}  // namespace invioDocumenti
