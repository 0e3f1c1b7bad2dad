#pragma once
#include "db/Connection.h"
#include "db/Errors.h"
#include <QThread>
#include <exception>
#include <functional>
#include <thread>

// Whether the session with backend `pid` waits on a lock held by another,
// asked through `osservatore` for at most ten seconds.
inline bool sessioneInAttesa(Connection& osservatore, int pid) {
    for (int i = 0; i < 500; ++i) {
        if (osservatore.scalar<bool>("SELECT cardinality(pg_blocking_pids(:pid)) > 0", {{"pid", pid}})) return true;
        QThread::msleep(20);
    }
    return false;
}

// Two stations made deterministic by a lock, never by sleeping: our station
// runs `comando` on `nostra` in a thread of its own while the other station
// holds `altra` open with a lock the command needs; once the command waits
// on it (seen by `osservatore`, a third session), the other station commits
// and the command goes on with what it left.
struct DopoLAltraStazione {
    bool inAttesa = false;         // the command waited on the other station's lock
    std::exception_ptr errore;     // what the command raised; null when it went through
    // The message of the refusal the command raised for the user; empty when
    // it went through. Any other error is raised again.
    QString messaggio() const {
        if (!errore) return {};
        try {
            std::rethrow_exception(errore);
        } catch (const EKvaError& e) {
            return e.messaggio();
        }
    }
};
inline DopoLAltraStazione dopoLAltraStazione(Connection& nostra, Connection& osservatore, UnitOfWork& altra,
                                             const std::function<void()>& comando) {
    DopoLAltraStazione esito;
    const int pid = nostra.scalar<int>("SELECT pg_backend_pid()");
    std::thread stazione([&] {
        try {
            comando();
        } catch (...) {
            esito.errore = std::current_exception();
        }
    });
    esito.inAttesa = sessioneInAttesa(osservatore, pid);
    altra.commit();
    stazione.join();
    return esito;
}

// The same where the other station's unit of work is one a document's kind
// opens and commits itself (TipoDocumento::salva): `altra` runs the other
// station's write and then calls `attendi`, which starts our command and
// returns once it waits; the kind's commit follows `altra`.
inline DopoLAltraStazione dopoLAltraStazione(Connection& nostra, Connection& osservatore,
                                             const std::function<void(const std::function<void()>& attendi)>& altra,
                                             const std::function<void()>& comando) {
    DopoLAltraStazione esito;
    const int pid = nostra.scalar<int>("SELECT pg_backend_pid()");
    std::thread stazione;
    const auto attendi = [&] {
        stazione = std::thread([&] {
            try {
                comando();
            } catch (...) {
                esito.errore = std::current_exception();
            }
        });
        esito.inAttesa = sessioneInAttesa(osservatore, pid);
    };
    try {
        altra(attendi);
    } catch (...) {
        if (stazione.joinable()) stazione.join();
        throw;
    }
    if (stazione.joinable()) stazione.join();
    return esito;
}
