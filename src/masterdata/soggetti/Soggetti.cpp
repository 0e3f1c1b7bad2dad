/*
 * Reads, fills in, checks, saves and deletes a business subject with its sites, contacts and bank
 * accounts. Rows travel in RowSets: the reading functions load them, the new-row functions fill in
 * defaults, and the checks throw EKvaValidation to stop a save. Saving is put together from
 * ParteSalvataggio objects whose callbacks keep pointers to the caller's RowSets, so those sets
 * must outlive the parts. Accounts are written row by row as cached updates, while sites and
 * contacts are deleted and inserted again. Accounts need their numbers from numeraBanche before
 * they are written, because the SQL finds them by id_banca.
 */
#include "masterdata/soggetti/Soggetti.h"
#include "db/Errors.h"
#include "shared_units/Email.h"
#include "shared_units/KvaDBUtils.h"
#include <QRegularExpression>
#include <memory>
#include <utility>
#include <vector>

namespace soggetti {

const TipoDocumento TipoSoggetto(
    {.nome = "Cliente o fornitore", .tabella = "clienti_fornitori", .chiave = {"codice_soggetto"}});

// The code is a bound parameter; only the version expression is spliced into the text. The alias
// given to colonnaVersione must stay the one used in the FROM clause.
RowSet leggiSoggetto(Connection& db, const QString& codice) {
    return db.query(SqlDinamico(QStringLiteral("SELECT s.*, %1 FROM clienti_fornitori s"
                                               " WHERE s.codice_soggetto = :codice_soggetto")
                                    .arg(TipoSoggetto.colonnaVersione("s"))),
                    {{"codice_soggetto", codice}});
}

// Uses the old value, so a code retyped but not yet saved still gives the code the database knows.
// An inserted row has no stored code and counts as a new subject, like an empty set.
QString codiceLetto(const RowSet& soggetto) {
    if (soggetto.rowCount() == 0 || soggetto.stato(0) == RowSet::Stato::Inserita) return {};
    return Campo(soggetto.oldValue(0, "codice_soggetto")).asString();
}

namespace {

// Blanks alone count as empty, so a field holding three spaces is refused like one never filled.
bool soggettoTestoVuoto(const QVariant& v) { return Campo(v).asString().trimmed().isEmpty(); }

// Compared as text, so two variants of different types that read the same are the same code and
// cause no needless write.
bool soggettoStessoCodice(const QVariant& a, const QVariant& b) { return Campo(a).asString() == Campo(b).asString(); }

bool vuotoOConforme(const QString& valore, const QRegularExpression& forma) {
    return valore.isEmpty() || forma.match(valore).hasMatch();
}

}  // namespace

// The name returned is a column of clienti_fornitori, so it must change together with the table.
QString colonnaRuolo(Ruolo ruolo) {
    return ruolo == Ruolo::Cliente ? QStringLiteral("cliente") : QStringLiteral("fornitore");
}

// ---- reading ----------------------------------------------------------------------

RowSet leggiIndirizzi(Connection& db, const QString& codice) {
    // Descending order puts true before false, which brings the registered site to the top; the
    // serial then keeps the other sites in a steady order.
    return db.query("SELECT * FROM clienti_fornitori_indirizzi WHERE codice_soggetto=:codice_soggetto"
                    " ORDER BY flag_indirizzo_fiscale DESC, seriale_indirizzi",
                    {{"codice_soggetto", codice}});
}

RowSet leggiContatti(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM clienti_fornitori_contatti WHERE codice_soggetto=:codice_soggetto"
                    " ORDER BY settore_aziendale, contatto",
                    {{"codice_soggetto", codice}});
}

RowSet leggiBanche(Connection& db, const QString& codice, bool soloAttive) {
    if (soloAttive)
        return db.query("SELECT * FROM banche_x_clienti_fornitori WHERE codice_soggetto=:codice_soggetto"
                        " AND NOT obsoleta ORDER BY id_banca",
                        {{"codice_soggetto", codice}});
    return db.query("SELECT * FROM banche_x_clienti_fornitori WHERE codice_soggetto=:codice_soggetto"
                    " ORDER BY id_banca",
                    {{"codice_soggetto", codice}});
}

// ---- new rows ---------------------------------------------------------------------

void valoriNuovoSoggetto(RowSet& soggetto, int riga, Ruolo ruolo) {
    // Both role columns are written, so the row holds an explicit false for the role it lacks. In
    // elimina that false is what lets the whole subject be deleted.
    soggetto.setValue(riga, "cliente", ruolo == Ruolo::Cliente);
    soggetto.setValue(riga, "fornitore", ruolo == Ruolo::Fornitore);
    soggetto.setValue(riga, "prefisso_piva", QStringLiteral("IT"));
    soggetto.setValue(riga, "soggetto_attivo", true);
}

// A serial already present is kept, so calling this again for the same row draws no second number.
// The flag is reset each time, so a caller wanting the registered site must set it afterwards.
void valoriNuovoIndirizzo(Connection& db, RowSet& indirizzi, int riga, const QString& codice) {
    if (indirizzi.value(riga, "seriale_indirizzi").isNull())
        indirizzi.setValue(riga, "seriale_indirizzi", KvaDBUtils::GetNextId(db, "clienti_fornitori_indirizzi", 0));
    indirizzi.setValue(riga, "codice_soggetto", codice);
    indirizzi.setValue(riga, "flag_indirizzo_fiscale", false);
}

// The type and the flag are set after the common defaults, because valoriNuovoIndirizzo writes
// false into flag_indirizzo_fiscale. In the other order the new subject would have no registered
// site. Returns the index of the added row.
int aggiungiSedeLegale(Connection& db, RowSet& indirizzi, const QString& codice) {
    const int r = indirizzi.appendRow();
    valoriNuovoIndirizzo(db, indirizzi, r, codice);
    indirizzi.setValue(r, "tipo_indirizzo", QStringLiteral("SEDE LEGALE"));
    indirizzi.setValue(r, "flag_indirizzo_fiscale", true);
    return r;
}

// The site is set only when missing, so a contact already tied to one stays there even if another
// site has the focus. The subject's code is overwritten in either case.
void valoriNuovoContatto(RowSet& contatti, int riga, const QVariant& serialeIndirizzo, const QString& codice) {
    if (contatti.value(riga, "seriale_indirizzi").isNull())
        contatti.setValue(riga, "seriale_indirizzi", serialeIndirizzo);
    contatti.setValue(riga, "codice_soggetto", codice);
}

void valoriNuovaBanca(RowSet& banche, int riga, const QString& codice, Ruolo ruolo) {
    banche.setValue(riga, "codice_soggetto", codice);
    banche.setValue(riga, "default_cliente", ruolo == Ruolo::Cliente);
    banche.setValue(riga, "default_fornitore", ruolo == Ruolo::Fornitore);
    banche.setValue(riga, "obsoleta", false);
}

// ---- checks -----------------------------------------------------------------------

bool indirizzoEliminabile(const RowSet& indirizzi, int riga) {
    // The range is tested before the row is read, so -1 or an index past the end gives false
    // instead of reaching the RowSet.
    return riga >= 0 && riga < indirizzi.rowCount() && !indirizzi.at(riga, "flag_indirizzo_fiscale").asBoolean();
}

// Throws at the first failure, so the order of the tests decides which message the user sees: with
// both codes missing, only ABI is reported. Presence is tested first because codiceBancaValido
// accepts an empty value. An ABI of "1234" passes the first test and fails the third.
void validaBanca(const RowSet& banche, int riga) {
    if (soggettoTestoVuoto(banche.value(riga, "abi")))
        throw EKvaValidation("Errore: Inserire il codice ABI della banca");
    if (soggettoTestoVuoto(banche.value(riga, "cab")))
        throw EKvaValidation("Errore: Inserire il codice CAB della banca");
    if (!codiceBancaValido(banche.at(riga, "abi").asString())) throw EKvaValidation("Valore ABI errato");
    if (!codiceBancaValido(banche.at(riga, "cab").asString())) throw EKvaValidation("Valore CAB errato");
    // Older rows may hold what the grid's masks no longer let be typed.
    static const QRegularExpression dueCifre(QStringLiteral("^[0-9]{2}$")), unaLettera(QStringLiteral("^[A-Z]$"));
    // Check digit and CIN are optional, so empty passes. "7" is refused as a check digit, and a
    // lower-case "x" as a CIN: the grid has to raise it to a capital before the save.
    if (!vuotoOConforme(banche.at(riga, "check_digit").asString(), dueCifre))
        throw EKvaValidation("Valore Check Digit errato: due cifre");
    if (!vuotoOConforme(banche.at(riga, "cin").asString(), unaLettera))
        throw EKvaValidation("Valore CIN errato: una lettera");
}

// Unchanged rows are skipped, so an old account that breaks today's rules does not block a save
// that leaves it alone.
void validaBanche(const RowSet& banche) {
    for (int i = 0; i < banche.rowCount(); ++i)
        if (banche.stato(i) != RowSet::Stato::Invariata) validaBanca(banche, i);
}

bool codiceBancaValido(const QString& valore) {
    static const QRegularExpression cinqueCifre(QStringLiteral("^\\d{5}$"));
    return valore.isEmpty() || cinqueCifre.match(valore).hasMatch();
}

// Names are checked over the whole list before any e-mail. With a bad address in row 1 and no name
// in row 3, the message is about row 3. The name is required of unchanged rows too, while the
// address is checked only in rows inserted or modified.
void validaContatti(const RowSet& contatti) {
    for (int i = 0; i < contatti.rowCount(); ++i)
        if (soggettoTestoVuoto(contatti.value(i, "contatto")))
            throw EKvaValidation(QStringLiteral("Errore: Contatto non assegnato nella riga: ") +
                                 QString::number(i + 1) + QStringLiteral(" dei contatti"));
    // Documents are mailed to these addresses: only a plain one is kept.
    for (int i = 0; i < contatti.rowCount(); ++i)
        if (contatti.stato(i) == RowSet::Stato::Inserita || contatti.stato(i) == RowSet::Stato::Modificata)
            posta::VerificaIndirizzoDaSalvare(contatti.at(i, "email").asString());
}

void validaEmailSoggetto(const RowSet& soggetto) {
    // A set without a row or without an "email" column has nothing to check, so the function can
    // be called for records that lack the column.
    if (soggetto.rowCount() == 0 || soggetto.indexOf("email") < 0) return;
    // An address left as it was read is not checked, so an old entry does not stop a save about
    // something else. An inserted row is checked whatever its old value.
    const bool scritta = soggetto.stato(0) == RowSet::Stato::Inserita ||
                         !valori::uguali(soggetto.value(0, "email"), soggetto.oldValue(0, "email"));
    if (scritta) posta::VerificaIndirizzoDaSalvare(soggetto.at(0, "email").asString());
}

void validaSoggettoAttivo(Connection& db, const QString& codice, bool attivo) {
    // The database is asked only when the subject is inactive; an active one costs no query.
    if (attivo) return;
    QString motivo;
    if (!KvaDBUtils::SoggettoEliminabile(db, codice, motivo)) throw EKvaValidation(motivo);
}

// One occurrence at most is removed, and only at the start. With the prefix "mailTo:", the text
// "mailTo:info" gives "info", while "mailto:info" comes back unchanged because the case differs.
QString senzaPrefisso(const QString& testo, const QString& prefisso) {
    return testo.startsWith(prefisso, Qt::CaseSensitive) ? testo.mid(prefisso.size()) : testo;
}

bool partitaIvaValida(const QString& valore) {
    static const QRegularExpression cifre(QStringLiteral("^\\d+$"));
    return valore.isEmpty() || cifre.match(valore).hasMatch();
}

// Works on text, so leading zeros count: "00100" is valid, while "100" is not.
bool capValido(const QString& valore) {
    static const QRegularExpression cinqueCifre(QStringLiteral("^\\d{5}$"));
    return valore.isEmpty() || cinqueCifre.match(valore).hasMatch();
}

// ---- saving -----------------------------------------------------------------------

void numeraBanche(Connection& db, RowSet& banche) {
    for (int i = 0; i < banche.rowCount(); ++i) {
        // An account that has a number keeps it, so a save tried again after a failure does not
        // draw a second one. The two flags below are therefore filled in only for rows numbered
        // here.
        if (!banche.value(i, "id_banca").isNull()) continue;
        banche.setValue(i, "id_banca", db.scalarValue("SELECT nextval('id_banca_seq')"));
        if (banche.value(i, "riba_accredito_immediato").isNull()) banche.setValue(i, "riba_accredito_immediato", false);
        if (banche.value(i, "obsoleta").isNull()) banche.setValue(i, "obsoleta", false);
    }
}

// The parameters carry the column names of the RowSet, so a column added to the table must be
// added to both INSERT and UPDATE to be stored. Both turn a null riba_accredito_immediato or
// obsoleta into false. UPDATE and DELETE look for the number the row was read with, not the
// current one.
UpdateSql sqlBanche() {
    return {"INSERT INTO banche_x_clienti_fornitori (codice_soggetto, default_cliente, default_fornitore,"
            " conto_corrente, cin, abi, cab, paese, check_digit, bic_swift, nome_banca, nome_agenzia, indirizzo,"
            " citta, telefono, fax, id_banca, riba_accredito_immediato, cap, provincia, obsoleta)"
            " VALUES (:codice_soggetto, :default_cliente, :default_fornitore, :conto_corrente, :cin, :abi, :cab,"
            " :paese, :check_digit, :bic_swift, :nome_banca, :nome_agenzia, :indirizzo, :citta, :telefono, :fax,"
            " :id_banca, coalesce(:riba_accredito_immediato, false), :cap, :provincia, coalesce(:obsoleta, false))",
            "UPDATE banche_x_clienti_fornitori SET codice_soggetto = :codice_soggetto,"
            " default_cliente = :default_cliente, default_fornitore = :default_fornitore,"
            " conto_corrente = :conto_corrente, cin = :cin, abi = :abi, cab = :cab, paese = :paese,"
            " check_digit = :check_digit, bic_swift = :bic_swift, nome_banca = :nome_banca,"
            " nome_agenzia = :nome_agenzia, indirizzo = :indirizzo, citta = :citta, telefono = :telefono,"
            " fax = :fax, id_banca = :id_banca, riba_accredito_immediato = coalesce(:riba_accredito_immediato, false),"
            " cap = :cap, provincia = :provincia, obsoleta = coalesce(:obsoleta, false)"
            " WHERE id_banca = :OLD_id_banca",
            "DELETE FROM banche_x_clienti_fornitori WHERE id_banca = :OLD_id_banca"};
}

gestione::ParteSalvataggio parteBanche(RowSet& banche) {
    // Builds on the generic part and sets only the check, so writing, restoring and confirming
    // stay as parteRigheSoggetto defines them. The lambda captures a pointer, so it checks the
    // rows as they stand when the save runs.
    gestione::ParteSalvataggio p = parteRigheSoggetto("banche", banche, sqlBanche());
    RowSet* righe = &banche;
    p.valida = [righe] { validaBanche(*righe); };
    return p;
}

// Wraps the callbacks of a plain RowSet part. Writing first gives changed rows the record's code
// and notes what they had; a failed save puts the noted codes back, and a successful one forgets
// them. The notes hold row indexes, so rows must not be added or removed between writing and
// restoring.
gestione::ParteSalvataggio parteRigheSoggetto(const QString& nome, RowSet& tabella, const UpdateSql& sql) {
    RowSet* righe = &tabella;
    gestione::ParteSalvataggio p = gestione::parteRowSet(nome, righe, sql);
    // Shared by the three callbacks, which outlive this function; a local captured by value would
    // give each its own copy, and restoring would find nothing.
    auto codiciPrima = std::make_shared<std::vector<std::pair<int, QVariant>>>();
    // The original callback is copied before p.scrivi is replaced, so that the new one can call
    // it.
    auto scriviRighe = p.scrivi;
    p.scrivi = [righe, codiciPrima, scriviRighe](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        const QVariant codice = chiavi.value("codice_soggetto");
        // Each attempt starts with no notes, so codes from an earlier one cannot be restored over
        // newer values.
        codiciPrima->clear();
        for (int i = 0; i < righe->rowCount(); ++i) {
            // Unchanged rows are not touched: setting their code would turn them into rows to
            // write.
            if (righe->stato(i) == RowSet::Stato::Invariata) continue;
            const QVariant prima = righe->value(i, "codice_soggetto");
            // Rows already under the right code are neither set nor noted. If the record is saved
            // as "C2" and two new rows hold "" and "C2", only the first is noted and later
            // restored to "".
            if (soggettoStessoCodice(prima, codice)) continue;
            codiciPrima->emplace_back(i, prima);
            righe->setValue(i, "codice_soggetto", codice);
        }
        // Runs last, because the SQL binds codice_soggetto from the rows and must find the new
        // code there.
        scriviRighe(uow, chiavi);
    };
    p.ripristina = [righe, codiciPrima] {
        for (const auto& [riga, codice] : *codiciPrima) righe->setValue(riga, "codice_soggetto", codice);
        codiciPrima->clear();
    };
    auto confermaRighe = p.conferma;
    p.conferma = [codiciPrima, confermaRighe] {
        codiciPrima->clear();
        confermaRighe();
    };
    return p;
}

namespace {

// The code comes from the argument and not from the rows, which may still hold the one they had
// before a rename. The serials are written as they are, so contacts keep pointing to their sites.
void soggettoInserisciIndirizzi(Connection& db, const RowSet& ind, const QVariant& codice) {
    for (int i = 0; i < ind.rowCount(); ++i)
        db.exec("INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi,"
                " flag_indirizzo_fiscale, telefono, fax, indirizzo, cap, citta, provincia, stato, tipo_indirizzo,"
                " conto_corrente, cin)"
                " VALUES (:codice_soggetto, :seriale_indirizzi, coalesce(:flag_indirizzo_fiscale, false),"
                " :telefono, :fax, :indirizzo, :cap, :citta, :provincia, :stato, :tipo_indirizzo,"
                " :conto_corrente, :cin)",
                {{"codice_soggetto", codice},
                 {"seriale_indirizzi", ind.value(i, "seriale_indirizzi")},
                 {"flag_indirizzo_fiscale", ind.value(i, "flag_indirizzo_fiscale")},
                 {"telefono", ind.value(i, "telefono")},
                 {"fax", ind.value(i, "fax")},
                 {"indirizzo", ind.value(i, "indirizzo")},
                 {"cap", ind.value(i, "cap")},
                 {"citta", ind.value(i, "citta")},
                 {"provincia", ind.value(i, "provincia")},
                 {"stato", ind.value(i, "stato")},
                 {"tipo_indirizzo", ind.value(i, "tipo_indirizzo")},
                 // Not edited by any window: a site rewritten keeps what it had, a new one has none.
                 {"conto_corrente", ind.value(i, "conto_corrente")},
                 {"cin", ind.value(i, "cin")}});
}

void soggettoInserisciContatti(Connection& db, const RowSet& con, const QVariant& codice) {
    for (int i = 0; i < con.rowCount(); ++i)
        db.exec("INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, seriale_indirizzi,"
                " telefono, fax, email, cellulare, mansione, settore_aziendale, contatto_x_invio_fatture)"
                " VALUES (:codice_soggetto, :contatto, :seriale_indirizzi, :telefono, :fax, :email,"
                " :cellulare, :mansione, :settore_aziendale, coalesce(:contatto_x_invio_fatture, false))",
                {{"codice_soggetto", codice},
                 {"contatto", con.value(i, "contatto")},
                 {"seriale_indirizzi", con.value(i, "seriale_indirizzi")},
                 {"telefono", con.value(i, "telefono")},
                 {"fax", con.value(i, "fax")},
                 {"email", con.value(i, "email")},
                 {"cellulare", con.value(i, "cellulare")},
                 {"mansione", con.value(i, "mansione")},
                 {"settore_aziendale", con.value(i, "settore_aziendale")},
                 {"contatto_x_invio_fatture", con.value(i, "contatto_x_invio_fatture")}});
}

}  // namespace

gestione::ParteSalvataggio parteIndirizziContatti(RowSet& indirizzi, RowSet& contatti) {
    RowSet* ind = &indirizzi;
    RowSet* con = &contatti;
    // Carries the code from writing to confirming. The rows in memory are not changed while
    // writing, so a failed save leaves nothing to restore in them.
    auto codiceSalvato = std::make_shared<QVariant>();
    gestione::ParteSalvataggio p;
    p.nome = "indirizzi_contatti";
    p.valida = [con] { validaContatti(*con); };
    p.scrivi = [ind, con, codiceSalvato](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        Connection& db = uow.db();
        *codiceSalvato = chiavi.value("codice_soggetto");
        const Params codice{{"codice_soggetto", *codiceSalvato}};
        // Contacts name their site by serial, so they are deleted before the sites and inserted
        // after them. That way no contact stands in the table without its site.
        db.exec("DELETE FROM clienti_fornitori_contatti WHERE codice_soggetto=:codice_soggetto", codice);
        db.exec("DELETE FROM clienti_fornitori_indirizzi WHERE codice_soggetto=:codice_soggetto", codice);
        soggettoInserisciIndirizzi(db, *ind, *codiceSalvato);
        soggettoInserisciContatti(db, *con, *codiceSalvato);
    };
    p.conferma = [ind, con, codiceSalvato] {
        // The rows take the saved code before commitUpdates, so it becomes part of their unchanged
        // state; set afterwards, it would leave them looking modified just after a save.
        for (RowSet* righe : {ind, con}) {
            for (int i = 0; i < righe->rowCount(); ++i)
                if (!soggettoStessoCodice(righe->value(i, "codice_soggetto"), *codiceSalvato))
                    righe->setValue(i, "codice_soggetto", *codiceSalvato);
            righe->commitUpdates();
        }
    };
    p.annulla = [ind, con] {
        ind->cancelUpdates();
        con->cancelUpdates();
    };
    // Written at every save (no `modificata`): a renamed subject takes them along.
    return p;
}

// ---- deleting ---------------------------------------------------------------------

EsitoEliminazioneSoggetto elimina(Connection& db, const QString& codice, Ruolo ruolo) {
    const Params k{{"codice_soggetto", codice}};
    // Reads the column of the role opposite to the window's: from a customer window it asks
    // whether the subject is also a supplier. A null there counts as false.
    const bool altroRuolo =
        ruolo == Ruolo::Cliente
            ? db.scalar<bool>("SELECT coalesce(fornitore, false) FROM clienti_fornitori"
                              " WHERE codice_soggetto=:codice_soggetto", k)
            : db.scalar<bool>("SELECT coalesce(cliente, false) FROM clienti_fornitori"
                              " WHERE codice_soggetto=:codice_soggetto", k);
    if (altroRuolo) {
        // The subject stays for the other role's documents and window.
        if (ruolo == Ruolo::Cliente)
            db.exec("UPDATE clienti_fornitori SET cliente = false WHERE codice_soggetto=:codice_soggetto", k);
        else
            db.exec("UPDATE clienti_fornitori SET fornitore = false WHERE codice_soggetto=:codice_soggetto", k);
        return EsitoEliminazioneSoggetto::RuoloTolto;
    }
    db.exec("DELETE FROM clienti_fornitori_contatti WHERE codice_soggetto=:codice_soggetto", k);
    db.exec("DELETE FROM clienti_fornitori_indirizzi WHERE codice_soggetto=:codice_soggetto", k);
    // Exactly one row must go. Any other count means the subject is no longer there as expected,
    // and the exception leaves it to the caller's unit of work to undo the two deletes above.
    if (db.exec("DELETE FROM clienti_fornitori WHERE codice_soggetto=:codice_soggetto", k) != 1)
        throw ERecordModificato();
    return EsitoEliminazioneSoggetto::Eliminato;
}

}  // namespace soggetti
