// The commands that fulfil an order's service lines and tie a job order to a
// customer order, each run from two stations on the demonstration data: the
// other station runs the same command first, on the same document.
#include "app/conformita/RigheConformita.h"
#include "db/Decimal.h"
#include "db/TipoDocumento.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/CreaOrdiniDaCommessa.h"
#include "sales/evasione/AzioniEvasione.h"
#include "sales/evasione/ElenchiEvasione.h"
#include "sales/ordini/OrdiniCliente.h"
#include <stdexcept>

namespace {

RigaConformita rigaDelTipo(const QList<RigaConformita>& righe, const TipoDocumento& tipo) {
    for (const RigaConformita& r : righe)
        if (r.tipo == tipo.nome()) return r;
    throw std::logic_error("tipo senza riga di conformità: " + tipo.nome().toStdString());
}

// ---- "Evadi righe di servizio" ------------------------------------------------------

const QDate DataEvasione(2026, 3, 16);

// The order of the kind's own row, its first line (10 pieces) made a service.
Params ordineConServizio(Connection& db) {
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            " bene_materiale, tracciabile) VALUES ('SRV-COLLAUDO', 'Collaudo in opera', 'MP', 'PZ', false, false)"
            " ON CONFLICT (codice_articolo) DO NOTHING");
    const Params chiave = rigaDelTipo(righeConformitaVendite(), ordini::TipoOrdineCliente).crea(db);
    db.exec("UPDATE ordini_clienti_righe SET codice_articolo = 'SRV-COLLAUDO'"
            " WHERE id_ordine_cliente = :id AND numero_riga = 1",
            {{"id", chiave.valore("id_ordine_cliente")}});
    return chiave;
}

// The work list as the workbench builds it: the order's service line read
// from the flat list and dropped with 4 of its 10 to fulfil.
RowSet listaDelServizio(Connection& db, const Params& chiave) {
    evasione::FiltriEvasione f;
    f.articolo = true;
    f.codiceArticolo = "SRV-COLLAUDO";
    const RowSet elenco = evasione::ElencoOrdini(db, f);
    RowSet lista = evasione::NuovaListaEvasione();
    for (int r = 0; r < elenco.rowCount(); ++r)
        if (elenco.at(r, "id_ordine_cliente").asInteger() == Campo(chiave.valore("id_ordine_cliente")).asInteger())
            evasione::AggiungiRecord(lista, elenco, r, Decimal(4));
    if (lista.isEmpty()) throw std::logic_error("la riga di servizio non è nell'elenco");
    return lista;
}

void evadiServizi(Connection& db, RowSet& lista) {
    UnitOfWork uow(db);
    evasione::EvadiServizi(db, lista, DataEvasione);
    uow.commit();
}

RigaComando evadiRigheServizio() {
    RigaComando r;
    r.comando = evasione::EvadiRigheServizio.nome();
    r.crea = ordineConServizio;
    r.carica = [](Connection& db, const Params& k) -> std::any { return listaDelServizio(db, k); };
    r.esegui = [](Connection& db, std::any& copia) { evadiServizi(db, std::any_cast<RowSet&>(copia)); };
    // Another work list read the same line and fulfils its 4 first.
    r.cambia = [](Connection& db, const Params& k) {
        RowSet loro = listaDelServizio(db, k);
        evadiServizi(db, loro);
    };
    r.impronta = [](Connection& db, const Params& k) {
        return db.scalar<QString>("SELECT string_agg(numero_riga || ' ' || stato_riga || ' ' || trim_scale(quantita),"
                                  " ', ' ORDER BY numero_riga) FROM ordini_clienti_righe WHERE id_ordine_cliente = :id",
                                  {{"id", k.valore("id_ordine_cliente")}});
    };
    return r;
}

// ---- "Crea ordine cliente da commessa" ----------------------------------------------

// The dialog on the job order, confirmed for the demonstration customer.
creaOrdiniDaCommessa::Richiesta dialogoSullaCommessa(Connection& db, const Params& k) {
    creaOrdiniDaCommessa::Richiesta r;
    r.codiceCommessa = Campo(k.valore("codice_commessa")).asString();
    r.versioneCommessa = commesse::TipoCommessa.leggiVersione(db, k);
    r.causale = "101";
    r.cliente = "CL0001";
    r.descrizione = "Valvola della commessa " + r.codiceCommessa;
    return r;
}

RigaComando creaOrdineDaCommessa() {
    RigaComando r;
    r.comando = creaOrdiniDaCommessa::CreaOrdineDaCommessa.nome();
    r.crea = [](Connection& db) { return rigaDelTipo(righeConformitaProduzione(), commesse::TipoCommessa).crea(db); };
    r.carica = [](Connection& db, const Params& k) -> std::any { return dialogoSullaCommessa(db, k); };
    r.esegui = [](Connection& db, std::any& copia) {
        creaOrdiniDaCommessa::crea(db, std::any_cast<creaOrdiniDaCommessa::Richiesta&>(copia));
    };
    // Another station's dialog on the same job order confirms first.
    r.cambia = [](Connection& db, const Params& k) { creaOrdiniDaCommessa::crea(db, dialogoSullaCommessa(db, k)); };
    r.impronta = [](Connection& db, const Params& k) {
        return db.scalar<QString>("SELECT (SELECT count(*) FROM ordini_clienti) || ' ' || (SELECT count(*)"
                                  " FROM ordini_clienti_righe) || ' ' || coalesce((SELECT string_agg(id_ordine_cliente"
                                  " || '.' || numero_riga, ' ') FROM legami_pianificazione"
                                  " WHERE codice_commessa = :id), '')",
                                  {{"id", k.valore("codice_commessa")}});
    };
    return r;
}

const RegistraRigheConformita registra([] { return QList<RigaComando>{evadiRigheServizio(), creaOrdineDaCommessa()}; });

}  // namespace
