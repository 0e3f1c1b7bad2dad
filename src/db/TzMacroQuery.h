#pragma once
#include "db/Connection.h"
#include "db/Sql.h"
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <vector>

// A query whose SQL has variable parts that are not values (a select list, a
// table expression, a whole condition, an ordering, a limit): macros, written
// as the macro character ("%" by default) followed by the macro's name, that
// are replaced by SQL fragments before the statement runs.
//
// What may reach the SQL text is decided by the types below:
//   - the SQL lines and every literal piece of a fragment are string literals
//     of the program (SqlLetterale only accepts a constant);
//   - a name chosen at run time (a column of a registry) goes in through
//     FrammentoSql::identificatore, which quotes anything that is not a plain
//     name;
//   - every value, whatever its origin, goes in through FrammentoSql::valore
//     and is bound as a parameter of the statement, never written into it.
// There is no way to put a QString into the SQL as text.
//
//     TzMacroQuery q;
//     q.setSQL({"SELECT %campi", "FROM %tabella", "WHERE (%condizioni)", "%ORDER_BY"});
//     q.MacroByName("campi").setValore("codice_articolo, descrizione_articolo");
//     q.MacroByName("tabella").setValore("articoli");
//     q.MacroByName("condizioni").setValore(
//         FrammentoSql::unisci({FrammentoSql::contiene(FrammentoSql::identificatore(campo), "ros"),
//                               FrammentoSql::contiene(FrammentoSql::identificatore(campo), "mar")},
//                              " AND "));
//     RowSet righe = q.Open();
//
// A macro that is never set reads "0=0", so it belongs where a condition fits.
//
// Syntax: the macro character, then a name that runs to a blank, a line end,
// ")", ",", ";", "." or a quote, or a name in double quotes (%"nome lungo").
// Inside quoted literals, quoted identifiers, dollar quotes and comments
// nothing is a macro (the SQL is read by db/TokenizzatoreSql.h, as the
// placeholders are); "%%" is one "%" of the SQL and starts no macro; a "%"
// followed by a blank stays as written. A macro's value may name macros that come before it in
// Macros(), which are replaced in turn (never itself or a later one).

// A fragment of SQL: literal text of the program, checked or quoted names,
// and values bound as parameters.
class FrammentoSql {
public:
    FrammentoSql() = default;
    FrammentoSql(SqlLetterale testo);   // NOLINT: implicit, so a literal can be passed where a fragment is expected

    // A column or table name known only at run time: written as it is when it
    // is a plain name (letters, digits, "_", optionally qualified with "."),
    // otherwise quoted as one identifier. An empty name throws EKvaError.
    static FrammentoSql identificatore(const QString& nome);
    // A value, bound as a parameter where the fragment is used (lists bind as
    // arrays: "codice = ANY(" + valore(lista) + ")").
    static FrammentoSql valore(const QVariant& valore);
    // The parts that are not empty, joined with the separator.
    static FrammentoSql unisci(const QList<FrammentoSql>& parti, SqlLetterale separatore);
    // "campo contains testo" without regard to case, as text: "%", "_" and
    // "\" in `testo` are matched as themselves.
    static FrammentoSql contiene(const FrammentoSql& campo, const QString& testo);
    // `testo` with the LIKE wildcards and the escape character escaped.
    static QString escapeLike(const QString& testo);

    bool isEmpty() const { return pezzi_.empty(); }
    FrammentoSql& operator+=(const FrammentoSql& altro);
    FrammentoSql& operator+=(SqlLetterale testo) { return *this += FrammentoSql(testo); }
    friend FrammentoSql operator+(FrammentoSql a, const FrammentoSql& b) { return a += b; }
    friend FrammentoSql operator+(FrammentoSql a, SqlLetterale b) { return a += b; }
    friend FrammentoSql operator+(SqlLetterale a, const FrammentoSql& b) { return FrammentoSql(a) += b; }

    // The SQL text, each value written as a placeholder ":<prefisso><n>" (n
    // counted on from `contatore`) and set in `parametri`.
    QString scrivi(Params& parametri, int& contatore, const QString& prefisso) const;
    // The text with every value shown as "?" (for messages and tests).
    QString testo() const;

private:
    struct Pezzo {
        QString testo;
        QVariant valore;
        bool eValore = false;
    };
    std::vector<Pezzo> pezzi_;
};

class TzMacroQuery {
public:
    // One macro: its name (as first written in the SQL) and the fragment
    // that replaces it.
    class Macro {
    public:
        explicit Macro(QString nome) : nome_(std::move(nome)) {}
        const QString& nome() const { return nome_; }
        const FrammentoSql& valore() const { return valore_; }
        void setValore(const FrammentoSql& valore) { valore_ = valore; }
        void setValore(SqlLetterale valore) { valore_ = FrammentoSql(valore); }
    private:
        QString nome_;
        FrammentoSql valore_{"0=0"};
    };

    // The statement runs on `db`. A query made without one (to look at its
    // expansion) raises when it is run, until setConnessione gives it one.
    explicit TzMacroQuery(Connection* db = nullptr) : db_(db) {}
    void setConnessione(Connection* db) { db_ = db; }

    // The SQL with its macros, one line per element. Setting it finds the
    // macros again: a macro that keeps its name keeps its value, a new one
    // reads "0=0", one no longer in the text is dropped.
    const QStringList& SQL() const { return sql_; }
    void setSQL(std::initializer_list<SqlLetterale> righe);
    void aggiungiRiga(SqlLetterale riga);
    void clearSQL();

    QChar MacroChar() const { return macroChar_; }
    void setMacroChar(QChar c);

    // The macros found in the SQL, in order of first appearance. Names match
    // without regard to case.
    const QList<Macro>& Macros() const { return macros_; }
    // Throws EKvaError ("Macro 'x' non trovata") for a name not in the SQL.
    Macro& MacroByName(const QString& nome);
    Macro* FindMacro(const QString& nome);
    // Copies the values of the macros that have the same names; the set of
    // macros stays the one of the SQL.
    void assegnaMacros(const QList<Macro>& altre);

    // Parameters written as ":nome" in the SQL lines. The names "__m1",
    // "__m2", ... are taken by the values of the macros.
    void setParametro(const QString& nome, const QVariant& valore) { parametri_.set(nome, valore); }
    const Params& parametri() const { return parametri_; }

    // The statement as it would run now: the SQL with the macros replaced,
    // and the parameters (the query's own and those of the macro values).
    struct Espansione {
        QString sql;
        Params parametri;
    };
    Espansione ExpandMacros() const;
    // The SQL text that would run (for tracing).
    QString GetRealSQL() const { return ExpandMacros().sql; }

    // Expands, then runs on the connection.
    RowSet Open();
    int ExecSQL();

private:
    void creaMacros();
    Connection& connessione() const;
    // How the connection reads a backslash in '...' (off without one).
    bool stringheStandard() const;

    Connection* db_;
    QStringList sql_;
    QChar macroChar_ = QLatin1Char('%');
    QList<Macro> macros_;
    Params parametri_;
};
