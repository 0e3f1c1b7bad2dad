#pragma once
#include "db/Connection.h"
#include "db/Errors.h"
#include "support/SessioneInAttesa.h"
#include <QString>
#include <exception>

// Two stations on one note, made deterministic by the lock the second one
// waits on, never by sleeping.
namespace due_stazioni {

// The message a refused command gave: an EKvaValidation's text, another
// error's marked as such; empty when it went through.
inline QString messaggioDi(const std::exception_ptr& errore) {
    if (!errore) return {};
    try {
        std::rethrow_exception(errore);
    } catch (const EKvaValidation& e) {
        return e.messaggio();
    } catch (const std::exception& e) {
        return "altro errore: " + QString::fromUtf8(e.what());
    }
    return {};
}

template <class Comando>
QString rifiuto(Comando comando) {
    try {
        comando();
    } catch (...) {
        return messaggioDi(std::current_exception());
    }
    return {};
}

struct Esito {
    bool inAttesa = false;   // the command waited on the other station's lock
    QString messaggio;       // as rifiuto()
};

// dopoLAltraStazione of the shared support, with the refusal's message.
template <class Comando>
Esito dopoLAltraStazione(Connection& db, Connection& osservatore, UnitOfWork& suaUow, Comando comando) {
    const DopoLAltraStazione e = ::dopoLAltraStazione(db, osservatore, suaUow, comando);
    return {e.inAttesa, messaggioDi(e.errore)};
}

}  // namespace due_stazioni
