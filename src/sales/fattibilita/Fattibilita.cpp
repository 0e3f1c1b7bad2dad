/*
 * Stores requests for a feasibility opinion and carries their verdict onto the offer row they come
 * from. A request travels as a one-row RowSet: Nuova or Leggi supplies it, CollegaRigaOfferta may
 * tie it to an offer row, and Salva checks it, writes it and refreshes its version. The null or
 * filled "versione" in that row decides between insert and update, and guards against overwriting
 * someone else's save. Salva and Elimina each change the request and the offer rows inside one
 * UnitOfWork, so both tables move together.
 */
#include "sales/fattibilita/Fattibilita.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/TipoDocumento.h"
#include "shared_units/KvaDBUtils.h"

namespace fattibilita {

// Names the table and key behind the version handling: Leggi takes its version column from here,
// and Salva and Elimina their locks. The key must stay the column that the WHERE clauses below
// use.
const TipoDocumento TipoRichiestaFattibilita({
    .nome = QStringLiteral("Richiesta di fattibilità"),
    .tabella = "qualita_fattibilita_progetto",
    .chiave = {"id_progetto"},
});

namespace {

// Blanks count as empty, but a numeric 0 does not, since it reads as "0"; Salva therefore tests
// the number for 0 separately.
bool vuoto(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// Writes row 0 by insert or update, as `nuova` says. It opens no transaction and checks no
// version, so it relies on Salva having done both.
void scrivi(Connection& db, const RowSet& p, bool nuova) {
    const bool daOfferta = p.at(0, "esiste_offerta_prov").asBoolean();
    // One parameter set serves both statements, so a new column has to be added here, in the
    // INSERT and in the UPDATE. Null offer link fields are stored as 0, the same values Nuova
    // gives a standalone request.
    Params v{{"id", p.value(0, "id_progetto")},
             {"nome_prodotto", p.value(0, "nome_prodotto")},
             {"riferimento", p.value(0, "riferimento")},
             {"oggetto", p.value(0, "oggetto")},
             {"obiettivi", p.value(0, "obiettivi")},
             {"requisiti", p.value(0, "requisiti")},
             {"codice_soggetto", p.value(0, "codice_soggetto")},
             {"utente_richiesta", p.value(0, "utente_richiesta")},
             {"data_richiesta", p.value(0, "data_richiesta")},
             {"utente_parere_tecnico", p.value(0, "utente_parere_tecnico")},
             {"data_parere_tecnico", p.value(0, "data_parere_tecnico")},
             {"parere_tecnico", p.value(0, "parere_tecnico")},
             {"fattibilita", p.value(0, "fattibilita")},
             {"tempi_studio", p.value(0, "tempi_studio")},
             {"tempi_realizzazione", p.value(0, "tempi_realizzazione")},
             {"costo_progettazione", p.value(0, "costo_progettazione")},
             {"costo_manodopera", p.value(0, "costo_manodopera")},
             {"costo_materie_prime", p.value(0, "costo_materie_prime")},
             {"esiste_offerta_prov", daOfferta},
             {"id_offerta_prov", p.at(0, "id_offerta_prov").isNull() ? 0 : p.value(0, "id_offerta_prov")},
             {"numero_riga_offerta_prov",
              p.at(0, "numero_riga_offerta_prov").isNull() ? 0 : p.value(0, "numero_riga_offerta_prov")},
             {"revisione_offerta_prov",
              p.at(0, "revisione_offerta_prov").isNull() ? 0 : p.value(0, "revisione_offerta_prov")}};
    if (nuova)
        db.exec("INSERT INTO qualita_fattibilita_progetto (id_progetto, nome_prodotto, riferimento, oggetto, obiettivi,"
                " requisiti, codice_soggetto, utente_richiesta, data_richiesta, utente_parere_tecnico,"
                " data_parere_tecnico, parere_tecnico, fattibilita, tempi_studio, tempi_realizzazione,"
                " costo_progettazione, costo_manodopera, costo_materie_prime, esiste_offerta_prov, id_offerta_prov,"
                " numero_riga_offerta_prov, revisione_offerta_prov) VALUES (:id, :nome_prodotto, :riferimento,"
                " :oggetto, :obiettivi, :requisiti, :codice_soggetto, :utente_richiesta, :data_richiesta,"
                " :utente_parere_tecnico, :data_parere_tecnico, :parere_tecnico, :fattibilita, :tempi_studio,"
                " :tempi_realizzazione, :costo_progettazione, :costo_manodopera, :costo_materie_prime,"
                " :esiste_offerta_prov, :id_offerta_prov, :numero_riga_offerta_prov, :revisione_offerta_prov)",
                v);
    else
        db.exec("UPDATE qualita_fattibilita_progetto SET nome_prodotto = :nome_prodotto, riferimento = :riferimento,"
                " oggetto = :oggetto, obiettivi = :obiettivi, requisiti = :requisiti,"
                " codice_soggetto = :codice_soggetto, utente_richiesta = :utente_richiesta,"
                " data_richiesta = :data_richiesta, utente_parere_tecnico = :utente_parere_tecnico,"
                " data_parere_tecnico = :data_parere_tecnico, parere_tecnico = :parere_tecnico,"
                " fattibilita = :fattibilita, tempi_studio = :tempi_studio,"
                " tempi_realizzazione = :tempi_realizzazione, costo_progettazione = :costo_progettazione,"
                " costo_manodopera = :costo_manodopera, costo_materie_prime = :costo_materie_prime,"
                " esiste_offerta_prov = :esiste_offerta_prov, id_offerta_prov = :id_offerta_prov,"
                " numero_riga_offerta_prov = :numero_riga_offerta_prov,"
                " revisione_offerta_prov = :revisione_offerta_prov WHERE id_progetto = :id",
                v);
}

}  // namespace

// The comparison ignores surrounding blanks but not case: " BUONA " gives true, "buona" gives
// false.
bool Fattibile(const QString& fattibilita) {
    const QString v = fattibilita.trimmed();
    return v == QLatin1String("SCARSA") || v == QLatin1String("BUONA") || v == QLatin1String("ELEVATA");
}

// A null id is searched as -1, which Nuova uses to obtain the columns without a row. Only the
// version column's SQL is spliced into the text; the id stays a bound parameter.
RowSet Leggi(Connection& db, const QVariant& idProgetto) {
    return db.query(SqlDinamico(QStringLiteral("SELECT p.*, %1 FROM qualita_fattibilita_progetto p"
                    " WHERE p.id_progetto = :id").arg(TipoRichiestaFattibilita.colonnaVersione("p"))),
                    {{"id", idProgetto.isNull() ? QVariant(-1) : idProgetto}});
}

// Relies on Leggi returning no row, so that the appended one is row 0. "versione" is left null,
// which is how Salva recognises a request to insert.
RowSet Nuova(Connection& db) {
    RowSet p = Leggi(db, QVariant());
    p.appendRow();
    p.setValue(0, "esiste_offerta_prov", false);
    p.setValue(0, "id_offerta_prov", 0);
    p.setValue(0, "numero_riga_offerta_prov", 0);
    p.setValue(0, "revisione_offerta_prov", 0);
    return p;
}

// Changes only the row in memory, which must already exist; the offer row gets its verdict when
// Salva runs.
void CollegaRigaOfferta(RowSet& progetto, const QVariant& idOfferta, const QVariant& revisione,
                        const QVariant& numeroRiga) {
    progetto.setValue(0, "esiste_offerta_prov", true);
    progetto.setValue(0, "id_offerta_prov", idOfferta);
    progetto.setValue(0, "revisione_offerta_prov", revisione);
    progetto.setValue(0, "numero_riga_offerta_prov", numeroRiga);
}

// Stops at the first missing field, so one message is raised at a time. It reads row 0 without
// checking that there is one, which is why Salva rules out an empty set first.
void Valida(const RowSet& p) {
    if (vuoto(p.value(0, "codice_soggetto"))) throw EKvaValidation(ErroreCommittente);
    if (vuoto(p.value(0, "utente_richiesta"))) throw EKvaValidation(ErroreAutoreRichiesta);
    if (vuoto(p.value(0, "utente_parere_tecnico"))) throw EKvaValidation(ErroreAutoreParere);
}

int Salva(Connection& db, RowSet& progetto) {
    if (progetto.isEmpty()) throw EKvaError(QStringLiteral("Nessuna richiesta di fattibilità da salvare"));
    // Checked before a number is drawn, so a rejected request uses none up.
    Valida(progetto);
    // The number cannot tell new from stored: after a failed first save the row may hold id 57
    // with a null version, and the next attempt must still insert 57.
    const bool nuova = progetto.at(0, "versione").isNull();
    // Drawn outside the unit of work: a failed save keeps the number for the next attempt.
    if (vuoto(progetto.value(0, "id_progetto")) || progetto.at(0, "id_progetto").asInteger() == 0)
        progetto.setValue(0, "id_progetto", KvaDBUtils::GetNextId(db, QStringLiteral("id_progetto"), 0).toInt());
    const int id = progetto.at(0, "id_progetto").asInteger();
    UnitOfWork uow(db);
    // The version check comes before any write; a new request has no stored row to lock.
    if (!nuova) TipoRichiestaFattibilita.bloccaPerSalvare(db, QVariant(id), progetto.value(0, "versione"));
    scrivi(db, progetto, nuova);
    if (progetto.at(0, "esiste_offerta_prov").asBoolean())
        AggiornaFattibilitaRigaOfferta(db, progetto, progetto.at(0, "fattibilita").asString());
    // Read before the commit, while the unit of work is still open, so that it is the version this
    // save produced and not that of a later one.
    const QVariant versione = TipoRichiestaFattibilita.leggiVersione(db, QVariant(id));
    uow.commit();
    // The row is touched only after the commit. If anything above throws, it keeps its old version
    // and can be saved again.
    progetto.setValue(0, "versione", versione);
    progetto.commitUpdates();
    return id;
}

void AggiornaFattibilitaRigaOfferta(Connection& db, const RowSet& progetto, const QString& fattibilita) {
    // A standalone request carries 0 as its offer link, so it must not reach the UPDATE.
    if (progetto.isEmpty() || !progetto.at(0, "esiste_offerta_prov").asBoolean()) return;
    // The revision is not part of the condition: the verdict holds for the row in every revision.
    db.exec("UPDATE offerte_clienti_righe SET fattibile = :fattibile"
            " WHERE id_offerta = :offerta AND numero_riga = :riga",
            {{"fattibile", Fattibile(fattibilita)},
             {"offerta", progetto.value(0, "id_offerta_prov")},
             {"riga", progetto.value(0, "numero_riga_offerta_prov")}});
}

// Locking with the version comes first, so a stale request is refused before any offer row
// changes.
void Elimina(Connection& db, int idProgetto, const QVariant& versione) {
    UnitOfWork uow(db);
    TipoRichiestaFattibilita.bloccaPerEliminare(db, QVariant(idProgetto), versione);
    // The link as stored, not as the window shows it.
    AggiornaFattibilitaRigaOfferta(db, Leggi(db, idProgetto), QString());
    // Deleted last, because the link to the offer row is read from this very record.
    db.exec("DELETE FROM qualita_fattibilita_progetto WHERE id_progetto = :id", {{"id", idProgetto}});
    uow.commit();
}

// The operators table is joined twice, once per role, hence the column aliases. Left joins keep
// the request printable when an operator or the customer is not found; those names are then null.
RowSet DatiStampa(Connection& db, int idProgetto) {
    return db.query("SELECT p.*, ur.cognome_operatore AS \"C_UR\", ur.nome_operatore AS \"N_UR\","
                    " up.cognome_operatore AS \"C_UP\", up.nome_operatore AS \"N_UP\", c.nome_soggetto"
                    " FROM qualita_fattibilita_progetto p"
                    " LEFT JOIN operatori ur ON ur.id_operatore = p.utente_richiesta"
                    " LEFT JOIN operatori up ON up.id_operatore = p.utente_parere_tecnico"
                    " LEFT JOIN clienti_fornitori c ON c.codice_soggetto = p.codice_soggetto"
                    " WHERE p.id_progetto = :id",
                    {{"id", idProgetto}});
}

}  // namespace fattibilita
