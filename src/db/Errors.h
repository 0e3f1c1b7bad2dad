#pragma once
#include <QString>
#include <stdexcept>

// Base of every exception the program raises on purpose: the message is what
// the user sees, already in Italian.
class EKvaError : public std::runtime_error {
public:
    explicit EKvaError(const QString& messaggio)
        : std::runtime_error(messaggio.toStdString()), messaggio_(messaggio) {}
    const QString& messaggio() const { return messaggio_; }
private:
    QString messaggio_;
};

// A rule of the business refused the data ("Errore: ..."); shown as "Errore".
class EKvaValidation : public EKvaError {
public:
    using EKvaError::EKvaError;
};

// An error of the database layer: the server's fields kept apart. The message
// is libpq's full text (first line "ERROR:  ...", then DETAIL/HINT/CONTEXT).
class EDatabaseError : public EKvaError {
public:
    struct Campi {
        QString sqlState;      // five characters, "23505" for a unique violation
        QString primario;      // primary message
        QString dettaglio;     // DETAIL
        QString suggerimento;  // HINT
        QString contesto;      // CONTEXT
        QString vincolo;       // constraint name, when the server names one
        QString tabella;       // table name, when the server names one
    };
    EDatabaseError(const QString& messaggio, Campi campi)
        : EKvaError(messaggio), campi_(std::move(campi)) {}
    const Campi& campi() const { return campi_; }
    const QString& sqlState() const { return campi_.sqlState; }
private:
    Campi campi_;
};
