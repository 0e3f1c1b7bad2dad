/*
 * Runs SQL on one libpq connection, either a statement at a time or as a group sent through a
 * pipeline. lega turns text and parameters into the arrays libpq wants; esegui sends one statement
 * and waits, while inviaInsieme and risposteInsieme split the sending of a group from the reading
 * of its answers. anticipa uses that split to send reads early, and queryInsieme collects them if
 * it is asked for the same statements. Until they are read the connection stays in pipeline mode,
 * so the other paths that send statements first call scartaAnticipo. Savepoint builds on the same
 * exec and needs an open transaction.
 */
#include "db/Connection.h"
#include "db/Segreti.h"
#include "db/Valori.h"
#include <QDateTime>
#include <QThread>
#include <QFile>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
std::shared_ptr<pg_result> possiedi(PGresult* r) { return {r, PQclear}; }

// A field the server did not send is a null pointer, which becomes an empty string.
QString campoErrore(const PGresult* res, int campo) {
    return res ? QString::fromUtf8(PQresultErrorField(res, campo)) : QString();
}

// Replaces libpq's default processor, which prints notices to stderr.
void ignoraNotice(void*, const char*) {}

// Sent with the connection request, so the first statement already runs
// under them. No JIT: the program's longest reads run for a second or two,
// and compiling their plans (hundreds of expressions for the netting) costs
// more than it saves, on every run.
const QByteArray ImpostazioniSessione =
    QByteArray("-c DateStyle=ISO,YMD -c TimeZone=") + Connection::FusoOrarioSessione +
    " -c standard_conforming_strings=off -c bytea_output=escape -c extra_float_digits=3 -c jit=off";
}  // namespace

Connection::Connection() = default;

Connection::~Connection() { disconnetti(); }

void Connection::connetti(const ParametriConnessione& parametri) {
    disconnetti();
    // Stored after disconnetti, which clears the user and the password.
    parametri_ = parametri;
    // These byte arrays need names of their own: `valori` below keeps bare pointers into them
    // until the connection call returns.
    const QByteArray host = parametri.host.toUtf8();
    // libpq treats an empty value as not given, so a port of 0 or less falls back to its default.
    const QByteArray porta = parametri.porta > 0 ? QByteArray::number(parametri.porta) : QByteArray();
    const QByteArray db = parametri.database.toUtf8();
    const QByteArray utente = parametri.utente.toUtf8();
    const QByteArray password = parametri.password.toUtf8();
    const char* chiavi[] = {"host", "port", "dbname", "user", "password", "client_encoding",
                            "application_name", "options", "connect_timeout", nullptr};
    const char* valori[] = {host.constData(), porta.constData(), db.constData(),
                            utente.constData(), password.constData(), "UTF8", "Kanvatra",
                            ImpostazioniSessione.constData(), "10", nullptr};
    PGconn* c = PQconnectdbParams(chiavi, valori, 0);
    if (PQstatus(c) != CONNECTION_OK) {
        // The message lives inside the connection object, so it is copied before PQfinish, which
        // is due even when connecting failed.
        const QString msg = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        throw EDatabaseError(msg, {"08001", msg, {}, {}, {}, {}, {}});
    }
    PQsetNoticeProcessor(c, ignoraNotice, nullptr);
    conn_ = c;
    // The cancel handle is shared with cancel(), which may run on another thread while this one
    // waits for the server.
    std::lock_guard lock(cancelMutex_);
    cancel_ = PQgetCancel(c);
}

void Connection::disconnetti() {
    {
        // Under the lock a cancel() in progress finishes before its handle is freed, and a later
        // one finds null.
        std::lock_guard lock(cancelMutex_);
        if (cancel_) PQfreeCancel(static_cast<PGcancel*>(cancel_));
        cancel_ = nullptr;
    }
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    anticipoInCorso_ = false;
    anticipate_.clear();
    commitRifiutato_ = false;
    // The account goes with the connection: nothing keeps the password.
    parametri_.utente.clear();
    parametri_.password.clear();
}

bool Connection::connesso() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

int Connection::serverVersion() const { return conn_ ? PQserverVersion(conn_) : 0; }

QString Connection::parametroSessione(const char* nome) const {
    // Reads the value libpq keeps from the server's reports, without a round trip. A setting the
    // server does not report gives an empty string.
    const char* valore = conn_ ? PQparameterStatus(conn_, nome) : nullptr;
    return valore ? QString::fromUtf8(valore) : QString();
}

QDate Connection::oggi() { return scalarValue("SELECT current_date").toDate(); }

QDateTime Connection::adesso() { return scalarValue("SELECT localtimestamp").toDateTime(); }

QTimeZone Connection::fusoOrario() const {
    const QByteArray nome = conn_ ? QByteArray(PQparameterStatus(conn_, "TimeZone")) : QByteArray();
    // The zone is rebuilt only when the server reports another name, or when none valid is held
    // yet. A name Qt does not know ends in the system's zone, so the result is usable for
    // conversions without a check by the caller.
    if (nome != nomeFuso_ || !fuso_.isValid()) {
        nomeFuso_ = nome;
        fuso_ = nome.isEmpty() ? QTimeZone() : QTimeZone(nome);
        if (!fuso_.isValid()) fuso_ = QTimeZone::systemTimeZone();
    }
    return fuso_;
}

bool Connection::stringheStandard() const {
    // Read from the session at each call, since a SET can change what the connection asked for at
    // its start.
    return parametroSessione("standard_conforming_strings").compare("on", Qt::CaseInsensitive) == 0;
}

void Connection::richiediConnessione() const {
    if (!conn_) throw EDatabaseError("Connessione al database non aperta", {"08003", {}, {}, {}, {}, {}, {}});
}

void Connection::sollevaErrore(const PGresult* res) const {
    QString msg = res ? QString::fromUtf8(PQresultErrorMessage(res)) : QString();
    // Without a result, as after a lost connection, the text comes from the connection itself and
    // the SQLSTATE stays empty.
    if (msg.isEmpty()) msg = QString::fromUtf8(PQerrorMessage(conn_));
    EDatabaseError::Campi campi{campoErrore(res, PG_DIAG_SQLSTATE),
                                campoErrore(res, PG_DIAG_MESSAGE_PRIMARY),
                                campoErrore(res, PG_DIAG_MESSAGE_DETAIL),
                                campoErrore(res, PG_DIAG_MESSAGE_HINT),
                                campoErrore(res, PG_DIAG_CONTEXT),
                                campoErrore(res, PG_DIAG_CONSTRAINT_NAME),
                                campoErrore(res, PG_DIAG_TABLE_NAME)};
    if (campi.primario.isEmpty()) campi.primario = msg.trimmed();
    throw EDatabaseError(msg, std::move(campi));
}

Connection::UsoEsclusivo::UsoEsclusivo(Connection& db) : db_(db) {
    db_.threadEsclusivo_ = QThread::currentThreadId();
}

Connection::UsoEsclusivo::~UsoEsclusivo() { db_.threadEsclusivo_ = nullptr; }

bool Connection::impegnataAltrove() const {
    // Null means that no thread has claimed the connection. The claiming thread passes too, so it
    // can go on running statements while the others are refused.
    const void* t = threadEsclusivo_;
    return t && t != QThread::currentThreadId();
}

void Connection::richiediThreadAmmesso() const {
    if (impegnataAltrove())
        throw EKvaError(QStringLiteral("Connessione al database occupata da un'operazione in corso: "
                                       "riprovare al termine"));
}

// A statement's text with "$n" placeholders and its values bound for libpq;
// the arrays point into the bound values.
struct Connection::Legatura {
    QByteArray testo;
    // Owns the bytes that `dati` points to, so it must live until the statement is sent. Moving a
    // Legatura keeps the pointers valid.
    std::vector<valori::Legato> legati;
    std::vector<const char*> dati;
    std::vector<Oid> tipi;
    std::vector<int> lunghezze, formati;
    int numero() const { return int(legati.size()); }
};

Connection::Legatura Connection::lega(const QString& sql, const Params& params) {
    const SqlPreparato prep = preparaSql(sql, stringheStandard());
    traccia(sql, params);
    const int n = int(prep.nomi.size());
    // Positional values beyond the placeholders are accepted and not sent: two placeholders with
    // three values bind the first two.
    if (params.posizionale() && params.valoriPosizionali().size() < n)
        throw EKvaError(QStringLiteral("Parametri SQL insufficienti: %1 attesi, %2 forniti")
                            .arg(n)
                            .arg(params.valoriPosizionali().size()));
    const QTimeZone fuso = fusoOrario();
    Legatura l;
    l.legati.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        if (!params.posizionale() && !params.contiene(prep.nomi[i]))
            throw EKvaError(QStringLiteral("Parametro SQL non valorizzato: %1").arg(prep.nomi[i]));
        const QVariant v = params.posizionale() ? params.valoriPosizionali()[i] : params.valore(prep.nomi[i]);
        l.legati.push_back(valori::lega(v, fuso));
        // A value sent as text ends at its first NUL on the server's side:
        // "MAG1\0..." would be matched as "MAG1". Refused whole instead.
        const valori::Legato& legato = l.legati.back();
        if (!legato.nullo && !legato.binario && legato.dati.contains('\0'))
            throw EKvaValidation(QStringLiteral("Valore non valido per %1: contiene un carattere nullo")
                                     .arg(params.posizionale() ? QString::number(i + 1) : prep.nomi[i]));
    }
    // A second pass, once `legati` is complete, so no later insertion can move the values these
    // pointers refer to.
    for (const valori::Legato& v : l.legati) {
        // A null pointer is how libpq is told SQL NULL; an empty string keeps a valid pointer and
        // stays an empty string.
        l.dati.push_back(v.nullo ? nullptr : v.dati.constData());
        l.tipi.push_back(v.oid);
        l.lunghezze.push_back(int(v.dati.size()));
        // 1 marks a binary value, whose length libpq reads from `lunghezze`; a text value ends at
        // its NUL.
        l.formati.push_back(v.binario ? 1 : 0);
    }
    l.testo = prep.testo.toUtf8();
    return l;
}

std::shared_ptr<pg_result> Connection::esegui(const QString& sql, const Params& params) {
    richiediConnessione();
    richiediThreadAmmesso();
    // PQexecParams is refused in pipeline mode, so answers still pending from anticipa are read
    // and dropped first.
    scartaAnticipo();
    const Legatura l = lega(sql, params);
    // The closing 0 asks for the results in text format.
    auto res = possiedi(PQexecParams(conn_, l.testo.constData(), l.numero(), l.tipi.data(), l.dati.data(),
                                     l.lunghezze.data(), l.formati.data(), 0));
    const auto stato = PQresultStatus(res.get());
    if (stato != PGRES_COMMAND_OK && stato != PGRES_TUPLES_OK) sollevaErrore(res.get());
    return res;
}

std::vector<RowSet> Connection::queryInsieme(const std::vector<Istruzione>& istruzioni) {
    richiediConnessione();
    richiediThreadAmmesso();
    // After anticipa({A, B}), a request for {A, B} only reads the answers under way. A request for
    // {A}, or for {B, A}, drops them and sends its own statements.
    if (anticipoInCorso_ && anticipate_ == istruzioni) {
        // Cleared before reading, because risposteInsieme may throw after it has emptied the
        // pipeline.
        anticipoInCorso_ = false;
        anticipate_.clear();
        return risposteInsieme(istruzioni.size());
    }
    scartaAnticipo();
    std::vector<Legatura> legature;
    legature.reserve(istruzioni.size());
    // All the statements are bound before the first is sent, so a missing parameter throws with
    // the pipeline not yet entered.
    for (const Istruzione& i : istruzioni) legature.push_back(lega(i.sql.testo(), i.params));
    const QString perso = inviaInsieme(legature);
    if (!perso.isEmpty()) throw EDatabaseError(perso, {"08006", perso, {}, {}, {}, {}, {}});
    return risposteInsieme(istruzioni.size());
}

void Connection::anticipa(const std::vector<Istruzione>& istruzioni) {
    // Reading ahead is optional: whatever prevents it ends in a silent return, and queryInsieme
    // later sends the statements itself.
    if (!conn_ || impegnataAltrove() || istruzioni.empty()) return;
    scartaAnticipo();
    // Inside a transaction a failing early read would abort the caller's work. The check follows
    // scartaAnticipo because a pending pipeline would report the connection as active.
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) return;
    std::vector<Legatura> legature;
    try {
        for (const Istruzione& i : istruzioni) legature.push_back(lega(i.sql.testo(), i.params));
    } catch (const EKvaError&) {
        return;   // the read itself reports it
    }
    if (!inviaInsieme(legature).isEmpty()) return;
    anticipate_ = istruzioni;
    anticipoInCorso_ = true;
}

void Connection::scartaAnticipo() {
    // The flag drops before the reading starts, so an error leaves no read-ahead recorded.
    if (!std::exchange(anticipoInCorso_, false)) return;
    const size_t quante = anticipate_.size();
    anticipate_.clear();
    try {
        risposteInsieme(quante);
    } catch (const EKvaError&) {
        // Rows nobody asked for: their error is nobody's either.
    }
}

// Returns an empty string when everything was sent and otherwise the reason, leaving the pipeline
// closed where the connection allows it. The callers choose between throwing and ignoring.
QString Connection::inviaInsieme(const std::vector<Legatura>& legature) {
    if (PQenterPipelineMode(conn_) != 1) return QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    bool inviate = true;
    // The && stops the sending at the first failure: if the second of three statements fails, the
    // third is not attempted.
    for (const Legatura& l : legature)
        inviate = inviate && PQsendQueryParams(conn_, l.testo.constData(), l.numero(), l.tipi.data(), l.dati.data(),
                                               l.lunghezze.data(), l.formati.data(), 0) == 1;
    // The sync marks the end of the group and flushes it. Without an explicit transaction, the
    // statements before it succeed or fail together.
    inviate = inviate && PQpipelineSync(conn_) == 1;
    if (inviate) return {};
    // Copied now because the libpq calls below can overwrite the connection's message.
    const QString perso = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    // What was sent is closed with a sync, where the connection still
    // serves, and read to its end: the server answers only at a sync.
    if (PQstatus(conn_) == CONNECTION_OK && PQpipelineSync(conn_) == 1) {
        try {
            // Called only to empty the pipeline. Expecting 0 answers makes it throw if some
            // statement did succeed, and that exception is dropped.
            risposteInsieme(0);
        } catch (const EKvaError&) {
        }
    } else {
        while (PGresult* r = PQgetResult(conn_)) PQclear(r);
        PQexitPipelineMode(conn_);
    }
    return perso.isEmpty() ? QStringLiteral("Invio al server non riuscito") : perso;
}

// Every answer up to the closing sync is read, also after a failure or a
// lost connection, so that the connection leaves the pipeline idle.
std::vector<RowSet> Connection::risposteInsieme(size_t quante) {
    std::vector<std::shared_ptr<pg_result>> risultati;
    std::shared_ptr<pg_result> errore;
    for (;;) {
        PGresult* r = PQgetResult(conn_);
        // For two statements the sequence is result, null, result, null, sync: a null closes one
        // statement and does not end the group.
        if (!r) {
            // The end of one statement's answers; a broken connection has no more.
            if (PQstatus(conn_) != CONNECTION_OK) break;
            continue;
        }
        auto res = possiedi(r);
        const auto stato = PQresultStatus(r);
        if (stato == PGRES_PIPELINE_SYNC) break;
        if (stato == PGRES_TUPLES_OK || stato == PGRES_COMMAND_OK) {
            risultati.push_back(std::move(res));
        } else if (stato != PGRES_PIPELINE_ABORTED && !errore) {
            // Only the first failure is kept. The statements after it come back as
            // PGRES_PIPELINE_ABORTED and would say nothing of the cause.
            errore = std::move(res);
        }
    }
    // libpq refuses to leave pipeline mode while results are unread, so this follows the loop and
    // comes before anything that may throw.
    PQexitPipelineMode(conn_);
    if (errore) sollevaErrore(errore.get());
    // Too few answers without an error result means the connection broke midway; its own message
    // is then the one reported.
    if (risultati.size() != quante) sollevaErrore(nullptr);
    std::vector<RowSet> righe;
    righe.reserve(risultati.size());
    const QTimeZone fuso = fusoOrario();
    for (auto& r : risultati) righe.push_back(RowSet::fromResult(std::move(r), fuso));
    return righe;
}

RowSet Connection::query(const TestoSql& sql, const Params& params) {
    return RowSet::fromResult(esegui(sql.testo(), params), fusoOrario());
}

int Connection::exec(const TestoSql& sql, const Params& params) {
    auto res = esegui(sql.testo(), params);
    // PQcmdTuples is empty for statements without a row count, such as BEGIN, and the conversion
    // then gives 0.
    return QByteArray(PQcmdTuples(res.get())).toInt();
}

QVariant Connection::scalarValue(const TestoSql& sql, const Params& params) {
    RowSet rs = query(sql, params);
    // No row gives an invalid QVariant, which toDate() and the like turn into an empty value.
    if (rs.isEmpty() || rs.columnCount() == 0) return {};
    return rs.value(0, 0);
}

void Connection::execScript(const TestoSql& script) {
    richiediConnessione();
    richiediThreadAmmesso();
    scartaAnticipo();
    const QString testo = script.testo();
    traccia(testo, {});
    // PQexec accepts several statements in one text but no parameters. They run as one implicit
    // transaction unless the script holds its own BEGIN or COMMIT, and the result checked is the
    // last one, or that of the statement that stopped the script.
    auto res = possiedi(PQexec(conn_, testo.toUtf8().constData()));
    const auto stato = PQresultStatus(res.get());
    // PGRES_EMPTY_QUERY is accepted so that a script holding only comments or blanks passes.
    if (stato != PGRES_COMMAND_OK && stato != PGRES_TUPLES_OK && stato != PGRES_EMPTY_QUERY)
        sollevaErrore(res.get());
}

bool Connection::inTransaction() const {
    if (!conn_) return false;
    const auto stato = PQtransactionStatus(conn_);
    // A failed transaction counts as open, since it still needs a ROLLBACK before the session can
    // go on.
    return stato == PQTRANS_INTRANS || stato == PQTRANS_INERROR;
}

void Connection::startTransaction() {
    if (inTransaction())
        throw EKvaError("Operazione non consentita: una transazione è già aperta");
    commitRifiutato_ = false;
    exec("BEGIN ISOLATION LEVEL READ COMMITTED");
}

void Connection::commit() {
    if (!inTransaction()) throw EKvaError("Operazione non consentita: nessuna transazione aperta");
    // A refused COMMIT (a deferred constraint, a transaction already aborted)
    // still ends the transaction on the server; inTransaction() says so, and
    // the caller's rollback that follows has nothing left to do.
    commitRifiutato_ = true;
    auto res = esegui("COMMIT", {});
    // For a transaction already aborted the server answers COMMIT with the tag ROLLBACK and no
    // error, so the tag is the only sign that nothing was saved.
    if (QByteArray(PQcmdStatus(res.get())) == "ROLLBACK")
        throw EDatabaseError("La transazione era stata annullata dal server: nessuna modifica è stata salvata",
                             {"25P02", {}, {}, {}, {}, {}, {}});
    commitRifiutato_ = false;
}

void Connection::rollback() {
    if (!inTransaction()) {
        // After a refused commit() the first rollback() returns quietly and clears the flag; a
        // second one throws like any rollback without a transaction.
        if (std::exchange(commitRifiutato_, false)) return;
        throw EKvaError("Operazione non consentita: nessuna transazione aperta");
    }
    exec("ROLLBACK");
}

bool Connection::transazioneFallita() const {
    return conn_ && PQtransactionStatus(conn_) == PQTRANS_INERROR;
}

// Touches only the cancel handle and not conn_, which the thread waiting for the statement is
// using. It merely asks: the statement, if still running, ends with an error in that thread.
void Connection::cancel() noexcept {
    std::lock_guard lock(cancelMutex_);
    if (!cancel_) return;
    char errore[256];
    PQcancel(static_cast<PGcancel*>(cancel_), errore, sizeof errore);
}

void Connection::setTrace(const QString& percorsoFile, bool attiva) {
    traceFile_ = percorsoFile;
    traceAttiva_ = attiva;
}

void Connection::traccia(const QString& sql, const Params& params) {
    if (!traceAttiva_ || traceFile_.isEmpty()) return;
    QString riga = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz") + " : " +
                   mascheraSegreti(sql);
    QStringList valori;
    if (params.posizionale()) {
        for (const QVariant& v : params.valoriPosizionali()) valori << valori::perTraccia(v);
    } else {
        // A parameter whose name marks it as secret shows as nome=****. Positional values have no
        // name to judge by and rely on the masking of the whole list below.
        for (const auto& [nome, v] : params.nominati())
            valori << nome + "=" + (nomeSegreto(nome) ? QStringLiteral("****") : valori::perTraccia(v));
    }
    if (!valori.isEmpty()) riga += " [" + mascheraSegreti(valori.join(", ")) + "]";
    // The trace holds the values of every statement: a file of the user's
    // own, never one reached through a link.
    const QByteArray dati = (riga + QLatin1Char('\n')).toUtf8();
    const int fd = ::open(QFile::encodeName(traceFile_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    // A trace that cannot be opened is skipped without an error, and the statement goes on.
    if (fd < 0) return;
    struct stat st {};
    // Checked on the open descriptor, so the file examined is the one written to: a regular file
    // owned by the process's effective user.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        (void)!::write(fd, dati.constData(), size_t(dati.size()));
    ::close(fd);
}

// ---- Savepoint ----------------------------------------------------------------

Savepoint::Savepoint(Connection& db) : db_(db) {
    if (!db_.inTransaction())
        throw EKvaError("Operazione non consentita: nessuna transazione aperta");
    // The counter belongs to the connection, so nested savepoints get distinct names, such as
    // kva_sp_1 and kva_sp_2.
    nome_ = QStringLiteral("kva_sp_%1").arg(++db_.savepoint_);
    db_.exec(SqlDinamico("SAVEPOINT " + nome_));
}

Savepoint::~Savepoint() {
    // Runs while the failed statement's exception unwinds: a rollback that
    // fails too (the connection is gone) must not end the program; the
    // statement's own error is the one the caller sees.
    if (!chiuso_) {
        try {
            rollback();
        } catch (const EKvaError&) {
        }
    }
}

void Savepoint::release() {
    // Set before the statement, so that a failing RELEASE does not make the destructor attempt a
    // rollback as well.
    chiuso_ = true;
    db_.exec(SqlDinamico("RELEASE SAVEPOINT " + nome_));
}

void Savepoint::rollback() {
    chiuso_ = true;
    // Rolling back to a savepoint also lifts the transaction's failed state, but leaves the
    // savepoint defined; the RELEASE after it removes it and would be refused if it came first in
    // a failed transaction.
    db_.exec(SqlDinamico("ROLLBACK TO SAVEPOINT " + nome_));
    db_.exec(SqlDinamico("RELEASE SAVEPOINT " + nome_));
}
