/*
 * Caps the process's address space, runs a function under the cap and ends the process with a code
 * telling how it went.
 */
#include "support/MemoriaLimitata.h"
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The process's virtual size now: the first field of /proc/self/statm, in pages.
qint64 dimensioneVirtuale() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

}  // namespace

void eseguiInMemoriaLimitata(qint64 margine, int millisecondi, const std::function<QString()>& prova) {
    // RLIMIT_AS counts the whole address space, so what is already mapped must be added to the
    // margin.
    const rlim_t limite = rlim_t(dimensioneVirtuale() + margine);
    const rlimit r{limite, limite};
    if (setrlimit(RLIMIT_AS, &r) != 0) {
        std::fprintf(stderr, "limite di memoria non impostato\n");
        std::_Exit(4);
    }
    QElapsedTimer tempo;
    tempo.start();
    const QString esito = prova();
    const bool inTempo = tempo.elapsed() < millisecondi;
    std::fprintf(stderr, "%s\n", esito.toUtf8().constData());
    if (!inTempo) std::fprintf(stderr, "troppo lento: %lld ms\n", static_cast<long long>(tempo.elapsed()));
    std::fflush(stderr);
    // _Exit skips destructors and need not flush streams, hence the fflush before it. Taking
    // exactly `millisecondi` already counts as late.
    std::_Exit(inTempo ? 0 : 3);
}
