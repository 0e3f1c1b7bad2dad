#include "app/conformita/RigheConformita.h"

namespace {

struct Registro {
    QList<RigaComando> comandi;
    QList<RigaStato> stati;
};
// Built at its first use: the files that register rows are initialised in
// no fixed order.
Registro& registro() {
    static Registro r;
    return r;
}

}  // namespace

RegistraRigheConformita::RegistraRigheConformita(QList<RigaComando> comandi, QList<RigaStato> stati) {
    registro().comandi += comandi;
    registro().stati += stati;
}

QList<RigaComando> righeComandi() { return registro().comandi; }
QList<RigaStato> righeStati() { return registro().stati; }
