/*
 * Loads, edits, saves and deletes a machine class together with its two link lists, the member
 * machines and the activities. The read functions fill the three row sets of DatiClasse, and the
 * edit functions change those rows in memory only. Each list has a snapshot of the codes last
 * read, and the save works out the links to insert and delete from the difference, so a snapshot
 * must be retaken whenever its list is reloaded. The save parts keep a pointer to the DatiClasse
 * they were built from, which therefore has to outlive them.
 */
#include "risorse/ClassiRisorse.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "risorse/CollegamentiRisorse.h"

QString DatiClasse::codice() const {
    return classe.rowCount() > 0 ? classe.at(0, "codice_classe_risorsa").asString() : QString();
}

// Uses the value the row had before editing. After loading A1 and typing B2, codice() gives B2
// while this still gives A1. An inserted row is stored nowhere yet, so it has no such code.
QString DatiClasse::codiceSalvato() const {
    if (classe.rowCount() == 0 || classe.stato(0) == RowSet::Stato::Inserita) return QString();
    return Campo(classe.oldValue(0, "codice_classe_risorsa")).asString();
}

// Without a class row the result is an invalid QVariant, which the callers below test with vuoto()
// and take as no default.
QVariant DatiClasse::risorsaDefault() const {
    return classe.rowCount() > 0 ? classe.value(0, "codice_risorsa_default") : QVariant();
}

namespace classiRisorse {

const TipoDocumento TipoClasseRisorsa({.nome = "Classe risorsa tecnologica", .tabella = "classi_risorse_tecnologiche", .chiave = {"codice_classe_risorsa"}});

namespace {

// Linear search giving the first matching row, or -1 when there is none. Callers rely on the sign:
// >= 0 means already listed.
int rigaDi(const RowSet& righe, const QString& colonna, const QVariant& valore) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (valori::uguali(righe.value(i, colonna), valore)) return i;
    return -1;
}

// Text made only of blanks counts as empty, so a code of three spaces does not pass the required
// checks.
bool vuoto(const QVariant& v) { return Campo(v).asString().trimmed().isEmpty(); }

}  // namespace

// The code appears twice in the update: the new one in SET, the old one in WHERE. Renaming A1 to
// B2 looks for A1 and writes B2; searching by the new code would find no row.
UpdateSql sqlClasse() {
    return {"INSERT INTO classi_risorse_tecnologiche"
            " (codice_classe_risorsa, descrizione_classe_risorsa, codice_risorsa_default)"
            " VALUES (:codice_classe_risorsa, :descrizione_classe_risorsa, :codice_risorsa_default)",
            "UPDATE classi_risorse_tecnologiche SET codice_classe_risorsa = :codice_classe_risorsa,"
            " descrizione_classe_risorsa = :descrizione_classe_risorsa,"
            " codice_risorsa_default = :codice_risorsa_default"
            " WHERE codice_classe_risorsa = :OLD_codice_classe_risorsa",
            "DELETE FROM classi_risorse_tecnologiche WHERE codice_classe_risorsa = :OLD_codice_classe_risorsa"};
}

RowSet leggiClasse(Connection& db, const QString& codice) {
    return db.query("SELECT codice_classe_risorsa, descrizione_classe_risorsa, codice_risorsa_default"
                    " FROM classi_risorse_tecnologiche WHERE codice_classe_risorsa = :codice_classe_risorsa",
                    {{"codice_classe_risorsa", codice}});
}

// The description comes from the joined machine table and is there to be shown. The save writes
// only the two codes of the link.
RowSet leggiMembri(Connection& db, const QString& codice) {
    return db.query("SELECT codice_risorsa_tecnologica, codice_classe_risorsa, descrizione_risorsa_tecnologica"
                    " FROM risorse_tecnologiche_x_classi"
                    " JOIN risorse_tecnologiche USING (codice_risorsa_tecnologica)"
                    " WHERE codice_classe_risorsa = :codice_classe_risorsa ORDER BY codice_risorsa_tecnologica",
                    {{"codice_classe_risorsa", codice}});
}

RowSet leggiAttivita(Connection& db, const QString& codice) {
    return db.query("SELECT codice_attivita,codice_classe_risorsa,nome_attivita"
                    " FROM attivita_x_classi_risorse_tecnologiche"
                    " INNER JOIN attivita USING (codice_attivita)"
                    " WHERE codice_classe_risorsa=:codice_classe_risorsa ORDER BY codice_attivita",
                    {{"codice_classe_risorsa", codice}});
}

void caricaClasse(Connection& db, DatiClasse& d, const QString& codice) { d.classe = leggiClasse(db, codice); }

void carica(Connection& db, DatiClasse& d, const QString& codice) {
    caricaClasse(db, d, codice);
    d.membri = leggiMembri(db, codice);
    d.attivita = leggiAttivita(db, codice);
    ricordaMembriLetti(d);
    ricordaAttivitaLette(d);
}

void nuovaClasse(Connection& db, DatiClasse& d) {
    // Read without a code to obtain a row set with the right columns; the single row to be edited
    // is then appended.
    d.classe = leggiClasse(db, QString());
    d.classe.appendRow();
}

// The snapshots are retaken as well. If d held another class before, its old members would
// otherwise look like links removed by the user.
void nuova(Connection& db, DatiClasse& d) {
    nuovaClasse(db, d);
    d.membri = leggiMembri(db, QString());
    d.attivita = leggiAttivita(db, QString());
    ricordaMembriLetti(d);
    ricordaAttivitaLette(d);
}

// Writes into the shared list instead of replacing the pointer, because a save part already built
// holds the same list and must see the new snapshot.
void ricordaMembriLetti(DatiClasse& d) {
    *d.membriLetti = gestione::valoriColonna(d.membri, "codice_risorsa_tecnologica");
}

void ricordaAttivitaLette(DatiClasse& d) {
    *d.attivitaLette = gestione::valoriColonna(d.attivita, "codice_attivita");
}

// The duplicate check comes before appendRow, so a refused machine leaves no half-filled row
// behind.
bool aggiungiMembro(DatiClasse& d, const QVariant& codice, const QVariant& descrizione) {
    if (rigaDi(d.membri, "codice_risorsa_tecnologica", codice) >= 0) return false;
    const int r = d.membri.appendRow();
    d.membri.setValue(r, "codice_risorsa_tecnologica", codice);
    d.membri.setValue(r, "descrizione_risorsa_tecnologica", descrizione);
    d.membri.setValue(r, "codice_classe_risorsa", d.codice());
    return true;
}

bool aggiungiAttivita(DatiClasse& d, const QVariant& codice, const QVariant& nome) {
    if (rigaDi(d.attivita, "codice_attivita", codice) >= 0) return false;
    const int r = d.attivita.appendRow();
    d.attivita.setValue(r, "codice_attivita", codice);
    d.attivita.setValue(r, "nome_attivita", nome);
    d.attivita.setValue(r, "codice_classe_risorsa", d.codice());
    return true;
}

// A blank default matches no row, not even one with a blank code. The range check lets callers
// pass -1 when nothing is selected.
bool eDefault(const DatiClasse& d, int rigaMembro) {
    const QVariant predefinita = d.risorsaDefault();
    return !vuoto(predefinita) && rigaMembro >= 0 && rigaMembro < d.membri.rowCount() &&
           valori::uguali(d.membri.value(rigaMembro, "codice_risorsa_tecnologica"), predefinita);
}

// The default is tested before the row is deleted, since the test reads the machine code from that
// row. If the default were left set, the next save would put the machine back among the members.
void rimuoviMembro(DatiClasse& d, int rigaMembro) {
    if (eDefault(d, rigaMembro)) d.classe.setValue(0, "codice_risorsa_default", QVariant());
    d.membri.deleteRow(rigaMembro);
}

gestione::ParteSalvataggio parteClasse(DatiClasse& d) {
    DatiClasse* dati = &d;
    gestione::ParteSalvataggio p = gestione::parteRowSet("classe", &d.classe, sqlClasse());
    p.valida = [dati] {
        // Checked first because the following checks read row 0. A missing row is reported with
        // the same message as a missing code.
        if (dati->classe.rowCount() == 0) throw EKvaValidation(MessaggioCodiceMancante);
        if (vuoto(dati->classe.value(0, "codice_classe_risorsa"))) throw EKvaValidation(MessaggioCodiceMancante);
        if (vuoto(dati->classe.value(0, "descrizione_classe_risorsa")))
            throw EKvaValidation(MessaggioDescrizioneMancante);
    };
    return p;
}

// Takes the general link part and wraps its functions, so that the save itself adds the default
// machine to the members when it is not listed.
gestione::ParteSalvataggio parteMembri(DatiClasse& d) {
    DatiClasse* dati = &d;
    gestione::ParteSalvataggio p = risorse::parteCollegamenti(
        "membri", &d.membri, "codice_risorsa_tecnologica", d.membriLetti, "codice_classe_risorsa",
        "INSERT INTO risorse_tecnologiche_x_classi (codice_risorsa_tecnologica, codice_classe_risorsa)"
        " VALUES (:codice_risorsa_tecnologica, :codice_classe_risorsa) ON CONFLICT DO NOTHING",
        "DELETE FROM risorse_tecnologiche_x_classi"
        " WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica"
        "   AND codice_classe_risorsa = :codice_classe_risorsa");
    // Evaluated at each call, so it follows the default and the list as they stand then. With
    // members M1 and M2 and default M3 it is true; once M3 is listed, or the default is blank, it
    // is false.
    auto defaultMancante = [dati] {
        const QVariant predefinita = dati->risorsaDefault();
        return !vuoto(predefinita) && rigaDi(dati->membri, "codice_risorsa_tecnologica", predefinita) < 0;
    };
    // The row the save adds for the default machine, until the save is over.
    auto aggiunta = std::make_shared<int>(-1);
    auto modificata = p.modificata;
    // Choosing an unlisted default changes no member row, so the link comparison alone would
    // report nothing to write.
    p.modificata = [modificata, defaultMancante] { return modificata() || defaultMancante(); };
    auto scrivi = p.scrivi;
    p.scrivi = [dati, scrivi, defaultMancante, aggiunta](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // The row must be in the list before the wrapped write runs, because that write finds the
        // links to insert by comparing the list with the snapshot.
        if (defaultMancante()) {
            const QVariant predefinita = dati->risorsaDefault();
            // The description only fills the row shown in the list; the link insert does not use
            // it.
            const QVariant descrizione = uow.db().scalarValue(
                "SELECT descrizione_risorsa_tecnologica FROM risorse_tecnologiche"
                " WHERE codice_risorsa_tecnologica = :codice",
                {{"codice", predefinita}});
            aggiungiMembro(*dati, predefinita, descrizione);
            *aggiunta = dati->membri.rowCount() - 1;
        }
        scrivi(uow, chiavi);
    };
    auto conferma = p.conferma;
    // The added row is now a stored link and stays. Forgetting its index keeps a later ripristina
    // from removing it.
    p.conferma = [conferma, aggiunta] {
        *aggiunta = -1;
        conferma();
    };
    // Takes out the row the write added, leaving the list as the user had it. With two members the
    // added row has index 2, and that one is deleted; -1 means that nothing was added.
    p.ripristina = [dati, aggiunta] {
        if (*aggiunta >= 0 && *aggiunta < dati->membri.rowCount()) dati->membri.deleteRow(*aggiunta);
        *aggiunta = -1;
    };
    return p;
}

gestione::ParteSalvataggio parteAttivita(DatiClasse& d) {
    return risorse::parteCollegamenti(
        "attivita", &d.attivita, "codice_attivita", d.attivitaLette, "codice_classe_risorsa",
        "INSERT INTO attivita_x_classi_risorse_tecnologiche (codice_attivita, codice_classe_risorsa)"
        " VALUES (:codice_attivita, :codice_classe_risorsa) ON CONFLICT DO NOTHING",
        "DELETE FROM attivita_x_classi_risorse_tecnologiche"
        " WHERE codice_attivita = :codice_attivita"
        "   AND codice_classe_risorsa = :codice_classe_risorsa");
}

// The code is read when the key is asked for, not when the save is built, so later typing still
// counts.
void impostaChiave(gestione::SalvataggioGestione& s, DatiClasse& d) {
    risorse::impostaChiaveDigitata(s, "codice_classe_risorsa", [dati = &d] { return dati->codice(); });
}

// The class goes first, so that a new or renamed code is in its table before the two link parts
// write rows that refer to it.
gestione::SalvataggioGestione salvataggio(DatiClasse& d) {
    gestione::SalvataggioGestione s;
    s.aggiungi(parteClasse(d));
    s.aggiungi(parteMembri(d));
    s.aggiungi(parteAttivita(d));
    impostaChiave(s, d);
    return s;
}

// Runs inside the caller's unit of work and does not commit, so it can be combined with other
// statements.
void elimina(UnitOfWork& uow, const QString& codice) {
    Connection& db = uow.db();
    db.exec("DELETE FROM classi_risorse_tecnologiche WHERE codice_classe_risorsa = :codice_classe_risorsa",
            {{"codice_classe_risorsa", codice}});
}

// If the delete throws, the commit is not reached and the error goes on to the caller.
void elimina(Connection& db, const QString& codice) {
    UnitOfWork uow(db);
    elimina(uow, codice);
    uow.commit();
}

// Shows the description as currently typed, or the plain title when no class is loaded.
QString didascalia(const DatiClasse& d) {
    if (d.classe.rowCount() == 0) return QStringLiteral("Classi Risorse Tecnologiche");
    return QStringLiteral("Classe Risorsa Tecnologica: ") + d.classe.at(0, "descrizione_classe_risorsa").asString();
}

DefinizioneRegistro registroRisorseTecnologiche() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("codice_risorsa_tecnologica,descrizione_risorsa_tecnologica");
    d.tabella = FrammentoSql("risorse_tecnologiche");
    d.ordinamento = FrammentoSql("codice_risorsa_tecnologica");
    d.colonne = {{"codice_risorsa_tecnologica", "Risorsa Tecnologica", true, true, 100},
                 {"descrizione_risorsa_tecnologica", "Descrizione Risorsa Tecnologica", false, true, 200}};
    // The first filter names two columns separated by a comma, so one search text covers both code
    // and description; the others are limited to one column each.
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione Risorsa Tecnologica",
                                            "codice_risorsa_tecnologica,descrizione_risorsa_tecnologica"),
                DefinizioneRegistro::filtro("Codice Risorsa Tecnologica", "codice_risorsa_tecnologica"),
                DefinizioneRegistro::filtro("Descrizione Risorsa Tecnologica", "descrizione_risorsa_tecnologica")};
    return d;
}

// Built like the machines' registry, with the default machine as an extra column and a filter of
// its own.
DefinizioneRegistro registroClassiRisorse() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("codice_classe_risorsa,descrizione_classe_risorsa,codice_risorsa_default");
    d.tabella = FrammentoSql("classi_risorse_tecnologiche");
    d.ordinamento = FrammentoSql("codice_classe_risorsa");
    d.colonne = {{"codice_classe_risorsa", "Codice", true, true, 110},
                 {"descrizione_classe_risorsa", "Descrizione", false, true, 140},
                 {"codice_risorsa_default", "Risorsa di Default", false, true, 130}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione Classe Risorsa",
                                            "codice_classe_risorsa,descrizione_classe_risorsa"),
                DefinizioneRegistro::filtro("Risorsa Tecnologica Default", "codice_risorsa_default")};
    return d;
}

}  // namespace classiRisorse
