#pragma once
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The text of a PDF as pdftotext reads it back (layout kept, sheets
// separated by form feeds); empty when it cannot be read.
inline QString testoPdf(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The sizes in pixels of the pictures in a PDF, as "WxH", as pdfimages lists them.
inline QStringList immaginiPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!p.waitForFinished(30000)) return {};
    QStringList dimensioni;
    const QStringList righe = QString::fromUtf8(p.readAllStandardOutput()).split('\n').mid(2);
    for (const QString& riga : righe) {
        const QStringList campi = riga.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (campi.size() > 4) dimensioni << campi[3] + "x" + campi[4];
    }
    return dimensioni;
}
