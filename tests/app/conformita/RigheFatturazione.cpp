/*
 * Builds the conformance rows of sales invoices and of credit notes. In both, crea fills new row
 * sets and stores them through the kind's own save, carica reads the document again by its key,
 * and salva changes the text of the first line before saving. Deletes pass the version held by the
 * copy to the kind, which runs the removal routine. The credit note also needs an invoice to refer
 * to, which its crea inserts first.
 */
#include "app/conformita/RigheConformita.h"
#include "core/Gestione.h"
#include "db/Decimal.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/SalvataggioFattura.h"
#include "invoicing/note/NoteAccredito.h"
#include <QDate>

namespace {

// A credit note of one line against an invoice of the demonstration customer.
RigaConformita rigaNotaAccredito() {
    namespace na = noteAccredito;
    RigaConformita r;
    r.tipo = na::TipoNotaAccreditoAddebito.nome();
    // Reads a stored note for carica, which captures this lambda by value because it runs after
    // this function has returned. The invoice's total is not part of the note, so it is looked up
    // through the invoice key in the header.
    const auto copia = [](Connection& db, int id) {
        na::DatiNota d;
        d.testata = na::LeggiTestata(db, id);
        d.righe = na::LeggiRighe(db, id);
        d.totaleFattura = db.scalarValue("SELECT totale FROM fatture_vendita WHERE id_fattura_vendita = :id",
                                         {{"id", d.testata.value(0, "id_fattura_vendita")}});
        return d;
    };
    r.crea = [](Connection& db) {
        // The invoice is written directly, without lines, since the note needs only its key and
        // total. The amounts agree with each other: 100 plus 22 of tax makes 122.
        const int fattura = db.scalar<int>(
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            " imponibile, iva, totale) VALUES (nextval('id_fattura_vendita_seq'), 9001,"
            " CAST(extract(year FROM current_date) AS integer), current_date, 'CL0001', 100, 22, 122)"
            " RETURNING id_fattura_vendita");
        const int anno = QDate::currentDate().year();
        na::DatiNota d;
        d.testata = na::NuovaTestata(db, na::Tipo::Credito, anno, 1, QDate::currentDate());
        d.testata.setValue(0, "codice_soggetto", "CL0001");
        d.testata.setValue(0, "id_fattura_vendita", fattura);
        d.righe = na::LeggiRighe(db, na::ChiaveNuova);
        const int riga = d.righe.appendRow();
        d.righe.setValue(riga, "descrizione_riga", "Reso");
        d.righe.setValue(riga, "quantita", 1);
        d.righe.setValue(riga, "prezzo_unitario", QVariant::fromValue(Decimal(10)));
        d.righe.setValue(riga, "codice_iva", "22");
        d.righe.setValue(riga, "iva", QVariant::fromValue(Decimal(22)));
        // Called once quantity, price and tax are in the line, because it computes from them. One
        // piece at 10 stays well below the invoice's 122.
        na::CalcolaRiga(d.righe, riga);
        // Must match the total inserted above: a new note has not passed through the reading that
        // looks it up.
        d.totaleFattura = QVariant::fromValue(Decimal(122));
        return Params{{"id_nota_accredito_addebito_vendita", na::Salva(db, d)}};
    };
    r.carica = [copia](Connection& db, const Params& k) -> std::any {
        return copia(db, k.valore("id_nota_accredito_addebito_vendita").toInt());
    };
    r.salva = [](Connection& db, std::any& c) {
        na::DatiNota& d = std::any_cast<na::DatiNota&>(c);
        // Only a line is changed and the header stays as read, so a stale copy must be refused
        // even when its header has no edits.
        d.righe.setValue(0, "descrizione_riga", "Modificato da questa stazione");
        na::Salva(db, d);
    };
    r.elimina = [](Connection& db, std::any& c) {
        const na::DatiNota& d = std::any_cast<na::DatiNota&>(c);
        // The version comes from the header row, as the note's data is given no separate one here.
        na::TipoNotaAccreditoAddebito.elimina(db, d.id(), d.testata.value(0, "versione"), [](const DocumentoBloccato& n) { na::Elimina(n, false); });
    };
    return r;
}


fatture::DatiFattura caricaFattura(Connection& db, const QVariant& id) {
    fatture::DatiFattura d;
    // Read before the header and lines: a save by another station in between leaves the copy with
    // the older version, so it is refused instead of overwriting newer data.
    d.versione = fatture::TipoFatturaVendita.leggiVersione(db, id);
    d.testata = fatture::LeggiTestataFattura(db, id);
    d.righe = fatture::CaricaRigheFattura(db, id);
    // Derived from the header, so it must follow its reading.
    d.tipo = fatture::TipoDi(d.testata);
    d.codiceIvaCorrente = "22";
    return d;
}

// An invoice of CL0001 with one line of VS-DN20, as the window saves it.
RigaConformita rigaFattura() {
    RigaConformita r;
    r.tipo = fatture::TipoFatturaVendita.nome();
    r.crea = [](Connection& db) {
        const QDate oggi = QDate::currentDate();
        fatture::DatiFattura d;
        d.testata = fatture::NuovaTestataFattura(db, oggi.year(), fatture::NumeroAnteprima(db, oggi.year()),
                                                 QDateTime::currentDateTime());
        const std::pair<const char*, QVariant> valori[] = {{"codice_soggetto", "CL0001"},
                                                           {"contatto", "Amministrazione"},
                                                           {"codice_termine_pagamento", "30 GG DF FM"},
                                                           {"codice_modalita_pagamento", "RB"}};
        for (const auto& [campo, valore] : valori) d.testata.setValue(0, campo, valore);
        // Lines are read under the provisional key to get the row set that the new line is
        // appended to.
        d.righe = fatture::CaricaRigheFattura(db, gestione::ChiaveProvvisoria.toInt());
        const int riga = d.righe.appendRow();
        d.righe.setValue(riga, "codice_articolo", "VS-DN20");
        d.righe.setValue(riga, "descrizione_riga", "Valvola a sfera DN20");
        d.righe.setValue(riga, "quantita", QVariant::fromValue(Decimal(2)));
        // The price is built from text, so it never passes through a binary floating point number.
        // Two pieces at 18.50 make 37.00 before tax.
        d.righe.setValue(riga, "prezzo", QVariant::fromValue(Decimal("18.50")));
        // Here the field holds the tax code as text, while a credit note's line keeps the code in
        // codice_iva and a decimal in iva.
        d.righe.setValue(riga, "iva", "22");
        d.codiceIvaCorrente = "22";
        const QVariant id = fatture::SalvaFattura(db, d, fatture::TabellaCodiciIva::carica(db));
        return Params{{"id_fattura_vendita", id}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        return caricaFattura(db, k.valore("id_fattura_vendita"));
    };
    r.salva = [](Connection& db, std::any& copia) {
        fatture::DatiFattura& d = std::any_cast<fatture::DatiFattura&>(copia);
        d.righe.setValue(0, "descrizione_riga", "Modificata da questa stazione");
        // The table of tax codes is loaded again for this save, on the connection that writes the
        // invoice.
        fatture::SalvaFattura(db, d, fatture::TabellaCodiciIva::carica(db));
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const fatture::DatiFattura& d = std::any_cast<fatture::DatiFattura&>(copia);
        fatture::TipoFatturaVendita.elimina(db, d.id(), d.versione, fatture::EliminaFattura);
    };
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaFatturazione() {
    return {rigaFattura(), rigaNotaAccredito()};
}
