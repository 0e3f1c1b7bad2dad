/*
 * Reads and writes the acquisition tags and the commands per machine, and describes the two
 * registries. The read functions return RowSets, the small helpers edit them in memory, and each
 * UpdateSql says how the pending rows become INSERT, UPDATE and DELETE. A tag can be saved in two
 * ways: from the machine's panel through parteTagsRisorsa, or from the configuration window
 * through salva. Commands pass through ComandiPerRisorsa, which keeps one RowSet per machine; its
 * conferma may run only after the transaction that scrivi wrote in has been committed.
 */
#include "risorse/macchine/AcquisizioneDati.h"
#include "db/Connection.h"
#include "db/Valori.h"

namespace acquisizione {

RowSet leggiTagsRisorsa(Connection& db, const QString& codice) {
    return db.query("SELECT nome_acquisizione, tipo_acquisizione, id_sorgente, ip_sorgente, locazione_sorgente,"
                    " dimensione_word, unita_misura, allarme, nome_procedura, risorsa_tecnologica, visibile"
                    " FROM dati_processo.configurazione_acquisizione"
                    " WHERE risorsa_tecnologica = :risorsa_tecnologica AND risorsa_tecnologica <> ''"
                    " ORDER BY nome_acquisizione",
                    {{"risorsa_tecnologica", codice}});
}

// The UPDATE leaves `visibile` out, so editing a tag from the panel keeps the visibility it
// already has. The OLD_ parameters carry the values as read: renaming a tag from T1 to T2 still
// finds the row stored as T1. A missing `allarme` is stored as false.
UpdateSql sqlTagsRisorsa() {
    return {"INSERT INTO dati_processo.configurazione_acquisizione (nome_acquisizione, tipo_acquisizione,"
            " id_sorgente, ip_sorgente, locazione_sorgente, dimensione_word, unita_misura, allarme,"
            " nome_procedura, risorsa_tecnologica, visibile)"
            " VALUES (:nome_acquisizione, :tipo_acquisizione, :id_sorgente, :ip_sorgente, :locazione_sorgente,"
            " :dimensione_word, :unita_misura, COALESCE(:allarme, false), :nome_procedura, :risorsa_tecnologica,"
            " true)",
            "UPDATE dati_processo.configurazione_acquisizione SET nome_acquisizione = :nome_acquisizione,"
            " tipo_acquisizione = :tipo_acquisizione, id_sorgente = :id_sorgente, ip_sorgente = :ip_sorgente,"
            " locazione_sorgente = :locazione_sorgente, dimensione_word = :dimensione_word,"
            " unita_misura = :unita_misura, allarme = COALESCE(:allarme, false),"
            " nome_procedura = :nome_procedura, risorsa_tecnologica = :risorsa_tecnologica"
            " WHERE nome_acquisizione = :OLD_nome_acquisizione AND risorsa_tecnologica = :OLD_risorsa_tecnologica",
            "DELETE FROM dati_processo.configurazione_acquisizione"
            " WHERE nome_acquisizione = :OLD_nome_acquisizione AND risorsa_tecnologica = :OLD_risorsa_tecnologica"};
}

int aggiungiTagRisorsa(RowSet& tags, const QString& nome) {
    const int r = tags.appendRow();
    tags.setValue(r, "nome_acquisizione", nome);
    // Both flags are set here so that the new row already shows what the INSERT will store.
    tags.setValue(r, "allarme", false);
    tags.setValue(r, "visibile", true);
    // Always the placeholder: the save writes the machine's code as saved,
    // even when the user changed it meanwhile.
    tags.setValue(r, "risorsa_tecnologica", gestione::ChiaveProvvisoria);
    return r;
}

// The pair links two different names: the tag's column `risorsa_tecnologica` takes its value from
// the record key `codice_risorsa_tecnologica`.
gestione::ParteSalvataggio parteTagsRisorsa(RowSet* tags) {
    return gestione::parteRowSet("tags", tags, sqlTagsRisorsa(),
                                 {{"risorsa_tecnologica", "codice_risorsa_tecnologica"}});
}

RowSet leggiTags(Connection& db) {
    return db.query(
        "SELECT "
        "nome_acquisizione, tipo_acquisizione, id_sorgente, ip_sorgente, locazione_sorgente, dimensione_word,"
        "unita_misura, allarme, risorsa_tecnologica, nome_procedura, visibile, ultimo_valore,"
        " data_ora_ultimo_valore, ultimo_valore_stringa     "
        "FROM dati_processo.configurazione_acquisizione "
        "ORDER BY risorsa_tecnologica, nome_acquisizione");
}

// Here the name alone finds the tag, so `risorsa_tecnologica` can change like any other column;
// sqlTagsRisorsa also asks for the machine as read. `visibile` is writable in this set, and a NULL
// becomes true.
UpdateSql sqlTags() {
    return {"INSERT INTO dati_processo.configurazione_acquisizione (nome_acquisizione, tipo_acquisizione,"
            " id_sorgente, ip_sorgente, locazione_sorgente, dimensione_word, unita_misura, allarme,"
            " risorsa_tecnologica, nome_procedura, visibile)"
            " VALUES (:nome_acquisizione, :tipo_acquisizione, :id_sorgente, :ip_sorgente, :locazione_sorgente,"
            " :dimensione_word, :unita_misura, COALESCE(:allarme, false), :risorsa_tecnologica, :nome_procedura,"
            " COALESCE(:visibile, true))",
            "UPDATE dati_processo.configurazione_acquisizione SET nome_acquisizione = :nome_acquisizione,"
            " tipo_acquisizione = :tipo_acquisizione, id_sorgente = :id_sorgente, ip_sorgente = :ip_sorgente,"
            " locazione_sorgente = :locazione_sorgente, dimensione_word = :dimensione_word,"
            " unita_misura = :unita_misura, allarme = COALESCE(:allarme, false),"
            " risorsa_tecnologica = :risorsa_tecnologica, nome_procedura = :nome_procedura,"
            " visibile = COALESCE(:visibile, true)"
            " WHERE nome_acquisizione = :OLD_nome_acquisizione",
            "DELETE FROM dati_processo.configurazione_acquisizione WHERE nome_acquisizione = :OLD_nome_acquisizione"};
}

// Only fills the defaults: the row must already have been appended by the caller, unlike in
// aggiungiTagRisorsa.
void nuovoTag(RowSet& tags, int riga) {
    tags.setValue(riga, "allarme", false);
    tags.setValue(riga, "visibile", true);
}

void impostaRisorsa(RowSet& tags, int riga, const QVariant& codice) {
    tags.setValue(riga, "risorsa_tecnologica", codice);
}

void impostaProcedura(RowSet& tags, int riga, const QVariant& nome) { tags.setValue(riga, "nome_procedura", nome); }

// Scans from the top, pending names included, and returns the first match.
int rigaTag(const RowSet& tags, const QVariant& nome) {
    for (int i = 0; i < tags.rowCount(); ++i)
        if (valori::uguali(tags.value(i, "nome_acquisizione"), nome)) return i;
    return -1;
}

RowSet leggiRisorse(Connection& db) {
    return db.query("SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica FROM risorse_tecnologiche"
                    " ORDER BY codice_risorsa_tecnologica");
}

// There is no ORDER BY, so a command must be found by its values and not by its position.
RowSet leggiComandi(Connection& db, const QString& risorsa) {
    return db.query("SELECT * FROM acq.comandi_per_risorsa"
                    " WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica",
                    {{"codice_risorsa_tecnologica", risorsa}});
}

// All three key columns can be edited, so the WHERE uses the values as read: changing only the
// default value from 1 to 2 looks for the row that holds 1. SQL's = matches no NULL, so a command
// stored with a NULL default could not be found again; completaComandi fills it before the write.
UpdateSql sqlComandi() {
    return {"INSERT INTO acq.comandi_per_risorsa (codice_comando, codice_risorsa_tecnologica, valore_comando_default,"
            " descrizione_comando, invio_diretto)"
            " VALUES (:codice_comando, :codice_risorsa_tecnologica, :valore_comando_default, :descrizione_comando,"
            " COALESCE(:invio_diretto, false))",
            "UPDATE acq.comandi_per_risorsa SET codice_comando = :codice_comando,"
            " codice_risorsa_tecnologica = :codice_risorsa_tecnologica,"
            " valore_comando_default = :valore_comando_default, descrizione_comando = :descrizione_comando,"
            " invio_diretto = COALESCE(:invio_diretto, false)"
            " WHERE codice_comando = :OLD_codice_comando"
            "   AND codice_risorsa_tecnologica = :OLD_codice_risorsa_tecnologica"
            "   AND valore_comando_default = :OLD_valore_comando_default",
            "DELETE FROM acq.comandi_per_risorsa WHERE codice_comando = :OLD_codice_comando"
            "   AND codice_risorsa_tecnologica = :OLD_codice_risorsa_tecnologica"
            "   AND valore_comando_default = :OLD_valore_comando_default"};
}

// The command code is left for the user to fill in; the machine and the default value, the other
// two key columns, are set at once.
int aggiungiComando(RowSet& comandi, const QString& risorsa) {
    const int r = comandi.appendRow();
    comandi.setValue(r, "codice_risorsa_tecnologica", risorsa);
    comandi.setValue(r, "valore_comando_default", QStringLiteral(""));
    comandi.setValue(r, "invio_diretto", false);
    return r;
}

// It looks at each row, changed or not, and so can turn a row that was only read into a pending
// change. Call it just before a write, as scrivi does.
void completaComandi(RowSet& comandi) {
    for (int i = 0; i < comandi.rowCount(); ++i)
        if (valori::nullo(comandi.value(i, "valore_comando_default")))
            comandi.setValue(i, "valore_comando_default", QStringLiteral(""));
}

// Reads the machine's commands on the first call and returns the kept set afterwards, so changes
// made meanwhile in the database are not seen. The map owns the set; the pointer stays valid while
// other machines are added and dies with svuota().
RowSet* ComandiPerRisorsa::di(Connection& db, const QString& risorsa) {
    auto it = righe_.find(risorsa);
    if (it == righe_.end())
        it = righe_.emplace(risorsa, std::make_unique<RowSet>(leggiComandi(db, risorsa))).first;
    return it->second.get();
}

bool ComandiPerRisorsa::modificati() const {
    for (const auto& [risorsa, righe] : righe_)
        if (righe->hasPendingUpdates()) return true;
    return false;
}

void ComandiPerRisorsa::scrivi(Connection& db) {
    // One statement set serves every machine, because the machine's code is a parameter of each
    // row.
    const UpdateSql sql = sqlComandi();
    for (auto& [risorsa, righe] : righe_) {
        // Skipping a set with no changes comes before completaComandi, which could otherwise
        // create changes in a list that was only looked at.
        if (!righe->hasPendingUpdates()) continue;
        completaComandi(*righe);
        righe->applyUpdates(db, sql);
    }
}

// Call it only after the commit: from then on the rows no longer count as changed, and a
// rolled-back write could not be repeated from them.
void ComandiPerRisorsa::conferma() {
    for (auto& [risorsa, righe] : righe_) righe->commitUpdates();
}

// The sets are kept in the map, so the pointers given by di() stay valid; only the pending changes
// go.
void ComandiPerRisorsa::annulla() {
    for (auto& [risorsa, righe] : righe_) righe->cancelUpdates();
}

DefinizioneRegistro registroProcedure() {
    DefinizioneRegistro r;
    r.campi = FrammentoSql("nome_procedura,nome_procedura_da_chiamare");
    r.tabella = FrammentoSql("dati_processo.procedure_per_acquisizione");
    r.ordinamento = FrammentoSql("nome_procedura");
    // Each column named here must also be among `campi`, which is what the query selects.
    r.colonne = {{"nome_procedura", "Nome Procedura", true, true, 170},
                 {"nome_procedura_da_chiamare", "Nome Procedura da Chiamare", false, false, 200}};
    r.filtri = {DefinizioneRegistro::filtro("Nome Procedura", "nome_procedura")};
    return r;
}

DefinizioneRegistro registroRisorse() {
    DefinizioneRegistro r;
    r.campi = FrammentoSql("codice_risorsa_tecnologica,descrizione_risorsa_tecnologica,codice_area,"
                           "codice_gruppo_risorse_tecnologiche,risorsa_attiva");
    r.tabella = FrammentoSql("risorse_tecnologiche");
    r.ordinamento = FrammentoSql("codice_risorsa_tecnologica");
    r.colonne = {{"codice_risorsa_tecnologica", "Codice", true, true, 170},
                 {"descrizione_risorsa_tecnologica", "Descrizione", false, true, 200},
                 {"codice_area", "Codice Area", false, false, 100},
                 {"codice_gruppo_risorse_tecnologiche", "Codice Gruppo", false, false, 100},
                 {"risorsa_attiva", "Attiva", false, false, 60}};
    // The first filter names two columns in one comma-separated text, so one search covers code
    // and description; the others look at one column each.
    r.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione",
                                            "codice_risorsa_tecnologica,descrizione_risorsa_tecnologica"),
                DefinizioneRegistro::filtro("Codice Risorsa Tecnologica", "codice_risorsa_tecnologica"),
                DefinizioneRegistro::filtro("Descrizione Risorsa Tecnologica", "descrizione_risorsa_tecnologica"),
                DefinizioneRegistro::filtro("Codice Area", "codice_area"),
                DefinizioneRegistro::filtro("Codice Gruppo", "codice_gruppo_risorse_tecnologiche")};
    return r;
}

void salva(Connection& db, RowSet& tags, ComandiPerRisorsa& comandi) {
    // Both writes share this transaction: if the commands fail, the tags already sent to the
    // database are undone as well.
    UnitOfWork uow(db);
    tags.applyUpdates(db, sqlTags());
    comandi.scrivi(db);
    uow.commit();
    // An exception from the writes or the commit skips these two calls, so modificati() still
    // answers true and the same changes can be saved again.
    tags.commitUpdates();
    comandi.conferma();
}

}  // namespace acquisizione
