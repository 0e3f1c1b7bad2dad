// Every component a window hands to the rights routine has its row in
// componenti_managed, which the schema ships: a component missing there is
// hidden even from administrators, and the program never writes that table.
#include "app/RegistrazioniProgramma.h"
#include "core/TFormKanvatra.h"
#include "core/forms/TFormPrincipale.h"
#include "support/DbTest.h"
#include <QCoreApplication>
#include <QSet>
#include <gtest/gtest.h>

namespace {

class ComponentiProtetti : public DbTest {
protected:
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // "form/component" of the rows that miss from componenti_managed.
    QStringList mancanti(const TFormKanvatra& f) {
        QStringList elenco;
        for (const TmanagedObject& m : f.ComponentiRegistrati()) {
            if (!m.Componente) continue;
            const bool presente = db().scalar<bool>(
                "SELECT EXISTS (SELECT 1 FROM componenti_managed"
                " WHERE lower(nome_form) = lower(:form) AND lower(nome_componente) = lower(:componente))",
                {{"form", f.NomeForm()}, {"componente", m.Componente->objectName()}});
            if (!presente)
                elenco << QString("('%1', '%2', '%3', '%4')")
                              .arg(f.NomeForm(), m.Componente->objectName(), m.Descrizione, m.GruppoFunzionale);
        }
        return elenco;
    }
};

TEST_F(ComponentiProtetti, OgniComponenteProtettoHaLaSuaRiga) {
    registraFinestreProgramma();
    QStringList senza;
    {
        TFormPrincipale principale;
        senza << mancanti(principale);
    }
    for (const QString& classe : registroFinestre().finestre()) {
        QWidget* aperta = registroFinestre().apri(classe, nullptr);
        ASSERT_NE(aperta, nullptr) << classe.toStdString();
        if (auto* f = qobject_cast<TFormKanvatra*>(aperta->window())) senza << mancanti(*f);
        aperta->window()->close();
        aperta->window()->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(senza.isEmpty()) << senza.join(",\n").toStdString();
}

}  // namespace
