/*
 * Small independent rules for the main window: menu paths, a typed key sequence, the sliding logo,
 * version and Boolean texts, the decimal separator. They keep no state of their own: the key
 * memory and the stop flag belong to the caller and come in by reference. The exception is
 * ImpostaSeparatoreDecimale, which changes Qt's default locale for the whole program.
 */
#include "core/forms/Principale.h"
#include "core/Versioni.h"
#include <QLocale>
#include <cstdlib>

namespace Principale {

bool InElenco(const QString& testo, const QStringList& elenco) {
    return elenco.contains(testo, Qt::CaseSensitive);
}

QStringList PercorsoMenu(const QString& caption) { return caption.split(u'/'); }

bool AggiungiTasto(QString& ultimiTasti, QChar tasto, const QString& sequenza) {
    constexpr int Lunghezza = 5;
    if (sequenza == QLatin1String("NULL")) return false;
    ultimiTasti.append(tasto);
    if (ultimiTasti.size() > Lunghezza) ultimiTasti.remove(0, ultimiTasti.size() - Lunghezza);
    // With the sequence "abcde", a memory of "xabcd" and the key e give "xabcde", cut to "abcde":
    // a match. The memory is not cleared afterwards.
    return ultimiTasti.size() == Lunghezza && ultimiTasti == sequenza;
}

int PassoLogo(int left, int larghezzaImmagine, int larghezzaFinestra, bool& fermo) {
    const int obiettivo = larghezzaFinestra - larghezzaImmagine;
    left -= (left + larghezzaImmagine - larghezzaFinestra) / 2;
    // Integer division makes the snap necessary: for a target of 800, a left edge of 799 would
    // move by 1 / 2 = 0 and never arrive.
    fermo = std::abs(left - obiettivo) < 2;
    return fermo ? obiettivo : left;
}

QString VersionePerControlloAggiornamenti(const QString& versione) {
    return ConfrontaNumeriVersione(versione, QStringLiteral("1.0.2.000")) > 0 ? versione
                                                                             : QStringLiteral("9.9.9.999");
}

bool TestoBooleano(const QString& testo, bool predefinito) {
    const QString t = testo.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool numero = false;
    const double valore = t.toDouble(&numero);
    return numero ? valore != 0 : predefinito;
}

bool ImpostaSeparatoreDecimale(QChar separatore) {
    // When the separator is already right the locale stays as it is, so its other conventions,
    // such as grouping, do not change.
    if (QLocale().decimalPoint() == QString(separatore)) return true;
    if (separatore == u',') {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    } else if (separatore == u'.') {
        QLocale::setDefault(QLocale::c());
    } else {
        return false;
    }
    return true;
}

QString TestoDatabase(const QString& host, int porta, const QString& database, const QString& versioneDB) {
    return "Database : " + host + ":" + QString::number(porta) + "/" + database + " (" + versioneDB + ")";
}

}  // namespace Principale
