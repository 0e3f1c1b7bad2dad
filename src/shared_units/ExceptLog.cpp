#include "shared_units/ExceptLog.h"

#include "db/Errors.h"
#include "db/Segreti.h"
#include "shared_units/KvaUtilsFiles.h"

#include <QDir>
#include <QFile>

#include <backward.hpp>
#include <cxxabi.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>

// The hook replaces the C++ run time's __cxa_throw and __cxa_begin_catch. They
// are defined here, in the object file that also holds InitExceptLog, so an
// executable that calls InitExceptLog (or that throws or catches anything
// before this library is scanned) links them in; the executable's definitions
// come first in symbol lookup, so the throws and catches of the shared
// libraries (libstdc++, Qt) reach them through their PLT as well. The real
// functions are found with dlsym(RTLD_NEXT).

namespace {

constexpr int FramePila = 27;      // call-stack lines of one entry
constexpr int TracceAperte = 8;    // throws remembered per thread until a handler takes them

struct Traccia {
    const void* oggetto;
    int frame;
    void* indirizzi[FramePila];
};

// Plain data only: the thread-local storage needs no constructor or destructor,
// so the hook is safe at any moment of a thread's life. The throws are kept
// in a ring so that exceptions caught by code that never logs cost nothing.
thread_local Traccia t_tracce[TracceAperte];
thread_local unsigned t_prossimaTraccia;
thread_local bool t_dentro;   // the hook is at work on this thread: no recursion

std::atomic<bool> g_attivo{false};

struct Stato {
    std::mutex mutex;   // one entry at a time: file, standard error and resolver
    QString percorso;
    QByteArray percorsoLocale;
    bool usabile = false;
    backward::TraceResolver* risolutore = nullptr;
    // The same call paths come back entry after entry, and resolving an
    // address of code without debug information walks every compile unit.
    std::unordered_map<const void*, std::string> posizioni;
};

// Never destroyed: exceptions are still caught in static destructors and in
// threads that outlive main().
Stato& stato() {
    static Stato* s = new Stato;
    return *s;
}

struct Dentro {
    Dentro() { t_dentro = true; }
    ~Dentro() { t_dentro = false; }
    Dentro(const Dentro&) = delete;
    Dentro& operator=(const Dentro&) = delete;
};

using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));
using CxaBeginCatch = void* (*)(void*);

template <typename F>
F funzioneReale(const char* nome) {
    void* f = dlsym(RTLD_NEXT, nome);
    if (!f)
        std::abort();   // no run time behind us: exceptions cannot work at all
    return reinterpret_cast<F>(f);
}

CxaThrow throwReale() {
    static const CxaThrow f = funzioneReale<CxaThrow>("__cxa_throw");
    return f;
}

CxaBeginCatch beginCatchReale() {
    static const CxaBeginCatch f = funzioneReale<CxaBeginCatch>("__cxa_begin_catch");
    return f;
}

// ---- call stack ---------------------------------------------------------

struct Raccolta {
    void** indirizzi;
    int massimo;
    int quanti;
};

_Unwind_Reason_Code raccogliFrame(_Unwind_Context* contesto, void* arg) {
    auto* r = static_cast<Raccolta*>(arg);
    if (r->quanti >= r->massimo)
        return _URC_END_OF_STACK;
    int primaDellIstruzione = 0;
    uintptr_t ip = _Unwind_GetIPInfo(contesto, &primaDellIstruzione);
    if (ip == 0)
        return _URC_END_OF_STACK;
    if (!primaDellIstruzione)
        --ip;   // a return address: point into the call, so the line is the caller's
    r->indirizzi[r->quanti++] = reinterpret_cast<void*>(ip);
    return _URC_NO_REASON;
}

// The stack from the function that called the hook (`ritorno` is the hook's
// return address into it) outward; the hook's own frames are left out by
// address, so inlining inside this file does not shift the list.
[[gnu::noinline]] int catturaPila(const void* ritorno, void** destinazione) {
    constexpr int Propri = 8;
    void* grezzi[FramePila + Propri];
    Raccolta r{grezzi, FramePila + Propri, 0};
    _Unwind_Backtrace(raccogliFrame, &r);
    const auto rit = reinterpret_cast<uintptr_t>(ritorno);
    int inizio = 0;
    for (int i = 0; i < r.quanti; ++i) {
        const auto ip = reinterpret_cast<uintptr_t>(grezzi[i]);
        if (ip == rit || ip + 1 == rit) {
            inizio = i;
            break;
        }
    }
    int n = 0;
    for (int i = inizio; i < r.quanti && n < FramePila; ++i)
        destinazione[n++] = grezzi[i];
    return n;
}

void ricordaLancio(const void* oggetto, const void* ritorno) noexcept {
    Traccia* t = nullptr;
    for (Traccia& c : t_tracce)
        if (c.oggetto == oggetto)
            t = &c;
    if (!t)
        t = &t_tracce[t_prossimaTraccia++ % TracceAperte];
    t->oggetto = oggetto;
    t->frame = catturaPila(ritorno, t->indirizzi);
}

// The stack of the throw of `oggetto` when this thread threw it; otherwise
// (thrown before the log started, by another thread, or built with
// make_exception_ptr) the stack of the point that takes it.
int pilaDi(const void* oggetto, const void* ritorno, void** destinazione) {
    if (oggetto)
        for (const Traccia& c : t_tracce)
            if (c.oggetto == oggetto && c.frame > 0) {
                std::memcpy(destinazione, c.indirizzi, sizeof(void*) * c.frame);
                return c.frame;
            }
    return catturaPila(ritorno, destinazione);
}

// ---- the entry ----------------------------------------------------------

std::string nomeClasse(const std::type_info* tipo) {
    if (!tipo)
        return "?";
    int esito = 0;
    char* nome = abi::__cxa_demangle(tipo->name(), nullptr, nullptr, &esito);
    std::string s = (esito == 0 && nome) ? std::string(nome) : std::string(tipo->name());
    std::free(nome);
    return s;
}

// `oggetto` is the thrown object itself; __do_catch answers as a handler of
// the given class would, adjusting the pointer to that base.
QString messaggioDi(const std::type_info* tipo, void* oggetto) {
    if (!tipo || !oggetto)
        return {};
    void* p = oggetto;
    if (typeid(EKvaError).__do_catch(tipo, &p, 1))
        return static_cast<const EKvaError*>(p)->messaggio();
    p = oggetto;
    if (typeid(std::exception).__do_catch(tipo, &p, 1))
        return QString::fromUtf8(static_cast<const std::exception*>(p)->what());
    if (*tipo == typeid(const char*) || *tipo == typeid(char*))
        return QString::fromUtf8(*static_cast<const char* const*>(oggetto));
    return {};
}

// What the program says to the user on purpose (a refused input, a rule of
// the business, an operation stopped after telling why) is an answer, not a
// fault: its entry has no position and no stack. A database error and any
// other exception keep them.
bool eRisposta(const std::type_info* tipo, void* oggetto) {
    if (!tipo || !oggetto)
        return false;
    void* p = oggetto;
    if (typeid(EDatabaseError).__do_catch(tipo, &p, 1))
        return false;
    p = oggetto;
    if (typeid(EKvaError).__do_catch(tipo, &p, 1))
        return true;
    p = oggetto;
    return typeid(EAnnullaSilenzioso).__do_catch(tipo, &p, 1);
}

// A message of several lines (the server's DETAIL, HINT...) stays on the one
// line of its entry.
QString suUnaRiga(const QString& testo) {
    QString s = testo;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.trimmed();
}

std::string esadecimale(const void* indirizzo) {
    char buf[2 + 2 * sizeof(void*) + 1];
    std::snprintf(buf, sizeof buf, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(indirizzo));
    return buf;
}

// Called with the mutex held: the resolver is not thread-safe.
backward::ResolvedTrace risolvi(Stato& s, void* indirizzo, bool& rinnovato) {
    if (!s.risolutore)
        s.risolutore = new backward::TraceResolver;
    backward::ResolvedTrace t = s.risolutore->resolve(backward::ResolvedTrace(backward::Trace(indirizzo, 0)));
    Dl_info info;
    if (t.object_filename.empty() && !rinnovato && dladdr(indirizzo, &info)) {
        // A library loaded after the resolver read the process's modules.
        rinnovato = true;
        delete s.risolutore;
        s.risolutore = new backward::TraceResolver;
        t = s.risolutore->resolve(backward::ResolvedTrace(backward::Trace(indirizzo, 0)));
    }
    return t;
}

std::string descriviPosizione(Stato& s, void* indirizzo, bool& rinnovato) {
    const backward::ResolvedTrace t = risolvi(s, indirizzo, rinnovato);
    const std::string& funzione = t.object_function.empty() ? t.source.function : t.object_function;
    if (!t.source.filename.empty()) {
        std::string p = t.source.filename + ":" + std::to_string(t.source.line);
        if (!funzione.empty())
            p += " " + funzione;
        return p;
    }
    std::string p = funzione.empty() ? esadecimale(indirizzo) : funzione;
    if (!t.object_filename.empty())
        p += " in " + t.object_filename;
    return p;
}

std::string posizione(Stato& s, void* indirizzo, bool& rinnovato) {
    constexpr size_t MassimoPosizioni = 4096;
    if (auto it = s.posizioni.find(indirizzo); it != s.posizioni.end())
        return it->second;
    const bool rinnovatoPrima = rinnovato;
    std::string p = descriviPosizione(s, indirizzo, rinnovato);
    if (rinnovato != rinnovatoPrima || s.posizioni.size() >= MassimoPosizioni)
        s.posizioni.clear();   // a new resolver may place old addresses in new modules
    s.posizioni.emplace(indirizzo, p);
    return p;
}

void scriviTutto(int fd, const char* dati, size_t lunghezza) {
    while (lunghezza > 0) {
        const ssize_t n = ::write(fd, dati, lunghezza);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        dati += n;
        lunghezza -= static_cast<size_t>(n);
    }
}

void scriviVoce(const std::type_info* tipo, void* oggetto, const void* ritorno) {
    void* indirizzi[FramePila];
    const bool risposta = eRisposta(tipo, oggetto);
    const int frame = risposta ? 0 : pilaDi(oggetto, ritorno, indirizzi);
    const QString classeEMessaggio = mascheraSegreti(QString::fromStdString(nomeClasse(tipo)) +
                                                     QStringLiteral(", message: ") +
                                                     suUnaRiga(messaggioDi(tipo, oggetto)));

    std::string voce;
    auto riga = [&voce](const std::string& testo) {
        voce += testo;
        voce += "\r\n";
    };
    riga(std::string(56, '-'));
    riga("New exception:");
    riga(classeEMessaggio.toStdString());
    // There is no operating-system exception record behind a C++ exception.
    riga("Exception code: 0");
    riga("Exception flags: 0");
    riga("Number of parameters: 0");

    Stato& s = stato();
    std::lock_guard<std::mutex> lock(s.mutex);
    bool rinnovato = false;
    if (!risposta) {
        riga(frame > 0 ? posizione(s, indirizzi[0], rinnovato) : std::string("?"));
        for (int i = 0; i < frame; ++i)
            riga("call stack - " + std::to_string(i) + " : " + posizione(s, indirizzi[i], rinnovato));
    }
    riga("");

    // An answer to the user is not a fault: the console, where a developer
    // looks for faults, does not get it; the log keeps it.
    if (!risposta) {
        std::string perStderr;
        perStderr.reserve(voce.size());
        for (char c : voce)
            if (c != '\r')
                perStderr += c;
        scriviTutto(STDERR_FILENO, perStderr.data(), perStderr.size());
    }

    if (!s.usabile)
        return;
    const int fd = ::open(s.percorsoLocale.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    scriviTutto(fd, voce.data(), voce.size());
    ::close(fd);
}

// ---- what the run time hands to the handler ---------------------------

// The Itanium C++ ABI's exception header as libstdc++ lays it out; only the
// first field and the position of the unwind header are read. In a dependent
// exception (std::rethrow_exception) the first field is the thrown object.
struct IntestazioneEccezione {
    void* primoCampo;
    void (*distruttore)(void*);
    void (*unexpectedHandler)();
    void (*terminateHandler)();
    void* prossima;
    int quantiGestori;
    int valoreSwitch;
    const unsigned char* recordAzione;
    const unsigned char* datiLinguaggio;
    _Unwind_Ptr catchTemp;
    void* puntatoreAdattato;
    _Unwind_Exception unwindHeader;
};

constexpr uint64_t ClasseCxx = 0x474e5543432b2b00ULL;   // "GNUCC++\0"; low byte 1: dependent

void* oggettoLanciato(_Unwind_Exception* ue) {
    if ((ue->exception_class & 0xff) == 1) {
        auto* dipendente = reinterpret_cast<IntestazioneEccezione*>(
            reinterpret_cast<char*>(ue) - offsetof(IntestazioneEccezione, unwindHeader));
        return dipendente->primoCampo;
    }
    return ue + 1;   // the object follows its header
}

void registraPresa(_Unwind_Exception* ue, const void* ritorno) noexcept {
    // Forced unwinding (thread cancellation) and other languages' exceptions
    // are not ours to read.
    if ((ue->exception_class & ~uint64_t{0xff}) != ClasseCxx || (ue->exception_class & 0xff) > 1)
        return;
    // Runs inside the run time's own catch: a log that cannot be written
    // (no memory for the entry) must not turn the program's catch into a
    // terminate, so its error is dropped here.
    try {
        scriviVoce(abi::__cxa_current_exception_type(), oggettoLanciato(ue), ritorno);
    } catch (const std::exception&) {
    }
}

}  // namespace

// Defined in the run time's own namespace, as <cxxabi.h> declares them, so the
// compiler takes them for the functions it calls for throw and catch.
namespace __cxxabiv1 {

extern "C" void __cxa_throw(void* oggetto, std::type_info* tipo, void (*distruttore)(void*)) {
    if (g_attivo.load(std::memory_order_acquire) && !t_dentro) {
        Dentro d;
        ricordaLancio(oggetto, __builtin_return_address(0));
    }
    throwReale()(oggetto, tipo, distruttore);
    __builtin_unreachable();
}

extern "C" void* __cxa_begin_catch(void* eccezione) noexcept {
    void* adattato = beginCatchReale()(eccezione);
    if (eccezione && g_attivo.load(std::memory_order_acquire) && !t_dentro) {
        Dentro d;
        registraPresa(static_cast<_Unwind_Exception*>(eccezione), __builtin_return_address(0));
    }
    return adattato;
}

}  // namespace __cxxabiv1

namespace ExceptLog {

void InitExceptLog() {
    // In the user's private folder, as the daily log: the entries carry the
    // program's stacks and messages, which are nobody else's to read.
    QString percorso;
    try {
        percorso = KvaUtilsFiles::CartellaPrivata(QStringLiteral("log")) + QStringLiteral("/Except.log");
    } catch (const EKvaError&) {
        // No private folder: the entries still reach the console.
    }
    InitExceptLog(percorso);
}

void InitExceptLog(const QString& percorso) {
    // Resolved now, before any throw needs them.
    throwReale();
    beginCatchReale();
    Stato& s = stato();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.percorso = percorso;
        s.percorsoLocale = QFile::encodeName(percorso);
        const int fd = percorso.isEmpty()
                           ? -1
                           : ::open(s.percorsoLocale.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        // A log left by an earlier start keeps no wider mode than a new one.
        s.usabile = fd >= 0 && ::fchmod(fd, 0600) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    g_attivo.store(true, std::memory_order_release);
}

QString PercorsoLog() {
    Stato& s = stato();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.percorso;
}

bool LogUsabile() {
    Stato& s = stato();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.usabile;
}

void LogException(const std::exception_ptr& eccezione) {
    if (!eccezione || !g_attivo.load(std::memory_order_acquire) || t_dentro)
        return;
    Dentro d;   // the catch below must not log a second entry through the hook
    const void* ritorno = __builtin_return_address(0);
    try {
        const std::type_info* tipo = nullptr;
        const void* oggetto = nullptr;
        try {
            std::rethrow_exception(eccezione);
        } catch (const std::exception& e) {
            tipo = abi::__cxa_current_exception_type();
            oggetto = dynamic_cast<const void*>(&e);
        } catch (...) {
            tipo = abi::__cxa_current_exception_type();
        }
        scriviVoce(tipo, const_cast<void*>(oggetto), ritorno);
    } catch (const std::exception&) {
        // Logging must not raise in the handler that is reporting an error.
    }
}

}  // namespace ExceptLog
