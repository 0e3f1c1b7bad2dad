/*
 * Loads, edits, saves, deletes and prints a machine together with its classes, lots, tools,
 * programs and maintenance. carica or nuova fills a DatiRisorsa, the panel functions change its
 * RowSets in memory, and salvataggio turns them into save parts, with the machine's own row first
 * because the others refer to its code. The lists of linked values as read are shared with the
 * link parts and refilled at each load. Interventions are read on demand and kept by the number of
 * their maintenance definition, so a definition must be numbered before it can have any. The parts
 * point into the DatiRisorsa, which must outlive them.
 */
#include "risorse/macchine/RisorseTecnologiche.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "risorse/CollegamentiRisorse.h"

namespace {

// Serves both as column name in the sets and as the record key under which the save passes on the
// machine's code.
const QString CampoRisorsaMacchina = QStringLiteral("codice_risorsa_tecnologica");
// The number of a maintenance definition: its key, the link held by its interventions, and the key
// of the `interventi` map.
const QString CampoIdManutenzione = QStringLiteral("id_attivita_manutenzioni_x_risorsa_lite");

// Returns the first row whose column equals the value, or -1; the panel functions use it to refuse
// a second link to the same thing.
int rigaMacchinaDi(const RowSet& righe, const QString& colonna, const QVariant& valore) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (valori::uguali(righe.value(i, colonna), valore)) return i;
    return -1;
}

// The text is trimmed first, so a field holding only spaces counts as empty.
bool vuotoMacchina(const QVariant& v) { return Campo(v).asString().trimmed().isEmpty(); }

// The link rows written with the machine: the insert and the delete by the
// machine's code as saved and the linked value.
gestione::ParteSalvataggio parteLegamiMacchina(const QString& nome, RowSet* righe, const QString& colonna,
                                               std::shared_ptr<QVariantList> letti, TestoSql inserimento,
                                               TestoSql cancellazione) {
    // `letti` is the same shared list that ricordaLettiMacchina fills, so the part compares with
    // the values of the latest load and not with a copy made when it was built.
    return risorse::parteCollegamenti(nome, righe, colonna, std::move(letti), CampoRisorsaMacchina, inserimento,
                                      cancellazione);
}

}  // namespace

// The code as it stands in the row now, typed but perhaps not saved yet; empty when no machine is
// loaded.
QString DatiRisorsa::codice() const {
    return risorsa.rowCount() > 0 ? risorsa.at(0, CampoRisorsaMacchina).asString() : QString();
}

// The code the database knows. For a machine read as M1 and retyped as M2, codice() gives M2 while
// this still gives M1; a row not yet inserted has no saved code, whatever was typed.
QString DatiRisorsa::codiceSalvato() const {
    if (risorsa.rowCount() == 0 || risorsa.stato(0) == RowSet::Stato::Inserita) return QString();
    return Campo(risorsa.oldValue(0, CampoRisorsaMacchina)).asString();
}

namespace risorseTecnologiche {

const TipoDocumento TipoRisorsaTecnologica({.nome = "Risorsa tecnologica", .tabella = "risorse_tecnologiche", .chiave = {"codice_risorsa_tecnologica"}});

// ---- reading ---------------------------------------------------------------------------------

RowSet leggiRisorsa(Connection& db, const QString& codice) {
    // `flag_capacita_infinita` and `id_allestimento` are read here but appear in neither statement
    // of sqlRisorsa, so changing them in the set saves nothing. An unknown code gives the columns
    // with no row.
    return db.query("SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
                    " codice_gruppo_risorse_tecnologiche, codice_area, posizione_risorsa_tecnologica,"
                    " capacita_processo, numero_terminale, codice_centro_di_costo, tempo_battuta,"
                    " tempo_preparazione_risorsa, tempo_limite_avvio_sospensione, risorsa_attiva,"
                    " accetta_lavorazioni_multiple, flag_macchina, lavorazione_tempo_pezzi,"
                    " flag_capacita_infinita, id_allestimento"
                    " FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica",
                    {{"codice_risorsa_tecnologica", codice}});
}

// The description comes from the join and is only for display: the link table stores just the two
// codes.
RowSet leggiClassi(Connection& db, const QString& codice) {
    return db.query("SELECT codice_classe_risorsa, descrizione_classe_risorsa, codice_risorsa_tecnologica"
                    " FROM risorse_tecnologiche_x_classi"
                    " JOIN classi_risorse_tecnologiche USING (codice_classe_risorsa)"
                    " WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica ORDER BY codice_classe_risorsa",
                    {{"codice_risorsa_tecnologica", codice}});
}

// One row per pair of activity and class, so an activity that belongs to two of the machine's
// classes is listed twice.
RowSet leggiAttivita(Connection& db, const QStringList& classi) {
    TzMacroQuery q(&db);
    q.setSQL({"SELECT codice_attivita,codice_classe_risorsa,nome_attivita",
              "FROM attivita_x_classi_risorse_tecnologiche", "INNER JOIN attivita USING (codice_attivita)",
              "WHERE %codice_classe_risorsa", "ORDER BY codice_attivita"});
    // With no classes the false condition 0=1 still runs the query, so the result has its columns
    // but no rows.
    if (classi.isEmpty()) {
        q.MacroByName("codice_classe_risorsa").setValore("0=1");
    } else {
        // The codes travel as one array parameter: with classes A and B the text stays the same
        // and :classi holds both, so no code is ever pasted into the SQL.
        q.MacroByName("codice_classe_risorsa").setValore("codice_classe_risorsa = ANY(:classi)");
        q.setParametro("classi", classi);
    }
    return q.Open();
}

// Article, description and quantity are for display; parteLotti writes only the machine and the
// lot.
RowSet leggiLotti(Connection& db, const QString& codice) {
    return db.query("SELECT codice_risorsa_tecnologica, id_lotto_materiale, codice_articolo, descrizione_articolo,"
                    " quantita_lotto"
                    " FROM lotti_in_corso_x_risorsa"
                    " JOIN lotti_materiale USING (id_lotto_materiale)"
                    " JOIN articoli USING (codice_articolo)"
                    " WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica ORDER BY id_lotto_materiale",
                    {{"codice_risorsa_tecnologica", codice}});
}

RowSet leggiAttrezzature(Connection& db, const QString& codice) {
    return db.query("SELECT codice_risorsa_tecnologica, codice_attrezzatura, descrizione_attrezzatura"
                    " FROM attrezzature_in_corso_x_risorsa"
                    " JOIN attrezzature USING (codice_attrezzatura)"
                    " WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica ORDER BY codice_attrezzatura",
                    {{"codice_risorsa_tecnologica", codice}});
}

// salvataggio adds no part for the programs, so changes made to this list are not saved with the
// machine.
RowSet leggiProgrammi(Connection& db, const QString& codice) {
    return db.query("SELECT codice_risorsa_tecnologica, id_file, nome_file, titolo_documento"
                    " FROM programmi_in_corso_x_risorsa"
                    " JOIN documentazione_file USING (id_file)"
                    " WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica ORDER BY id_file",
                    {{"codice_risorsa_tecnologica", codice}});
}

// `da_fare` is worked out by the database: last intervention plus periodicity times the unit's
// coefficient, in minutes, compared with now. With periodicity 2 and a coefficient of 1440 the
// interval is 2880 minutes, so an intervention three days old makes it true. With no intervention
// the LEFT JOIN gives a NULL date and `da_fare` is NULL, not true. The unit must exist in
// unita_misura for the definition to be listed.
RowSet leggiManutenzioni(Connection& db, const QString& codice) {
    return db.query("SELECT manutenzioni_x_risorsa_lite.*,"
                    " data_ultimo_intervento + CAST((periodicita * coefficiente_di_conversione) || ' min' AS interval)"
                    "   < current_timestamp AS da_fare"
                    " FROM manutenzioni_x_risorsa_lite"
                    " LEFT JOIN ("
                    "   SELECT id_attivita_manutenzioni_x_risorsa_lite,"
                    "          MAX(data_esecuzione_attivita) AS data_ultimo_intervento"
                    "   FROM interventi_x_manutenzioni_x_risorsa_lite"
                    "   GROUP BY id_attivita_manutenzioni_x_risorsa_lite"
                    " ) AS foo USING (id_attivita_manutenzioni_x_risorsa_lite)"
                    " JOIN unita_misura ON (codice_unita_misura = unita_misura_periodicita)"
                    " WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica"
                    " ORDER BY id_attivita_manutenzioni_x_risorsa_lite",
                    {{"codice_risorsa_tecnologica", codice}});
}

// For a definition just numbered and not yet saved this finds no rows, but still gives the columns
// that aggiungiIntervento needs.
RowSet leggiInterventi(Connection& db, const QVariant& idManutenzione) {
    return db.query("SELECT id_attivita_manutenzioni_x_risorsa_lite, data_esecuzione_attivita, tempo_impiegato,"
                    " unita_misura_tempo_impiegato, costo_materiali, note_intervento, rif_rapporto_intervento"
                    " FROM interventi_x_manutenzioni_x_risorsa_lite"
                    " WHERE id_attivita_manutenzioni_x_risorsa_lite = :id ORDER BY data_esecuzione_attivita",
                    {{"id", idManutenzione}});
}

// The warehouse belongs to the machine's area. The result is a null value when the machine is not
// stored yet, has no matching area, or the area names no warehouse.
QVariant magazzinoDiRiferimento(Connection& db, const QString& codice) {
    const RowSet r = db.query("SELECT magazzino_di_riferimento FROM risorse_tecnologiche"
                              " JOIN aree USING (codice_area)"
                              " WHERE codice_risorsa_tecnologica=:codice_risorsa_tecnologica",
                              {{"codice_risorsa_tecnologica", codice}});
    return r.rowCount() > 0 ? r.value(0, 0) : QVariant();
}

// The stock is the sum of the signed movements: +10 and -4 list the article with 6, while +10 and
// -10 give 0 and HAVING drops it. Movements with no lot fail the test `> 0` too, since a NULL
// never passes it. A null warehouse matches nothing.
RowSet leggiArticoliWp(Connection& db, const QVariant& magazzino) {
    return db.query("SELECT codice_articolo, SUM(quantita_movimento) AS quantita, descrizione_articolo"
                    " FROM movimenti_magazzino"
                    " JOIN articoli USING (codice_articolo)"
                    " WHERE codice_magazzino=:codice_magazzino AND id_lotto_materiale > 0"
                    " GROUP BY codice_articolo, descrizione_articolo"
                    " HAVING SUM(quantita_movimento)>0 ORDER BY codice_articolo",
                    {{"codice_magazzino", magazzino}});
}

RowSet leggiLottiWp(Connection& db, const QVariant& articolo, const QVariant& magazzino) {
    // Only the reference warehouse: a lot stored elsewhere is not at the machine.
    return db.query("SELECT id_lotto_materiale, SUM(quantita_movimento) AS quantita"
                    " FROM movimenti_magazzino"
                    " WHERE codice_articolo=:codice_articolo AND codice_magazzino=:codice_magazzino"
                    "   AND id_lotto_materiale IS NOT NULL"
                    " GROUP BY id_lotto_materiale"
                    " HAVING SUM(quantita_movimento)>0 ORDER BY id_lotto_materiale",
                    {{"codice_articolo", articolo}, {"codice_magazzino", magazzino}});
}

// Uses the classes in memory, those added but not saved included. aggiungiClasse does not call it,
// so the caller must refresh the activities after changing the classes.
void ricaricaAttivita(Connection& db, DatiRisorsa& d) { d.attivita = leggiAttivita(db, codiciClassi(d)); }

QStringList codiciClassi(const DatiRisorsa& d) {
    QStringList classi;
    for (int i = 0; i < d.classi.rowCount(); ++i) classi << d.classi.at(i, "codice_classe_risorsa").asString();
    return classi;
}

namespace {

// Writes through the shared pointers instead of replacing them, so parts built earlier see the new
// lists. It must run right after a read and before any edit: these values tell the save what was
// in the database.
void ricordaLettiMacchina(DatiRisorsa& d) {
    *d.classiLette = gestione::valoriColonna(d.classi, "codice_classe_risorsa");
    *d.lottiLetti = gestione::valoriColonna(d.lotti, "id_lotto_materiale");
    *d.attrezzatureLette = gestione::valoriColonna(d.attrezzature, "codice_attrezzatura");
}

// Replaces every list of the machine; the order matters, since the last two calls work on the sets
// read above them.
void leggiElenchiMacchina(Connection& db, DatiRisorsa& d, const QString& codice) {
    d.classi = leggiClassi(db, codice);
    d.lotti = leggiLotti(db, codice);
    d.attrezzature = leggiAttrezzature(db, codice);
    d.programmi = leggiProgrammi(db, codice);
    d.manutenzioni = leggiManutenzioni(db, codice);
    // The kept interventions belong to the previous machine. Pointers returned earlier by
    // interventiDi are no longer valid after this; the sets are read again when asked for.
    d.interventi.clear();
    // Must follow the reading of the classes, whose codes select the activities.
    ricaricaAttivita(db, d);
    ricordaLettiMacchina(d);
}

}  // namespace

// Unsaved changes in `d` are lost. With a code that does not exist `risorsa` has no row, and
// codice() then returns an empty text.
void carica(Connection& db, DatiRisorsa& d, const QString& codice) {
    d.risorsa = leggiRisorsa(db, codice);
    leggiElenchiMacchina(db, d, codice);
}

void nuova(Connection& db, DatiRisorsa& d) {
    // Reading with no code is a way to get the columns without a row; the new machine's row is
    // then appended to that set.
    d.risorsa = leggiRisorsa(db, QString());
    const int r = d.risorsa.appendRow();
    d.risorsa.setValue(r, "risorsa_attiva", true);
    d.risorsa.setValue(r, "flag_macchina", false);
    d.risorsa.setValue(r, "lavorazione_tempo_pezzi", QStringLiteral("T"));
    // The three times start at 0 instead of NULL.
    for (const char* tempo : {"tempo_battuta", "tempo_preparazione_risorsa", "tempo_limite_avvio_sospensione"})
        d.risorsa.setValue(r, tempo, 0);
    // Read with no code as well, so the panels get lists that have their columns and can be
    // appended to before the first save.
    leggiElenchiMacchina(db, d, QString());
}

// ---- panels ----------------------------------------------------------------------------------

bool aggiungiClasse(DatiRisorsa& d, const QVariant& classe, const QVariant& descrizione) {
    // A class already in the list is refused and nothing changes; the caller learns it from the
    // false result.
    if (rigaMacchinaDi(d.classi, "codice_classe_risorsa", classe) >= 0) return false;
    const int r = d.classi.appendRow();
    d.classi.setValue(r, "codice_classe_risorsa", classe);
    d.classi.setValue(r, "descrizione_classe_risorsa", descrizione);
    // This is the code as typed at this moment and may still change; the link is written with the
    // machine's code as saved.
    d.classi.setValue(r, CampoRisorsaMacchina, d.codice());
    return true;
}

// Works as aggiungiClasse does, with the tool's code as the value that may not repeat.
bool aggiungiAttrezzatura(DatiRisorsa& d, const QVariant& attrezzatura, const QVariant& descrizione) {
    if (rigaMacchinaDi(d.attrezzature, "codice_attrezzatura", attrezzatura) >= 0) return false;
    const int r = d.attrezzature.appendRow();
    d.attrezzature.setValue(r, "codice_attrezzatura", attrezzatura);
    d.attrezzature.setValue(r, "descrizione_attrezzatura", descrizione);
    d.attrezzature.setValue(r, CampoRisorsaMacchina, d.codice());
    return true;
}

bool aggiungiLotto(DatiRisorsa& d, const QVariant& lotto, const QVariant& quantita, const QVariant& articolo,
                   const QVariant& descrizione) {
    // A lot is loaded on a machine once (the table's key).
    if (rigaMacchinaDi(d.lotti, "id_lotto_materiale", lotto) >= 0) return false;
    const int r = d.lotti.appendRow();
    d.lotti.setValue(r, "id_lotto_materiale", lotto);
    // Quantity, article and description only let the grid show the row at once, without reading
    // the lot again.
    d.lotti.setValue(r, "quantita_lotto", quantita);
    d.lotti.setValue(r, "codice_articolo", articolo);
    d.lotti.setValue(r, "descrizione_articolo", descrizione);
    d.lotti.setValue(r, CampoRisorsaMacchina, d.codice());
    return true;
}

// The row starts with neither number nor machine; postaManutenzione supplies both, at the latest
// during the save.
int aggiungiManutenzione(DatiRisorsa& d) { return d.manutenzioni.appendRow(); }

// Completes a definition so that it can be written or given interventions. It can be called again
// on the same row: an existing number is kept and the code is touched only when it differs. A row
// out of range is ignored.
void postaManutenzione(Connection& db, DatiRisorsa& d, int riga) {
    if (riga < 0 || riga >= d.manutenzioni.rowCount()) return;
    // The number is drawn from the database at once, even when the user has not saved, because the
    // interventions need it as their link.
    if (d.manutenzioni.value(riga, CampoIdManutenzione).isNull())
        d.manutenzioni.setValue(
            riga, CampoIdManutenzione,
            db.scalar<int>("SELECT CAST(get_next_id('id_attivita_manutenzioni_x_risorsa_lite',0)as integer)"
                           "as id_attivita"));
    const QString codice = d.codice();
    // The comparison avoids setting an equal value, so a row that was only read is not made to
    // look changed.
    if (d.manutenzioni.at(riga, CampoRisorsaMacchina).asString() != codice)
        d.manutenzioni.setValue(riga, CampoRisorsaMacchina, codice);
}

void eliminaManutenzione(DatiRisorsa& d, int riga) {
    if (riga < 0 || riga >= d.manutenzioni.rowCount()) return;
    // Taken before deleteRow, after which this index no longer stands for the same definition.
    const QVariant id = d.manutenzioni.value(riga, CampoIdManutenzione);
    // The database deletes the interventions with their definition.
    if (!id.isNull()) d.interventi.erase(Campo(id).asInteger());
    // The interventions were dropped first, so a save has no pending ones left that refer to a
    // deleted definition. A row without a number never had a set to drop.
    d.manutenzioni.deleteRow(riga);
}

// Reads the interventions of a definition the first time and returns the kept set afterwards,
// pending changes included. The result is nullptr for a row out of range or a definition without
// number. The pointer must not be used after the definition is deleted or a machine is loaded.
RowSet* interventiDi(Connection& db, DatiRisorsa& d, int riga) {
    if (riga < 0 || riga >= d.manutenzioni.rowCount()) return nullptr;
    const QVariant id = d.manutenzioni.value(riga, CampoIdManutenzione);
    if (id.isNull()) return nullptr;
    const int chiave = Campo(id).asInteger();
    auto it = d.interventi.find(chiave);
    if (it == d.interventi.end()) it = d.interventi.emplace(chiave, leggiInterventi(db, id)).first;
    return &it->second;
}

int aggiungiIntervento(Connection& db, DatiRisorsa& d, int riga, const QDateTime& quando) {
    if (riga < 0 || riga >= d.manutenzioni.rowCount()) return -1;
    // Posting first guarantees a number, and with the row already checked interventiDi cannot
    // return nullptr; that is why its result is used below without a test.
    postaManutenzione(db, d, riga);
    RowSet* interventi = interventiDi(db, d, riga);
    const int r = interventi->appendRow();
    // The link to the definition; the date set next completes the key by which sqlInterventi finds
    // the row.
    interventi->setValue(r, CampoIdManutenzione, d.manutenzioni.value(riga, CampoIdManutenzione));
    interventi->setValue(r, "data_esecuzione_attivita", quando);
    return r;
}

// Reads the answer computed by leggiManutenzioni, so an intervention added now does not change it
// until the definitions are read again. A row out of range or a set without the column gives
// false.
bool scaduta(const DatiRisorsa& d, int riga) {
    return riga >= 0 && riga < d.manutenzioni.rowCount() && d.manutenzioni.indexOf("da_fare") >= 0 &&
           d.manutenzioni.at(riga, "da_fare").asBoolean();
}

// ---- saving ----------------------------------------------------------------------------------

UpdateSql sqlRisorsa() {
    // The UPDATE finds the machine by the code as read and may write a new one, so retyping the
    // code renames the machine instead of adding a second.
    return {"INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
            " codice_gruppo_risorse_tecnologiche, codice_area, posizione_risorsa_tecnologica, capacita_processo,"
            " numero_terminale, codice_centro_di_costo, tempo_battuta, tempo_preparazione_risorsa,"
            " tempo_limite_avvio_sospensione, risorsa_attiva, accetta_lavorazioni_multiple, flag_macchina,"
            " lavorazione_tempo_pezzi)"
            " VALUES (:codice_risorsa_tecnologica, :descrizione_risorsa_tecnologica,"
            " :codice_gruppo_risorse_tecnologiche, :codice_area, :posizione_risorsa_tecnologica, :capacita_processo,"
            " :numero_terminale, :codice_centro_di_costo, :tempo_battuta, :tempo_preparazione_risorsa,"
            " :tempo_limite_avvio_sospensione, :risorsa_attiva, :accetta_lavorazioni_multiple, :flag_macchina,"
            " :lavorazione_tempo_pezzi)",
            "UPDATE risorse_tecnologiche SET codice_risorsa_tecnologica = :codice_risorsa_tecnologica,"
            " descrizione_risorsa_tecnologica = :descrizione_risorsa_tecnologica,"
            " codice_gruppo_risorse_tecnologiche = :codice_gruppo_risorse_tecnologiche, codice_area = :codice_area,"
            " posizione_risorsa_tecnologica = :posizione_risorsa_tecnologica, capacita_processo = :capacita_processo,"
            " numero_terminale = :numero_terminale, codice_centro_di_costo = :codice_centro_di_costo,"
            " tempo_battuta = :tempo_battuta, tempo_preparazione_risorsa = :tempo_preparazione_risorsa,"
            " tempo_limite_avvio_sospensione = :tempo_limite_avvio_sospensione, risorsa_attiva = :risorsa_attiva,"
            " accetta_lavorazioni_multiple = :accetta_lavorazioni_multiple, flag_macchina = :flag_macchina,"
            " lavorazione_tempo_pezzi = :lavorazione_tempo_pezzi"
            " WHERE codice_risorsa_tecnologica = :OLD_codice_risorsa_tecnologica",
            "DELETE FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = :OLD_codice_risorsa_tecnologica"};
}

UpdateSql sqlManutenzioni() {
    // Only the stored columns are listed: `da_fare` is computed by the read and has no place in
    // the table.
    return {"INSERT INTO manutenzioni_x_risorsa_lite (id_attivita_manutenzioni_x_risorsa_lite, descrizione_attivita,"
            " periodicita, attivita_esterna, codice_soggetto, unita_misura_periodicita, codice_risorsa_tecnologica)"
            " VALUES (:id_attivita_manutenzioni_x_risorsa_lite, :descrizione_attivita, :periodicita,"
            " :attivita_esterna, :codice_soggetto, :unita_misura_periodicita, :codice_risorsa_tecnologica)",
            "UPDATE manutenzioni_x_risorsa_lite SET"
            " id_attivita_manutenzioni_x_risorsa_lite = :id_attivita_manutenzioni_x_risorsa_lite,"
            " descrizione_attivita = :descrizione_attivita, periodicita = :periodicita,"
            " attivita_esterna = :attivita_esterna, codice_soggetto = :codice_soggetto,"
            " unita_misura_periodicita = :unita_misura_periodicita,"
            " codice_risorsa_tecnologica = :codice_risorsa_tecnologica"
            " WHERE id_attivita_manutenzioni_x_risorsa_lite = :OLD_id_attivita_manutenzioni_x_risorsa_lite",
            "DELETE FROM manutenzioni_x_risorsa_lite"
            " WHERE id_attivita_manutenzioni_x_risorsa_lite = :OLD_id_attivita_manutenzioni_x_risorsa_lite"};
}

UpdateSql sqlInterventi() {
    // An intervention is known by its definition and its date together. Both are matched as read,
    // so correcting the date from the 3rd to the 4th updates the row stored under the 3rd.
    return {"INSERT INTO interventi_x_manutenzioni_x_risorsa_lite (id_attivita_manutenzioni_x_risorsa_lite,"
            " data_esecuzione_attivita, tempo_impiegato, unita_misura_tempo_impiegato, costo_materiali,"
            " note_intervento, rif_rapporto_intervento)"
            " VALUES (:id_attivita_manutenzioni_x_risorsa_lite, :data_esecuzione_attivita, :tempo_impiegato,"
            " :unita_misura_tempo_impiegato, :costo_materiali, :note_intervento, :rif_rapporto_intervento)",
            "UPDATE interventi_x_manutenzioni_x_risorsa_lite SET"
            " id_attivita_manutenzioni_x_risorsa_lite = :id_attivita_manutenzioni_x_risorsa_lite,"
            " data_esecuzione_attivita = :data_esecuzione_attivita, tempo_impiegato = :tempo_impiegato,"
            " unita_misura_tempo_impiegato = :unita_misura_tempo_impiegato, costo_materiali = :costo_materiali,"
            " note_intervento = :note_intervento, rif_rapporto_intervento = :rif_rapporto_intervento"
            " WHERE id_attivita_manutenzioni_x_risorsa_lite = :OLD_id_attivita_manutenzioni_x_risorsa_lite"
            "   AND data_esecuzione_attivita = :OLD_data_esecuzione_attivita",
            "DELETE FROM interventi_x_manutenzioni_x_risorsa_lite"
            " WHERE id_attivita_manutenzioni_x_risorsa_lite = :OLD_id_attivita_manutenzioni_x_risorsa_lite"
            "   AND data_esecuzione_attivita = :OLD_data_esecuzione_attivita"};
}

// Takes the standard part for a RowSet and adds the checks and a correction before the write. The
// lambdas hold a pointer to `d`, so they see its values at save time and `d` must still exist
// then.
gestione::ParteSalvataggio parteRisorsa(DatiRisorsa& d) {
    DatiRisorsa* dati = &d;
    gestione::ParteSalvataggio p = gestione::parteRowSet("risorsa", &d.risorsa, sqlRisorsa());
    // The exceptions stop the save with the message for the user. The code is checked before the
    // description, and a set with no row counts as a missing code.
    p.valida = [dati] {
        if (dati->risorsa.rowCount() == 0 || vuotoMacchina(dati->risorsa.value(0, CampoRisorsaMacchina)))
            throw EKvaValidation(MessaggioCodiceMancante);
        if (vuotoMacchina(dati->risorsa.value(0, "descrizione_risorsa_tecnologica")))
            throw EKvaValidation(MessaggioDescrizioneMancante);
    };
    // The standard write is copied out before p.scrivi is replaced; the new function calls this
    // copy once the group is corrected.
    auto scrivi = p.scrivi;
    p.scrivi = [dati, scrivi](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // A group that is cleared or holds only spaces is stored as NULL, not as blank text. The
        // change is made in the row itself, so the standard write picks it up.
        const QVariant gruppo = dati->risorsa.value(0, "codice_gruppo_risorse_tecnologiche");
        if (!gruppo.isNull() && vuotoMacchina(gruppo))
            dati->risorsa.setValue(0, "codice_gruppo_risorse_tecnologiche", QVariant());
        scrivi(uow, chiavi);
    };
    return p;
}

// Saves the definitions and all the loaded interventions as one part, because the numbers given to
// the first are the links of the second. It is written by hand since one part has to cover several
// sets.
gestione::ParteSalvataggio parteManutenzioni(DatiRisorsa& d) {
    DatiRisorsa* dati = &d;
    // The rows numbered inside the save: a rolled-back save gives their numbers back.
    auto numerate = std::make_shared<QList<int>>();
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("manutenzioni");
    // An intervention changed under an untouched definition is enough to make the part modified.
    p.modificata = [dati] {
        if (dati->manutenzioni.hasPendingUpdates()) return true;
        for (const auto& [id, righe] : dati->interventi)
            if (righe.hasPendingUpdates()) return true;
        return false;
    };
    p.scrivi = [dati, numerate](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // The code comes from the record keys of this save and not from the row on screen, so the
        // definitions carry the code the machine is being stored with.
        const QString codice = Campo(chiavi.value(CampoRisorsaMacchina)).asString();
        RowSet& m = dati->manutenzioni;
        for (int i = 0; i < m.rowCount(); ++i) {
            // Unchanged rows are skipped only if they already carry this code. After a change from
            // M1 to M2 an unchanged definition still holding M1 goes on, takes M2 and is written.
            if (m.stato(i) == RowSet::Stato::Invariata && m.at(i, CampoRisorsaMacchina).asString() == codice)
                continue;
            // Must come before postaManutenzione: once the number is filled in, nothing would tell
            // that this save assigned it.
            if (m.value(i, CampoIdManutenzione).isNull()) *numerate << i;
            postaManutenzione(uow.db(), *dati, i);
            // postaManutenzione has just put in the code on screen; the key of the save has the
            // last word.
            m.setValue(i, CampoRisorsaMacchina, codice);
        }
        // Definitions go before interventions, so the number an intervention refers to is already
        // stored when it is inserted.
        m.applyUpdates(uow.db(), sqlManutenzioni());
        for (auto& [id, righe] : dati->interventi) righe.applyUpdates(uow.db(), sqlInterventi());
    };
    p.conferma = [dati, numerate] {
        // After the commit the numbers are final; forgetting the rows keeps a later failed save
        // from clearing them.
        numerate->clear();
        dati->manutenzioni.commitUpdates();
        for (auto& [id, righe] : dati->interventi) righe.commitUpdates();
    };
    // Undoes the numbering after a failed save. If row 0 got number 15 in the window and row 2 was
    // numbered by the save, only row 2 goes back to null and draws a new number next time; row 0
    // keeps 15, to which its interventions may already refer.
    p.ripristina = [dati, numerate] {
        for (int i : *numerate)
            if (i < dati->manutenzioni.rowCount()) dati->manutenzioni.setValue(i, CampoIdManutenzione, QVariant());
        numerate->clear();
    };
    // The interventions' sets stay where they are: a grid may be showing one.
    p.annulla = [dati] {
        dati->manutenzioni.cancelUpdates();
        for (auto& [id, righe] : dati->interventi) righe.cancelUpdates();
    };
    return p;
}

// ON CONFLICT DO NOTHING accepts a class that is already linked to the machine, for instance by
// another user since the list was read.
gestione::ParteSalvataggio parteClassi(DatiRisorsa& d) {
    return parteLegamiMacchina(
        "classi", &d.classi, "codice_classe_risorsa", d.classiLette,
        "INSERT INTO risorse_tecnologiche_x_classi (codice_classe_risorsa, codice_risorsa_tecnologica)"
        " VALUES (:codice_classe_risorsa, :codice_risorsa_tecnologica) ON CONFLICT DO NOTHING",
        "DELETE FROM risorse_tecnologiche_x_classi"
        " WHERE codice_classe_risorsa = :codice_classe_risorsa"
        "   AND codice_risorsa_tecnologica = :codice_risorsa_tecnologica");
}

// Unlike the classes, the insert has no ON CONFLICT clause, so a lot that is already on the
// machine in the database makes the save fail with an error.
gestione::ParteSalvataggio parteLotti(DatiRisorsa& d) {
    return parteLegamiMacchina("lotti", &d.lotti, "id_lotto_materiale", d.lottiLetti,
                               "INSERT INTO lotti_in_corso_x_risorsa (codice_risorsa_tecnologica, id_lotto_materiale)"
                               " VALUES (:codice_risorsa_tecnologica, :id_lotto_materiale)",
                               "DELETE FROM lotti_in_corso_x_risorsa"
                               " WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica"
                               "   AND id_lotto_materiale = :id_lotto_materiale");
}

// Inserts as plainly as parteLotti: a link that is already stored is an error, not a silent
// success.
gestione::ParteSalvataggio parteAttrezzature(DatiRisorsa& d) {
    return parteLegamiMacchina(
        "attrezzature", &d.attrezzature, "codice_attrezzatura", d.attrezzatureLette,
        "INSERT INTO attrezzature_in_corso_x_risorsa (codice_risorsa_tecnologica, codice_attrezzatura)"
        " VALUES (:codice_risorsa_tecnologica, :codice_attrezzatura)",
        "DELETE FROM attrezzature_in_corso_x_risorsa"
        " WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica"
        "   AND codice_attrezzatura = :codice_attrezzatura");
}

// The key is given as a function, so the code is read when the save asks for it and not when the
// save is set up, when a new machine may have none yet.
void impostaChiave(gestione::SalvataggioGestione& s, DatiRisorsa& d) {
    risorse::impostaChiaveDigitata(s, CampoRisorsaMacchina, [dati = &d] { return dati->codice(); });
}

// The machine comes first because the definitions and links written after it name its code.
// Activities and programs have no part here. The object refers to `d` throughout, so build it once
// and keep `d` in place.
gestione::SalvataggioGestione salvataggio(DatiRisorsa& d) {
    gestione::SalvataggioGestione s;
    s.aggiungi(parteRisorsa(d));
    s.aggiungi(parteManutenzioni(d));
    s.aggiungi(parteClassi(d));
    s.aggiungi(parteLotti(d));
    s.aggiungi(parteAttrezzature(d));
    impostaChiave(s, d);
    return s;
}

// Works in the caller's unit of work and does not commit, so the delete can be joined to others.
// Only the machine's row is named here.
void elimina(UnitOfWork& uow, const QString& codice) {
    Connection& db = uow.db();
    db.exec("DELETE FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica",
            {{"codice_risorsa_tecnologica", codice}});
}

// The same delete in a transaction of its own; an exception leaves before the commit and nothing
// is deleted.
void elimina(Connection& db, const QString& codice) {
    UnitOfWork uow(db);
    elimina(uow, codice);
    uow.commit();
}

QString didascalia(const DatiRisorsa& d) {
    // With no machine loaded the plain window title is used, since there is no description to
    // read.
    if (d.risorsa.rowCount() == 0) return TitoloFinestra;
    return QStringLiteral("Risorsa Tecnologica: ") + d.risorsa.at(0, "descrizione_risorsa_tecnologica").asString();
}

// ---- registry and print ----------------------------------------------------------------------

const QStringList& statiRisorsa() {
    // condizioneStato compares these texts literally, so a text changed here must be changed there
    // too, or its filter stops working without any error.
    static const QStringList stati = {"TUTTE LE RISORSE", "RISORSE ATTIVE", "RISORSE NON ATTIVE"};
    return stati;
}

// Any text other than the two tested, "TUTTE LE RISORSE" included, gives the always-true
// condition. A machine whose `risorsa_attiva` is NULL satisfies neither = TRUE nor = FALSE and is
// listed only with all of them.
FrammentoSql condizioneStato(const QString& stato) {
    if (stato == QLatin1String("RISORSE ATTIVE")) return FrammentoSql("risorsa_attiva = TRUE");
    if (stato == QLatin1String("RISORSE NON ATTIVE")) return FrammentoSql("risorsa_attiva = FALSE");
    return FrammentoSql("0=0");
}

// Returns the name of a style, not the style itself; the grid that draws the row must know both
// names.
QString stileRiga(const QVariant& attiva) {
    return Campo(attiva).asBoolean() ? QStringLiteral("cxStyleRigaStandard")
                                     : QStringLiteral("cxStyleRigaDisabilitata");
}

// The prefix goes before the code unchanged: M10 becomes RTM10.
QString codiceABarre(const QVariant& codice) { return QStringLiteral("RT") + Campo(codice).asString(); }

// Copies the registry's rows into a new set with a fixed group of columns plus the bar code, so
// the print does not depend on which columns the registry has or on their order.
RowSet datasetStampa(const RowSet& registro) {
    static const QStringList campi = {"codice_risorsa_tecnologica", "descrizione_risorsa_tecnologica", "codice_area",
                                      "codice_gruppo_risorse_tecnologiche", "risorsa_attiva"};
    std::vector<RowSet::Colonna> colonne;
    for (const QString& c : campi) colonne.push_back({c, 25});
    colonne.push_back({"CodiceABarreRisorsaTecnologica", 25});
    RowSet stampa(colonne);
    for (int i = 0; i < registro.rowCount(); ++i) {
        const int r = stampa.appendRow();
        // A column the registry lacks is left unset in the print instead of being looked up.
        for (const QString& c : campi)
            if (registro.indexOf(c) >= 0) stampa.setValue(r, c, registro.value(i, c));
        // The code is read without the test used above, so the registry must contain that column.
        stampa.setValue(r, "CodiceABarreRisorsaTecnologica", codiceABarre(registro.value(i, CampoRisorsaMacchina)));
    }
    return stampa;
}

}  // namespace risorseTecnologiche
