#pragma once
// A fresh demonstration database as `kanvatra-admin prepara --demo` makes it,
// logged in as an administrator, the program's windows registered: the
// ground of the tests that drive the program's windows as a user does.
#include "app/RegistrazioniProgramma.h"
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "db/Migrazioni.h"
#include "support/DbTest.h"
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

class FinestreDimostrative : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        migrazioni::caricaCartella(db(), migrazioni::cartellaDemo());
        // Logged in as an administrator, as the run command's "amministratore".
        db().exec("INSERT INTO utenti_software (nome_utente, nome_completo, livello, login_kanvatra_abilitato,"
                  " proprieta_amministrazione) VALUES (session_user, 'Amministratore', 9, true, true)");
        md().DB2AfterConnect();
        registraFinestreProgramma();
        risposte().azzera();
    }
    void TearDown() override {
        QList<QPointer<QWidget>> aperte;
        for (QWidget* w : QApplication::topLevelWidgets()) aperte << w;
        for (const QPointer<QWidget>& w : aperte)
            if (w && w->inherits("TFormGestione")) {
                w->setAttribute(Qt::WA_DeleteOnClose, false);
                delete w.data();
            }
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // The registered window of `classe`, shown and active.
    template <class Finestra>
    Finestra* apri(const QString& classe) {
        auto* f = qobject_cast<Finestra*>(registroFinestre().apri(classe, nullptr));
        EXPECT_TRUE(f) << classe.toStdString();
        if (!f) return nullptr;
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f)) << classe.toStdString();
        return f;
    }
    // The texts of the messages asked so far, joined by " | ".
    QString messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste()) t << r.testo;
        return t.join(" | ");
    }
};
