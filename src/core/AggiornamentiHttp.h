#pragma once
#include <QByteArray>
#include <QUrl>
#include <functional>

// A blocking GET for the update protocol: it waits in a local event loop, so
// it serves both the check thread and the main thread (whose windows keep
// repainting meanwhile). The request carries the usual "text/html, */*"
// accept header and nothing else.
namespace aggiornamenti {

// Bytes received so far and the size the server announced (-1 when it
// announced none).
using AvanzamentoHttp = std::function<void(qint64 ricevuti, qint64 totale)>;

// The body of a 2xx reply. Anything else raises EKvaError with the reply's
// text (the server's explanation), or Qt's when the server gave none: an
// unreachable host, a non-2xx status, a certificate that does not verify
// (TLS errors are never ignored).
// `attesaMassimaMs` bounds a pause in the transfer, not the whole download;
// a reply that announces or brings more than `massimoByte` (none: -1) is
// dropped with EKvaError as soon as it does.
QByteArray ScaricaHttp(const QUrl& url, const AvanzamentoHttp& avanzamento = {}, int attesaMassimaMs = 30000,
                       qint64 massimoByte = -1);

}  // namespace aggiornamenti
