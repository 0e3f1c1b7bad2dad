// The outgoing DDT's commands beside its save and delete, on the
// demonstration data: the unlock of a stored note, its delete by another
// document's window that holds no copy of it, and the two row remedies that
// write a note's row onto its customer-order line.
#include "app/conformita/RigheConformita.h"
#include "db/TipoDocumento.h"
#include "sales/ordini/OrdiniCliente.h"
#include "shipping/ddt/DDTUscita.h"
#include "shipping/ddt/RigheDDTInCorso.h"
#include "shipping/ddt/SalvataggioDDT.h"
#include <stdexcept>

namespace du = ddt_uscita;

namespace {

// ---- "Sblocca DDT Evaso" and the delete without a copy ----------------------------------

// The kind's own note: two pieces of the demo order's first line.
Params unDDT(Connection& db) { return rigaConformitaDi(du::TipoDDTUscita).crea(db); }

// An invoice line naming the note, as the invoice window writes it.
const char* const FatturaIlDDT = "WITH f AS (INSERT INTO fatture_vendita DEFAULT VALUES RETURNING id_fattura_vendita)"
                                 " INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, id_ddt_uscita)"
                                 " SELECT id_fattura_vendita, 1, :id FROM f";

void sblocca(Connection& db, std::any& copia) {
    const RowSet& t = std::any_cast<RowSet&>(copia);
    du::SbloccaDDT(db, t.at(0, "id_ddt_uscita").asInteger(), t.value(0, "versione"));
}

RigaComando sbloccaDDT() {
    RigaComando r;
    r.comando = du::SbloccaDDTEvaso.nome();
    r.crea = unDDT;
    r.carica = rigaConformitaDi(du::TipoDDTUscita).carica;
    r.esegui = sblocca;
    return r;
}

RigaStato sbloccoVietato(const QString& messaggio, const char* stato) {
    RigaStato s;
    s.tipo = du::TipoDDTUscita.nome();
    s.comando = du::SbloccaDDTEvaso.nome();
    s.messaggio = messaggio;
    s.crea = [stato](Connection& db) {
        const Params chiave = unDDT(db);
        scriveSulDocumento("id_ddt_uscita", stato)(db, chiave);
        return chiave;
    };
    s.carica = rigaConformitaDi(du::TipoDDTUscita).carica;
    s.esegui = sblocca;
    return s;
}

// What the subcontracting order does to its note: the note's lock, its
// effects undone, its header deleted, in one unit of work.
void eliminaSenzaCopia(Connection& db, std::any& copia) {
    const int id = std::any_cast<int>(copia);
    UnitOfWork uow(db);
    du::BloccaPerEliminareSenzaCopia(db, id);
    salvataggio_ddt::AnnullaEffettiDDT(db, id);
    db.exec("DELETE FROM ddt_uscita WHERE id_ddt_uscita = :id", {{"id", id}});
    uow.commit();
}

std::any chiaveDDT(Connection&, const Params& k) { return Campo(k.valore("id_ddt_uscita")).asInteger(); }

RigaComando eliminaDDTSenzaCopia() {
    RigaComando r;
    r.comando = du::EliminaDDTDaAltroDocumento.nome();
    r.crea = unDDT;
    r.carica = chiaveDDT;
    r.esegui = eliminaSenzaCopia;
    r.senzaCopia = true;
    return r;
}

RigaStato eliminazioneSenzaCopiaVietata() {
    RigaStato s;
    s.tipo = du::TipoDDTUscita.nome();
    s.comando = du::EliminaDDTDaAltroDocumento.nome();
    s.messaggio = du::ErroreDDTFatturato + "%1";
    s.crea = [](Connection& db) {
        const Params chiave = unDDT(db);
        scriveSulDocumento("id_ddt_uscita", FatturaIlDDT)(db, chiave);
        return chiave;
    };
    s.carica = chiaveDDT;
    s.esegui = eliminaSenzaCopia;
    return s;
}

// ---- the row remedies on the customer order --------------------------------------------

// The kind's own order (line 1: 10 VS-DN20) and a new note's row on its
// first line: 12 VS-DN20 (more than ordered) or 1 GUARN-PTFE-DN20 (another article).
Params ordineConRigaDDT(Connection& db, bool articoloDiverso) {
    const Params chiave = rigaConformitaDi(ordini::TipoOrdineCliente).crea(db);
    RigheDDTInCorso lavoro(db);
    lavoro.crea();
    lavoro.svuota();
    lavoro.inserisci({{"codice_articolo", articoloDiverso ? "GUARN-PTFE-DN20" : "VS-DN20"},
                      {"revisione_articolo", 0},
                      {"codice_unita_misura", "PZ"},
                      {"quantita", articoloDiverso ? 1 : 12},
                      {"magazzino_provenienza", "MAG01"},
                      {"id_ordine_cliente", chiave.valore("id_ordine_cliente")},
                      {"ordine_cliente_numero_riga", 1},
                      {"posizione_riga_aggiuntiva", 1}});
    return chiave;
}

// The rows as the note's window shows them, with the order they read.
std::any righeMostrate(Connection& db, const Params&) {
    du::OpzioniLista o;
    o.causaleAttiva = true;
    o.soggetto = "CL0001";
    o.causale = "101";
    return du::CaricaRigheInCorso(db, o);
}

RigaComando rimedio(const ComandoDocumento& comando, int stato) {
    RigaComando r;
    r.comando = comando.nome();
    r.crea = [stato](Connection& db) { return ordineConRigaDDT(db, stato == du::ArticoloNonCorrispondente); };
    r.carica = righeMostrate;
    r.esegui = [stato](Connection& db, std::any& copia) {
        RowSet& righe = std::any_cast<RowSet&>(copia);
        for (int i = 0; i < righe.rowCount(); ++i)
            if (!righe.value(i, "stato_errore").isNull() && righe.at(i, "stato_errore").asInteger() == stato) {
                du::RisolviDifferenzaOrdine(db, righe, i, stato, 0);
                return;
            }
        throw std::logic_error("nessuna riga del DDT nello stato del rimedio");
    };
    // Another note ships the line meanwhile.
    r.cambia = scriveSulDocumento("id_ordine_cliente",
                                  "UPDATE ordini_clienti_righe SET stato_riga = 1"
                                  " WHERE id_ordine_cliente = :id AND numero_riga = 1");
    r.impronta = [](Connection& db, const Params& k) {
        return db.scalar<QString>("SELECT string_agg(numero_riga || ' ' || codice_articolo || ' ' || trim_scale(quantita)"
                                  " || ' ' || stato_riga, ', ' ORDER BY numero_riga) FROM ordini_clienti_righe"
                                  " WHERE id_ordine_cliente = :id",
                                  {{"id", k.valore("id_ordine_cliente")}});
    };
    return r;
}

const RegistraRigheConformita registra(
    [] {
        return QList<RigaComando>{sbloccaDDT(), eliminaDDTSenzaCopia(),
                                  rimedio(du::AggiornaOrdineConNuovoArticolo, du::ArticoloNonCorrispondente),
                                  rimedio(du::AggiornaOrdineConQuantitaDDT, du::QuantitaSuperiore)};
    },
    [] {
        // A line of the order line the note ships cancelled afterwards.
        return QList<RigaStato>{
            sbloccoVietato(du::ErroreDDTFatturato + "%1", FatturaIlDDT),
            sbloccoVietato(du::ErroreRigheAnnullate,
                           "UPDATE ordini_clienti_righe o SET stato_riga = 2 FROM ddt_uscita_righe w"
                           " JOIN ordini_clienti_righe l ON l.id_ordine_cliente = w.id_ordine_cliente"
                           "  AND l.numero_riga = w.ordine_cliente_numero_riga"
                           " WHERE w.id_ddt_uscita = :id AND o.id_ordine_cliente = l.id_ordine_cliente"
                           "  AND o.rif_riga = l.rif_riga AND o.stato_riga = 0"),
            eliminazioneSenzaCopiaVietata()};
    });

}  // namespace
