#include "db/Segreti.h"
#include <QCryptographicHash>
#include <QRegularExpression>

namespace {
const QString Mascherato = QStringLiteral("****");

const QRegularExpression& rxPasswordSql() {
    // PASSWORD 'x', PASSWORD E'x' (with '' and \' inside), PASSWORD $$x$$
    static const QRegularExpression rx(
        R"re((\bPASSWORD\s+)(E?'(?:[^'\\]|''|\\.)*'|\$([A-Za-z_]*)\$.*?\$\3\$))re",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return rx;
}
const QRegularExpression& rxChiaveValore() {
    static const QRegularExpression rx(
        R"re((\b(?:[A-Za-z_]*passw(?:or)?d[A-Za-z_]*|psw|pwd)\b\s*[=:]\s*)('[^']*'|"[^"]*"|[^\s;,&'"]+))re",
        QRegularExpression::CaseInsensitiveOption);
    return rx;
}
const QRegularExpression& rxJson() {
    static const QRegularExpression rx(
        R"re(("(?:[A-Za-z_]*passw(?:or)?d[A-Za-z_]*|psw|pwd)"\s*:\s*)"(?:[^"\\]|\\.)*")re",
        QRegularExpression::CaseInsensitiveOption);
    return rx;
}
const QRegularExpression& rxUrl() {
    static const QRegularExpression rx(R"re((\b[a-z][a-z0-9+.-]*://[^:/@\s]+:)[^@/\s]+@)re",
                                       QRegularExpression::CaseInsensitiveOption);
    return rx;
}
}  // namespace

QString mascheraSegreti(const QString& testo) {
    QString t = testo;
    t.replace(rxPasswordSql(), QStringLiteral("\\1'") + Mascherato + "'");
    t.replace(rxJson(), QStringLiteral("\\1\"") + Mascherato + "\"");
    t.replace(rxChiaveValore(), QStringLiteral("\\1") + Mascherato);
    t.replace(rxUrl(), QStringLiteral("\\1") + Mascherato + "@");
    return t;
}

bool nomeSegreto(const QString& nome) {
    const QString n = nome.toLower();
    return n.contains("passw") || n == "psw" || n == "pwd" || n.endsWith("_psw") ||
           n.endsWith("_pwd") || n.contains("secret") || n.contains("digest");
}

QString digestPasswordWeb(const QString& password) {
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}
