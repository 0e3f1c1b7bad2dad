/*
 * Holds an INI file as its plain list of lines and searches that list at every read, instead of
 * parsing it into a map. The constructor reads the disk once, scrivi changes only the lines in
 * memory, and nothing reaches the file until salva is called.
 */
#include "core/IniFile.h"
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {
bool eSezione(const QString& riga) {
    const QString t = riga.trimmed();
    return t.startsWith('[') && t.endsWith(']');
}
QString nomeSezione(const QString& riga) {
    const QString t = riga.trimmed();
    // "[ Rete ]" gives "Rete": the brackets go first, then the spaces inside them.
    return t.mid(1, t.size() - 2).trimmed();
}
}  // namespace

IniFile::IniFile(const QString& percorso) : percorso_(percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QTextStream in(&f);
    while (!in.atEnd()) righe_ << in.readLine();
}

int IniFile::rigaSezione(const QString& sezione) const {
    // The first matching section wins; a later one with the same name is not consulted.
    for (int i = 0; i < righe_.size(); ++i)
        if (eSezione(righe_[i]) && nomeSezione(righe_[i]).compare(sezione, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::rigaChiave(int inizioSezione, const QString& chiave) const {
    for (int i = inizioSezione + 1; i < righe_.size() && !eSezione(righe_[i]); ++i) {
        const qsizetype uguale = righe_[i].indexOf('=');
        // Above zero, so lines without "=" or starting with it are passed over. A line ";Porta=5"
        // has the key ";Porta" and does not match "Porta".
        if (uguale > 0 && righe_[i].left(uguale).trimmed().compare(chiave, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::leggi(const QString& sezione, const QString& chiave, const QString& predefinito) const {
    const int s = rigaSezione(sezione);
    const int k = s < 0 ? -1 : rigaChiave(s, chiave);
    if (k < 0) return predefinito;
    // Split at the first "=", so a value may contain others: "Filtro=a=b" reads as "a=b".
    return righe_[k].mid(righe_[k].indexOf('=') + 1).trimmed();
}

int IniFile::leggiIntero(const QString& sezione, const QString& chiave, int predefinito) const {
    bool ok = false;
    // A missing key reads as empty text, which fails the conversion and so gives the default too.
    const int v = leggi(sezione, chiave).toInt(&ok);
    return ok ? v : predefinito;
}

bool IniFile::leggiBool(const QString& sezione, const QString& chiave, bool predefinito) const {
    bool ok = false;
    const long long v = leggi(sezione, chiave).toLongLong(&ok);
    return ok ? v != 0 : predefinito;
}

void IniFile::scrivi(const QString& sezione, const QString& chiave, const QString& valore) {
    int s = rigaSezione(sezione);
    if (s < 0) {
        if (!righe_.isEmpty() && !righe_.last().trimmed().isEmpty()) righe_ << QString();
        righe_ << "[" + sezione + "]";
        s = int(righe_.size()) - 1;
    }
    const int k = rigaChiave(s, chiave);
    if (k >= 0) {
        // The key keeps the file's spelling, but spaces around "=" go: "debug sql = 0" set to 1
        // becomes "debug sql=1".
        righe_[k] = righe_[k].left(righe_[k].indexOf('=')).trimmed() + "=" + valore;
        return;
    }
    // Finds the section's end, then steps back over blank lines, so the new key joins the others
    // and the gap before the next section stays.
    int fine = s + 1;
    while (fine < righe_.size() && !eSezione(righe_[fine])) ++fine;
    while (fine > s + 1 && righe_[fine - 1].trimmed().isEmpty()) --fine;
    righe_.insert(fine, chiave + "=" + valore);
}

bool IniFile::salva() const {
    // QSaveFile replaces the target only at commit, so a failure before that leaves the previous
    // file in place.
    QSaveFile f(percorso_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream out(&f);
    for (const QString& r : righe_) out << r << "\n";
    return f.commit();
}
