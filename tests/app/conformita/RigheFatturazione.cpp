#include "app/conformita/RigheConformita.h"
#include "core/Gestione.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/SalvataggioFattura.h"

namespace {

fatture::DatiFattura caricaFattura(Connection& db, const QVariant& id) {
    fatture::DatiFattura d;
    d.versione = fatture::TipoFatturaVendita.leggiVersione(db, id);
    d.testata = fatture::LeggiTestataFattura(db, id);
    d.righe = fatture::CaricaRigheFattura(db, id);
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
        d.righe = fatture::CaricaRigheFattura(db, gestione::ChiaveProvvisoria.toInt());
        const int riga = d.righe.appendRow();
        d.righe.setValue(riga, "codice_articolo", "VS-DN20");
        d.righe.setValue(riga, "descrizione_riga", "Valvola a sfera DN20");
        d.righe.setValue(riga, "quantita", QVariant::fromValue(Decimal(2)));
        d.righe.setValue(riga, "prezzo", QVariant::fromValue(Decimal("18.50")));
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
        fatture::SalvaFattura(db, d, fatture::TabellaCodiciIva::carica(db));
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const fatture::DatiFattura& d = std::any_cast<fatture::DatiFattura&>(copia);
        fatture::EliminaFattura(db, d.id(), d.versione);
    };
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaFatturazione() {
    return {rigaFattura()};
}
