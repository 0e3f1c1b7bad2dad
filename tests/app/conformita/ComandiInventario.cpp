// The inventory's commands beside its save and delete: none works on a copy
// of the header, and all but the undo are refused once it is applied.
#include "app/conformita/RigheConformita.h"
#include "stock/inventario/Inventario.h"

namespace {

namespace inv = inventario;

const QDateTime Data(QDate(2026, 3, 31), QTime(18, 0));

QString codiceDi(const Params& k) { return Campo(k.valore("codice_inventario")).asString(); }

// The demonstration's inventory (the kind's own row), dated, its tags generated.
Params conCartellini(Connection& db) {
    const Params k = rigaConformitaDi(inv::TipoInventario).crea(db);
    const QString codice = codiceDi(k);
    inv::salvaTestata(db, codice, "Inventario di prova", Data, inv::leggiTestata(db, codice).versione);
    inv::generaCartellini(db, codice, Data);
    return k;
}

Params applicato(Connection& db) {
    const Params k = conCartellini(db);
    inv::applica(db, codiceDi(k));
    return k;
}

std::any codice(Connection&, const Params& k) { return codiceDi(k); }

RigaComando comando(const ComandoDocumento& c, const std::function<Params(Connection&)>& crea,
                    const std::function<void(Connection&, const QString&)>& esegui) {
    RigaComando r;
    r.comando = c.nome();
    r.senzaCopia = true;
    r.crea = crea;
    r.carica = codice;
    r.esegui = [esegui](Connection& db, std::any& copia) { esegui(db, std::any_cast<QString>(copia)); };
    return r;
}

// A tag written by hand: 3 VS-DN20 counted in the main warehouse.
void unCartellino(Connection& db, const QString& codice) {
    inv::NuovoCartellino c;
    c.codiceInventario = codice;
    c.codiceArticolo = "VS-DN20";
    c.revisione = 0;
    c.codiceMagazzino = "MAG01";
    c.quantita = "3";
    inv::salvaNuovoCartellino(db, c);
}

QList<RigaComando> comandi() {
    return {
        comando(inv::ComandoCartelliniInventario, conCartellini, unCartellino),
        comando(inv::ComandoImportaRilevazioni, conCartellini,
                [](Connection& db, const QString& c) { inv::importaRilevazioni(db, c); }),
        comando(inv::ComandoApplicaInventario, conCartellini, [](Connection& db, const QString& c) { inv::applica(db, c); }),
        comando(inv::ComandoAnnullaInventario, applicato,
                [](Connection& db, const QString& c) { inv::annullaMovimenti(db, c); }),
    };
}

// Each command the applied inventory forbids, refused with its message.
QList<RigaStato> stati() {
    QList<RigaStato> righe;
    for (const RigaComando& c : comandi()) {
        for (const ComandoDocumento* dichiarato : comandiDocumento()) {
            if (dichiarato->nome() != c.comando) continue;
            for (const StatoCheVieta& vieta : dichiarato->stati()) {
                RigaStato s;
                s.tipo = inv::TipoInventario.nome();
                s.comando = c.comando;
                s.messaggio = vieta.messaggio;
                s.crea = applicato;
                s.carica = codice;
                s.esegui = c.esegui;
                righe << s;
            }
        }
    }
    return righe;
}

const RegistraRigheConformita registra(comandi, stati);

}  // namespace
