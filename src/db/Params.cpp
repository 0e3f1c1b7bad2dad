/*
 * Holds the values of a statement, by name or by position, and rewrites ":name" placeholders into
 * PostgreSQL's "$n" form. Names match in any letter case both here and in preparaSql, so ":Id" and
 * ":id" share one value and one number.
 */
#include "db/Params.h"
#include "db/TokenizzatoreSql.h"

// Duplicate names are kept as given; lookups and set use the first.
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

// A missing name and a name bound to an invalid variant look alike here; contiene tells them
// apart.
QVariant Params::valore(const QString& nome) const {
    for (const auto& [n, v] : nominati_)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
    return {};
}

SqlPreparato preparaSql(const QString& testo, bool stringheStandard) {
    SqlPreparato out;
    out.testo.reserve(testo.size() + 8);
    for (const sql::Token& t : sql::tokenizza(testo, {stringheStandard, QChar()})) {
        if (t.tipo != sql::TipoToken::Segnaposto) {
            out.testo += QStringView(testo).mid(t.inizio, t.lunghezza);
            continue;
        }
        // A repeated name reuses its number: ":a, :b, :A" becomes "$1, $2, $1", with nomi holding
        // "a" and "b".
        qsizetype pos = -1;
        for (qsizetype k = 0; k < out.nomi.size() && pos < 0; ++k)
            if (out.nomi[k].compare(t.nome, Qt::CaseInsensitive) == 0) pos = k;
        if (pos < 0) {
            out.nomi << t.nome;
            pos = out.nomi.size() - 1;
        }
        if (t.inizio > 0 && (sql::parteNome(testo[t.inizio - 1]) || testo[t.inizio - 1] == QLatin1Char('$')))
            out.testo += QLatin1Char(' ');
        out.testo += QLatin1Char('$') + QString::number(pos + 1);
    }
    return out;
}
