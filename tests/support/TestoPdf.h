#pragma once
#include <QProcess>
#include <QString>

// The text of a PDF as pdftotext reads it back (layout kept, sheets
// separated by form feeds); empty when it cannot be read.
inline QString testoPdf(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
