/*
 * Checks the question a management form asks before going on with unsaved changes.
 * ModificheApplicate returns true when nothing is pending or the save went through, and false when
 * the user cancels. The fixture opens a form on one stored record, and replies come from the
 * risposte() queue.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "db/Errors.h"
#include "FormProva.h"
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// The using declaration makes the inherited method public, so tests can call it directly.
class TFormProvaApplica : public TFormProva {
public:
    using TFormGestione::ModificheApplicate;
};

class ModificheApplicateTest : public GestioneDbTest {
protected:
    void SetUp() override {
        GestioneDbTest::SetUp();
        inserisci("A1", "Primo");
        f = new TFormProvaApplica;
        f->ApriDaRegistro();
    }
    void TearDown() override {
        // The form goes before the database fixture it works on. If it is already gone, the
        // QPointer is null and delete does nothing.
        delete f.data();
        GestioneDbTest::TearDown();
    }
    // Reads the table, not the form, to tell saved text from typed text.
    QString descrizioneSalvata() {
        return db().scalar<QString>("SELECT descrizione FROM prova_gestione WHERE codice = 'A1'");
    }

    QPointer<TFormProvaApplica> f;
};

}  // namespace

TEST_F(ModificheApplicateTest, SenzaModificheNessunaDomanda) {
    EXPECT_TRUE(f->ModificheApplicate());
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

TEST_F(ModificheApplicateTest, SiSalvaPrimaAnnullaNonSalvaNiente) {
    QTest::keyClicks(f->editDescrizione, "!");
    risposte().push(Dlg::Annulla);
    EXPECT_FALSE(f->ModificheApplicate());
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Applicare le modifiche?");
    EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoConferma);
    EXPECT_EQ(risposte().richieste()[0].pulsanti, Dlg::Si | Dlg::Annulla);
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(descrizioneSalvata(), "Primo");

    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->ModificheApplicate());
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(descrizioneSalvata(), "Primo!");
}

// The database error is passed on, and the header edit is not stored either: the save is all or
// nothing.
TEST_F(ModificheApplicateTest, SalvataggioRifiutatoArrivaAlChiamante) {
    QTest::keyClicks(f->editDescrizione, "!");
    f->aggiungiRiga(1, "rifiutata");
    risposte().push(Dlg::Si);
    EXPECT_THROW(f->ModificheApplicate(), EDatabaseError);
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(descrizioneSalvata(), "Primo");
}
