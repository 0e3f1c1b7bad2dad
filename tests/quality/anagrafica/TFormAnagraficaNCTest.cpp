/*
 * Drives the non-conformity class window the way a user does, through key presses, actions, grid
 * cells and navigation bars, and checks the outcome in the window, in the side register of classes
 * and in the tables. The codes grid and the information grid are linked: the second shows the
 * items of the row current in the first, so a test picks the code before it touches its items.
 * risposte() stands in for the user at the dialogs: answers are queued before the action that
 * asks, and the requests are read after it. Layout and printing are covered too, one in a child
 * process and the other through the produced PDF.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/grid/TendinaLookup.h"
#include "core/report/ImpaginazioneReport.h"
#include "quality/RegistrazioniQualita.h"
#include "quality/anagrafica/TFormAnagraficaNC.h"
#include "support/CellaGriglia.h"
#include "support/DbTest.h"
#include "support/ProcessoFiglio.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Opens the window through the registry without naming a record, so each test starts on CL1, the
// first class. The requests are cleared once the window is open, and the window is deleted before
// the registry and the database are cleaned up.
class FinestraAnagraficaNCTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO info_dati_processo (codice_info, descrizione_info) VALUES"
            "  ('TEMP', 'Temperatura'), ('PRES', 'Pressione'), ('OPER', 'Operatore');"
            "INSERT INTO classi_codici_non_conformita VALUES"
            "  ('CL1', 'Difetti visivi', false), ('CL2', 'Dimensionali', true), ('CL3', 'Vuota', false);"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc) VALUES"
            "  ('001', 'Graffio', 'CL1'), ('002', 'Ammaccatura', 'CL1'), ('D01', 'Fuori quota', 'CL2');"
            "INSERT INTO info_richieste_x_nc (codice_nc, codice_info) VALUES ('001', 'TEMP'), ('001', 'PRES');");
        registraFinestreQualita();
        f = qobject_cast<TFormAnagraficaNC*>(registroFinestre().apri("TFormAnagraficaNC", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    void TearDown() override {
        // The pointer may be null if the window never opened; deleting null does nothing.
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    QStringList righe(TestoSql sql) {
        const RowSet rs = db().query(sql);
        QStringList l;
        for (int i = 0; i < rs.rowCount(); ++i) {
            QStringList campi;
            for (int c = 0; c < rs.columnCount(); ++c) campi << Campo(rs.value(i, c)).asString();
            l << campi.join(u'|');
        }
        return l;
    }
    // Completes the loading of the register before reading it, so that the list covers all its
    // rows and not just those read so far.
    QStringList classiRegistro() {
        TFrameRegistroSpalla* r = f->frameRegistroClassi;
        r->CompletaCaricamento();
        QStringList l;
        for (int i = 0; i < r->GetQueryRegistro().rowCount(); ++i)
            l << r->GetQueryRegistro().at(i, "codice_classe_nc").asString();
        return l;
    }
    // The assertion returns from this helper and not from the calling test, which goes on to its
    // own checks. On failure it prints the first message shown.
    void nessunMessaggio() {
        ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    }
    void scriviClasse(const QString& codice) {
        // With the old text selected, typing replaces it; without this the new code would be mixed
        // with "CL1".
        f->editCodiceClasse->selectAll();
        QTest::keyClicks(f->editCodiceClasse, codice);
    }

    QPointer<TFormAnagraficaNC> f;
};

TEST_F(FinestraAnagraficaNCTest, ApertaSullaPrimaClasse) {
    EXPECT_TRUE(f->isVisible());
    // This is the title of a class that was opened; after a save the tests expect the other form,
    // "Classe NC: CLX".
    EXPECT_EQ(f->windowTitle(), "Non Conformità di Classe CL1");
    EXPECT_EQ(f->editCodiceClasse->text(), "CL1");
    EXPECT_EQ(f->editDescrizioneClasse->text(), "Difetti visivi");
    EXPECT_FALSE(f->cbNecessitaSegregazione->isChecked());
    // One line per class, the class without codes too.
    EXPECT_EQ(classiRegistro(), (QStringList{"CL1", "CL2", "CL3"}));

    // Columns are reached by field name through colonnaDi, so the checks do not depend on their
    // order in the grid.
    KvaRowSetModel* m = f->gridCodici->modello();
    ASSERT_EQ(m->rowCount(), 2);
    // The class of a code follows the class shown in the window, so its column is read-only while
    // the code itself can be typed.
    EXPECT_FALSE(m->cellaModificabile(0, m->colonnaDi("codice_classe_nc")));
    EXPECT_TRUE(m->cellaModificabile(0, m->colonnaDi("codice_nc")));
    for (const char* nascosta : {"consuma_materiale", "dichiara_materiale_consumato"})
        EXPECT_FALSE(m->colonna(m->colonnaDi(nascosta)).visibile) << nascosta;
    // The information panel follows the focused code.
    f->gridCodici->impostaRigaCorrente(0);
    EXPECT_EQ(gestione::valoriColonna(*f->gridInformazioni->rowSet(), "codice_info"), (QVariantList{"PRES", "TEMP"}));
    // Code 002 requires no information, so the panel has to empty and not keep the items of 001.
    f->gridCodici->impostaRigaCorrente(1);
    EXPECT_EQ(f->gridInformazioni->rowSet()->rowCount(), 0);
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
}

// 80 % of the screen's width and height, truncated. The test screen is
// smaller than the window's least size: FinestraAnagraficaNCSchermo runs
// this on a screen large enough.
TEST_F(FinestraAnagraficaNCTest, OttantaPercentoDelloSchermo) {
    const QSize area = f->screen()->availableGeometry().size();
    // The expected size holds only where 80 % is not below the window's least size; on narrower
    // screens the test is skipped, not failed.
    if (area.width() < 1200) GTEST_SKIP() << "schermo di " << area.width() << " pixel";
    EXPECT_EQ(f->size(), QSize(int(area.width() * 0.8), int(area.height() * 0.8)));
}

// Needs neither the database nor a window of its own, so it is a plain TEST: it runs the test
// above by name in a child process with its own screen. The name is a string and has to follow any
// rename of that test. On 1601 x 999, 80 % is 1280.8 x 799.2, so the window must measure 1280 x
// 799; rounding would give a width of 1281, which is how this size tells truncation from rounding.
TEST(FinestraAnagraficaNCSchermo, OttantaPercentoDelloSchermo) {
    const EsitoProcessoFiglio esito =
        eseguiTestSuSchermo("FinestraAnagraficaNCTest.OttantaPercentoDelloSchermo", 1601, 999);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}

TEST_F(FinestraAnagraficaNCTest, RegistroTrovaLaClasseDaUnSuoCodice) {
    TFrameRegistroSpalla* r = f->frameRegistroClassi;
    struct Caso {
        const char* filtro;
        const char* testo;
        QStringList classi;
    };
    // The class list is narrowed by its codes too: "D01" leads to CL2, and "ammacc" finds CL1
    // through the description Ammaccatura, whatever the case of the letters. "vuota" matches the
    // description of CL3, and an empty text brings all three classes back.
    for (const auto& c : {Caso{"Codice Non Conformità", "D01", {"CL2"}},
                          Caso{"Codice Non Conformità", "ammacc", {"CL1"}},
                          Caso{"Codice Classe Non Conformità", "vuota", {"CL3"}},
                          Caso{"Codice Classe Non Conformità", "", {"CL1", "CL2", "CL3"}}}) {
        r->SelezionaFiltro(c.filtro);
        r->edFiltro->setEditText(c.testo);
        r->EseguiFiltro(r->FiltroCorrente());
        EXPECT_EQ(classiRegistro(), c.classi) << c.testo;
    }
}

// A class renamed in the window keeps its codes; a code added in the grid
// takes its process information from the panel's look-up. A code left
// without its code is refused first, and nothing is lost.
TEST_F(FinestraAnagraficaNCTest, ClasseRinominataTieneICodici) {
    scriviClasse("clx");
    // The editor turns small letters into capitals, so "clx" is stored as CLX.
    EXPECT_EQ(f->editCodiceClasse->text(), "CLX");
    f->navBarCodici->nbiAggiungi->trigger();
    // The added code becomes the current row, after the two already there at 0 and 1.
    const int nuovo = f->gridCodici->rigaCorrente();
    ASSERT_EQ(nuovo, 2);
    EXPECT_TRUE(f->DatiModificati());
    // First attempt, with the new code still blank: the rename of the class is pending as well and
    // must not be written by itself.
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Codice di non conformità mancante");
    EXPECT_EQ(righe("SELECT codice_classe_nc FROM classi_codici_non_conformita ORDER BY 1"),
              (QStringList{"CL1", "CL2", "CL3"}));
    // The refused row is still in the grid, ready to be completed.
    EXPECT_EQ(f->gridCodici->modello()->rowCount(), 3);

    // Forgets the refusal, so that nessunMessaggio() below judges the second save only.
    risposte().azzera();
    ASSERT_TRUE(cellaGriglia::digita(f->gridCodici, nuovo, "codice_nc", "003"));
    ASSERT_TRUE(cellaGriglia::digita(f->gridCodici, nuovo, "descrizione_nc", "Bava"));
    // The information panel works on the current code: the new row is made current again so that
    // the item goes to 003 and not to another code.
    f->gridCodici->impostaRigaCorrente(nuovo);
    f->navBarInformazioni->nbiAggiungi->trigger();
    // The look-up offers all the defined items in order of code, although they were inserted as
    // TEMP, PRES, OPER.
    EXPECT_EQ(tendinaLookup::offerti(f->gridInformazioni, 0, "codice_info"),
              (QStringList{"OPER", "PRES", "TEMP"}));
    ASSERT_TRUE(tendinaLookup::scegli(f->gridInformazioni, 0, "codice_info", "OPER"));
    f->actSalva->trigger();
    nessunMessaggio();

    EXPECT_EQ(righe("SELECT codice_nc, codice_classe_nc, descrizione_nc, scarto_diretto FROM codifica_non_conformita"
                    " ORDER BY 1"),
              (QStringList{"001|CLX|Graffio|false", "002|CLX|Ammaccatura|false", "003|CLX|Bava|false",
                           "D01|CL2|Fuori quota|false"}));
    EXPECT_EQ(righe("SELECT codice_nc, codice_info FROM info_richieste_x_nc ORDER BY 1, 2"),
              (QStringList{"001|PRES", "001|TEMP", "003|OPER"}));
    EXPECT_EQ(f->windowTitle(), "Classe NC: CLX");
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
    // The rename moves the class from first to last in the register, which shows that the list was
    // read again after the save.
    EXPECT_EQ(classiRegistro(), (QStringList{"CL2", "CL3", "CLX"}));
    TFrameRegistroSpalla* r = f->frameRegistroClassi;
    // The current row follows the class to its new place instead of staying at the top.
    EXPECT_EQ(r->GetQueryRegistro().at(r->RigaCorrente(), "codice_classe_nc").asString(), "CLX");
    // The codes as stored, the class column with them.
    ASSERT_EQ(f->Dati().codici.rowCount(), 3);
    EXPECT_EQ(f->Dati().codici.at(2, "codice_classe_nc").asString(), "CLX");
}

TEST_F(FinestraAnagraficaNCTest, NuovaClasse) {
    f->actNuovo->trigger();
    // Ends the test here if no new record was started, since the typing below would then change
    // CL1.
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_TRUE(f->editCodiceClasse->text().isEmpty());
    EXPECT_EQ(f->gridCodici->modello()->rowCount(), 0);
    QTest::keyClicks(f->editCodiceClasse, "cl4");
    QTest::keyClicks(f->editDescrizioneClasse, "Contaminazioni");
    // A new class starts with the flag off, so one click turns it on, and true is expected in the
    // table.
    f->cbNecessitaSegregazione->click();
    f->navBarCodici->nbiAggiungi->trigger();
    ASSERT_TRUE(cellaGriglia::digita(f->gridCodici, 0, "codice_nc", "C01"));
    f->actSalva->trigger();
    nessunMessaggio();
    // The join returns a row only if the code was stored under the new class, so one comparison
    // covers both tables.
    EXPECT_EQ(righe("SELECT c.codice_classe_nc, c.descrizione_classe_nc, c.necessita_segregazione, n.codice_nc"
                    "  FROM classi_codici_non_conformita c JOIN codifica_non_conformita n USING (codice_classe_nc)"
                    " WHERE codice_classe_nc = 'CL4'"),
              QStringList{"CL4|Contaminazioni|true|C01"});
    EXPECT_EQ(f->windowTitle(), "Classe NC: CL4");
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(FinestraAnagraficaNCTest, EliminaClasseOppureMostraIlRifiuto) {
    // Code 002 belongs to CL1, the class on screen, so deleting that class has to be refused.
    db().exec("INSERT INTO non_conformita_rilevate (codice_nc) VALUES ('002')");
    // One answer is enough: it serves the question, and the refusal is only recorded.
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    ASSERT_EQ(risposte().richieste().size(), 2);   // the question, then the refusal
    EXPECT_EQ(risposte().richieste()[0].testo, "Eliminare \rNon Conformità di Classe CL1?");
    EXPECT_EQ(risposte().richieste()[1].tipo, Dlg::TipoErrore);
    const QString rifiuto = risposte().richieste()[1].testo;
    // The user gets a readable sentence and not the bare database error; only its telling words
    // are checked.
    EXPECT_TRUE(rifiuto.contains("ancora utilizzato")) << rifiuto.toStdString();
    EXPECT_EQ(righe("SELECT codice_nc FROM codifica_non_conformita WHERE codice_classe_nc = 'CL1' ORDER BY 1"),
              (QStringList{"001", "002"}));
    EXPECT_EQ(f->Dati().codiceClasse(), "CL1");

    // Moving the register to CL2 brings that class into the window, so the delete below acts on
    // it. Its code D01 is not used by any detected non-conformity, and this time the delete goes
    // through.
    f->frameRegistroClassi->RicaricaEPosiziona("codice_classe_nc", "CL2");
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // Only the question: a second request would be a refusal.
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(classiRegistro(), (QStringList{"CL1", "CL3"}));
    EXPECT_TRUE(righe("SELECT codice_nc FROM codifica_non_conformita WHERE codice_nc = 'D01'").isEmpty());
    EXPECT_EQ(f->Dati().codiceClasse(), "CL1");   // the first class left is shown
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(FinestraAnagraficaNCTest, StampaDeiCodiciConIlCodiceABarre) {
    // The layout shipped with the sources is used, reached from the migrations folder, so a change
    // to that report is tested here as well.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/codici_nc_x_classe.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    // The layout goes into report_standard under its report name, and its bytes are bound as a
    // parameter because they cannot be written into the SQL text.
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('codici_nc_x_classe', :corpo)",
              {{"corpo", modello.readAll()}});
    const QString pdf = cartellaTemporanea() + "/codici_nc.pdf";
    // For a preview the queued answer is the path of the PDF to write, so it must be in place
    // before the print starts.
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << risposte().richieste().value(0).testo.toStdString();
    EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");

    const QString testo = testoPdf(pdf);
    // "1/1" also says that the print fits on one page, which is why looking at the first page
    // alone is enough below.
    for (const char* atteso : {"Elenco dei codici di Non Conformità", "Classe: CL1 - Difetti visivi",
                               "Classe: CL2 - Dimensionali", "Necessita Segregazione", "Graffio", "Fuori quota",
                               "Pagina:", "1/1"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    // The logos are missing here: empty pictures, the print goes on.
    QStringList barre;
    // Bars are drawn, not written, so the text of the PDF cannot prove them. The laid-out page is
    // read instead, with the symbology and the encoded value of each bar code. CL3 has no codes
    // and adds none to the list.
    for (const auto& e : f->Report().PagineDelDocumento().front().elementi)
        if (e.tipo == impaginazione::TipoElemento::CodiceABarre) barre << e.oggetto->simbologia + ":" + e.testo;
    EXPECT_EQ(barre, (QStringList{"code128:NC001", "code128:NC002", "code128:NCD01"}));
}

}  // namespace
