/*
 * Checks how a class of machines is saved and deleted with its member machines, its activities and
 * its default machine, against a PostgreSQL database. The rule tests fill a DatiClasse with nuova
 * or carica, change it in memory and write it through the object salvataggio returns, while
 * elimina works from a code. The window tests reach these rules by typing, dropping registry rows
 * and triggering actions, with answers queued in risposte() and the dialogs read back from it. The
 * default machine is also a member: saving a default adds it, and removing that member clears the
 * default.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/RegistroSpalla.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "risorse/ClassiRisorse.h"
#include "risorse/RegistrazioniRisorse.h"
#include "risorse/TFormClassiRisorseTecnologiche.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

class ClassiRisorseTest : public DbTest {
protected:
    // CL1 starts with M1 as default and member and M2 as a plain member, so a test can remove
    // either kind. M3 and A3 are in no class and are the ones to add. Machines and activities are
    // inserted before the class and the links that refer to them.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
            "  ('M1', 'Tornio'), ('M2', 'Fresa'), ('M3', 'Trapano');"
            "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES"
            "  ('A1', 'Tornitura'), ('A2', 'Fresatura'), ('A3', 'Foratura');"
            "INSERT INTO classi_risorse_tecnologiche VALUES ('CL1', 'Macchine utensili', 'M1');"
            "INSERT INTO risorse_tecnologiche_x_classi VALUES ('M1', 'CL1'), ('M2', 'CL1');"
            "INSERT INTO attivita_x_classi_risorse_tecnologiche VALUES ('A1', 'CL1'), ('A2', 'CL1');");
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    QStringList membri(const QString& classe) {
        return valori("SELECT codice_risorsa_tecnologica FROM risorse_tecnologiche_x_classi"
                      " WHERE codice_classe_risorsa = :c ORDER BY 1",
                      classe);
    }
    QStringList attivita(const QString& classe) {
        return valori("SELECT codice_attivita FROM attivita_x_classi_risorse_tecnologiche"
                      " WHERE codice_classe_risorsa = :c ORDER BY 1",
                      classe);
    }

private:
    // Binds the class code to :c, which both queries must therefore use. A class without links
    // gives an empty list, and the queries sort by code so the lists can be compared whole.
    QStringList valori(TestoSql sql, const QString& classe) {
        const RowSet rs = db().query(sql, {{"c", classe}});
        QStringList l;
        for (int i = 0; i < rs.rowCount(); ++i) l << Campo(rs.value(i, 0)).asString();
        return l;
    }
};

// ---- the rules ------------------------------------------------------------------------

TEST_F(ClassiRisorseTest, NuovaClasseConDefaultMaiTrascinataLaRendeMembro) {
    DatiClasse d;
    classiRisorse::nuova(db(), d);
    // Dropped before the code was typed: the rows carry no code yet.
    ASSERT_TRUE(classiRisorse::aggiungiMembro(d, "M2", "Fresa"));
    ASSERT_TRUE(classiRisorse::aggiungiAttivita(d, "A3", "Foratura"));
    d.classe.setValue(0, "codice_classe_risorsa", "CL2");
    d.classe.setValue(0, "descrizione_classe_risorsa", "Foratrici");
    // M3 is chosen as default but never added as a member. The save must add it, since it is
    // expected beside M2 in the links.
    d.classe.setValue(0, "codice_risorsa_default", "M3");
    auto s = classiRisorse::salvataggio(d);
    EXPECT_EQ(s.salva(db()).toString(), "CL2");
    EXPECT_EQ(membri("CL2"), (QStringList{"M2", "M3"}));
    EXPECT_EQ(attivita("CL2"), QStringList{"A3"});
    ASSERT_EQ(d.membri.rowCount(), 2);
    // The save writes the class code into the rows in memory, including the one for M2, which was
    // added while the code was still empty.
    for (int i = 0; i < d.membri.rowCount(); ++i) EXPECT_EQ(d.membri.at(i, "codice_classe_risorsa").asString(), "CL2");
    EXPECT_EQ(d.attivita.at(0, "codice_classe_risorsa").asString(), "CL2");
    // Nothing is left to write.
    EXPECT_FALSE(s.modificato());
}

TEST_F(ClassiRisorseTest, ControlliDellaTestataPrimaDiScrivere) {
    struct Caso {
        const char* codice;
        const char* descrizione;
        QString messaggio;
    };
    // Two spaces count as a missing code. When code and description are both missing only the code
    // is reported, so the code is checked first.
    for (const Caso& c : {Caso{"", "Nuova", classiRisorse::MessaggioCodiceMancante},
                          Caso{"  ", "Nuova", classiRisorse::MessaggioCodiceMancante},
                          Caso{"CL9", "", classiRisorse::MessaggioDescrizioneMancante},
                          Caso{"", "", classiRisorse::MessaggioCodiceMancante}}) {
        DatiClasse d;
        classiRisorse::nuova(db(), d);
        d.classe.setValue(0, "codice_classe_risorsa", c.codice);
        d.classe.setValue(0, "descrizione_classe_risorsa", c.descrizione);
        classiRisorse::aggiungiMembro(d, "M3", "Trapano");
        try {
            classiRisorse::salvataggio(d).salva(db());
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "salvata: '" << c.codice << "' '" << c.descrizione << "'";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.messaggio) << c.codice << "/" << c.descrizione;
        }
    }
    // CL1 from the setup is the only class and M3 has no link, so none of the cases wrote its
    // header or its member.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM classi_risorse_tecnologiche"), 1);
    EXPECT_EQ(
        db().scalar<int>("SELECT count(*) FROM risorse_tecnologiche_x_classi WHERE codice_risorsa_tecnologica = 'M3'"),
        0);
}

// Recodes the class, removes one link of each kind and adds an activity in a single save. The
// links left alone, M1 and A2, must follow the new code, and the removed ones must not come back
// under it.
TEST_F(ClassiRisorseTest, RicodificaETogliereLegamiNelloStessoSalvataggio) {
    DatiClasse d;
    classiRisorse::carica(db(), d, "CL1");
    d.classe.setValue(0, "codice_classe_risorsa", "CLX");
    ASSERT_FALSE(classiRisorse::eDefault(d, 1));
    classiRisorse::rimuoviMembro(d, 1);   // M2
    d.attivita.deleteRow(0);              // A1
    ASSERT_TRUE(classiRisorse::aggiungiAttivita(d, "A3", "Foratura"));
    classiRisorse::salvataggio(d).salva(db());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM classi_risorse_tecnologiche WHERE codice_classe_risorsa = 'CL1'"),
              0);
    EXPECT_EQ(membri("CLX"), QStringList{"M1"});
    EXPECT_EQ(attivita("CLX"), (QStringList{"A2", "A3"}));
    // codiceSalvato must move on to CLX once the save succeeds, because CL1 is no longer in the
    // table.
    EXPECT_EQ(d.codiceSalvato(), "CLX");
}

TEST_F(ClassiRisorseTest, LegameRifiutatoNonScriveNulla) {
    DatiClasse d;
    classiRisorse::carica(db(), d, "CL1");
    d.classe.setValue(0, "descrizione_classe_risorsa", "Cambiata");
    // No machine has this code, so the database refuses the member while the header change is
    // valid. The old description read back below shows that both belong to one transaction.
    classiRisorse::aggiungiMembro(d, "NESSUNA", "Inesistente");
    auto s = classiRisorse::salvataggio(d);
    EXPECT_THROW(s.salva(db()), EDatabaseError);
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_classe_risorsa FROM classi_risorse_tecnologiche"),
              "Macchine utensili");
    EXPECT_EQ(membri("CL1"), (QStringList{"M1", "M2"}));
    EXPECT_EQ(d.membri.rowCount(), 3);   // the rows as they were, for another try
}

// Machine codes are carried over to the links and the class default; links
// go with the class or the machine; other references refuse the delete.
TEST_F(ClassiRisorseTest, RiferimentiAClassiERisorse) {
    // The machine is recoded with plain SQL, so the links and the class default follow through the
    // database itself and not through classiRisorse.
    db().exec(
        "UPDATE risorse_tecnologiche SET codice_risorsa_tecnologica = 'M1B' WHERE codice_risorsa_tecnologica = 'M1'");
    EXPECT_EQ(membri("CL1"), (QStringList{"M1B", "M2"}));
    EXPECT_EQ(db().scalar<QString>("SELECT codice_risorsa_default FROM classi_risorse_tecnologiche"), "M1B");
    db().exec("DELETE FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = 'M1B'");
    EXPECT_EQ(membri("CL1"), QStringList{"M2"});
    EXPECT_TRUE(db().scalarValue("SELECT codice_risorsa_default FROM classi_risorse_tecnologiche").isNull());

    // A3 now names CL1 as its default class. This reference is not one of the links that go with
    // the class, so it blocks the delete with 23503, the foreign key violation, until it is
    // cleared below.
    db().exec("UPDATE attivita SET classe_risorsa_di_default = 'CL1' WHERE codice_attivita = 'A3'");
    try {
        classiRisorse::elimina(db(), "CL1");
        FAIL() << "eliminata una classe ancora usata";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "23503");
    }
    db().exec("UPDATE attivita SET classe_risorsa_di_default = NULL");
    classiRisorse::elimina(db(), "CL1");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM risorse_tecnologiche_x_classi"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attivita_x_classi_risorse_tecnologiche"), 0);
}

// ---- the window --------------------------------------------------------------------------

class FinestraClassiTest : public ClassiRisorseTest {
protected:
    // Registration comes before apri, which finds the window by name. The answers are cleared
    // after opening, so each test counts only its own dialogs. A failed ASSERT here makes
    // GoogleTest skip the test body.
    void SetUp() override {
        ClassiRisorseTest::SetUp();
        registraFinestreRisorse();
        f = qobject_cast<TFormClassiRisorseTecnologiche*>(
            registroFinestre().apri("TFormClassiRisorseTecnologiche", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    // Deletes the window while the base fixture is still up. After a failed setup f is null and
    // the delete does nothing.
    void TearDown() override {
        delete f.data();
        ClassiRisorseTest::TearDown();
    }
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }
    // A registry row dropped on a grid, as a drag would.
    bool trascina(TFrameRegistroSpalla* registro, const QString& campo, const QString& valore, KvaGriglia* su) {
        registro->FocalizzaRiga(registroSpalla::trova(registro->GetQueryRegistro(), campo, valore));
        // The result tells whether the grid accepts this kind of row. It is true even for a
        // duplicate, which is turned down with a message and adds nothing.
        return su->rilascia(registro->gridRegistro->payloadSelezione());
    }
    // Makes current the row whose column holds the value; if several match, the last one wins. If
    // none matches, the current row stays where it was and the final assertion fails. That failure
    // ends this helper only, not the calling test.
    void focalizza(KvaGriglia* g, const QString& campo, const QString& valore) {
        const RowSet& rs = *g->rowSet();
        for (int i = 0; i < rs.rowCount(); ++i)
            if (rs.at(i, campo).asString() == valore) g->impostaRigaCorrente(i);
        ASSERT_EQ(rs.at(g->rigaCorrente(), campo).asString(), valore);
    }
    void nessunMessaggio() {
        ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    }

    // Goes null by itself when the window is destroyed, so a test may delete the window and open
    // another without TearDown deleting the first one twice.
    QPointer<TFormClassiRisorseTecnologiche> f;
};

TEST_F(FinestraClassiTest, ApertaSullaPrimaClasse) {
    EXPECT_EQ(f->windowTitle(), "Classe Risorsa Tecnologica: Macchine utensili");
    EXPECT_EQ(f->editCodiceClasse->text(), "CL1");
    // The combo shows the machine's code and the label its description, so the two must change
    // together.
    EXPECT_EQ(f->cbRisorsaDefault->currentText(), "M1");
    EXPECT_EQ(f->labelDescrizioneRisorsaDefault->text(), "Tornio");
    EXPECT_EQ(f->Dati().membri.rowCount(), 2);
    EXPECT_EQ(f->Dati().attivita.rowCount(), 2);
    EXPECT_FALSE(azione("actStampa")->isVisible());
    EXPECT_FALSE(f->navBarRisorse->nbiAggiungi->isVisible());
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(FinestraClassiTest, NuovaClasseConDefaultScelta) {
    azione("actNuovo")->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->Dati().membri.rowCount(), 0);
    // An activity dropped before the code is typed.
    EXPECT_TRUE(trascina(f->frameRegistroAttivita, "codice_attivita", "A3", f->gridAttivita));
    QTest::keyClicks(f->editCodiceClasse, "cl2");
    EXPECT_EQ(f->editCodiceClasse->text(), "CL2");
    QTest::keyClicks(f->editDescrizioneClasse, "Foratrici");
    f->cbRisorsaDefault->setCurrentIndex(f->cbRisorsaDefault->findText("M3"));
    EXPECT_EQ(f->labelDescrizioneRisorsaDefault->text(), "Trapano");
    azione("actSalva")->trigger();
    nessunMessaggio();
    // M3 was never dropped on the grid: choosing it as default is what made it a member.
    EXPECT_EQ(membri("CL2"), QStringList{"M3"});
    EXPECT_EQ(attivita("CL2"), QStringList{"A3"});
    EXPECT_EQ(f->windowTitle(), "Classe Risorsa Tecnologica: Foratrici");
    EXPECT_EQ(f->Stato(), fgIniziale);
    ASSERT_EQ(f->Dati().membri.rowCount(), 1);
    EXPECT_EQ(f->Dati().membri.at(0, "descrizione_risorsa_tecnologica").asString(), "Trapano");
    TFrameRegistroSpalla* r = f->frameRegistroClassi;
    // The registry has to move to the new class as well, or the window and its list would point to
    // different classes.
    EXPECT_EQ(r->GetQueryRegistro().at(r->RigaCorrente(), "codice_classe_risorsa").asString(), "CL2");
}

// With no class shown (the registry empty, as in a new installation) the
// header takes nothing: a default chosen there would be shown and stored
// nowhere. After "Nuovo" the default chosen in the combo is stored, its
// machine joins the members, and the class shows it when opened again.
TEST_F(FinestraClassiTest, DefaultSceltoConLaComboSalvatoERiletto) {
    risposte().push(Dlg::Si);
    ASSERT_TRUE(f->actEliminaExecute());
    ASSERT_TRUE(f->frameRegistroClassi->GetQueryRegistro().isEmpty());
    for (QWidget* campo : std::initializer_list<QWidget*>{f->editCodiceClasse, f->editDescrizioneClasse,
                                                         f->cbRisorsaDefault})
        EXPECT_FALSE(campo->isEnabled()) << campo->objectName().toStdString();

    azione("actNuovo")->trigger();
    ASSERT_TRUE(f->cbRisorsaDefault->isEnabled());
    QTest::keyClicks(f->editCodiceClasse, "CL5");
    QTest::keyClicks(f->editDescrizioneClasse, "Frese");
    // The Down key moves through the list one entry at a time, as a user would. The loop ends only
    // at M2, so M2 must come after the starting entry.
    f->cbRisorsaDefault->setFocus();
    while (f->cbRisorsaDefault->currentText() != "M2") QTest::keyClick(f->cbRisorsaDefault, Qt::Key_Down);
    EXPECT_EQ(f->labelDescrizioneRisorsaDefault->text(), "Fresa");
    // Drops the record of the delete question, or nessunMessaggio would fail on it.
    risposte().azzera();
    azione("actSalva")->trigger();
    nessunMessaggio();
    EXPECT_EQ(db().scalar<QString>("SELECT codice_risorsa_default FROM classi_risorse_tecnologiche"), "M2");
    EXPECT_EQ(membri("CL5"), QStringList{"M2"});

    // A new window has to read the class from the database, so the default seen below cannot be
    // left over from the first one.
    delete f.data();
    f = qobject_cast<TFormClassiRisorseTecnologiche*>(
        registroFinestre().apri("TFormClassiRisorseTecnologiche", nullptr));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->editCodiceClasse->text(), "CL5");
    EXPECT_EQ(f->cbRisorsaDefault->currentText(), "M2");
    EXPECT_EQ(f->labelDescrizioneRisorsaDefault->text(), "Fresa");
}

TEST_F(FinestraClassiTest, TogliereUnMembroChiedeSecondoIlDefault) {
    struct Caso {
        const char* risorsa;
        int risposta;
        QString domanda;
        QStringList restano;
        const char* predefinita;
    };
    // Each member is tried with both answers. Removing M2 asks the ordinary question; removing M1,
    // the default, asks a different one, and a yes also clears the default, written here as an
    // empty string.
    for (const Caso& c :
         {Caso{"M2", Dlg::No, classiRisorse::DomandaEliminaRiga, {"M1", "M2"}, "M1"},
          Caso{"M2", Dlg::Si, classiRisorse::DomandaEliminaRiga, {"M1"}, "M1"},
          Caso{"M1", Dlg::No, classiRisorse::DomandaEliminaDefault, {"M1", "M2"}, "M1"},
          Caso{"M1", Dlg::Si, classiRisorse::DomandaEliminaDefault, {"M2"}, ""}}) {
        // Reloads CL1, because the case before may have changed its rows behind the window through
        // execScript.
        f->frameRegistroClassi->RicaricaEPosiziona("codice_classe_risorsa", "CL1");
        risposte().azzera();
        focalizza(f->gridRisorse, "codice_risorsa_tecnologica", c.risorsa);
        risposte().push(c.risposta);
        f->navBarRisorse->nbiElimina->trigger();
        ASSERT_EQ(risposte().richieste().size(), 1);
        EXPECT_EQ(risposte().richieste()[0].testo, c.domanda);
        EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoConferma);
        EXPECT_EQ(gestione::valoriColonna(f->Dati().membri, "codice_risorsa_tecnologica").size(), c.restano.size());
        EXPECT_EQ(f->DatiModificati(), c.risposta == Dlg::Si) << c.risorsa;
        if (c.risposta != Dlg::Si) continue;
        // With the default cleared the combo has no current entry, a negative index, rather than
        // the old code.
        EXPECT_EQ(f->cbRisorsaDefault->currentIndex() < 0, QString(c.predefinita).isEmpty());
        risposte().azzera();
        azione("actSalva")->trigger();
        nessunMessaggio();
        EXPECT_EQ(membri("CL1"), c.restano);
        EXPECT_EQ(db().scalar<QString>("SELECT coalesce(codice_risorsa_default, '') FROM classi_risorse_tecnologiche"),
                  c.predefinita);
        EXPECT_TRUE(f->labelDescrizioneRisorsaDefault->text().isEmpty() == QString(c.predefinita).isEmpty());
        // Back as it was for the next case.
        db().execScript(
            "INSERT INTO risorse_tecnologiche_x_classi VALUES ('M1', 'CL1'), ('M2', 'CL1')"
            " ON CONFLICT DO NOTHING; UPDATE classi_risorse_tecnologiche SET codice_risorsa_default = 'M1';");
    }
}

TEST_F(FinestraClassiTest, TogliereUnaAttivitaTogliesoloQuella) {
    focalizza(f->gridAttivita, "codice_attivita", "A1");
    risposte().push(Dlg::Si);
    f->navBarAttivita->nbiElimina->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Eliminare la riga selezionata?");
    EXPECT_TRUE(f->DatiModificati());
    risposte().azzera();
    azione("actSalva")->trigger();
    nessunMessaggio();
    EXPECT_EQ(attivita("CL1"), QStringList{"A2"});
    EXPECT_EQ(membri("CL1"), (QStringList{"M1", "M2"}));
}

TEST_F(FinestraClassiTest, GiaPresenteAvvisaENonAggiunge) {
    EXPECT_TRUE(trascina(f->frameRegistroRisorseTecnologiche, "codice_risorsa_tecnologica", "M2", f->gridRisorse));
    EXPECT_TRUE(trascina(f->frameRegistroAttivita, "codice_attivita", "A1", f->gridAttivita));
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste()[0].testo, "Attenzione Risorsa Tecnologica già Associata alla Classe");
    EXPECT_EQ(risposte().richieste()[1].testo, "Attenzione Attività già Associata alla Classe");
    for (const RichiestaDialogo& r : risposte().richieste()) EXPECT_EQ(r.tipo, Dlg::TipoInformazione);
    EXPECT_EQ(f->Dati().membri.rowCount(), 2);
    EXPECT_EQ(f->Dati().attivita.rowCount(), 2);
    EXPECT_FALSE(f->DatiModificati());
    // Each list takes rows only from its own registry.
    EXPECT_FALSE(trascina(f->frameRegistroAttivita, "codice_attivita", "A3", f->gridRisorse));
}

TEST_F(FinestraClassiTest, SalvataggioRifiutatoRicaricaLeListeETieneLaTestata) {
    // M3 and A3 are valid additions, but they are lost when the refused save reloads the lists.
    // The header fields keep what was typed, so only the missing description has to be filled in
    // afterwards.
    EXPECT_TRUE(trascina(f->frameRegistroRisorseTecnologiche, "codice_risorsa_tecnologica", "M3", f->gridRisorse));
    EXPECT_TRUE(trascina(f->frameRegistroAttivita, "codice_attivita", "A3", f->gridAttivita));
    f->editCodiceClasse->clear();
    QTest::keyClicks(f->editCodiceClasse, "CL7");
    f->editDescrizioneClasse->clear();
    azione("actSalva")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Indicare La Descrizione Risorsa Tecnologica");
    EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoErrore);
    // The lists are what is stored under the class's own code.
    EXPECT_EQ(gestione::valoriColonna(f->Dati().membri, "codice_risorsa_tecnologica"), (QVariantList{"M1", "M2"}));
    EXPECT_EQ(gestione::valoriColonna(f->Dati().attivita, "codice_attivita"), (QVariantList{"A1", "A2"}));
    EXPECT_EQ(f->editCodiceClasse->text(), "CL7");
    EXPECT_TRUE(f->editDescrizioneClasse->text().isEmpty());
    EXPECT_TRUE(f->DatiModificati());
    // CL1 is still the stored code and the one the lists were reloaded with; under the typed CL7
    // they would have come back empty.
    EXPECT_EQ(db().scalar<QString>("SELECT codice_classe_risorsa FROM classi_risorse_tecnologiche"), "CL1");

    // Put right, the new code is saved and the links follow it.
    risposte().azzera();
    QTest::keyClicks(f->editDescrizioneClasse, "Utensili");
    azione("actSalva")->trigger();
    nessunMessaggio();
    // M3 and A3 are absent: the second save works on the reloaded lists and not on the rows
    // dropped earlier.
    EXPECT_EQ(membri("CL7"), (QStringList{"M1", "M2"}));
    EXPECT_EQ(attivita("CL7"), (QStringList{"A1", "A2"}));
    EXPECT_EQ(f->Dati().membri.rowCount(), 2);
}

TEST_F(FinestraClassiTest, EliminaClasseOMostraIlRifiuto) {
    // CL2 has no members and no default, so the reference from A3 is what makes the database
    // refuse its delete.
    db().exec("INSERT INTO classi_risorse_tecnologiche VALUES ('CL2', 'Presse', NULL)");
    db().exec("UPDATE attivita SET classe_risorsa_di_default = 'CL2' WHERE codice_attivita = 'A3'");
    f->frameRegistroClassi->RicaricaEPosiziona("codice_classe_risorsa", "CL2");
    ASSERT_EQ(f->Dati().codice(), "CL2");
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    ASSERT_EQ(risposte().richieste().size(), 2);   // the question, then the refusal
    EXPECT_EQ(risposte().richieste()[1].tipo, Dlg::TipoErrore);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM classi_risorse_tecnologiche WHERE codice_classe_risorsa = 'CL2'"),
              1);

    // No activity has CL1 as its default class, so this delete goes through and takes the links of
    // the class with it.
    f->frameRegistroClassi->RicaricaEPosiziona("codice_classe_risorsa", "CL1");
    risposte().azzera();
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->actEliminaExecute());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM classi_risorse_tecnologiche WHERE codice_classe_risorsa = 'CL1'"),
              0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM risorse_tecnologiche_x_classi"), 0);
    EXPECT_EQ(f->Dati().codice(), "CL2");   // the class left is shown
    EXPECT_EQ(f->Stato(), fgIniziale);
}

}  // namespace
