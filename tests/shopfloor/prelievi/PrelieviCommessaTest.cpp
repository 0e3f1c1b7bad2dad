// The job-order window's "Prelievi" items with the production dialog.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "production/RegistrazioniProduzione.h"
#include "production/commesse/TFormCommesse.h"
#include "shopfloor/RegistrazioniReparto.h"
#include "shopfloor/prelievi/TFormPrelieviRiversamentiProduzione.h"
#include "support/FinestraModale.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace Dlg = KvaMessageDialog;

namespace {

// MAG1 is a store added for these tests, with 12 LAM in lot 7, so the dialog has a source other
// than WP03. The open window is kept in f, which voce needs to be set before it looks up an action
// by object name.
class PrelieviCommessa : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES ('MAG1', 'Uno', true);"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
            "  id_lotto_materiale) VALUES ('LAM', 'MAG1', 12, 7);");
        // Windows are opened by name through the registry, so both groups must be registered
        // before a test calls apri. The dialog answers are cleared so that nothing recorded or
        // queued earlier reaches this test.
        registraFinestreProduzione();
        registraFinestreReparto();
        risposte().azzera();
    }
    // The window goes first, while the registry and the database it may use are still there. If it
    // has already been destroyed, the QPointer is null and the delete does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        AvanzamentoDbTest::TearDown();
    }
    QAction* voce(const char* nome) { return f->findChild<QAction*>(nome); }
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    QPointer<TFormCommesse> f;
};

}  // namespace

TEST_F(PrelieviCommessa, PrelievoSuCommessaNonSalvataRifiutato) {
    f = qobject_cast<TFormCommesse*>(registroFinestre().apri("TFormCommesse", nullptr));
    ASSERT_TRUE(f);
    ASSERT_TRUE(voce("btnPrelievi"));
    EXPECT_TRUE(voce("btnPrelievi")->isVisible());
    f->actNuovo->trigger();
    // Drops whatever opening the window and starting a new job order recorded. The list compared
    // below then holds only what the pick button caused, and must be exactly one message.
    risposte().azzera();
    voce("btnPrelievi")->trigger();
    EXPECT_EQ(messaggi(), QStringList{"Prima di prelevare è necessario Salvare la Commessa di \r\nProduzione."});
}

TEST_F(PrelieviCommessa, DopoUnPrelievoConfermatoLaListaMostraIMateriali) {
    f = qobject_cast<TFormCommesse*>(registroFinestre().apri("TFormCommesse", nullptr));
    ASSERT_TRUE(f);
    f->ApriPerModifica({QString("C1")});
    ASSERT_EQ(f->edCodiceCommessa->text(), "C1");
    // The first function opens the dialog from the job-order window, and the second works in it
    // while it is open.
    conFinestraModale<TFormPrelieviRiversamentiProduzione>(
        [&] { voce("btnPrelievi")->trigger(); },
        [](TFormPrelieviRiversamentiProduzione* d) {
            d->lkAttivita->setCurrentIndex(d->lkAttivita->findData(20));
            d->btnConfermaAttivita->click();
            d->lkOperatore->setCurrentIndex(d->lkOperatore->findData(1));
            d->edCodice->setText("LAM");
            d->leggiCodice();
            d->lkMagazzinoDal->setCurrentIndex(d->lkMagazzinoDal->findData(QString("MAG1")));
            d->edQuantita->setValue(10);
            d->btnInserisci->click();
            // The answer is queued before the click, because the click itself asks for the
            // confirmation and needs the reply ready.
            risposte().push(Dlg::Si);
            d->btnConferma->click();
        });
    auto* griglia = f->findChild<KvaGriglia*>("gridMaterialiPrelevati");
    ASSERT_TRUE(griglia);
    // The test never reloads the grid, so the window must do it by itself once the dialog has
    // closed. The row shows the store the material went to, WP03, and not MAG1 where it came from.
    RowSet* r = griglia->rowSet();
    ASSERT_EQ(r->rowCount(), 1);
    EXPECT_EQ(r->at(0, "codice_articolo").asString(), "LAM");
    EXPECT_EQ(r->at(0, "codice_magazzino").asString(), "WP03");
    EXPECT_EQ(r->at(0, "quantita_prelevata").asDecimal(), Decimal(10));
}
