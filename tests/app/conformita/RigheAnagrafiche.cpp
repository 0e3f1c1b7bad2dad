/*
 * Builds the conformance rows of four master record kinds. Each crea inserts a record by SQL under
 * a fixed code, and carica reads it together with its version. For the save, the closures compose
 * a SalvataggioGestione from the record's parts, give it a guard on the kind and the loaded
 * version, and only then run it. The delete hands the same loaded version to the kind's own
 * routine. The fixed codes are repeated in the elimina closures, so they must be changed together
 * with the inserts.
 */
#include "app/conformita/RigheConformita.h"
#include "core/Gestione.h"
#include "masterdata/agenti.h"
#include "masterdata/articoli/Articoli.h"
#include "masterdata/clienti/Clienti.h"
#include "masterdata/magazzini/Magazzini.h"
#include "masterdata/soggetti/Soggetti.h"

// The master records two stations may hold, on the demonstration data: an
// article of class MP stored in AI00, a customer saved through the
// customer window's own parts, an agent and a warehouse, saved and deleted
// as the register base does it (the version read before the record, or with
// it for the customer, the save's guard, the delete under the kind).

namespace {

const QString Modifica = QStringLiteral("Modificato da questa stazione");

// The record and the version it was read at travel together, so that a later save or delete is
// checked against that reading and not against the stored state.
struct CopiaArticolo {
    RowSet articolo;
    QVariant versione;
};

RigaConformita articolo() {
    RigaConformita r;
    r.tipo = articoli::TipoArticolo.nome();
    r.crea = [](Connection& db) {
        db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
                " magazzino_destinazione) VALUES ('CONF-ART', 'Articolo di prova', 'MP', 'AI00')");
        return Params{{"codice_articolo", QStringLiteral("CONF-ART")}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        CopiaArticolo c;
        c.articolo = articoli::leggiArticolo(db, k.valore("codice_articolo").toString());
        // Taken from the row set just read, so the version and the data come from the same
        // reading.
        c.versione = TipoDocumento::versioneLetta(c.articolo);
        return c;
    };
    r.salva = [](Connection& db, std::any& copia) {
        auto& c = std::any_cast<CopiaArticolo&>(copia);
        // A copy read after the record was deleted has no row 0 to edit. It is refused here with
        // the error for a changed record, before anything is written.
        if (c.articolo.isEmpty()) throw ERecordModificato();
        c.articolo.setValue(0, "descrizione_articolo", Modifica);
        gestione::SalvataggioGestione s;
        // The guard is given the address of the version, and the part below works on the copy's
        // own row set: `c` is a reference into the std::any, so both stay valid until the save
        // ends.
        articoli::impostaGuardia(s, c.articolo, &c.versione);
        s.aggiungi(articoli::parteArticolo(c.articolo));
        RowSet* a = &c.articolo;
        const auto codice = [a] { return a->value(0, "codice_articolo"); };
        // The second function ignores the unit of work and returns the code already in the row: an
        // article's key is typed in, not generated at the save.
        s.impostaChiave("codice_articolo", codice, [codice](UnitOfWork&) { return codice(); });
        s.salva(db);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        auto& c = std::any_cast<CopiaArticolo&>(copia);
        UnitOfWork uow(db);
        // The routine reports a refusal as text. An empty text leads to the commit; any other is
        // thrown as a validation error and the commit is never reached.
        const QString motivo = articoli::elimina(uow, QStringLiteral("CONF-ART"), c.versione);
        if (!motivo.isEmpty()) throw EKvaValidation(motivo);
        uow.commit();
    };
    return r;
}

RigaConformita soggetto() {
    RigaConformita r;
    r.tipo = soggetti::TipoSoggetto.nome();
    r.crea = [](Connection& db) {
        // The lowest existing codes of payment term and method are used, so the insert does not
        // depend on particular codes being present.
        const QString termine = db.scalar<QString>("SELECT min(codice_termine_pagamento) FROM termini_pagamento");
        const QString modalita =
            db.scalar<QString>("SELECT min(codice_modalita_pagamento) FROM modalita_pagamenti");
        db.exec("INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore, soggetto_attivo,"
                " codice_termine_pagamento, codice_modalita_pagamento)"
                " VALUES ('CONF-CLI', 'Cliente di prova', true, false, true, :termine, :modalita)",
                {{"termine", termine}, {"modalita", modalita}});
        return Params{{"codice_soggetto", QStringLiteral("CONF-CLI")}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        auto d = std::make_shared<DatiCliente>();
        clienti::carica(db, *d, k.valore("codice_soggetto").toString());
        return d;
    };
    r.salva = [](Connection& db, std::any& copia) {
        // This copies the shared pointer, not the customer: the edit reaches the caller's copy,
        // and the object stays alive while the guard holds pointers into it.
        auto d = std::any_cast<std::shared_ptr<DatiCliente>&>(copia);
        if (d->cliente.isEmpty()) throw ERecordModificato();
        d->cliente.setValue(0, "note_soggetto", Modifica);
        gestione::SalvataggioGestione s;
        clienti::aggiungiParti(s, *d);
        const RowSet* cliente = &d->cliente;
        s.impostaGuardia(soggetti::TipoSoggetto, [cliente] { return QVariant(soggetti::codiceLetto(*cliente)); },
                         &d->versione);
        s.salva(db);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        auto d = std::any_cast<std::shared_ptr<DatiCliente>&>(copia);
        // The removal runs on the unit of work of the locked document, so it belongs to the same
        // transaction as the guard's check.
        soggetti::TipoSoggetto.elimina(db, QStringLiteral("CONF-CLI"), d->versione, [](const DocumentoBloccato& b) {
            clienti::elimina(b.uow(), QStringLiteral("CONF-CLI"));
        });
    };
    return r;
}

struct CopiaAgente {
    DatiAgente dati;
    QVariant versione;
};

RigaConformita agente() {
    RigaConformita r;
    r.tipo = agenti::TipoAgente.nome();
    r.crea = [](Connection& db) {
        db.exec("INSERT INTO agenti (codice_agente, nome_agente, cognome_agente) VALUES ('CONF-AG', 'Mario', 'Rossi')");
        return Params{{"codice_agente", QStringLiteral("CONF-AG")}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        auto c = std::make_shared<CopiaAgente>();
        const QString codice = k.valore("codice_agente").toString();
        // The version must be read before the data. If another station saves between the two
        // reads, moving the version from 5 to 6, the copy holds new data with version 5 and is
        // refused, which does no harm. In the opposite order it would hold old data with version
        // 6, and its save would overwrite the other station's work unnoticed.
        c->versione = agenti::TipoAgente.leggiVersione(db, codice);
        agenti::carica(db, c->dati, codice);
        return c;
    };
    r.salva = [](Connection& db, std::any& copia) {
        auto c = std::any_cast<std::shared_ptr<CopiaAgente>&>(copia);
        if (c->dati.agente.isEmpty()) throw ERecordModificato();
        c->dati.agente.setValue(0, "nome_agente", Modifica);
        // The agent's parts come already composed from salvataggio, so only the guard is added
        // here.
        gestione::SalvataggioGestione s = agenti::salvataggio(c->dati);
        DatiAgente* d = &c->dati;
        s.impostaGuardia(agenti::TipoAgente, [d] { return QVariant(d->codiceSalvato()); }, &c->versione);
        s.salva(db);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        auto c = std::any_cast<std::shared_ptr<CopiaAgente>&>(copia);
        // The same composition serves the delete, which removes the parts it lists. The callback
        // refers to `s`, so `s` must live until elimina returns.
        const gestione::SalvataggioGestione s = agenti::salvataggio(c->dati);
        agenti::TipoAgente.elimina(db, QStringLiteral("CONF-AG"), c->versione,
                                   [&s](const DocumentoBloccato& d) { s.eliminaParti(d.uow()); });
    };
    return r;
}

struct CopiaMagazzino {
    RowSet magazzino;
    QVariant versione;
};

RigaConformita magazzino() {
    RigaConformita r;
    r.tipo = magazzini::TipoMagazzino.nome();
    r.crea = [](Connection& db) {
        db.exec("INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('CONF-MAG', 'Magazzino di prova')");
        return Params{{"codice_magazzino", QStringLiteral("CONF-MAG")}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        auto c = std::make_shared<CopiaMagazzino>();
        const QString codice = k.valore("codice_magazzino").toString();
        // Version first and record second, for the same reason as for the agent.
        c->versione = magazzini::TipoMagazzino.leggiVersione(db, codice);
        c->magazzino = magazzini::leggiMagazzino(db, codice);
        return c;
    };
    r.salva = [](Connection& db, std::any& copia) {
        auto c = std::any_cast<std::shared_ptr<CopiaMagazzino>&>(copia);
        if (c->magazzino.isEmpty()) throw ERecordModificato();
        c->magazzino.setValue(0, "nome_magazzino", Modifica);
        gestione::SalvataggioGestione s;
        s.aggiungi(magazzini::parteMagazzino(c->magazzino, QStringLiteral("editCodiceMagazzino")));
        const RowSet* m = &c->magazzino;
        const auto codice = [m] { return QVariant(magazzini::codice(*m)); };
        s.impostaChiave("codice_magazzino", codice, [codice](UnitOfWork&) { return codice(); });
        // The guard finds the record through codiceLetto, while the key of the save comes from
        // codice. Only the name is changed here, so both give CONF-MAG.
        s.impostaGuardia(magazzini::TipoMagazzino, [m] { return QVariant(magazzini::codiceLetto(*m)); },
                         &c->versione);
        s.salva(db);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        auto c = std::any_cast<std::shared_ptr<CopiaMagazzino>&>(copia);
        magazzini::TipoMagazzino.elimina(db, QStringLiteral("CONF-MAG"), c->versione, [](const DocumentoBloccato& d) {
            magazzini::elimina(d.uow(), QStringLiteral("CONF-MAG"));
        });
    };
    return r;
}

}  // namespace

// None of these rows sets cambiaRiga, which stays empty: the records have no lines for another
// station to change.
QList<RigaConformita> righeConformitaAnagrafiche() { return {articolo(), soggetto(), agente(), magazzino()}; }
