#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Where the login's remembered password is kept: the desktop keyring only.
// Every call returns at once; a keyring that fails or does not answer in time
// is taken as "no keyring" and the password is simply not remembered.
class Portachiavi {
public:
    virtual ~Portachiavi() = default;
    // `consegna` runs on the main thread with the stored secret, while
    // `contesto` lives; never when there is none or the keyring did not answer.
    virtual void leggi(const QString& chiave, QObject* contesto, std::function<void(const QString&)> consegna) = 0;
    virtual void scrivi(const QString& chiave, const QString& segreto) = 0;
    virtual void cancella(const QString& chiave) = 0;
};

// The keyring of the process: the desktop one unless a test put its own.
Portachiavi& portachiavi();
// nullptr goes back to the desktop keyring.
void impostaPortachiavi(std::unique_ptr<Portachiavi> p);
