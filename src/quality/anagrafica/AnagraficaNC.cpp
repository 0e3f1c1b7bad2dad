/*
 * Loads, edits, saves and deletes one non-conformity class together with its codes and the
 * information items each code requires. The data sits in DatiAnagraficaNC on three levels: the
 * class row, the code rows, and a set of items per code found through riga_nc, a number that is
 * not stored in the table and so stays put when a code is renamed. Loading fills the levels from
 * the top down, and saving follows the same order, since codes carry the class's code and items
 * carry their code's. The register, lookup and print queries at the end work without that data.
 */
#include "quality/anagrafica/AnagraficaNC.h"
#include "core/ListaLookup.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"

// The code as it stands in the window, typed changes included; empty without a class row.
QString DatiAnagraficaNC::codiceClasse() const {
    return classe.rowCount() > 0 ? classe.at(0, "codice_classe_nc").asString() : QString();
}

// The code the server knows. After renaming A to B without saving, this gives "A" while
// codiceClasse gives "B"; a class not yet inserted has none.
QString DatiAnagraficaNC::codiceClasseSalvato() const {
    if (classe.rowCount() == 0 || classe.stato(0) == RowSet::Stato::Inserita) return QString();
    return Campo(classe.oldValue(0, "codice_classe_nc")).asString();
}

namespace anagraficaNC {

// The version covers the whole class: its own xmin, then a hash over its codes and their items, so
// a change to one item alters it even when the class row is untouched. A code A with xmin 10 and
// item X with xmin 7 contributes "A.10.X.7". The ORDER BY clauses keep the text stable between
// reads. The inner coalesce keeps codes without items, which string_agg would skip as NULL; the
// outer one keeps a class without codes from having a NULL version.
const TipoDocumento TipoClasseNC({
    .nome = QStringLiteral("Classe di non conformità"),
    .tabella = "classi_codici_non_conformita",
    .chiave = {"codice_classe_nc"},
    .versione = "CAST(d.xmin AS text) || ':' || coalesce((SELECT md5(string_agg(c.codice_nc || '.'"
                " || CAST(c.xmin AS text) || '.' || coalesce((SELECT string_agg(i.codice_info || '.'"
                " || CAST(i.xmin AS text), '/' ORDER BY i.codice_info) FROM info_richieste_x_nc i"
                " WHERE i.codice_nc = c.codice_nc), ''), ',' ORDER BY c.codice_nc)) FROM codifica_non_conformita c"
                " WHERE c.codice_classe_nc = d.codice_classe_nc), '')",
});

namespace {

// Computed by the query or handed out by nuovoCodice; the write statements leave it out.
const QString anncColonnaRiga = QStringLiteral("riga_nc");

// Text made only of blanks counts as empty, so it neither passes as a code nor is saved as an
// item.
bool anncVuoto(const QVariant& v) { return Campo(v).asString().trimmed().isEmpty(); }

// Loaded and newly created item sets both take their columns from here and so have the same
// layout.
std::vector<RowSet::Colonna> anncColonneInformazioni() { return {{"codice_info", 25}, {"codice_nc", 25}}; }

RowSet anncLeggiClasse(Connection& db, const QString& codice) {
    return db.query("SELECT codice_classe_nc, descrizione_classe_nc, necessita_segregazione"
                    "  FROM classi_codici_non_conformita"
                    " WHERE codice_classe_nc = :codice_classe_nc",
                    {{"codice_classe_nc", codice}});
}

// riga_nc numbers the codes 1 to n in the order they are returned, which leaves n + 1 free for the
// next new code.
RowSet anncLeggiCodici(Connection& db, const QString& codice) {
    return db.query("SELECT codice_nc, descrizione_nc, codice_classe_nc, necessita_rilavorazione, consuma_materiale,"
                    "       dichiara_materiale_consumato, altre_informazioni, note_nc, scarto_diretto,"
                    "       CAST(row_number() OVER (ORDER BY codice_nc) AS integer) AS riga_nc"
                    "  FROM codifica_non_conformita"
                    " WHERE codice_classe_nc = :codice_classe_nc"
                    " ORDER BY codice_nc",
                    {{"codice_classe_nc", codice}});
}

// One statement for the whole class; each row then goes to its code's row.
void anncLeggiInformazioni(Connection& db, DatiAnagraficaNC& d, const QString& codice) {
    const RowSet lette = db.query("SELECT i.codice_info, i.codice_nc"
                                  "  FROM info_richieste_x_nc i"
                                  "  JOIN codifica_non_conformita c USING (codice_nc)"
                                  " WHERE c.codice_classe_nc = :codice_classe_nc"
                                  " ORDER BY i.codice_nc, i.codice_info",
                                  {{"codice_classe_nc", codice}});
    // Holds pointers into d.informazioni, so that container must not move its elements while the
    // loop adds entries.
    QMap<QString, InformazioniCodice*> perCodice;
    for (int i = 0; i < d.codici.rowCount(); ++i) {
        // Indexing creates the entry, so a code without items gets an empty set too.
        InformazioniCodice& info = d.informazioni[d.codici.at(i, anncColonnaRiga).asInteger()];
        info.righe = RowSet(anncColonneInformazioni());
        perCodice.insert(d.codici.at(i, "codice_nc").asString(), &info);
    }
    for (int r = 0; r < lette.rowCount(); ++r) {
        InformazioniCodice* info = perCodice.value(lette.at(r, "codice_nc").asString());
        // Codes and items are read by separate statements; an item whose code is not among the
        // rows loaded before is skipped.
        if (!info) continue;
        const int n = info->righe.appendRow();
        info->righe.setValue(n, "codice_info", lette.value(r, "codice_info"));
        info->righe.setValue(n, "codice_nc", lette.value(r, "codice_nc"));
    }
    for (auto& [riga, info] : d.informazioni) {
        // Appended rows would otherwise count as new. The items read are kept in lette, the
        // baseline for later differences.
        info.righe.commitUpdates();
        info.lette = gestione::valoriColonna(info.righe, "codice_info");
    }
}

// The items a code requires now: the rows with an item, each item once.
QVariantList anncCorrenti(const InformazioniCodice& info) {
    QVariantList correnti;
    for (const QVariant& v : gestione::valoriColonna(info.righe, "codice_info"))
        if (!anncVuoto(v)) correnti << v;
    return correnti;
}

// Goes through riga_nc, not the row index, which shifts when rows are deleted. Null for a code
// added without its items ever being asked for.
const InformazioniCodice* anncInformazioniRiga(const DatiAnagraficaNC& d, int riga) {
    const auto it = d.informazioni.find(d.codici.at(riga, anncColonnaRiga).asInteger());
    return it == d.informazioni.end() ? nullptr : &it->second;
}

// With A and B read and B and C present now, C comes out as added and A as removed.
gestione::DifferenzaLegami anncDifferenza(const InformazioniCodice& info) {
    return gestione::differenzaLegami(info.lette, anncCorrenti(info));
}

}  // namespace

QString didascaliaApertura(const QString& codiceClasse) {
    return QStringLiteral("Non Conformità di Classe ") + codiceClasse;
}

QString didascaliaSalvata(const QString& codiceClasse) { return QStringLiteral("Classe NC: ") + codiceClasse; }

// The codes must be loaded before the items, which are attached through their riga_nc. The old
// sets are cleared first because the numbers restart at 1 and would match those of the class shown
// before.
void carica(Connection& db, DatiAnagraficaNC& d, const QString& codiceClasse) {
    d.classe = anncLeggiClasse(db, codiceClasse);
    d.codici = anncLeggiCodici(db, codiceClasse);
    d.informazioni.clear();
    d.prossimaRiga = d.codici.rowCount() + 1;
    anncLeggiInformazioni(db, d, codiceClasse);
}

// Running the ordinary load without a code gives the row sets their columns; the class row is then
// appended by hand.
void nuova(Connection& db, DatiAnagraficaNC& d) {
    carica(db, d, QString());
    const int r = d.classe.appendRow();
    d.classe.setValue(r, "necessita_segregazione", false);
}

// Expects a row that already exists, as aggiungiCodice provides. The flags start as false so that
// they are not saved as NULL.
void nuovoCodice(DatiAnagraficaNC& d, int riga) {
    for (const char* flag : {"necessita_rilavorazione", "consuma_materiale", "dichiara_materiale_consumato",
                             "altre_informazioni", "scarto_diretto"})
        d.codici.setValue(riga, flag, false);
    // Provisional: the class code may still be typed or changed later, and parteCodici puts the
    // final one in before writing.
    d.codici.setValue(riga, "codice_classe_nc", d.codiceClasse());
    // The counter does not go back when a code is deleted. With codes 1 to 3, deleting 3 and
    // adding another gives 4, so the new code cannot pick up the deleted one's items.
    d.codici.setValue(riga, anncColonnaRiga, d.prossimaRiga++);
}

int aggiungiCodice(DatiAnagraficaNC& d) {
    const int riga = d.codici.appendRow();
    nuovoCodice(d, riga);
    return riga;
}

// Returns the live set owned by d, which the next carica discards. Null for an index outside the
// codes, such as -1 when no row is current.
RowSet* informazioniDi(DatiAnagraficaNC& d, int rigaCodice) {
    if (rigaCodice < 0 || rigaCodice >= d.codici.rowCount()) return nullptr;
    // An existing set is left alone. A new one has an empty lette, so whatever is entered in it
    // counts as added.
    auto [it, nuovo] = d.informazioni.try_emplace(d.codici.at(rigaCodice, anncColonnaRiga).asInteger());
    if (nuovo) it->second.righe = RowSet(anncColonneInformazioni());
    return &it->second.righe;
}

// This column is not what gets saved: parteInformazioni takes the code from the code's own row, so
// renaming the code afterwards does no harm.
void nuovaInformazione(const DatiAnagraficaNC& d, int rigaCodice, RowSet& righe, int riga) {
    if (rigaCodice < 0 || rigaCodice >= d.codici.rowCount()) return;
    righe.setValue(riga, "codice_nc", d.codici.value(rigaCodice, "codice_nc"));
}

UpdateSql sqlClasse() {
    // The :OLD_ value finds the row by the code as read while the new code is being set, so
    // renaming A to B updates row A. The closing SELECT rereads the other columns under a row
    // lock.
    return {"INSERT INTO classi_codici_non_conformita (codice_classe_nc, descrizione_classe_nc, necessita_segregazione)"
            " VALUES (:codice_classe_nc, :descrizione_classe_nc, :necessita_segregazione)",
            "UPDATE classi_codici_non_conformita SET codice_classe_nc = :codice_classe_nc,"
            " descrizione_classe_nc = :descrizione_classe_nc, necessita_segregazione = :necessita_segregazione"
            " WHERE codice_classe_nc = :OLD_codice_classe_nc",
            "DELETE FROM classi_codici_non_conformita WHERE codice_classe_nc = :OLD_codice_classe_nc",
            false,
            "SELECT descrizione_classe_nc, necessita_segregazione FROM classi_codici_non_conformita"
            " WHERE codice_classe_nc = :OLD_codice_classe_nc FOR UPDATE"};
}

UpdateSql sqlCodici() {
    // The class column is left out of the guard: renaming the class in the
    // same save changes it on the server before the codes are written.
    return {"INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc,"
            " necessita_rilavorazione, consuma_materiale, dichiara_materiale_consumato, altre_informazioni,"
            " note_nc, scarto_diretto)"
            " VALUES (:codice_nc, :descrizione_nc, :codice_classe_nc, :necessita_rilavorazione, :consuma_materiale,"
            " :dichiara_materiale_consumato, :altre_informazioni, :note_nc, :scarto_diretto)",
            "UPDATE codifica_non_conformita SET codice_nc = :codice_nc, descrizione_nc = :descrizione_nc,"
            " codice_classe_nc = :codice_classe_nc, necessita_rilavorazione = :necessita_rilavorazione,"
            " consuma_materiale = :consuma_materiale, dichiara_materiale_consumato = :dichiara_materiale_consumato,"
            " altre_informazioni = :altre_informazioni, note_nc = :note_nc, scarto_diretto = :scarto_diretto"
            " WHERE codice_nc = :OLD_codice_nc",
            "DELETE FROM codifica_non_conformita WHERE codice_nc = :OLD_codice_nc",
            false,
            "SELECT descrizione_nc, necessita_rilavorazione, consuma_materiale, dichiara_materiale_consumato,"
            " altre_informazioni, note_nc, scarto_diretto FROM codifica_non_conformita"
            " WHERE codice_nc = :OLD_codice_nc FOR UPDATE"};
}

// The part keeps a pointer to d and to its row set, so d must outlive it; the same holds for the
// two parts below.
gestione::ParteSalvataggio parteClasse(DatiAnagraficaNC& d) {
    DatiAnagraficaNC* dati = &d;
    gestione::ParteSalvataggio p = gestione::parteRowSet("classe", &d.classe, sqlClasse());
    // Stops the save when the class row is absent or its code is blank.
    p.valida = [dati] {
        if (dati->classe.rowCount() == 0 || anncVuoto(dati->classe.value(0, "codice_classe_nc")))
            throw EKvaValidation(MessaggioClasseMancante);
    };
    return p;
}

gestione::ParteSalvataggio parteCodici(DatiAnagraficaNC& d) {
    DatiAnagraficaNC* dati = &d;
    gestione::ParteSalvataggio p = gestione::parteRowSet("codici", &d.codici, sqlCodici());
    // One blank code is enough to refuse the save, even in a row the user added and left unfilled.
    p.valida = [dati] {
        for (int i = 0; i < dati->codici.rowCount(); ++i)
            if (anncVuoto(dati->codici.value(i, "codice_nc"))) throw EKvaValidation(MessaggioCodiceMancante);
    };
    // The standard write is kept and called at the end of the new one, after the class codes are
    // put right.
    auto scrivi = p.scrivi;
    p.scrivi = [dati, scrivi](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // Rows left as read follow a renamed class on the server; the rows
        // written take the class's code of this save.
        const QString classe = dati->codiceClasse();
        // Setting a value on an unchanged row would mark it as modified and have it written for
        // nothing, so those rows are skipped. In a class renamed from A to B, an edited code still
        // holding A gets B here.
        for (int i = 0; i < dati->codici.rowCount(); ++i)
            if (dati->codici.stato(i) != RowSet::Stato::Invariata &&
                dati->codici.at(i, "codice_classe_nc").asString() != classe)
                dati->codici.setValue(i, "codice_classe_nc", classe);
        scrivi(uow, chiavi);
    };
    return p;
}

// Built by hand because the items are spread over one row set per code and are saved as
// differences, not row by row.
gestione::ParteSalvataggio parteInformazioni(DatiAnagraficaNC& d) {
    DatiAnagraficaNC* dati = &d;
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("informazioni");
    // Compares with the items last read or saved, so adding an item and removing it again, or
    // leaving a blank row, is no change. Sets of deleted codes are not looked at, since the loop
    // follows the code rows.
    p.modificata = [dati] {
        for (int i = 0; i < dati->codici.rowCount(); ++i) {
            const InformazioniCodice* info = anncInformazioniRiga(*dati, i);
            if (!info) continue;
            const gestione::DifferenzaLegami diff = anncDifferenza(*info);
            if (!diff.aggiunti.isEmpty() || !diff.tolti.isEmpty()) return true;
        }
        return false;
    };
    // After the codes: a code renamed or added in this save is already on
    // the server under the code it is saved with, and a code deleted took its
    // information with it. Only what this window changed is written, so items
    // another station added or removed meanwhile stay as they are.
    p.scrivi = [dati](UnitOfWork& uow, gestione::ChiaviRecord&) {
        for (int i = 0; i < dati->codici.rowCount(); ++i) {
            const InformazioniCodice* info = anncInformazioniRiga(*dati, i);
            if (!info) continue;
            const QVariant codice = dati->codici.value(i, "codice_nc");
            const gestione::DifferenzaLegami diff = anncDifferenza(*info);
            // The number of rows deleted is not checked: an item another station already removed
            // is no error, just as ON CONFLICT below accepts one already added.
            for (const QVariant& v : diff.tolti)
                uow.db().exec("DELETE FROM info_richieste_x_nc"
                              " WHERE codice_nc = :codice_nc AND codice_info = :codice_info",
                              {{"codice_nc", codice}, {"codice_info", v}});
            for (const QVariant& v : diff.aggiunti)
                uow.db().exec("INSERT INTO info_richieste_x_nc (codice_nc, codice_info)"
                              " VALUES (:codice_nc, :codice_info) ON CONFLICT DO NOTHING",
                              {{"codice_nc", codice}, {"codice_info", v}});
        }
    };
    // Once saved, the current items become the baseline; without this the next save would send the
    // same differences again.
    p.conferma = [dati] {
        for (auto& [riga, info] : dati->informazioni) {
            info.righe.commitUpdates();
            info.lette = anncCorrenti(info);
        }
    };
    // lette is left alone, as it still describes the last state read or saved.
    p.annulla = [dati] {
        for (auto& [riga, info] : dati->informazioni) info.righe.cancelUpdates();
    };
    return p;
}

void impostaChiave(gestione::SalvataggioGestione& s, DatiAnagraficaNC& d) {
    DatiAnagraficaNC* dati = &d;
    // The key is typed by the user and not generated, so both callbacks return the code in memory
    // and the second has no use for its unit of work.
    s.impostaChiave(
        "codice_classe_nc", [dati] { return QVariant(dati->codiceClasse()); },
        [dati](UnitOfWork&) { return QVariant(dati->codiceClasse()); });
}

// Parts are added in writing order: a code row needs its class's final code, and an item needs its
// code on the server. The result points into d and must not outlive it.
gestione::SalvataggioGestione salvataggio(DatiAnagraficaNC& d) {
    gestione::SalvataggioGestione s;
    s.aggiungi(parteClasse(d));
    s.aggiungi(parteCodici(d));
    s.aggiungi(parteInformazioni(d));
    impostaChiave(s, d);
    return s;
}

// Names the class row alone; what becomes of its codes is up to the database's constraints. The
// caller commits.
void elimina(UnitOfWork& uow, const QString& codiceClasse) {
    const int eliminate =
        uow.db().exec("DELETE FROM classi_codici_non_conformita WHERE codice_classe_nc = :codice_classe_nc",
                      {{"codice_classe_nc", codiceClasse}});
    // Zero rows means the class was deleted or renamed in the meantime, and the exception keeps
    // the caller from reaching its commit.
    if (eliminate != 1) throw ERecordModificato(eliminate);
}

void elimina(Connection& db, const QString& codiceClasse) {
    UnitOfWork uow(db);
    elimina(uow, codiceClasse);
    uow.commit();
}

DefinizioneRegistro registroClassi() {
    DefinizioneRegistro d;
    // The join yields one row per code and DISTINCT ON reduces them to one per class; LEFT JOIN
    // keeps classes without codes. PostgreSQL requires the sort to begin with the DISTINCT ON
    // column, so ordinamento has to change together with it. Which code's text remains in the row
    // is not determined.
    d.campi = FrammentoSql("DISTINCT ON (codice_classe_nc) codice_classe_nc, descrizione_classe_nc,"
                           " necessita_segregazione,codice_nc, descrizione_nc, note_nc");
    d.tabella = FrammentoSql("classi_codici_non_conformita LEFT JOIN codifica_non_conformita USING(codice_classe_nc)");
    d.ordinamento = FrammentoSql("codice_classe_nc");
    d.colonne = {{"codice_classe_nc", "Classe NC", true, true, 100},
                 {"descrizione_classe_nc", "Descrizione Classe", false, true, 150},
                 {"necessita_segregazione", "Segregazione", false, true, 60},
                 {"codice_nc", "Codice NC", false, false, -1},
                 {"descrizione_nc", "Descrizione NC", false, false, -1},
                 {"note_nc", "Note NC", false, false, -1}};
    // The last two filters name columns of the codes, which is what the join is needed for.
    d.filtri = {DefinizioneRegistro::filtro("Codice Classe Non Conformità", "codice_classe_nc,descrizione_classe_nc"),
                DefinizioneRegistro::filtro("Codice Non Conformità", "codice_nc,descrizione_nc"),
                DefinizioneRegistro::filtro("Note Non Conformità", "note_nc")};
    return d;
}

std::shared_ptr<ListaLookup> listaInformazioni(Connection& db) {
    return ListaLookup::crea(db, "SELECT * FROM info_dati_processo ORDER BY codice_info", "codice_info",
                             "descrizione_info");
}

RowSet leggiClassiStampa(Connection& db) {
    return db.query("SELECT codice_classe_nc, descrizione_classe_nc, necessita_segregazione"
                    "  FROM classi_codici_non_conformita ORDER BY codice_classe_nc");
}

// Reads the codes of all classes in one set sorted by code, with codice_classe_nc to match each to
// its class. The bar code is the code behind a fixed prefix: "12" gives "NC12".
RowSet leggiCodiciStampa(Connection& db) {
    return db.query("SELECT codice_nc, descrizione_nc, codice_classe_nc, necessita_rilavorazione, "
                    "       consuma_materiale, dichiara_materiale_consumato, altre_informazioni, "
                    "       note_nc, 'NC' || codice_nc || '' AS bar_code"
                    "  FROM codifica_non_conformita"
                    " ORDER BY codice_nc");
}

}  // namespace anagraficaNC
