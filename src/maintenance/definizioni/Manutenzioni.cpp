/*
 * Reads, checks, completes and deletes maintenance definitions, each stored as an articoli row
 * plus one link row for each machine. Periodicity, unit, notice days and responsible are handled
 * once as a Periodicita but stored on the link rows: periodicitaDa takes them from the first row,
 * and preparaSalvataggio copies them back to every row not deleted. Before a save,
 * controllaDefinizione refuses incomplete data, preparaSalvataggio then fills in defaults and
 * shared values, and sqlArticolo and sqlRisorse supply the statements that write both row sets.
 */
#include "maintenance/definizioni/Manutenzioni.h"
#include "core/Gestione.h"
#include "core/ListaLookup.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"

namespace manutenzioni {

namespace {

// Text made only of spaces counts as empty, so blanks cannot pass for a code or a description.
bool mdVuoto(const QVariant& v) { return Campo(v).asString().trimmed().isEmpty(); }

}  // namespace

QString didascalia(const QString& codice, const QString& descrizione) {
    return QStringLiteral("Manutenzione: ") + codice + QStringLiteral(" ") + descrizione;
}

// The query is a parenthesised subquery with an alias, so it can stand where a table name would.
// Its inner ORDER BY decides which link row survives: the one with the lowest machine code. With
// M01 at 30 and M02 at 60, the list shows 30, the same row periodicitaDa would read. The left join
// keeps maintenances whose responsible is missing.
DefinizioneRegistro registroManutenzioni() {
    DefinizioneRegistro d;
    // DISTINCT ON keeps the first link row: a maintenance without machines
    // has no row to show.
    d.tabella = FrammentoSql(
        "(SELECT DISTINCT ON (a.codice_articolo) a.codice_articolo, a.descrizione_articolo, m.valore,"
        "        m.codice_unita_misura, o.cognome_operatore"
        "   FROM articoli a"
        "   JOIN manutenzioni_x_risorse_tecnologiche m ON m.codice_articolo = a.codice_articolo"
        "   LEFT JOIN operatori o ON o.id_operatore = m.id_operatore"
        "   JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
        "  WHERE c.id_tipo_classe_articolo = 1 AND NOT m.manutenzione_straordinaria"
        "  ORDER BY a.codice_articolo, m.codice_risorsa_tecnologica) AS registro_manutenzioni");
    // Sets the order of the list itself; the ORDER BY inside the subquery only picks the row kept
    // for each article.
    d.ordinamento = FrammentoSql("codice_articolo DESC");
    d.colonne = {{"codice_articolo", "Codice", true, true, 100},
                 {"descrizione_articolo", "Descrizione", false, true, 120},
                 {"valore", "Period.", false, true, 30},
                 {"codice_unita_misura", "UM", false, true, 30},
                 {"cognome_operatore", "Resp.", false, true, 60}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione", "codice_articolo,descrizione_articolo")};
    return d;
}

// These are the columns that sqlArticolo binds by name, so a column added to one belongs in the
// other too.
RowSet leggiArticolo(Connection& db, const QString& codice) {
    return db.query("SELECT codice_articolo, descrizione_articolo, codice_classe_articolo, note, codice_unita_misura,"
                    "       magazzino_destinazione, fittizio, codice_conto, codice_iva"
                    "  FROM articoli WHERE codice_articolo = :codice",
                    {{"codice", codice}});
}

// The sort by machine code is what makes row 0 predictable for periodicitaDa. The machine's
// description comes from a left join for display only: sqlRisorse does not write it, and a link
// whose machine is not found still appears.
RowSet leggiRisorse(Connection& db, const QString& codice) {
    return db.query("SELECT m.codice_articolo, m.codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica,"
                    "       m.tipo_manutenzione, m.codice_unita_misura, m.valore, m.codice_sospensione,"
                    "       m.manutenzione_straordinaria, m.giorni_preavviso, m.id_operatore"
                    "  FROM manutenzioni_x_risorse_tecnologiche m"
                    "  LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
                    " WHERE m.codice_articolo = :codice"
                    " ORDER BY m.codice_risorsa_tecnologica",
                    {{"codice", codice}});
}

namespace {

// DISTINCT is needed because an operator holding both profiles would otherwise come out twice.
// PostgreSQL then wants the sort columns in the select list, which is why surname and name also
// appear on their own.
constexpr const char* mdSqlResponsabili =
    "SELECT DISTINCT o.id_operatore, CAST(o.id_operatore AS text) AS codice,"
    "       concat_ws(' ', o.cognome_operatore, o.nome_operatore) AS cognome_nome,"
    "       o.cognome_operatore, o.nome_operatore"
    "  FROM operatori o"
    "  JOIN operatori_x_profili_professionali p ON p.id_operatore = o.id_operatore"
    " WHERE p.codice_profilo_professionale IN ('RESPMAN', 'MAN')"
    " ORDER BY o.cognome_operatore, o.nome_operatore";

}  // namespace

RowSet leggiResponsabili(Connection& db) { return db.query(mdSqlResponsabili); }

std::shared_ptr<ListaLookup> listaResponsabili(Connection& db) {
    return ListaLookup::crea(db, mdSqlResponsabili, "id_operatore", "cognome_nome");
}

// An empty code and an unknown one both give an empty name, the first without a query.
QString nomeUnita(Connection& db, const QString& codiceUnita) {
    if (codiceUnita.isEmpty()) return {};
    const RowSet r = db.query("SELECT nome_unita_misura FROM unita_misura WHERE codice_unita_misura = :u",
                              {{"u", codiceUnita}});
    return r.isEmpty() ? QString() : r.at(0, "nome_unita_misura").asString();
}

// Looks at the first row only, since preparaSalvataggio keeps these values equal on all rows it
// writes. Without rows the result keeps its defaults.
Periodicita periodicitaDa(const RowSet& risorse) {
    Periodicita p;
    if (risorse.isEmpty()) return p;
    const QVariant valore = risorse.value(0, "valore");
    // A null stays unset instead of becoming 0. Halves round to the even neighbour: 2.5 gives 2
    // and 3.5 gives 4, while 0.5 gives 0, which controllaDefinizione then refuses.
    if (!valore.isNull()) p.valore = Campo(valore).asDecimal().roundHalfEven(0).toString().toInt();
    p.unita = risorse.at(0, "codice_unita_misura").asString();
    p.preavviso = risorse.at(0, "giorni_preavviso").asInteger();
    p.responsabile = risorse.value(0, "id_operatore");
    return p;
}

void nuovaManutenzione(RowSet& articolo) {
    // The row starts with a provisional key, because the real number is drawn separately by
    // nuovoCodice.
    const int r = articolo.appendRow();
    articolo.setValue(r, "codice_articolo", gestione::ChiaveProvvisoria);
    articolo.setValue(r, "fittizio", true);
}

bool aggiungiRisorsa(RowSet& risorse, const QVariant& codice, const QVariant& descrizione) {
    // Article and machine together identify a link row in sqlRisorse, so a second row for the same
    // machine would make its updates and deletes ambiguous. On a duplicate the set is left
    // unchanged.
    for (int i = 0; i < risorse.rowCount(); ++i)
        if (valori::uguali(risorse.value(i, "codice_risorsa_tecnologica"), codice)) return false;
    // The article code, unit, periodicity and responsible are still missing here;
    // preparaSalvataggio fills them in.
    const int r = risorse.appendRow();
    risorse.setValue(r, "codice_risorsa_tecnologica", codice);
    risorse.setValue(r, "descrizione_risorsa_tecnologica", descrizione);
    risorse.setValue(r, "tipo_manutenzione", QStringLiteral("T"));
    risorse.setValue(r, "manutenzione_straordinaria", false);
    return true;
}

// Returns the message for the first problem found, or an empty text when the definition can be
// saved.
QString controllaDefinizione(Connection& db, const RowSet& articolo, const Periodicita& p, const RowSet& risorse) {
    // Avoids reading row 0 of an empty set.
    const auto valore = [&](const char* colonna) { return articolo.isEmpty() ? QVariant() : articolo.value(0, colonna); };
    if (mdVuoto(valore("codice_articolo"))) return QStringLiteral("Indicare il Codice della Manutenzione");
    if (mdVuoto(valore("codice_classe_articolo"))) return QStringLiteral("Indicare il Tipo di Manutenzione");
    if (mdVuoto(valore("descrizione_articolo"))) return QStringLiteral("Indicare la Descrizione della Manutenzione");
    // An empty periodicity is refused like 0: no maintenance without one.
    if (p.valore.isNull() || Campo(p.valore).asInteger() == 0)
        return QStringLiteral("Indicare la Periodicità della Manutenzione");
    if (p.unita.trimmed().isEmpty()) return QStringLiteral("Indicare l'Unità di Misura Associata alla Periodicità");
    if (mdVuoto(p.responsabile)) return QStringLiteral("Indicare il Responsabile della Manutenzione");
    // Runs after the check on the responsible because it needs an id to look up. An operator that
    // is not found gets the same message as one with a blank address.
    const RowSet email = db.query("SELECT email FROM operatori WHERE id_operatore = :id",
                                  {{"id", Campo(p.responsabile).asInteger()}});
    if (email.isEmpty() || email.at(0, "email").asString().trimmed().isEmpty())
        return QStringLiteral("Il Responsabile Scelto non ha un indirizzo email");
    // Rows marked as deleted remain in the set, so rowCount alone is not enough: three rows all
    // marked deleted give 0 here and are refused.
    int righe = 0;
    for (int i = 0; i < risorse.rowCount(); ++i)
        if (risorse.stato(i) != RowSet::Stato::Cancellata) ++righe;
    if (righe == 0) return QStringLiteral("Indicare le Risorse Tecnologiche Associate alla Manutenzione");
    return {};
}

void preparaSalvataggio(RowSet& articolo, RowSet& risorse, const Periodicita& p, const QString& codiceIva) {
    if (articolo.isEmpty()) return;
    // Writes only when the value differs, so a row that already agrees is not touched by setValue.
    auto imposta = [](RowSet& righe, int r, const char* colonna, const QVariant& v) {
        if (!valori::uguali(righe.value(r, colonna), v)) righe.setValue(r, colonna, v);
    };
    // Account, VAT code and warehouse are filled only where missing, so values already chosen
    // survive. The unit and the fittizio flag further down are imposed each time.
    if (articolo.value(0, "codice_conto").isNull()) articolo.setValue(0, "codice_conto", ContoPredefinito);
    if (mdVuoto(articolo.value(0, "codice_iva"))) articolo.setValue(0, "codice_iva", codiceIva);
    if (articolo.value(0, "magazzino_destinazione").isNull())
        articolo.setValue(0, "magazzino_destinazione", MagazzinoPredefinito);
    imposta(articolo, 0, "codice_unita_misura", p.unita);
    imposta(articolo, 0, "fittizio", true);
    // The link rows take whatever code the article holds at this moment, so a later change to it
    // would not reach them.
    const QVariant codice = articolo.value(0, "codice_articolo");
    for (int i = 0; i < risorse.rowCount(); ++i) {
        // A deleted row needs only its old key for the DELETE, so the shared values are not copied
        // to it.
        if (risorse.stato(i) == RowSet::Stato::Cancellata) continue;
        imposta(risorse, i, "codice_articolo", codice);
        imposta(risorse, i, "codice_unita_misura", p.unita);
        imposta(risorse, i, "valore", Campo(p.valore).asInteger());
        imposta(risorse, i, "tipo_manutenzione", QStringLiteral("T"));
        // The register lists only link rows where this flag is false, so a definition saved with
        // true would drop out of it.
        imposta(risorse, i, "manutenzione_straordinaria", false);
        imposta(risorse, i, "giorni_preavviso", p.preavviso);
        imposta(risorse, i, "id_operatore", p.responsabile);
    }
}

// The number is requested for the current year by the database's clock, not the client's, and
// through the connection of the caller's unit of work.
QVariant nuovoCodice(UnitOfWork& uow) {
    return uow.db().scalar<QString>(
        "SELECT CAST(get_next_id('id_manutenzione', CAST(extract(year FROM now()) AS int4)) AS text)");
}

// The UPDATE leaves codice_articolo out, so an edit cannot rename an article. The final SELECT
// reads the same columns the UPDATE sets, and its FOR UPDATE locks the row until the transaction
// ends.
UpdateSql sqlArticolo() {
    return {"INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, note,"
            " codice_unita_misura, magazzino_destinazione, fittizio, codice_conto, codice_iva)"
            " VALUES (:codice_articolo, :descrizione_articolo, :codice_classe_articolo, :note, :codice_unita_misura,"
            " :magazzino_destinazione, :fittizio, :codice_conto, :codice_iva)",
            "UPDATE articoli SET descrizione_articolo = :descrizione_articolo,"
            " codice_classe_articolo = :codice_classe_articolo, note = :note,"
            " codice_unita_misura = :codice_unita_misura, magazzino_destinazione = :magazzino_destinazione,"
            " fittizio = :fittizio, codice_conto = :codice_conto, codice_iva = :codice_iva"
            " WHERE codice_articolo = :OLD_codice_articolo",
            "DELETE FROM articoli WHERE codice_articolo = :OLD_codice_articolo",
            false,
            "SELECT descrizione_articolo, codice_classe_articolo, note, codice_unita_misura, magazzino_destinazione,"
            " fittizio, codice_conto, codice_iva FROM articoli WHERE codice_articolo = :OLD_codice_articolo FOR UPDATE"};
}

// Here the UPDATE can change the machine code, so the row must be found by its OLD_ value: turning
// M01 into M02 searches for M01. COALESCE stores a missing flag as false.
UpdateSql sqlRisorse() {
    return {"INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica,"
            " tipo_manutenzione, codice_unita_misura, valore, codice_sospensione, manutenzione_straordinaria,"
            " giorni_preavviso, id_operatore)"
            " VALUES (:codice_articolo, :codice_risorsa_tecnologica, :tipo_manutenzione, :codice_unita_misura,"
            " :valore, :codice_sospensione, COALESCE(:manutenzione_straordinaria, false), :giorni_preavviso,"
            " :id_operatore)",
            "UPDATE manutenzioni_x_risorse_tecnologiche SET codice_risorsa_tecnologica = :codice_risorsa_tecnologica,"
            " tipo_manutenzione = :tipo_manutenzione, codice_unita_misura = :codice_unita_misura, valore = :valore,"
            " codice_sospensione = :codice_sospensione,"
            " manutenzione_straordinaria = COALESCE(:manutenzione_straordinaria, false),"
            " giorni_preavviso = :giorni_preavviso, id_operatore = :id_operatore"
            " WHERE codice_articolo = :OLD_codice_articolo"
            "   AND codice_risorsa_tecnologica = :OLD_codice_risorsa_tecnologica",
            "DELETE FROM manutenzioni_x_risorse_tecnologiche WHERE codice_articolo = :OLD_codice_articolo"
            "   AND codice_risorsa_tecnologica = :OLD_codice_risorsa_tecnologica",
            false};
}

// Link rows and bill of materials go before the article they refer to. All three deletes share one
// unit of work, and commit is reached only if none of them throws.
void elimina(Connection& db, const QString& codice) {
    UnitOfWork uow(db);
    db.exec("DELETE FROM manutenzioni_x_risorse_tecnologiche WHERE codice_articolo = :c", {{"c", codice}});
    db.exec("DELETE FROM distinta_base WHERE codice_articolo = :c", {{"c", codice}});
    db.exec("DELETE FROM articoli WHERE codice_articolo = :c", {{"c", codice}});
    uow.commit();
}

}  // namespace manutenzioni
