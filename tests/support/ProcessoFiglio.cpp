/*
 * Starts this same test program again as a child and turns its exit code and its GoogleTest
 * summary into a result. Both screen variants only prepare an environment, one with a screen
 * description for Qt's offscreen platform and one with the display of a private Xvfb, and then go
 * through eseguiTestInProcessoFiglio. They block until the child ends, so what they prepared
 * outlives it.
 */
#include "support/ProcessoFiglio.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

EsitoProcessoFiglio eseguiTestInProcessoFiglio(const QString& filtro, const QProcessEnvironment& ambiente) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inserted after the inherited variables, so the caller's value wins when a name is in both.
    for (const QString& nome : ambiente.keys()) env.insert(nome, ambiente.value(nome));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filtro});
    EsitoProcessoFiglio esito;
    if (!p.waitForFinished(120000)) {
        // The second wait collects the killed child, after which its partial output can still be
        // read below the timeout notice.
        p.kill();
        p.waitForFinished();
        esito.uscita = "Tempo scaduto\n";
    }
    esito.uscita += QString::fromLocal8Bit(p.readAll());
    // A crashed or killed child keeps the code -1.
    if (p.exitStatus() == QProcess::NormalExit) esito.codice = p.exitCode();
    // "[  PASSED  ] 3 tests." gives 3. The count matters because a filter that matches no test
    // also exits with 0.
    const auto m = QRegularExpression(R"(\[  PASSED  \] (\d+) test)").match(esito.uscita);
    if (m.hasMatch()) esito.superati = m.captured(1).toInt();
    return esito;
}

EsitoProcessoFiglio eseguiTestSuSchermo(const QString& filtro, int larghezza, int altezza) {
    QTemporaryDir cartella;
    QFile schermo(cartella.filePath("schermo.json"));
    if (!cartella.isValid() || !schermo.open(QIODevice::WriteOnly)) return {};
    // The temporary stream is destroyed at the end of the statement, which flushes the text to the
    // file before close().
    QTextStream(&schermo) << QStringLiteral(R"({"screens": [{"name": "Prova", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                                 .arg(larghezza)
                                 .arg(altezza);
    schermo.close();
    QProcessEnvironment ambiente;
    ambiente.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + schermo.fileName());
    return eseguiTestInProcessoFiglio(filtro, ambiente);
}

EsitoProcessoFiglio eseguiTestSuXvfb(const QString& filtro, int larghezza, int altezza) {
    EsitoProcessoFiglio esito;
    QProcess xvfb;
    // -displayfd: the server picks a free display and writes its number.
    xvfb.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                        QString("%1x%2x24").arg(larghezza).arg(altezza)});
    QByteArray numero;
    // The number may come in pieces; only the newline tells that it is complete. "99\n" then
    // becomes the display ":99".
    while (xvfb.waitForReadyRead(10000)) {
        numero += xvfb.readAllStandardOutput();
        if (numero.contains('\n')) break;
    }
    if (!numero.contains('\n')) {
        esito.uscita = "Xvfb non avviato: " + xvfb.errorString() + "\n" + QString::fromLocal8Bit(xvfb.readAllStandardError());
        xvfb.kill();
        xvfb.waitForFinished();
        return esito;
    }
    QProcessEnvironment ambiente;
    ambiente.insert("DISPLAY", ":" + QString::fromLatin1(numero.trimmed()));
    ambiente.insert("QT_QPA_PLATFORM", "xcb");
    esito = eseguiTestInProcessoFiglio(filtro, ambiente);
    xvfb.terminate();
    // A server that ignores the polite request for five seconds is killed, so none is left
    // running.
    if (!xvfb.waitForFinished(5000)) {
        xvfb.kill();
        xvfb.waitForFinished();
    }
    return esito;
}
