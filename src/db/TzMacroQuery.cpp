/*
 * Composes SQL from text and bound values, and expands named macros inside a query. A FrammentoSql
 * is a list of pieces, each either SQL text or a value; scrivi joins them, putting a placeholder
 * where a value stands and the value itself into Params. TzMacroQuery keeps the query's lines and
 * rebuilds its macro list whenever they or the macro character change. Open and ExecSQL call
 * ExpandMacros, which replaces each macro with its written fragment, and run the result with the
 * parameters gathered on the way.
 */
#include "db/TzMacroQuery.h"

#include "db/Errors.h"
#include "db/TokenizzatoreSql.h"
#include <QRegularExpression>
#include <functional>
#include <optional>

// ---- FrammentoSql -------------------------------------------------------------

FrammentoSql::FrammentoSql(SqlLetterale testo) {
    const QString t = QString::fromUtf8(testo.testo());
    // Text pieces are never empty: scrivi reads the first character of the piece after a value.
    if (!t.isEmpty()) pezzi_.push_back({t, {}, false});
}

FrammentoSql FrammentoSql::identificatore(const QString& nome) {
    static const QRegularExpression semplice(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    if (nome.trimmed().isEmpty()) throw EKvaError(QStringLiteral("Nome di campo mancante"));
    FrammentoSql f;
    // A plain or dotted name goes in unquoted, so the server folds its case. Any other is quoted
    // whole as one identifier, dots included: `a.b c` becomes `"a.b c"`.
    if (semplice.match(nome).hasMatch()) {
        f.pezzi_.push_back({nome, {}, false});
    } else {
        QString citato = nome;
        // An inner quote is doubled so it cannot close the identifier: `a"b` becomes `"a""b"`.
        citato.replace(QLatin1Char('"'), QLatin1String("\"\""));
        f.pezzi_.push_back({QLatin1Char('"') + citato + QLatin1Char('"'), {}, false});
    }
    return f;
}

FrammentoSql FrammentoSql::valore(const QVariant& valore) {
    FrammentoSql f;
    f.pezzi_.push_back({{}, valore, true});
    return f;
}

FrammentoSql FrammentoSql::unisci(const QList<FrammentoSql>& parti, SqlLetterale separatore) {
    FrammentoSql f;
    for (const FrammentoSql& p : parti) {
        // Empty parts are skipped along with their separator: a, empty, b joined by " AND " give
        // "a AND b", with no dangling operator.
        if (p.isEmpty()) continue;
        if (!f.isEmpty()) f += separatore;
        f += p;
    }
    return f;
}

QString FrammentoSql::escapeLike(const QString& testo) {
    QString out;
    out.reserve(testo.size() + 4);
    for (QChar c : testo) {
        // The backslash is escaped as well, or one typed by the user would escape the character
        // after it. "50%_a" becomes "50\%\_a".
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

FrammentoSql FrammentoSql::contiene(const FrammentoSql& campo, const QString& testo) {
    // The default LIKE escape is the backslash; the value is bound, so the
    // string-literal rules of the connection do not apply to it.
    return FrammentoSql("CAST(") + campo + " AS text) ILIKE " +
           valore(QLatin1Char('%') + escapeLike(testo) + QLatin1Char('%'));
}

FrammentoSql& FrammentoSql::operator+=(const FrammentoSql& altro) {
    for (const Pezzo& p : altro.pezzi_) {
        // Adjoining texts become one piece, so in a fragment a text is followed by a value or by
        // nothing.
        if (!p.eValore && !pezzi_.empty() && !pezzi_.back().eValore)
            pezzi_.back().testo += p.testo;
        else
            pezzi_.push_back(p);
    }
    return *this;
}

QString FrammentoSql::scrivi(Params& parametri, int& contatore, const QString& prefisso) const {
    QString out;
    for (size_t k = 0; k < pezzi_.size(); ++k) {
        const Pezzo& p = pezzi_[k];
        if (!p.eValore) {
            out += p.testo;
            continue;
        }
        // The counter belongs to the caller and runs on across fragments, so a fragment written
        // twice gets new names each time: __m1, then __m2.
        const QString nome = prefisso + QString::number(++contatore);
        parametri.set(nome, p.valore);
        out += QLatin1Char(':') + nome;
        // Text that goes on with a name character would lengthen the placeholder.
        if (k + 1 < pezzi_.size() && !pezzi_[k + 1].eValore) {
            const QChar dopo = pezzi_[k + 1].testo.front();
            // A value followed by "AND" is written ":__m1 AND"; without the blank the name would
            // be read as "__m1AND".
            if (dopo.isLetterOrNumber() || dopo == QLatin1Char('_')) out += QLatin1Char(' ');
        }
    }
    return out;
}

// Shows each value as "?" and drops what it holds, so this text cannot stand in for the one scrivi
// makes.
QString FrammentoSql::testo() const {
    QString out;
    for (const Pezzo& p : pezzi_) out += p.eValore ? QStringLiteral("?") : p.testo;
    return out;
}

// ---- Scanning the SQL for macros ------------------------------------------------

namespace {

// The caller's own parameters must not use names of this form, since the generated ones are set in
// the same Params.
const QString PrefissoValori = QStringLiteral("__m");

// Walks the text and hands every macro occurrence outside quotes and comments
// to `suMacro(nome)`, which returns the replacement, or nothing to leave the
// occurrence as written. A doubled macro character is one macro character.
// Returns the text with the replacements made.
using SuMacro = std::function<std::optional<QString>(const QString&)>;

QString scansiona(const QString& s, QChar mc, bool stringheStandard, const SuMacro& suMacro) {
    QString out;
    out.reserve(s.size());
    for (const sql::Token& t : sql::tokenizza(s, {stringheStandard, mc})) {
        const QStringView pezzo = QStringView(s).mid(t.inizio, t.lunghezza);
        if (t.tipo == sql::TipoToken::MacroDoppia) {
            out += mc;
        } else if (t.tipo == sql::TipoToken::Macro) {
            const std::optional<QString> sostituto = t.nome.isEmpty() ? std::nullopt : suMacro(t.nome);
            // The replacement is not scanned again here: ExpandMacros has to expand a macro's
            // value before handing it back.
            if (sostituto) out += *sostituto;
            else out += pezzo;
        } else {
            out += pezzo;
        }
    }
    return out;
}

// Names match without regard to case, so "Filtro" and "FILTRO" are one macro.
int indiceMacro(const QList<TzMacroQuery::Macro>& macros, const QString& nome) {
    for (int k = 0; k < macros.size(); ++k)
        if (macros[k].nome().compare(nome, Qt::CaseInsensitive) == 0) return k;
    return -1;
}

}  // namespace

// ---- TzMacroQuery -------------------------------------------------------------

void TzMacroQuery::setSQL(std::initializer_list<SqlLetterale> righe) {
    sql_.clear();
    for (const SqlLetterale& r : righe) sql_ << QString::fromUtf8(r.testo());
    // Called once, after all the new lines are in, so a macro named in both the old and the new
    // text keeps its value.
    creaMacros();
}

void TzMacroQuery::aggiungiRiga(SqlLetterale riga) {
    sql_ << QString::fromUtf8(riga.testo());
    creaMacros();
}

void TzMacroQuery::clearSQL() {
    sql_.clear();
    // With no text left the macro list empties too, and the values are lost: setting the same text
    // afterwards brings the macros back without them.
    creaMacros();
}

void TzMacroQuery::setMacroChar(QChar c) {
    if (c == macroChar_) return;
    macroChar_ = c;
    creaMacros();
}

void TzMacroQuery::creaMacros() {
    QList<Macro> nuove;
    const QString testo = sql_.join(QLatin1Char('\n'));
    // Only the walk is wanted: the callback always returns nothing and the resulting text is
    // discarded. Macros are listed by first appearance, the order on which ExpandMacros relies.
    scansiona(testo, macroChar_, stringheStandard(), [&](const QString& nome) -> std::optional<QString> {
        if (indiceMacro(nuove, nome) < 0) {
            Macro m(nome);
            const int vecchia = indiceMacro(macros_, nome);
            if (vecchia >= 0) m.setValore(macros_[vecchia].valore());
            nuove << m;
        }
        return std::nullopt;
    });
    // The list is replaced, so a pointer or reference got earlier from FindMacro or MacroByName
    // must not be used after the text changes.
    macros_ = nuove;
}

TzMacroQuery::Macro* TzMacroQuery::FindMacro(const QString& nome) {
    const int k = indiceMacro(macros_, nome);
    return k < 0 ? nullptr : &macros_[k];
}

TzMacroQuery::Macro& TzMacroQuery::MacroByName(const QString& nome) {
    Macro* m = FindMacro(nome);
    if (!m) throw EKvaError(QStringLiteral("Macro '%1' non trovata").arg(nome));
    return *m;
}

void TzMacroQuery::assegnaMacros(const QList<Macro>& altre) {
    // Values are copied by name; those this query does not mention are ignored, and its macros
    // missing from `altre` keep their value.
    for (const Macro& a : altre)
        if (Macro* m = FindMacro(a.nome())) m->setValore(a.valore());
}

TzMacroQuery::Espansione TzMacroQuery::ExpandMacros() const {
    Espansione e;
    // Works on a copy, so generated parameters do not pile up in parametri_ and each expansion
    // numbers them from 1 again.
    e.parametri = parametri_;
    int contatore = 0;
    // A macro's value may name macros that come before it in the list, which
    // are expanded in turn; never itself or a later one, so expansion ends.
    std::function<QString(const QString&, int)> espandi = [&](const QString& testo, int limite) {
        return scansiona(testo, macroChar_, stringheStandard(), [&](const QString& nome) -> std::optional<QString> {
            const int k = indiceMacro(macros_, nome);
            // With macros A, B in that order, B's value (limit 1) may name A (index 0), while B
            // named in A's value (limit 0) stays as written.
            if (k < 0 || k >= limite) return std::nullopt;
            // scrivi has already turned bound values into placeholders when the text is scanned,
            // so a macro character inside a value is never taken for a macro.
            return espandi(macros_[k].valore().scrivi(e.parametri, contatore, PrefissoValori), k);
        });
    };
    e.sql = espandi(sql_.join(QLatin1Char('\n')), int(macros_.size()));
    return e;
}

// With no connection a backslash counts as an escape inside '...', which shifts where literals end
// and so which macros are seen.
bool TzMacroQuery::stringheStandard() const { return db_ && db_->stringheStandard(); }

// The connection is required only to run the query; macros can be listed and expanded without one.
Connection& TzMacroQuery::connessione() const {
    if (!db_) throw EKvaError(QStringLiteral("Connessione al database non disponibile"));
    return *db_;
}

RowSet TzMacroQuery::Open() {
    // Expanded afresh at each call, so macro values changed since the last run take effect.
    const Espansione e = ExpandMacros();
    return connessione().query(SqlDinamico(e.sql), e.parametri);
}

int TzMacroQuery::ExecSQL() {
    const Espansione e = ExpandMacros();
    return connessione().exec(SqlDinamico(e.sql), e.parametri);
}
