/*
 * Tests user groups against a real test database at two levels: the data functions that fill and
 * save a DatiGruppo, and the management window driven through its actions, grids and drop
 * payloads. One fixture seeds the tables, and a second, derived from it, adds an open window and
 * an empty log of message requests. The data tests prepare a group, add members and grants, then
 * save. The window tests go through the same steps from the interface and compare its state with
 * rows read back by SQL.
 */
#include "core/Dialoghi.h"
#include "core/Diritti.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroSpalla.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "risorse/RegistrazioniRisorse.h"
#include "risorse/utenti/GruppiUtenti.h"
#include "risorse/utenti/TFormGestioneGruppiUtenti.h"
#include "support/RuoliDbTest.h"
#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Each test starts with one group already stored, 'Esistente', so a count of 1 in gruppi_utenti
// means that nothing was added.
class GruppiUtentiTest : public RuoliDbTest {
protected:
    void SetUp() override {
        RuoliDbTest::SetUp();
        db().execScript(
            "INSERT INTO utenti_software (nome_utente, nome_completo) VALUES"
            "  ('rossi', 'Mario Rossi'), ('verdi', 'Anna Verdi'), ('bianchi', 'Luca Bianchi');"
            "DELETE FROM componenti_managed;"   // the schema's rows give way to the test's own
            "INSERT INTO componenti_managed (nome_form, nome_componente, gruppo_funzionale, descrizione) VALUES"
            "  ('FormPrincipale', 'btnUtenti', 'SISTEMAINFORMATIVO;UTENTI', 'Gestione Utenti'),"
            "  ('FormPrincipale', 'btnGruppiUtenti', 'SISTEMAINFORMATIVO;UTENTI', 'Gestione Gruppi Utenti'),"
            "  ('FormPrincipale', 'btnOrdiniClienti', 'COMMERCIALE', 'Ordini Clienti'),"
            "  ('FormArticoli', 'btnNuovo', 'MAGAZZINO', 'Nuovo Articolo');"
            "INSERT INTO gruppi_utenti (descrizione_gruppo_utenti) VALUES ('Esistente');");
    }
    // Counts link rows across all groups, so rows saved under an unexpected id show up too.
    // "membri" selects the user links; any other word selects the component links.
    int contaLegami(const QString& tabella) {
        return tabella == "membri"
                   ? db().scalar<int>("SELECT count(*) FROM utenti_x_gruppi_utenti")
                   : db().scalar<int>("SELECT count(*) FROM componenti_x_gruppi_utenti");
    }
};

// 'nessuno' is not among the seeded users. Adding it in memory succeeds, and the refusal comes
// only when the rows reach the database.
TEST_F(GruppiUtentiTest, RifiutoDelDatabaseAnnullaTuttoIlGruppo) {
    DatiGruppo d;
    gruppiUtenti::nuovo(db(), d);
    d.gruppo.setValue(0, "descrizione_gruppo_utenti", "Acquisti");
    ASSERT_TRUE(gruppiUtenti::aggiungiMembro(d, "rossi", "Mario Rossi"));
    ASSERT_TRUE(gruppiUtenti::aggiungiMembro(d, "nessuno", "Inesistente"));
    ASSERT_TRUE(gruppiUtenti::aggiungiConcesso(d, "btnUtenti", "FormPrincipale", "", ""));
    // PostgreSQL sequences do not roll back, so a failed save may use up numbers. The later check
    // therefore asks for an id greater than this one, not for exactly the next.
    const qint64 prima = db().scalar<qint64>("SELECT last_value FROM id_gruppo_utente_seq");
    // The same saver is used for both attempts. It has to work on d itself, because the row
    // deleted from d in between must be gone at the second try.
    auto s = gruppiUtenti::salvataggio(d);
    EXPECT_THROW(s.salva(db()), EDatabaseError);
    // The one group left is the seeded one. The valid member and the grant must vanish along with
    // the refused row.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM gruppi_utenti"), 1);
    EXPECT_EQ(contaLegami("membri"), 0);
    EXPECT_EQ(contaLegami("concessi"), 0);
    // The rows stay pending with the placeholder, for another try.
    EXPECT_TRUE(gestione::eProvvisoria(d.id()));
    EXPECT_TRUE(gestione::eProvvisoria(d.membri.value(0, "id_gruppo_utenti")));
    // Rows count from 0: 'rossi' is row 0 and 'nessuno' row 1. Removing the refused row is all the
    // second save needs.
    d.membri.deleteRow(1);
    const QVariant id = s.salva(db());
    EXPECT_GT(id.toLongLong(), prima);
    EXPECT_EQ(db().scalar<QString>("SELECT nome_utente FROM utenti_x_gruppi_utenti WHERE id_gruppo_utenti = :g",
                                   {{"g", id}}),
              "rossi");
}

// A grant saved here reaches the member through the rights routine, on the
// member's own connection.
TEST_F(GruppiUtentiTest, UnMembroVedeLaVoceConcessaAlLogin) {
    const QString utente = creaUtente("membro", "Pw-membro");
    DatiGruppo d;
    gruppiUtenti::nuovo(db(), d);
    d.gruppo.setValue(0, "descrizione_gruppo_utenti", "Amministrazione");
    gruppiUtenti::aggiungiMembro(d, utente, "Utente membro");
    gruppiUtenti::aggiungiConcesso(d, "btnUtenti", "FormPrincipale", "SISTEMAINFORMATIVO;UTENTI", "Gestione Utenti");
    gruppiUtenti::salvataggio(d).salva(db());
    // A second connection sees only committed rows, so it must read after the save, and the save
    // must have committed.
    auto c = connessioneDi(utente, "Pw-membro");
    const QSet<QString> concessi = diritti::ComponentiConcessi(*c, utente, "FormPrincipale", false);
    EXPECT_TRUE(diritti::Concesso(concessi, "btnUtenti"));
    // btnGruppiUtenti shares both form and functional group with btnUtenti, so this shows that a
    // grant covers the single component and not its group.
    EXPECT_FALSE(diritti::Concesso(concessi, "btnGruppiUtenti"));
}

// ---- the window -------------------------------------------------------------------------------

class FinestraGruppiTest : public GruppiUtentiTest {
protected:
    // The window classes must be registered before one can be opened by name. If the cast gives
    // null, the assertion ends the setup and the test body does not run.
    void SetUp() override {
        GruppiUtentiTest::SetUp();
        registraFinestreRisorse();
        f = qobject_cast<TFormGestioneGruppiUtenti*>(registroFinestre().apri("TFormGestioneGruppiUtenti", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    // The window goes before the base fixture is torn down. QPointer turns null if the window was
    // already destroyed, and deleting null does nothing.
    void TearDown() override {
        delete f.data();
        GruppiUtentiTest::TearDown();
    }
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }
    // Replays a drag without the mouse: focuses the row, takes the selection's payload and hands
    // it to the grid. The result does not tell whether a row was added, since a duplicate also
    // returns true.
    bool trascinaUtente(const QString& nome) {
        TFrameRegistroSpalla* r = f->frameRegistroUtenti;
        r->FocalizzaRiga(registroSpalla::trova(r->GetQueryRegistro(), "nome_utente", nome));
        return f->gridUtenti->rilascia(r->gridRegistro->payloadSelezione());
    }
    // The components of these names selected together and dropped.
    bool trascinaComponenti(const QStringList& nomi) {
        TFrameRegistroSpalla* r = f->frameRegistroComponenti;
        std::vector<int> righe;
        for (const QString& n : nomi)
            righe.push_back(registroSpalla::trova(r->GetQueryRegistro(), "nome_componente", n));
        // The payload is built from row indexes, not from the grid's selection, so several
        // components travel in one drop.
        return f->gridComponenti->rilascia(mimeRegistro::daRowSet(r->objectName(), r->GetQueryRegistro(),
                                                                  {"nome_componente"}, righe));
    }
    // An ASSERT inside a helper leaves only the helper, so the calling test goes on after a
    // failure.
    void nessunMessaggio() {
        ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    }

    QPointer<TFormGestioneGruppiUtenti> f;
};

TEST_F(FinestraGruppiTest, NuovoGruppoConDueMembriETreConcessioniHaUnSoloId) {
    azione("actNuovo")->trigger();
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->editIdGruppo->text(), "");   // a group not saved has no number yet
    EXPECT_EQ(f->windowTitle(), "Gruppi Utenti");
    QTest::keyClicks(f->editDescrizioneGruppo, "Ufficio");
    EXPECT_TRUE(trascinaUtente("rossi"));
    EXPECT_TRUE(trascinaUtente("verdi"));
    EXPECT_TRUE(trascinaUtente("rossi"));
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Nome Utente già Associato");
    EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoInformazione);
    EXPECT_EQ(f->Dati().membri.rowCount(), 2);
    // Without this reset the next drop's message would be the second in the log, and the check for
    // exactly one would fail.
    risposte().azzera();
    EXPECT_TRUE(trascinaComponenti({"btnUtenti", "btnGruppiUtenti"}));
    // One already granted is reported and skipped; the others are added.
    EXPECT_TRUE(trascinaComponenti({"btnUtenti", "btnOrdiniClienti"}));
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Nome Componente già Associato");
    // The first drop adds two and the second only btnOrdiniClienti: 2 + 1 = 3.
    EXPECT_EQ(f->Dati().concessi.rowCount(), 3);
    risposte().azzera();
    azione("actSalva")->trigger();
    nessunMessaggio();

    const int id =
        db().scalar<int>("SELECT id_gruppo_utenti FROM gruppi_utenti WHERE descrizione_gruppo_utenti = 'Ufficio'");
    EXPECT_EQ(id, db().scalar<int>("SELECT last_value FROM id_gruppo_utente_seq"));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM utenti_x_gruppi_utenti WHERE id_gruppo_utenti = :g", {{"g", id}}),
              2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM componenti_x_gruppi_utenti WHERE id_gruppo_utenti = :g"
                               " AND componente_abilitato = 'S'",
                               {{"g", id}}),
              3);
    // Two members plus three grants over all groups equals the counts for this id, so no link was
    // left under another one.
    EXPECT_EQ(contaLegami("membri") + contaLegami("concessi"), 5);
    EXPECT_EQ(f->windowTitle(), QString("Gruppo Utente: %1 - Ufficio").arg(id));
    EXPECT_EQ(f->editIdGruppo->text(), QString::number(id));
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(FinestraGruppiTest, EliminareUnaRigaSubitoEAnnullareUnNuovoGruppo) {
    db().execScript(
        "INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente)"
        "  SELECT id_gruppo_utenti, u FROM gruppi_utenti, unnest(ARRAY['rossi', 'verdi']) u;"
        "INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente, componente_abilitato)"
        "  SELECT id_gruppo_utenti, 'FormPrincipale', 'btnUtenti', 'N' FROM gruppi_utenti;");
    // The links were inserted after the window opened, so it must reload to see them.
    f->frameRegistroGruppi->RicaricaEPosiziona("id_gruppo_utenti", 1);
    ASSERT_EQ(f->Dati().membri.rowCount(), 2);
    f->gridUtenti->impostaRigaCorrente(0);
    // The row goes without a confirmation message, but the deletion stays pending until the save.
    f->navBarUtenti->nbiElimina->trigger();
    nessunMessaggio();
    EXPECT_EQ(f->Dati().membri.rowCount(), 1);
    EXPECT_TRUE(f->DatiModificati());
    QTest::keyClicks(f->editDescrizioneGruppo, " 2");
    azione("actSalva")->trigger();
    nessunMessaggio();
    // The names are joined over all groups, so a plain "verdi" proves that 'rossi' is gone and
    // nothing was duplicated.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(nome_utente, ',') FROM utenti_x_gruppi_utenti"), "verdi");
    // A grant switched off elsewhere stays as it is when the group is saved.
    EXPECT_EQ(db().scalar<QString>("SELECT componente_abilitato FROM componenti_x_gruppi_utenti"), "N");

    azione("actNuovo")->trigger();
    // The list of groups is locked while a new one is being entered; cancelling unlocks it and
    // brings back group 1, with no row written.
    EXPECT_FALSE(f->frameRegistroGruppi->gridRegistro->isEnabled());
    azione("actAnnulla")->trigger();
    EXPECT_TRUE(f->frameRegistroGruppi->gridRegistro->isEnabled());
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_EQ(f->editIdGruppo->text(), "1");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM gruppi_utenti"), 1);
}

}  // namespace
