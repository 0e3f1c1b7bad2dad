#include "masterdata/azienda/ParametriAziendali.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Valori.h"
#include <memory>

namespace parametriAziendali {

UpdateSql sqlParametri() {
    return {"INSERT INTO parametri_aziendali (codice_soggetto, soglia_qualificazione_fornitori, anno_esercizio,"
            " gestione_nc, sn_creati_in_produzione, codice_regime_fiscale)"
            " VALUES (:codice_soggetto, :soglia_qualificazione_fornitori, :anno_esercizio,"
            " :gestione_nc, :sn_creati_in_produzione, :codice_regime_fiscale)",
            "UPDATE parametri_aziendali SET codice_soggetto = :codice_soggetto,"
            " soglia_qualificazione_fornitori = :soglia_qualificazione_fornitori,"
            " anno_esercizio = :anno_esercizio, gestione_nc = :gestione_nc,"
            " sn_creati_in_produzione = :sn_creati_in_produzione, codice_regime_fiscale = :codice_regime_fiscale"
            " WHERE codice_soggetto = :OLD_codice_soggetto",
            "DELETE FROM parametri_aziendali WHERE codice_soggetto = :OLD_codice_soggetto"};
}

UpdateSql sqlContatori() {
    return {"INSERT INTO parametri_contatori (anno, id_offerta_cliente, id_ordine_cliente, id_ordine_fornitore,"
            " id_commessa, id_bolla_lavoro, id_rnc, id_bolla_lavoro_pro, id_manutenzione, id_manutenzione_str,"
            " id_ddt_uscita, id_fattura_vendita, numero_ricevuta_fiscale, numero_scontrino,"
            " numero_nota_accredito_vendita, numero_nota_addebito_vendita)"
            " VALUES (:anno, :id_offerta_cliente, :id_ordine_cliente, :id_ordine_fornitore,"
            " :id_commessa, :id_bolla_lavoro, :id_rnc, :id_bolla_lavoro_pro, :id_manutenzione, :id_manutenzione_str,"
            " :id_ddt_uscita, :id_fattura_vendita, :numero_ricevuta_fiscale, :numero_scontrino,"
            " :numero_nota_accredito_vendita, :numero_nota_addebito_vendita)",
            "UPDATE parametri_contatori SET anno = :anno, id_offerta_cliente = :id_offerta_cliente,"
            " id_ordine_cliente = :id_ordine_cliente, id_ordine_fornitore = :id_ordine_fornitore,"
            " id_commessa = :id_commessa, id_bolla_lavoro = :id_bolla_lavoro, id_rnc = :id_rnc,"
            " id_bolla_lavoro_pro = :id_bolla_lavoro_pro, id_manutenzione = :id_manutenzione,"
            " id_manutenzione_str = :id_manutenzione_str, id_ddt_uscita = :id_ddt_uscita,"
            " id_fattura_vendita = :id_fattura_vendita, numero_ricevuta_fiscale = :numero_ricevuta_fiscale,"
            " numero_scontrino = :numero_scontrino, numero_nota_accredito_vendita = :numero_nota_accredito_vendita,"
            " numero_nota_addebito_vendita = :numero_nota_addebito_vendita"
            " WHERE anno = :OLD_anno",
            "DELETE FROM parametri_contatori WHERE anno = :OLD_anno"};
}

RowSet leggiParametri(Connection& db) { return db.query("SELECT * FROM parametri_aziendali"); }

RowSet leggiContatori(Connection& db) { return db.query("SELECT * FROM parametri_contatori ORDER BY anno"); }

void assicuraRiga(RowSet& parametri) {
    if (parametri.columnCount() > 0 && parametri.rowCount() == 0) parametri.appendRow();
}

bool rigaVergine(const RowSet& parametri) {
    if (parametri.rowCount() != 1 || parametri.stato(0) != RowSet::Stato::Inserita) return false;
    for (int c = 0; c < parametri.columnCount(); ++c)
        if (!parametri.value(0, c).isNull()) return false;
    return true;
}

bool daScrivere(const RowSet& parametri) { return parametri.hasPendingUpdates() && !rigaVergine(parametri); }

void preparaPerScrittura(RowSet& parametri, const QVariant& codiceSoggetto) {
    if (parametri.rowCount() == 0) return;
    if (!valori::uguali(parametri.value(0, "codice_soggetto"), codiceSoggetto))
        parametri.setValue(0, "codice_soggetto", codiceSoggetto);
    if (parametri.value(0, "gestione_nc").isNull()) parametri.setValue(0, "gestione_nc", false);
}

int annoEsercizio(const RowSet& parametri) {
    return parametri.rowCount() > 0 ? parametri.at(0, "anno_esercizio").asInteger() : 0;
}

int rigaAnno(const RowSet& contatori, int anno) {
    for (int i = 0; i < contatori.rowCount(); ++i)
        if (!contatori.value(i, "anno").isNull() && contatori.at(i, "anno").asInteger() == anno) return i;
    return contatori.rowCount() > 0 ? 0 : -1;
}

namespace {

// What the parameters' part did to the row in memory during a save, to undo
// it when the save rolls back and to confirm it only when it was written.
struct ScritturaParametri {
    bool toccata = false;
    bool scritta = false;
    bool eraPendente = false;
    QVariant codice;
    QVariant gestioneNc;
};

bool parametriDaScrivere(const RowSet& righe, const QVariant& codice) {
    if (righe.rowCount() == 0 || rigaVergine(righe)) return false;
    return righe.hasPendingUpdates() || !valori::uguali(righe.value(0, "codice_soggetto"), codice);
}

}  // namespace

gestione::ParteSalvataggio parteParametri(RowSet& parametri) {
    RowSet* righe = &parametri;
    auto stato = std::make_shared<ScritturaParametri>();
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("parametri");
    // No `modificata`: whether the row must be written depends on the
    // record's real code, known only while saving.
    p.scrivi = [righe, stato](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        const QVariant codice = chiavi.value(QStringLiteral("codice_soggetto"));
        if (!parametriDaScrivere(*righe, codice)) return;
        *stato = {true, false, righe->hasPendingUpdates(), righe->value(0, "codice_soggetto"),
                  righe->value(0, "gestione_nc")};
        preparaPerScrittura(*righe, codice);
        righe->applyUpdates(uow.db(), sqlParametri());
        stato->scritta = true;
    };
    p.conferma = [righe, stato] {
        if (stato->scritta) righe->commitUpdates();
        *stato = {};
    };
    p.ripristina = [righe, stato] {
        if (!stato->toccata) return;
        if (!stato->eraPendente) {
            righe->cancelUpdates();
        } else {
            righe->setValue(0, "codice_soggetto", stato->codice);
            righe->setValue(0, "gestione_nc", stato->gestioneNc);
        }
        *stato = {};
    };
    p.annulla = [righe] {
        righe->cancelUpdates();
        assicuraRiga(*righe);
    };
    return p;
}

gestione::ParteSalvataggio parteContatori(RowSet& contatori) {
    return gestione::parteRowSet(QStringLiteral("contatori"), &contatori, sqlContatori());
}

void applicaAlModuloDati(const RowSet& parametri, TMDPrincipale& md) {
    if (parametri.rowCount() == 0) return;
    md.GestioneNC = parametri.at(0, "gestione_nc").asBoolean();
    md.GestioneSN = parametri.at(0, "sn_creati_in_produzione").asBoolean();
}

}  // namespace parametriAziendali
