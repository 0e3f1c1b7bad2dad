#include "core/Dialoghi.h"
#include "db/Errors.h"
#include "shared_units/ExceptLog.h"
#include "support/DbTest.h"
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A button whose click raises out of its handler, to the application's handler.
QString logDelClic(const std::function<void()>& gestore) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Except.log");
    ExceptLog::InitExceptLog(log);
    QPushButton pulsante("Salva");
    QObject::connect(&pulsante, &QPushButton::clicked, gestore);
    QTest::mouseClick(&pulsante, Qt::LeftButton);
    ExceptLog::InitExceptLog(QString());
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class EccezioniApplicazioneTest : public DbTest {};

// What the user must answer (a missing field, a duplicate code found by a
// rule) is shown and logged without a stack; a database error and any other
// unexpected exception keep theirs.
TEST_F(EccezioniApplicazioneTest, LeRispostePerLUtenteNonHannoPilaNelLog) {
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key) VALUES ('A', '*', 'B')");
    struct Caso {
        const char* nome;
        std::function<void()> gestore;
        QString classe;
        bool pila;
    };
    const Caso casi[] = {
        {"campo mancante", [] { throw EKvaValidation("Inserire il Codice Articolo da Produrre"); },
         "EKvaValidation, message: Inserire il Codice Articolo da Produrre", false},
        {"codice doppio", [] { throw EKvaError("Codice già esistente"); }, "EKvaError, message: Codice già esistente",
         false},
        {"database",
         [this] { db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key) VALUES ('A', '*', 'B')"); },
         "EDatabaseError, message: ERROR:", true},
        {"imprevista", [] { throw std::logic_error("indice fuori dai limiti"); },
         "std::logic_error, message: indice fuori dai limiti", true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        risposte().azzera();
        const QString log = logDelClic(c.gestore);
        EXPECT_EQ(risposte().richieste().size(), 1);   // shown once, by the application's handler
        EXPECT_TRUE(log.contains(c.classe)) << log.toStdString();
        EXPECT_EQ(log.contains("call stack - 0 : "), c.pila) << log.toStdString();
    }
}
