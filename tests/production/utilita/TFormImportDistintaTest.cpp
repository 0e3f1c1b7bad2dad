/*
 * Opens the bill-of-materials import dialog by its registered name and drives it as the article
 * window would: destination article and revision go in as dynamic properties, a grid row is
 * focused, and an action is triggered. The outcome is read back from the dialog result, from the
 * properties holding the chosen bill, and from the messages the fixture records. The destination
 * is P1 at revision 1 throughout, so that row is listed but cannot be imported.
 */
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "masterdata/articoli/RevisioniArticolo.h"
#include "production/RegistrazioniProduzione.h"
#include "production/TFormImportDistinta.h"
#include "production/utilita/UtilitaFixture.h"
#include <QAbstractItemView>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;

class ImportDistintaTest : public UtilitaDbTest {
protected:
    void SetUp() override {
        UtilitaDbTest::SetUp();
        registraFinestreProduzione();
        // P1 also at revision 1; MAN is a maintenance class (type 1), not listed.
        db().execScript("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
                        "  (11, 'P1', 1);"
                        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
                        "  codice_unita_misura) VALUES ('RIC', 'Ricambio', 'MAN', 'PZ');"
                        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
                        "  (40, 'RIC', 0);");
        // Created as the article window creates it, by name.
        d.reset(qobject_cast<QDialog*>(registroFinestre().crea("TFormImportDistinta", nullptr)));
        // qobject_cast gives null for a window that is not a QDialog. A fatal failure here makes
        // GoogleTest skip the test body, so f is not dereferenced while still null.
        ASSERT_TRUE(d);
        d->setProperty(revisioni::ProprietaCodiceDestinazione, "P1");
        d->setProperty(revisioni::ProprietaRevisioneDestinazione, 1);
        f = static_cast<TFormImportDistinta*>(d.get());
    }
    // The dialog is destroyed before the base fixture is torn down, since it was built on top of
    // it; f is only a view into d and dangles from here on.
    void TearDown() override {
        d.reset();
        UtilitaDbTest::TearDown();
    }
    QStringList elenco() const {
        const RowSet& q = f->frameRegistroArticoli->GetQueryRegistro();
        QStringList l;
        for (int i = 0; i < q.rowCount(); ++i)
            l << q.at(i, "codice_articolo").asString() + "/" + q.at(i, "revisione_articolo").asString();
        return l;
    }
    // Positions in elenco() are grid row numbers, so the text "P2/0" can be turned into a row. The
    // assertion leaves only this helper: on a missing entry the test goes on with the previous
    // row.
    void focalizza(const QString& voce) {
        const int r = elenco().indexOf(voce);
        ASSERT_GE(r, 0);
        f->frameRegistroArticoli->GetVistaGriglia()->impostaRigaCorrente(r);
    }
    std::unique_ptr<QDialog> d;
    TFormImportDistinta* f = nullptr;
};

TEST_F(ImportDistintaTest, ElencoSoloDiClassiCheFannoDistinteEDistintaInSolaLettura) {
    // Sorted first, so the test does not depend on the order of the grid.
    QStringList ordinato = elenco();
    ordinato.sort();
    EXPECT_EQ(ordinato, (QStringList{"P1/0", "P1/1", "P2/0", "SUB/0"}));
    ASSERT_TRUE(f->frameDistintaBase);
    EXPECT_TRUE(f->frameDistintaBase->property("IsReadOnly").toBool());
    focalizza("P2/0");
    EXPECT_EQ(f->editArticolo->text(), "P2");
    EXPECT_EQ(f->editIdDistinta->text(), "20");
    EXPECT_EQ(f->editClasseArticolo->text(), "Semilavorato");
    // Checked again because focusing a row loads another bill, which must not make the frame
    // editable.
    EXPECT_TRUE(f->frameDistintaBase->property("IsReadOnly").toBool());
    auto* albero = f->frameDistintaBase->findChild<QAbstractItemView*>("tlDistintaBase");
    ASSERT_TRUE(albero);
    EXPECT_EQ(albero->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(ImportDistintaTest, LaRevisioneDiDestinazioneVieneRifiutata) {
    focalizza("P1/1");
    f->actImportaDistintaBase->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().first().testo, TFormImportDistinta::TestoStessaDistinta);
    EXPECT_EQ(risposte().richieste().first().tipo, Dlg::TipoErrore);
    // Rejected is also the result a new dialog starts with, so this shows that the refused import
    // did not accept the dialog.
    EXPECT_EQ(d->result(), QDialog::Rejected);

    // Same article, other revision: only the exact pair P1/1 is refused. The bill returned is 10,
    // not the 11 added in SetUp.
    focalizza("P1/0");
    f->actImportaDistintaBase->trigger();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->property(revisioni::ProprietaIdDistintaScelta).toInt(), 10);
    EXPECT_EQ(d->property("CodiceArticoloScelto").toString(), "P1");
    EXPECT_EQ(d->property("RevisioneScelta").toInt(), 0);
}

TEST_F(ImportDistintaTest, UnAltroArticoloChiudeConfermatoEdEsciNo) {
    focalizza("SUB/0");
    f->actEsci->trigger();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    f->actImportaDistintaBase->trigger();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->property(revisioni::ProprietaIdDistintaScelta).toInt(), 30);
    EXPECT_TRUE(risposte().richieste().isEmpty());
}
