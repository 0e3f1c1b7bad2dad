#include "shared_units/ExceptLog.h"
#include "shared_units/KvaUtilsFiles.h"

#include "db/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>
#include <QTemporaryFile>

#include <pthread.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

const QString Separatore(56, QLatin1Char('-'));

// A fault of the program: its entry carries the stack.
[[gnu::noinline]] void lancia(const QString& messaggio) {
    throw std::runtime_error(messaggio.toStdString());
}

// The thread's exit unwinds with an exception of the C library, which the
// catch-all sees and must pass on.
void* esceDalThread(void* presa) {
    try {
        pthread_exit(nullptr);
    } catch (...) {
        *static_cast<bool*>(presa) = true;
        throw;
    }
    return nullptr;
}

QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The entries of the log, each as its lines from the separator to the empty
// line that ends it. Every line of the file must end with CR LF.
std::vector<QStringList> voci(const QString& percorso) {
    const QByteArray dati = leggi(percorso);
    EXPECT_EQ(dati.count('\n'), dati.count("\r\n")) << "a line not ended by CR LF";
    EXPECT_TRUE(dati.isEmpty() || dati.endsWith("\r\n"));
    QStringList righe = QString::fromUtf8(dati).split(QStringLiteral("\r\n"));
    righe.removeLast();   // after the last CR LF
    std::vector<QStringList> esito;
    for (const QString& r : righe) {
        if (r == Separatore || esito.empty())
            esito.emplace_back();
        esito.back() << r;
    }
    return esito;
}

::testing::AssertionResult benFormata(const QStringList& v) {
    if (v.size() < 9)
        return ::testing::AssertionFailure() << "too short: " << v.join('|').toStdString();
    if (v[0] != Separatore || v[1] != "New exception:" || !v[2].contains(", message: ") ||
        v[3] != "Exception code: 0" || v[4] != "Exception flags: 0" || v[5] != "Number of parameters: 0" ||
        v[6].isEmpty() || !v.last().isEmpty())
        return ::testing::AssertionFailure() << "wrong header or end: " << v.join('|').toStdString();
    const int frame = v.size() - 8;
    if (frame > 27)
        return ::testing::AssertionFailure() << frame << " frames";
    for (int i = 0; i < frame; ++i) {
        const QString atteso = QStringLiteral("call stack - %1 : ").arg(i);
        if (!v[7 + i].startsWith(atteso) || v[7 + i].size() == atteso.size())
            return ::testing::AssertionFailure() << "bad stack line: " << v[7 + i].toStdString();
    }
    return ::testing::AssertionSuccess();
}

// The entry of an answer to the user: the header and the class line, no
// position and no stack.
::testing::AssertionResult rispostaBenFormata(const QStringList& v) {
    if (v.size() != 7 || v[0] != Separatore || v[1] != "New exception:" || !v[2].contains(", message: ") ||
        v[3] != "Exception code: 0" || v[4] != "Exception flags: 0" || v[5] != "Number of parameters: 0" ||
        !v[6].isEmpty())
        return ::testing::AssertionFailure() << "not an answer's entry: " << v.join('|').toStdString();
    return ::testing::AssertionSuccess();
}

class ExceptLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cartella_.isValid());
        percorso_ = cartella_.filePath(QStringLiteral("Except.log"));
        ExceptLog::InitExceptLog(percorso_);
        ASSERT_TRUE(ExceptLog::LogUsabile());
    }
    QTemporaryDir cartella_;
    QString percorso_;
};

TEST_F(ExceptLogTest, EccezioneInghiottitaLasciaUnaVoce) {
    struct Caso {
        const char* nome;
        std::function<void()> lancia;
        QString rigaClasse;   // a pattern of the whole line
        bool pila;            // a fault has its stack; an answer to the user has none
    };
    const std::vector<Caso> casi = {
        {"validazione", [] { throw EKvaValidation(QStringLiteral("Errore: Quantità non valida")); },
         QStringLiteral("EKvaValidation, message: Errore: Quantità non valida"), false},
        {"messaggio", [] { throw EKvaError(QStringLiteral("Il lotto 5 non esiste")); },
         QStringLiteral("EKvaError, message: Il lotto 5 non esiste"), false},
        {"annullata", [] { throw EAnnullaSilenzioso(); },
         QStringLiteral("EAnnullaSilenzioso, message: Operazione annullata"), false},
        // Raised inside libstdc++: the hook sees the throws of shared libraries too.
        {"libreria", [] { (void)std::vector<int>().at(77777); },
         QStringLiteral("std::out_of_range, message: .*77777.*"), true},
        {"più righe",
         [] { throw EDatabaseError(QStringLiteral("ERROR:  chiave duplicata\nDETAIL:  Key (id)=(1)"), {}); },
         QStringLiteral(R"(EDatabaseError, message: ERROR:  chiave duplicata DETAIL:  Key \(id\)=\(1\))"), true},
        {"non una classe", [] { throw 42; }, QStringLiteral("int, message: "), true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ExceptLog::InitExceptLog(percorso_);
        EXPECT_ANY_THROW(c.lancia());
        const auto v = voci(percorso_);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_TRUE(c.pila ? benFormata(v[0]) : rispostaBenFormata(v[0]));
        const QRegularExpression riga(QRegularExpression::anchoredPattern(c.rigaClasse));
        EXPECT_TRUE(riga.match(v[0][2]).hasMatch()) << v[0][2].toStdString();
    }
}

// A fault reaches the console too; an answer to the user only the log.
TEST_F(ExceptLogTest, SullaConsoleSoloIGuasti) {
    QTemporaryFile console;
    ASSERT_TRUE(console.open());
    std::fflush(stderr);
    const int prima = ::dup(STDERR_FILENO);
    ASSERT_GE(prima, 0);
    ::dup2(console.handle(), STDERR_FILENO);
    try {
        throw EKvaValidation(QStringLiteral("Errore: Inserire la quantità"));
    } catch (const EKvaValidation&) {
    }
    try {
        throw std::runtime_error("guasto vero");
    } catch (const std::runtime_error&) {
    }
    std::fflush(stderr);
    ::dup2(prima, STDERR_FILENO);
    ::close(prima);
    QFile letta(console.fileName());
    ASSERT_TRUE(letta.open(QIODevice::ReadOnly));
    const QByteArray uscita = letta.readAll();
    EXPECT_TRUE(uscita.contains("guasto vero"));
    EXPECT_FALSE(uscita.contains("Inserire la quantit"));
    const QByteArray log = leggi(percorso_);
    EXPECT_TRUE(log.contains("Inserire la quantit"));
    EXPECT_TRUE(log.contains("guasto vero"));
}

TEST_F(ExceptLogTest, LaPosizioneEQuellaDelLancio) {
    try {
        lancia(QStringLiteral("posizione"));
    } catch (const std::exception&) {
    }
    const auto v = voci(percorso_);
    ASSERT_EQ(v.size(), 1u);
    ASSERT_TRUE(benFormata(v[0]));
    EXPECT_TRUE(v[0][6].contains("lancia")) << v[0][6].toStdString();
    EXPECT_TRUE(v[0][7].startsWith("call stack - 0 : ") && v[0][7].contains("lancia")) << v[0][7].toStdString();
    EXPECT_TRUE(v[0][8].contains("LaPosizioneEQuellaDelLancio")) << v[0][8].toStdString();
}

TEST_F(ExceptLogTest, RilanciataEPresaDiNuovoLasciaDueVoci) {
    const std::vector<std::pair<const char*, std::function<void()>>> rilanci = {
        {"throw", [] { throw; }},
        // Raised again as a dependent exception that refers to the first one.
        {"exception_ptr", [] { std::rethrow_exception(std::current_exception()); }},
    };
    for (const auto& [nome, rilancia] : rilanci) {
        SCOPED_TRACE(nome);
        ExceptLog::InitExceptLog(percorso_);
        try {
            try {
                lancia(QStringLiteral("rilanciata"));
            } catch (const std::exception&) {
                rilancia();
            }
        } catch (const std::exception&) {
        }
        const auto v = voci(percorso_);
        ASSERT_EQ(v.size(), 2u);
        for (const auto& voce : v) {
            EXPECT_TRUE(benFormata(voce));
            EXPECT_EQ(voce[2], "std::runtime_error, message: rilanciata");
            EXPECT_TRUE(voce[6].contains("lancia")) << voce[6].toStdString();
        }
        EXPECT_EQ(v[0], v[1]) << "both entries show the stack of the original throw";
    }
}

TEST_F(ExceptLogTest, InitSvuotaIlLogPrecedente) {
    try {
        lancia(QStringLiteral("prima"));
    } catch (const std::exception&) {
    }
    ASSERT_EQ(voci(percorso_).size(), 1u);
    ExceptLog::InitExceptLog(percorso_);
    EXPECT_TRUE(QFileInfo::exists(percorso_));
    EXPECT_EQ(leggi(percorso_), QByteArray());

    // The program's own start: the file in the user's private folder, where a
    // link put in its place is not followed.
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    const QByteArray cachePrima = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QString cartella = KvaUtilsFiles::CartellaPrivata(QStringLiteral("log"));
    const QString atteso = QDir(cartella).filePath(QStringLiteral("Except.log"));
    {
        QFile vecchio(atteso);
        ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
        vecchio.write("voci dell'avvio precedente\r\n");
    }
    ExceptLog::InitExceptLog();
    EXPECT_EQ(QFileInfo(ExceptLog::PercorsoLog()).canonicalFilePath(), QFileInfo(atteso).canonicalFilePath());
    EXPECT_TRUE(ExceptLog::LogUsabile());
    EXPECT_EQ(leggi(atteso), QByteArray());
    for (const auto altri : {QFileDevice::ReadGroup, QFileDevice::ReadOther, QFileDevice::WriteGroup,
                             QFileDevice::WriteOther})
        EXPECT_FALSE(QFile::permissions(atteso) & altri);

    const QString bersaglio = cache.filePath(QStringLiteral("altrui"));
    QFile::remove(atteso);
    ASSERT_TRUE(QFile::link(bersaglio, atteso));
    ExceptLog::InitExceptLog();
    EXPECT_FALSE(ExceptLog::LogUsabile());
    EXPECT_FALSE(QFileInfo::exists(bersaglio));
    if (cachePrima.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", cachePrima);
    ExceptLog::InitExceptLog(percorso_);
}

TEST_F(ExceptLogTest, VociDaPiuThreadIntere) {
    constexpr int Thread = 8;
    constexpr int PerThread = 20;
    std::vector<std::thread> fili;
    for (int t = 0; t < Thread; ++t)
        fili.emplace_back([t] {
            for (int i = 0; i < PerThread; ++i) {
                try {
                    lancia(QStringLiteral("filo %1 numero %2").arg(t).arg(i));
                } catch (const std::exception&) {
                }
            }
        });
    for (auto& f : fili)
        f.join();

    const auto v = voci(percorso_);
    ASSERT_EQ(v.size(), size_t(Thread * PerThread));
    std::set<QString> righe;
    for (const auto& voce : v) {
        EXPECT_TRUE(benFormata(voce));
        righe.insert(voce[2]);
    }
    EXPECT_EQ(righe.size(), size_t(Thread * PerThread)) << "every exception has its own entry";
}

TEST_F(ExceptLogTest, NessunaPasswordNelLog) {
    try {
        throw EKvaValidation(QStringLiteral("Connessione fallita: host=db password=Segreta!1 user=admin"));
    } catch (const std::exception&) {
    }
    try {
        throw std::runtime_error("Lettura fallita da ftp://magazzino:pw4321@ftp.interno/listini");
    } catch (const std::exception&) {
    }
    const QByteArray dati = leggi(percorso_);
    EXPECT_FALSE(dati.contains("Segreta!1"));
    EXPECT_FALSE(dati.contains("pw4321"));
    const auto v = voci(percorso_);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0][2], "EKvaValidation, message: Connessione fallita: host=db password=**** user=admin");
    EXPECT_EQ(v[1][2], "std::runtime_error, message: Lettura fallita da ftp://magazzino:****@ftp.interno/listini");
}

TEST_F(ExceptLogTest, LogNonCreabileNonUsabile) {
    const QString file = cartella_.filePath(QStringLiteral("un_file"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString impossibile = file + QStringLiteral("/Except.log");   // a folder that is a file
    ExceptLog::InitExceptLog(impossibile);
    EXPECT_FALSE(ExceptLog::LogUsabile());
    EXPECT_EQ(ExceptLog::PercorsoLog(), impossibile);
    try {
        lancia(QStringLiteral("senza file"));
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(QFileInfo::exists(impossibile));

    ExceptLog::InitExceptLog(percorso_);
    EXPECT_TRUE(ExceptLog::LogUsabile());
}

TEST_F(ExceptLogTest, LogExceptionScriveUnaVoce) {
    ExceptLog::LogException(std::exception_ptr());
    ExceptLog::LogException(std::make_exception_ptr(std::logic_error("esplicita")));
    const auto v = voci(percorso_);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(benFormata(v[0]));
    EXPECT_EQ(v[0][2], "std::logic_error, message: esplicita");
}

TEST_F(ExceptLogTest, UscitaForzataDelThreadNonELoggata) {
    bool presa = false;
    pthread_t filo;
    ASSERT_EQ(pthread_create(&filo, nullptr, esceDalThread, &presa), 0);
    ASSERT_EQ(pthread_join(filo, nullptr), 0);
    EXPECT_TRUE(presa);
    EXPECT_TRUE(voci(percorso_).empty());
}

}  // namespace
