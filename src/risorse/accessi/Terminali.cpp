/*
 * Reads, prepares, saves and deletes rows of the terminal registry and the access rules tied to an
 * area. A terminal travels as a one-row RowSet: leggiTerminale or nuovoTerminale creates it, the
 * window edits it, and the two save parts write it back inside the caller's unit of work. The
 * row's old value keeps the stored number apart from the edited one, which is what makes
 * renumbering possible. For a number change, nuovoNumero interprets the typed text and
 * richiediNumeroLibero then checks the result against the registry.
 */
#include "risorse/accessi/Terminali.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/TzMacroQuery.h"
#include "db/Valori.h"

namespace terminali {

namespace {

// The number as a bound value: NULL when it is not a whole number, so an
// empty number finds no row.
QVariant valoreNumeroTerminali(const QString& numero) {
    // Blanks around the number are accepted: " 12 " binds 12, while "12a" binds NULL, and a
    // comparison with NULL is true for no row.
    bool ok = false;
    const int n = numero.trimmed().toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}

}  // namespace

RowSet leggiTerminale(Connection& db, const QString& numero) {
    return db.query("SELECT * FROM terminali WHERE numero_terminale = :numero_terminale",
                    {{"numero_terminale", valoreNumeroTerminali(numero)}});
}

RowSet nuovoTerminale(Connection& db) {
    // The condition matches nothing, so the query only supplies the table's columns for the
    // appended row.
    RowSet t = db.query("SELECT * FROM terminali WHERE false");
    const int r = t.appendRow();
    t.setValue(r, "blocca_se_buffer_pieno", false);
    t.setValue(r, "output_mode", 0);
    t.setValue(r, "second_time_open", 30);
    t.setValue(r, "supervisione_accesso", 0);
    t.setValue(r, "terminale_di_programmazione", false);
    return t;
}

QString numero(const RowSet& terminale) {
    return terminale.rowCount() > 0 ? terminale.at(0, "numero_terminale").asString() : QString();
}

// After 5 is edited to 8, numero() gives 8 while this still gives 5 until the change is saved. An
// inserted row has no stored number, so it gives an empty text.
QString numeroSalvato(const RowSet& terminale) {
    if (terminale.rowCount() == 0 || terminale.stato(0) == RowSet::Stato::Inserita) return {};
    return Campo(terminale.oldValue(0, "numero_terminale")).asString();
}

RowSet leggiRegole(Connection& db, const QVariant& codiceArea) {
    TzMacroQuery q(&db);
    // The weekday mask is stored as one character; ascii() gives its code and the cast spells out
    // the bits. Code 160 becomes 10100000, which is Monday and Wednesday, as Monday is the
    // leftmost bit.
    q.setSQL({"SELECT * ,CAST(ascii(giorni_settimana) AS bit(8)) as bws", "FROM policies_x_gruppi_accessi",
              "JOIN gruppi_accessi USING(id_gruppo_accessi)", "WHERE codice_area = :codice_area ",
              "ORDER BY id_regola_accessi"});
    q.setParametro("codice_area", codiceArea);
    return q.Open();
}

// The statements are in the order insert, update, delete. The update sets the new number but looks
// the row up by the old one: for 5 changed to 8 it sets 8 where the number is 5. Using the new
// number as key would miss the row.
UpdateSql sqlTerminali() {
    return {"INSERT INTO terminali (numero_terminale, descrizione_terminale, codice_area, indirizzo_ip,"
            " natura_terminale, tipo_terminale_accessi, versione_firmware_corrente, versione_regole_accessi,"
            " modello_terminale, blocca_se_buffer_pieno, codice_area_provenienza, output_mode, second_time_open,"
            " supervisione_accesso, terminale_di_programmazione)"
            " VALUES (:numero_terminale, :descrizione_terminale, :codice_area, :indirizzo_ip, :natura_terminale,"
            " :tipo_terminale_accessi, :versione_firmware_corrente, :versione_regole_accessi, :modello_terminale,"
            " :blocca_se_buffer_pieno, :codice_area_provenienza, :output_mode, :second_time_open,"
            " :supervisione_accesso, :terminale_di_programmazione)",
            "UPDATE terminali SET numero_terminale = :numero_terminale,"
            " descrizione_terminale = :descrizione_terminale, codice_area = :codice_area,"
            " indirizzo_ip = :indirizzo_ip, natura_terminale = :natura_terminale,"
            " tipo_terminale_accessi = :tipo_terminale_accessi,"
            " versione_firmware_corrente = :versione_firmware_corrente,"
            " versione_regole_accessi = :versione_regole_accessi, modello_terminale = :modello_terminale,"
            " blocca_se_buffer_pieno = :blocca_se_buffer_pieno, codice_area_provenienza = :codice_area_provenienza,"
            " output_mode = :output_mode, second_time_open = :second_time_open,"
            " supervisione_accesso = :supervisione_accesso,"
            " terminale_di_programmazione = :terminale_di_programmazione"
            " WHERE numero_terminale = :OLD_numero_terminale",
            "DELETE FROM terminali WHERE numero_terminale = :OLD_numero_terminale"};
}

// The lambdas hold a reference to `terminale`, so the row set must outlive the returned part.
gestione::ParteSalvataggio parteProgrammazione(RowSet& terminale) {
    gestione::ParteSalvataggio p;
    p.nome = "programmazione";
    p.modificata = [&terminale] { return terminale.hasPendingUpdates(); };
    p.scrivi = [&terminale](UnitOfWork& uow, gestione::ChiaviRecord&) {
        // Nothing to do without a row or with the flag off; switching the flag off is left to the
        // terminal's own row.
        if (terminale.rowCount() == 0 || !terminale.at(0, "terminale_di_programmazione").asBoolean()) return;
        // Compares with the edited number. When 5 becomes 8 the stored row is still 5 and loses
        // the flag here too; the update of parteTerminale, run afterwards, sets it again. In the
        // reverse order that would not be repaired.
        uow.db().exec("UPDATE terminali SET terminale_di_programmazione = false"
                      " WHERE terminale_di_programmazione AND numero_terminale <> :numero_terminale",
                      {{"numero_terminale", terminale.value(0, "numero_terminale")}});
    };
    return p;
}

gestione::ParteSalvataggio parteTerminale(RowSet& terminale) {
    return gestione::parteRowSet("terminale", &terminale, sqlTerminali());
}

// A text that is not a whole number binds NULL, so the delete removes nothing and raises no error.
void elimina(Connection& db, const QString& numero) {
    UnitOfWork uow(db);
    db.exec("DELETE FROM terminali WHERE numero_terminale = :numero_terminale",
            {{"numero_terminale", valoreNumeroTerminali(numero)}});
    uow.commit();
}

// Without a row both the number and the description are empty, and only the fixed text remains.
QString didascalia(const RowSet& terminale) {
    const QString descrizione = terminale.rowCount() > 0 ? terminale.at(0, "descrizione_terminale").asString() : "";
    return "Terminale N°: " + numero(terminale) + " - " + descrizione;
}

std::optional<int> nuovoNumero(const QString& risposta, const QString& attuale) {
    const QString testo = risposta.trimmed();
    // Compared before the number is checked, so confirming an unchanged text is accepted even when
    // it is empty.
    if (testo == attuale.trimmed()) return std::nullopt;
    bool ok = false;
    const int n = testo.toInt(&ok);
    // toInt also fails on values beyond the int range, so 2147483648 is refused like a text with
    // letters.
    if (!ok || n <= 0) throw EKvaValidation("Errore: Inserire un Numero Terminale valido");
    // Catches the same number written differently: "007" against "7" passes the text comparison
    // above but is still no change.
    if (QString::number(n) == attuale.trimmed()) return std::nullopt;
    return n;
}

// The search does not exclude the terminal being renumbered, so its own number counts as taken.
// Call it only with a number that nuovoNumero returned, which is a changed one.
void richiediNumeroLibero(Connection& db, int numero) {
    const RowSet altro = db.query("SELECT descrizione_terminale FROM terminali WHERE numero_terminale = :n",
                                  {{"n", numero}});
    if (altro.isEmpty()) return;
    throw EKvaValidation(QStringLiteral("Il numero %1 è già del terminale \"%2\": numero non cambiato")
                             .arg(numero)
                             .arg(altro.at(0, "descrizione_terminale").asString()));
}

}  // namespace terminali
