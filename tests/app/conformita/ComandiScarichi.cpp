#include "app/conformita/RigheConformita.h"
#include "db/Decimal.h"
#include "stock/scarichi/Scarichi.h"

// The rows are made while the program's statics are: the kind's and the
// command's names are written here as declared, not read from them.
namespace {

struct ScaricoInFinestra {
    RowSet testata;
    RowSet righe;
};

ScaricoInFinestra scaricoInFinestra(Connection& db, const Params& k) {
    const int id = Campo(k.valore("id_gestione_scarichi")).asInteger();
    return {scarichi::leggiTestata(db, id), scarichi::leggiRighe(db, id)};
}

// A stored unload of 2 VS-DN20 from the main warehouse at 12.50; with
// `dallOrdine`, of the demonstration order's open valve line, which the save
// splits into an open rest and the 2 fulfilled.
Params scaricoDueValvole(Connection& db, bool dallOrdine) {
    ScaricoInFinestra c{scarichi::testataNuova(db, 2026), scarichi::leggiRighe(db, -1)};
    const int i = c.righe.appendRow();
    c.righe.setValue(i, "id_gestione_scarichi", 999999999);
    c.righe.setValue(i, "numero_riga", 1);
    c.righe.setValue(i, "codice_articolo", "VS-DN20");
    c.righe.setValue(i, "codice_magazzino", "MAG01");
    c.righe.setValue(i, "quantita", QVariant::fromValue(Decimal(2)));
    c.righe.setValue(i, "prezzo_unitario", QVariant::fromValue(Decimal("12.50")));
    for (const char* s : {"sconto_1", "sconto_2", "sconto_3", "sconto_4"})
        c.righe.setValue(i, s, QVariant::fromValue(Decimal()));
    if (dallOrdine) {
        const RowSet aperta = db.query(
            "SELECT id_ordine_cliente, numero_riga FROM ordini_clienti_righe"
            " WHERE codice_articolo = 'VS-DN20' AND stato_riga = 0 AND quantita > 2"
            " ORDER BY id_ordine_cliente, numero_riga LIMIT 1");
        c.righe.setValue(i, "id_ordine_cliente", aperta.value(0, "id_ordine_cliente"));
        c.righe.setValue(i, "numero_riga_ordine", aperta.value(0, "numero_riga"));
    }
    UnitOfWork uow(db);
    const int id = scarichi::salva(db, c.testata, c.righe);
    uow.commit();
    return Params{{"id_gestione_scarichi", id}};
}

// "Scarica" on the window's copy of a stored unload.
RigaComando confermaScarico() {
    RigaComando r;
    r.comando = scarichi::ConfermaScarico.nome();
    r.crea = [](Connection& db) { return scaricoDueValvole(db, false); };
    r.carica = [](Connection& db, const Params& k) -> std::any { return scaricoInFinestra(db, k); };
    r.esegui = [](Connection& db, std::any& copia) {
        scarichi::conferma(db, std::any_cast<ScaricoInFinestra&>(copia).testata);
    };
    return r;
}

// An unload of 2 valves of an order whose fulfilled line an invoice then
// bills, linked as the invoicing links the lines it bills.
RigaStato scaricoFatturato() {
    RigaStato r;
    r.tipo = scarichi::TipoScarico.nome();
    r.messaggio = scarichi::ErroreScaricoFatturato + "%1";
    r.crea = [](Connection& db) {
        const Params chiave = scaricoDueValvole(db, true);
        UnitOfWork uow(db);
        const int fattura = db.scalar<int>(
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            " imponibile, iva, totale) VALUES (nextval('id_fattura_vendita_seq'), 9002,"
            " CAST(extract(year FROM current_date) AS integer), current_date, 'CL0001', 25, 5.50, 30.50)"
            " RETURNING id_fattura_vendita");
        const QVariant id = chiave.valore("id_gestione_scarichi");
        db.query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente IN (SELECT id_ordine_cliente"
                 "  FROM acq_custom.gestione_scarichi_righe WHERE id_gestione_scarichi = :id) FOR UPDATE",
                 {{"id", id}});
        db.exec("UPDATE ordini_clienti_righe o SET id_fattura_vendita = :fattura"
                " FROM acq_custom.gestione_scarichi_righe s WHERE s.id_gestione_scarichi = :id"
                " AND o.id_ordine_cliente = s.id_ordine_cliente AND o.numero_riga = s.numero_riga_ordine",
                {{"fattura", fattura}, {"id", id}});
        uow.commit();
        return chiave;
    };
    r.carica = [](Connection& db, const Params& k) -> std::any { return scaricoInFinestra(db, k); };
    r.salva = [](Connection& db, std::any& copia) {
        ScaricoInFinestra& c = std::any_cast<ScaricoInFinestra&>(copia);
        c.righe.setValue(0, "quantita", QVariant::fromValue(Decimal(1)));
        UnitOfWork uow(db);
        scarichi::salva(db, c.testata, c.righe);
        uow.commit();
    };
    r.elimina = [](Connection& db, std::any& copia) {
        scarichi::eliminaScarico(db, std::any_cast<ScaricoInFinestra&>(copia).testata);
    };
    return r;
}

const RegistraRigheConformita registra([] { return QList<RigaComando>{confermaScarico()}; },
                                      [] { return QList<RigaStato>{scaricoFatturato()}; });

}  // namespace
