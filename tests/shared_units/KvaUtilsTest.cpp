/*
 * Checks the general helpers for text, numbers, dates, variants, processes, windows and files,
 * mostly through tables of inputs and expected results. Several tests change state shared by the
 * whole process, such as environment variables and the default locale, and put it back before they
 * end so that later tests aren't affected. Numbers go through both their Decimal and their double
 * overloads, which must agree even where the double can't hold the decimal exactly.
 */
#include "db/Errors.h"
#include "shared_units/KvaUtils.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>

using namespace KvaUtils;

namespace {

// Comparing the text and not the value also pins the number of decimals: "85.5000" and "85.5"
// would differ here.
std::string S(const Decimal& d) { return d.toString().toStdString(); }

// Sets an environment variable for the life of the object.
class VariabileTemporanea {
public:
    // The old value is read in the initializer list, before the body overwrites it. Only the
    // pointer to the name is kept, so the name must outlive the object, as a string literal does.
    VariabileTemporanea(const char* nome, const QByteArray& valore)
        : nome_(nome), c_era_(qEnvironmentVariableIsSet(nome)), prima_(qgetenv(nome)) {
        qputenv(nome, valore);
    }
    // Putting the value back in the destructor covers an early return from a failed ASSERT too.
    ~VariabileTemporanea() {
        if (c_era_) qputenv(nome_, prima_);
        else qunsetenv(nome_);
    }
private:
    const char* nome_;
    // Tells a variable that was unset from one that was set but empty, since qgetenv returns an
    // empty array for both.
    bool c_era_;
    QByteArray prima_;
};

}   // namespace

// --- Text ---

TEST(KvaUtilsTesto, ApostrofiRaddoppiati) {
    struct Caso { const char* in; const char* atteso; };
    // Quotes that are already doubled are doubled again, so '' becomes four. The function must
    // therefore be applied once only to a given text.
    for (auto [in, atteso] : {Caso{"l'anno", "l''anno"}, {"''", "''''"}, {"", ""}, {"abc", "abc"},
                              {"'a'b'", "''a''b''"}}) {
        EXPECT_EQ(QuoteApostrophes(QString::fromUtf8(in)), QString::fromUtf8(atteso)) << in;
        EXPECT_EQ(DoubleApostrophes(QString::fromUtf8(in)), QString::fromUtf8(atteso)) << in;
    }
}

TEST(KvaUtilsTesto, PadLeftCharNonTagliaMai) {
    struct Caso { const char* s; int n; char c; const char* atteso; };
    // The number is a minimum width. Text that is already as long or longer comes back whole, and
    // a negative width adds nothing.
    for (auto [s, n, c, atteso] : {Caso{"12", 3, '0', "012"}, {"1234", 3, '0', "1234"},
                                   {"12", 2, '0', "12"}, {"", 2, 'x', "xx"}, {"7", -1, '0', "7"},
                                   {"ab", 5, ' ', "   ab"}}) {
        EXPECT_EQ(PadLeftChar(QString::fromLatin1(s), n, QLatin1Char(c)), QString::fromLatin1(atteso))
            << s << " " << n;
    }
}

TEST(KvaUtilsTesto, SplitToStringListTieneLePartiVuote) {
    struct Caso { const char* testo; const char* sep; QStringList atteso; };
    // The separator may have several characters and is matched with its case. Empty parts at the
    // start, middle or end are kept, so the list has one more element than there are separators;
    // empty text gives one empty element, and an empty separator leaves the text whole.
    for (const auto& [testo, sep, atteso] : {
             Caso{"a;;b", ";", {"a", "", "b"}},
             {"a&&b", "&&", {"a", "b"}},
             {"abc", ";", {"abc"}},
             {"", ";", {""}},
             {"a;", ";", {"a", ""}},
             {";a", ";", {"", "a"}},
             {"aXbxc", "x", {"aXb", "c"}},
             {"a;b", "", {"a;b"}},
         }) {
        EXPECT_EQ(SplitToStringList(QString::fromLatin1(testo), QString::fromLatin1(sep)), atteso)
            << testo << " su '" << sep << "'";
    }
}

TEST(KvaUtilsTesto, CutBeforeSeparator) {
    QString testo = QStringLiteral("chiave::valore::altro");
    QString parte;
    // The text is cut at the first separator only. The part before it goes to the third argument,
    // and the second keeps what follows, so repeated calls take the parts one by one.
    CutBeforeSeparator(QStringLiteral("::"), testo, parte);
    EXPECT_EQ(parte, QStringLiteral("chiave"));
    EXPECT_EQ(testo, QStringLiteral("valore::altro"));

    testo = QStringLiteral(";resto");
    // An empty first part must overwrite what the earlier call left in parte.
    CutBeforeSeparator(QStringLiteral(";"), testo, parte);
    EXPECT_EQ(parte, QString());
    EXPECT_EQ(testo, QStringLiteral("resto"));

    // Without the separator nothing is lost: all of it goes to the part.
    testo = QStringLiteral("senza");
    CutBeforeSeparator(QStringLiteral(";"), testo, parte);
    EXPECT_EQ(parte, QStringLiteral("senza"));
    EXPECT_EQ(testo, QString());
}

TEST(KvaUtilsTesto, NormalizeDecimalSeparatorSegueIlLocale) {
    // A default-constructed QLocale is a copy of the current default, which makes it possible to
    // restore it at the end.
    const QLocale prima;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // Both the dot and the comma turn into the separator of the locale. Thousands separators
    // aren't removed, so "1.234,5" becomes "1,234,5", which can't be read as one number.
    EXPECT_EQ(NormalizeDecimalSeparator(QStringLiteral("1.234,5")), QStringLiteral("1,234,5"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(NormalizeDecimalSeparator(QStringLiteral("1.234,5")), QStringLiteral("1.234.5"));
    QLocale::setDefault(prima);
}

TEST(KvaUtilsTesto, MakeSafeIdentifier) {
    EXPECT_EQ(MakeSafeIdentifier(QStringLiteral("a.b c$d_e")), QStringLiteral("a_b_c_d_e"));
    EXPECT_EQ(MakeSafeIdentifier(QStringLiteral("ok")), QStringLiteral("ok"));
}

TEST(KvaUtilsTesto, GetEnvVar) {
    {
        // The variable exists only inside this block; after the brace the destructor has removed
        // it and the function must return empty text. The accented letter checks that the bytes
        // are decoded as UTF-8.
        VariabileTemporanea v("KVA_TEST_VARIABILE", "valore è");
        EXPECT_EQ(GetEnvVar(QStringLiteral("KVA_TEST_VARIABILE")), QStringLiteral("valore è"));
    }
    EXPECT_EQ(GetEnvVar(QStringLiteral("KVA_TEST_VARIABILE")), QString());
}

// --- Numbers ---

TEST(KvaUtilsNumeri, RoundTo2DecimalsSulValoreEsatto) {
    struct Caso { const char* in; const char* atteso; };
    // Ties go away from zero on both sides: 1.235 gives 1.24 and -1.235 gives -1.24. Digits past
    // the third count as well, so 1.2349 stays at 1.23.
    const Caso casi[] = {
        {"1.234", "1.23"}, {"1.235", "1.24"}, {"1.2349", "1.23"}, {"-1.235", "-1.24"},
        {"0.007", "0.01"}, {"0.005", "0.01"}, {"-0.007", "-0.01"}, {"0.004", "0.00"},
        {"0", "0.00"},     {"99.995", "100.00"}, {"1.005", "1.01"}, {"2.675", "2.68"},
    };
    for (auto [in, atteso] : casi) {
        EXPECT_EQ(S(KvaUtils::RoundTo2Decimals(Decimal(in))), atteso) << in;
        // The double is taken for the decimal it was written as.
        const double d = QByteArray(in).toDouble();
        // 1.005 is stored as a double slightly below 1.005, and rounding that binary value would
        // give 1.00. The expected 1.01 comes only from going through the decimal text.
        EXPECT_EQ(KvaUtils::RoundTo2Decimals(d), QByteArray(atteso).toDouble()) << in;
    }
}

TEST(KvaUtilsNumeri, ScontiInCascata) {
    struct Caso { const char* importo; const char* s1; const char* s2; const char* s3; const char* s4;
                  const char* atteso; };
    for (auto c : {
             // Each discount applies to what the previous one left: 100 less 10% is 90, and 90
             // less 5% is 85.5, not the 85 that a single 15% would give. A negative discount
             // raises the price.
             Caso{"100", "10", "5", "0", "0", "85.5000"},
             {"100.0000", "0", "0", "0", "0", "100.0000"},
             {"100", "5", "10", "0", "0", "85.5000"},
             {"100", "100", "0", "0", "0", "0.0000"},
             {"100", "-10", "0", "0", "0", "110.0000"},
             {"100", "10", "10", "10", "10", "65.6100"},
             // Each step is rounded to four decimals, ties to even.
             {"1.0001", "50", "0", "0", "0", "0.5000"},
             {"1.0003", "50", "0", "0", "0", "0.5002"},
             {"-1.0001", "50", "0", "0", "0", "-0.5000"},
             // The order counts only through those roundings.
             {"10.0003", "50", "25", "0", "0", "3.7502"},
             {"10.0003", "25", "50", "0", "0", "3.7501"},
             // The amount is taken to four decimals first.
             {"10.00005", "0", "0", "0", "0", "10.0000"},
             {"3", "33.3333333333333333", "0", "0", "0", "2.0000"},
         }) {
        // For 10.0003 with 50 then 25, the first step gives 5.00015, rounded to 5.0002, and the
        // second 3.75015, rounded to 3.7502. With 25 first, 7.500225 becomes 7.5002, and half of
        // that is 3.7501.
        const Decimal r = ApplyCascadeDiscounts(Decimal(c.importo), Decimal(c.s1), Decimal(c.s2),
                                                Decimal(c.s3), Decimal(c.s4));
        EXPECT_EQ(S(r), c.atteso) << c.importo << " " << c.s1 << " " << c.s2 << " " << c.s3 << " "
                                  << c.s4;
    }
}

TEST(KvaUtilsNumeri, ScontiInCascataDaDouble) {
    EXPECT_EQ(S(ApplyCascadeDiscounts(Decimal(100), 10.0, 5.0, 0.0, 0.0)), "85.5000");
    EXPECT_EQ(S(ApplyCascadeDiscounts(100.0, 10.0, 5.0, 0.0, 0.0)), "85.5000");
    // 33.3 is 33.3, not the double just below it.
    EXPECT_EQ(S(ApplyCascadeDiscounts(Decimal("1.5"), 33.3, 0.0, 0.0, 0.0)), "1.0005");
    // The sum 0.1 + 0.2 is a double slightly above 0.3; taking the amount to four decimals removes
    // the excess.
    EXPECT_EQ(S(ApplyCascadeDiscounts(0.1 + 0.2, 0.0, 0.0, 0.0, 0.0)), "0.3000");
}

TEST(KvaUtilsNumeri, RoundUpToInteger) {
    struct Caso { const char* in; qint32 atteso; };
    // Rounding goes towards plus infinity, not away from zero: 2.0001 gives 3, while -2.5 gives -2
    // and -0.5 gives 0. The last row is the largest qint32, which must still pass.
    for (auto [in, atteso] : {Caso{"2.0", 2}, {"2.0001", 3}, {"-2.5", -2}, {"0", 0}, {"2.1", 3},
                              {"-0.5", 0}, {"-3", -3}, {"2147483647", 2147483647}}) {
        EXPECT_EQ(RoundUpToInteger(QByteArray(in).toDouble()), atteso) << in;
        EXPECT_EQ(RoundUpToInteger(Decimal(in)), atteso) << in;
    }
    // Rounded up this is 2147483648, one more than a qint32 can hold. Results out of range and NaN
    // must throw and not wrap into some other number.
    EXPECT_THROW(RoundUpToInteger(2147483647.5), EKvaError);
    EXPECT_THROW(RoundUpToInteger(Decimal("-2147483649")), EKvaError);
    EXPECT_THROW(RoundUpToInteger(std::nan("")), EKvaError);
}

// --- Dates ---

TEST(KvaUtilsDate, MondayOfWeekTieneLOra) {
    struct Caso { QDate data; QDate lunedi; };
    const QTime ora(10, 30, 15);
    // A Sunday moves forward to the next day, while Monday to Saturday go back. KvaDate::LunediDi
    // treats Sunday as the last day of its week and goes back six days, so the two can't replace
    // each other.
    for (const auto& [data, lunedi] : {
             Caso{QDate(2024, 5, 15), QDate(2024, 5, 13)},     // Wednesday
             {QDate(2024, 5, 13), QDate(2024, 5, 13)},         // Monday
             {QDate(2024, 5, 18), QDate(2024, 5, 13)},         // Saturday
             {QDate(2024, 5, 19), QDate(2024, 5, 20)},         // Sunday: the next day
             {QDate(2023, 12, 31), QDate(2024, 1, 1)},         // Sunday across the year
             {QDate(2024, 3, 31), QDate(2024, 4, 1)},          // Sunday of the clock change
         }) {
        // The time of day must survive the move, also when the new day falls on the other side of
        // a clock change.
        EXPECT_EQ(MondayOfWeek(QDateTime(data, ora)), QDateTime(lunedi, ora)) << data.toString().toStdString();
    }
}

TEST(KvaUtilsDate, StrToDateTimeFmtFormatiEspliciti) {
    struct Caso { const char* testo; QDateTime atteso; };
    // Leading zeros, seconds and the whole time may be missing, and spaces around the text are
    // ignored. What is missing counts as zero, and the fraction .5 means 500 milliseconds.
    for (const auto& [testo, atteso] : {
             Caso{"2024-05-15 10:30:45", QDateTime(QDate(2024, 5, 15), QTime(10, 30, 45))},
             {"2024-05-15", QDateTime(QDate(2024, 5, 15), QTime(0, 0))},
             {"2024-5-6 7:08:09", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))},
             {"2024-05-15 10:30", QDateTime(QDate(2024, 5, 15), QTime(10, 30))},
             {" 2024-02-29 23:59:59.5 ", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 500))},
         }) {
        // In these patterns NN is the minutes, because MM is already the month.
        EXPECT_EQ(StrToDateTimeFmt(QString::fromLatin1(testo), u'-', u':', QStringLiteral("YYYY-MM-DD"),
                                   QStringLiteral("HH:NN:SS")),
                  atteso)
            << testo;
    }
    // The order of day, month and year follows the pattern: the same function reads the day first
    // here.
    EXPECT_EQ(StrToDateTimeFmt(QStringLiteral("15/05/2024 10.30.00"), u'/', u'.',
                               QStringLiteral("DD/MM/YYYY"), QStringLiteral("HH.NN.SS")),
              QDateTime(QDate(2024, 5, 15), QTime(10, 30)));
}

TEST(KvaUtilsDate, StrToDateTimeFmtTestoNonValido) {
    // Values out of range are refused, not carried over: 30 February doesn't become 1 March. An
    // hour without minutes, trailing text and the ISO "T" between date and time are refused too.
    for (const char* testo : {"", "abc", "2024-02-30 10:00:00", "2024-05-15 25:00:00",
                              "2024-05-15 10:60:00", "15/05/2024", "2024-05", "2024-05-15 10",
                              "2024-05-15 10:30:00 x", "2024-05-15T10:30:00", "2024-13-01"}) {
        // A plain try block is used because the message is checked as well, and because a text
        // accepted by mistake can then be printed with the date it produced.
        try {
            const QDateTime d = StrToDateTimeFmt(QString::fromLatin1(testo), u'-', u':',
                                                 QStringLiteral("YYYY-MM-DD"), QStringLiteral("HH:NN:SS"));
            ADD_FAILURE() << "accettato: '" << testo << "' -> " << d.toString(Qt::ISODate).toStdString();
        } catch (const EKvaError& e) {
            // The message quotes the text as it was given, even when it is empty.
            EXPECT_EQ(e.messaggio(), QStringLiteral("'%1' non è una data e ora valida").arg(testo));
        }
    }
}

// --- Variants ---

TEST(KvaUtilsVariant, VariantIfThen) {
    // The result keeps the type of the chosen value: an int stays an int beside a text
    // alternative.
    EXPECT_EQ(VariantIfThen(true, 1, QStringLiteral("no")), QVariant(1));
    EXPECT_EQ(VariantIfThen(false, 1, QStringLiteral("no")), QVariant(QStringLiteral("no")));
    EXPECT_TRUE(VariantIfThen(false, 1, QVariant()).isNull());
}

TEST(KvaUtilsVariant, VariantToFloatDefSoloNumeri) {
    struct Caso { QVariant v; double atteso; const char* nome; };
    // Only real numeric types are converted. The text "3" and the bool true give the default
    // although QVariant could turn them into numbers, and a null of a numeric type gives the
    // default and not 0. No numeric row holds 5, so the default can't be mistaken for a converted
    // value.
    for (const auto& [v, atteso, nome] : {
             Caso{QVariant(), 5, "invalid"},
             {QVariant(QMetaType::fromType<int>()), 5, "int null"},
             {QVariant(QMetaType::fromType<double>()), 5, "double null"},
             {QVariant(QStringLiteral("3")), 5, "testo"},
             {QVariant(true), 5, "bool"},
             {QVariant(QDate(2024, 1, 1)), 5, "data"},
             {QVariant(3), 3, "int"},
             {QVariant(3u), 3, "uint"},
             {QVariant(qlonglong(-4)), -4, "longlong"},
             {QVariant(qulonglong(7)), 7, "ulonglong"},
             {QVariant(2.5), 2.5, "double"},
             {QVariant(1.5f), 1.5, "float"},
             {QVariant::fromValue(Decimal("1.25")), 1.25, "Decimal"},
         }) {
        EXPECT_EQ(VariantToFloatDef(v, 5), atteso) << nome;
    }
}

TEST(KvaUtilsVariant, StreamToHexDaPosizioneZero) {
    // The length is given because the data starts with a zero byte; without it the array would end
    // there and be empty.
    QByteArray dati("\x00\xAB\x10", 3);
    QBuffer buffer(&dati);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The buffer is moved near its end to show that the whole content is converted, not just what
    // follows the current position.
    buffer.seek(2);
    QString testo = QStringLiteral("X");
    StreamToHex(buffer, testo);
    // The digits are appended to the text already there, in upper case and two per byte, so 0x00
    // keeps both zeros.
    EXPECT_EQ(testo, QStringLiteral("X00AB10"));

    QByteArray vuoto;
    QBuffer bufferVuoto(&vuoto);
    ASSERT_TRUE(bufferVuoto.open(QIODevice::ReadOnly));
    QString nulla;
    StreamToHex(bufferVuoto, nulla);
    EXPECT_EQ(nulla, QString());

    QString daArray;
    StreamToHex(QByteArray("\xFF\x01", 2), daArray);
    EXPECT_EQ(daArray, QStringLiteral("FF01"));
}

// --- Process, folders, windows ---

TEST(KvaUtilsSistema, GetExeVersionQuattroNumeri) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(GetExeVersion())
                    .hasMatch())
        << GetExeVersion().toStdString();
}

TEST(KvaUtilsSistema, CartellaTemporaneaConBarraFinale) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder is created before TMPDIR is pointed at it. Both GetTempDirectory functions must
    // follow the variable and add the slash that QTemporaryDir leaves out.
    VariabileTemporanea v("TMPDIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(KvaUtils::GetTempDirectory(), dir.path() + u'/');
    EXPECT_EQ(KvaUtilsFiles::GetTempDirectory(), dir.path() + u'/');
}

TEST(KvaUtilsSistema, IsProcessRunningTrovaQuestoProgramma) {
    const QString percorso = QCoreApplication::applicationFilePath();
    const QString nome = QFileInfo(percorso).fileName();
    // The kernel cuts the name in comm to 15 characters. With a longer name, a search that relied
    // on comm alone would fail below.
    ASSERT_GT(nome.size(), 15) << "il nome deve superare i 15 caratteri di /proc/<pid>/comm";
    EXPECT_TRUE(IsProcessRunning(nome));
    EXPECT_TRUE(IsProcessRunning(nome.toUpper()));
    EXPECT_TRUE(IsProcessRunning(percorso));
    // One character less must not match: names are compared whole, not by their beginning.
    EXPECT_FALSE(IsProcessRunning(nome.left(nome.size() - 1)));
    EXPECT_FALSE(IsProcessRunning(QStringLiteral("nessun-processo-con-questo-nome")));
    EXPECT_FALSE(IsProcessRunning(QString()));
}

TEST(KvaUtilsSistema, FinestreAperte) {
    // Other tests of this program may leave windows around: compare with before.
    const QStringList prima = ListOpenFormNames();
    int senzaNomePrima = 0;
    // The count of windows without a name, when there is one, is the last line of the list; its
    // prefix is 14 characters long, and the number follows.
    if (!prima.isEmpty() && prima.last().startsWith(QStringLiteral("No Name Forms:")))
        senzaNomePrima = prima.last().mid(14).toInt();

    // None of these windows is ever shown, so what counts as open here is that the window exists,
    // not that it is visible.
    QWidget alfa, beta, anonima;
    alfa.setObjectName(QStringLiteral("frmAlfa"));
    beta.setObjectName(QStringLiteral("frmBeta"));
    // Having a parent makes this a child widget and not a window, so it must not be found under
    // its own name.
    QWidget figlia(&alfa);
    figlia.setObjectName(QStringLiteral("frmFiglia"));
    // A menu without a parent is a top-level widget for Qt, but it must be left out all the same.
    QMenu menu;
    menu.setObjectName(QStringLiteral("menuPopup"));

    EXPECT_EQ(FindOpenFormByName(QStringLiteral("frmAlfa")), &alfa);
    EXPECT_EQ(FindOpenFormByName(QStringLiteral("frmBeta")), &beta);
    // The name is matched with its case.
    EXPECT_EQ(FindOpenFormByName(QStringLiteral("FRMALFA")), nullptr);
    EXPECT_EQ(FindOpenFormByName(QStringLiteral("frmFiglia")), nullptr);
    EXPECT_EQ(FindOpenFormByName(QStringLiteral("menuPopup")), nullptr);

    const QStringList nomi = ListOpenFormNames();
    EXPECT_TRUE(nomi.contains(QStringLiteral("frmAlfa")));
    EXPECT_TRUE(nomi.contains(QStringLiteral("frmBeta")));
    EXPECT_FALSE(nomi.contains(QStringLiteral("frmFiglia")));
    EXPECT_FALSE(nomi.contains(QStringLiteral("menuPopup")));
    ASSERT_FALSE(nomi.isEmpty());
    EXPECT_EQ(nomi.last(), QStringLiteral("No Name Forms:%1").arg(senzaNomePrima + 1));
    // Two named windows add two lines. The third is the count line, which is new only if there was
    // no unnamed window before; otherwise it just shows a higher number.
    EXPECT_EQ(nomi.size(), prima.size() + (senzaNomePrima == 0 ? 3 : 2));
}

// --- Files ---

TEST(KvaUtilsFile, GetFileSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pieno = dir.filePath(QStringLiteral("cinque.bin"));
    const QString vuoto = dir.filePath(QStringLiteral("vuoto.bin"));
    // Each QFile is destroyed at the end of its turn, which closes it and writes out its data
    // before the sizes are read.
    for (const auto& [nome, dati] : {std::pair{pieno, QByteArray("12345")}, {vuoto, QByteArray()}}) {
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    }
    EXPECT_EQ(KvaUtilsFiles::GetFileSize(pieno), 5);
    EXPECT_EQ(KvaUtilsFiles::GetFileSize(vuoto), 0);
    // A missing file and a folder both give 0, so a caller can't tell them from an empty file by
    // the size.
    EXPECT_EQ(KvaUtilsFiles::GetFileSize(dir.filePath(QStringLiteral("non-esiste.bin"))), 0);
    EXPECT_EQ(KvaUtilsFiles::GetFileSize(dir.path()), 0);
}
