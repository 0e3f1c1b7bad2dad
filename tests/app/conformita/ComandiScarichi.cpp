/*
 * Builds two conformance rows for stock unloads: the confirmation of a stored unload, and an
 * unload whose order line has been invoiced, where saving and deleting are expected to be refused
 * with a set message. Both start from scaricoDueValvole and load header and lines together through
 * scaricoInFinestra. The confirmation uses only the header, the save uses both.
 */
#include "app/conformita/RigheConformita.h"
#include "db/Decimal.h"
#include "stock/scarichi/Scarichi.h"

namespace {

struct ScaricoInFinestra {
    RowSet testata;
    RowSet righe;
};

// Header and lines are read by the same id, as two separate readings.
ScaricoInFinestra scaricoInFinestra(Connection& db, const Params& k) {
    const int id = Campo(k.valore("id_gestione_scarichi")).asInteger();
    return {scarichi::leggiTestata(db, id), scarichi::leggiRighe(db, id)};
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
    // No comando is set: the state is tried through salva and elimina instead of esegui.
    RigaStato r;
    r.tipo = scarichi::TipoScarico.nome();
    r.messaggio = scarichi::ErroreScaricoFatturato + "%1";
    r.crea = [](Connection& db) {
        const Params chiave = scaricoDueValvole(db, true);
        // The invoice, the order lock and the link are committed together, so the lock lasts until
        // the link is stored.
        UnitOfWork uow(db);
        // The amounts add up: 22 % of 25 is 5.50, for a total of 30.50.
        const int fattura = db.scalar<int>(
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            " imponibile, iva, totale) VALUES (nextval('id_fattura_vendita_seq'), 9002,"
            " CAST(extract(year FROM current_date) AS integer), current_date, 'CL0001', 25, 5.50, 30.50)"
            " RETURNING id_fattura_vendita");
        const QVariant id = chiave.valore("id_gestione_scarichi");
        // The orders are locked before their lines are written, and the result of the query is not
        // needed.
        db.query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente IN (SELECT id_ordine_cliente"
                 "  FROM acq_custom.gestione_scarichi_righe WHERE id_gestione_scarichi = :id) FOR UPDATE",
                 {{"id", id}});
        // Order and line number both have to match, so other lines of the same order stay without
        // the invoice.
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
        // Changes the quantity from 2 to 1, so the save has a real difference to write.
        c.righe.setValue(0, "quantita", QVariant::fromValue(Decimal(1)));
        scarichi::salva(db, c.testata, c.righe);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        // Key and version both come from the loaded header; the deletion proper runs in the
        // callback, which receives the locked document.
        scarichi::TipoScarico.elimina(db, std::any_cast<ScaricoInFinestra&>(copia).testata.oldValue(0, "id_gestione_scarichi"), std::any_cast<ScaricoInFinestra&>(copia).testata.oldValue(0, "versione"), [&](const DocumentoBloccato& d) { scarichi::eliminaScarico(d, std::any_cast<ScaricoInFinestra&>(copia).testata); });
    };
    return r;
}

// The first function gives the command rows, the second the state rows.
const RegistraRigheConformita registra([] { return QList<RigaComando>{confermaScarico()}; },
                                      [] { return QList<RigaStato>{scaricoFatturato()}; });

}  // namespace
