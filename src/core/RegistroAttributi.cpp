/*
 * Looks up article attributes in the database and turns the text typed by the user into an SQL
 * condition on codice_attributo and valore. condizione picks the text or the numeric search; the
 * numeric one tries its forms in a fixed order and reads each typed number through numero. A
 * condition that can never hold stands for text it cannot interpret, so the caller gets a usable
 * fragment in each case. Nothing is kept between calls.
 */
#include "core/RegistroAttributi.h"
#include <algorithm>

namespace registroAttributi {

namespace {

// The stored value as a number, or NULL when it does not read as one: the
// check comes before the cast, so one article with "n.d." in a numeric
// attribute cannot make the search fail for the whole list. A decimal comma
// stored by hand reads as a point.
const SqlLetterale ValoreNumerico =
    "(CASE WHEN btrim(valore) ~ '^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$'"
    " THEN CAST(replace(btrim(valore), ',', '.') AS numeric) END)";

FrammentoSql dellAttributo(const QString& codice) {
    return FrammentoSql("codice_attributo = ") + FrammentoSql::valore(codice);
}

FrammentoSql numeroLegato(const Decimal& n) { return FrammentoSql::valore(QVariant::fromValue(n)); }

// A stored value that does not read as a number becomes NULL, and a comparison with NULL selects
// no row. The callers pass operatore with its own spaces, as in " < ".
FrammentoSql confronto(const QString& codice, SqlLetterale operatore, const Decimal& n) {
    return dellAttributo(codice) + " AND " + FrammentoSql(ValoreNumerico) + operatore + numeroLegato(n);
}

// Tutte does not name the attribute, so unlike the text search with an empty text it does not
// narrow the list to the articles that have it.
const SqlLetterale Tutte = "0 = 0";
const SqlLetterale Nessuna = "0 = 1";

}  // namespace

QStringList descrizioni(Connection& db) {
    const RowSet righe = db.query(
        "SELECT DISTINCT descrizione_attributo FROM attributi_articoli"
        " WHERE descrizione_attributo IS NOT NULL ORDER BY descrizione_attributo");
    QStringList out;
    for (int r = 0; r < righe.rowCount(); ++r) out << righe.at(r, "descrizione_attributo").asString();
    return out;
}

QString codiceDi(Connection& db, const QString& descrizione) {
    return db.scalar<QString>(
        "SELECT codice_attributo FROM attributi_articoli WHERE descrizione_attributo = :descrizione"
        " ORDER BY codice_attributo LIMIT 1",
        {{"descrizione", descrizione}});
}

bool numerico(Connection& db, const QString& codice) {
    return db.scalar<bool>("SELECT coalesce(numerico, false) FROM attributi_articoli WHERE codice_attributo = :codice",
                           {{"codice", codice}});
}

bool testoNumerico(const QString& testo) {
    int separatori = 0;
    for (QChar c : testo) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) ++separatori;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return separatori <= 1;
}

std::optional<Decimal> numero(const QString& testo) {
    const bool cifre = std::any_of(testo.begin(), testo.end(), [](QChar c) { return c.isDigit(); });
    // Both checks are needed: an empty text or a lone "," passes testoNumerico but holds no digit.
    if (!testoNumerico(testo) || !cifre) return std::nullopt;
    QString t = testo;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // A bare separator at either end gets a zero before parsing: ",5" becomes "0.5" and "5,"
    // becomes "5.0".
    if (t.startsWith(QLatin1Char('.'))) t.prepend(QLatin1Char('0'));
    if (t.endsWith(QLatin1Char('.'))) t.append(QLatin1Char('0'));
    Decimal d;
    if (!Decimal::tryParse(t, d)) return std::nullopt;
    return d;
}

FrammentoSql condizioneTesto(const QString& codice, const QString& testo) {
    return dellAttributo(codice) + " AND " + FrammentoSql::contiene(FrammentoSql("valore"), testo);
}

FrammentoSql condizioneNumerica(const QString& codice, const QString& testo) {
    if (testo == QLatin1String("<") || testo == QLatin1String(">")) return Tutte;

    const qsizetype trattino = testo.indexOf(QLatin1Char('-'));
    if (trattino >= 0 && !testo.endsWith(QLatin1Char('-'))) {
        const QString a = testo.left(trattino);
        const QString b = testo.mid(trattino + 1);
        // "10-20" splits at its first dash into 10 and 20. "-5" leaves A empty and "1-2-3" leaves
        // "2-3" as B, so neither is a range, and both end at Nessuna.
        if (!a.isEmpty() && !b.isEmpty() && testoNumerico(a) && testoNumerico(b)) {
            const auto da = numero(a);
            const auto finoA = numero(b);
            if (!da || !finoA) return Nessuna;
            return dellAttributo(codice) + " AND " + FrammentoSql(ValoreNumerico) + " BETWEEN " + numeroLegato(*da) +
                   " AND " + numeroLegato(*finoA);
        }
    }
    if (testoNumerico(testo)) {
        const auto n = numero(testo);
        return n ? confronto(codice, " = ", *n) : FrammentoSql(Nessuna);
    }
    // Drops the first character before knowing what it is: "<2,5" leaves "2,5" and compares with
    // 2.5, while "x5" also leaves a number but matches neither sign and finds nothing.
    const QString resto = testo.mid(1);
    if (testoNumerico(resto)) {
        if (const auto n = numero(resto)) {
            if (testo.startsWith(QLatin1Char('<'))) return confronto(codice, " < ", *n);
            if (testo.startsWith(QLatin1Char('>'))) return confronto(codice, " > ", *n);
        }
    }
    return Nessuna;
}

FrammentoSql condizione(const QString& codice, bool numerico, const QString& testo) {
    // The empty text must be caught here: condizioneNumerica would find no number in it and return
    // Nessuna, emptying the list.
    if (!numerico || testo.isEmpty()) return condizioneTesto(codice, testo);
    return condizioneNumerica(codice, testo);
}

}  // namespace registroAttributi
