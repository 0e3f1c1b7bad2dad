#include "app/conformita/RigheConformita.h"
#include <gtest/gtest.h>

namespace {

struct Registro {
    QList<std::function<QList<RigaComando>()>> comandi;
    QList<std::function<QList<RigaStato>()>> stati;
};
// Built at its first use: the files that register rows are initialised in
// no fixed order.
Registro& registro() {
    static Registro r;
    return r;
}

}  // namespace

RegistraRigheConformita::RegistraRigheConformita(std::function<QList<RigaComando>()> comandi,
                                                 std::function<QList<RigaStato>()> stati) {
    if (comandi) registro().comandi << comandi;
    if (stati) registro().stati << stati;
}

QList<RigaComando> righeComandi() {
    QList<RigaComando> righe;
    for (const auto& f : registro().comandi) righe += f();
    return righe;
}

QList<RigaStato> righeStati() {
    QList<RigaStato> righe;
    for (const auto& f : registro().stati) righe += f();
    return righe;
}

std::function<void(Connection&, const Params&)> scriveSulDocumento(const QString& colonna, const char* sql) {
    return [colonna, sql](Connection& db, const Params& chiave) {
        ASSERT_GE(db.exec(SqlDinamico(QString::fromUtf8(sql)), {{"id", chiave.valore(colonna)}}), 1) << sql;
    };
}
