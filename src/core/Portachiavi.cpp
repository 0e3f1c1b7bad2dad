#include "core/Portachiavi.h"
#include <QPointer>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString Servizio = QStringLiteral("Kanvatra One");
constexpr int AttesaMassimaMs = 3000;

// Without a session bus there is no keyring to ask; asking would only try to
// start a bus of its own.
bool busDisponibile() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

template <class Job>
Job* nuovoJob(const QString& chiave) {
    auto* job = new Job(Servizio);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);   // never a clear-text file
    job->setKey(chiave);
    return job;
}

class PortachiaviDesktop : public Portachiavi {
public:
    void leggi(const QString& chiave, QObject* contesto, std::function<void(const QString&)> consegna) override {
        if (!busDisponibile()) return;
        auto* job = nuovoJob<QKeychain::ReadPasswordJob>(chiave);
        // A bus without a keyring daemon may keep the job waiting for the bus
        // timeout: past a short wait the answer no longer counts.
        auto scaduto = std::make_shared<bool>(false);
        QTimer::singleShot(AttesaMassimaMs, contesto, [scaduto] { *scaduto = true; });
        QObject::connect(job, &QKeychain::Job::finished, contesto,
                         [scaduto, consegna = std::move(consegna)](QKeychain::Job* j) {
                             if (*scaduto || j->error() != QKeychain::NoError) return;
                             consegna(static_cast<QKeychain::ReadPasswordJob*>(j)->textData());
                         });
        job->start();
    }

    void scrivi(const QString& chiave, const QString& segreto) override {
        if (!busDisponibile()) return;
        auto* job = nuovoJob<QKeychain::WritePasswordJob>(chiave);
        job->setTextData(segreto);
        job->start();
    }

    void cancella(const QString& chiave) override {
        if (!busDisponibile()) return;
        nuovoJob<QKeychain::DeletePasswordJob>(chiave)->start();
    }
};

std::unique_ptr<Portachiavi>& istanza() {
    static std::unique_ptr<Portachiavi> p = std::make_unique<PortachiaviDesktop>();
    return p;
}

}  // namespace

Portachiavi& portachiavi() { return *istanza(); }

void impostaPortachiavi(std::unique_ptr<Portachiavi> p) {
    istanza() = p ? std::move(p) : std::make_unique<PortachiaviDesktop>();
}
