#pragma once
#include <QChar>
#include <QString>
#include <QStringView>
#include <vector>

// The one reader of SQL text in the program: it tells apart what the server
// will read as data or comment (where a ":name" or a macro means nothing)
// from the statement's own words. The placeholder parser and the macro
// expansion both walk its tokens, so they can never disagree on where a
// literal ends.
namespace sql {

enum class TipoToken {
    Altro,                  // words, numbers, operators, blanks, "$1"
    Letterale,              // '...', E'...', B'...', X'...' (prefix included)
    IdentificatoreCitato,   // "..."
    CorpoDollaro,           // $$...$$, $tag$...$tag$
    Commento,               // -- to the line end, /* ... */ (nested)
    Cast,                   // "::"
    Segnaposto,             // ":name"; `nome` holds the name
    Macro,                  // the macro character and a name; `nome` holds the name
    MacroDoppia,            // the macro character twice: one macro character of the SQL
};

struct Token {
    TipoToken tipo = TipoToken::Altro;
    qsizetype inizio = 0;
    qsizetype lunghezza = 0;
    QString nome;
};

struct OpzioniTokenizzatore {
    // Whether a backslash inside '...' is an ordinary character, as the
    // session's standard_conforming_strings says. E'...' always escapes.
    bool stringheStandard = false;
    // The macro character of a macro query; a null QChar reads no macro.
    QChar carattereMacro;
};

// The tokens of `testo`, in order and covering it whole: joined back they give
// the text unchanged.
std::vector<Token> tokenizza(QStringView testo, const OpzioniTokenizzatore& opzioni = {});

// Name characters of SQL words and placeholders.
bool inizioNome(QChar c);
bool parteNome(QChar c);

}  // namespace sql
