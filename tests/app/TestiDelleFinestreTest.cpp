// What a person reads in the windows of a new document: no placeholder key
// shown as a number, amounts in Italian form.
#include "app/RegistrazioniProgramma.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "support/DbTest.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class TestiDelleFinestre : public DbTest {
protected:
    void TearDown() override {
        for (const QPointer<QWidget>& w : aperte_) delete w.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // The window of `classe` on a new document ("Nuovo").
    TFormGestione* nuovo(const QString& classe) {
        auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri(classe, nullptr));
        if (!f) return nullptr;
        aperte_ << f;
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->actNuovo->trigger();
        return f;
    }
    QList<QPointer<QWidget>> aperte_;
};

// Every text of the window's fields and labels, and its caption.
QStringList testi(const QWidget* f) {
    QStringList t{f->windowTitle()};
    for (const QLineEdit* e : f->findChildren<QLineEdit*>()) t << e->text();
    for (const QLabel* l : f->findChildren<QLabel*>()) t << l->text();
    return t;
}

}  // namespace

TEST_F(TestiDelleFinestre, UnDocumentoNuovoNonMostraLaChiaveProvvisoria) {
    registraFinestreProgramma();
    struct Caso { const char* classe; const char* titolo; };
    const Caso casi[] = {
        {"TFormOrdiniFornitore", "Ordine Fornitore"},
        {"TFormOrdiniCliente", nullptr},
        {"TFormCommesse", nullptr},
        {"TFormDDTUscita", nullptr},
        {"TFormManutenzioni", nullptr},
    };
    for (const Caso& c : casi) {
        TFormGestione* f = nuovo(c.classe);
        ASSERT_NE(f, nullptr) << c.classe;
        ASSERT_EQ(f->Stato(), fgAfterInsert) << c.classe;
        for (const QString& t : testi(f)) EXPECT_FALSE(t.contains("999999999")) << c.classe << ": " << t.toStdString();
        if (c.titolo) {
            EXPECT_EQ(f->windowTitle(), c.titolo);
        }
    }
    // An order without rows totals nothing, written as a number.
    auto* totale = aperte_[1]->findChild<QLabel*>("labelTotale");
    ASSERT_NE(totale, nullptr);
    EXPECT_EQ(totale->text(), QString::fromUtf8("Totale: € 0,00"));
}
