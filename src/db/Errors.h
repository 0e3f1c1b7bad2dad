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
    // The server broke a circle of waits by failing this session's
    // transaction (SQLSTATE 40P01): nothing of it was written, and the same
    // unit of work done again normally goes through.
    bool stallo() const { return campi_.sqlState == QLatin1String("40P01"); }
private:
    Campi campi_;
};

// What the user reads for a deadlock, whatever language the server speaks.
inline const QString TestoStallo =
    QStringLiteral("Un'altra postazione stava salvando nello stesso momento: riprovare il salvataggio");

// A modify or delete of a save touched no row (or more than one): the row is no
// longer the one that was read, so nothing may look saved. The caller's unit of
// work rolls back; the forms recognise it by its class.
class ERecordModificato : public EKvaError {
public:
    explicit ERecordModificato(int righeToccate = 0)
        : EKvaError(QStringLiteral("Il record è stato modificato o eliminato da un altro utente")),
          righeToccate_(righeToccate) {}
    int righeToccate() const { return righeToccate_; }
private:
    int righeToccate_;
};

// Raised by a save (or any handler) that stops on purpose after it has told
// the user why, or without anything to tell: nothing is shown, by the form
// or by the application's handler, and the form stays as it was, changes
// and " *" included.
class EAnnullaSilenzioso : public std::exception {
public:
    const char* what() const noexcept override { return "Operazione annullata"; }
};
