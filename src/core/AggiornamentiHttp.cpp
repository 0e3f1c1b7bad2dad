#include "core/AggiornamentiHttp.h"
#include "db/Errors.h"
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace aggiornamenti {

QByteArray ScaricaHttp(const QUrl& url, const AvanzamentoHttp& avanzamento, int attesaMassimaMs) {
    QNetworkAccessManager rete;
    QNetworkRequest richiesta(url);
    richiesta.setRawHeader("Accept", "text/html, */*");
    richiesta.setTransferTimeout(attesaMassimaMs);
    std::unique_ptr<QNetworkReply> risposta(rete.get(richiesta));
    QEventLoop attesa;
    if (avanzamento)
        QObject::connect(risposta.get(), &QNetworkReply::downloadProgress, &attesa,
                         [&avanzamento](qint64 ricevuti, qint64 totale) { avanzamento(ricevuti, totale); });
    QObject::connect(risposta.get(), &QNetworkReply::finished, &attesa, &QEventLoop::quit);
    if (!risposta->isFinished()) attesa.exec(QEventLoop::ExcludeUserInputEvents);
    if (risposta->error() != QNetworkReply::NoError)
        throw EKvaError(QStringLiteral("Errore HTTP su %1: %2")
                            .arg(url.toString(QUrl::RemoveUserInfo), risposta->errorString()));
    return risposta->readAll();
}

}  // namespace aggiornamenti
