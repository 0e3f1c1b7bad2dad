#include "app/conformita/RigheConformita.h"
#include "stock/MovimentiInterni.h"
#include "stock/inventario/Inventario.h"

namespace {

namespace mi = movimenti_interni;
namespace inv = inventario;

// A transfer of 3 VS-DN20 from the main warehouse to the machining line.
RigaConformita movimentoManuale() {
    RigaConformita r;
    r.tipo = mi::TipoMovimentoManuale.nome();
    r.crea = [](Connection& db) {
        db.exec("INSERT INTO causali (codice_causale, descrizione_causale, contropartita)"
                " VALUES ('T01', 'Trasferimento tra magazzini', true)");
        mi::Testata t;
        t.causale = mi::leggiCausale(db, "T01");
        t.idOperatore = db.scalarValue("SELECT min(id_operatore) FROM operatori");
        t.dataEOra = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
        t.note = "Trasferimento";
        mi::VoceRiga v;
        v.codiceArticolo = "VS-DN20";
        v.quantita = Decimal(3);
        v.dalMagazzino = "MAG01";
        v.alMagazzino = "LIN01";
        RowSet righe = mi::righeVuote();
        mi::aggiungiRiga(db, righe, -1, t, v, "Valvola", "PZ");
        return Params{{"id_movimento_interno", mi::salva(db, t, righe)}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        return mi::carica(db, Campo(k.valore("id_movimento_interno")).asInteger());
    };
    r.salva = [](Connection& db, std::any& copia) {
        mi::Movimento& m = std::any_cast<mi::Movimento&>(copia);
        m.testata.note = "Modificato da questa stazione";
        mi::salva(db, m.testata, m.righe);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        mi::elimina(db, std::any_cast<mi::Movimento&>(copia).testata);
    };
    return r;
}

struct CopiaInventario {
    QString codice;
    inv::Testata testata;
};

RigaConformita inventarioFisico() {
    RigaConformita r;
    r.tipo = inv::TipoInventario.nome();
    r.crea = [](Connection& db) {
        inv::Definizione d;
        d.codice = "INV_CONF";
        d.descrizione = "Inventario di prova";
        d.articoli = {"VS-DN20"};
        d.magazzini = {"MAG01"};
        inv::creaInventario(db, d);
        return Params{{"codice_inventario", d.codice}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const QString codice = Campo(k.valore("codice_inventario")).asString();
        return CopiaInventario{codice, inv::leggiTestata(db, codice)};
    };
    r.salva = [](Connection& db, std::any& copia) {
        CopiaInventario& c = std::any_cast<CopiaInventario&>(copia);
        c.testata.versione = inv::salvaTestata(db, c.codice, "Modificato da questa stazione",
                                               QDateTime(QDate(2026, 3, 31), QTime(18, 0)), c.testata.versione);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const CopiaInventario& c = std::any_cast<CopiaInventario&>(copia);
        inv::eliminaInventario(db, c.codice, c.testata.versione);
    };
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaMagazzino() {
    return {movimentoManuale(), inventarioFisico()};
}
