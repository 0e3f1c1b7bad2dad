#pragma once
#include <QString>

// What may become the text of a statement is decided by types, so that no
// value can be pasted into SQL by accident:
//   - SqlLetterale and TestoSql take a string literal of the program: their
//     constructors are consteval, so text built at run time does not compile;
//   - SqlDinamico is the one explicit door for text that must be made at run
//     time (stored queries written by the users, DDL the server builds with
//     format(), the migration scripts, a macro query's expansion).
// Values always travel as bound parameters (Params), never as text.

// A piece of SQL written in the program's source (macro fragments).
class SqlLetterale {
public:
    consteval SqlLetterale(const char* testo) : testo_(testo) {}   // NOLINT: implicit on purpose
    const char* testo() const { return testo_; }
private:
    const char* testo_;
};

// SQL text made at run time, on purpose. Every use is a place to review.
class SqlDinamico {
public:
    explicit SqlDinamico(QString testo) : testo_(std::move(testo)) {}
    const QString& testo() const { return testo_; }
private:
    QString testo_;
};

// The text of a statement as Connection and UpdateSql take it: a string
// literal, or an SqlDinamico.
class TestoSql {
public:
    consteval TestoSql(const char* letterale) : letterale_(letterale) {}   // NOLINT: implicit on purpose
    TestoSql(SqlLetterale letterale) : letterale_(letterale.testo()) {}   // NOLINT
    TestoSql(const SqlDinamico& dinamico) : dinamico_(dinamico.testo()) {}   // NOLINT
    TestoSql() = default;

    QString testo() const { return letterale_ ? QString::fromUtf8(letterale_) : dinamico_; }
    bool isEmpty() const { return letterale_ ? *letterale_ == '\0' : dinamico_.trimmed().isEmpty(); }

private:
    const char* letterale_ = nullptr;
    QString dinamico_;
};
