#pragma once
#include <QString>

// The SMTP account's password lives in the desktop keyring only, under the
// key the mail layer asks for (posta::ChiavePasswordSmtp).
namespace passwordSmtp {

// Stores the password for the account on the server; an empty password
// removes it. The configuration window calls it.
void Salva(const QString& utente, const QString& server, const QString& password);

// The stored password, waiting for the keyring as long as the login does;
// empty when it has none or does not answer.
QString Leggi(const QString& utente, const QString& server);

}  // namespace passwordSmtp
