/*
 * Loads, changes and saves a software user held in DatiUtente, keeping its utenti_software row and
 * its PostgreSQL login role in step. carica or nuovo fills the data, impostaPassword,
 * impostaScadenza and aggiungiGruppo change it, and salvataggio joins the user part and the groups
 * part into one save. The parts keep pointers into the DatiUtente they were made from, so it must
 * outlive the save and stay at the same address. A typed password becomes a verifier during the
 * write, and row and role take that same verifier.
 */
#include "risorse/utenti/Utenti.h"
#include "db/Amministrazione.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "risorse/CollegamentiRisorse.h"
#include <optional>

QString DatiUtente::nome() const { return utente.rowCount() > 0 ? utente.at(0, "nome_utente").asString() : QString(); }

// Goes by the row's state and old value, so typing does not change it: with "anna" stored and
// "anna2" typed, nome() gives "anna2" and this still gives "anna".
QString DatiUtente::nomeSalvato() const {
    if (utente.rowCount() == 0 || utente.stato(0) == RowSet::Stato::Inserita) return QString();
    return Campo(utente.oldValue(0, "nome_utente")).asString();
}

namespace utenti {

const TipoDocumento TipoUtente({.nome = "Utente", .tabella = "utenti_software", .chiave = {"nome_utente"}});

namespace {

using amministrazione::IstruzioneRuolo;

// The role of a user as saved: created, renamed, given the new password.
// A stored user whose role is missing (a row made before users had roles)
// gets one when a password is typed.
void utentiSalvaRuolo(Connection& db, const QString& nomeSalvato, const QString& nome,
                      const QString& verificatore) {
    using amministrazione::istruzioneRuolo;
    // An empty saved name means a new user; a saved name without a role takes the same creation
    // path below.
    const bool esistente = !nomeSalvato.isEmpty() && amministrazione::esisteRuolo(db, nomeSalvato);
    if (!esistente) {
        // Without a verifier no role is created, so saving other fields of a user that has no role
        // leaves it without one.
        if (verificatore.isEmpty()) return;
        // A role of this name belongs to something else in the cluster, so it is not taken over.
        // The row is already written by now, and the exception stops the save before its commit.
        if (amministrazione::esisteRuolo(db, nome)) throw EKvaValidation(MessaggioRuoloEsistente);
        db.exec(istruzioneRuolo(db, IstruzioneRuolo::Crea, nome, verificatore));
        if (amministrazione::esisteRuolo(db, amministrazione::GruppoUtentiProgramma))
            db.exec(istruzioneRuolo(db, IstruzioneRuolo::Aderisci, nome, amministrazione::GruppoUtentiProgramma));
        return;
    }
    // The rename comes first because the password statement below addresses the role by its new
    // name.
    if (nomeSalvato != nome) db.exec(istruzioneRuolo(db, IstruzioneRuolo::Rinomina, nomeSalvato, nome));
    if (!verificatore.isEmpty()) db.exec(istruzioneRuolo(db, IstruzioneRuolo::Password, nome, verificatore));
}

// Returns the index of the first row with this group id, or -1 when there is none.
int utentiRigaGruppo(const RowSet& righe, const QVariant& id) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (valori::uguali(righe.value(i, "id_gruppo_utenti"), id)) return i;
    return -1;
}

}  // namespace

UpdateSql sqlUtente() {
    return {"SELECT * FROM inserisci_utenti_software(:nome_utente, :password, :livello::integer, :nome_completo,"
            " :id_operatore::integer, :e_mail, :validita::date, :proprieta_amministrazione::boolean)",
            "SELECT * FROM modifica_utenti_software(:OLD_nome_utente, :nome_utente, :password, :livello::integer,"
            " :nome_completo, :id_operatore::integer, :e_mail, :validita::date,"
            " :proprieta_amministrazione::boolean)",
            "SELECT * FROM elimina_utenti_software(:OLD_nome_utente)"};
}

// A validity of 'infinity' comes back as NULL, and con_scadenza is true only for a real date. An
// empty name serves nuovoUtente, which wants the columns without a stored user.
RowSet leggiUtente(Connection& db, const QString& nome) {
    // The stored verifier is readable by nobody: the row carries none, and
    // the save keeps it unless a new password is typed.
    return db.query("SELECT nome_utente, NULL::text AS password, livello, nome_completo, id_operatore, e_mail,"
                    "  CASE WHEN validita = 'infinity' THEN NULL ELSE validita END AS validita,"
                    "  proprieta_amministrazione, login_kanvatra_abilitato,"
                    "  CASE WHEN validita IS NULL OR validita='infinity' THEN FALSE ELSE TRUE END AS con_scadenza"
                    " FROM utenti_software"
                    " WHERE nome_utente=:nome_utente",
                    {{"nome_utente", nome}});
}

RowSet leggiGruppi(Connection& db, const QString& nome) {
    return db.query("SELECT id_gruppo_utenti, nome_utente, descrizione_gruppo_utenti"
                    " FROM utenti_x_gruppi_utenti"
                    "  JOIN gruppi_utenti USING (id_gruppo_utenti)"
                    " WHERE nome_utente = :nome_utente ORDER BY id_gruppo_utenti",
                    {{"nome_utente", nome}});
}

// Replaces the row and drops whatever was typed for the previous user. When no row is found,
// conScadenza is false.
void caricaUtente(Connection& db, DatiUtente& d, const QString& nome) {
    d.utente = leggiUtente(db, nome);
    d.password.clear();
    d.ripetiPassword.clear();
    d.passwordErrata = false;
    d.conScadenza = d.utente.rowCount() > 0 && d.utente.at(0, "con_scadenza").asBoolean();
}

void carica(Connection& db, DatiUtente& d, const QString& nome) {
    caricaUtente(db, d, nome);
    d.gruppi = leggiGruppi(db, nome);
    // Must follow the assignment of d.gruppi, since it copies the ids from there.
    ricordaGruppiLetti(d);
}

void nuovoUtente(Connection& db, DatiUtente& d) {
    caricaUtente(db, d, QString());
    const int r = d.utente.appendRow();
    d.utente.setValue(r, "proprieta_amministrazione", false);
    // Set after caricaUtente, which clears it. Two empty fields passed to impostaPassword agree
    // and clear it too, so parteUtente checks separately that a new user has a password.
    d.passwordErrata = true;
}

void nuovo(Connection& db, DatiUtente& d) {
    nuovoUtente(db, d);
    d.gruppi = leggiGruppi(db, QString());
    ricordaGruppiLetti(d);
}

// Overwrites the list behind the shared pointer and not the pointer itself, so a part already made
// by parteGruppi compares with the new ids.
void ricordaGruppiLetti(DatiUtente& d) { *d.gruppiLetti = gestione::valoriColonna(d.gruppi, "id_gruppo_utenti"); }

// Both texts are stored even when they differ; the mark alone then stops the save, in parteUtente.
bool impostaPassword(DatiUtente& d, const QString& password, const QString& ripeti) {
    d.password = password;
    d.ripetiPassword = ripeti;
    d.passwordErrata = password != ripeti;
    return !d.passwordErrata;
}

void impostaScadenza(DatiUtente& d, bool conScadenza) {
    d.conScadenza = conScadenza;
    // A validity that is already NULL is not set again. Checking the box leaves the date as it is.
    if (!conScadenza && d.utente.rowCount() > 0 && !d.utente.value(0, "validita").isNull())
        d.utente.setValue(0, "validita", QVariant());
}

// With groups 3 and 7 in the list, adding 7 returns false and adding 9 appends a row. Nothing
// reaches the database until the save.
bool aggiungiGruppo(DatiUtente& d, const QVariant& idGruppo, const QVariant& descrizione) {
    if (utentiRigaGruppo(d.gruppi, idGruppo) >= 0) return false;
    const int r = d.gruppi.appendRow();
    d.gruppi.setValue(r, "id_gruppo_utenti", idGruppo);
    d.gruppi.setValue(r, "nome_utente", d.nome());
    d.gruppi.setValue(r, "descrizione_gruppo_utenti", descrizione);
    return true;
}

// Wraps four hooks of the part it is given and calls the earlier ones from inside the new ones.
// `righe` and `digitata` are kept as raw pointers, so both must outlive the returned part. The
// optional is shared by the hooks: empty means no value was replaced, while one holding a null
// QVariant means the replaced value was null.
gestione::ParteSalvataggio conPasswordCifrata(gestione::ParteSalvataggio p, RowSet* righe, const QString& colonna,
                                              QString* digitata,
                                              std::function<QString(Connection&, const QString&)> cifra) {
    // The stored value while a save that may still fail holds the new one.
    auto precedente = std::make_shared<std::optional<QVariant>>();
    auto modificata = p.modificata;
    // A typed password is not in the row yet, so the row's pending updates alone would miss a save
    // that changes nothing else.
    p.modificata = [righe, digitata, modificata] {
        return !digitata->isEmpty() || (modificata ? modificata() : righe->hasPendingUpdates());
    };
    auto scrivi = p.scrivi;
    p.scrivi = [righe, colonna, digitata, cifra, precedente, scrivi](UnitOfWork& uow,
                                                                     gestione::ChiaviRecord& chiavi) {
        if (!digitata->isEmpty()) {
            *precedente = righe->value(0, colonna);
            // The hash must be in the row before the inner write runs, because that write sends
            // the row's values.
            righe->setValue(0, colonna, cifra(uow.db(), *digitata));
        }
        scrivi(uow, chiavi);
    };
    auto conferma = p.conferma;
    // Forgetting the typed text here, and not in the write, lets a failed save be tried again with
    // the same password.
    p.conferma = [digitata, precedente, conferma] {
        if (conferma) conferma();
        precedente->reset();
        digitata->clear();
    };
    auto ripristina = p.ripristina;
    // Puts the old value back before the inner hook runs. The typed text stays, so the next
    // attempt hashes it again.
    p.ripristina = [righe, colonna, precedente, ripristina] {
        if (*precedente) righe->setValue(0, colonna, **precedente);
        precedente->reset();
        if (ripristina) ripristina();
    };
    return p;
}

gestione::ParteSalvataggio parteUtente(DatiUtente& d) {
    DatiUtente* dati = &d;
    gestione::ParteSalvataggio p = conPasswordCifrata(
        gestione::parteRowSet("utente", &d.utente, sqlUtente()), &d.utente, "password", &d.password,
        [](Connection& db, const QString& password) { return amministrazione::verificatorePassword(db, password); });
    // Checks run in this order, so a new user with nothing typed gets "Password errata" before the
    // missing name is noticed. Trimming serves the test only: a name of blanks is refused, but any
    // other is stored as typed.
    p.valida = [dati] {
        if (dati->passwordErrata) throw EKvaValidation(MessaggioPasswordErrata);
        if (dati->utente.rowCount() == 0 || dati->nome().trimmed().isEmpty())
            throw EKvaValidation(MessaggioNomeMancante);
        if (dati->nomeSalvato().isEmpty() && dati->password.isEmpty()) throw EKvaValidation(MessaggioPasswordMancante);
    };
    auto scriviRiga = p.scrivi;
    p.scrivi = [dati, scriviRiga](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        Connection& db = uow.db();
        if (!dati->conScadenza) dati->utente.setValue(0, "validita", QVariant());
        // Taken before the row is written, so the role step still has the old name to rename from.
        const QString nomeSalvato = dati->nomeSalvato();
        const bool nuovaPassword = !dati->password.isEmpty();
        scriviRiga(uow, chiavi);
        // A stored 'infinity' is read as NULL, so the row alone may not change it.
        if (!dati->conScadenza)
            db.exec("SELECT * FROM togli_scadenza_utenti_software(:nome_utente)", {{"nome_utente", dati->nome()}});
        // The inner write has just put the verifier in the row, so it is read from there and not
        // computed twice. When no password was typed it is empty, and utentiSalvaRuolo leaves the
        // role's password alone.
        const QString verificatore = nuovaPassword ? dati->utente.at(0, "password").asString() : QString();
        utentiSalvaRuolo(db, nomeSalvato, dati->nome(), verificatore);
    };
    auto conferma = p.conferma;
    p.conferma = [dati, conferma] {
        // Needs no null test: conPasswordCifrata always sets this hook.
        conferma();
        dati->ripetiPassword.clear();
        dati->passwordErrata = false;
    };
    return p;
}

// Shares gruppiLetti with the part, which works out from it and the current rows which memberships
// to insert and which to delete.
gestione::ParteSalvataggio parteGruppi(DatiUtente& d) {
    return risorse::parteCollegamenti(
        "gruppi", &d.gruppi, "id_gruppo_utenti", d.gruppiLetti, "nome_utente",
        "SELECT * FROM inserisci_utenti_x_gruppi_utenti(:id_gruppo_utenti::integer, :nome_utente)",
        "SELECT * FROM elimina_utenti_x_gruppi_utenti(:id_gruppo_utenti::integer, :nome_utente)");
}

void impostaChiave(gestione::SalvataggioGestione& s, DatiUtente& d) {
    // The name is read when the function is called, not now, so it is the one typed by then.
    risorse::impostaChiaveDigitata(s, "nome_utente", [dati = &d] { return dati->nome(); });
}

// The user goes before the groups, so a new or renamed user is already stored under its name when
// its memberships are written.
gestione::SalvataggioGestione salvataggio(DatiUtente& d) {
    gestione::SalvataggioGestione s;
    s.aggiungi(parteUtente(d));
    s.aggiungi(parteGruppi(d));
    impostaChiave(s, d);
    return s;
}

void elimina(UnitOfWork& uow, const QString& nome) {
    Connection& db = uow.db();
    db.exec("SELECT * FROM elimina_utenti_software(:nome_utente)", {{"nome_utente", nome}});
    // Asked of pg_roles directly; EXISTS returns a row even when there is no such role, so the
    // scalar has a value.
    const bool superutente = db.scalar<bool>(
        "SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :r AND rolsuper)", {{"r", nome}});
    // A user may have no role at all, and altering a missing one would fail and stop the deletion.
    if (amministrazione::esisteRuolo(db, nome) && !superutente)
        db.exec(amministrazione::istruzioneRuolo(db, IstruzioneRuolo::Disabilita, nome));
}

// Opens its own unit of work; an exception from the other overload leaves before the commit.
void elimina(Connection& db, const QString& nome) {
    UnitOfWork uow(db);
    elimina(uow, nome);
    uow.commit();
}

// The stored name decides whether the user is new, but the text shows the typed one: "anna" being
// renamed to "anna2" reads "Utente: anna2".
QString didascalia(const DatiUtente& d) {
    if (d.nomeSalvato().isEmpty()) return QStringLiteral("Nuovo Utente");
    return QStringLiteral("Utente: ") + d.nome();
}

// livello is read with each row but has no column of its own. The one filter covers both the user
// name and the full name.
DefinizioneRegistro registroUtenti() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("nome_utente,nome_completo,livello");
    d.tabella = FrammentoSql("utenti_software");
    d.ordinamento = FrammentoSql("nome_utente");
    d.colonne = {{"nome_utente", "Nome Utente", true, true, 100}, {"nome_completo", "Nome Completo", false, true, 200}};
    d.filtri = {DefinizioneRegistro::filtro("Nome Utente o Nome Completo", "nome_utente,nome_completo")};
    return d;
}

DefinizioneRegistro registroGruppi() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("id_gruppo_utenti,descrizione_gruppo_utenti");
    d.tabella = FrammentoSql("gruppi_utenti");
    d.ordinamento = FrammentoSql("id_gruppo_utenti");
    d.colonne = {{"id_gruppo_utenti", "Id Gruppo", true, true, 100},
                 {"descrizione_gruppo_utenti", "Gruppo", false, true, 200}};
    d.filtri = {DefinizioneRegistro::filtro("Gruppo utenti", "descrizione_gruppo_utenti")};
    return d;
}

}  // namespace utenti
