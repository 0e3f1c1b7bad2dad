/*
 * Loads and saves the company's parameters row and its yearly counters, and passes two of the
 * flags on to the main data module. Each table has its own save part. The parameters' part learns
 * the company code only during the save, changes the row in memory to match it, and remembers what
 * it changed in case the save rolls back. The counters' part first compares the values read with
 * those the database holds now, and refuses the save when another workstation has moved a counter
 * the user edited.
 */
#include "masterdata/azienda/ParametriAziendali.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <QStringList>
#include <memory>

namespace parametriAziendali {

// The row is found by the code it was read with, so a renamed company keeps its parameters. Only
// the columns listed are written; others that SELECT * brings in, such as the logos, are not
// touched by this part.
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

// Each field name is used both as a column of parametri_contatori and as a `nome` returned by
// blocca_contatori, so the spelling must match in both. A counter added to sqlContatori but not
// here would be written without the check of verificaContatoriLetti. The captions appear in the
// message to the user.
const std::vector<ContatoreAnnuale>& contatoriAnnuali() {
    static const std::vector<ContatoreAnnuale> contatori{
        {"id_offerta_cliente", "Offerte Cliente"},
        {"id_ordine_cliente", "Ordini Cliente"},
        {"id_ordine_fornitore", "Ordini Fornitore"},
        {"id_commessa", "Commesse"},
        {"id_bolla_lavoro", "Bolle Lavoro"},
        {"id_rnc", "RNC"},
        {"id_bolla_lavoro_pro", "id_bolla_lavoro_pro"},
        {"id_manutenzione", "Manutenzioni"},
        {"id_manutenzione_str", "Manutenzioni Str."},
        {"id_ddt_uscita", "DDT Uscita"},
        {"id_fattura_vendita", "Fatture Vendita"},
        {"numero_ricevuta_fiscale", "N.Ricevuta Fiscale"},
        {"numero_scontrino", "N.Scontrino"},
        {"numero_nota_accredito_vendita", "Numero Nota Accredito"},
        {"numero_nota_addebito_vendita", "Numero Nota Addebito"},
    };
    return contatori;
}

// The four texts go to a single arg() call, which replaces them in one pass, so a percent sign in
// the caption cannot be taken for a placeholder.
QString messaggioContatoreCambiato(const QString& didascalia, int anno, int ora, int letto) {
    return QStringLiteral("Attenzione: il contatore \"%1\" dell'anno %2 è stato cambiato da un'altra postazione"
                          " (ora %3, letto %4): annullare le modifiche, rileggere i contatori (F5)"
                          " e ripetere la modifica")
        .arg(didascalia, QString::number(anno), QString::number(ora), QString::number(letto));
}

// A counter read as 10 and left alone sends 10 for both the new and the old value, so a 12 stored
// meanwhile by someone else survives; typing 20 makes the two differ and 20 is written. IS
// DISTINCT FROM also treats a change from or to null as a change, where <> would yield null. The
// casts give a type to parameters that are compared only with each other.
UpdateSql sqlContatori() {
    // A counter the user left as read keeps what the view holds now: the
    // view's write sets only the counters whose value changes.
    return {"INSERT INTO parametri_contatori (anno, id_offerta_cliente, id_ordine_cliente, id_ordine_fornitore,"
            " id_commessa, id_bolla_lavoro, id_rnc, id_bolla_lavoro_pro, id_manutenzione, id_manutenzione_str,"
            " id_ddt_uscita, id_fattura_vendita, numero_ricevuta_fiscale, numero_scontrino,"
            " numero_nota_accredito_vendita, numero_nota_addebito_vendita)"
            " VALUES (:anno, :id_offerta_cliente, :id_ordine_cliente, :id_ordine_fornitore,"
            " :id_commessa, :id_bolla_lavoro, :id_rnc, :id_bolla_lavoro_pro, :id_manutenzione, :id_manutenzione_str,"
            " :id_ddt_uscita, :id_fattura_vendita, :numero_ricevuta_fiscale, :numero_scontrino,"
            " :numero_nota_accredito_vendita, :numero_nota_addebito_vendita)",
            "UPDATE parametri_contatori SET anno = :anno,"
            " id_offerta_cliente = CASE WHEN CAST(:id_offerta_cliente AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_id_offerta_cliente AS integer)"
            "   THEN CAST(:id_offerta_cliente AS integer) ELSE id_offerta_cliente END,"
            " id_ordine_cliente = CASE WHEN CAST(:id_ordine_cliente AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_id_ordine_cliente AS integer)"
            "   THEN CAST(:id_ordine_cliente AS integer) ELSE id_ordine_cliente END,"
            " id_ordine_fornitore = CASE WHEN CAST(:id_ordine_fornitore AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_id_ordine_fornitore AS integer)"
            "   THEN CAST(:id_ordine_fornitore AS integer) ELSE id_ordine_fornitore END,"
            " id_commessa = CASE WHEN CAST(:id_commessa AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_id_commessa AS integer)"
            "   THEN CAST(:id_commessa AS integer) ELSE id_commessa END,"
            " id_bolla_lavoro = CASE WHEN CAST(:id_bolla_lavoro AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_id_bolla_lavoro AS integer)"
            "   THEN CAST(:id_bolla_lavoro AS integer) ELSE id_bolla_lavoro END,"
            " id_rnc = CASE WHEN CAST(:id_rnc AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_id_rnc AS integer)"
            "   THEN CAST(:id_rnc AS integer) ELSE id_rnc END,"
            " id_bolla_lavoro_pro = CASE WHEN CAST(:id_bolla_lavoro_pro AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_id_bolla_lavoro_pro AS integer)"
            "   THEN CAST(:id_bolla_lavoro_pro AS integer) ELSE id_bolla_lavoro_pro END,"
            " id_manutenzione = CASE WHEN CAST(:id_manutenzione AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_id_manutenzione AS integer)"
            "   THEN CAST(:id_manutenzione AS integer) ELSE id_manutenzione END,"
            " id_manutenzione_str = CASE WHEN CAST(:id_manutenzione_str AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_id_manutenzione_str AS integer)"
            "   THEN CAST(:id_manutenzione_str AS integer) ELSE id_manutenzione_str END,"
            " id_ddt_uscita = CASE WHEN CAST(:id_ddt_uscita AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_id_ddt_uscita AS integer)"
            "   THEN CAST(:id_ddt_uscita AS integer) ELSE id_ddt_uscita END,"
            " id_fattura_vendita = CASE WHEN CAST(:id_fattura_vendita AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_id_fattura_vendita AS integer)"
            "   THEN CAST(:id_fattura_vendita AS integer) ELSE id_fattura_vendita END,"
            " numero_ricevuta_fiscale = CASE WHEN CAST(:numero_ricevuta_fiscale AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_numero_ricevuta_fiscale AS integer)"
            "   THEN CAST(:numero_ricevuta_fiscale AS integer) ELSE numero_ricevuta_fiscale END,"
            " numero_scontrino = CASE WHEN CAST(:numero_scontrino AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_numero_scontrino AS integer)"
            "   THEN CAST(:numero_scontrino AS integer) ELSE numero_scontrino END,"
            " numero_nota_accredito_vendita = CASE WHEN CAST(:numero_nota_accredito_vendita AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_numero_nota_accredito_vendita AS integer)"
            "   THEN CAST(:numero_nota_accredito_vendita AS integer) ELSE numero_nota_accredito_vendita END,"
            " numero_nota_addebito_vendita = CASE WHEN CAST(:numero_nota_addebito_vendita AS integer)"
            "   IS DISTINCT FROM CAST(:OLD_numero_nota_addebito_vendita AS integer)"
            "   THEN CAST(:numero_nota_addebito_vendita AS integer) ELSE numero_nota_addebito_vendita END"
            " WHERE anno = :OLD_anno",
            "DELETE FROM parametri_contatori WHERE anno = :OLD_anno"};
}

// Throws EKvaValidation when a counter the user edited no longer has the value that was read. For
// one read as 10 and edited to 20, a current 12 stops the save with "ora 12, letto 10"; a current
// 10 lets it pass. It must run before the counters are written, in the same unit of work.
void verificaContatoriLetti(Connection& db, const RowSet& contatori) {
    for (int i = 0; i < contatori.rowCount(); ++i) {
        // An inserted row has no previously read values to compare, and a deleted one is not
        // checked either.
        if (contatori.stato(i) != RowSet::Stato::Modificata) continue;
        QStringList nomi;
        for (const ContatoreAnnuale& c : contatoriAnnuali()) {
            const QString campo = QString::fromLatin1(c.campo);
            // Only edited counters are collected: the others keep the database's value in the
            // update, so a change made elsewhere does no harm to them.
            if (!valori::uguali(contatori.value(i, campo), contatori.oldValue(i, campo))) nomi << campo;
        }
        if (nomi.isEmpty()) continue;
        // The old year is used because the user may have edited `anno` itself, and the update
        // finds the row by the old year too.
        const int anno = Campo(contatori.oldValue(i, "anno")).asInteger();
        RowSet ora = db.query("SELECT nome, ultimo FROM blocca_contatori(:anno, CAST(:nomi AS text[]))",
                              {{"anno", anno}, {"nomi", nomi}});
        for (const ContatoreAnnuale& c : contatoriAnnuali()) {
            const QString campo = QString::fromLatin1(c.campo);
            // locate also moves `ora` to the row found, which the next line reads. A counter
            // missing from the reply is passed over without an error.
            if (!nomi.contains(campo) || !ora.locate("nome", campo)) continue;
            const int attuale = ora.field("ultimo").asInteger();
            const int letto = Campo(contatori.oldValue(i, campo)).asInteger();
            if (attuale != letto)
                throw EKvaValidation(messaggioContatoreCambiato(QString::fromUtf8(c.didascalia), anno, attuale, letto));
        }
    }
}

RowSet leggiParametri(Connection& db) { return db.query("SELECT * FROM parametri_aziendali"); }

RowSet leggiContatori(Connection& db) { return db.query("SELECT * FROM parametri_contatori ORDER BY anno"); }

// Gives the page a row to edit when the table is empty. A row set without columns has not been
// filled by a query and is left alone.
void assicuraRiga(RowSet& parametri) {
    if (parametri.columnCount() > 0 && parametri.rowCount() == 0) parametri.appendRow();
}

// Recognises the row added by assicuraRiga while nothing has been entered in it. One non-null
// column is enough to make it a real row.
bool rigaVergine(const RowSet& parametri) {
    if (parametri.rowCount() != 1 || parametri.stato(0) != RowSet::Stato::Inserita) return false;
    for (int c = 0; c < parametri.columnCount(); ++c)
        if (!parametri.value(0, c).isNull()) return false;
    return true;
}

// The blank row of assicuraRiga counts as a pending insert, so hasPendingUpdates alone would
// report a change the user never made.
bool daScrivere(const RowSet& parametri) { return parametri.hasPendingUpdates() && !rigaVergine(parametri); }

// Completes the row just before it is written: it takes the code of the company being saved, and
// an unset gestione_nc becomes false. The code is set only when it differs. An empty row set is
// left as it is.
void preparaPerScrittura(RowSet& parametri, const QVariant& codiceSoggetto) {
    if (parametri.rowCount() == 0) return;
    if (!valori::uguali(parametri.value(0, "codice_soggetto"), codiceSoggetto))
        parametri.setValue(0, "codice_soggetto", codiceSoggetto);
    if (parametri.value(0, "gestione_nc").isNull()) parametri.setValue(0, "gestione_nc", false);
}

// 0 stands for no parameters row.
int annoEsercizio(const RowSet& parametri) {
    return parametri.rowCount() > 0 ? parametri.at(0, "anno_esercizio").asInteger() : 0;
}

// Falls back to the first row when the year is not there, so a result of 0 does not prove a match:
// with rows for 2022 and 2023, asking for 2024 returns the row of 2022. Only an empty set gives
// -1. Rows without a year yet are skipped in the search.
int rigaAnno(const RowSet& contatori, int anno) {
    for (int i = 0; i < contatori.rowCount(); ++i)
        if (!contatori.value(i, "anno").isNull() && contatori.at(i, "anno").asInteger() == anno) return i;
    return contatori.rowCount() > 0 ? 0 : -1;
}

namespace {

// What the parameters' part did to the row in memory during a save, to undo
// it when the save rolls back and to confirm it only when it was written.
struct ScritturaParametri {
    // parteParametri fills these fields by position, so their order must not change without
    // changing that assignment. This one says that the row in memory may have been altered by the
    // save.
    bool toccata = false;
    // Set only after applyUpdates has returned, so a write that threw is never confirmed.
    bool scritta = false;
    // Whether the user had unsaved edits before the save touched the row; it decides how the row
    // is put back.
    bool eraPendente = false;
    // The values held before preparaPerScrittura, the only two columns it may change.
    QVariant codice;
    QVariant gestioneNc;
};

// Unlike daScrivere, this also asks for a write when the user changed nothing here but the
// company's code did: a row stored under "A" must follow when the record is saved as "B".
bool parametriDaScrivere(const RowSet& righe, const QVariant& codice) {
    if (righe.rowCount() == 0 || rigaVergine(righe)) return false;
    return righe.hasPendingUpdates() || !valori::uguali(righe.value(0, "codice_soggetto"), codice);
}

}  // namespace

gestione::ParteSalvataggio parteParametri(RowSet& parametri) {
    RowSet* righe = &parametri;
    // The callbacks share one state, and copies of the part keep sharing it. The row set is held
    // by pointer and must outlive the part.
    auto stato = std::make_shared<ScritturaParametri>();
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("parametri");
    // No `modificata`: whether the row must be written depends on the
    // record's real code, known only while saving.
    p.scrivi = [righe, stato](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // Whatever puts codice_soggetto into `chiavi` has to run earlier in the save.
        const QVariant codice = chiavi.value(QStringLiteral("codice_soggetto"));
        if (!parametriDaScrivere(*righe, codice)) return;
        *stato = {true, false, righe->hasPendingUpdates(), righe->value(0, "codice_soggetto"),
                  righe->value(0, "gestione_nc")};
        // The snapshot above comes first: once this call has run, the former code and flag are
        // gone from the row, and a failure in applyUpdates could not be undone.
        preparaPerScrittura(*righe, codice);
        righe->applyUpdates(uow.db(), sqlParametri());
        stato->scritta = true;
    };
    p.conferma = [righe, stato] {
        // When this save wrote nothing, the row set is left alone, including a blank row that is
        // still waiting for input.
        if (stato->scritta) righe->commitUpdates();
        *stato = {};
    };
    // Undoes in memory what the save did. Without earlier edits the save's own changes are the
    // only pending ones and can all be cancelled. With earlier edits a cancel would lose the
    // user's input too, so just the two altered columns are set back and the rest stays pending.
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
    // Drops the user's edits as well. Cancelling can leave the set empty, so the blank row is
    // added again for the page.
    p.annulla = [righe] {
        righe->cancelUpdates();
        assicuraRiga(*righe);
    };
    return p;
}

gestione::ParteSalvataggio parteContatori(RowSet& contatori) {
    gestione::ParteSalvataggio p = gestione::parteRowSet(QStringLiteral("contatori"), &contatori, sqlContatori());
    RowSet* righe = &contatori;
    // The capture copies the standard write before p.scrivi is replaced, so the inner call reaches
    // that one and not this lambda. The check runs on the connection of the same unit of work, and
    // its exception prevents the write.
    p.scrivi = [righe, scrivi = p.scrivi](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        verificaContatoriLetti(uow.db(), *righe);
        scrivi(uow, chiavi);
    };
    return p;
}

void applicaAlModuloDati(const RowSet& parametri, TMDPrincipale& md) {
    // With no row the module keeps the flags it already has.
    if (parametri.rowCount() == 0) return;
    md.GestioneNC = parametri.at(0, "gestione_nc").asBoolean();
    md.GestioneSN = parametri.at(0, "sn_creati_in_produzione").asBoolean();
}

}  // namespace parametriAziendali
