/*
 * Tests the sales agent master data at two levels: the rules that load, fill and save a DatiAgente
 * with no window, then the same data edited through TFormGestioneAgenti as the window registry
 * opens it. Tests usually prepare rows by SQL, change the data in memory or type into the fields,
 * save, and read the tables back to compare. Dialogs are answered from a shared queue, risposte(),
 * which also records what was asked, so a reply has to be pushed before the action that asks. A
 * second connection plays the other station in the tests on concurrent changes.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/Portachiavi.h"
#include "core/forms/TFormPrincipale.h"
#include "core/TMDKanvatraUpdate.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "core/grid/KvaGriglia.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/TFormGestioneAgenti.h"
#include "masterdata/agenti.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
using gestione::ChiaveProvvisoria;

namespace {

// Fixture with areas, categories, commission bands and customers but no agent: a test that needs
// one inserts it with agente(), and the first code given to a new agent is then 1.
class AgentiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The two provvigioni rows are the default bands copied to a new agent, hence the rowCount
        // of 2 expected in the tests. The customers start with no agent, so a link found later was
        // made by the test itself.
        db().execScript(
            "INSERT INTO aree_geografiche VALUES ('001272', 'Torino', 'TO', 'Piemonte'),"
            "  ('015146', 'Milano', 'MI', 'Lombardia'), ('058091', 'Roma', 'RM', 'Lazio');"
            "INSERT INTO categorie_commerciali VALUES ('GDO', 'Grande distribuzione'), ('DET', 'Dettaglio');"
            "INSERT INTO provvigioni VALUES (10, 5), (20, 3);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES"
            "  ('C1', 'Alfa Srl', true), ('C2', 'Beta Spa', true), ('c3', 'Gamma', true);");
    }
    void TearDown() override {
        // The registry is reached through a global function and not held by the fixture, so
        // windows registered by one test would still be there for the next if they were not
        // cleared.
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Fills just three columns. The password and the contact fields stay null, which later tests
    // rely on when they type into empty fields or check that no password was stored.
    void agente(const QString& codice, const QString& nome, const QString& cognome) {
        db().exec("INSERT INTO agenti (codice_agente, nome_agente, cognome_agente) VALUES (:c, :n, :k)",
                  {{"c", codice}, {"n", nome}, {"k", cognome}});
    }
    // Hashes in the database, so the expected value comes from the server's own md5() and not from
    // a second implementation in the test.
    QString md5(const QString& testo) { return db().scalar<QString>("SELECT md5(:t)", {{"t", testo}}); }

};

// ---- the rules ------------------------------------------------------------------------

TEST_F(AgentiTest, NuovoAgenteConCodiceFasceAreeEClientiInUnaSolaUnitaDiLavoro) {
    // A new agent lives under the provisional key until salva() obtains the real code, returns it
    // and writes it into the agent row and the detail rows.
    DatiAgente d;
    agenti::nuovo(db(), d);
    ASSERT_EQ(d.provvigioni.rowCount(), 2);   // the default bands
    // The password is set in clear here. The hash is made during the save, which is why the table
    // is compared with md5("segreta") below.
    d.agente.setValue(0, "nome_agente", "Mario");
    d.agente.setValue(0, "password_agente", "segreta");
    ASSERT_TRUE(agenti::aggiungiArea(d, "001272", "Torino", "TO", "Piemonte"));
    // The new agent had no areas, so the one just added is row 0.
    d.aree.setValue(0, "codice_categoria_commerciale", "GDO");
    ASSERT_TRUE(agenti::aggiungiCliente(d, "C2", "Beta Spa"));

    // One salva() writes four tables: the agent, its bands, its areas and the codice_agente column
    // of the chosen customer.
    auto s = agenti::salvataggio(d);
    EXPECT_EQ(s.salva(db()).toString(), "1");
    EXPECT_EQ(db().scalar<QString>("SELECT nome_agente FROM agenti WHERE codice_agente = '1'"), "Mario");
    EXPECT_EQ(db().scalar<QString>("SELECT password_agente FROM agenti WHERE codice_agente = '1'"), md5("segreta"));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM provvigioni_x_agenti WHERE codice_agente = '1'"), 2);
    EXPECT_EQ(db().scalar<QString>("SELECT codice_categoria_commerciale FROM agenti_x_aree_geografiche"
                                   " WHERE codice_agente = '1' AND codice_istat_comune = '001272'"),
              "GDO");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_agente FROM clienti_fornitori WHERE codice_soggetto = 'C2'"), "1");
    // The rows in memory must carry the real code too, in the agent and in the details, or a later
    // save of the same data would still refer to the provisional key.
    EXPECT_EQ(d.codice(), "1");
    EXPECT_EQ(d.aree.at(0, "codice_agente").asString(), "1");
    EXPECT_EQ(d.provvigioni.at(1, "codice_agente").asString(), "1");

    // The counter never gives the same code twice.
    DatiAgente d2;
    agenti::nuovo(db(), d2);
    EXPECT_EQ(agenti::salvataggio(d2).salva(db()).toString(), "2");
}

// A detail refused by the database has to undo the whole save, including the agent row and the two
// default bands, and leave the data in memory as they were before the attempt.
TEST_F(AgentiTest, DettaglioRifiutatoNonLasciaNessunAgente) {
    DatiAgente d;
    agenti::nuovo(db(), d);
    d.agente.setValue(0, "password_agente", "segreta");
    // Adding the area checks nothing against the table of municipalities, so the unknown code gets
    // as far as the save and is refused there.
    agenti::aggiungiArea(d, "999999", "Nessuno", "XX", "Nessuna");   // not a municipality
    auto s = agenti::salvataggio(d);
    EXPECT_THROW(s.salva(db()), EDatabaseError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM agenti"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM provvigioni_x_agenti"), 0);
    // The memory side is rolled back as well: the key is provisional again and the password is in
    // clear. Had the digest stayed in the row, the next save would store the md5 of an md5.
    EXPECT_EQ(d.codice(), ChiaveProvvisoria);
    EXPECT_EQ(d.agente.at(0, "password_agente").asString(), "segreta");

    // Put right, the same data save, and the password is hashed once.
    d.aree.deleteRow(0);
    // The code is still 1, so the refused save used up no number.
    EXPECT_EQ(s.salva(db()).toString(), "1");
    EXPECT_EQ(db().scalar<QString>("SELECT password_agente FROM agenti"), md5("segreta"));
}

// Checks that a loaded digest is not taken for a new password, and that a save refused for
// differing passwords leaves the stored one alone.
TEST_F(AgentiTest, PasswordIntoccataRestaUgualeErrataNonScriveNiente) {
    agente("7", "Mario", "Rossi");
    // Stored by SQL already hashed, so carica() reads a digest into password_agente. Hashing it
    // again on save would change the column and show up below.
    db().exec("UPDATE agenti SET password_agente = md5('vecchia')");
    DatiAgente d;
    agenti::carica(db(), d, "7");
    d.agente.setValue(0, "nome_agente", "Marco");
    // The save object is built once and looks at d each time salva() runs: the second call finds
    // nothing new to write, and the later one sees the changes made to d in between.
    auto s = agenti::salvataggio(d);
    s.salva(db());
    s.salva(db());
    EXPECT_EQ(db().scalar<QString>("SELECT password_agente FROM agenti"), md5("vecchia"));

    d.agente.setValue(0, "password_agente", "nuova");
    // With this flag raised salva() refuses before writing, even though the password column has a
    // pending change.
    d.passwordErrata = true;
    try {
        s.salva(db());
        // Reached when salva() does not throw. FAIL() also leaves the test body, so the check
        // after the try block runs only after the expected refusal.
        FAIL() << "salvato con le password diverse";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Password errata");
    }
    EXPECT_EQ(db().scalar<QString>("SELECT password_agente FROM agenti"), md5("vecchia"));
}

TEST_F(AgentiTest, TogliereTuttiIClientiLiSgancia) {
    agente("7", "Mario", "Rossi");
    // The link between agent and customer is a column of clienti_fornitori, not a separate table,
    // so removing a customer from the agent has to clear that column.
    db().exec("UPDATE clienti_fornitori SET codice_agente = '7' WHERE codice_soggetto IN ('C1', 'C2')");
    DatiAgente d;
    agenti::carica(db(), d, "7");
    ASSERT_EQ(d.clienti.rowCount(), 2);
    while (d.clienti.rowCount() > 0) d.clienti.deleteRow(0);
    agenti::salvataggio(d).salva(db());
    // C1 and C2 were the only linked customers, so a count of 0 over the whole table means both
    // links are gone.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM clienti_fornitori WHERE codice_agente IS NOT NULL"), 0);
}

TEST_F(AgentiTest, ClienteGiaPresenteSenzaRiguardoAlleMaiuscole) {
    DatiAgente d;
    agenti::nuovo(db(), d);
    EXPECT_TRUE(agenti::aggiungiCliente(d, "c3", "Gamma"));
    // C3 and c3 count as the same customer. The call returns false and leaves the rows as they
    // were, as aggiungiArea() does below for a municipality entered twice.
    EXPECT_FALSE(agenti::aggiungiCliente(d, "C3", "Gamma"));
    EXPECT_TRUE(agenti::aggiungiArea(d, "001272", "Torino", "TO", "Piemonte"));
    EXPECT_FALSE(agenti::aggiungiArea(d, "001272", "Torino", "TO", "Piemonte"));
    // The prefix is taken off when present and an address without it comes back unchanged, so
    // applying the function twice does no harm.
    EXPECT_EQ(agenti::senzaMailto("mailto:a@b.it"), "a@b.it");
    EXPECT_EQ(agenti::senzaMailto("a@b.it"), "a@b.it");
}

// ---- the window --------------------------------------------------------------------------

class FinestraAgentiTest : public AgentiTest {
protected:
    // The two agents go in before the window opens, because opening it loads the first agent, code
    // 5. The class has to be registered before apri() can find it by name.
    void SetUp() override {
        AgentiTest::SetUp();
        agente("5", "Mario", "Rossi");
        agente("6", "Anna", "Verdi");
        registraFinestreAnagrafiche();
        f = qobject_cast<TFormGestioneAgenti*>(registroFinestre().apri("TFormGestioneAgenti", nullptr));
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
        // tests can use f without checking it again.
        ASSERT_TRUE(f);
    }
    void TearDown() override {
        // The window goes first, while the registry and the database it works with are still
        // there. If it was never opened the pointer is null and delete does nothing.
        delete f.data();
        AgentiTest::TearDown();
    }
    // Looks the action up by object name, so a renamed action gives a null pointer at run time and
    // not a compile error.
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }

    // A QPointer turns null by itself if the window is destroyed during a test, which keeps the
    // delete in TearDown from running twice on the same object.
    QPointer<TFormGestioneAgenti> f;
};

TEST_F(FinestraAgentiTest, ApertaDalRegistroMostraIlPrimoAgente) {
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "Agente: Mario Rossi");
    EXPECT_EQ(f->editCodiceAgente->text(), "5");
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_EQ(f->editPassword->echoMode(), QLineEdit::Password);
}

TEST_F(FinestraAgentiTest, DigitareMarcaUnaVoltaAnnullaRipristina) {
    // Two keystrokes must add one asterisk. The name in the title stays the loaded one while the
    // user types.
    QTest::keyClicks(f->editNomeAgente, "no");
    EXPECT_EQ(f->windowTitle(), "Agente: Mario Rossi *");
    EXPECT_TRUE(azione("actSalva")->isEnabled());
    EXPECT_EQ(f->Stato(), fgInEdit);
    // Cancelling takes back the text, the title, the state and the enabled save action together.
    azione("actAnnulla")->trigger();
    EXPECT_EQ(f->windowTitle(), "Agente: Mario Rossi");
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_EQ(f->editNomeAgente->text(), "Mario");
    EXPECT_FALSE(azione("actSalva")->isEnabled());
}

TEST_F(FinestraAgentiTest, NuovoConModificheAnnullaLasciaTutto) {
    QTest::keyClicks(f->editCognomeAgente, "ni");
    // The reply is queued first because the question is asked inside trigger(). Annulla means
    // neither save nor discard: the new agent is not started and the edit stays pending on agent
    // 5.
    risposte().push(Dlg::Annulla);
    ASSERT_TRUE(azione("actNuovo")->isEnabled());
    azione("actNuovo")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().testo, "Salvare i dati Modificati per \rAgente: Mario Rossi?");
    EXPECT_EQ(f->windowTitle(), "Agente: Mario Rossi *");
    EXPECT_EQ(f->editCognomeAgente->text(), "Rossini");
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_EQ(f->Dati().codice(), "5");
    // The window shows Rossini while the table still holds Rossi, so nothing was saved on the way.
    EXPECT_EQ(db().scalar<QString>("SELECT cognome_agente FROM agenti WHERE codice_agente = '5'"), "Rossi");
}

TEST_F(FinestraAgentiTest, NuovoAgenteSalvatoDallaFinestra) {
    // With no pending change there is no question to answer, and the window goes straight to the
    // insert state.
    azione("actNuovo")->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->editCodiceAgente->text(), "");   // the placeholder key is not shown
    EXPECT_EQ(f->Dati().provvigioni.rowCount(), 2);
    QTest::keyClicks(f->editNomeAgente, "Luca");
    QTest::keyClicks(f->editCognomeAgente, "Bianchi");
    QTest::keyClicks(f->editPassword, "pw1");
    // The label is worked out again as the user types: "pw" against "pw1" gives the error text,
    // and the final "1" makes the two equal.
    QTest::keyClicks(f->editRipetiPassword, "pw");
    EXPECT_EQ(f->labelStatoPassword->text(), "Password Errata");
    QTest::keyClicks(f->editRipetiPassword, "1");
    EXPECT_EQ(f->labelStatoPassword->text(), "Password Ok");

    // Rows dragged in from the registries on the right.
    TFrameRegistroSpalla* aree = f->frameRegistroAreeGeografiche;
    // The row has to be focused before payloadSelezione(), which packs the current selection.
    // rilascia() then stands for the drop and returns whether the grid took it.
    aree->FocalizzaRiga(registroSpalla::trova(aree->GetQueryRegistro(), "comune", "Milano"));
    EXPECT_TRUE(f->gridAree->rilascia(aree->gridRegistro->payloadSelezione()));
    TFrameRegistroSpalla* clienti = f->frameRegistroClienti;
    clienti->FocalizzaRiga(registroSpalla::trova(clienti->GetQueryRegistro(), "codice_soggetto", "C1"));
    EXPECT_TRUE(f->gridClienti->rilascia(clienti->gridRegistro->payloadSelezione()));
    // Each grid takes rows only from its own registry.
    EXPECT_FALSE(f->gridClienti->rilascia(aree->gridRegistro->payloadSelezione()));

    azione("actSalva")->trigger();
    // Messages are recorded in the same list as questions, so an empty list means the save raised
    // neither. On failure the first text is printed.
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    const QString codice = db().scalar<QString>("SELECT codice_agente FROM agenti WHERE cognome_agente = 'Bianchi'");
    // Agents 5 and 6 were inserted by SQL and did not move the counter, so the first agent created
    // through the window gets code 1.
    EXPECT_EQ(codice, "1");
    EXPECT_EQ(db().scalar<QString>("SELECT password_agente FROM agenti WHERE codice_agente = '1'"), md5("pw1"));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM provvigioni_x_agenti WHERE codice_agente = '1'"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM agenti_x_aree_geografiche"
                               " WHERE codice_agente = '1' AND codice_istat_comune = '015146'"),
              1);
    EXPECT_EQ(db().scalar<QString>("SELECT codice_agente FROM clienti_fornitori WHERE codice_soggetto = 'C1'"), "1");
    EXPECT_EQ(f->windowTitle(), "Agente: Luca Bianchi");
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
    TFrameRegistroSpalla* r = f->frameRegistroAgenti;
    // After the save the agents registry has been read again and stands on the new row, although
    // another agent was current before.
    EXPECT_EQ(r->GetQueryRegistro().at(r->RigaCorrente(), "codice_agente").asString(), "1");
    // The digest is never shown: the boxes are empty once the password is stored.
    EXPECT_TRUE(f->editPassword->text().isEmpty());
    EXPECT_TRUE(f->editRipetiPassword->text().isEmpty());
}

// Only the first box is filled, so "abc" is compared with an empty repetition and the save stops
// with its message.
TEST_F(FinestraAgentiTest, PasswordDiverseNonSalvano) {
    f->editPassword->setText("");
    QTest::keyClicks(f->editPassword, "abc");
    azione("actSalva")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().testo, "Password errata");
    EXPECT_TRUE(f->DatiModificati());
    // agente() leaves the password null, so null here shows that neither the text nor its digest
    // was written.
    EXPECT_TRUE(db().scalarValue("SELECT password_agente FROM agenti WHERE codice_agente = '5'").isNull());
}

TEST_F(FinestraAgentiTest, ClienteGiaInseritoAvvisa) {
    db().exec("UPDATE clienti_fornitori SET codice_agente = '5' WHERE codice_soggetto = 'c3'");
    // The link was made by SQL after the window had loaded agent 5, so the agent has to be read
    // again before the customer appears among its rows.
    f->frameRegistroAgenti->RicaricaEPosiziona("codice_agente", "5");
    ASSERT_EQ(f->Dati().clienti.rowCount(), 1);
    TFrameRegistroSpalla* clienti = f->frameRegistroClienti;
    clienti->FocalizzaRiga(registroSpalla::trova(clienti->GetQueryRegistro(), "codice_soggetto", "c3"));
    // The drop returns true even though no row is added: the grid accepts the source, and the
    // duplicate is reported by a message. A payload from the wrong registry returns false instead.
    EXPECT_TRUE(f->gridClienti->rilascia(clienti->gridRegistro->payloadSelezione()));
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().testo, "Cliente già inserito");
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoInformazione);
    EXPECT_EQ(f->Dati().clienti.rowCount(), 1);
    // A refused duplicate must not mark the window as modified, or closing it would ask to save
    // nothing.
    EXPECT_FALSE(f->DatiModificati());
}

TEST_F(FinestraAgentiTest, RicercaNelRegistroAgenti) {
    agente("8", "Rosa", "Marino");
    agente("9", "Rosmarino", "Neri");
    agente("10", "Marisa", "Rossi");
    agente("11", "Ugo", "Marosi");
    TFrameRegistroSpalla* r = f->frameRegistroAgenti;
    // The terms joined by && must both be found in the same field. Surname "Marosi" holds "mar"
    // and "ros" overlapping on the r, and name "Rosmarino" holds both, while "Marisa Rossi" has
    // one term in each field.
    r->edFiltro->setEditText("ros&&mar");
    r->RefreshFiltro();
    QStringList codici;
    for (int i = 0; i < r->GetQueryRegistro().rowCount(); ++i)
        codici << r->GetQueryRegistro().at(i, "codice_agente").asString();
    // The codes are sorted as text so the comparison does not depend on the registry's order; this
    // puts "11" before "9".
    codici.sort();
    // The terms split over name and surname ("Rosa Marino") do not match.
    EXPECT_EQ(codici, (QStringList{"11", "9"}));
}

TEST_F(FinestraAgentiTest, EliminaAgenteEFasce) {
    // The band gives the agent a dependent row, so the deletion has to remove it along with the
    // agent.
    db().exec("INSERT INTO provvigioni_x_agenti VALUES ('5', 10, 2)");
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->actEliminaExecute());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM agenti WHERE codice_agente = '5'"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM provvigioni_x_agenti"), 0);
    EXPECT_EQ(f->Dati().codice(), "6");   // the first agent left is loaded

    // An agent still referenced stays, and nothing is shown.
    db().exec("UPDATE clienti_fornitori SET codice_agente = '6' WHERE codice_soggetto = 'C1'");
    // Agent 6 now has a customer that refers to it and a band. The band is what shows whether a
    // refused deletion is undone completely.
    db().exec("INSERT INTO provvigioni_x_agenti VALUES ('6', 10, 2)");
    // Clears the first question as well, so the count below covers the second deletion alone.
    risposte().azzera();
    risposte().push(Dlg::Si);
    // The result is true here too, although the agent stays: the return value does not tell
    // whether a row was deleted, so the tables are checked.
    EXPECT_TRUE(f->actEliminaExecute());
    EXPECT_EQ(risposte().richieste().size(), 1);   // only the question
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM agenti WHERE codice_agente = '6'"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM provvigioni_x_agenti WHERE codice_agente = '6'"), 1)
        << "nulla eliminato";
}

// The statements that write, as the connection's SQL trace shows them.
class TracciaScritture {
public:
    // Tracing is on for the lifetime of the object, which keeps a reference to the connection: the
    // connection has to outlive it. Create it after the test's own preparation, or those
    // statements are counted too.
    TracciaScritture(Connection& db, const QString& cartella) : db_(db), file_(cartella + "/traccia.sql") {
        db_.setTrace(file_, true);
    }
    ~TracciaScritture() { db_.setTrace(file_, false); }
    // Reads the file while tracing is still on, so it can be called before the object goes out of
    // scope.
    QStringList scritture() const {
        QFile f(file_);
        // A file that cannot be opened gives an empty list, which makes a test expecting one write
        // fail instead of passing unnoticed.
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
        QStringList out;
        // The verb has to come right after the " : " that precedes the statement on a trace line,
        // so a SELECT that mentions an update further on is not counted.
        const QRegularExpression scrittura(QStringLiteral(" : \\s*(INSERT|UPDATE|DELETE)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
        for (const QString& riga : QString::fromUtf8(f.readAll()).split('\n'))
            if (scrittura.match(riga).hasMatch()) out << riga;
        return out;
    }

private:
    Connection& db_;
    QString file_;
};

// Changing one field must not rewrite the details. Two customers and a band are linked and every
// page is opened, so a detail saved without need would appear as an extra write.
TEST_F(FinestraAgentiTest, CambiareSoloLEmailScriveUnSoloUpdate) {
    db().exec("UPDATE clienti_fornitori SET codice_agente = '5' WHERE codice_soggetto IN ('C1', 'C2')");
    db().exec("INSERT INTO provvigioni_x_agenti VALUES ('5', 10, 2)");
    f->frameRegistroAgenti->RicaricaEPosiziona("codice_agente", "5");
    for (int i = 0; i < f->schedeDettagli->count(); ++i) f->schedeDettagli->setCurrentIndex(i);   // every page read
    ASSERT_EQ(f->Dati().clienti.rowCount(), 2);

    // Started after the preparation and the page visits, so the trace holds what the typing and
    // the save send.
    TracciaScritture traccia(db(), cartellaTemporanea());
    QTest::keyClicks(f->editEmail, "mario@esempio.it");
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    const QStringList scritture = traccia.scritture();
    // Exactly one write: no customer is unlinked and linked again, and no band is deleted and
    // reinserted.
    ASSERT_EQ(scritture.size(), 1) << scritture.join("\n").toStdString();
    EXPECT_TRUE(scritture[0].contains("UPDATE agenti")) << scritture[0].toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT email FROM agenti WHERE codice_agente = '5'"), "mario@esempio.it");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM clienti_fornitori WHERE codice_agente = '5'"), 2);
    EXPECT_FALSE(f->DatiModificati());
}

TEST_F(FinestraAgentiTest, ClientiScrittiComeDifferenza) {
    db().exec("UPDATE clienti_fornitori SET codice_agente = '5' WHERE codice_soggetto = 'C1'");
    f->frameRegistroAgenti->RicaricaEPosiziona("codice_agente", "5");
    ASSERT_EQ(f->Dati().clienti.rowCount(), 1);
    // Meanwhile another session gives C2 to this agent and takes C1 for agent 6.
    auto altra = altraConnessione();
    // Done after the window read its single customer, so the window does not know about C2. A save
    // that replaced the whole list would take C2 away from the agent.
    altra->exec("UPDATE clienti_fornitori SET codice_agente = '5' WHERE codice_soggetto = 'C2'");

    // The user adds c3 and removes C1.
    TFrameRegistroSpalla* clienti = f->frameRegistroClienti;
    clienti->FocalizzaRiga(registroSpalla::trova(clienti->GetQueryRegistro(), "codice_soggetto", "c3"));
    ASSERT_TRUE(f->gridClienti->rilascia(clienti->gridRegistro->payloadSelezione()));
    // C1 changes hands while it is still listed in the window, just before the user removes it
    // there.
    altra->exec("UPDATE clienti_fornitori SET codice_agente = '6' WHERE codice_soggetto = 'C1'");
    // Row 0 is C1, the customer loaded with the agent; c3 was dropped after it.
    f->gridClienti->modello()->eliminaRiga(0);
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();

    // Reads the three links from the table: c3 was added, C2 was left alone, and removing C1 must
    // clear the link only if it still points to agent 5. It now points to 6, so it stays.
    auto agenteDi = [&](const char* cliente) {
        return db().scalar<QString>("SELECT codice_agente FROM clienti_fornitori WHERE codice_soggetto = :c", {{"c", cliente}});
    };
    EXPECT_EQ(agenteDi("c3"), "5");
    EXPECT_EQ(agenteDi("C2"), "5") << "il legame dell'altra sessione resta";
    EXPECT_EQ(agenteDi("C1"), "6") << "il cliente passato a un altro agente non si tocca";
}

TEST_F(FinestraAgentiTest, AgenteEliminatoDaAltriNonSiSalva) {
    f->frameRegistroAgenti->RicaricaEPosiziona("codice_agente", "6");
    ASSERT_EQ(f->Dati().codice(), "6");
    // The window is not told of the deletion. It finds out at the save, when the row it wants to
    // update is no longer there.
    altraConnessione()->exec("DELETE FROM agenti WHERE codice_agente = '6'");
    QTest::keyClicks(f->editTelefono, "011 555 1234");
    EXPECT_EQ(f->windowTitle(), "Agente: Anna Verdi *");
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().testo, "Il record è stato modificato o eliminato da un altro utente");
    // After the refusal the window has to stay as the user left it: asterisk, edit state, pending
    // update and typed text, so that nothing typed is lost.
    EXPECT_EQ(f->windowTitle(), "Agente: Anna Verdi *");
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_TRUE(f->Dati().agente.hasPendingUpdates()) << "nulla confermato";
    EXPECT_EQ(f->editTelefono->text(), "011 555 1234");
}

// A copy loaded before another station saved the agent is refused on save
// and on delete: the other station's values stay, nothing is written.
TEST_F(FinestraAgentiTest, CopiaSuperataRifiutataAlSalvataggioEAllEliminazione) {
    f->frameRegistroAgenti->RicaricaEPosiziona("codice_agente", "6");
    ASSERT_EQ(f->Dati().codice(), "6");
    // The other station changes telefono and the user changes cellulare. The save is refused all
    // the same, so the check concerns the whole record and not just the columns both have touched.
    altraConnessione()->exec("UPDATE agenti SET telefono = '02 111' WHERE codice_agente = '6'");
    QTest::keyClicks(f->editCellulare, "333 1");
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().testo, "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_TRUE(f->DatiModificati());
    // concat() skips nulls, so an empty cellulare gives "02 111|". With the || operator the result
    // would be null.
    EXPECT_EQ(db().scalar<QString>("SELECT concat(telefono, '|', cellulare) FROM agenti WHERE codice_agente = '6'"),
              "02 111|");

    db().exec("INSERT INTO provvigioni_x_agenti VALUES ('6', 10, 2)");
    risposte().azzera();
    risposte().push(Dlg::Si);
    // trigger() does nothing on a disabled action, so it is enabled by hand to reach the deletion.
    f->actElimina->setEnabled(true);
    f->actElimina->trigger();
    ASSERT_EQ(risposte().richieste().size(), 2);   // the question, then the refusal
    EXPECT_EQ(risposte().richieste().last().testo, "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM agenti WHERE codice_agente = '6'"), 1);
    // The band has to survive along with the agent: the refusal leaves neither half deleted.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM provvigioni_x_agenti WHERE codice_agente = '6'"), 1);

    // Read again, the copy is current: the save goes through.
    f->AnnullaModifiche();
    // Cancelling reads the record from the database and not from the old copy, so the other
    // station's telephone appears. The mobile number was discarded and is typed again below.
    ASSERT_EQ(f->editTelefono->text(), "02 111");
    QTest::keyClicks(f->editCellulare, "333 1");
    f->actSalva->trigger();
    EXPECT_EQ(db().scalar<QString>("SELECT concat(telefono, '|', cellulare) FROM agenti WHERE codice_agente = '6'"),
              "02 111|333 1");
}

TEST_F(FinestraAgentiTest, TuttiICampiDellAgenteSiSalvano) {
    // One entry for each plain text field, with the column it must end up in. A field tied to the
    // wrong column fails with that column's name in the message.
    struct Caso { QLineEdit* edit; const char* colonna; const char* testo; };
    const Caso casi[] = {
        {f->editIndirizzo, "indirizzo", "Via Roma 1"}, {f->editCap, "cap", "10100"},
        {f->editCitta, "citta", "Torino"},            {f->editProvincia, "provincia", "TO"},
        {f->editTelefono, "telefono", "011 1234"},    {f->editFax, "fax", "011 5678"},
        {f->editCellulare, "cellulare", "333 1234"},  {f->editNomeUtente, "nome_utente_agente", "mrossi"},
    };
    // agente() left these columns null, so the typed text is the whole value and not an addition
    // to an earlier one.
    for (const Caso& c : casi) QTest::keyClicks(c.edit, c.testo);
    QTest::keyClicks(f->editEmail, "mailto:m@r.it");
    f->editEmail->clearFocus();   // leaving the field takes the prefix off
    // clearFocus() ends the editing only if the field really has the focus, which is not certain
    // in a test window, so the signal is emitted as well. Handling it twice is harmless, since an
    // address without prefix is left as it is.
    emit f->editEmail->editingFinished();
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    // A column name cannot be a bound parameter, so it is put into the SQL text; the names come
    // from the constant table above.
    for (const Caso& c : casi)
        EXPECT_EQ(db().scalar<QString>(SqlDinamico(QString("SELECT %1 FROM agenti WHERE codice_agente = '5'").arg(c.colonna))),
                  c.testo)
            << c.colonna;
    EXPECT_EQ(db().scalar<QString>("SELECT email FROM agenti WHERE codice_agente = '5'"), "m@r.it");
}

TEST_F(FinestraAgentiTest, CampiLarghiQuantoIDati) {
    // caratteri is the number of digits that must fit. It is measured with the field's own font,
    // so the test follows the font in use and not a width in pixels.
    struct Caso { QLineEdit* edit; int caratteri; };
    const Caso casi[] = {
        {f->editCodiceFiscale, 16}, {f->editPartitaIva, 11}, {f->editCap, 5},       {f->editProvincia, 2},
        {f->editTelefono, 15},      {f->editNomeAgente, 30}, {f->editCognomeAgente, 30}, {f->editEmail, 30},
        {f->editIndirizzo, 30},     {f->editCitta, 30},      {f->editPassword, 32},
    };
    // The layout has to be applied before the widths are read, or the fields would still have
    // their initial size.
    QCoreApplication::processEvents();
    for (const Caso& c : casi)
        EXPECT_GE(c.edit->width(), c.edit->fontMetrics().horizontalAdvance(QString(c.caratteri, '0')))
            << c.edit->objectName().toStdString();
    EXPECT_GE(f->width(), f->minimumSizeHint().width());
    // Labels name their fields for assistive technology.
    EXPECT_FALSE(f->editTelefono->accessibleName().isEmpty());
}

TEST_F(FinestraAgentiTest, ComponentiConINomiDeiDiritti) {
    // The names are looked up as strings, so renaming a component still compiles and is caught
    // here. One object name differs from its member: schedeDettagli is called pcDettagli.
    for (const char* nome : {"dockRegistroAgenti", "dockRegistroClienti", "dockRegistroAreeGeografiche"})
        EXPECT_TRUE(f->findChild<QDockWidget*>(nome)) << nome;
    for (const char* nome : {"frameRegistroAgenti", "frameRegistroClienti", "frameRegistroAreeGeografiche"})
        EXPECT_TRUE(f->findChild<TFrameRegistroSpalla*>(nome)) << nome;
    EXPECT_EQ(f->schedeDettagli->objectName(), "pcDettagli");
    EXPECT_EQ(f->gridClienti->objectName(), "gridClienti");
    EXPECT_EQ(f->navBarProvvigioni->objectName(), "navBarProvvigioni");
    EXPECT_TRUE(f->findChild<QToolBar*>("dxBarManager1"));
}

TEST_F(FinestraAgentiTest, EliminaMostraOgniErroreTranneIlRiferimento) {
    // The trigger makes the deletion fail for a reason other than a reference. A reference is
    // passed over in silence, as EliminaAgenteEFasce shows, while this error must reach the user
    // with the server's text.
    db().execScript(
        "CREATE FUNCTION prova_blocca() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'agente bloccato'; END $$;"
        "CREATE TRIGGER prova_blocca BEFORE DELETE ON agenti FOR EACH ROW EXECUTE FUNCTION prova_blocca();");
    db().exec("INSERT INTO provvigioni_x_agenti VALUES ('5', 10, 2)");
    risposte().push(Dlg::Si);
    f->actElimina->setEnabled(true);
    f->actElimina->trigger();
    ASSERT_EQ(risposte().richieste().size(), 2);   // the question, then the error
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
    EXPECT_TRUE(risposte().richieste().last().dettaglio.contains("agente bloccato"))
        << risposte().richieste().last().dettaglio.toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM agenti WHERE codice_agente = '5'"), 1);
    // The band is back, so the failed deletion of the agent also undid the removal of its bands.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM provvigioni_x_agenti"), 1) << "le fasce tornano";
}

// The main window offers "Agenti" once the master data are registered.
class NullaPortachiavi : public Portachiavi {
public:
    // Drops the callback without calling it, so a password never arrives from the keychain and the
    // test does not touch the user's real one.
    void leggi(const QString&, QObject*, std::function<void(const QString&)>) override {}
    void scrivi(const QString&, const QString&) override {}
    void cancella(const QString&) override {}
};

// Goes through the real start of the program: login, main window, menu entry, agent window.
// Keychain, updates object, registrations and login reply all have to be in place before the main
// window is created.
TEST_F(AgentiTest, VoceAgentiNelMenuPrincipale) {
    agente("5", "Mario", "Rossi");
    impostaPortachiavi(std::make_unique<NullaPortachiavi>());
    TMDKanvatraUpdate aggiornamenti;
    // The global points to a local object, so it has to be set back to null before the function
    // ends.
    MDKanvatraUpdate = &aggiornamenti;
    // session_user is the role the test connection logged in with, so the row matches whoever runs
    // the tests.
    db().exec("INSERT INTO utenti_software (nome_utente, nome_completo, livello) VALUES (session_user, 'Amministratore', 9)");
    // Starts from an empty registry, then registers the core windows and the master data ones, as
    // the menu entry needs both.
    registroFinestre().azzera();
    registraFinestreCore();
    registraFinestreAnagrafiche();
    const ParametriConnessione p = parametriTest(nomeDatabase());
    // The login request takes a map of field values as its reply, where a question takes a button.
    risposte().push(QVariantMap{{"utente", p.utente}, {"password", p.password}, {"host", p.host},
                                {"database", p.database}, {"porta", QString::number(p.porta)}});
    {
        // The inner block destroys the main window, and with it the agent window it owns, before
        // the globals below are reset.
        TFormPrincipale principale;
        principale.show();
        // Lets the events queued by show() run, so the checks see the window after its start.
        QCoreApplication::processEvents();
        ASSERT_FALSE(principale.Chiusa());
        QAction* voce = principale.findChild<QAction*>("btnAgenti");
        ASSERT_TRUE(voce);
        EXPECT_TRUE(voce->isVisible());
        EXPECT_EQ(voce->text(), "Agenti");
        ASSERT_TRUE(principale.Azione("actGestioneAgenti")->isEnabled());
        voce->trigger();
        const auto aperte = registroFinestre().aperte("TFormGestioneAgenti");
        ASSERT_EQ(aperte.size(), 1);
        auto* f = qobject_cast<TFormGestioneAgenti*>(aperte[0]);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->parentWidget(), &principale);
        EXPECT_EQ(f->windowTitle(), "Agente: Mario Rossi");
    }
    MDKanvatraUpdate = nullptr;
    impostaPortachiavi(nullptr);
}

}  // namespace
