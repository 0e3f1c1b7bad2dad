#pragma once
#include "db/Errors.h"
#include "db/Params.h"
#include "db/RowSet.h"
#include "db/Sql.h"
#include <QString>
#include <QtGlobal>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct pg_conn;

struct ParametriConnessione {
    QString host = "localhost";   // a folder (starting with "/") means a Unix socket
    int porta = 5432;
    QString database;
    QString utente;
    QString password;
};

// The one connection to PostgreSQL, over libpq. Statements take ":name"
// placeholders bound as parameters; user text never becomes SQL text.
// One statement at a time: it is not shared between threads, except cancel().
class Connection {
public:
    // The session's time zone: the wall time of every timestamp the server
    // stores, and the program's own local time (KvaApplication).
    static constexpr const char* FusoOrarioSessione = "Europe/Rome";

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the connection; throws EDatabaseError. The session settings are
    // part of the connection request, so they hold from the first statement:
    // client_encoding UTF8, DateStyle ISO,YMD, TimeZone Europe/Rome,
    // standard_conforming_strings off, bytea_output escape, extra_float_digits 3,
    // jit off.
    void connetti(const ParametriConnessione& parametri);
    void disconnetti();
    bool connesso() const;
    const ParametriConnessione& parametri() const { return parametri_; }

    // A statement that returns rows.
    // The text is a string literal or an SqlDinamico (db/Sql.h).
    RowSet query(const TestoSql& sql, const Params& params = {});
    // Statements that return rows, sent together and answered in one round
    // trip: each runs as if alone, in the order given, and the rows come back
    // in that order. The first that fails raises its error; those after it
    // do not run. Outside a transaction they run as one: a document read in
    // its parts waits on the server once, not once for each part.
    std::vector<RowSet> queryInsieme(const std::vector<Istruzione>& istruzioni);
    // Sends reads the caller expects to ask next with queryInsieme, and goes
    // on without waiting: while the server runs them the caller does other
    // work, and the queryInsieme of the same statements (same text, same
    // values) takes their rows. Any other statement on the connection first
    // reads and drops them: rows read ahead are never taken across another
    // statement. Nothing is sent inside a transaction (a failed read would
    // fail it) or while another thread holds the connection; a read that
    // cannot be sent is simply not read ahead.
    void anticipa(const std::vector<Istruzione>& istruzioni);
    // A statement without rows; returns the number of rows it touched.
    int exec(const TestoSql& sql, const Params& params = {});
    // The first column of the first row; a default value when there is no row.
    QVariant scalarValue(const TestoSql& sql, const Params& params = {});
    template <class T> T scalar(const TestoSql& sql, const Params& params = {});
    // Several statements separated by ";" in one round trip, no parameters
    // (schema scripts). Runs in the open transaction, if any.
    void execScript(const TestoSql& script);

    // Units of work. Transactions do not nest: starting one while another is
    // open fails and leaves the open one alone; commit and rollback fail when
    // none is open. Whether one is open is the server's word: a COMMIT the
    // server refuses still ends the transaction, and the one rollback the
    // caller then sends does nothing.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;
    // The open transaction hit an error: the server will only roll it back.
    bool transazioneFallita() const;

    // Asks the server to stop the statement running now; safe from any thread,
    // never throws.
    void cancel() noexcept;

    // A worker thread that runs a long operation takes the connection for
    // itself: meanwhile a statement from any other thread is refused, never
    // interleaved (a libpq connection serves one thread at a time), and
    // `impegnataAltrove()` tells the main thread's timers to wait.
    class UsoEsclusivo {
    public:
        explicit UsoEsclusivo(Connection& db);
        ~UsoEsclusivo();
        UsoEsclusivo(const UsoEsclusivo&) = delete;
        UsoEsclusivo& operator=(const UsoEsclusivo&) = delete;
    private:
        Connection& db_;
    };
    bool impegnataAltrove() const;

    // SQL trace: every statement, with its parameters (secrets masked), is
    // appended to the file while the trace is on.
    void setTrace(const QString& percorsoFile, bool attiva);
    bool traceAttiva() const { return traceAttiva_; }

    // libpq's own connection, idle: rows read ahead are dropped first.
    pg_conn* handle() {
        scartaAnticipo();
        return conn_;
    }
    int serverVersion() const;

    // A setting the server reports to the client (TimeZone,
    // standard_conforming_strings, DateStyle, ...), as it is now.
    QString parametroSessione(const char* nome) const;
    // The session's time zone: timestamps are bound and read in it.
    QTimeZone fusoOrario() const;
    // "Today" and "now" for business dates, as the server has them in the
    // session's zone (current_date, localtimestamp): what a window compares
    // with stored dates, whatever the client's own clock and zone say. Read
    // once per window action.
    QDate oggi();
    QDateTime adesso();
    // standard_conforming_strings is on: a backslash in '...' is a character.
    bool stringheStandard() const;

private:
    struct Legatura;
    Legatura lega(const QString& sql, const Params& params);
    // Sends the statements and a sync in pipeline mode; the error text when
    // they could not all be sent (the pipeline is then left at once).
    QString inviaInsieme(const std::vector<Legatura>& legature);
    std::vector<RowSet> risposteInsieme(size_t quante);
    void scartaAnticipo();
    std::shared_ptr<struct pg_result> esegui(const QString& sql, const Params& params);
    void traccia(const QString& sql, const Params& params);
    [[noreturn]] void sollevaErrore(const struct pg_result* res) const;
    void richiediConnessione() const;
    void richiediThreadAmmesso() const;

    friend class Savepoint;

    pg_conn* conn_ = nullptr;
    ParametriConnessione parametri_;
    mutable QByteArray nomeFuso_;
    mutable QTimeZone fuso_;
    int savepoint_ = 0;
    std::vector<Istruzione> anticipate_;   // sent by anticipa(), answers not read yet
    bool anticipoInCorso_ = false;
    bool commitRifiutato_ = false;   // the last COMMIT failed; no rollback sent since
    std::atomic<void*> threadEsclusivo_{nullptr};   // the thread holding UsoEsclusivo, if any
    std::mutex cancelMutex_;
    void* cancel_ = nullptr;   // PGcancel*, guarded by cancelMutex_
    QString traceFile_;
    std::atomic<bool> traceAttiva_ = false;
};

// Rolls back unless commit() was called: a unit of work either writes all of
// its statements or none of them.
//     UnitOfWork uow(MDPrincipale->DB2);
//     ...statements...
//     uow.commit();
class UnitOfWork {
public:
    explicit UnitOfWork(Connection& db) : db_(db) { db_.startTransaction(); }
    ~UnitOfWork() {
        // A destructor may run while an exception unwinds: a failed rollback
        // (the connection is gone) must not end the program.
        if (!chiusa_ && db_.inTransaction()) {
            try {
                db_.rollback();
            } catch (const EKvaError&) {
            }
        }
        // What restores a copy must not throw; one that does anyway is
        // reported and the others still run, as the unit is already over.
        if (!confermata_) {
            for (const auto& f : seAnnullata_) {
                try {
                    f();
                } catch (const std::exception& e) {
                    qWarning("UnitOfWork: ripristino non riuscito: %s", e.what());
                }
            }
        }
    }
    void commit() {
        db_.commit();
        chiusa_ = true;
        confermata_ = true;
        const auto seguito = std::move(alCommit_);
        for (const auto& f : seguito) f();
    }
    void rollback() { chiusa_ = true; db_.rollback(); }
    Connection& db() { return db_; }
    // What the unit's end decides for the copies a write leaves in memory
    // (keys, numbers and links written into a window's rows as it goes):
    // `alCommit` runs once the commit went through, `seAnnullata` when the
    // unit ends without one (rolled back, or its commit failed), each in the
    // order given. What restores a copy must not throw.
    void alCommit(std::function<void()> f) { alCommit_.push_back(std::move(f)); }
    void seAnnullata(std::function<void()> f) { seAnnullata_.push_back(std::move(f)); }
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;
private:
    Connection& db_;
    bool chiusa_ = false;
    bool confermata_ = false;
    std::vector<std::function<void()>> alCommit_;
    std::vector<std::function<void()>> seAnnullata_;
};

// A savepoint inside the open unit of work, for a statement whose failure the
// save survives: what ran since the savepoint is undone unless release() was
// called, and the transaction goes on.
//     Savepoint sp(db);
//     try { db.exec(...); sp.release(); }
//     catch (const EDatabaseError& e) { if (e.sqlState() != "23505") throw; }
class Savepoint {
public:
    explicit Savepoint(Connection& db);   // EKvaError without an open transaction
    explicit Savepoint(UnitOfWork& uow) : Savepoint(uow.db()) {}
    ~Savepoint();
    void release();    // keeps what ran since the savepoint
    void rollback();   // undoes it
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
private:
    Connection& db_;
    QString nome_;
    bool chiuso_ = false;
};

template <class T> T Connection::scalar(const TestoSql& sql, const Params& params) {
    Campo c(scalarValue(sql, params));
    if constexpr (std::is_same_v<T, QString>) return c.asString();
    else if constexpr (std::is_same_v<T, bool>) return c.asBoolean();
    else if constexpr (std::is_same_v<T, int>) return c.asInteger();
    else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, long>) return c.asLargeInt();
    else if constexpr (std::is_same_v<T, double>) return c.asFloat();
    else if constexpr (std::is_same_v<T, Decimal>) return c.asDecimal();
    else if constexpr (std::is_same_v<T, QDate>) return c.asDate();
    else if constexpr (std::is_same_v<T, QDateTime>) return c.asDateTime();
    else if constexpr (std::is_same_v<T, QVariant>) return c.value();
    else static_assert(sizeof(T) == 0, "tipo non gestito da scalar<T>");
}
