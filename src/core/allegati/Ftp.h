#pragma once
#include <QString>

// The attachment server: a plain FTP server that keeps each document's file
// under the document's id. Every call opens its own connection and closes it
// when done (passive mode, binary transfers), so a broken transfer never
// leaves a half-open session behind. Failures raise EKvaError with the
// server's or libcurl's words; the password never appears in them.
namespace ftp {

struct Impostazioni {
    QString host;
    int porta = 21;
    QString utente;
    QString password;
};

class ClientFtp {
public:
    explicit ClientFtp(Impostazioni impostazioni) : imp_(std::move(impostazioni)) {}

    // Stores the local file under `nomeRemoto` in the login's starting
    // folder, replacing a file of that name.
    void invia(const QString& fileLocale, const QString& nomeRemoto) const;
    // Fetches `nomeRemoto` into `fileLocale` (replaced). A failed fetch leaves
    // no partial file behind.
    void scarica(const QString& nomeRemoto, const QString& fileLocale) const;
    // Deletes `nomeRemoto` on the server; raises when it is not there.
    void elimina(const QString& nomeRemoto) const;

    const Impostazioni& impostazioni() const { return imp_; }

private:
    Impostazioni imp_;
};

// A remote name is a bare file name: no folder, no control characters,
// nothing the server could read as a second command.
bool nomeRemotoValido(const QString& nome);

}  // namespace ftp
