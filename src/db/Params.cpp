#include "db/Params.h"

Params::Params(std::initializer_list<std::pair<QString, QVariant>> valori) : nominati_(valori) {}

Params Params::posizionali(const QVariantList& valori) {
    Params p;
    p.posizionali_ = valori;
    p.posizionale_ = true;
    return p;
}

void Params::set(const QString& nome, const QVariant& valore) {
    for (auto& [n, v] : nominati_) {
        if (n.compare(nome, Qt::CaseInsensitive) == 0) {
            v = valore;
            return;
        }
    }
    nominati_.emplace_back(nome, valore);
}

bool Params::contiene(const QString& nome) const {
    for (const auto& [n, v] : nominati_)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QVariant Params::valore(const QString& nome) const {
    for (const auto& [n, v] : nominati_)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
    return {};
}

namespace {
bool inizioNome(QChar c) { return c.isLetter() || c == '_'; }
bool parteNome(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// Index just past a quoted literal starting at i ('...' or "..."). With
// standard_conforming_strings off a backslash escapes the next character
// inside '...'.
qsizetype fineCitazione(const QString& s, qsizetype i) {
    const QChar q = s[i];
    for (++i; i < s.size(); ++i) {
        if (q == '\'' && s[i] == '\\') { ++i; continue; }
        if (s[i] == q) {
            if (i + 1 < s.size() && s[i + 1] == q) { ++i; continue; }
            return i + 1;
        }
    }
    return s.size();
}

// Index just past a dollar-quoted body starting at i ("$tag$...$tag$"), or i
// when the "$" does not open one.
qsizetype fineDollaro(const QString& s, qsizetype i) {
    qsizetype j = i + 1;
    while (j < s.size() && parteNome(s[j]) && !s[j].isDigit()) ++j;
    if (j >= s.size() || s[j] != '$') return i;
    const QString tag = s.mid(i, j - i + 1);
    const qsizetype fine = s.indexOf(tag, j + 1);
    return fine < 0 ? s.size() : fine + tag.size();
}
}  // namespace

SqlPreparato preparaSql(const QString& sql) {
    SqlPreparato out;
    out.testo.reserve(sql.size() + 8);
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        qsizetype fine = i;
        if (c == '\'' || c == '"') {
            fine = fineCitazione(sql, i);
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            fine = sql.indexOf('\n', i);
            if (fine < 0) fine = n;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            fine = sql.indexOf("*/", i + 2);
            fine = fine < 0 ? n : fine + 2;
        } else if (c == '$') {
            fine = fineDollaro(sql, i);
        } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            fine = i + 2;
        } else if (c == ':' && i + 1 < n && inizioNome(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && parteNome(sql[j])) ++j;
            const QString nome = sql.mid(i + 1, j - i - 1);
            qsizetype pos = -1;
            for (qsizetype k = 0; k < out.nomi.size(); ++k)
                if (out.nomi[k].compare(nome, Qt::CaseInsensitive) == 0) { pos = k; break; }
            if (pos < 0) {
                out.nomi << nome;
                pos = out.nomi.size() - 1;
            }
            out.testo += '$' + QString::number(pos + 1);
            i = j;
            continue;
        }
        if (fine <= i) fine = i + 1;
        out.testo += QStringView(sql).mid(i, fine - i);
        i = fine;
    }
    return out;
}
