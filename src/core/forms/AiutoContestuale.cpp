#include "core/forms/AiutoContestuale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QDir>
#include <QFile>
#include <algorithm>

namespace aiuto {

const QString StileAiuto = QStringLiteral(
    "body {background-color: #CCFFCC;font-family: \"Trebuchet MS\",Tahoma,Verdana,Arial,Helvetica;font-size: 12px;} ");

QString ApplicaStile(const QString& html) {
    QString testo = html;
    return testo.replace(QStringLiteral("%STYLE%"), StileAiuto);
}

QString TestoAiuto(Connection& db, const QString& lingua, const QString& classe, const QString& idComponente) {
    // The column is picked from the row as JSON, so the language is a bound
    // value like the others and never part of the statement.
    return db.scalar<QString>("SELECT to_jsonb(m) ->> CAST(:lingua AS text) FROM public.messaggi m"
                              " WHERE key_class = :classe_messaggio"
                              "   AND key_id = :id_messaggio"
                              "   AND tipo = :tipo",
                              {{"lingua", lingua},
                               {"classe_messaggio", classe},
                               {"id_messaggio", idComponente},
                               {"tipo", QStringLiteral("H")}});
}

QPoint PosizioneFinestraAiuto(int x, int y, QPoint mouse, QSize dimensione, QRect schermo) {
    QPoint p(x > 0 ? x : mouse.x(), y > 0 ? y : mouse.y());
    if (!schermo.isValid()) return p;
    const int destra = schermo.x() + schermo.width();
    const int basso = schermo.y() + schermo.height();
    if (p.x() + dimensione.width() > destra) p.setX(destra - dimensione.width());
    if (p.y() + dimensione.height() > basso) p.setY(basso - dimensione.height());
    // A window larger than the screen keeps its top-left corner on it.
    return {std::max(p.x(), schermo.x()), std::max(p.y(), schermo.y())};
}

namespace {
QString parteNomeFileAiuto(QString parte) {
    parte.replace(QStringLiteral(".."), QStringLiteral("_"));
    for (QChar& c : parte)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) c = u'_';
    return parte;
}
}  // namespace

QString PercorsoFileAiuto(const QString& classe, const QString& idComponente) {
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("kva_help_") + parteNomeFileAiuto(classe) + u'-' + parteNomeFileAiuto(idComponente) +
                  QStringLiteral(".html"));
}

QString ScriviFileAiuto(const QString& classe, const QString& idComponente, const QString& html) {
    const QString percorso = PercorsoFileAiuto(classe, idComponente);
    // The temporary folder is shared: whatever has the name (a link left
    // there by someone else too) is removed, and the new file is created
    // anew rather than written through it.
    QFile::remove(percorso);
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1").arg(percorso));
    // The byte order mark makes browsers read the page as UTF-8 even when it
    // does not declare its encoding.
    f.write("\xEF\xBB\xBF");
    f.write(html.toUtf8());
    if (!f.flush()) throw EKvaError(QStringLiteral("Impossibile scrivere il file %1").arg(percorso));
    return percorso;
}


}  // namespace aiuto
