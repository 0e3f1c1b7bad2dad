/*
 * Drives the packing window as a user would: it is opened through the window registry, filled by a
 * drop of articles, and operated through its actions and buttons. Dialogs do not wait for anybody:
 * their requests are recorded in risposte(), and answers are pushed there before the action that
 * asks for them. Results are read both from the window's state and from the database, so a case
 * shows whether the two agree.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "shipping/packing/PackingTestComune.h"
#include "shipping/packing/TFormGestionePacking.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace Dlg = KvaMessageDialog;

namespace {

// Opens the window on demand and keeps it in a QPointer, which turns null if the window is
// destroyed elsewhere. Both sets of windows are registered in SetUp because apri() finds the
// window by its class name.
class FinestraPackingTest : public PackingTest {
protected:
    void SetUp() override {
        PackingTest::SetUp();
        registraFinestreCore();
        registraFinestreSpedizioni();
        risposte().azzera();
    }
    void TearDown() override {
        // The window goes first, while the registry and the base fixture still exist. Deleting a
        // null pointer is harmless, so tests that never opened it need no check.
        delete f.data();
        registroFinestre().azzera();
        PackingTest::TearDown();
    }
    void apri() {
        f = qobject_cast<TFormGestionePacking*>(registroFinestre().apri("TFormGestionePacking", nullptr));
        ASSERT_TRUE(f);
    }
    // A new packing of C1 under VEN with the articles dropped from the registry.
    void nuova(const QStringList& articoli) {
        // Hides the fixture's own nuova, which fills row sets without a window. A window that is
        // already open is reused.
        if (!f) apri();
        f->actNuovo->trigger();
        ASSERT_EQ(f->Stato(), fgAfterInsert);
        f->editCausale->setCurrentIndex(f->editCausale->findData("VEN"));
        f->ImpostaSoggetto("C1");
        // Imitates what the article registry puts into a drag: each row carries its key and its
        // fields. The -1 stands for a drop outside the existing rows.
        PayloadRegistro p{"frameRegistroArticoli", {"codice_articolo"}, {}};
        for (const QString& a : articoli) p.righe << RigaRegistro{{a}, {{"codice_articolo", a}}};
        ASSERT_TRUE(f->gridRighePacking->rilascia(p, -1));
    }
    // Gives the last dialog recorded since the previous azzera(), or an empty string. Tests clear
    // the record first when an older message could be mistaken for the new one.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    QPointer<TFormGestionePacking> f;
};

}  // namespace

TEST_F(FinestraPackingTest, NuovaSalvataInSolaLetturaFinoAModifica) {
    nuova({"A", "B"});
    EXPECT_EQ(f->Righe().rowCount(), 2);
    EXPECT_EQ(f->Righe().at(0, "magazzino_provenienza").asString(), "MA");
    EXPECT_TRUE(f->DatiModificati());
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    // The number appears in the field after saving, replacing the placeholder NuovoId.
    const int id = f->editIdPacking->text().toInt();
    EXPECT_NE(id, packing::NuovoId);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing_righe WHERE id_packing = :p", {{"p", id}}), 2);
    EXPECT_TRUE(f->SolaLettura());
    // In read-only state the grid must refuse the drop, not just ignore its content.
    EXPECT_FALSE(f->gridRighePacking->rilascia(
        PayloadRegistro{"frameRegistroArticoli", {"codice_articolo"}, {RigaRegistro{{"A"}, {}}}}, -1));
    f->btnModifica->click();
    EXPECT_FALSE(f->SolaLettura());

    // Once shipped, neither "Modifica" nor "&Elimina" touch it.
    f->AnnullaModifiche();
    db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, data_bolla, codice_soggetto)"
              " VALUES (40, '203100007', '2031', '2031-03-05', 'C1')");
    db().exec("UPDATE packing SET id_ddt_uscita = 40 WHERE id_packing = :p", {{"p", id}});
    // The delivery note was linked behind the window's back, so the packing is loaded again before
    // trying to change it.
    f->ApriPerModifica({id});
    risposte().azzera();
    f->btnModifica->click();
    EXPECT_TRUE(f->SolaLettura());
    EXPECT_TRUE(ultimoMessaggio().startsWith("La packing è stata inserita in un DDT\r\nDDT 203100007"));
    f->actElimina->trigger();
    // One dialog for each of the two attempts, counted from the azzera() above.
    EXPECT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing WHERE id_packing = :p", {{"p", id}}), 1);
}

TEST_F(FinestraPackingTest, EliminaChiedeConfermaEToglieTutto) {
    nuova({"A"});
    f->actSalva->trigger();
    const int id = f->editIdPacking->text().toInt();
    // The answer has to be queued before the action, because the question is asked while trigger()
    // runs.
    risposte().push(Dlg::No);
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Eliminare la Packing Selezionata ed Annullare i Prelievi?");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing"), 1);
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing"), 0);
    // The stock movements must go along with the header, or the goods would stay booked in AS00.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_packing = :p", {{"p", id}}), 0);
}

TEST_F(FinestraPackingTest, ControlloFallitoLasciaLaFinestraModificata) {
    nuova({"T"});   // traceable without lot
    // Drops earlier dialogs, so the message checked next can only come from this save.
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore: Inserire il lotto materiale");
    // The window must still count as modified, so that the user can add the lot and save again.
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing"), 0);
}

TEST_F(FinestraPackingTest, StampaPackingConCodiceSenzaSpazi) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/packing.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    // The report template is taken from the source tree and stored in the table of standard
    // reports before printing.
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('packing', :corpo)",
              {{"corpo", modello.readAll()}});
    nuova({"B"});
    f->actSalva->trigger();
    const QString pdf = cartellaTemporanea() + "/packing.pdf";
    risposte().azzera();
    // For a preview the queued answer is the path of the PDF, which is read back below.
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().genere, "anteprima");
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Packing n° " + f->editIdPacking->text())) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Dado")) << testo.toStdString();
}

// The open order lines of the addressee under a customer causal: the
// columns as the packing's users read them, the supplier's ones hidden.
TEST_F(FinestraPackingTest, OrdiniApertiDelClienteConLeLoroColonne) {
    nuova({"A"});
    f->RicaricaOrdiniCliente();
    // Stops here when no line is found, as the last check reads row 0.
    ASSERT_GE(f->Ordini().rowCount(), 1);
    KvaRowSetModel* m = f->gridOrdini->modello();
    QStringList viste;
    // Collects the captions of visible columns in model order. Comparing the whole list also
    // catches a supplier column that shows up by mistake.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->colonna(c).visibile) viste << m->colonna(c).didascalia;
    EXPECT_EQ(viste, (QStringList{"ID Ordine", "Riga", "Data Consegna", "Qta Ordine", "Cliente", "Riferimento",
                                  "Codice Articolo", "Descrizione", "Rev.", "Causale"}));
    EXPECT_EQ(m->index(0, m->colonnaDi("riferimento_cliente")).data().toString(), "RIF15");
}
