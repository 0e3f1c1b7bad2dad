/*
 * Builds the conformance rows for the feasibility request, the customer order and the customer
 * offer. In each row crea stores a document for customer CL0001 and returns its key, carica reads
 * it back into a std::any, and salva and elimina work on that copy. The key names returned by crea
 * must match those carica looks up, and the stored type must match the later casts. The demo
 * customer, articles and operators have to be in the database beforehand.
 */
#include "app/conformita/RigheConformita.h"
#include "db/Decimal.h"
#include "db/TipoDocumento.h"
#include "sales/fattibilita/Fattibilita.h"
#include "sales/offerte/Offerte.h"
#include "sales/ordini/OrdiniCliente.h"

namespace {

RigaConformita richiestaFattibilita() {
    RigaConformita r;
    r.tipo = fattibilita::TipoRichiestaFattibilita.nome();
    r.crea = [](Connection& db) {
        RowSet p = fattibilita::Nuova(db);
        // One existing operator fills both the requester and the technical opinion, so the table
        // needs at least one operator.
        const QVariant operatore = db.scalarValue("SELECT min(id_operatore) FROM operatori");
        p.setValue(0, "codice_soggetto", "CL0001");
        p.setValue(0, "utente_richiesta", operatore);
        p.setValue(0, "utente_parere_tecnico", operatore);
        p.setValue(0, "nome_prodotto", "Valvola speciale");
        // Salva returns the id of the stored request, and that id is the whole key.
        return Params{{"id_progetto", fattibilita::Salva(db, p)}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        return fattibilita::Leggi(db, k.valore("id_progetto"));
    };
    r.salva = [](Connection& db, std::any& copia) {
        RowSet& p = std::any_cast<RowSet&>(copia);
        p.setValue(0, "oggetto", "Modificato da questa stazione");
        fattibilita::Salva(db, p);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const RowSet& p = std::any_cast<RowSet&>(copia);
        // The free function takes the version itself, while the order and the offer below go
        // through the elimina of their document type.
        fattibilita::Elimina(db, p.at(0, "id_progetto").asInteger(), p.value(0, "versione"));
    };
    return r;
}

// A valve with its gasket and lever for the demonstration customer.
RigaConformita ordineCliente() {
    RigaConformita r;
    r.tipo = ordini::TipoOrdineCliente.nome();
    r.crea = [](Connection& db) {
        DatiOrdine o;
        ordini::nuovo(db, o, QDate::currentDate());
        // The payment term and method come from the customer's own record, so the order matches
        // whatever the demo data says. Row 0 is read without a test, so CL0001 must exist.
        const RowSet c = db.query("SELECT codice_termine_pagamento, codice_modalita_pagamento FROM clienti_fornitori"
                                  " WHERE codice_soggetto = 'CL0001'");
        ordini::impostaCliente(db, o, "CL0001", {c.at(0, "codice_termine_pagamento").asString()},
                               {c.at(0, "codice_modalita_pagamento").asString()});
        o.testata.setValue(0, "codice_causale", "101");
        // Only the first element names std::pair. The type of the list is deduced from it, and the
        // other two braces are converted to that type.
        for (const auto& [articolo, quantita] : {std::pair{"VS-DN20", 10}, {"GUARN-PTFE-DN20", 20}, {"LEVA-DN20", 10}}) {
            // The article code is also used as the description. The returned index is needed at
            // once, because the quantity is set on that line and not by article.
            const int riga = ordini::aggiungiArticolo(db, o, articolo, QString::fromLatin1(articolo), "PZ", false,
                                                      QDateTime::currentDateTime());
            ordini::impostaQuantita(db, o, riga, QVariant::fromValue(Decimal(quantita)));
        }
        return Params{{"id_ordine_cliente", ordini::salva(db, o, {})}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        DatiOrdine o;
        ordini::carica(db, o, k.valore("id_ordine_cliente"), true);
        return o;
    };
    r.salva = [](Connection& db, std::any& copia) {
        DatiOrdine& o = std::any_cast<DatiOrdine&>(copia);
        // Changes a line and leaves the header alone, so this save has to notice an edit below the
        // header.
        o.righe.setValue(0, "descrizione_riga", "Modificato da questa stazione");
        ordini::salva(db, o, {});
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const DatiOrdine& o = std::any_cast<DatiOrdine&>(copia);
        // For orders the loaded version is a member of DatiOrdine, not a column of the header as
        // in the other two kinds.
        ordini::TipoOrdineCliente.elimina(db, o.id(), o.versione, ordini::elimina);
    };
    // Set for the order only, where a line is identified by its number within the order.
    r.cambiaRiga = toccaUnaRiga("id_ordine_cliente", "ordini_clienti_righe", "numero_riga");
    return r;
}

RigaConformita offertaCliente() {
    RigaConformita r;
    r.tipo = offerte::TipoOffertaCliente.nome();
    r.crea = [](Connection& db) {
        DatiOfferta o;
        offerte::nuovo(db, o, QDate::currentDate());
        offerte::impostaCliente(db, o, "CL0001");
        // The same three articles as the order, each with quantity 10 and an empty QVariant in the
        // place where the order passes false.
        for (const char* articolo : {"VS-DN20", "GUARN-PTFE-DN20", "LEVA-DN20"}) {
            const int riga = offerte::aggiungiArticolo(db, o, articolo, QString::fromLatin1(articolo), "PZ", QVariant(),
                                                       QDateTime::currentDateTime());
            offerte::impostaQuantita(db, o, riga, QVariant::fromValue(Decimal(10)));
        }
        // An offer has a key of two parts. The id comes from the save, and the revision is 0
        // because the offer is new; carica needs both.
        return Params{{"id_offerta", offerte::salva(db, o)}, {"revisione_offerta", 0}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        DatiOfferta o;
        offerte::carica(db, o, k.valore("id_offerta"), k.valore("revisione_offerta").toInt());
        return o;
    };
    r.salva = [](Connection& db, std::any& copia) {
        DatiOfferta& o = std::any_cast<DatiOfferta&>(copia);
        // The edit is on the header, the row set that also supplies the version to elimina.
        o.testata.setValue(0, "tempi_consegna", "Modificato da questa stazione");
        offerte::salva(db, o);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const DatiOfferta& o = std::any_cast<DatiOfferta&>(copia);
        // Id and revision are joined into one key by offerteChiave, so the delete is aimed at this
        // revision and not at the id alone.
        offerte::TipoOffertaCliente.elimina(db, offerte::offerteChiave(o.id(), o.revisione()), o.testata.value(0, "versione"), offerte::elimina);
    };
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaVendite() {
    return {richiestaFattibilita(), ordineCliente(), offertaCliente()};
}
