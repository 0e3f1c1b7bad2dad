// The commands on a maintenance job order beside its save and delete, each
// on the copy the window read: launch, close, reopen, the task list's
// materials loaded.
#include "app/conformita/RigheConformita.h"
#include "maintenance/commesse/CommesseManutenzione.h"

namespace {

namespace cm = commesseManutenzione;

// The key and the version read with it; the four commands below take both.
struct Copia {
    QString codice;
    QVariant versione;
};

// Used as carica by each row here, and also by the reopening's setup, which needs a copy of its
// own to close the job order.
std::any copiaDi(Connection& db, const Params& k) {
    const QString codice = Campo(k.valore("codice_commessa")).asString();
    return Copia{codice, cm::TipoCommessaManutenzione.leggiVersione(db, QVariant(codice))};
}

Params commessa(Connection& db) { return rigaConformitaDi(cm::TipoCommessaManutenzione).crea(db); }

// The inner function is captured by value because the row outlives this call. Leaving senzaCopia
// unset marks the command as one that works on a copy.
RigaComando comando(const ComandoDocumento& c, const std::function<Params(Connection&)>& crea,
                    const std::function<void(Connection&, const Copia&)>& esegui) {
    RigaComando r;
    r.comando = c.nome();
    r.crea = crea;
    r.carica = copiaDi;
    r.esegui = [esegui](Connection& db, std::any& copia) { esegui(db, std::any_cast<Copia&>(copia)); };
    return r;
}

QList<RigaComando> righe() {
    // Shared by the closing row and by the setup of the reopening; the value left in movimento is
    // not used.
    const auto chiudi = [](Connection& db, const Copia& c) {
        int movimento = 0;
        cm::chiudi(db, c.codice, c.versione, movimento);
    };
    return {
        comando(cm::ComandoLanciaManutenzione, commessa,
                [](Connection& db, const Copia& c) { cm::lancia(db, c.codice, c.versione); }),
        comando(cm::ComandoChiudiManutenzione, commessa, chiudi),
        comando(cm::ComandoRiapriManutenzione,
                [chiudi](Connection& db) {
                    // The job order is closed with a copy read just before. That copy is then
                    // dropped, and the row's own carica reads the version again after the closing.
                    const Params k = commessa(db);
                    chiudi(db, std::any_cast<Copia>(copiaDi(db, k)));
                    return k;
                },
                [](Connection& db, const Copia& c) { cm::riapri(db, c.codice, c.versione); }),
        comando(cm::ComandoCaricaDistintaManutenzione, commessa,
                [](Connection& db, const Copia& c) {
                    int movimento = 0;
                    cm::caricaDistinta(db, c.codice, c.versione, movimento);
                }),
    };
}

const RegistraRigheConformita registra(righe);

}  // namespace
