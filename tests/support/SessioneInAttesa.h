#pragma once
#include "db/Connection.h"
#include <QThread>

// Whether the session with backend `pid` waits on a lock held by another,
// asked through `osservatore` for at most ten seconds.
inline bool sessioneInAttesa(Connection& osservatore, int pid) {
    for (int i = 0; i < 500; ++i) {
        if (osservatore.scalar<bool>("SELECT cardinality(pg_blocking_pids(:pid)) > 0", {{"pid", pid}})) return true;
        QThread::msleep(20);
    }
    return false;
}
