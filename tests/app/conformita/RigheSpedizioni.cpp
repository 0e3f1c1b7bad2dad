/*
 * Builds three conformance rows, for the outgoing DDT, the counter sale and the packing. Each row
 * holds the kind's name and a set of lambdas that work as a chain: crea stores a demo document and
 * returns its key, carica turns that key into a copy held in a std::any, and salva and elimina act
 * on that copy. The type carica puts in the std::any must be the one the other two cast to, or the
 * cast throws. The copy also carries the version read at load time, which elimina hands on. The
 * demo data the lambdas name, such as customer CL0001, must already exist.
 */
#include "app/conformita/RigheConformita.h"
#include "db/Decimal.h"
#include "shared_units/KvaDBUtils.h"
#include "shipping/ddt/DDTUscita.h"
#include "shipping/ddt/RigheDDTInCorso.h"
#include "shipping/ddt/SalvataggioDDT.h"
#include "shipping/packing/Packing.h"
#include "shipping/vendita/VenditaDiretta.h"

namespace {

// ---- outgoing DDT ------------------------------------------------------------------------------

RowSet testataDDT(Connection& db, const QVariant& id) {
    // xmin is PostgreSQL's id of the transaction that wrote the row version, so an update changes
    // it and the text works as a version mark. An id that matches nothing still returns the column
    // layout, which crea uses to build a new header.
    return db.query("SELECT d.*, true AS bloccata, CAST(d.xmin AS text) AS versione FROM ddt_uscita d"
                    " WHERE d.id_ddt_uscita = :id",
                    {{"id", id}});
}

// The checks, then the save in one unit of work, as the window runs them, on
// the connection's own working table.
void salvaDDT(Connection& db, RowSet& testata) {
    // The answer of Controlla is an input of SalvaDDT, so the checks have to run first. The
    // callback answers true at once, which lets the save run without a user.
    const bool scollega = salvataggio_ddt::Controlla(db, testata);
    salvataggio_ddt::SalvaDDT(db, testata, scollega, [] { return true; });
    // Reached only if SalvaDDT did not throw, so a failed save leaves the pending changes of the
    // header as they were.
    testata.commitUpdates();
}

RigaConformita ddtUscita() {
    RigaConformita r;
    r.tipo = ddt_uscita::TipoDDTUscita.nome();
    // Two pieces of the demo order's first line (VS-DN20) for CL0001.
    r.crea = [](Connection& db) {
        RigheDDTInCorso lavoro(db);
        lavoro.crea();
        // The working table belongs to the connection and may still hold rows of an earlier
        // document. Without the emptying they would be saved with this DDT.
        lavoro.svuota();
        // The lowest order number of the customer is taken, so the result does not depend on the
        // order in which the rows are read.
        const QVariant ordine =
            db.scalarValue("SELECT min(id_ordine_cliente) FROM ordini_clienti WHERE codice_soggetto = 'CL0001'");
        lavoro.inserisci({{"codice_articolo", "VS-DN20"},
                          {"revisione_articolo", 0},
                          {"codice_unita_misura", "PZ"},
                          {"quantita", 2},
                          {"prezzo_listino", 17.2},
                          {"magazzino_provenienza", "MAG01"},
                          {"descrizione_riga", "Valvola a sfera DN20 PN40 filettata"},
                          {"id_ordine_cliente", ordine},
                          {"ordine_cliente_numero_riga", 1},
                          {"posizione_riga_aggiuntiva", 1}});
        // No DDT is expected under -1, so the set starts empty and the appended row is row 0, the
        // index that the assignments below rely on.
        RowSet t = testataDDT(db, -1);
        t.appendRow();
        t.setValue(0, "id_ddt_uscita", ddt_uscita::ChiaveNuovo.toInt());
        t.setValue(0, "codice_bolla", ddt_uscita::ChiaveNuovo);
        t.setValue(0, "anno", QString::number(KvaDBUtils::GetAnnoEsercizio(db)));
        t.setValue(0, "data_bolla", QDate::currentDate());
        t.setValue(0, "codice_soggetto", "CL0001");
        t.setValue(0, "codice_causale", "101");
        salvaDDT(db, t);
        // The key is read from the header after the save, because until then the field holds the
        // placeholder for a new document.
        return Params{{"id_ddt_uscita", t.value(0, "id_ddt_uscita")}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        return testataDDT(db, k.valore("id_ddt_uscita"));
    };
    // Unlocked and confirmed again with a note, its rows as stored.
    r.salva = [](Connection& db, std::any& copia) {
        // The cast to a reference edits the object inside the std::any. A cast by value would
        // change a temporary copy and leave the caller's one as it was.
        RowSet& t = std::any_cast<RowSet&>(copia);
        RigheDDTInCorso lavoro(db);
        lavoro.crea();
        // The save takes its lines from the working table, not from the header, so the stored
        // lines have to be loaded there first.
        lavoro.caricaDaDDT(t.at(0, "id_ddt_uscita").asInteger());
        t.setValue(0, "note", "Modificato da questa stazione");
        salvaDDT(db, t);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const RowSet& t = std::any_cast<RowSet&>(copia);
        // The version passed is the one the copy was loaded with, not one read now, so a stale
        // copy can be told from the stored row. The callback receives the locked document and
        // deletes it together with its effects.
        ddt_uscita::TipoDDTUscita.elimina(db, t.at(0, "id_ddt_uscita").asInteger(), t.value(0, "versione"), [&](const DocumentoBloccato& d) { ddt_uscita::EliminaDDT(d, salvataggio_ddt::AnnullaEffettiDDT); });
    };
    return r;
}

// ---- counter sale ------------------------------------------------------------------------------

struct CopiaVendita {
    // Header and lines travel together in one std::any, because salva needs both to recompute the
    // total.
    RowSet testata;
    RowSet righe;
};

// Computes each line, then the total from the computed lines, then saves. Totalling before the
// loop would use amounts from before the latest edit. As with the DDT, both row sets are committed
// only once the save has returned.
void salvaVendita(Connection& db, CopiaVendita& v) {
    const vendita_diretta::CodiciIva codici = vendita_diretta::leggiCodiciIva(db);
    for (int r = 0; r < v.righe.rowCount(); ++r) vendita_diretta::calcolaRiga(v.righe, r, codici, false);
    vendita_diretta::OpzioniSalvataggio opzioni;
    opzioni.totaleRighe = vendita_diretta::totaleRighe(v.righe);
    vendita_diretta::salva(db, v.testata, v.righe, opzioni);
    v.testata.commitUpdates();
    v.righe.commitUpdates();
}

RigaConformita venditaDiretta() {
    RigaConformita r;
    r.tipo = vendita_diretta::TipoVenditaDiretta.nome();
    // A receipt to CL0001 for one VS-DN20 out of MAG01.
    r.crea = [](Connection& db) {
        // The lines are read for sale -1 to get an empty set with the right columns; the single
        // line of the receipt is appended to it.
        CopiaVendita v{vendita_diretta::testataNuova(db, KvaDBUtils::GetAnnoEsercizio(db)),
                       vendita_diretta::leggiRighe(db, -1)};
        v.testata.setValue(0, "codice_soggetto", "CL0001");
        v.testata.setValue(0, "nome_soggetto", "Cliente demo");
        const int i = v.righe.appendRow();
        v.righe.setValue(i, "numero_riga", 1);
        v.righe.setValue(i, "codice_articolo", "VS-DN20");
        v.righe.setValue(i, "codice_magazzino", "MAG01");
        v.righe.setValue(i, "quantita", QVariant::fromValue(Decimal(1)));
        // The price is built from text so that it stays exactly 18.50, without passing through a
        // binary floating point number.
        v.righe.setValue(i, "prezzo_unitario", QVariant::fromValue(Decimal("18.50")));
        v.righe.setValue(i, "codice_iva", "22");
        salvaVendita(db, v);
        return Params{{"id_vendita_diretta", v.testata.value(0, "id_vendita_diretta")}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const int id = k.valore("id_vendita_diretta").toInt();
        return CopiaVendita{vendita_diretta::leggiTestata(db, id), vendita_diretta::leggiRighe(db, id)};
    };
    r.salva = [](Connection& db, std::any& copia) {
        CopiaVendita& v = std::any_cast<CopiaVendita&>(copia);
        // Only the header changes here, yet salvaVendita still recomputes the lines and the total
        // before it writes.
        v.testata.setValue(0, "telefono", "0123 456789");
        salvaVendita(db, v);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const CopiaVendita& v = std::any_cast<CopiaVendita&>(copia);
        vendita_diretta::TipoVenditaDiretta.elimina(db, v.testata.at(0, "id_vendita_diretta").asInteger(), v.testata.value(0, "versione"), vendita_diretta::elimina);
    };
    return r;
}

// ---- packing -----------------------------------------------------------------------------------

struct CopiaPacking {
    // Same pairing as for the sale. The version that elimina needs is in the header, while the
    // edit made by salva is in the lines.
    RowSet testata;
    RowSet righe;
};

RigaConformita packingPronta() {
    RigaConformita r;
    r.tipo = packing::TipoPacking.nome();
    // One VS-DN20 of CL0001 made ready under the sale causal.
    r.crea = [](Connection& db) {
        RowSet t = packing::nuovaTestata(db);
        RowSet righe = packing::leggiRighe(db, packing::NuovoId);
        t.setValue(0, "codice_soggetto", "CL0001");
        t.setValue(0, "precarico_causale", "101");
        // aggiungiArticolo returns the index of the line it added, and the picked quantity goes
        // straight to that line.
        righe.setValue(packing::aggiungiArticolo(db, righe, "VS-DN20"), "quantita_prelevata", 1);
        return Params{{"id_packing", packing::salva(db, t, righe, true)}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const int id = k.valore("id_packing").toInt();
        return CopiaPacking{packing::leggiTestata(db, id), packing::leggiRighe(db, id)};
    };
    r.salva = [](Connection& db, std::any& copia) {
        CopiaPacking& p = std::any_cast<CopiaPacking&>(copia);
        // crea stored a quantity of 1, so 2 is a real change for the save to write.
        p.righe.setValue(0, "quantita_prelevata", 2);
        packing::salva(db, p.testata, p.righe, false);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const CopiaPacking& p = std::any_cast<CopiaPacking&>(copia);
        packing::elimina(db, p.testata.at(0, "id_packing").asInteger(), p.testata.value(0, "versione"));
    };
    // Of the three rows here only this one sets cambiaRiga. It is built from the key column, the
    // table of the lines and the column that identifies a line.
    r.cambiaRiga = toccaUnaRiga("id_packing", "packing_righe", "id_riga_packing");
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaSpedizioni() {
    return {ddtUscita(), venditaDiretta(), packingPronta()};
}
