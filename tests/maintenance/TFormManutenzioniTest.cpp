/*
 * Checks the definition of periodic maintenances at two levels: the validation functions called
 * directly on row sets, and the window that edits, saves, lists and deletes them. The base fixture
 * seeds machines and operators; the derived one also opens the window and clears the recorded
 * dialogs. Window tests fill the form with nuova(), add machines with trascina() and then trigger
 * the save, so a test can leave out or spoil one step and look at the refusal. Answers to
 * questions must be queued before the action that asks.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "maintenance/RegistrazioniManutenzione.h"
#include "maintenance/definizioni/Manutenzioni.h"
#include "maintenance/definizioni/TFormManutenzioni.h"
#include "production/RegistrazioniProduzione.h"
#include "production/TFrameDistintaBase.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace man = manutenzioni;

namespace {

// Machines M1, M2; operator 1 "Rossi Mario" (RESPMAN, with e-mail), 2
// "Bianchi Anna" (MAN, without).
class ManutenzioniTest : public DbTest {
protected:
    // The operators differ in their e-mail address: 1 is accepted as responsible and 2 is refused,
    // and the tests below rely on it.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
            "  ('M1', 'Tornio'), ('M2', 'Fresa');"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, email) VALUES"
            "  (1, 'Rossi', 'Mario', 'mario@example.com'), (2, 'Bianchi', 'Anna', NULL);"
            "INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale, data_inizio)"
            "  VALUES (1, 'RESPMAN', '2020-01-01'), (2, 'MAN', '2020-01-01');");
    }
};

class FinestraManutenzioniTest : public ManutenzioniTest {
protected:
    void SetUp() override {
        ManutenzioniTest::SetUp();
        // Both sets of windows are registered before the opening, which finds the window by its
        // name.
        registraFinestreProduzione();
        registraFinestreManutenzione();
        f = qobject_cast<TFormManutenzioni*>(registroFinestre().apri("TFormManutenzioni", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    // The window is deleted before the base teardown, with its modified flag cleared because a
    // test may stop on a form that is still unsaved.
    void TearDown() override {
        if (f) {
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        ManutenzioniTest::TearDown();
    }
    // Hands the window the payload of a drag from the machine registry, without mouse events. The
    // source is named after the registry frame of the window itself. A code other than M1 gets the
    // description of M2, so pass just these two.
    void trascina(std::initializer_list<const char*> codici) {
        PayloadRegistro p;
        p.registro = f->frameRegistroRisorse->objectName();
        p.campiChiave = {"codice_risorsa_tecnologica"};
        for (const char* c : codici) {
            RigaRegistro r;
            r.chiave = {c};
            r.valori.insert("codice_risorsa_tecnologica", c);
            r.valori.insert("descrizione_risorsa_tecnologica", QString(c) == "M1" ? "Tornio" : "Fresa");
            p.righe << r;
        }
        f->AggiungiRisorseTrascinate(p);
    }
    // Fills in a new maintenance without machines and without saving it, so the caller decides
    // what is still missing.
    void nuova(const char* descrizione, int periodo, const char* unita, int responsabile) {
        f->actNuovo->trigger();
        QTest::keyClicks(f->editDescrizione, descrizione);
        f->lkTipoManutenzione->setCurrentIndex(f->lkTipoManutenzione->findData("MAN"));
        // A value that is not found gives index -1 and leaves the combo without a choice; the
        // first entry is then taken so that the type is not what the save refuses.
        if (f->lkTipoManutenzione->currentIndex() < 0) f->lkTipoManutenzione->setCurrentIndex(0);
        f->editPeriodicita->setValue(periodo);
        f->cbUnitaMisura->setCurrentText(unita);
        f->lkResponsabile->setCurrentIndex(f->lkResponsabile->findData(responsabile));
    }
    QString ultimoMessaggio() {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    QPointer<TFormManutenzioni> f;
};

}  // namespace

// Each step corrects just the field refused before it, so the sequence of messages proves the
// order of the checks. A new check needs its own step at its place in the sequence.
TEST_F(ManutenzioniTest, ControlliDelSalvataggioInOrdine) {
    RowSet articolo = man::leggiArticolo(db(), QString());
    man::nuovaManutenzione(articolo);
    RowSet risorse = man::leggiRisorse(db(), QString());
    // Period, unit and responsible start out valid, so the first refusals can come only from the
    // article.
    man::Periodicita p{12, "MES", 1, 1};
    // Captures by reference, so each call judges the values as they stand at that moment.
    auto esito = [&] { return man::controllaDefinizione(db(), articolo, p, risorse); };
    EXPECT_EQ(esito(), "Indicare il Tipo di Manutenzione");
    articolo.setValue(0, "codice_classe_articolo", "MAN");
    EXPECT_EQ(esito(), "Indicare la Descrizione della Manutenzione");
    articolo.setValue(0, "descrizione_articolo", "Lubrificazione");
    // Zero and null are refused alike, with the same message.
    for (const QVariant& v : {QVariant(0), QVariant()}) {
        p.valore = v;
        EXPECT_EQ(esito(), "Indicare la Periodicità della Manutenzione");
    }
    p.valore = 12;
    p.unita.clear();
    EXPECT_EQ(esito(), "Indicare l'Unità di Misura Associata alla Periodicità");
    p.unita = "MES";
    p.responsabile = QVariant();
    EXPECT_EQ(esito(), "Indicare il Responsabile della Manutenzione");
    // Operator 2 exists but has no e-mail address, which is a different refusal from having no
    // responsible.
    p.responsabile = 2;
    EXPECT_EQ(esito(), "Il Responsabile Scelto non ha un indirizzo email");
    p.responsabile = 1;
    EXPECT_EQ(esito(), "Indicare le Risorse Tecnologiche Associate alla Manutenzione");
    ASSERT_TRUE(man::aggiungiRisorsa(risorse, "M1", "Tornio"));
    // Adding the same machine again returns false instead of making a second row.
    EXPECT_FALSE(man::aggiungiRisorsa(risorse, "M1", "Tornio"));
    // An empty message means that the definition can be saved.
    EXPECT_EQ(esito(), "");
}

TEST_F(FinestraManutenzioniTest, NuovaConDueRisorseEPoiPeriodicitaCambiata) {
    nuova("Lubrificazione", 12, "MES", 1);
    trascina({"M1", "M2"});
    // M1 is already in the list: the window reports it and stays at two machines.
    trascina({"M1"});
    EXPECT_EQ(ultimoMessaggio(), "Risorsa già Associata alla Manutenzione");
    ASSERT_EQ(f->Risorse().rowCount(), 2);
    f->editPreavviso->setValue(1);
    // The message about the duplicate is dropped, so the check after the save sees only what the
    // save itself has to say.
    risposte().azzera();
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();

    // The code is assigned by the save, so the article is looked up by its description.
    const QString codice = db().scalar<QString>(
        "SELECT codice_articolo FROM articoli WHERE descrizione_articolo = 'Lubrificazione'");
    EXPECT_TRUE(codice.startsWith(QString::number(QDate::currentDate().year()))) << codice.toStdString();
    const RowSet a = db().query("SELECT fittizio, codice_unita_misura, magazzino_destinazione, codice_conto, codice_iva"
                                "  FROM articoli WHERE codice_articolo = :c", {{"c", codice}});
    // The test entered neither this flag nor the warehouse and account checked below: the save
    // fills them in. The unit is the one chosen for the period.
    EXPECT_TRUE(a.at(0, "fittizio").asBoolean());
    EXPECT_EQ(a.at(0, "codice_unita_misura").asString(), "MES");
    EXPECT_EQ(a.at(0, "magazzino_destinazione").asString(), "MANUT");
    EXPECT_EQ(a.at(0, "codice_conto").asString(), "04.01");
    // Puts the rows of all machines in one string, sorted by machine, so a single comparison
    // covers them. A null column would drop out of the string instead of leaving an empty place,
    // and so would also fail the comparison.
    static constexpr const char* righe = "SELECT string_agg(concat_ws('|', codice_risorsa_tecnologica, valore, codice_unita_misura,"
                        " tipo_manutenzione, manutenzione_straordinaria, giorni_preavviso, id_operatore), ';'"
                        " ORDER BY codice_risorsa_tecnologica) FROM manutenzioni_x_risorse_tecnologiche"
                        " WHERE codice_articolo = :c";
    EXPECT_EQ(db().scalar<QString>(righe, {{"c", codice}}), "M1|12|MES|T|f|1|1;M2|12|MES|T|f|1|1");
    EXPECT_EQ(f->windowTitle(), "Manutenzione: " + codice + " Lubrificazione");

    // Reloaded from the registry with its task list's first revision.
    EXPECT_EQ(f->editCodice->text(), codice);
    // The save also created the first revision of the task list, which the test never asked for.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM distinta_base WHERE codice_articolo = :c", {{"c", codice}}), 1);
    // The period is entered once in the window but stored on each machine's row, so both rows must
    // change.
    f->editPeriodicita->setValue(3);
    f->cbUnitaMisura->setCurrentText("GIO");
    f->actSalva->trigger();
    EXPECT_EQ(db().scalar<QString>(righe, {{"c", codice}}), "M1|3|GIO|T|f|1|1;M2|3|GIO|T|f|1|1");
}

TEST_F(FinestraManutenzioniTest, RifiutiRegistroEliminazione) {
    // Operator 2 has no e-mail address, so this save is bound to be refused.
    nuova("Pulizia", 7, "GIO", 2);
    trascina({"M1"});
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Il Responsabile Scelto non ha un indirizzo email");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli WHERE descrizione_articolo = 'Pulizia'"), 0);
    // A refused save writes nothing and keeps the form modified, so the user can correct it and
    // save again, as happens below.
    EXPECT_TRUE(f->DatiModificati());

    // The maintenance is still unsaved here, which is why attachments are refused.
    f->AllegatiAttivati();
    EXPECT_EQ(ultimoMessaggio(), "Errore! Salvare la manutenzione prima di allegare un file");

    f->lkResponsabile->setCurrentIndex(f->lkResponsabile->findData(1));
    f->actSalva->trigger();
    const QString codice = db().scalar<QString>("SELECT codice_articolo FROM articoli WHERE descrizione_articolo = 'Pulizia'");
    ASSERT_FALSE(codice.isEmpty());

    // A maintenance article without machines is not listed; extraordinary ones neither.
    db().execScript("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
                    "  VALUES ('ORFANA', 'Senza risorse', 'MAN'), ('STR1', 'Straordinaria', 'MAN');"
                    "INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica,"
                    "  manutenzione_straordinaria) VALUES ('STR1', 'M1', true);");
    // The rows above were inserted behind the window's back, so the registry is read again and its
    // loading completed before the rows are counted.
    f->frameRegistroManutenzioni->RefreshFiltro();
    f->frameRegistroManutenzioni->CompletaCaricamento();
    const RowSet& reg = f->frameRegistroManutenzioni->GetQueryRegistro();
    // ORFANA has no machine and STR1 is extraordinary, which leaves the one saved above.
    ASSERT_EQ(reg.rowCount(), 1);
    EXPECT_EQ(reg.at(0, "codice_articolo").asString(), codice);

    // The delete takes the links and every revision of the task list.
    db().exec("SELECT bom_crea_nuova_revisione_articolo(:c)", {{"c", codice}});
    // One revision comes from the save and one from the call above; with a single one the deletion
    // could not show that it takes them all.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM distinta_base WHERE codice_articolo = :c", {{"c", codice}}), 2);
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // Counts cannot be negative, so a sum of zero means that article, task lists and machine links
    // are all gone.
    EXPECT_EQ(db().scalar<int>("SELECT (SELECT count(*) FROM articoli WHERE codice_articolo = :c)"
                               " + (SELECT count(*) FROM distinta_base WHERE codice_articolo = :c)"
                               " + (SELECT count(*) FROM manutenzioni_x_risorse_tecnologiche WHERE codice_articolo = :c)",
                               {{"c", codice}}),
              0);
}
