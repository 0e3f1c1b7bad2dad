#pragma once
// The demonstration database with the windows a test drives as a user does:
// opened shown and active, and the messages they asked read back.
#include "app/DbDimostrativo.h"
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include <QTest>
#include <gtest/gtest.h>

class FinestreDimostrative : public DbDimostrativo {
protected:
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
