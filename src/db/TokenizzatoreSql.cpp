/*
 * Cuts SQL text into tokens with one cursor that only moves forward. tokenizza builds a Lettore
 * and leggi calls passo until the cursor i_ reaches the end. passo looks at one or two characters,
 * chooses the kind of token and has a helper find its end; emetti then records the span and moves
 * i_ there, so tokens neither overlap nor leave gaps. The order of the tests in passo decides
 * between readings that start alike. A quote, block comment or dollar body left open runs to the
 * end of the text instead of raising an error.
 */
#include "db/TokenizzatoreSql.h"

namespace sql {

// A digit cannot start a name, so the colon of an array slice such as "a[1:2]" is not read as a
// placeholder.
bool inizioNome(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool parteNome(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

namespace {

class Lettore {
public:
    Lettore(QStringView s, const OpzioniTokenizzatore& o) : s_(s), o_(o) {}

    // Ends because each passo consumes at least one character. The tokens are moved out, so a
    // Lettore serves for one reading.
    std::vector<Token> leggi() {
        while (i_ < s_.size()) passo();
        return std::move(out_);
    }

private:
    // Past the end it gives a null QChar, which equals none of the characters tested here, so
    // looking ahead needs no bounds check.
    QChar at(qsizetype k) const { return k < s_.size() ? s_[k] : QChar(); }

    void emetti(TipoToken tipo, qsizetype fine, QString nome = {}) {
        // Neighbouring Altro spans are fused: "SELECT a" is read as three pieces but leaves one
        // token of length 8.
        if (tipo == TipoToken::Altro && !out_.empty() && out_.back().tipo == TipoToken::Altro) {
            out_.back().lunghezza = fine - out_.back().inizio;
        } else {
            out_.push_back({tipo, i_, fine - i_, std::move(nome)});
        }
        i_ = fine;
    }

    // Index just past a quote that opens at `k`. `barra`: a backslash escapes
    // the next character. A doubled quote stays inside.
    qsizetype fineCitazione(qsizetype k, bool barra) const {
        // For 'it''s' opening at 0 the doubled quote at 3 and 4 is skipped and the result is 7.
        const QChar q = s_[k];
        for (++k; k < s_.size(); ++k) {
            if (barra && s_[k] == QLatin1Char('\\')) { ++k; continue; }
            if (s_[k] == q) {
                if (at(k + 1) == q) { ++k; continue; }
                return k + 1;
            }
        }
        return s_.size();
    }

    qsizetype fineCommentoBlocco(qsizetype k) const {
        int livello = 0;
        while (k < s_.size()) {
            if (s_[k] == QLatin1Char('/') && at(k + 1) == QLatin1Char('*')) { ++livello; k += 2; continue; }
            if (s_[k] == QLatin1Char('*') && at(k + 1) == QLatin1Char('/')) {
                k += 2;
                if (--livello == 0) return k;
                continue;
            }
            ++k;
        }
        return s_.size();
    }

    // A dollar quote's opening tag at i_ ("$$" or "$tag$", the tag not
    // starting with a digit: "$1" is a positional parameter); 0 when none.
    qsizetype lunghezzaEtichetta() const {
        qsizetype k = i_ + 1;
        if (at(k) != QLatin1Char('$')) {
            if (!inizioNome(at(k))) return 0;
            while (k < s_.size() && parteNome(s_[k])) ++k;
            if (at(k) != QLatin1Char('$')) return 0;
        }
        // Counts both dollar signs: 2 for "$$", 5 for "$tag$".
        return k + 1 - i_;
    }

    // The null test matters: without it a query with no macro character would match the null QChar
    // that at() gives past the end.
    bool macro(QChar c) const { return !o_.carattereMacro.isNull() && c == o_.carattereMacro; }

    bool terminaMacro(QChar c) const {
        return c.isSpace() || c == QLatin1Char(')') || c == QLatin1Char(',') || c == QLatin1Char(';') ||
               c == QLatin1Char('.') || c == QLatin1Char('\'') || c == QLatin1Char('"') || macro(c);
    }

    void leggiMacro() {
        const QChar dopo = at(i_ + 1);
        if (macro(dopo)) return emetti(TipoToken::MacroDoppia, i_ + 2);
        if (dopo == QLatin1Char('"') || dopo == QLatin1Char('\'')) {
            // Only a single-quoted name lets a backslash escape the next character.
            const qsizetype fine = fineCitazione(i_ + 1, dopo == QLatin1Char('\''));
            QString nome = s_.mid(i_ + 2, fine - i_ - 2).toString();
            // The slice still holds the closing quote, if there was one: with & as macro
            // character, &"a b" gives `a b"` and then `a b`.
            if (nome.endsWith(dopo)) nome.chop(1);
            return emetti(TipoToken::Macro, fine, nome);
        }
        qsizetype fine = i_ + 1;
        while (fine < s_.size() && !terminaMacro(s_[fine])) ++fine;
        // A macro character with no name after it is plain text, as in "a & b".
        if (fine == i_ + 1) return emetti(TipoToken::Altro, fine);
        emetti(TipoToken::Macro, fine, s_.mid(i_ + 1, fine - i_ - 1).toString());
    }

    // A literal with a one-letter prefix (E'..', B'..', X'..', N'..') or
    // U&'..'; 0 when the word at i_ opens none.
    qsizetype lunghezzaPrefisso() const {
        const QChar c = s_[i_].toUpper();
        if (at(i_ + 1) == QLatin1Char('\'') &&
            (c == QLatin1Char('E') || c == QLatin1Char('B') || c == QLatin1Char('X') || c == QLatin1Char('N')))
            return 1;
        if (c == QLatin1Char('U') && at(i_ + 1) == QLatin1Char('&') &&
            (at(i_ + 2) == QLatin1Char('\'') || at(i_ + 2) == QLatin1Char('"')))
            return 2;
        return 0;
    }

    void leggiLetteraleConPrefisso(qsizetype prefisso) {
        const QChar c = s_[i_].toUpper();
        const qsizetype apertura = i_ + prefisso;
        // E'..' always escapes; N'..' follows the session like '..'; bit
        // strings and Unicode strings never do.
        const bool barra = c == QLatin1Char('E') || (c == QLatin1Char('N') && !o_.stringheStandard);
        // U&"..." is a quoted name, not a string.
        const TipoToken tipo = s_[apertura] == QLatin1Char('"') ? TipoToken::IdentificatoreCitato
                                                                 : TipoToken::Letterale;
        emetti(tipo, fineCitazione(apertura, barra && tipo == TipoToken::Letterale));
    }

    void passo() {
        const QChar c = s_[i_];
        const QChar d = at(i_ + 1);
        // Tested first, so the macro character wins over any other meaning it has in SQL.
        if (macro(c)) return leggiMacro();
        if (c == QLatin1Char('\'')) return emetti(TipoToken::Letterale, fineCitazione(i_, !o_.stringheStandard));
        if (c == QLatin1Char('"')) return emetti(TipoToken::IdentificatoreCitato, fineCitazione(i_, false));
        if (c == QLatin1Char('-') && d == QLatin1Char('-')) {
            // The line break stays out of the comment and goes to the next token.
            const qsizetype fine = s_.indexOf(QLatin1Char('\n'), i_);
            return emetti(TipoToken::Commento, fine < 0 ? s_.size() : fine);
        }
        if (c == QLatin1Char('/') && d == QLatin1Char('*')) return emetti(TipoToken::Commento, fineCommentoBlocco(i_));
        // Must come before the placeholder test: otherwise the second colon of "x::text" would
        // open a placeholder named "text".
        if (c == QLatin1Char(':') && d == QLatin1Char(':')) return emetti(TipoToken::Cast, i_ + 2);
        if (c == QLatin1Char(':') && inizioNome(d)) {
            qsizetype fine = i_ + 1;
            while (fine < s_.size() && parteNome(s_[fine])) ++fine;
            return emetti(TipoToken::Segnaposto, fine, s_.mid(i_ + 1, fine - i_ - 1).toString());
        }
        if (c == QLatin1Char('$')) {
            if (const qsizetype n = lunghezzaEtichetta()) {
                // Only the identical tag closes the body, so "$$" inside $a$...$a$ is content. The
                // search starts after the opening tag so as not to find that one.
                const qsizetype chiusura = s_.indexOf(s_.mid(i_, n), i_ + n);
                return emetti(TipoToken::CorpoDollaro, chiusura < 0 ? s_.size() : chiusura + n);
            }
            qsizetype fine = i_ + 1;
            while (fine < s_.size() && s_[fine].isDigit()) ++fine;
            return emetti(TipoToken::Altro, fine);
        }
        if (parteNome(c)) {
            // Tried only where a word begins: the final "e" of type'x' was already consumed with
            // its word and opens no E'..' literal.
            if (const qsizetype p = lunghezzaPrefisso()) return leggiLetteraleConPrefisso(p);
            // A word runs on over "$" too: "a$b$" is one identifier, not a quote.
            qsizetype fine = i_ + 1;
            // Stopping at the macro character lets a macro follow a word directly, as in
            // "tab&suffix".
            while (fine < s_.size() && (parteNome(s_[fine]) || s_[fine] == QLatin1Char('$')) && !macro(s_[fine]))
                ++fine;
            return emetti(TipoToken::Altro, fine);
        }
        emetti(TipoToken::Altro, i_ + 1);
    }

    QStringView s_;
    const OpzioniTokenizzatore& o_;
    qsizetype i_ = 0;
    std::vector<Token> out_;
};

}  // namespace

// Tokens carry offsets into `testo`, so the caller must slice that same text.
std::vector<Token> tokenizza(QStringView testo, const OpzioniTokenizzatore& opzioni) {
    return Lettore(testo, opzioni).leggi();
}

}  // namespace sql
