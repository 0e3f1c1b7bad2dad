/*
 * Reads, creates, saves and deletes rows of "aree", and reads the access rules, terminals,
 * activities and machines that carry an area's code. Nothing is kept here between calls: the
 * caller owns the row sets, fills them with leggiArea or nuovaArea and with leggiRegole, and
 * passes them to salvataggio. The save works on the addresses of those row sets, not on copies, so
 * both must stay alive and in place until it has run.
 */
#include "risorse/Aree.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/TzMacroQuery.h"
#include "risorse/CollegamentiRisorse.h"

namespace aree {

const TipoDocumento TipoArea({.nome = "Area", .tabella = "aree", .chiave = {"codice_area"}});

QString testoAntiPassBack(const QVariant& antiPassBack) {
    const Campo v(antiPassBack);
    // Tested before the conversion, so an unset value gets no text whatever number asInteger would
    // give for it.
    if (v.isNull()) return {};
    switch (v.asInteger()) {
    case 0: return TestoApbNonAttivato;
    case 1: return TestoApbAttivato;
    default: return {};
    }
}

RowSet leggiArea(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM aree WHERE codice_area = :codice_area", {{"codice_area", codice}});
}

RowSet nuovaArea(Connection& db) {
    // The condition returns no rows but still brings the table's columns, so the appended row has
    // a field for each parameter of sqlAree.
    RowSet area = db.query("SELECT * FROM aree WHERE false");
    const int r = area.appendRow();
    area.setValue(r, "da_monitorare", false);
    area.setValue(r, "anti_pass_back", 0);
    return area;
}

// Follows unsaved edits: it is the code as typed, and empty when the row set has no row, as after
// reading an unknown code.
QString codice(const RowSet& area) { return area.rowCount() > 0 ? area.at(0, "codice_area").asString() : QString(); }

QString codiceSalvato(const RowSet& area) {
    // An appended row was never stored, so it has no code to report. For a stored area renamed
    // from "A1" to "B2" but not yet saved, this gives "A1" while codice gives "B2".
    if (area.rowCount() == 0 || area.stato(0) == RowSet::Stato::Inserita) return QString();
    return Campo(area.oldValue(0, "codice_area")).asString();
}

RowSet leggiRegole(Connection& db, const QString& codice) {
    TzMacroQuery q(&db);
    // bws holds the low eight bits of the first character's code in giorni_settimana: "A" is 65
    // and gives 01000001. The LEFT JOIN keeps rules that have no group.
    q.setSQL({"SELECT *,CAST(ascii(giorni_settimana) AS bit(8)) as bws", "FROM policies_x_gruppi_accessi",
              "LEFT JOIN gruppi_accessi USING(id_gruppo_accessi)", "WHERE codice_area = :codice_area",
              "ORDER BY id_regola_accessi"});
    q.setParametro("codice_area", codice);
    return q.Open();
}

RowSet leggiTerminali(Connection& db, const QString& codice) {
    TzMacroQuery q(&db);
    // Both joins are LEFT so that a terminal without a nature or an access type is still listed.
    q.setSQL({"SELECT *", "FROM terminali", "LEFT JOIN natura_terminali USING(natura_terminale)",
              "LEFT JOIN tipologia_terminali_accessi USING(tipo_terminale_accessi)", "WHERE codice_area = :codice_area",
              "ORDER BY numero_terminale"});
    q.setParametro("codice_area", codice);
    return q.Open();
}

RowSet leggiAttivita(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM attivita WHERE codice_area=:codice_area ORDER BY codice_attivita",
                    {{"codice_area", codice}});
}

RowSet leggiRisorse(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM risorse_tecnologiche WHERE codice_area=:codice_area"
                    " ORDER BY codice_risorsa_tecnologica",
                    {{"codice_area", codice}});
}

// leggiArea reads every column, but only those named here are stored. A new editable column must
// be added to both the INSERT and the UPDATE, or its changes are lost on saving.
UpdateSql sqlAree() {
    return {"INSERT INTO aree (codice_area, nome_area, magazzino_di_riferimento, codice_magazzino_nc,"
            " codice_magazzino_scarti, capacita_area, soglia_attenzione, da_monitorare, anti_pass_back)"
            " VALUES (:codice_area, :nome_area, :magazzino_di_riferimento, :codice_magazzino_nc,"
            " :codice_magazzino_scarti, :capacita_area, :soglia_attenzione, :da_monitorare, :anti_pass_back)",
            "UPDATE aree SET codice_area = :codice_area, nome_area = :nome_area,"
            " magazzino_di_riferimento = :magazzino_di_riferimento, codice_magazzino_nc = :codice_magazzino_nc,"
            " codice_magazzino_scarti = :codice_magazzino_scarti, capacita_area = :capacita_area,"
            " soglia_attenzione = :soglia_attenzione, da_monitorare = :da_monitorare,"
            " anti_pass_back = :anti_pass_back, id_area = :id_area"
            " WHERE codice_area = :OLD_codice_area",
            "DELETE FROM aree WHERE codice_area = :OLD_codice_area"};
}

UpdateSql sqlRegole() {
    // The empty first statement is the missing INSERT. IS NOT DISTINCT FROM treats two NULLs as
    // equal; with a plain "=" a rule without a group would match no row.
    return {{},
            "UPDATE policies_x_gruppi_accessi SET attiva = :attiva"
            " WHERE id_regola_accessi = :OLD_id_regola_accessi"
            "   AND id_gruppo_accessi IS NOT DISTINCT FROM :OLD_id_gruppo_accessi"
            "   AND codice_area IS NOT DISTINCT FROM :OLD_codice_area",
            "DELETE FROM policies_x_gruppi_accessi"
            " WHERE id_regola_accessi = :OLD_id_regola_accessi"
            "   AND id_gruppo_accessi IS NOT DISTINCT FROM :OLD_id_gruppo_accessi"
            "   AND codice_area IS NOT DISTINCT FROM :OLD_codice_area"};
}

gestione::ParteSalvataggio parteRegole(RowSet& regole) { return gestione::parteRowSet("regole", &regole, sqlRegole()); }

gestione::ParteSalvataggio parteArea(RowSet& area) { return gestione::parteRowSet("area", &area, sqlAree()); }

void impostaChiave(gestione::SalvataggioGestione& s, RowSet& area) {
    // The code is read when the function is called, not here, so a code typed after this line
    // still counts.
    risorse::impostaChiaveDigitata(s, "codice_area", [a = &area] { return codice(*a); });
}

gestione::SalvataggioGestione salvataggio(RowSet& area, RowSet& regole) {
    gestione::SalvataggioGestione s;
    // With the area written first, a rename from "A1" to "B2" would move the rules to "B2" while
    // their WHERE still looks for "A1", and no rule would be found.
    s.aggiungi(parteRegole(regole));
    s.aggiungi(parteArea(area));
    impostaChiave(s, area);
    return s;
}

// Needs the stored code, as codiceSalvato gives it: a code typed but not saved matches no row.
// Committing is left to the caller.
void elimina(UnitOfWork& uow, const QString& codice) {
    uow.db().exec("DELETE FROM aree WHERE codice_area = :codice_area", {{"codice_area", codice}});
}

QString utenteAttuale(const Connection& db) {
    const ParametriConnessione& p = db.parametri();
    return "USER:" + p.utente + " - DB: " + p.database + " - SERVER:" + p.host;
}

}  // namespace aree
