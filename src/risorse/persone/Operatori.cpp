/*
 * Loads, checks and saves one person together with profiles, training, access groups, photo and
 * cost centre, all held in a DatiOperatore. carica fills it for a stored id; nuovo prepares a
 * person who carries a placeholder key until a real one is drawn by nuovoId. Callers then change
 * the row sets, partly through aggiungiProfilo and aggiungiGruppo. salvataggio turns the object
 * into a list of save parts that keep a pointer to it, so it must outlive them. Other functions
 * build the register's filter, the row for printing and the values for card programming.
 */
#include "risorse/persone/Operatori.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

using gestione::ChiaveProvvisoria;

// Gives the id now in the row, which for a new person is the placeholder set by nuovo; null when
// nothing is loaded.
QVariant DatiOperatore::id() const {
    return operatore.rowCount() > 0 ? operatore.value(0, "id_operatore") : QVariant();
}

// Gives the id as the database knows it: the old value, so an edit of the field does not count. It
// is empty for a row that was only inserted, since nothing is stored under its key yet.
QString DatiOperatore::idSalvato() const {
    if (operatore.rowCount() == 0 || operatore.stato(0) == RowSet::Stato::Inserita) return QString();
    return Campo(operatore.oldValue(0, "id_operatore")).asString();
}

namespace operatori {

const TipoDocumento TipoOperatore({.nome = "Operatore", .tabella = "operatori", .chiave = {"id_operatore"}});

// An empty text becomes a null value, not 0, so that no id can be told from a number; "12" becomes
// the integer 12.
QVariant idDaTesto(const QString& testo) { return testo.isEmpty() ? QVariant() : QVariant(testo.toInt()); }

namespace {

// A key read for nothing: the lists' columns without rows.
QVariant idOperatoreLettura(const QVariant& id) { return Campo(id).isNull() ? QVariant(-1) : id; }

bool operatorePresenteIn(const RowSet& righe, const QString& colonna, const QVariant& valore) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (valori::uguali(righe.value(i, colonna), valore)) return true;
    return false;
}

}  // namespace

QString messaggioGruppoAssociato(const QString& descrizione) {
    return "Gruppo " + descrizione + " precedentemente associato";
}

// The left joins keep a person who has no qualification or cost centre. The joined cost centre is
// edited in this row but is not a column of operatori: parteCentroDiCosto writes it.
RowSet leggiOperatore(Connection& db, const QVariant& id) {
    return db.query("SELECT * FROM operatori"
                    "  LEFT JOIN titoli_studio USING (codice_titolo_studio)"
                    "  LEFT JOIN operatori_x_centri_di_costo USING (id_operatore)"
                    " WHERE id_operatore = :id_operatore",
                    {{"id_operatore", idOperatoreLettura(id)}});
}

// mansioni_assegnate comes from the profile and is only shown, while mansioni_x_operatore belongs
// to this person's assignment and is the one sqlProfili writes.
RowSet leggiProfili(Connection& db, const QVariant& id) {
    return db.query("SELECT o.id_operatore, o.codice_profilo_professionale, p.descrizione_profilo, o.data_inizio,"
                    "  o.data_termine, p.mansioni_assegnate, o.mansioni_x_operatore"
                    " FROM operatori_x_profili_professionali o"
                    "  JOIN profili_professionali p USING (codice_profilo_professionale)"
                    " WHERE o.id_operatore = :id_operatore"
                    " ORDER BY o.data_inizio, o.codice_profilo_professionale",
                    {{"id_operatore", idOperatoreLettura(id)}});
}

// Activities are reached through the person's profiles. DISTINCT is needed because two profiles
// can enable the same activity, which would otherwise be listed twice.
RowSet leggiAttivitaAbilitate(Connection& db, const QVariant& id) {
    return db.query("SELECT DISTINCT codice_attivita, nome_attivita, id_operatore"
                    " FROM attivita_x_profili_professionali"
                    "  INNER JOIN attivita USING (codice_attivita)"
                    "  INNER JOIN operatori_x_profili_professionali USING (codice_profilo_professionale)"
                    " WHERE id_operatore = :id_operatore"
                    " ORDER BY codice_attivita",
                    {{"id_operatore", idOperatoreLettura(id)}});
}

// DISTINCT ON keeps the first row of each year in the given order: with revisions 0, 1 and 2 in
// one year, only the plan at revision 2 is joined. Courses of the other plans of that year do not
// appear.
RowSet leggiFormazione(Connection& db, const QVariant& id) {
    // The plan's id comes along: "Eseguito" is written by plan, course and person.
    // A year's plan in force is its highest revision: a revised plan keeps its
    // id and its archived copy takes a new, higher one.
    return db.query("SELECT c.id_corso, id_piano_formazione, descrizione_corso, id_operatore, q.effettuato, anno,"
                    "  ore_totali, esito"
                    " FROM qualita_piani_di_formazione"
                    "  JOIN (SELECT DISTINCT ON (anno) anno, id_piano_formazione FROM qualita_piani_di_formazione"
                    "        ORDER BY anno, revisione DESC) AS ultimi USING (anno, id_piano_formazione)"
                    "  JOIN qualita_corsi_x_piano_formazione c USING (id_piano_formazione)"
                    "  JOIN qualita_destinatari_x_corso q USING (id_corso, id_piano_formazione)"
                    " WHERE id_operatore = :id_operatore"
                    " ORDER BY anno, c.id_corso",
                    {{"id_operatore", idOperatoreLettura(id)}});
}

// Revoked assignments are read too, since there is no filter on the revocation date;
// aggiungiGruppo tells them apart by that date.
RowSet leggiGruppi(Connection& db, const QVariant& id) {
    return db.query("SELECT * FROM operatori_x_gruppi_accessi"
                    "  JOIN gruppi_accessi USING (id_gruppo_accessi)"
                    " WHERE id_operatore = :id_operatore"
                    " ORDER BY data_ora_assegnazione, id_gruppo_accessi",
                    {{"id_operatore", idOperatoreLettura(id)}});
}

RowSet leggiStoricoCard(Connection& db, const QVariant& id) {
    return db.query("SELECT * FROM storico_carte_chip_operatore"
                    " WHERE id_operatore = :id_operatore"
                    " ORDER BY data_ora_assegnazione DESC",
                    {{"id_operatore", idOperatoreLettura(id)}});
}

// The person is read first because the photo and the card flag are taken from that row. Enabled
// activities and card history are not part of DatiOperatore and have to be read separately.
void carica(Connection& db, DatiOperatore& d, const QVariant& id) {
    d.operatore = leggiOperatore(db, id);
    d.profili = leggiProfili(db, id);
    d.formazione = leggiFormazione(db, id);
    d.gruppi = leggiGruppi(db, id);
    d.foto = d.operatore.rowCount() > 0 ? d.operatore.at(0, "foto_operatore").asBytes() : QByteArray();
    d.fotoModificata = false;
    // There is no stored flag for an unlimited card: a missing expiry date means unlimited.
    // preparaSalvataggio turns the flag back into a null date.
    d.cardIllimitata = d.operatore.rowCount() == 0 || d.operatore.at(0, "data_scadenza_card").isNull();
}

// Copies the rows and adds the names of area and qualification, which the source row holds only as
// codes. All the names come from one query, however many rows are printed.
RowSet operatoreDaStampare(Connection& db, const RowSet& operatore) {
    QStringList aree, qualifiche;
    for (int i = 0; i < operatore.rowCount(); ++i) {
        aree << Campo(operatore.value(i, "codice_area")).asString();
        qualifiche << Campo(operatore.value(i, "codice_qualifica")).asString();
    }
    // The letter in `genere` keeps the two kinds of code apart once they share one result: area 10
    // and qualification 10 become the keys A10 and Q10.
    const RowSet nomi = db.query("SELECT 'A' AS genere, codice_area AS codice, nome_area AS nome FROM aree"
                                 " WHERE codice_area = ANY(:aree)"
                                 " UNION ALL"
                                 " SELECT 'Q', codice_qualifica, nome_qualifica FROM qualifiche_operatori"
                                 " WHERE codice_qualifica = ANY(:qualifiche)",
                                 {{"aree", aree}, {"qualifiche", qualifiche}});
    QHash<QString, QVariant> nome;
    for (int i = 0; i < nomi.rowCount(); ++i)
        nome.insert(nomi.at(i, "genere").asString() + nomi.at(i, "codice").asString(), nomi.value(i, "nome"));

    // The new columns go at the end, so the index of each existing column is the same in both sets
    // and the values can be copied by position.
    std::vector<RowSet::Colonna> colonne = operatore.colonne();
    colonne.push_back({"nome_area"});
    colonne.push_back({"nome_qualifica"});
    RowSet stampa(colonne);
    for (int i = 0; i < operatore.rowCount(); ++i) {
        const int r = stampa.appendRow();
        for (int c = 0; c < operatore.columnCount(); ++c) stampa.setValue(r, c, operatore.value(i, c));
        // aree and qualifiche were filled in row order, so index i fits this row. A code without a
        // match gives a null name.
        stampa.setValue(r, "nome_area", nome.value("A" + aree[i]));
        stampa.setValue(r, "nome_qualifica", nome.value("Q" + qualifiche[i]));
    }
    return stampa;
}

// Loading with a null id gives empty row sets that already have their columns, and it clears the
// photo of the previous person. The appended row is then row 0, the one the rest of the code
// reads.
void nuovo(Connection& db, DatiOperatore& d) {
    carica(db, d, QVariant());
    const int r = d.operatore.appendRow();
    // Rows added to profiles and groups before the first save take this placeholder from id(),
    // which keeps them tied to the person.
    d.operatore.setValue(r, "id_operatore", ChiaveProvvisoria.toInt());
    d.operatore.setValue(r, "card_bloccata", false);
    d.operatore.setValue(r, "in_servizio", false);
    d.operatore.setValue(r, "flag_operatore_esterno", false);
    d.cardIllimitata = true;
}

// An empty code is accepted, because the field is optional. Otherwise it takes five digits:
// "01234" passes, "1234" and "0123A" do not.
bool capValido(const QString& cap) {
    static const QRegularExpression cinqueCifre(QStringLiteral("^[0-9]{5}$"));
    return cap.isEmpty() || cinqueCifre.match(cap).hasMatch();
}

// Removes the prefix once and only when it is written in lower case at the start; other text comes
// back unchanged.
QString normalizzaEmail(const QString& email) {
    static const QString prefisso = QStringLiteral("mailto:");
    return email.startsWith(prefisso) ? email.mid(prefisso.size()) : email;
}

// Throws at the first rule broken, so the order decides which message the user sees. The errors
// for cost centre and postal code also name the control concerned.
void valida(const DatiOperatore& d) {
    int principali = 0;
    for (int i = 0; i < d.gruppi.rowCount(); ++i)
        if (d.gruppi.at(i, "gruppo_principale").asBoolean()) ++principali;
    // No groups at all is allowed, but as soon as there is one, exactly one must be the main
    // group: three groups with none marked fail here, with two marked they fail on the next line.
    if (d.gruppi.rowCount() > 0 && principali == 0) throw EKvaValidation(MessaggioGruppoPrincipale);
    if (principali > 1) throw EKvaValidation(MessaggioUnGruppoPrincipale);
    // This test also stops the case of no person row, so the check of the postal code below can
    // read row 0.
    if (d.operatore.rowCount() == 0 || d.operatore.at(0, "codice_centro_di_costo").asString().isEmpty())
        throw gestione::EValidazioneControllo(MessaggioCentroDiCosto, "comboCentroDiCosto");
    // Rows without a profile code are passed over; a start date is required only once a profile
    // has been chosen.
    for (int i = 0; i < d.profili.rowCount(); ++i)
        if (!d.profili.at(i, "codice_profilo_professionale").asString().isEmpty() &&
            d.profili.at(i, "data_inizio").isNull())
            throw EKvaValidation(MessaggioDataProfilo);
    if (!capValido(d.operatore.at(0, "cap").asString()))
        throw gestione::EValidazioneControllo(MessaggioCap, "editCap");
}

// Puts the row into the form to be stored. salvataggio does not call it, so it has to run before
// the save parts write the row.
void preparaSalvataggio(DatiOperatore& d) {
    if (d.operatore.rowCount() == 0) return;
    const Campo email = d.operatore.at(0, "email");
    const QString pulita = normalizzaEmail(email.asString());
    // The address is set only if the prefix was really removed, so a row with nothing to correct
    // is left untouched.
    if (!email.isNull() && pulita != email.asString()) d.operatore.setValue(0, "email", pulita);
    // The flag wins over a date still in the row: for an unlimited card the expiry is cleared, and
    // carica will read that null as unlimited again.
    if (d.cardIllimitata && !d.operatore.at(0, "data_scadenza_card").isNull())
        d.operatore.setValue(0, "data_scadenza_card", QVariant());
}

// A sequence value is not given back when a transaction is rolled back, so a failed save leaves a
// gap in the numbers but cannot cause a duplicate.
int nuovoId(Connection& db) {
    const int id = db.scalar<int>("SELECT nextval('id_operatore_seq') AS id_operatore");
    if (id <= 0) throw EKvaError("Numerazione operatori non disponibile");
    return id;
}

// A profile can be listed once per person, whatever its dates: one that has already ended still
// blocks a second row. The start date stays empty here, and valida asks for it before the save.
bool aggiungiProfilo(DatiOperatore& d, const QVariant& codice, const QVariant& descrizione,
                     const QVariant& mansioni) {
    if (operatorePresenteIn(d.profili, "codice_profilo_professionale", codice)) return false;
    const int r = d.profili.appendRow();
    d.profili.setValue(r, "codice_profilo_professionale", codice);
    d.profili.setValue(r, "descrizione_profilo", descrizione);
    d.profili.setValue(r, "mansioni_assegnate", mansioni);
    valoriNuovoProfilo(d, r);
    return true;
}

bool aggiungiGruppo(DatiOperatore& d, const QVariant& idGruppo, const QVariant& descrizione,
                    const QDateTime& adesso) {
    // Only an assignment still in force blocks a new one. A group that was revoked can be given
    // again and gets a second row with its own assignment time, which is part of the key in
    // sqlGruppi.
    for (int i = 0; i < d.gruppi.rowCount(); ++i)
        if (valori::uguali(d.gruppi.value(i, "id_gruppo_accessi"), idGruppo) &&
            d.gruppi.at(i, "data_ora_revoca").isNull())
            return false;
    const int r = d.gruppi.appendRow();
    d.gruppi.setValue(r, "id_gruppo_accessi", idGruppo);
    d.gruppi.setValue(r, "descrizione_gruppo_accessi", descrizione);
    d.gruppi.setValue(r, "data_ora_assegnazione", adesso);
    valoriNuovoGruppo(d, r);
    return true;
}

// Fills the owner only when it is missing, so it can be called on a row that already has one
// without changing it.
void valoriNuovoProfilo(DatiOperatore& d, int riga) {
    if (d.profili.at(riga, "id_operatore").isNull()) d.profili.setValue(riga, "id_operatore", d.id());
}

void valoriNuovoGruppo(DatiOperatore& d, int riga) {
    if (d.gruppi.at(riga, "id_operatore").isNull()) d.gruppi.setValue(riga, "id_operatore", d.id());
    // A new group is not the main one until the user says so; valida therefore refuses a person
    // whose only group was just added and left unmarked.
    if (d.gruppi.at(riga, "gruppo_principale").isNull()) d.gruppi.setValue(riga, "gruppo_principale", false);
}

// The larger limit is tested first and both limits belong to the milder outcome: 100000 bytes are
// accepted, 100001 need confirmation, 250000 still do, and 250001 are refused.
EsitoDimensioneFoto controllaDimensioneFoto(qint64 byte) {
    if (byte > 250000) return EsitoDimensioneFoto::Rifiutata;
    if (byte > 100000) return EsitoDimensioneFoto::DaConfermare;
    return EsitoDimensioneFoto::Accettata;
}

// condizioneRegistro picks its case by position in this list, so a choice added or moved here
// needs the same change there.
const QStringList& scelteRegistro() {
    static const QStringList scelte = {"OPERATORI IN SERVIZIO", "OPERATORI NON IN SERVIZIO", "VISITATORI",
                                       "<TUTTI>"};
    return scelte;
}

// Joins the condition for the chosen group of people with the one for the area. For "VISITATORI"
// and area "A1" it asks for external people whose codice_area is A1.
FrammentoSql condizioneRegistro(const QString& scelta, const QString& area) {
    FrammentoSql c;
    switch (scelteRegistro().indexOf(scelta)) {
    case 0: c = FrammentoSql("flag_operatore_esterno = FALSE AND in_servizio = true"); break;
    case 1: c = FrammentoSql("in_servizio = FALSE"); break;
    case 2: c = FrammentoSql("flag_operatore_esterno = TRUE"); break;
    // A condition that is true for every row: no filter, but still something for the following AND
    // to attach to.
    case 3: c = FrammentoSql("0 = 0"); break;
    // A text not in the list gives index -1 and ends here, which leaves out external people but
    // does not look at whether the others are in service.
    default: c = FrammentoSql("flag_operatore_esterno = FALSE"); break;
    }
    if (area == QLatin1String("*")) return c + " AND 0=0";
    return c + " AND codice_area = " + FrammentoSql::valore(area);
}

// With more than one programming terminal the lowest number is taken, so the choice is the same
// each time; 0 means there is none.
int terminaleProgrammazione(Connection& db) {
    const RowSet t = db.query("SELECT numero_terminale FROM terminali WHERE terminale_di_programmazione"
                              " ORDER BY numero_terminale LIMIT 1");
    return t.rowCount() > 0 ? t.at(0, "numero_terminale").asInteger() : 0;
}

// Writes year, month and day in that order with the given separator, month and day padded to two
// digits. An unlimited card and an invalid date both give 9999.
QString scadenzaProgrammazione(bool illimitata, const QDate& scadenza, const QString& separatore) {
    if (illimitata || !scadenza.isValid()) return QStringLiteral("9999");
    return scadenza.toString("yyyy") + separatore + scadenza.toString("MM") + separatore + scadenza.toString("dd");
}

// Joins the group ids in row order: groups 3 and 7 give "3-7", and no groups give an empty text.
QString gruppiProgrammazione(const RowSet& gruppi) {
    QStringList id;
    for (int i = 0; i < gruppi.rowCount(); ++i) id << gruppi.at(i, "id_gruppo_accessi").asString();
    return id.join('-');
}

// Takes the first character of the short date format that is not a letter: "dd/MM/yy" gives a
// slash and "d.M.yy" a dot. The slash at the end serves a format made of letters only.
QString separatoreDataUtente() {
    const QString formato = QLocale().dateFormat(QLocale::ShortFormat);
    for (const QChar c : formato)
        if (!c.isLetter()) return QString(c);
    return QStringLiteral("/");
}

// Takes the card away from whoever else holds it. If person 7 has card 40 and it goes to person 9,
// the row of 7 gets -1 while the row of 9 is left alone.
void liberaCard(Connection& db, int idCartaChip, const QVariant& idOperatore) {
    db.exec("UPDATE operatori SET id_carta_chip = -1"
            " WHERE id_carta_chip = :id_carta_chip AND id_operatore <> :id_operatore",
            {{"id_carta_chip", idCartaChip}, {"id_operatore", idOperatore}});
}

// The WHERE clauses use the OLD_ value of the key, so the row is found even if the id was changed.
// COALESCE turns a missing flag into false. Photo and cost centre are absent because their own
// save parts write them.
UpdateSql sqlOperatore() {
    return {"INSERT INTO operatori (id_operatore, codice_operatore, cognome_operatore, nome_operatore, in_servizio,"
            " codice_area, codice_gruppo, flag_operatore_esterno, codice_soggetto, motivo_visita,"
            " qualifica_operatore_esterno, indirizzo, cap, citta, provincia, telefono, cellulare, email,"
            " codice_titolo_studio, codice_qualifica, data_assunzione, data_nascita, luogo_nascita, nazionalita,"
            " dati_operatore, tipo_contratto, codice_extra, id_carta_chip, card_bloccata, data_scadenza_card)"
            " VALUES (:id_operatore, :codice_operatore, :cognome_operatore, :nome_operatore,"
            " COALESCE(:in_servizio, false), :codice_area, :codice_gruppo, COALESCE(:flag_operatore_esterno, false),"
            " :codice_soggetto, :motivo_visita, :qualifica_operatore_esterno, :indirizzo, :cap, :citta, :provincia,"
            " :telefono, :cellulare, :email, :codice_titolo_studio, :codice_qualifica, :data_assunzione,"
            " :data_nascita, :luogo_nascita, :nazionalita, :dati_operatore, :tipo_contratto, :codice_extra,"
            " :id_carta_chip, COALESCE(:card_bloccata, false), :data_scadenza_card)",
            "UPDATE operatori SET id_operatore = :id_operatore, codice_operatore = :codice_operatore,"
            " cognome_operatore = :cognome_operatore, nome_operatore = :nome_operatore,"
            " in_servizio = COALESCE(:in_servizio, false), codice_area = :codice_area,"
            " codice_gruppo = :codice_gruppo, flag_operatore_esterno = COALESCE(:flag_operatore_esterno, false),"
            " codice_soggetto = :codice_soggetto, motivo_visita = :motivo_visita,"
            " qualifica_operatore_esterno = :qualifica_operatore_esterno, indirizzo = :indirizzo, cap = :cap,"
            " citta = :citta, provincia = :provincia, telefono = :telefono, cellulare = :cellulare,"
            " email = :email, codice_titolo_studio = :codice_titolo_studio, codice_qualifica = :codice_qualifica,"
            " data_assunzione = :data_assunzione, data_nascita = :data_nascita, luogo_nascita = :luogo_nascita,"
            " nazionalita = :nazionalita, dati_operatore = :dati_operatore, tipo_contratto = :tipo_contratto,"
            " codice_extra = :codice_extra, id_carta_chip = :id_carta_chip,"
            " card_bloccata = COALESCE(:card_bloccata, false), data_scadenza_card = :data_scadenza_card"
            " WHERE id_operatore = :OLD_id_operatore",
            "DELETE FROM operatori WHERE id_operatore = :OLD_id_operatore"};
}

// The dates belong to the key and may be null. A plain = with null matches no row, so IS NOT
// DISTINCT FROM is used, which treats two nulls as equal.
UpdateSql sqlProfili() {
    return {"INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale, data_inizio,"
            " data_termine, mansioni_x_operatore)"
            " VALUES (:id_operatore, :codice_profilo_professionale, :data_inizio, :data_termine,"
            " :mansioni_x_operatore)",
            "UPDATE operatori_x_profili_professionali SET id_operatore = :id_operatore,"
            " codice_profilo_professionale = :codice_profilo_professionale, data_inizio = :data_inizio,"
            " data_termine = :data_termine, mansioni_x_operatore = :mansioni_x_operatore"
            " WHERE id_operatore = :OLD_id_operatore"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale"
            "   AND data_inizio IS NOT DISTINCT FROM :OLD_data_inizio"
            "   AND data_termine IS NOT DISTINCT FROM :OLD_data_termine",
            "DELETE FROM operatori_x_profili_professionali"
            " WHERE id_operatore = :OLD_id_operatore"
            "   AND codice_profilo_professionale = :OLD_codice_profilo_professionale"
            "   AND data_inizio IS NOT DISTINCT FROM :OLD_data_inizio"
            "   AND data_termine IS NOT DISTINCT FROM :OLD_data_termine"};
}

// Updating touches only the flag; plan, course and person form the key and stay as they were read.
// leggiFormazione must therefore keep returning all three columns.
UpdateSql sqlFormazione() {
    // "Eseguito" belongs to the person's place in the course of that plan.
    return {"INSERT INTO qualita_destinatari_x_corso (id_piano_formazione, id_corso, id_operatore, effettuato)"
            " VALUES (:id_piano_formazione, :id_corso, :id_operatore, COALESCE(:effettuato, false))",
            "UPDATE qualita_destinatari_x_corso SET effettuato = COALESCE(:effettuato, false)"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione AND id_corso = :OLD_id_corso"
            "   AND id_operatore = :OLD_id_operatore",
            "DELETE FROM qualita_destinatari_x_corso"
            " WHERE id_piano_formazione = :OLD_id_piano_formazione AND id_corso = :OLD_id_corso"
            "   AND id_operatore = :OLD_id_operatore"};
}

// The assignment time is part of the key because the same group can occur twice for one person,
// once revoked and once in force; without it an update would hit both rows.
UpdateSql sqlGruppi() {
    return {"INSERT INTO operatori_x_gruppi_accessi (id_gruppo_accessi, id_operatore, data_ora_assegnazione,"
            " data_ora_revoca, gruppo_principale)"
            " VALUES (:id_gruppo_accessi, :id_operatore, :data_ora_assegnazione, :data_ora_revoca,"
            " COALESCE(:gruppo_principale, false))",
            "UPDATE operatori_x_gruppi_accessi SET id_gruppo_accessi = :id_gruppo_accessi,"
            " id_operatore = :id_operatore, data_ora_assegnazione = :data_ora_assegnazione,"
            " data_ora_revoca = :data_ora_revoca, gruppo_principale = COALESCE(:gruppo_principale, false)"
            " WHERE id_operatore = :OLD_id_operatore AND id_gruppo_accessi = :OLD_id_gruppo_accessi"
            "   AND data_ora_assegnazione = :OLD_data_ora_assegnazione",
            "DELETE FROM operatori_x_gruppi_accessi"
            " WHERE id_operatore = :OLD_id_operatore AND id_gruppo_accessi = :OLD_id_gruppo_accessi"
            "   AND data_ora_assegnazione = :OLD_data_ora_assegnazione"};
}

namespace {

// The photo has its own part, driven by fotoModificata, so its bytes are not sent again when only
// other fields have changed.
gestione::ParteSalvataggio parteFoto(DatiOperatore& d) {
    gestione::ParteSalvataggio p;
    p.nome = "foto";
    DatiOperatore* dati = &d;
    p.modificata = [dati] { return dati->fotoModificata; };
    p.scrivi = [dati](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // The bytes go as a bound bytea value; no photo is NULL.
        const QVariant foto = dati->foto.isEmpty() ? QVariant(QByteArray()) : QVariant(dati->foto);
        // This is an update, so the person's row must already exist. The id comes from the keys of
        // the save, not from the row, which for a new person starts with the placeholder.
        uow.db().exec("UPDATE operatori SET foto_operatore = :foto_operatore WHERE id_operatore = :id_operatore",
                      {{"foto_operatore", foto}, {"id_operatore", chiavi.value("id_operatore")}});
    };
    // The flag is cleared only on confirmation, so after a failed save the photo still counts as
    // changed.
    p.conferma = [dati] { dati->fotoModificata = false; };
    return p;
}

// Brings the link table in line with the cost centre chosen in the person's row. It reads row 0,
// which valida guarantees by refusing a save without a person or a cost centre.
gestione::ParteSalvataggio parteCentroDiCosto(DatiOperatore& d) {
    gestione::ParteSalvataggio p;
    p.nome = "centro_di_costo";
    DatiOperatore* dati = &d;
    p.scrivi = [dati](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        const QVariant id = chiavi.value("id_operatore");
        const QVariant centro = dati->operatore.value(0, "codice_centro_di_costo");
        Connection& db = uow.db();
        const Params k = {{"id_operatore", id}, {"codice_centro_di_costo", centro}};
        const int numero = db.scalar<int>(
            "SELECT count(*) AS numero FROM operatori_x_centri_di_costo WHERE id_operatore = :id_operatore", k);
        // Three outcomes: no row yet inserts one; a stored C1 with C1 chosen changes nothing; a
        // stored C1 with C2 chosen finds one row but no equal one, and is updated.
        if (numero == 0) {
            db.exec("INSERT INTO operatori_x_centri_di_costo (id_operatore, codice_centro_di_costo)"
                    " VALUES (:id_operatore, :codice_centro_di_costo)",
                    k);
            return;
        }
        const int uguali = db.scalar<int>("SELECT count(*) FROM operatori_x_centri_di_costo"
                                          " WHERE id_operatore = :id_operatore"
                                          "   AND codice_centro_di_costo = :codice_centro_di_costo",
                                          k);
        if (uguali == 0)
            db.exec("UPDATE operatori_x_centri_di_costo SET codice_centro_di_costo = :codice_centro_di_costo"
                    " WHERE id_operatore = :id_operatore",
                    k);
    };
    return p;
}

}  // namespace

// The person comes first because the other parts refer to that row: the photo update would find
// nothing to change before a new person is inserted. The validation of the whole object is
// attached to this first part.
QList<gestione::ParteSalvataggio> partiSalvataggio(DatiOperatore& d) {
    gestione::ParteSalvataggio persona = gestione::parteRowSet("operatore", &d.operatore, sqlOperatore());
    const DatiOperatore* dati = &d;
    persona.valida = [dati] { valida(*dati); };
    return {persona,
            parteFoto(d),
            gestione::parteRowSet("profili", &d.profili, sqlProfili()),
            parteCentroDiCosto(d),
            gestione::parteRowSet("formazione", &d.formazione, sqlFormazione()),
            gestione::parteRowSet("gruppi", &d.gruppi, sqlGruppi())};
}

// Gives the save two functions: one reads the key now in the row, the other draws a new id through
// the connection of the unit of work.
void impostaChiave(gestione::SalvataggioGestione& s, DatiOperatore& d) {
    const DatiOperatore* dati = &d;
    s.impostaChiave(
        "id_operatore", [dati] { return dati->id(); }, [](UnitOfWork& uow) { return QVariant(nuovoId(uow.db())); });
}

// The parts and the key functions hold pointers into `d`. The object returned must not be used
// once `d` has been destroyed or moved elsewhere.
gestione::SalvataggioGestione salvataggio(DatiOperatore& d) {
    gestione::SalvataggioGestione s;
    for (const gestione::ParteSalvataggio& p : partiSalvataggio(d)) s.aggiungi(p);
    impostaChiave(s, d);
    return s;
}

// Runs on the connection of the caller's unit of work, so the deletion belongs to the same
// transaction as whatever else the caller does there.
void elimina(UnitOfWork& uow, const QVariant& id) {
    uow.db().exec("DELETE FROM operatori WHERE id_operatore = :id_operatore", {{"id_operatore", id}});
}

}  // namespace operatori
