/*
 * Tests the professional profile form with its linked activities, work types, people, software
 * users and user groups. Selections taken from the side registries are passed straight to the
 * form's drop handlers, the form's actions save or delete, and SQL checks the stored links. The
 * handlers ask for confirmation at once, so answers are pushed beforehand and cleared where only
 * the messages of the next step matter. The later tests cover periods of the same person, deletion
 * with people out of service and a copy overtaken by a second connection.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/RegistroSpalla.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "risorse/persone/ProfiliProfessionali.h"
#include "risorse/persone/TFormProfiliProfessionali.h"
#include "support/DbTest.h"
#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
using gestione::ChiaveProvvisoria;

namespace {

// Activity A5, work types 90 and 91, people 10 (in service) and 11 (retired),
// software user "mrossi" valid "forever" (the zero date); profile P1 held by
// person 10 for two periods, profile P2 held only by person 11.
class ProfiliProfessionaliTest : public DbTest {
protected:
    // Person 10 holds P1 twice, so person and profile together do not identify a row and the
    // period has to count as well. P2 is linked only to someone out of service, a link the form
    // does not show at first.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('A1', 'Reparto');"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_area, istruzioni_attivita) VALUES"
            "  ('A5', 'Taglio', 'A1', 'Con guanti');"
            "INSERT INTO operatori (id_operatore, codice_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (10, 'M10', 'Bianchi', 'Anna', true), (11, 'M11', 'Neri', 'Ugo', false);"
            "INSERT INTO tipologia_lavorazione (tipologia_lavorazione, nome_tipologia) VALUES (90, 'Collaudo'),"
            "  (91, 'Verniciatura');"
            "INSERT INTO utenti_software (nome_utente, nome_completo, validita) VALUES"
            "  ('mrossi', 'Mario Rossi', '1899-12-30');"
            "INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo) VALUES"
            "  ('P1', 'Saldatore'), ('P2', 'Magazziniere');"
            "INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale,"
            "  data_inizio, data_termine) VALUES (10, 'P1', '2020-01-01', '2020-12-31'),"
            "  (10, 'P1', '2023-01-01', NULL), (11, 'P2', '2021-05-01', NULL);");
    }
    // The window is destroyed before the database goes down, and the registry of windows is
    // emptied for the next test.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
public:
    void apri(const QString& codice = "P1") {
        f = new TFormProfiliProfessionali(nullptr);
        f->show();
        f->ApriDaRegistro();
        f->PosizionaSuRecord("codice_profilo_professionale", codice);
        ASSERT_EQ(f->editCodice->text(), codice);
    }
    // Builds a drop of one or more rows. Focusing the first sets the current row, then each row is
    // added to the selection with Select and Rows, so {90, 91} gives a payload of two. Rows are
    // found in the data and mapped to the view by indiceVista, as the two may be ordered
    // differently. `codici` must not be empty, because front() needs an element.
    PayloadRegistro payload(TFrameRegistroSpalla* registro, const QString& campo, const QVariantList& codici) {
        registro->CompletaCaricamento();
        std::vector<int> righe;
        for (const QVariant& c : codici) righe.push_back(registroSpalla::trova(registro->GetQueryRegistro(), campo, c));
        registro->FocalizzaRiga(righe.front());
        KvaGriglia* g = registro->gridRegistro;
        for (int r : righe)
            g->vista()->selectionModel()->select(g->indiceVista(r),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return registro->gridRegistro->payloadSelezione();
    }
    void cella(KvaGriglia* g, int riga, const QString& campo, const QVariant& valore) {
        ASSERT_TRUE(g->modello()->impostaValore(riga, g->modello()->colonnaDi(campo), valore)) << campo.toStdString();
    }
    // Changes only the database; a registry already loaded shows the person after RefreshFiltro.
    void inServizio(int id) {
        db().exec("UPDATE operatori SET in_servizio = true WHERE id_operatore = :id", {{"id", id}});
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Adds up the links of one profile over the five link tables, so a single number shows whether
    // a save wrote or lost something. In the fixture P1 gives 2, the two periods of person 10.
    // `codice` is bound once and used by the five counts.
    int collegamenti(const QString& codice) {
        return db().scalar<int>(
            "SELECT (SELECT count(*) FROM attivita_x_profili_professionali WHERE codice_profilo_professionale = :c)"
            " + (SELECT count(*) FROM tipologie_lavorazione_x_profili_professionali"
            "    WHERE codice_profilo_professionale = :c)"
            " + (SELECT count(*) FROM operatori_x_profili_professionali WHERE codice_profilo_professionale = :c)"
            " + (SELECT count(*) FROM profili_prof_x_gruppi_utenti WHERE codice_profilo_professionale = :c)"
            " + (SELECT count(*) FROM utenti_sw_x_profili_professionali WHERE codice_profilo_professionale = :c)",
            {{"c", codice}});
    }

    // Public so that the lambdas in the table of cases can reach it through a reference to the
    // fixture.
    QPointer<TFormProfiliProfessionali> f;
};

// Links are added while the profile has only the placeholder key; the save has to draw the code
// from the sequence and move every link to it.
TEST_F(ProfiliProfessionaliTest, NuovoProfiloConCollegamentiTrascinatiPrimaDelSalvataggio) {
    apri();
    f->actNuovo->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->editCodice->text(), "");   // the placeholder key is not shown
    QTest::keyClicks(f->editDescrizione, "Collaudatore");
    risposte().push(int(Dlg::Si));
    EXPECT_TRUE(f->rilascioAttivita(payload(f->frameRegistroAttivita, "codice_attivita", {"A5"})));
    EXPECT_EQ(ultimoMessaggio(), "Inserire l' Attività : \rTaglio?");
    // Two work types at once, after one question.
    risposte().push(int(Dlg::Si));
    EXPECT_TRUE(f->rilascioTipologie(payload(f->frameRegistroTipologie, "tipologia_lavorazione",
                                             {90, 91})));
    EXPECT_EQ(f->Dati().tipologie.rowCount(), 2);
    risposte().push(int(Dlg::Si));
    EXPECT_TRUE(f->rilascioOperatori(payload(f->frameRegistroOperatori, "id_operatore", {10})));
    EXPECT_EQ(ultimoMessaggio(), "Inserire l' Operatore : \rM10\rBianchi?");
    // The save refuses a person without a start date, as ControlliEDuplicati checks, so it is
    // filled in here.
    cella(f->gridOperatori, 0, "data_inizio", QDate(2025, 1, 1));
    risposte().push(int(Dlg::Si));
    EXPECT_TRUE(f->rilascioUtenti(payload(f->frameRegistroUtenti, "nome_utente", {"mrossi"})));
    EXPECT_TRUE(f->Dati().utenti.at(0, "validita_mostrata").isNull());   // the zero date shows nothing
    // Adding opens an empty group row and GruppoScelto then fills it; a row left without a group
    // would block the save. pg_monitor is a role PostgreSQL itself provides, so none has to be
    // created.
    f->navBarGruppi->nbiAggiungi->trigger();
    f->GruppoScelto("pg_monitor");
    // Drops the questions asked by the handlers, so that an empty list after the save means that
    // the save itself raised nothing.
    risposte().azzera();

    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // Cast to text because the profile's code is a string, although it comes from a sequence.
    const QString codice = db().scalar<QString>("SELECT currval('codice_profilo_professionale_seq')::text");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_profilo_professionale FROM profili_professionali"
                                   " WHERE descrizione_profilo = 'Collaudatore'"),
              codice);
    // One activity, two work types, one person, one user and one group make 6; the next check
    // proves that none stayed under the placeholder.
    EXPECT_EQ(collegamenti(codice), 6);
    EXPECT_EQ(collegamenti(ChiaveProvvisoria), 0);
    EXPECT_EQ(f->editCodice->text(), codice);
    EXPECT_EQ(f->windowTitle(), "Profilo Professionale :Collaudatore");
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(ProfiliProfessionaliTest, ControlliEDuplicati) {
    // P1 opens with two periods of person 10, so the drop below meets a person already linked. The
    // handler returns true even so; the row count and the unmodified state show that nothing was
    // added.
    apri();
    // Already linked: a warning and nothing added.
    EXPECT_TRUE(f->rilascioOperatori(payload(f->frameRegistroOperatori, "id_operatore", {10})));
    EXPECT_EQ(ultimoMessaggio(), profili::MessaggioOperatoreAssociato);
    EXPECT_EQ(f->Dati().operatori.rowCount(), 2);
    EXPECT_FALSE(f->DatiModificati());

    struct Caso {
        const char* nome;
        std::function<void(ProfiliProfessionaliTest&)> prepara;
        QString messaggio;
    };
    const Caso casi[] = {
        {"descrizione vuota", [](ProfiliProfessionaliTest& t) { t.f->editDescrizione->clear(); },
         profili::MessaggioDescrizione},
        {"operatore senza inizio",
         [](ProfiliProfessionaliTest& t) {
             // Person 11 is out of service and not in the registry at first, so the flag is
             // changed and the registry refreshed before the row can be dragged.
             t.inServizio(11);
             t.f->frameRegistroOperatori->RefreshFiltro();
             risposte().push(int(Dlg::Si));
             t.f->rilascioOperatori(t.payload(t.f->frameRegistroOperatori, "id_operatore", {11}));
         },
         profili::MessaggioDataInizio},
        {"gruppo non scelto", [](ProfiliProfessionaliTest& t) { t.f->navBarGruppi->nbiAggiungi->trigger(); },
         profili::MessaggioGruppo},
    };
    for (const Caso& c : casi) {
        c.prepara(*this);
        // The preparation may have asked a question of its own; clearing it makes the count of 1
        // below refer to the save alone.
        risposte().azzera();
        f->actSalva->trigger();
        ASSERT_EQ(risposte().richieste().size(), 1) << c.nome;
        EXPECT_EQ(ultimoMessaggio(), c.messaggio) << c.nome;
        EXPECT_TRUE(f->DatiModificati()) << c.nome;
        // Still the two periods of the fixture: a refused save must not write part of the links.
        EXPECT_EQ(collegamenti("P1"), 2) << c.nome;
        // Restores the loaded profile, so the next case breaks just its own rule.
        f->AnnullaModifiche();
    }
}

// Editing or deleting one period must not touch the other, although both have the same person and
// profile.
TEST_F(ProfiliProfessionaliTest, UnPeriodoModificatoSoloQuello) {
    apri();
    ASSERT_EQ(f->Dati().operatori.rowCount(), 2);
    // Finds the open period by its missing end date, so the test does not rely on the order in
    // which the two rows are loaded.
    const int riga = f->Dati().operatori.at(0, "data_termine").isNull() ? 0 : 1;
    cella(f->gridOperatori, riga, "data_termine", QDate(2025, 6, 30));
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // An update keyed by person and profile alone would have given the 2020 period the end date
    // 2025-06-30 too.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(data_inizio || '/' || data_termine, ',' ORDER BY data_inizio)"
                                   " FROM operatori_x_profili_professionali WHERE codice_profilo_professionale = 'P1'"),
              "2020-01-01/2020-12-31,2023-01-01/2025-06-30");
    // Deleting one period leaves the other.
    f->Dati().operatori.deleteRow(riga);
    // deleteRow acts on the data directly, past the grid, so the form is told by hand that there
    // is something to save.
    f->ImpostaDatiModificati();
    f->actSalva->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM operatori_x_profili_professionali"
                               " WHERE codice_profilo_professionale = 'P1'"),
              1);
}

// The deletion has to take account of people the form is not showing. The two answers are used in
// order: the first confirms the deletion, the second accepts the offer to see who is linked.
TEST_F(ProfiliProfessionaliTest, EliminazioneRifiutataConOperatoriFuoriServizio) {
    apri("P2");
    EXPECT_EQ(f->Dati().operatori.rowCount(), 0);   // in service only
    risposte().push(int(Dlg::Si));             // delete?
    risposte().push(int(Dlg::Si));             // show them?
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), profili::MessaggioOperatoriCollegati);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM profili_professionali WHERE codice_profilo_professionale = 'P2'"),
              1);
    // Accepting turns on the display of people out of service, brings their tab forward and
    // reloads the list, so Neri now appears.
    EXPECT_TRUE(f->cbMostraNonInServizio->isChecked());
    EXPECT_EQ(f->schedeDettagli->currentWidget()->objectName(), "tabOperatori");
    ASSERT_EQ(f->Dati().operatori.rowCount(), 1);
    EXPECT_EQ(f->Dati().operatori.at(0, "cognome_operatore").asString(), "Neri");

    // Without people the profile goes.
    db().exec("DELETE FROM operatori_x_profili_professionali WHERE codice_profilo_professionale = 'P2'");
    // One answer is enough this time: the link was removed directly in the database, so the second
    // question does not come up and the deletion goes through.
    risposte().push(int(Dlg::Si));
    f->actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM profili_professionali WHERE codice_profilo_professionale = 'P2'"),
              0);
}

}  // namespace

// A copy loaded before another station saved the profile is refused on
// save and on delete: the other station's text stays, nothing is written.
TEST_F(ProfiliProfessionaliTest, CopiaSuperataRifiutataAlSalvataggioEAllEliminazione) {
    // P3 has no links, so a refused deletion cannot be due to people still holding the profile.
    db().exec("INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo)"
              " VALUES ('P3', 'Verniciatore')");
    apri("P3");
    // The other session changes a column this form does not edit in the test, and the save is
    // still refused: the check concerns the record, not just the fields both sides touched.
    altraConnessione()->exec(
        "UPDATE profili_professionali SET mansioni_assegnate = 'Cabina 2' WHERE codice_profilo_professionale = 'P3'");
    QTest::keyClicks(f->editDescrizione, " capo");
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    // The typed text stays in the form after the refusal and is not silently discarded.
    EXPECT_TRUE(f->DatiModificati());
    // "Verniciatore capo" would mean that the stale copy had been written. concat treats NULL as
    // empty, so the description would still be readable if the duties were missing.
    EXPECT_EQ(db().scalar<QString>("SELECT concat(descrizione_profilo, '|', mansioni_assegnate)"
                                   " FROM profili_professionali WHERE codice_profilo_professionale = 'P3'"),
              "Verniciatore|Cabina 2");

    risposte().azzera();
    risposte().push(Dlg::Si);
    // Enabled by hand so that the deletion is tried from the stale copy, with the unsaved text
    // still in the form.
    f->actElimina->setEnabled(true);
    f->actElimina->trigger();
    // The queued yes has confirmed the deletion, so the last message is the refusal, and the count
    // below shows the row still there.
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM profili_professionali WHERE codice_profilo_professionale = 'P3'"),
              1);
}
