/*
 * Orders two version texts by walking their dot-separated parts in step and stopping at the first
 * that differs.
 */
#include "core/Versioni.h"
#include <QStringList>

namespace {
// The leading digits of a part as a number (0 when none) and the text after them.
std::pair<qulonglong, QString> scomponi(const QString& parte) {
    const QString p = parte.trimmed();
    int i = 0;
    while (i < p.size() && p[i].isDigit()) ++i;
    bool ok = false;
    const qulonglong numero = p.left(i).toULongLong(&ok);
    return {ok ? numero : 0, p.mid(i)};
}
}  // namespace

int ConfrontaNumeriVersione(const QString& a, const QString& b) {
    const QStringList pa = a.split('.');
    const QStringList pb = b.split('.');
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const auto [na, ra] = scomponi(i < pa.size() ? pa[i] : QString());
        const auto [nb, rb] = scomponi(i < pb.size() ? pb[i] : QString());
        if (na != nb) return na < nb ? -1 : 1;
        // With equal numbers the rest decides: "2" comes before "2b".
        if (const int c = QString::compare(ra, rb); c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}
