/*
 * Tests the yearly plan of internal audits, in which a process has its audit in a month and each
 * audit has a checklist. A first test covers the date helpers alone: the limits of a month, the
 * clamping of a date and the month behind a column name. The others drive the window: they queue
 * the answers to its questions, act on the grid or the panels, save, and compare the database with
 * what the window shows. The queue is used up in order, so the answers must be pushed before the
 * action that asks.
 */
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "quality/RegistrazioniQualita.h"
#include "quality/verifiche/TFormVerificheIspettive.h"
#include "quality/verifiche/VerificheIspettive.h"
#include "support/DbTest.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace vii = verificheIspettive;

// The limits are the first and last day of the month, with February ending on 29 in 2024 and on 28
// in 2025. A date outside them moves to the nearer limit: for March, 2 April becomes 31 March and
// 27 February becomes 1 March, while 15 March stays.
TEST(VerificheIspettive, LimitiDellaDataNelMese) {
    struct Caso {
        int anno, mese;
        QDate da, a;
    };
    for (const Caso& c : {Caso{2025, 3, QDate(2025, 3, 1), QDate(2025, 3, 31)},
                          Caso{2024, 2, QDate(2024, 2, 1), QDate(2024, 2, 29)},
                          Caso{2025, 2, QDate(2025, 2, 1), QDate(2025, 2, 28)},
                          Caso{2025, 12, QDate(2025, 12, 1), QDate(2025, 12, 31)}}) {
        const vii::LimitiData l = vii::limitiData(c.anno, c.mese);
        EXPECT_EQ(l.da, c.da) << c.anno << "/" << c.mese;
        EXPECT_EQ(l.a, c.a) << c.anno << "/" << c.mese;
    }
    const vii::LimitiData marzo = vii::limitiData(2025, 3);
    EXPECT_EQ(vii::dentroLimiti(QDate(2025, 4, 2), marzo), QDate(2025, 3, 31));
    EXPECT_EQ(vii::dentroLimiti(QDate(2025, 2, 27), marzo), QDate(2025, 3, 1));
    EXPECT_EQ(vii::dentroLimiti(QDate(2025, 3, 15), marzo), QDate(2025, 3, 15));
    // Month columns of the grid give 1 to 12; 0 means that the column is not a month.
    EXPECT_EQ(vii::meseDiCampo("marzo"), 3);
    EXPECT_EQ(vii::meseDiCampo("dicembre"), 12);
    EXPECT_EQ(vii::meseDiCampo("codice_processo"), 0);
}

namespace {

// Opens the audit window on three processes, of which just VEN has an audit: June 2025, number 7,
// planned. The other two start without one, so they can be planned from nothing.
class FinestraVerificheTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO qualita_processi_aziendali (codice_processo, descrizione_processo) VALUES"
            "  ('ACQ', 'Acquisti'), ('PROD', 'Produzione'), ('VEN', 'Vendite');"
            "INSERT INTO qualita_verifiche_ispettive_interne (codice_processo, anno, mese, id_verifica, pianificato)"
            "  VALUES ('VEN', 2025, 6, 7, true);");
        registraFinestreQualita();
        f = qobject_cast<TFormVerificheIspettive*>(registroFinestre().apri("TFormVerificheIspettive", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    // The pointer is null if the set-up failed before the window opened. Pending changes are
    // dropped before the window is deleted, and the database is torn down last.
    void TearDown() override {
        if (f) {
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Finds the row of a process in the loaded plan; a negative result means that it is not there.
    // The tests ask again at each use and keep no index, because a save or a new opening can
    // reload the plan.
    int riga(const QString& processo) {
        return registroSpalla::trova(f->Pianificazione(), "codice_processo", processo);
    }
    // Reads one month of the 2025 plan from the database. A column name cannot be a bound
    // parameter, so the row is turned into a JSON object and the month is looked up as a key.
    QString cella(const QString& processo, const QString& mese) {
        return Campo(db().scalarValue("SELECT CAST(to_jsonb(p) ->> :mese AS text) FROM planning_vii p"
                                      " WHERE anno = 2025 AND codice_processo = :p",
                                      {{"mese", mese}, {"p", processo}}))
            .asString();
    }
    // Gives the stored items as "number:question" in order of number, so that gaps in the
    // numbering can be seen.
    QStringList voci(const QString& processo, int mese) {
        const RowSet rs = db().query("SELECT id_item, domanda FROM qualita_verifiche_ispettive_interne_checklist"
                                     " WHERE anno = 2025 AND codice_processo = :p AND mese = :m ORDER BY id_item",
                                     {{"p", processo}, {"m", mese}});
        QStringList l;
        for (int i = 0; i < rs.rowCount(); ++i)
            l << rs.at(i, "id_item").asString() + ":" + rs.at(i, "domanda").asString();
        return l;
    }
    // Selects by the data of the entry and not by its text. If the value is missing, findData()
    // returns -1 and the box ends up with no selection.
    void scegli(QComboBox* c, const QVariant& dato) { c->setCurrentIndex(c->findData(dato)); }

    QPointer<TFormVerificheIspettive> f;
};

}  // namespace

// Planning from the grid changes just the window, which stays in edit; the database and the plan
// show it after the save. The month comes from the column clicked, so "marzo" gives month 3 and
// dates between 1 and 31 March.
TEST_F(FinestraVerificheTest, DoppioClickPianificaMarzo) {
    f->ApriPerModifica({2025});
    ASSERT_GE(riga("ACQ"), 0);
    f->gridPianificazione->impostaRigaCorrente(riga("ACQ"));
    EXPECT_TRUE(f->Verifica().isEmpty());
    risposte().push(Dlg::Si);
    f->pianificaDaGriglia(riga("ACQ"), "marzo");
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Pianificare la verifica del processo ACQ nel mese Selezionato ?");
    ASSERT_EQ(f->Verifica().rowCount(), 1);
    EXPECT_EQ(f->Verifica().at(0, "mese").asInteger(), 3);
    EXPECT_TRUE(f->Verifica().at(0, "pianificato").asBoolean());
    EXPECT_EQ(f->editMese->text(), "3");
    EXPECT_TRUE(f->cbPianificato->isChecked());
    EXPECT_EQ(f->LimitiDataVerifica().da, QDate(2025, 3, 1));
    EXPECT_EQ(f->LimitiDataVerifica().a, QDate(2025, 3, 31));
    EXPECT_EQ(f->Stato(), fgInEdit);

    f->actSalva->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(cella("ACQ", "marzo"), "PIANIFICATO");
    // The audit number is assigned by the time the save ends; the test asks for a positive one,
    // not for a given value.
    EXPECT_GT(db().scalar<int>("SELECT id_verifica FROM qualita_verifiche_ispettive_interne"
                               " WHERE codice_processo = 'ACQ'"),
              0);
    EXPECT_EQ(Campo(f->Pianificazione().value(riga("ACQ"), "marzo")).asString(), "PIANIFICATO");

    // The same month again: nothing, no question; an executed audit is not re-planned.
    risposte().azzera();
    f->pianificaDaGriglia(riga("ACQ"), "marzo");
    EXPECT_TRUE(risposte().richieste().isEmpty());
    // The audit is marked as executed directly in the database, so the year must be opened again
    // for the window to know it.
    db().exec("UPDATE qualita_verifiche_ispettive_interne SET eseguito = true WHERE codice_processo = 'ACQ'");
    f->ApriPerModifica({2025});
    f->gridPianificazione->impostaRigaCorrente(riga("ACQ"));
    // No answer is queued, as the single request expected here is the notice that the audit has
    // already been carried out.
    f->pianificaDaGriglia(riga("ACQ"), "aprile");
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, vii::MsgGiaEseguita);
}

// Moving an audit asks two questions, and the answers are taken in the order pushed. The row of
// VEN goes from month 6 to 9 and keeps number 7: the same audit is moved, not deleted and created
// again.
TEST_F(FinestraVerificheTest, RipianificareSpostaIlMese) {
    f->ApriPerModifica({2025});
    f->gridPianificazione->impostaRigaCorrente(riga("VEN"));
    risposte().push(Dlg::Si);   // re-plan
    risposte().push(Dlg::Si);   // plan in September
    f->pianificaDaGriglia(riga("VEN"), "settembre");
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste()[0].testo, vii::MsgRipianificare);
    f->actSalva->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT mese FROM qualita_verifiche_ispettive_interne WHERE codice_processo = 'VEN'"),
              9);
    EXPECT_EQ(db().scalar<int>("SELECT id_verifica FROM qualita_verifiche_ispettive_interne"
                               " WHERE codice_processo = 'VEN'"),
              7);
}

// The panel for a new plan is tried three times: with nothing chosen, with an audit that exists
// already, and with a free one. The first two must leave it open with a message, and the third
// closes it and opens the plan for editing.
TEST_F(FinestraVerificheTest, NuovoPianoGiaPianificatoERegistro) {
    f->actNuovo->trigger();
    EXPECT_TRUE(f->dpNuovaPianificazione->isVisible());
    EXPECT_TRUE(f->cbPianificatoNuovo->isChecked());
    EXPECT_FALSE(f->gbPianificazione->isEnabled());
    f->btnGeneraNuovoPiano->click();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, vii::MsgCampiNuovoPiano);

    // June 2025 for VEN is the audit stored by the set-up, so this choice must be refused.
    scegli(f->cbAnnoNuovo, 2025);
    scegli(f->cbMeseNuovo, 6);
    scegli(f->cbProcessoNuovo, "VEN");
    f->btnGeneraNuovoPiano->click();
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste()[1].testo,
              "Attenzione! La Verifica del processo è già stata Pianificata\r Selezionare una nuova pianificazione");
    EXPECT_EQ(f->cbAnnoNuovo->currentIndex(), -1);
    EXPECT_FALSE(f->cbPianificatoNuovo->isChecked());
    EXPECT_TRUE(f->dpNuovaPianificazione->isVisible());

    // A new year reaches the registry only once its first audit is saved.
    scegli(f->cbAnnoNuovo, 2026);
    scegli(f->cbMeseNuovo, 2);
    scegli(f->cbProcessoNuovo, "PROD");
    // The refusal has cleared the choices and the tick, so everything is set again here; the last
    // query counts just a planned audit.
    f->cbPianificatoNuovo->setChecked(true);
    f->btnGeneraNuovoPiano->click();
    EXPECT_FALSE(f->dpNuovaPianificazione->isVisible());
    EXPECT_TRUE(f->gbPianificazione->isEnabled());
    EXPECT_EQ(f->Stato(), fgInEdit);
    // The registry has to finish loading before it is searched, or the negative result below would
    // prove nothing.
    f->frameRegistroAnni->CompletaCaricamento();
    EXPECT_LT(registroSpalla::trova(f->frameRegistroAnni->GetQueryRegistro(), "anno", 2026), 0);
    f->actSalva->trigger();
    f->frameRegistroAnni->CompletaCaricamento();
    EXPECT_GE(registroSpalla::trova(f->frameRegistroAnni->GetQueryRegistro(), "anno", 2026), 0);
    EXPECT_EQ(f->Anno(), 2026);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM qualita_verifiche_ispettive_interne"
                               " WHERE anno = 2026 AND codice_processo = 'PROD' AND mese = 2 AND pianificato"),
              1);
}

// Follows the items of a checklist through numbering, copying and the deletion of their audit.
// Numbers are not reused to fill gaps: after 1 and 4 the new items get 5 and 6.
TEST_F(FinestraVerificheTest, VociNumerateCopiateESopravviventi) {
    // ACQ gets an audit in April without items, the target of the copy; VEN gets items 1 and 4,
    // one with a positive outcome and one without.
    db().execScript(
        "INSERT INTO qualita_verifiche_ispettive_interne (codice_processo, anno, mese, id_verifica)"
        "  VALUES ('ACQ', 2025, 4, 8);"
        "INSERT INTO qualita_verifiche_ispettive_interne_checklist (codice_processo, anno, mese, id_item, domanda,"
        "  esito_positivo) VALUES ('VEN', 2025, 6, 1, 'a', true), ('VEN', 2025, 6, 4, 'b', false);");
    f->ApriPerModifica({2025});
    f->gridPianificazione->impostaRigaCorrente(riga("VEN"));
    ASSERT_EQ(f->Checklist().rowCount(), 2);
    // Two new items after a highest 4: 5 and 6, in grid order.
    for (const char* domanda : {"c", "d"}) {
        const int r = f->gridChecklist->modello()->aggiungiRiga();
        f->gridChecklist->modello()->scrivi(r, "domanda", domanda);
    }
    f->actSalva->trigger();
    EXPECT_EQ(voci("VEN", 6), (QStringList{"1:a", "4:b", "5:c", "6:d"}));

    // Copied to ACQ April (no items): each under its number + 1, outcomes kept.
    db().exec("DELETE FROM qualita_verifiche_ispettive_interne_checklist WHERE id_item IN (4, 6)");
    f->ApriPerModifica({2025});
    f->gridPianificazione->impostaRigaCorrente(riga("VEN"));
    f->actCopiaChecklist->trigger();
    EXPECT_TRUE(f->dpCopiaChecklist->isVisible());
    scegli(f->cbAnnoCopia, 2025);
    // ACQ has no audit in May, so the copy is refused with a message. The panel keeps the other
    // choices, and correcting the month is enough for the second attempt.
    scegli(f->cbMeseCopia, 5);
    scegli(f->cbProcessoCopia, "ACQ");
    f->btnCreaNuovaChecklist->click();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, vii::MsgCopiaNonPianificata);
    scegli(f->cbMeseCopia, 4);
    f->btnCreaNuovaChecklist->click();
    EXPECT_FALSE(f->dpCopiaChecklist->isVisible());
    EXPECT_EQ(voci("ACQ", 4), (QStringList{"2:a", "6:c"}));
    // Item 2 is the copy of item 1, whose outcome was positive.
    EXPECT_TRUE(db().scalar<bool>("SELECT esito_positivo FROM qualita_verifiche_ispettive_interne_checklist"
                                  " WHERE codice_processo = 'ACQ' AND id_item = 2"));

    // Deleting the audit leaves its items; a new audit of that month shows them.
    f->gridPianificazione->impostaRigaCorrente(riga("ACQ"));
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM qualita_verifiche_ispettive_interne"
                               " WHERE codice_processo = 'ACQ'"),
              0);
    EXPECT_EQ(voci("ACQ", 4), (QStringList{"2:a", "6:c"}));
    f->gridPianificazione->impostaRigaCorrente(riga("ACQ"));
    // Answers the question about planning April again, for which the deleted audit has left the
    // place free.
    risposte().push(Dlg::Si);
    f->pianificaDaGriglia(riga("ACQ"), "aprile");
    f->actSalva->trigger();
    // The row is selected again after the save, so that the checklist read next is the one of ACQ.
    f->gridPianificazione->impostaRigaCorrente(riga("ACQ"));
    EXPECT_EQ(gestione::valoriColonna(f->Checklist(), "id_item"), (QVariantList{2, 6}));
}
