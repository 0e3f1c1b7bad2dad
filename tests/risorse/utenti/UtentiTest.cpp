/*
 * Tests how program users and their PostgreSQL login roles are kept in step, first through the
 * functions in utenti and then through the window that edits them. A typical test creates or loads
 * a DatiUtente, changes it in memory, saves it with salvataggio().salva(), and then checks three
 * places: the user row, the group memberships, and the role in the cluster, often by really
 * logging in. UtentiTest holds the seed data and the readers, and FinestraUtentiTest builds on it
 * with an open window and helpers that type, drag and trigger actions. Dialogs are answered from a
 * shared queue that also records the requests, so a test must push its answer before the action
 * and clear the record before it counts messages.
 */
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroSpalla.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Segreti.h"
#include "risorse/RegistrazioniRisorse.h"
#include "risorse/utenti/TFormUtenti.h"
#include "risorse/utenti/Utenti.h"
#include "support/RuoliDbTest.h"
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Extends the role fixture with seed data and with readers that go straight to the tables, so a
// result is checked against what was stored and not against the DatiUtente in memory.
class UtentiTest : public RuoliDbTest {
protected:
    // The base set-up runs first because db() is used right after it. The seed matters to later
    // tests: operator 101 is in service and 102 is not, and groups 1 to 3 are the ones that
    // memberships refer to.
    void SetUp() override {
        RuoliDbTest::SetUp();
        db().execScript(
            "INSERT INTO operatori (id_operatore, codice_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (101, 'OP1', 'Rossi', 'Mario', true), (102, 'OP2', 'Verdi', 'Anna', false);"
            "INSERT INTO gruppi_utenti (id_gruppo_utenti, descrizione_gruppo_utenti) VALUES"
            "  (1, 'Vendite'), (2, 'Magazzino'), (3, 'Produzione');");
    }

    // Returns the stored verifier, not a typed password. Tests take it before an operation and
    // compare it afterwards to show that the password was left alone.
    QString password(const QString& nome) {
        return db().scalar<QString>("SELECT password FROM utenti_software WHERE nome_utente = :n", {{"n", nome}});
    }
    // Returns the group ids of a user as text, in text order, so that they compare directly with a
    // QStringList. With the single-digit seed ids this equals numeric order; an id of 10 would
    // come before 2.
    QStringList gruppi(const QString& nome) {
        const RowSet rs =
            db().query("SELECT id_gruppo_utenti::text FROM utenti_x_gruppi_utenti WHERE nome_utente = :n ORDER BY 1",
                       {{"n", nome}});
        QStringList l;
        for (int i = 0; i < rs.rowCount(); ++i) l << rs.at(i, "id_gruppo_utenti").asString();
        return l;
    }
    // A new user with a password, as the window gets it.
    DatiUtente nuovo(const QString& nome, const QString& pw) {
        // Nothing is written here: the row exists in memory until salva() runs. The same text goes
        // in as password and repeat, which clears the mismatch mark that a new user starts with.
        DatiUtente d;
        utenti::nuovo(db(), d);
        d.utente.setValue(0, "nome_utente", nome);
        utenti::impostaPassword(d, pw, pw);
        return d;
    }
};

// ---- the rules and the database role --------------------------------------------------------

TEST_F(UtentiTest, IstruzioniSulRuoloQuotateDaLibpqEMascherate) {
    // The name carries a double quote, which must be doubled inside an SQL identifier, and a
    // single quote, which must stay as it is: x"y'z becomes "x""y'z_ followed by the rest of the
    // generated name.
    const QString nome = nomeRuolo("x\"y'z");
    const QString verificatore = amministrazione::verificatorePassword(db(), "Segreta'\\");
    EXPECT_TRUE(verificatore.startsWith("SCRAM-SHA-256$4096:")) << verificatore.toStdString();
    // The same password gives a different verifier at each call, so a test can prove a password by
    // logging in but not by computing the verifier again and comparing.
    EXPECT_NE(verificatore, amministrazione::verificatorePassword(db(), "Segreta'\\")) << "salted";
    const SqlDinamico crea = amministrazione::istruzioneRuolo(db(), amministrazione::IstruzioneRuolo::Crea, nome,
                                                              verificatore);
    EXPECT_TRUE(crea.testo().startsWith("CREATE ROLE \"x\"\"y'z_")) << crea.testo().toStdString();
    // The statement carries the verifier in its text, so the masking has to find and remove it
    // before the text may appear in a trace.
    EXPECT_FALSE(mascheraSegreti(crea.testo()).contains(verificatore));
    db().exec(crea);
    EXPECT_TRUE(esisteRuolo(nome));
    EXPECT_TRUE(entra(nome, "Segreta'\\"));
    // Refusing the password without its last two characters shows that the quote and the backslash
    // reached the verifier instead of being lost in escaping.
    EXPECT_FALSE(entra(nome, "Segreta"));
}

TEST_F(UtentiTest, ControlliPrimaDiScrivere) {
    struct Caso {
        const char* nome;
        const char* password;
        const char* ripeti;
        QString messaggio;
    };
    // The first two cases have differing fields, the next two a name that is empty or blank, and
    // the last never calls impostaPassword, so the mark set by nuovo() is still there and the
    // answer is the mismatch message, not the missing password one.
    for (const Caso& c : {Caso{"nuovo", "abc", "abd", utenti::MessaggioPasswordErrata},
                          Caso{"nuovo", "abc", "", utenti::MessaggioPasswordErrata},
                          Caso{"", "abc", "abc", utenti::MessaggioNomeMancante},
                          Caso{"  ", "abc", "abc", utenti::MessaggioNomeMancante},
                          Caso{"nuovo", "", "", utenti::MessaggioPasswordErrata}}) {
        DatiUtente d;
        utenti::nuovo(db(), d);
        d.utente.setValue(0, "nome_utente", c.nome);
        // A new user keeps the mismatch mark until something is typed.
        if (*c.password || *c.ripeti) utenti::impostaPassword(d, c.password, c.ripeti);
        try {
            // Reaching the line after the save means that the check let the data through, so the
            // failure is added without leaving the loop and the other cases still run.
            utenti::salvataggio(d).salva(db());
            ADD_FAILURE() << "salvato: " << c.nome;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.messaggio) << c.nome << "/" << c.password << "/" << c.ripeti;
        }
    }
    // Both fields typed alike but empty: no password for a new user.
    DatiUtente d;
    utenti::nuovo(db(), d);
    d.utente.setValue(0, "nome_utente", "nuovo");
    utenti::impostaPassword(d, "", "");
    // The inner catch checks the message and throws again, so that EXPECT_THROW still sees the
    // exception. Without the rethrow the check would fail, and without the outer macro a save that
    // went through would pass unnoticed.
    EXPECT_THROW(
        {
            try {
                utenti::salvataggio(d).salva(db());
            } catch (const EKvaValidation& e) {
                EXPECT_EQ(e.messaggio(), utenti::MessaggioPasswordMancante);
                throw;
            }
        },
        EKvaValidation);
    // Covers the loop above as well: none of the refused saves may have left a row, nor a role for
    // the name they used.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM utenti_software"), 0);
    EXPECT_FALSE(esisteRuolo("nuovo"));
}

// An administrator of the program, not of the cluster: the row may be
// written, the role may not, and the save leaves nothing.
TEST_F(UtentiTest, SenzaDirittoDiCreareRuoliIlServerRifiutaENullaVieneScritto) {
    const QString amministratore = creaUtente("amministratore", "Pw-amministratore", true);
    auto conn = connessioneDi(amministratore, "Pw-amministratore");
    // The test means something only if this login really lacks the right to create roles, so it
    // stops here otherwise.
    ASSERT_FALSE(conn->scalar<bool>("SELECT rolcreaterole FROM pg_roles WHERE rolname = current_user"));
    const QString nome = nomeRuolo("rifiutato");
    DatiUtente d = nuovo(nome, "Pw-rifiutato");
    ASSERT_TRUE(utenti::aggiungiGruppo(d, 1, "Vendite"));
    try {
        // The save goes through the administrator's own connection, while the checks below read
        // through db(), which sees only what was committed.
        utenti::salvataggio(d).salva(*conn);
        FAIL() << "salvato senza CREATEROLE";
    } catch (const EDatabaseError& e) {
        // 42501 is PostgreSQL's code for insufficient privilege: the refusal comes from the server
        // and not from a check in the program, which would raise EKvaValidation.
        EXPECT_EQ(e.sqlState(), "42501") << e.messaggio().toStdString();
        EXPECT_TRUE(e.messaggio().contains("create role")) << e.messaggio().toStdString();
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM utenti_software WHERE nome_utente = :n", {{"n", nome}}), 0);
    EXPECT_TRUE(gruppi(nome).isEmpty());
    EXPECT_FALSE(esisteRuolo(nome));
    // The rows stay as they were for another try, the password as typed.
    EXPECT_EQ(d.utente.stato(0), RowSet::Stato::Inserita);
    // The verifier must not remain in the row after the failed save, or the in-memory data would
    // look as if the password had been stored.
    EXPECT_TRUE(d.utente.value(0, "password").isNull());
    EXPECT_EQ(d.password, "Pw-rifiutato");
}

TEST_F(UtentiTest, RuoloGiaNelClusterRifiutato) {
    const QString nome = nomeRuolo("esistente");
    // Makes a role with the wanted name but no user row, so the name is free in the table and
    // taken in the cluster.
    db().exec(amministrazione::istruzioneRuolo(db(), amministrazione::IstruzioneRuolo::Gruppo, nome));
    DatiUtente d = nuovo(nome, "Pw-esistente");
    try {
        utenti::salvataggio(d).salva(db());
        FAIL() << "salvato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), utenti::MessaggioRuoloEsistente);
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM utenti_software"), 0);
    // The role that was there before must not have gained the right to log in from the refused
    // save.
    EXPECT_FALSE(puoEntrare(nome));
}

TEST_F(UtentiTest, RinominaPortaConSeRuoloEGruppi) {
    const QString vecchio = creaUtente("vecchio", "Pw-vecchio");
    db().exec("INSERT INTO utenti_x_gruppi_utenti VALUES (1, :n), (2, :n)", {{"n", vecchio}});
    // A SCRAM verifier does not depend on the role name, so the same one must still be valid after
    // the rename. An MD5 password would be lost, since there the name is the salt.
    const QString verificatore = password(vecchio);
    const QString nuovoNome = nomeRuolo("nuovo");

    DatiUtente d;
    utenti::carica(db(), d, vecchio);
    EXPECT_FALSE(d.passwordErrata);
    d.utente.setValue(0, "nome_utente", nuovoNome);
    d.gruppi.deleteRow(0);   // group 1
    // The memberships go from 1 and 2 to 2 alone after the deletion; adding 2 again is refused as
    // a duplicate, and adding 3 gives the 2 and 3 expected below.
    ASSERT_FALSE(utenti::aggiungiGruppo(d, 2, "Magazzino"));
    ASSERT_TRUE(utenti::aggiungiGruppo(d, 3, "Produzione"));
    EXPECT_EQ(utenti::salvataggio(d).salva(db()).toString(), nuovoNome);

    EXPECT_FALSE(esisteRuolo(vecchio));
    EXPECT_TRUE(entra(nuovoNome, "Pw-vecchio"));
    EXPECT_EQ(password(nuovoNome), verificatore);
    EXPECT_EQ(gruppi(nuovoNome), (QStringList{"2", "3"}));
    EXPECT_TRUE(gruppi(vecchio).isEmpty());
    // The saved name has to follow the rename, because the next save needs it to find the row and
    // the role under the new name.
    EXPECT_EQ(d.nomeSalvato(), nuovoNome);
    // The membership rows in memory must carry the new name too, including group 2, which was
    // loaded under the old one.
    for (int i = 0; i < d.gruppi.rowCount(); ++i) EXPECT_EQ(d.gruppi.at(i, "nome_utente").asString(), nuovoNome);
}

// A row of a user made before users had roles gets one with its first password.
TEST_F(UtentiTest, UtenteSenzaRuoloLoRiceveConLaPassword) {
    const QString nome = nomeRuolo("senzaruolo");
    db().exec("INSERT INTO utenti_software (nome_utente, nome_completo) VALUES (:n, 'Vecchio')", {{"n", nome}});
    DatiUtente d;
    utenti::carica(db(), d, nome);
    d.utente.setValue(0, "nome_completo", "Cambiato");
    // A save that changes other data but brings no password must succeed without creating a role,
    // as there is no verifier to give it.
    utenti::salvataggio(d).salva(db());
    EXPECT_FALSE(esisteRuolo(nome));
    // The same DatiUtente is used again without reloading, so this also shows that the data stay
    // usable after a save.
    utenti::impostaPassword(d, "Pw-senzaruolo", "Pw-senzaruolo");
    utenti::salvataggio(d).salva(db());
    EXPECT_TRUE(entra(nome, "Pw-senzaruolo"));
}

TEST_F(UtentiTest, ValiditaInfinitaOTogliendoLaScadenzaDiventaNulla) {
    // One date is PostgreSQL's 'infinity', the other a plain date: the first must load as no
    // expiry with a null value, the second as an expiry with its date.
    db().execScript(
        "INSERT INTO utenti_software (nome_utente, validita) VALUES ('infinito', 'infinity'), ('datato', "
        "'2030-01-31');");
    for (const char* nome : {"infinito", "datato"}) {
        DatiUtente d;
        utenti::carica(db(), d, nome);
        EXPECT_EQ(d.conScadenza, QString(nome) == "datato") << nome;
        EXPECT_EQ(d.utente.value(0, "validita").isNull(), QString(nome) == "infinito") << nome;
        utenti::impostaScadenza(d, false);
        // 'infinity' reads as no date: another change has the row written.
        if (!d.utente.hasPendingUpdates()) d.utente.setValue(0, "nome_completo", "Senza scadenza");
        utenti::salvataggio(d).salva(db());
        // Both rows end with null: the plain date because the expiry was removed, and 'infinity'
        // because the null it was read as is written along with the other change.
        EXPECT_TRUE(db().scalarValue("SELECT validita FROM utenti_software WHERE nome_utente = :n", {{"n", nome}})
                        .isNull())
            << nome;
    }
}

TEST_F(UtentiTest, EliminareTogliePoiIlLoginMaNonAlSuperutente) {
    const QString nome = creaUtente("eliminato", "Pw-eliminato");
    db().exec("INSERT INTO utenti_x_gruppi_utenti VALUES (1, :n)", {{"n", nome}});
    // Deleting removes the user row and the memberships but keeps the role, which loses its right
    // to log in. The checks tell the two apart: the role exists, yet it cannot enter.
    utenti::elimina(db(), nome);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM utenti_software WHERE nome_utente = :n", {{"n", nome}}), 0);
    EXPECT_TRUE(gruppi(nome).isEmpty());
    EXPECT_TRUE(esisteRuolo(nome));
    EXPECT_FALSE(puoEntrare(nome));
    EXPECT_FALSE(entra(nome, "Pw-eliminato"));

    // This is the role the test connection itself logged in with. If deleting its user row also
    // took away its login, later connections under that name would be refused.
    const QString superutente = db().scalar<QString>("SELECT session_user");
    db().exec("INSERT INTO utenti_software (nome_utente) VALUES (:n)", {{"n", superutente}});
    utenti::elimina(db(), superutente);
    EXPECT_TRUE(puoEntrare(superutente));
}

// ---- the window -------------------------------------------------------------------------------

class FinestraUtentiTest : public UtentiTest {
protected:
    // The window classes must be registered before the registry can open one by name. The cast
    // gives null for a window of another type, and the fatal assertion then keeps the test body
    // from running. The record is cleared last so that a message shown while opening is not
    // counted.
    void SetUp() override {
        UtentiTest::SetUp();
        registraFinestreRisorse();
        f = qobject_cast<TFormUtenti*>(registroFinestre().apri("TFormUtenti", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    // The window goes before the base tear-down, while the things it was built on still exist. If
    // a test has already destroyed it, the QPointer is null and the delete does nothing.
    void TearDown() override {
        delete f.data();
        UtentiTest::TearDown();
    }
    // Finds the action by its object name. A name that does not exist gives null, and the callers
    // trigger the result without checking it.
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }
    // Sends key presses instead of setting the text, so the field reacts as it does to a person
    // typing. It clears first because the keys would otherwise be added to what is there.
    void scrivi(QLineEdit* e, const QString& testo) {
        e->clear();
        QTest::keyClicks(e, testo);
    }
    // The assertion leaves this helper but not the calling test, which goes on. The text of the
    // first message is printed to show what went wrong.
    void nessunMessaggio() {
        ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    }
    // Clears the record before the save, so that exactly one message can be its own, and after it,
    // so that a following nessunMessaggio() starts from nothing.
    void salvaConErrore(const QString& messaggio) {
        risposte().azzera();
        azione("actSalva")->trigger();
        ASSERT_EQ(risposte().richieste().size(), 1);
        EXPECT_EQ(risposte().richieste()[0].testo, messaggio);
        risposte().azzera();
    }
    // A row of the groups' registry dropped on the memberships, as a drag would.
    bool trascinaGruppo(int id) {
        // Finds the row by id in the registry, focuses it, and hands the selection's payload to
        // the memberships grid. The result is that of the drop, which is also true for a group the
        // user already has.
        TFrameRegistroSpalla* r = f->frameRegistroGruppi;
        r->FocalizzaRiga(registroSpalla::trova(r->GetQueryRegistro(), "id_gruppo_utenti", id));
        return f->gridGruppi->rilascia(r->gridRegistro->payloadSelezione());
    }
    // PGHOST holds the socket folder, and this gives its parent: /tmp/prova/socket becomes
    // /tmp/prova. A trailing slash would give the socket folder itself.
    QString cartellaServer() const { return QFileInfo(QString::fromLocal8Bit(qgetenv("PGHOST"))).dir().path(); }

    QPointer<TFormUtenti> f;
};

// The typed password leaves the program only as a salted verifier: the role
// takes it, the row keeps it, and neither the server's log nor the SQL trace
// nor what libpq sends carries the typed text.
TEST_F(FinestraUtentiTest, DAmicoEntraConLaSuaPasswordCheNonArrivaMaiAlServer) {
    const QString nome = nomeRuolo("d'amico");
    // The first eight characters of the name are d'amico_, so mid(8) takes the generated part. The
    // typed text changes with the role name, which makes a match in a log or trace unmistakable.
    const QString typed = "Pw-" + nome.mid(8) + "-Segreta!";
    // Changing log_statement needs a superuser, so the test checks this first. With 'all' the
    // server logs the statement text, which is what the search at the end relies on.
    ASSERT_TRUE(db().scalar<bool>("SELECT rolsuper FROM pg_roles WHERE rolname = session_user"));
    db().exec("SET log_statement = 'all'");
    const QString trace = QDir(cartellaTemporanea()).filePath("sql.trc");
    db().setTrace(trace, true);
    const QString protocollo = QDir(cartellaTemporanea()).filePath("libpq.trc");
    FILE* fp = fopen(protocollo.toLocal8Bit().constData(), "w");
    ASSERT_TRUE(fp);
    // From here libpq writes what passes on this connection to the file, which must stay open
    // until PQuntrace.
    PQtrace(db().handle(), fp);

    azione("actNuovo")->trigger();
    EXPECT_EQ(f->windowTitle(), "Nuovo Utente");
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    scrivi(f->editNomeUtente, nome);
    scrivi(f->editNomeCompleto, "Giovanni D'Amico");
    scrivi(f->editPassword, typed);
    scrivi(f->editRipetiPassword, typed);
    EXPECT_EQ(f->labelStatoPassword->text(), "Password Ok");
    // The address is typed with its mailto: prefix, and the row read back below must hold it
    // without.
    scrivi(f->editEmail, "mailto:g.damico@esempio.it");
    ASSERT_TRUE(trascinaGruppo(2));
    azione("actSalva")->trigger();
    // Tracing stops before the file is closed, since libpq would otherwise write to a closed
    // stream. Closing also flushes the buffer, so the file is complete when it is read below.
    PQuntrace(db().handle());
    fclose(fp);
    db().setTrace(QString(), false);
    db().exec("RESET log_statement");
    nessunMessaggio();

    EXPECT_EQ(f->windowTitle(), "Utente: " + nome);
    EXPECT_TRUE(f->editPassword->text().isEmpty());
    EXPECT_TRUE(entra(nome, typed));
    EXPECT_FALSE(entra(nome, typed + "x"));
    EXPECT_FALSE(entra(nome, QString())) << "nessun'altra password (PGPASSWORD)";
    {
        // A member of the program's group: it reads its own row at login.
        auto c = connessioneDi(nome, typed);
        EXPECT_EQ(c->scalar<QString>("SELECT nome_completo FROM utenti_software WHERE nome_utente = current_user"),
                  "Giovanni D'Amico");
    }
    const RowSet riga = db().query("SELECT * FROM utenti_software WHERE nome_utente = :n", {{"n", nome}});
    ASSERT_EQ(riga.rowCount(), 1);
    EXPECT_TRUE(riga.at(0, "password").asString().startsWith("SCRAM-SHA-256$"));
    EXPECT_EQ(riga.at(0, "e_mail").asString(), "g.damico@esempio.it");
    EXPECT_TRUE(riga.at(0, "login_kanvatra_abilitato").asBoolean());
    EXPECT_FALSE(riga.at(0, "proprieta_amministrazione").asBoolean());
    // Goes through the columns of the row instead of naming them, so a column added to the table
    // later is searched as well.
    for (int c = 0; c < riga.columnCount(); ++c)
        EXPECT_FALSE(riga.at(0, riga.columnName(c)).asString().contains(typed));
    EXPECT_EQ(gruppi(nome), QStringList{"2"});

    auto leggi = [](const QString& percorso) {
        QFile file(percorso);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << percorso.toStdString();
        return QString::fromUtf8(file.readAll());
    };
    const QString tracciaSql = leggi(trace);
    // An unreadable or empty file would pass the negative checks without proving anything. Finding
    // CREATE ROLE first shows that the trace really covers the save.
    EXPECT_TRUE(tracciaSql.contains("CREATE ROLE")) << tracciaSql.toStdString();
    // The SQL trace must hide even the verifier. The protocol file and the server's log are
    // searched for the typed text alone, because the verifier has to reach the server.
    EXPECT_FALSE(tracciaSql.contains("SCRAM-SHA-256$")) << tracciaSql.toStdString();
    EXPECT_FALSE(tracciaSql.contains(typed));
    const QString inviato = leggi(protocollo);
    EXPECT_TRUE(inviato.contains("CREATE ROLE"));
    EXPECT_FALSE(inviato.contains(typed));
    // The test script's cluster writes its log beside its socket folder.
    const QString logServer = QDir(cartellaServer()).filePath("postgres.log");
    ASSERT_TRUE(QFile::exists(logServer)) << logServer.toStdString();
    const QString log = leggi(logServer);
    EXPECT_TRUE(log.contains("CREATE ROLE \"" + QString(nome).replace("\"", "\"\"") + "\" LOGIN PASSWORD"));
    EXPECT_FALSE(log.contains(typed));

    // Empty password fields keep role and stored verifier.
    const QString verificatore = password(nome);
    scrivi(f->editNomeCompleto, "Giovanni D'Amico Jr");
    azione("actSalva")->trigger();
    nessunMessaggio();
    // Equality is enough to show that no new verifier was made, since a fresh one would have
    // another salt even for the same password.
    EXPECT_EQ(password(nome), verificatore);
    EXPECT_TRUE(entra(nome, typed));
}

TEST_F(FinestraUtentiTest, RipetizioneSbagliataDiUnCarattere) {
    const QString nome = creaUtente("ripeti", "Pw-vecchia");
    // The user was created after the window opened, so the registry has to be reloaded before it
    // can be positioned on the row.
    f->frameRegistroUtenti->RicaricaEPosiziona("nome_utente", nome);
    ASSERT_EQ(f->editNomeUtente->text(), nome);
    // For an existing user two empty fields count as matching, because they mean that the password
    // stays as it is.
    EXPECT_EQ(f->labelStatoPassword->text(), "Password Ok");
    scrivi(f->editPassword, "Pw-nuova1");
    scrivi(f->editRipetiPassword, "Pw-nuova2");
    EXPECT_EQ(f->labelStatoPassword->text(), "Password Errata");
    EXPECT_TRUE(f->labelStatoPassword->styleSheet().contains("red"));
    salvaConErrore("Password errata");
    // After the refusal the edits are still pending in the window and the old password still opens
    // the role, so the person can correct the repeat and save again.
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_TRUE(entra(nome, "Pw-vecchia"));

    // A password changed after its repeat is a mismatch too.
    scrivi(f->editRipetiPassword, "Pw-nuova1");
    EXPECT_EQ(f->labelStatoPassword->text(), "Password Ok");
    EXPECT_TRUE(f->labelStatoPassword->styleSheet().contains("green"));
    // Only the first field changes here: Pw-nuova11 against the repeat Pw-nuova1 must turn the
    // label back to wrong, so the comparison has to run on edits of either field.
    scrivi(f->editPassword, "Pw-nuova11");
    EXPECT_EQ(f->labelStatoPassword->text(), "Password Errata");
    scrivi(f->editPassword, "Pw-nuova1");
    risposte().azzera();
    azione("actSalva")->trigger();
    nessunMessaggio();
    EXPECT_TRUE(entra(nome, "Pw-nuova1"));
    EXPECT_FALSE(entra(nome, "Pw-vecchia"));
}

TEST_F(FinestraUtentiTest, ScadenzaRisorsaUmanaEGruppi) {
    const QString nome = creaUtente("scadenza", "Pw-scadenza");
    db().exec("UPDATE utenti_software SET validita = 'infinity' WHERE nome_utente = :n", {{"n", nome}});
    db().exec("INSERT INTO utenti_x_gruppi_utenti VALUES (1, :n), (3, :n)", {{"n", nome}});
    f->frameRegistroUtenti->RicaricaEPosiziona("nome_utente", nome);
    // 'infinity' is shown as no expiry: the box is unticked and the date field is disabled and
    // empty.
    EXPECT_FALSE(f->cbScadenza->isChecked());
    EXPECT_FALSE(f->editValidita->isEnabled());
    EXPECT_TRUE(f->editValidita->vuota());
    // Only people in service can be chosen.
    EXPECT_GE(f->cbRisorsaUmana->findText("Rossi Mario"), 0);
    // findText gives -1 when the text is not in the list, so a negative result means that the
    // operator out of service is not offered.
    EXPECT_LT(f->cbRisorsaUmana->findText("Verdi Anna"), 0);
    f->cbRisorsaUmana->setCurrentIndex(f->cbRisorsaUmana->findText("Rossi Mario"));

    f->cbScadenza->click();
    EXPECT_TRUE(f->editValidita->isEnabled());
    // Selecting the old content lets the digits replace it. They are read as day, month and year:
    // 31122031 is stored as 2031-12-31.
    f->editValidita->lineEdit()->selectAll();
    QTest::keyClicks(f->editValidita->lineEdit(), "31122031");
    // An existing membership dropped again adds nothing.
    EXPECT_TRUE(trascinaGruppo(1));
    EXPECT_EQ(f->Dati().gruppi.rowCount(), 2);
    // Removing one membership removes only that one.
    f->gridGruppi->impostaRigaCorrente(0);
    // The answer must be waiting before the action runs, because the deletion asks for
    // confirmation. The record is cleared afterwards so that this question does not count as a
    // message of the save.
    risposte().push(Dlg::Si);
    f->navBarGruppi->nbiElimina->trigger();
    risposte().azzera();
    azione("actSalva")->trigger();
    nessunMessaggio();
    EXPECT_EQ(db().scalar<QString>("SELECT validita::text FROM utenti_software WHERE nome_utente = :n", {{"n", nome}}),
              "2031-12-31");
    EXPECT_EQ(db().scalar<int>("SELECT id_operatore FROM utenti_software WHERE nome_utente = :n", {{"n", nome}}), 101);
    // Row 0 was group 1, so of groups 1 and 3 only 3 is left.
    EXPECT_EQ(gruppi(nome), QStringList{"3"});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM utenti_x_gruppi_utenti WHERE id_gruppo_utenti = 1"), 0);

    f->cbScadenza->click();
    EXPECT_FALSE(f->editValidita->isVisible());
    EXPECT_TRUE(f->DatiModificati());
    azione("actSalva")->trigger();
    nessunMessaggio();
    // Unticking the box after a date was stored must write null, not leave the old date behind the
    // hidden field.
    EXPECT_TRUE(
        db().scalarValue("SELECT validita FROM utenti_software WHERE nome_utente = :n", {{"n", nome}}).isNull());
}

TEST_F(FinestraUtentiTest, EliminareUnUtente) {
    const QString nome = creaUtente("via", "Pw-via");
    f->frameRegistroUtenti->RicaricaEPosiziona("nome_utente", nome);
    risposte().push(Dlg::Si);
    azione("actElimina")->trigger();
    // One request in all: the confirmation. An error raised by the deletion would appear as a
    // second one.
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoConferma);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM utenti_software WHERE nome_utente = :n", {{"n", nome}}), 0);
    EXPECT_FALSE(puoEntrare(nome));
    EXPECT_EQ(f->Stato(), fgIniziale);
}

}  // namespace
