/*
 * Downloads an address and returns its body, turning every failure it detects into EKvaError.
 * Signals from the reply drive a local event loop: progress goes to the caller and is checked
 * against the size limit, and the end of the transfer stops the wait. Size, transport error and
 * HTTP status are then judged in that order.
 */
#include "core/AggiornamentiHttp.h"
#include "db/Errors.h"
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace aggiornamenti {

namespace {

// What the server said about its refusal, when it said something; else Qt's
// own text (unreachable host, TLS failure, timeout).
QString testoErrore(QNetworkReply& risposta, const QByteArray& corpo) {
    const QString detto = QString::fromUtf8(corpo).trimmed();
    // The body counts as the server's explanation only when an HTTP status shows that a server
    // replied.
    if (risposta.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !detto.isEmpty()) return detto;
    if (risposta.error() != QNetworkReply::NoError) return risposta.errorString();
    return QStringLiteral("risposta %1 %2")
        .arg(risposta.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
        .arg(risposta.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
}

}  // namespace

QByteArray ScaricaHttp(const QUrl& url, const AvanzamentoHttp& avanzamento, int attesaMassimaMs, qint64 massimoByte) {
    // Declared before the reply so that it is destroyed after it; a manager destroyed first would
    // delete the reply it owns, and unique_ptr would delete it again.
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
    bool troppoGrande = false;
    if (massimoByte >= 0) {
        // Zero means no buffer limit: nothing is read until the end, so a bounded buffer would
        // stall the transfer.
        risposta->setReadBufferSize(0);
        QObject::connect(risposta.get(), &QNetworkReply::downloadProgress, &attesa,
                         [&](qint64 ricevuti, qint64 totale) {
                             // An unknown total is -1 and passes. With a limit of 1000, (300, -1)
                             // goes on, while (300, 5000) and (1001, -1) stop.
                             if (ricevuti <= massimoByte && totale <= massimoByte) return;
                             troppoGrande = true;
                             risposta->abort();
                         });
    }
    // If the reply had already finished, its quit would be past and the loop would never end.
    if (!risposta->isFinished()) attesa.exec(QEventLoop::ExcludeUserInputEvents);
    // Also measures the received bytes, so the limit does not rest on progress signals alone.
    if (troppoGrande || (massimoByte >= 0 && risposta->bytesAvailable() > massimoByte))
        throw EKvaError(QStringLiteral("Il file %1 supera la dimensione massima di %2 byte: non viene scaricato")
                            .arg(url.toString(QUrl::RemoveUserInfo))
                            .arg(massimoByte));
    // Read before the status is judged, because testoErrore may need the body.
    const QByteArray corpo = risposta->readAll();
    const QVariant stato = risposta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status, only the reply's error decides.
    const bool statoBuono = !stato.isValid() || (stato.toInt() >= 200 && stato.toInt() < 300);
    if (risposta->error() != QNetworkReply::NoError || !statoBuono)
        throw EKvaError(QStringLiteral("Errore HTTP su %1: %2")
                            .arg(url.toString(QUrl::RemoveUserInfo), testoErrore(*risposta, corpo)));
    return corpo;
}

}  // namespace aggiornamenti
