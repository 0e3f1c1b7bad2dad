/*
 * Builds the conformity entries for three warehouse documents: a manual movement, a physical
 * inventory and a direct unload. An entry is a type name with callbacks: crea stores a sample and
 * returns its key as Params, carica turns that key into a copy inside a std::any, and salva and
 * elimina act on that copy. The type inside the std::any is a private contract of one entry, so a
 * change to what carica returns must be followed in the casts of salva and elimina. The unload
 * sample is built outside the anonymous namespace, so it can also be called with an order line
 * behind it.
 */
#include "app/conformita/RigheConformita.h"
#include "stock/MovimentiInterni.h"
#include "stock/scarichi/Scarichi.h"
#include "stock/inventario/Inventario.h"

namespace {

namespace mi = movimenti_interni;
namespace inv = inventario;

// A transfer of 3 VS-DN20 from the main warehouse to the machining line.
RigaConformita movimentoManuale() {
    RigaConformita r;
    r.tipo = mi::TipoMovimentoManuale.nome();
    r.crea = [](Connection& db) {
        // The causale has to be in the table before leggiCausale reads T01 into the header.
        db.exec("INSERT INTO causali (codice_causale, descrizione_causale, contropartita)"
                " VALUES ('T01', 'Trasferimento tra magazzini', true)");
        mi::Testata t;
        t.causale = mi::leggiCausale(db, "T01");
        // Taking the lowest id avoids a fixed operator, but the database must already hold at
        // least one.
        t.idOperatore = db.scalarValue("SELECT min(id_operatore) FROM operatori");
        t.dataEOra = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
        t.note = "Trasferimento";
        mi::VoceRiga v;
        v.codiceArticolo = "VS-DN20";
        v.quantita = Decimal(3);
        v.dalMagazzino = "MAG01";
        v.alMagazzino = "LIN01";
        RowSet righe = mi::righeVuote();
        // The rowset is still empty, so -1 names no existing row.
        mi::aggiungiRiga(db, righe, -1, t, v, "Valvola", "PZ");
        return Params{{"id_movimento_interno", mi::salva(db, t, righe)}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        return mi::carica(db, Campo(k.valore("id_movimento_interno")).asInteger());
    };
    r.salva = [](Connection& db, std::any& copia) {
        // The cast is to a reference, so the new note lands in the copy inside the std::any; a
        // cast to a value would change a temporary.
        mi::Movimento& m = std::any_cast<mi::Movimento&>(copia);
        m.testata.note = "Modificato da questa stazione";
        mi::salva(db, m.testata, m.righe);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        mi::elimina(db, std::any_cast<mi::Movimento&>(copia).testata);
    };
    r.cambiaRiga = toccaUnaRiga("id_movimento_interno", "movimenti_magazzino", "id_movimento_magazzino");
    return r;
}

// The code travels beside the header because salvaTestata and eliminaInventario take it as an
// argument of their own.
struct CopiaInventario {
    QString codice;
    inv::Testata testata;
};

// An inventory of one article in one warehouse. Unlike the movement, this entry leaves cambiaRiga
// at its default.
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
        // The version returned by the save replaces the one read at load. A second save or a
        // delete from the same copy then presents the version of its own last save, not an
        // outdated one.
        c.testata.versione = inv::salvaTestata(db, c.codice, "Modificato da questa stazione",
                                               QDateTime(QDate(2026, 3, 31), QTime(18, 0)), c.testata.versione);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const CopiaInventario& c = std::any_cast<CopiaInventario&>(copia);
        inv::eliminaInventario(db, c.codice, c.testata.versione);
    };
    return r;
}

struct CopiaScarico {
    RowSet testata;
    RowSet righe;
};

CopiaScarico scaricoLetto(Connection& db, const Params& k) {
    const int id = Campo(k.valore("id_gestione_scarichi")).asInteger();
    return {scarichi::leggiTestata(db, id), scarichi::leggiRighe(db, id)};
}

// The commits follow the save, so when salva throws, both rowsets keep their changes pending.
// After a success the saved values become the old values that the delete reads.
void salvaScarico(Connection& db, CopiaScarico& c) {
    scarichi::salva(db, c.testata, c.righe);
    c.testata.commitUpdates();
    c.righe.commitUpdates();
}

// A direct unload of 2 VS-DN20 from the main warehouse at 12.50.
RigaConformita scaricoDiretto() {
    RigaConformita r;
    r.tipo = scarichi::TipoScarico.nome();
    r.crea = [](Connection& db) { return scaricoDueValvole(db, false); };
    r.carica = [](Connection& db, const Params& k) -> std::any { return scaricoLetto(db, k); };
    r.salva = [](Connection& db, std::any& copia) {
        CopiaScarico& c = std::any_cast<CopiaScarico&>(copia);
        c.testata.setValue(0, "note", "Modificato da questa stazione");
        salvaScarico(db, c);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        // The id and version come from oldValue, the values last read or committed, so an unsaved
        // edit of the copy cannot redirect the delete. The callback borrows copia by reference and
        // therefore has to run before this call returns.
        scarichi::TipoScarico.elimina(db, std::any_cast<CopiaScarico&>(copia).testata.oldValue(0, "id_gestione_scarichi"), std::any_cast<CopiaScarico&>(copia).testata.oldValue(0, "versione"), [&](const DocumentoBloccato& d) { scarichi::eliminaScarico(d, std::any_cast<CopiaScarico&>(copia).testata); });
    };
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaMagazzino() {
    return {movimentoManuale(), inventarioFisico(), scaricoDiretto()};
}

// A stored unload of 2 VS-DN20 from the main warehouse at 12.50; with
// `dallOrdine`, of the demonstration order's open valve line, which the save
// splits into an open rest and the 2 fulfilled.
Params scaricoDueValvole(Connection& db, bool dallOrdine) {
    // Reading the rows of id -1 provides the rowset to which the sample row is appended.
    CopiaScarico c{scarichi::testataNuova(db, 2026), scarichi::leggiRighe(db, -1)};
    const int i = c.righe.appendRow();
    // The key handed back at the end is the id returned by salva, not this value.
    c.righe.setValue(i, "id_gestione_scarichi", 999999999);
    c.righe.setValue(i, "numero_riga", 1);
    c.righe.setValue(i, "codice_articolo", "VS-DN20");
    c.righe.setValue(i, "codice_magazzino", "MAG01");
    c.righe.setValue(i, "quantita", QVariant::fromValue(Decimal(2)));
    // The price is given as text, so 12.50 reaches Decimal without passing through a
    // floating-point number.
    c.righe.setValue(i, "prezzo_unitario", QVariant::fromValue(Decimal("12.50")));
    // The four discounts are set explicitly so that none is left unset in the new row.
    for (const char* s : {"sconto_1", "sconto_2", "sconto_3", "sconto_4"})
        c.righe.setValue(i, s, QVariant::fromValue(Decimal()));
    if (dallOrdine) {
        // The comparison is strict because a rest must stay open: a line of 5 leaves 3 after this
        // unload, while a line of exactly 2 would leave nothing to split. The ordering makes the
        // choice repeatable. Row 0 is read without a check, so the data must contain such a line.
        const RowSet aperta = db.query(
            "SELECT id_ordine_cliente, numero_riga FROM ordini_clienti_righe"
            " WHERE codice_articolo = 'VS-DN20' AND stato_riga = 0 AND quantita > 2"
            " ORDER BY id_ordine_cliente, numero_riga LIMIT 1");
        c.righe.setValue(i, "id_ordine_cliente", aperta.value(0, "id_ordine_cliente"));
        c.righe.setValue(i, "numero_riga_ordine", aperta.value(0, "numero_riga"));
    }
    const int id = scarichi::salva(db, c.testata, c.righe);
    return Params{{"id_gestione_scarichi", id}};
}
