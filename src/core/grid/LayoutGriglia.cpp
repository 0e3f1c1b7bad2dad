/*
 * Stores and reads back a grid's column layout in QSettings, one group per window, grid and user.
 * The group name from gruppo() is what scrivi(), leggi() and cancella() take; writing replaces the
 * whole group, and reading uses the "Ordine" key to tell a stored layout from none.
 */
#include "core/grid/LayoutGriglia.h"
#include <QSettings>

namespace layoutGriglia {

namespace {
// Names may hold characters QSettings treats as separators.
QString parte(const QString& s) {
    // An empty name becomes "_" so that the path keeps its depth, and "Ordini/2" becomes
    // "Ordini_2" instead of opening a subgroup.
    QString out = s.isEmpty() ? QStringLiteral("_") : s;
    out.replace(u'/', u'_').replace(u'\\', u'_');
    return out;
}
}  // namespace

QString gruppo(const QString& finestra, const QString& griglia, const QString& utente) {
    return QStringLiteral("Griglie/") + parte(finestra) + u'/' + parte(griglia) + u'/' + parte(utente);
}

QSettings* impostazioni() {
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kanvatra"),
                         QStringLiteral("Kanvatra One"));
}

void scrivi(QSettings& s, const QString& g, const LayoutColonne& l) {
    // Clears the group first, so no key of an earlier layout is left behind.
    s.remove(g);
    s.beginGroup(g);
    s.setValue("Ordine", l.ordine);
    QStringList larghezze;
    for (auto it = l.larghezze.cbegin(); it != l.larghezze.cend(); ++it)
        larghezze << it.key() + u'=' + QString::number(it.value());
    s.setValue("Larghezze", larghezze);
    s.setValue("Nascoste", l.nascoste);
    s.setValue("Ordinamento", l.ordinamento);
    s.setValue("Discendente", l.discendente);
    s.endGroup();
    s.sync();
}

std::optional<LayoutColonne> leggi(QSettings& s, const QString& g) {
    s.beginGroup(g);
    const bool presente = s.contains("Ordine");
    LayoutColonne l;
    if (presente) {
        l.ordine = s.value("Ordine").toStringList();
        for (const QString& voce : s.value("Larghezze").toStringList()) {
            // Split at the last '=', since a field name may hold one: "a=b=120" gives field "a=b",
            // width 120. An entry with no name, no '=' or no number is skipped.
            const qsizetype uguale = voce.lastIndexOf(u'=');
            bool ok = false;
            const int w = voce.mid(uguale + 1).toInt(&ok);
            if (uguale > 0 && ok) l.larghezze.insert(voce.left(uguale), w);
        }
        l.nascoste = s.value("Nascoste").toStringList();
        l.ordinamento = s.value("Ordinamento").toString();
        l.discendente = s.value("Discendente").toBool();
    }
    s.endGroup();
    if (!presente) return std::nullopt;
    return l;
}

void cancella(QSettings& s, const QString& g) {
    s.remove(g);
    s.sync();
}

}  // namespace layoutGriglia
