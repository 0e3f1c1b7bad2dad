/*
 * Reads, prepares and saves a sales agent without any widget, working on the row sets of a
 * DatiAgente. A record is filled either by carica or by nuovo, which uses a provisional key in
 * place of a code. The parte functions then describe how each group of rows is checked, written,
 * confirmed or deleted, and salvataggio joins them with the agent first. The parts keep the
 * address of the DatiAgente they were made from, so it must outlive them and not move. In memory
 * the provisional key is replaced when a save is confirmed, not while it is being written.
 */
#include "masterdata/agenti.h"
#include "db/Errors.h"
#include "db/TzMacroQuery.h"
#include "db/Segreti.h"
#include <memory>
#include <optional>

using gestione::ChiaveProvvisoria;

// For a new agent this is the provisional key; with no row it is an empty text.
QString DatiAgente::codice() const { return agente.rowCount() > 0 ? agente.at(0, "codice_agente").asString() : QString(); }

QString DatiAgente::codiceSalvato() const {
    // A row still to be inserted has no stored code, so the answer is empty. For the others the
    // old value is taken: if the code were edited from 12 to 15, this would give 12 until the save
    // is confirmed.
    if (agente.rowCount() == 0 || agente.stato(0) == RowSet::Stato::Inserita) return {};
    return Campo(agente.oldValue(0, "codice_agente")).asString();
}

namespace agenti {

const TipoDocumento TipoAgente({.nome = "Agente", .tabella = "agenti", .chiave = {"codice_agente"}});

// The password's digest is nobody's to read: the row comes without it, and a
// typed password is what the field then holds.
#define KVA_COLONNE_AGENTE                                                                                    \
    "SELECT codice_agente, nome_agente, cognome_agente, codice_fiscale_agente, partita_iva_agente, indirizzo,"    \
    " cap, citta, provincia, telefono, fax, cellulare, email, nome_utente_agente,"                                 \
    " CAST(NULL AS text) AS password_agente FROM agenti"

// The password is in neither statement, since it is stored by a separate call in parteAgente. The
// WHERE clauses use the old code, so the row is found even if the code itself has changed.
UpdateSql sqlAgenti() {
    return {"INSERT INTO agenti (codice_agente, nome_agente, cognome_agente, codice_fiscale_agente,"
            " partita_iva_agente, indirizzo, cap, citta, provincia, telefono, fax, cellulare, email,"
            " nome_utente_agente)"
            " VALUES (:codice_agente, :nome_agente, :cognome_agente, :codice_fiscale_agente,"
            " :partita_iva_agente, :indirizzo, :cap, :citta, :provincia, :telefono, :fax, :cellulare, :email,"
            " :nome_utente_agente)",
            "UPDATE agenti SET codice_agente = :codice_agente, nome_agente = :nome_agente,"
            " cognome_agente = :cognome_agente, codice_fiscale_agente = :codice_fiscale_agente,"
            " partita_iva_agente = :partita_iva_agente, indirizzo = :indirizzo, cap = :cap, citta = :citta,"
            " provincia = :provincia, telefono = :telefono, fax = :fax, cellulare = :cellulare, email = :email,"
            " nome_utente_agente = :nome_utente_agente"
            " WHERE codice_agente = :OLD_codice_agente",
            "DELETE FROM agenti WHERE codice_agente = :OLD_codice_agente"};
}

// The category may be null, and in SQL "= NULL" is never true: IS NOT DISTINCT FROM makes two
// nulls match. Comparing the old category also means that a row whose category was changed in the
// meantime is not touched.
UpdateSql sqlAree() {
    return {"INSERT INTO agenti_x_aree_geografiche (codice_agente, codice_istat_comune, codice_categoria_commerciale)"
            " VALUES (:codice_agente, :codice_istat_comune, :codice_categoria_commerciale)",
            "UPDATE agenti_x_aree_geografiche SET codice_categoria_commerciale = :codice_categoria_commerciale"
            " WHERE codice_agente = :OLD_codice_agente AND codice_istat_comune = :OLD_codice_istat_comune"
            "   AND codice_categoria_commerciale IS NOT DISTINCT FROM :OLD_codice_categoria_commerciale",
            "DELETE FROM agenti_x_aree_geografiche"
            " WHERE codice_agente = :OLD_codice_agente AND codice_istat_comune = :OLD_codice_istat_comune"
            "   AND codice_categoria_commerciale IS NOT DISTINCT FROM :OLD_codice_categoria_commerciale"};
}

RowSet leggiAgente(Connection& db, const QString& codice) {
    return db.query(KVA_COLONNE_AGENTE " WHERE codice_agente=:codice_agente", {{"codice_agente", codice}});
}

RowSet leggiAree(Connection& db, const QString& codice) {
    TzMacroQuery q(&db);
    // Municipalities with the same name are ordered by their code, so the list keeps a steady
    // order.
    q.setSQL({"SELECT * FROM agenti_x_aree_geografiche ", "JOIN aree_geografiche USING(codice_istat_comune)",
              "WHERE codice_agente=:codice_agente", "ORDER BY comune, codice_istat_comune"});
    q.setParametro("codice_agente", codice);
    return q.Open();
}

RowSet leggiClienti(Connection& db, const QString& codice) {
    // DISTINCT covers the whole row and not just the column in brackets: the same code with two
    // names would give two rows.
    return db.query("SELECT distinct(codice_soggetto),nome_soggetto FROM clienti_fornitori"
                    " WHERE cliente AND codice_agente=:codice_agente ORDER BY codice_soggetto",
                    {{"codice_agente", codice}});
}

RowSet leggiProvvigioni(Connection& db, const QString& codice) {
    // codice_agente has no column in the grid, but parteProvvigioni reads it to find the rows that
    // still hold the provisional key.
    return db.query("SELECT fino_a_sconto, provvigione, codice_agente FROM provvigioni_x_agenti"
                    " WHERE codice_agente=:codice_agente ORDER BY fino_a_sconto",
                    {{"codice_agente", codice}});
}

void caricaAgente(Connection& db, DatiAgente& d, const QString& codice) {
    d.agente = leggiAgente(db, codice);
    // An unknown code gives no row, and the value is then null instead of a read past the end.
    d.passwordLetta = d.agente.rowCount() > 0 ? d.agente.value(0, "password_agente") : QVariant();
    d.passwordErrata = false;
}

// Reads the whole record in one call; the form reaches the same readers through caricaAgente and
// its pages. The customers' codes are recorded right after they are read, because the save
// compares against them.
void carica(Connection& db, DatiAgente& d, const QString& codice) {
    caricaAgente(db, d, codice);
    d.aree = leggiAree(db, codice);
    d.clienti = leggiClienti(db, codice);
    ricordaClientiLetti(d);
    d.provvigioni = leggiProvvigioni(db, codice);
}

void nuovoAgente(Connection& db, DatiAgente& d) {
    // The false condition returns no rows but all the columns, so the appended row has the same
    // shape as one that was read.
    d.agente = db.query(KVA_COLONNE_AGENTE " WHERE false");
    d.agente.setValue(d.agente.appendRow(), "codice_agente", ChiaveProvvisoria);
    d.passwordLetta = QVariant();
    d.passwordErrata = false;
}

// Copies the general bands as new rows of the agent. They are added to what the row set already
// holds, so it should come in empty.
void provvigioniPredefinite(Connection& db, RowSet& provvigioni) {
    RowSet predefinite = db.query("SELECT fino_a_sconto, provvigione FROM provvigioni ORDER BY fino_a_sconto");
    for (int i = 0; i < predefinite.rowCount(); ++i) {
        const int r = provvigioni.appendRow();
        provvigioni.setValue(r, "fino_a_sconto", predefinite.value(i, "fino_a_sconto"));
        provvigioni.setValue(r, "provvigione", predefinite.value(i, "provvigione"));
        provvigioni.setValue(r, "codice_agente", ChiaveProvvisoria);
    }
}

void nuovo(Connection& db, DatiAgente& d) {
    nuovoAgente(db, d);
    // Reading under the provisional key supplies a row set with the right columns, ready for rows
    // to be added.
    d.aree = leggiAree(db, ChiaveProvvisoria);
    d.clienti = db.query("SELECT distinct(codice_soggetto),nome_soggetto FROM clienti_fornitori WHERE false");
    ricordaClientiLetti(d);
    d.provvigioni = leggiProvvigioni(db, ChiaveProvvisoria);
    provvigioniPredefinite(db, d.provvigioni);
}

// Writes into the shared list instead of replacing the pointer: a part made earlier by
// parteClienti holds the same pointer and must see the new codes.
void ricordaClientiLetti(DatiAgente& d) { *d.clientiLetti = gestione::valoriColonna(d.clienti, "codice_soggetto"); }

// Called with the unit of work's connection during a save. Starting a new agent draws no number,
// since nuovoAgente uses the provisional key.
QString nuovoCodice(Connection& db) {
    return db.scalar<QString>("SELECT CAST (get_next_id('id_agente',0)AS int4)as id_agente");
}

// Starts from the standard part for a row set and wraps two of its steps, to store the password
// and then to forget it.
gestione::ParteSalvataggio parteAgente(DatiAgente& d) {
    DatiAgente* dati = &d;
    gestione::ParteSalvataggio agente = gestione::parteRowSet("agente", &d.agente, sqlAgenti());
    agente.valida = [dati] {
        // Set by the form when the two password boxes differ; the check runs here so that nothing
        // is written in that case.
        if (dati->passwordErrata) throw EKvaValidation("Password errata");
        if (dati->agente.rowCount() == 0) throw EKvaValidation("Errore: nessun agente da salvare");
    };
    // The standard step is copied first, because the next statement replaces it and the new one
    // has to call it.
    auto scriviAgente = agente.scrivi;
    agente.scrivi = [dati, scriviAgente](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // The row goes first: the password is set on an agent that must already exist, under the
        // code then found in chiavi.
        scriviAgente(uow, chiavi);
        const QString password = Campo(dati->agente.value(0, "password_agente")).asString();
        // Nothing typed means no change of password. Otherwise the digest is stored through the
        // same unit of work as the row, and the typed text is not sent.
        if (!password.isEmpty())
            uow.db().exec("SELECT * FROM imposta_password_agente(:codice_agente, :digest)",
                          {{"codice_agente", chiavi.value("codice_agente")},
                           {"digest", digestPasswordWeb(password)}});
    };
    auto confermaAgente = agente.conferma;
    agente.conferma = [dati, confermaAgente] {
        // The typed password is forgotten once stored: the field shows none.
        dati->agente.setValue(0, "password_agente", QVariant());
        // Comes after the clearing, so that the emptied field is confirmed with the rest and does
        // not remain as a pending change.
        confermaAgente();
    };
    agente.elimina = gestione::eliminazioneSql("DELETE FROM agenti WHERE codice_agente=:codice_agente");
    return agente;
}

gestione::ParteSalvataggio parteAree(DatiAgente& d) {
    // The pair ties the rows' codice_agente to the record's key: areas added to a new agent carry
    // the provisional one until then.
    return gestione::parteRowSet("aree", &d.aree, sqlAree(), {{"codice_agente", "codice_agente"}});
}

gestione::ParteSalvataggio parteProvvigioni(DatiAgente& d) {
    DatiAgente* dati = &d;
    // Carries the code from the writing step to the confirming one. The rows in memory are left
    // alone in between, so a failed save leaves them as they were.
    auto codiceSalvato = std::make_shared<QVariant>();
    gestione::ParteSalvataggio p;
    p.nome = "provvigioni";
    // The bands are rewritten whole: a band's limit is part of its key, and
    // limits swapped between two rows would collide if updated one by one.
    p.scrivi = [dati, codiceSalvato](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        Connection& db = uow.db();
        *codiceSalvato = chiavi.value("codice_agente");
        db.exec("DELETE FROM provvigioni_x_agenti WHERE codice_agente=:codice_agente",
                {{"codice_agente", *codiceSalvato}});
        // The code comes from the record's key and not from the row, which may still hold the
        // provisional one.
        for (int i = 0; i < dati->provvigioni.rowCount(); ++i)
            db.exec("INSERT INTO provvigioni_x_agenti (codice_agente,fino_a_sconto,provvigione)"
                    " VALUES (:codice_agente,:fino_a_sconto,:provvigione)",
                    {{"codice_agente", *codiceSalvato},
                     {"fino_a_sconto", dati->provvigioni.value(i, "fino_a_sconto")},
                     {"provvigione", dati->provvigioni.value(i, "provvigione")}});
    };
    p.conferma = [dati, codiceSalvato] {
        // Rows still under the provisional key now receive the real code. This comes before
        // commitUpdates, so that it does not count as a new change.
        for (int i = 0; i < dati->provvigioni.rowCount(); ++i)
            if (gestione::eProvvisoria(dati->provvigioni.value(i, "codice_agente")))
                dati->provvigioni.setValue(i, "codice_agente", *codiceSalvato);
        dati->provvigioni.commitUpdates();
    };
    p.annulla = [dati] { dati->provvigioni.cancelUpdates(); };
    p.modificata = [dati] { return dati->provvigioni.hasPendingUpdates(); };
    p.elimina = gestione::eliminazioneSql("DELETE FROM provvigioni_x_agenti WHERE codice_agente=:codice_agente");
    return p;
}

// The link is the codice_agente column of the customer's own row, so customers are updated here
// and never inserted or deleted.
gestione::ParteSalvataggio parteClienti(DatiAgente& d) {
    gestione::LegamiRecord legami;
    legami.righe = &d.clienti;
    legami.colonna = "codice_soggetto";
    legami.letti = d.clientiLetti;
    // Linking has no condition on the present agent: the customer passes to this one whoever had
    // it before.
    legami.collega = [](UnitOfWork& uow, const QVariant& cliente, const gestione::ChiaviRecord& chiavi) {
        uow.db().exec("UPDATE clienti_fornitori SET codice_agente=:codice_agente WHERE codice_soggetto=:codice_soggetto",
                      {{"codice_agente", chiavi.value("codice_agente")}, {"codice_soggetto", cliente}});
    };
    legami.scollega = [](UnitOfWork& uow, const QVariant& cliente, const gestione::ChiaviRecord& chiavi) {
        // A customer another session gave to another agent meanwhile keeps it.
        uow.db().exec("UPDATE clienti_fornitori SET codice_agente=null"
                      " WHERE codice_soggetto=:codice_soggetto AND codice_agente=:codice_agente",
                      {{"codice_agente", chiavi.value("codice_agente")}, {"codice_soggetto", cliente}});
    };
    return gestione::parteLegami("clienti", legami);
}

void impostaChiave(gestione::SalvataggioGestione& s, DatiAgente& d) {
    DatiAgente* dati = &d;
    // The first function gives the key the row holds now, or null without a row; the second draws
    // a new code inside the save's unit of work.
    s.impostaChiave(
        "codice_agente", [dati] { return dati->agente.rowCount() > 0 ? dati->agente.value(0, "codice_agente") : QVariant(); },
        [](UnitOfWork& uow) { return QVariant(nuovoCodice(uow.db())); });
}

// The whole save for use without the form. The agent's part comes first because the others write
// its code into their rows.
gestione::SalvataggioGestione salvataggio(DatiAgente& d) {
    gestione::SalvataggioGestione s;
    s.aggiungi(parteAgente(d));
    s.aggiungi(parteAree(d));
    s.aggiungi(parteProvvigioni(d));
    s.aggiungi(parteClienti(d));
    impostaChiave(s, d);
    return s;
}

bool aggiungiCliente(DatiAgente& d, const QVariant& codiceSoggetto, const QVariant& nomeSoggetto) {
    // Codes are compared without regard to case, so "c12" is refused when "C12" is listed. A
    // refused customer leaves the list untouched.
    const QString codice = Campo(codiceSoggetto).asString();
    for (int i = 0; i < d.clienti.rowCount(); ++i)
        if (d.clienti.at(i, "codice_soggetto").asString().compare(codice, Qt::CaseInsensitive) == 0) return false;
    // The row carries no agent's code: the link is written by parteClienti when the record is
    // saved.
    const int r = d.clienti.appendRow();
    d.clienti.setValue(r, "codice_soggetto", codiceSoggetto);
    d.clienti.setValue(r, "nome_soggetto", nomeSoggetto);
    return true;
}

bool aggiungiArea(DatiAgente& d, const QVariant& codiceIstat, const QVariant& comune, const QVariant& provincia,
                  const QVariant& regione) {
    const QString codice = Campo(codiceIstat).asString();
    for (int i = 0; i < d.aree.rowCount(); ++i)
        if (d.aree.at(i, "codice_istat_comune").asString() == codice) return false;
    const int r = d.aree.appendRow();
    // For a new agent this is the provisional key, which parteAree maps to the real code. The
    // category is left unset for the user to choose in the grid.
    d.aree.setValue(r, "codice_agente", d.codice());
    d.aree.setValue(r, "codice_istat_comune", codiceIstat);
    // These three are for display; sqlAree does not write them.
    d.aree.setValue(r, "comune", comune);
    d.aree.setValue(r, "provincia", provincia);
    d.aree.setValue(r, "regione", regione);
    return true;
}

QString senzaMailto(const QString& email) {
    // The prefix is 7 characters long, so "mailto:x" becomes "x". The comparison is case-sensitive
    // and one prefix at the start is removed.
    return email.startsWith(QLatin1String("mailto:")) ? email.mid(7) : email;
}

QString didascalia(const DatiAgente& d) {
    // With no record the title is the general one, the same the form is created with.
    if (d.agente.rowCount() == 0) return QStringLiteral("Agenti");
    return QStringLiteral("Agente: ") + d.agente.at(0, "nome_agente").asString() + QLatin1Char(' ') +
           d.agente.at(0, "cognome_agente").asString();
}

}  // namespace agenti
