/*
 * Builds the conformity entry for a maintenance job order. The copy pairs the header with a save
 * object already bound to it, so salva edits the header and runs that object, while elimina takes
 * the code and version from the same header.
 */
#include "app/conformita/RigheConformita.h"
#include "core/Gestione.h"
#include "maintenance/commesse/CommesseManutenzione.h"
#include "maintenance/pianificazione/PianificazioneManutenzioni.h"
#include <memory>

namespace {

namespace cm = commesseManutenzione;

// The window's copy and its save, as the window assembles it.
struct CopiaCommessaManutenzione {
    // Both members are shared pointers because the save is given the header's raw address. Copying
    // the struct, as std::any may do, then keeps that address valid; a RowSet held by value would
    // move away from it.
    std::shared_ptr<RowSet> testata;
    std::shared_ptr<gestione::SalvataggioGestione> salvataggio;
};

CopiaCommessaManutenzione copiaDi(Connection& db, const QString& codice) {
    CopiaCommessaManutenzione c{std::make_shared<RowSet>(cm::leggiTestata(db, codice)),
                                std::make_shared<gestione::SalvataggioGestione>()};
    cm::preparaSalvataggio(*c.salvataggio, c.testata.get());
    return c;
}

// A job order of the lathe's daily lubrication, created by hand for a day.
RigaConformita commessaDiManutenzione() {
    RigaConformita r;
    r.tipo = cm::TipoCommessaManutenzione.nome();
    r.crea = [](Connection& db) {
        // The bill is found by the article's description, so the sample depends on that article
        // and its bill being in the data.
        const int distinta = db.scalar<int>(
            "SELECT d.id_distinta FROM distinta_base d JOIN articoli a ON a.codice_articolo = d.codice_articolo"
            " WHERE a.descrizione_articolo = 'Lubrificazione giornaliera tornio'");
        const QString codice = pianificazioneManutenzioni::creaCommessaManuale(db, distinta, QDate(2026, 3, 2));
        return Params{{"codice_commessa", codice}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        return copiaDi(db, Campo(k.valore("codice_commessa")).asString());
    };
    r.salva = [](Connection& db, std::any& copia) {
        CopiaCommessaManutenzione& c = std::any_cast<CopiaCommessaManutenzione&>(copia);
        c.testata->setValue(0, "note_commessa", "Modificato da questa stazione");
        // The save needs just the connection, since copiaDi has already tied it to this header.
        c.salvataggio->salva(db);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const RowSet& t = *std::any_cast<CopiaCommessaManutenzione&>(copia).testata;
        cm::elimina(db, t.at(0, "codice_commessa").asString(), t.value(0, "versione"));
    };
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaManutenzione() {
    return {commessaDiManutenzione()};
}
