// Conformance rows of the commands on sales invoices beside their save and
// delete: the period run's deposit recall and the commissions' writes of the
// order lines an invoice bills. Each row stores its documents on the
// demonstration data with plain statements.
#include "app/conformita/RigheConformita.h"
#include "db/Decimal.h"
#include "invoicing/SalvataggioFattura.h"
#include "invoicing/creazione/AccontiCreazione.h"
#include "invoicing/creazione/CreazioneFatture.h"
#include "invoicing/provvigioni/Provvigioni.h"
#include <QDate>

namespace {

// Taken from the clock because the statements below date their rows with current_date: the invoice
// year, the number in the DDT code and the start of the period have to agree with those dates.
int annoFatture() { return QDate::currentDate().year(); }

// A new order of CL0001 under `termini`; its key.
int ordineDiConformita(Connection& db, const QString& termini, int richiamoAcconto = 0) {
    // The key is the highest one plus one, and coalesce gives 1 on an empty table. The aggregate
    // returns a row even then, so RETURNING still has a key to give back.
    return db.scalar<int>("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, riferimento_cliente,"
                          " data_ordine, codice_causale, termini_pagamento, modalita_pagamento, richiamo_acconto)"
                          " SELECT coalesce(max(id_ordine_cliente), 0) + 1, 'CL0001', 'Conformita', current_date,"
                          "  '101', :termini, 'RB', :richiamo FROM ordini_clienti"
                          " RETURNING id_ordine_cliente",
                          {{"termini", termini}, {"richiamo", richiamoAcconto}});
}

// ---- the period run's deposit recall ------------------------------------------------------

struct CorsaDelPeriodo {
    // The selection is loaded for this period, and the run receives both, so they have to stay a
    // pair.
    creazioneFatture::Periodo periodo;
    creazioneFatture::Selezione selezione;
};

// An order of CL0001 whose terms ask for a deposit, paid by deposit invoice
// 9301 (30.00 at 22) and delivered today with a DDT of one valve at 100.00:
// the run invoices the DDT and recalls the deposit. The key is the deposit
// invoice's.
RigaComando richiamoAcconti() {
    RigaComando r;
    r.comando = creazioneFatture::RichiamoAccontiCreazione.nome();
    // The copy of this row is a period with its selection. It has no field for a version of the
    // deposit invoice, which is the document the key names.
    r.senzaCopia = true;
    r.crea = [](Connection& db) {
        // A term already stored under this code is kept as it is, so the statement can run again
        // on the same data.
        db.exec("INSERT INTO termini_pagamento (codice_termine_pagamento, attivo, numero_rate, giorni_partenza,"
                " giorni_fissi, giorni_cadenza, fine_mese, prevede_acconto)"
                " VALUES ('ACCONTO 30 GG', true, 1, 30, 0, 0, false, true) ON CONFLICT DO NOTHING");
        // The order carries 1 in richiamo_acconto; the commission rows further down leave it at
        // the default 0.
        const int ordine = ordineDiConformita(db, QStringLiteral("ACCONTO 30 GG"), 1);
        // The amounts agree with each other: 22 % of 30 is 6.6, and 30 + 6.6 makes 36.6. The
        // fattura_acconto flag also keeps this invoice out of the first count of the impronta.
        const int acconto = db.scalar<int>(
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            " imponibile, iva, totale, fattura_acconto, rif_ordine_x_anticipo)"
            " VALUES (nextval('id_fattura_vendita_seq'), 9301, :anno, current_date, 'CL0001', 30, 6.6, 36.6, true,"
            "  :ordine) RETURNING id_fattura_vendita",
            {{"anno", annoFatture()}, {"ordine", ordine}});
        // One piece at 30 matches the header's taxable amount, and the line names the order again
        // beside the header's rif_ordine_x_anticipo.
        db.exec("INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, quantita, prezzo_unitario,"
                " codice_iva, id_ordine_cliente, descrizione_riga)"
                " VALUES (:acconto, 1, 1, 30, '22', :ordine, 'Acconto su Ordine in Corso')",
                {{"acconto", acconto}, {"ordine", ordine}});
        // The code is built from the year: in 2026 it is 2026 * 100000 + 901, that is 202600901.
        // The note is dated today, the last day of the period that carica asks for.
        const int ddt = db.scalar<int>(
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla, codice_soggetto, codice_causale)"
            " SELECT nextval('id_ddt_uscita_seq'), CAST(:anno * 100000 + 901 AS text), current_date, 'CL0001', '101'"
            " RETURNING id_ddt_uscita",
            {{"anno", annoFatture()}});
        // The line is tied to the DDT but the statement names no invoice for it. The second count
        // of the impronta takes it in once id_fattura_vendita is filled.
        db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga,"
                " data_operazione, codice_articolo, descrizione_riga, quantita, prezzo_unitario, id_ddt_uscita,"
                " riga_ddt_uscita) VALUES (:ordine, 1, 1, 1, now(), 'VS-DN20', 'Valvola a sfera DN20', 1, 100,"
                " :ddt, 1)",
                {{"ordine", ordine}, {"ddt", ddt}});
        // The deposit invoice is the key, not the order or the DDT, because cambia locks and
        // deletes the document this key names.
        return Params{{"id_fattura_vendita", acconto}};
    };
    r.carica = [](Connection& db, const Params&) -> std::any {
        CorsaDelPeriodo c;
        // From 1 January to today, so the DDT dated today falls inside on whatever day the tests
        // run.
        c.periodo = {QDate(annoFatture(), 1, 1), QDate::currentDate(), QStringLiteral("CL0001")};
        // The selection is read here and not in esegui. If the deposit invoice is deleted between
        // the two, the run still holds a selection made while it existed, which is the case this
        // row is for.
        c.selezione = creazioneFatture::CaricaSelezione(db, c.periodo);
        return c;
    };
    r.esegui = [](Connection& db, std::any& copia) {
        const CorsaDelPeriodo& c = std::any_cast<CorsaDelPeriodo&>(copia);
        // The selection goes in as it was loaded, without a second reading.
        creazioneFatture::CreaFattureVendita(db, c.periodo, QDate::currentDate(), c.selezione);
    };
    // Another station deletes the deposit invoice: the run must not recall it.
    r.cambia = [](Connection& db, const Params& chiave) {
        // Lock and delete share one unit of work, so the lock taken first still holds while the
        // function deletes the invoice.
        UnitOfWork uow(db);
        fatture::TipoFatturaVendita.bloccaSenzaCopia(db, chiave);
        // The key's entry has the same name as the placeholder, so chiave serves directly as the
        // parameters.
        db.exec("SELECT elimina_fattura_vendita(:id_fattura_vendita)", chiave);
        uow.commit();
    };
    r.impronta = [](Connection& db, const Params&) {
        // Counts are compared rather than ids, which come from a sequence. Deposit invoices are
        // left out, so deleting 9301 does not by itself change the first number. Both counts span
        // the whole tables, demonstration data included.
        return db.scalar<QString>(
            "SELECT (SELECT count(*) FROM fatture_vendita WHERE NOT fattura_acconto) || ' fatture, '"
            " || (SELECT count(*) FROM ordini_clienti_righe WHERE id_fattura_vendita IS NOT NULL)"
            " || ' righe d''ordine fatturate'");
    };
    return r;
}

// ---- commissions on the order lines an invoice bills ---------------------------------------

// An invoice of CL0001 billing two valves at 50.00 at 5 % of an order.
Params fatturaConRigaDOrdine(Connection& db) {
    const int ordine = ordineDiConformita(db, QStringLiteral("30 GG DF FM"));
    // Two valves at 50.00 make the taxable 100, and 22 of tax brings the total to 122.
    const int fattura =
        db.scalar<int>("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura,"
                       " codice_soggetto, imponibile, iva, totale)"
                       " VALUES (nextval('id_fattura_vendita_seq'), 9201, :anno, current_date, 'CL0001', 100, 22,"
                       "  122) RETURNING id_fattura_vendita",
                       {{"anno", annoFatture()}});
    // The link to the invoice is written on the order line itself, and righeProvvigioni finds the
    // line through it. The provvigione and blocca_provvigione columns are not set here.
    db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo, quantita,"
            " prezzo_unitario, percentuale_provvigioni, stato_riga, id_fattura_vendita)"
            " VALUES (:ordine, 1, 1, 'VS-DN20', 2, 50, 5, 1, :fattura)",
            {{"ordine", ordine}, {"fattura", fattura}});
    return Params{{"id_fattura_vendita", fattura}};
}

// Shared by both commission rows. The ORDER BY keeps the text the same whatever order the database
// reads the lines in.
QString righeProvvigioni(Connection& db, const Params& chiave) {
    // A line appears only when all three columns have a value: joining a null with || gives null,
    // and string_agg skips nulls.
    return db.scalar<QString>("SELECT string_agg(percentuale_provvigioni || ' ' || provvigione || ' '"
                              "   || blocca_provvigione, ',' ORDER BY id_ordine_cliente, numero_riga)"
                              " FROM ordini_clienti_righe WHERE id_fattura_vendita = :id_fattura_vendita",
                              chiave);
}

// The command is given the invoice's id alone, so the copy is just the key and the row is marked
// senzaCopia.
RigaComando aggiornaProvvigioni() {
    RigaComando r;
    r.comando = provvigioni::AggiornaProvvigioniRighe.nome();
    r.senzaCopia = true;
    r.crea = fatturaConRigaDOrdine;
    r.carica = [](Connection&, const Params& chiave) -> std::any { return chiave; };
    r.esegui = [](Connection& db, std::any& copia) {
        const Params& chiave = std::any_cast<Params&>(copia);
        provvigioni::AggiornaProvvigioniFattura(db, chiave.valore("id_fattura_vendita"));
    };
    r.impronta = righeProvvigioni;
    return r;
}

// What a commission window would hold: the order lines, with the invoice and the version they are
// written back under.
struct CopiaProvvigioni {
    QVariant fattura, versione;
    RowSet righe;
};

RigaComando provvigioniRigheFattura() {
    RigaComando r;
    r.comando = provvigioni::ProvvigioniRigheFattura.nome();
    r.crea = fatturaConRigaDOrdine;
    r.carica = [](Connection& db, const Params& chiave) -> std::any {
        CopiaProvvigioni c;
        c.fattura = chiave.valore("id_fattura_vendita");
        // The version is read before the lines. A write that lands between the two readings then
        // leaves an old version beside newer lines, never a fresh version beside stale ones.
        c.versione = fatture::TipoFatturaVendita.leggiVersione(db, c.fattura);
        c.righe = provvigioni::RigheOrdiniFattura(db, c.fattura);
        return c;
    };
    r.esegui = [](Connection& db, std::any& copia) {
        CopiaProvvigioni& c = std::any_cast<CopiaProvvigioni&>(copia);
        // Raises the rate from 5 to 8 so that there is a real change to write. Row 0 exists
        // because fatturaConRigaDOrdine bills exactly one order line.
        c.righe.setValue(0, "percentuale_provvigioni", QVariant::fromValue(Decimal(8)));
        provvigioni::ScriviRigheOrdini(db, c.fattura, c.versione, c.righe);
    };
    r.impronta = righeProvvigioni;
    return r;
}

// Registration happens when this object is constructed, during static initialisation. The rows are
// handed over as a function that builds them, not as a finished list.
const RegistraRigheConformita registraComandiFatture([] {
    return QList<RigaComando>{richiamoAcconti(), aggiornaProvvigioni(), provvigioniRigheFattura()};
});

}  // namespace
