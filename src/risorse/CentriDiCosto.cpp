/*
 * Loads a cost centre with its operators and machines, edits them in memory, and saves or deletes
 * them. Operators are tied to the centre by a link table, while each machine carries the centre's
 * code in its own row, so the two are written differently. Besides the row sets, DatiCentro holds
 * lists of the operators and machines as read and of the machines removed since; loading and
 * adding reset them, and saving and deleting depend on them. The save writes the centre first,
 * then its operators and machines, and needs the DatiCentro alive until it ends.
 */
#include "risorse/CentriDiCosto.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "risorse/CollegamentiRisorse.h"

// The code as typed, saved or not; empty when no centre is loaded.
QString DatiCentro::codice() const {
    return centro.rowCount() > 0 ? centro.at(0, "codice_centro_di_costo").asString() : QString();
}

QString DatiCentro::codiceSalvato() const {
    // A centre not yet inserted has no stored code. elimina relies on this value, so that a code
    // typed but not saved does not decide which centre is deleted.
    if (centro.rowCount() == 0 || centro.stato(0) == RowSet::Stato::Inserita) return QString();
    return Campo(centro.oldValue(0, "codice_centro_di_costo")).asString();
}

namespace centriDiCosto {

const TipoDocumento TipoCentroDiCosto({.nome = "Centro di costo", .tabella = "centri_di_costo", .chiave = {"codice_centro_di_costo"}});

namespace {

// The columns nuovoCentro sets to zero. Each must also be selected by leggiCentro, whose result
// supplies the new row's fields.
const char* const ColonneCosto[] = {"costo_standard_mo",           "costo_standard_oh_fisso",
                                    "costo_standard_oh_variabile", "costo_previsionale_mo",
                                    "costo_previsionale_oh_fisso", "costo_previsionale_oh_variabile"};

QStringList codiciRisorse(const RowSet& risorse) {
    QStringList codici;
    for (int i = 0; i < risorse.rowCount(); ++i) codici << risorse.at(i, "codice_risorsa_tecnologica").asString();
    return codici;
}

}  // namespace

// The columns are listed by name here and in leggiCentro, so a new one must go into the SELECT,
// the INSERT and the UPDATE. The UPDATE searches by the code as read, which lets the code itself
// be changed.
UpdateSql sqlCentro() {
    return {"INSERT INTO centri_di_costo (codice_centro_di_costo, descrizione_centro_di_costo, diretto,"
            " costo_standard_mo, costo_standard_oh_fisso, costo_standard_oh_variabile,"
            " costo_previsionale_mo, costo_previsionale_oh_fisso, costo_previsionale_oh_variabile)"
            " VALUES (:codice_centro_di_costo, :descrizione_centro_di_costo, :diretto,"
            " :costo_standard_mo, :costo_standard_oh_fisso, :costo_standard_oh_variabile,"
            " :costo_previsionale_mo, :costo_previsionale_oh_fisso, :costo_previsionale_oh_variabile)",
            "UPDATE centri_di_costo SET codice_centro_di_costo = :codice_centro_di_costo,"
            " descrizione_centro_di_costo = :descrizione_centro_di_costo, diretto = :diretto,"
            " costo_standard_mo = :costo_standard_mo, costo_standard_oh_fisso = :costo_standard_oh_fisso,"
            " costo_standard_oh_variabile = :costo_standard_oh_variabile,"
            " costo_previsionale_mo = :costo_previsionale_mo,"
            " costo_previsionale_oh_fisso = :costo_previsionale_oh_fisso,"
            " costo_previsionale_oh_variabile = :costo_previsionale_oh_variabile"
            " WHERE codice_centro_di_costo = :OLD_codice_centro_di_costo",
            "DELETE FROM centri_di_costo WHERE codice_centro_di_costo = :OLD_codice_centro_di_costo"};
}

RowSet leggiCentro(Connection& db, const QString& codice) {
    return db.query("SELECT codice_centro_di_costo, descrizione_centro_di_costo, diretto, costo_standard_mo,"
                    " costo_standard_oh_fisso, costo_standard_oh_variabile, costo_previsionale_mo,"
                    " costo_previsionale_oh_fisso, costo_previsionale_oh_variabile"
                    " FROM centri_di_costo WHERE codice_centro_di_costo = :codice_centro_di_costo",
                    {{"codice_centro_di_costo", codice}});
}

RowSet leggiOperatori(Connection& db, const QString& codice) {
    // nome_cognome is composed by the query as name, blank, surname; aggiungiOperatore builds the
    // same form for operators added in memory.
    return db.query(
        "SELECT id_operatore, codice_centro_di_costo, nome_operatore||' ' ||cognome_operatore as nome_cognome"
        " FROM operatori_x_centri_di_costo JOIN operatori USING (id_operatore)"
        " WHERE codice_centro_di_costo=:codice_centro_di_costo ORDER BY nome_cognome, id_operatore",
        {{"codice_centro_di_costo", codice}});
}

RowSet leggiRisorse(Connection& db, const QString& codice) {
    return db.query("SELECT codice_risorsa_tecnologica,descrizione_risorsa_tecnologica"
                    " FROM risorse_tecnologiche JOIN centri_di_costo USING (codice_centro_di_costo)"
                    " WHERE codice_centro_di_costo=:codice_centro_di_costo ORDER BY codice_risorsa_tecnologica",
                    {{"codice_centro_di_costo", codice}});
}

// Refreshes the centre's row alone; the two lists and the remembered codes stay as they are.
void caricaCentro(Connection& db, DatiCentro& d, const QString& codice) { d.centro = leggiCentro(db, codice); }

void carica(Connection& db, DatiCentro& d, const QString& codice) {
    caricaCentro(db, d, codice);
    d.operatori = leggiOperatori(db, codice);
    d.risorse = leggiRisorse(db, codice);
    // Must follow the reads above, because the remembered codes are taken from the lists just
    // loaded.
    ricordaOperatoriLetti(d);
    ricordaRisorseLette(d);
}

void nuovoCentro(Connection& db, DatiCentro& d) {
    // Read for its columns, so that the appended row has each field sqlCentro binds.
    d.centro = leggiCentro(db, QString());
    const int r = d.centro.appendRow();
    d.centro.setValue(r, "diretto", false);
    for (const char* colonna : ColonneCosto) d.centro.setValue(r, colonna, 0);
    // Forgets removals made on the centre shown before; they must not be carried into the save of
    // the new one. The lists themselves are renewed only by nuovo.
    d.risorseRimosse->clear();
}

void nuovo(Connection& db, DatiCentro& d) {
    nuovoCentro(db, d);
    d.operatori = leggiOperatori(db, QString());
    d.risorse = leggiRisorse(db, QString());
    ricordaOperatoriLetti(d);
    ricordaRisorseLette(d);
}

// Writes into the list that is already pointed to instead of replacing it, so a save part built
// earlier with operatoriLetti sees the new content.
void ricordaOperatoriLetti(DatiCentro& d) {
    *d.operatoriLetti = gestione::valoriColonna(d.operatori, "id_operatore");
}

void ricordaRisorseLette(DatiCentro& d) {
    *d.risorseLette = codiciRisorse(d.risorse);
    // A list just read or just saved has no removals waiting.
    d.risorseRimosse->clear();
}

bool aggiungiOperatore(DatiCentro& d, const QVariant& idOperatore, const QVariant& nome, const QVariant& cognome) {
    // An operator can be linked once only, so a second drop of the same id changes nothing and
    // returns false.
    for (int i = 0; i < d.operatori.rowCount(); ++i)
        if (valori::uguali(d.operatori.value(i, "id_operatore"), idOperatore)) return false;
    const int r = d.operatori.appendRow();
    d.operatori.setValue(r, "id_operatore", idOperatore);
    d.operatori.setValue(r, "codice_centro_di_costo", d.codice());
    d.operatori.setValue(r, "nome_cognome", Campo(nome).asString() + QLatin1Char(' ') + Campo(cognome).asString());
    return true;
}

// Does not look for the code among the rows. A machine listed twice does no harm on saving, since
// the UPDATE with ANY touches its row once.
void aggiungiRisorsa(DatiCentro& d, const QVariant& codice, const QVariant& descrizione) {
    const int r = d.risorse.appendRow();
    d.risorse.setValue(r, "codice_risorsa_tecnologica", codice);
    d.risorse.setValue(r, "descrizione_risorsa_tecnologica", descrizione);
}

void rimuoviOperatore(DatiCentro& d, int riga) { d.operatori.deleteRow(riga); }

void rimuoviRisorsa(DatiCentro& d, int riga) {
    // The code has to be noted before the row is deleted, as the save needs it to release the
    // machine.
    d.risorseRimosse->append(d.risorse.at(riga, "codice_risorsa_tecnologica").asString());
    d.risorse.deleteRow(riga);
}

gestione::ParteSalvataggio parteCentro(DatiCentro& d) {
    DatiCentro* dati = &d;
    gestione::ParteSalvataggio p = gestione::parteRowSet("centro", &d.centro, sqlCentro());
    p.valida = [dati] {
        // A code made only of blanks counts as missing.
        if (dati->codice().trimmed().isEmpty()) throw EKvaValidation(MessaggioCodiceMancante);
    };
    return p;
}

gestione::ParteSalvataggio parteOperatori(DatiCentro& d) {
    // ON CONFLICT DO NOTHING lets the save go through when the link already exists, for example
    // because another station has added the same operator.
    return risorse::parteCollegamenti(
        "operatori", &d.operatori, "id_operatore", d.operatoriLetti, "codice_centro_di_costo",
        "INSERT INTO operatori_x_centri_di_costo (id_operatore, codice_centro_di_costo)"
        " VALUES (:id_operatore, :codice_centro_di_costo) ON CONFLICT DO NOTHING",
        "DELETE FROM operatori_x_centri_di_costo"
        " WHERE id_operatore = :id_operatore AND codice_centro_di_costo = :codice_centro_di_costo");
}

gestione::ParteSalvataggio parteRisorse(DatiCentro& d) {
    DatiCentro* dati = &d;
    gestione::ParteSalvataggio p;
    p.nome = "risorse";
    // Removals are kept in a list of their own, so they count as a change beside the pending rows.
    p.modificata = [dati] { return !dati->risorseRimosse->isEmpty() || dati->risorse.hasPendingUpdates(); };
    // After the centre's row: a new centre exists by now, and a centre whose
    // code changed has its machines carried over to the new code.
    p.scrivi = [dati](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // Taken from the keys of the running save, so the machines get the code the centre was
        // written under.
        const QVariant codice = chiavi.value("codice_centro_di_costo");
        // Only machines still in this centre are released: one that has meanwhile moved to another
        // centre keeps it. Releasing comes before assigning, so a machine removed and then added
        // again ends up in the centre.
        if (!dati->risorseRimosse->isEmpty())
            uow.db().exec("UPDATE risorse_tecnologiche SET codice_centro_di_costo=NULL"
                          " WHERE codice_risorsa_tecnologica = ANY(:codici)"
                          "   AND codice_centro_di_costo = :codice_centro_di_costo",
                          {{"codici", *dati->risorseRimosse}, {"codice_centro_di_costo", codice}});
        // Every listed machine is assigned, not just the added ones, and without regard to its
        // current centre: adding a machine that belongs to another centre moves it here.
        const QStringList elencate = codiciRisorse(dati->risorse);
        if (!elencate.isEmpty())
            uow.db().exec("UPDATE risorse_tecnologiche SET codice_centro_di_costo=:codice_centro_di_costo"
                          " WHERE codice_risorsa_tecnologica = ANY(:codici)",
                          {{"codici", elencate}, {"codice_centro_di_costo", codice}});
    };
    // Once saved, the current list becomes the one remembered as read, and the removals already
    // carried out are forgotten.
    p.conferma = [dati] {
        dati->risorse.commitUpdates();
        ricordaRisorseLette(*dati);
    };
    p.annulla = [dati] {
        dati->risorse.cancelUpdates();
        // The cancelled rows are back in the list; codes left here would make modificata still
        // report a change.
        dati->risorseRimosse->clear();
    };
    return p;
}

void impostaChiave(gestione::SalvataggioGestione& s, DatiCentro& d) {
    risorse::impostaChiaveDigitata(s, "codice_centro_di_costo", [dati = &d] { return dati->codice(); });
}

gestione::SalvataggioGestione salvataggio(DatiCentro& d) {
    gestione::SalvataggioGestione s;
    // The centre goes first because the other two parts write its code into their own tables, and
    // a new centre must exist by then.
    s.aggiungi(parteCentro(d));
    s.aggiungi(parteOperatori(d));
    s.aggiungi(parteRisorse(d));
    impostaChiave(s, d);
    return s;
}

void elimina(UnitOfWork& uow, const DatiCentro& d) {
    // Deletes by the stored code, so an unsaved change of code does not matter.
    const QString codice = d.codiceSalvato();
    // Joins the machines as read with those listed now. If M1 and M2 were read, M1 was removed and
    // M3 added without saving, the list is M1, M2, M3: M1 is still released, while M3, not yet in
    // this centre, is left alone by the condition on the centre.
    QStringList risorse = *d.risorseLette + codiciRisorse(d.risorse);
    risorse.removeDuplicates();
    Connection& db = uow.db();
    // Links and machine references are cleared before the centre's row, so that these no longer
    // name it when it is deleted.
    db.exec("DELETE FROM operatori_x_centri_di_costo WHERE codice_centro_di_costo=:codice_centro_di_costo",
            {{"codice_centro_di_costo", codice}});
    if (!risorse.isEmpty())
        db.exec("UPDATE risorse_tecnologiche SET codice_centro_di_costo=NULL"
                " WHERE codice_risorsa_tecnologica = ANY(:codici) AND codice_centro_di_costo = :codice_centro_di_costo",
                {{"codici", risorse}, {"codice_centro_di_costo", codice}});
    db.exec("DELETE FROM centri_di_costo WHERE codice_centro_di_costo=:codice_centro_di_costo",
            {{"codice_centro_di_costo", codice}});
}

// Runs the deletion in a unit of work of its own. An exception from any of the statements skips
// the commit.
void elimina(Connection& db, const DatiCentro& d) {
    UnitOfWork uow(db);
    elimina(uow, d);
    uow.commit();
}

// Shows the values in memory, unsaved edits included: code "C10" described as "Torni" gives
// "Centro di Costo: C10 - Torni".
QString didascalia(const DatiCentro& d) {
    if (d.centro.rowCount() == 0) return QStringLiteral("Centri di Costo");
    return QStringLiteral("Centro di Costo: ") + d.codice() + QStringLiteral(" - ") +
           d.centro.at(0, "descrizione_centro_di_costo").asString();
}

}  // namespace centriDiCosto
