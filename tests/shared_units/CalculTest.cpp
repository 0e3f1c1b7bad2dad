/*
 * Drives the TCalcul formula evaluator with formulas written as text and pins the exact result or
 * error text it gives back. Table rows go through calculVerifica, which runs each one on a fresh
 * evaluator loaded with the same variables, so rows can't influence each other. Tests about what
 * survives a run keep their own TCalcul and pass it to the by-reference calculCalcola several
 * times, so the order of their calls matters. The last test skips the evaluator and checks the
 * text helpers in namespace calcul directly.
 */
#include "shared_units/Calcul.h"
#include "shared_units/CalculTesti.h"
#include <QDate>
#include <gtest/gtest.h>

namespace {

// What a failed run leaves in the result argument: it must stay as it was.
const QString kCalculIntatto = QStringLiteral("<intatto>");

// One run as the tests see it. errore is empty when the evaluator reported no error; risultato
// still holds kCalculIntatto if Calculate wrote nothing.
struct CalculEsito {
    QString risultato;
    QString errore;
};

// Works on the caller's evaluator, so variables assigned or freed by one formula are there for the
// next call. The formula also stays in c.Formula afterwards.
CalculEsito calculCalcola(TCalcul& c, const QString& formula) {
    c.Formula = formula;
    // Starting from a marker, not an empty string, separates "nothing written" from a run that
    // succeeded with empty text, as eval("1+") does.
    QString r = kCalculIntatto;
    c.Calculate(r);
    return {r, c.Errore() ? c.TestoErrore() : QString()};
}

// Builds a new evaluator for each call, so nothing outlives it. Variables have to be loaded before
// the formula runs; the default empty text stands for no variables.
CalculEsito calculCalcola(const QString& formula, const QString& variabili = {}) {
    TCalcul c;
    c.SetVariables(variabili);
    return calculCalcola(c, formula);
}

// A result ("" expected error) or an error (the result must stay untouched).
struct CalculCaso {
    const char* formula;
    const char* atteso;
    // Rows with two fields expect success. An error row has to fill atteso as well, but its value
    // is ignored.
    const char* errore = "";
};

// Checks with EXPECT, not ASSERT, so one failing row doesn't hide those after it. Every row fails
// at the same source position, so the formula is added to the message to tell which one it was.
void calculVerifica(std::initializer_list<CalculCaso> casi, const QString& variabili = {}) {
    for (const CalculCaso& caso : casi) {
        // The tables hold accented letters, as in upper("àb"), so the bytes have to be read as
        // UTF-8.
        const CalculEsito e = calculCalcola(QString::fromUtf8(caso.formula), variabili);
        const QString errore = QString::fromUtf8(caso.errore);
        // An expected error also demands that the result argument was left alone, whatever the row
        // has in atteso.
        const QString atteso = errore.isEmpty() ? QString::fromUtf8(caso.atteso) : kCalculIntatto;
        EXPECT_EQ(e.errore.toStdString(), errore.toStdString()) << caso.formula;
        EXPECT_EQ(e.risultato.toStdString(), atteso.toStdString()) << caso.formula;
    }
}

// Gives the variables as one "name=value" entry per line. Skipping empty parts drops the piece
// after a closing line break and makes an empty store an empty list.
QStringList calculRighe(const TCalcul& c) {
    QString testo;
    c.GetVariables(testo);
    return testo.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Shared by the tables, so changing a value shifts many expected results: length(s) needs six
// letters and weekday(d) needs a Sunday. zz must stay undefined, because rows use it to provoke an
// error or to prove that an operand was skipped.
const char* kCalculVariabili = "a=2\r\nb=\"xy\"\r\ns=\"abcdef\"\r\nd=\"2024/03/03\"\r\nx=0\r\ny=2\r\n";

}   // namespace

// --- Grammar and arithmetic ---

TEST(CalculFormule, PrecedenzaEOperatori) {
    // Operators of one level group from the left: 2^3^2 is (2^3)^2 = 64, not 2^9 = 512, and 1 < 2
    // + 1 is (1 < 2) + 1 = 2. Division by zero with "/" or "div" gives 0 without an error, unlike
    // "mod". "div" cuts the fraction but accepts a value just short of a whole number: 2.9999999
    // gives 3, 2.5 gives 2.
    calculVerifica({
        {"2+3*4", "14"},
        {"(2+3)*4", "20"},
        {"1 < 2 + 1", "2"},          // comparisons share the level of "*"
        {"x = 1 or y = 2", "0"},     // ((x = 1) or y) = 2
        {"(x = 1) or (y = 2)", "1"},
        {"10/4", "2.5"},
        {"1/3", "0.333333333333"},
        {"2/3", "0.666666666667"},
        {"0.1+0.2", "0.3"},
        {"5/0", "0"},
        {"zz/0", "0"},               // the dividend is not evaluated
        {"7 div 2", "3"},
        {"7 DIV 0", "0"},
        {"2.9999999 div 1", "3"},
        {"2.5 div 1", "2"},
        {"-7 mod 2", "-1"},
        {"2^3^2", "64"},
        {"-2^2", "4"},               // "-2" is one number
        {"2^(-1)", "0.5"},
        {"-a^2", "-4"},              // a leading "-" negates the whole term
        {"-a*3", "-6"},
        {"1 - -2", "3"},
        {"1+-2", "-1"},
        {"2*(-3)", "-6"},
        {"1e3", "1e3"},              // a leaf keeps its text
        {"1e3+0", "1000"},
        {"1E+2*2", "200"},
        {"a * 3", "6"},
        {"A*3", "6"},                // names without regard to letter case
        {"b|b", "\"xyxy\""},
        {"b||\"z\"", "\"xyz\""},
        {"2 # 3", "2"},              // an unknown character ends the formula
        {"1+1;", "2"},
        {"1+1 ; ;  ", "2"},
        {"1,2", "1"},
        {"\t1\r\n+\r\n1", "2"},
        {"0 and zz", "0"},           // the right side only when needed
        {"1 or zz", "1"},
        {"2 and 1", "1"},
        {"0.5 or 0", "0"},
    }, kCalculVariabili);
}

TEST(CalculFormule, Confronti) {
    // "<" tries numbers first, so "10" < "9" is 0 although text order would say 1; "x10" < "x9"
    // can only be compared as text. "like" (with % and _) and "wildcard" (with *, ? and [sets])
    // ignore letter case, while "=" does not. A set that is never closed is an error, not a failed
    // match.
    calculVerifica({
        {"1 = \"1.0\"", "0"},        // "=" compares the texts
        {"(2+2) = \"4\"", "1"},
        {"2+2 = \"4\"", "2"},       // 2 + (2 = "4")
        {"\"A\" = \"a\"", "0"},
        {"b <> \"xy\"", "0"},
        {"\"10\" < \"9\"", "0"},     // numbers compare as numbers
        {"10 >= 10", "1"},
        {"9 <= 8.5", "0"},
        {"\"x10\" < \"x9\"", "1"},   // texts as the locale orders them
        {"b > \"xa\"", "1"},
        {"\"ABCdef\" like \"abc%\"", "1"},
        {"\"abc\" like \"a_c\"", "1"},
        {"\"abcd\" LIKE \"a_c\"", "0"},
        {"\"abc\" wildcard \"A?C\"", "1"},
        {"\"abc\" wildcard \"a%\"", "0"},
        {"\"Bcd\" wildcard \"[a-c]*\"", "1"},
        {"\"xbc\" wildcard \"[!x]*\"", "0"},
        {"\"\" wildcard \"*\"", "1"},
        {"\"abc\" wildcard \"[ab\"", "", "invalid formule"},
    }, kCalculVariabili);
}

TEST(CalculFormule, Errori) {
    // Messages are compared in full, including the trailing space of "? operand " and the
    // offending value or name appended to others.
    calculVerifica({
        {"2^-1", "", "Invalid values"},
        {"2^(1+1)", "", "invalid formule"},
        {"(1+2", "", "Invalid formula (..)"},
        {"1+2)", "", "Invalid formula (..)"},
        {"sin (1)", "", "Invalid expression"},
        {"2 3", "", "Invalid expression"},
        {"2*-3", "", "? operand "},
        {"avgval()", "", "? operand "},
        {"", "", "? operand "},
        {"b*2", "", "Error, convert to numeric value:xy"},
        {"zz+1", "", "Unknown variable:zz"},
        {"1 and zz", "", "Unknown variable:zz"},
        {"2 x 3", "", "Unknown variable:, invalid character in name"},   // a name taken for an operator
        {"'a'", "", "Unknown variable:, invalid character in name"},
        {"2 \"x\" 3", "", "Internal error oper code 8"},
        {"1.+1", "", "Wrong number in 1.+1"},
        {"2*1.5e", "", "Wrong number in 2*1.5e"},
        {"\"abc", "", "String value end error"},
        {"foo(1)", "", "Invalid function foo(...)"},
        {"7 mod 0", "", "invalid formule"},
        {"sqrt(-1)", "", "invalid formule"},
        {"ln(0)", "", "invalid formule"},
        {"ctg(0)", "", "invalid formule"},
        {"sin(1,2)", "", "invalid formule"},
        {"copy(s)", "", "Not enough params"},
        {"iff(1,2)", "", "Not enough params"},
        {"zz; 1; foo", "", "Unknown variable:zz"},   // the first error is kept
        {"zz; 1/0; foo", "", "Unknown variable:foo"},   // ((zz; 1) / 0); foo: the dividend is skipped
        // A comparison falls back to texts on a side that is no number; it
        // does not wipe out an error of the run.
        {"zz; \"a\" < \"b\"", "", "Unknown variable:zz"},
        {"a < zz", "", "Unknown variable:zz"},
    }, kCalculVariabili);
}

// --- Functions ---

TEST(CalculFunzioni, UnArgomento) {
    // A truth value must be 1 within a small tolerance: logic(0.9999999) is 1, but logic(0.5) is 0
    // and not(0.5) is 1. numeric drops blanks and takes a comma as the decimal sign, so " 1 000,5"
    // reads as 1000.5. The bar appended in the trimleft and trimright rows shows that blanks on
    // the other side survive.
    calculVerifica({
        {"sin(0)+cos(0)", "1"},
        {"tg(0)", "0"},
        {"arcsin(1)*2", "3.14159265359"},
        {"arcctg(1)", "0.785398163397"},
        {"ch(0)+sh(0)+th(0)", "1"},
        {"abs(-3)+sqrt(16)", "7"},
        {"exp(ln(5))", "4.999999999999"},   // ln(5) is carried with 12 decimals
        {"sign(-0.00000005)", "0"},
        {"sign(0.00000005)", "1"},
        {"sign(-2)", "-1"},
        {"heaviside(0)+h(-1)", "1"},
        {"frac(-2.5)", "-0.5"},
        {"trunc(-2.5)", "-2"},
        {"not(1)", "0"},
        {"not(0.5)", "1"},
        {"logic(0.9999999)", "1"},
        {"logic(0.5)", "0"},
        {"numeric(\" 1 000,5\")", "1000.5"},
        {"numeric(\"2.50\")", "2.5"},
        {"string(12)", "\"12\""},
        {"length(s)", "6"},
        {"trim(\"  a b \")", "\"a b\""},
        {"trimleft(\" a \")|\"|\"", "\"a |\""},
        {"trimright(\" a \")|\"|\"", "\" a|\""},
        {"upper(\"àb\")", "\"ÀB\""},
        {"lower(\"ÀB\")", "\"àb\""},
        {"char(65)", "\"A\""},
        {"char(-1)", "\"\""},
        {"ascii(\"A\")", "65"},
        {"ascii(\"\")", ""},
        {"existvar(\"A\")+existvar(\"zz\")", "1"},
        {"eval(\"[1+a]\")", "3"},
        {"eval(\"b\")", "\"xy\""},
        {"eval(\"1+\")", ""},        // an error inside gives empty text
    }, kCalculVariabili);
}

TEST(CalculFunzioni, PiuArgomenti) {
    // Positions count from 1: copy(s,2,3) takes three characters from the second, "bcd", while
    // copyto(s,2,4) names the last position instead. A start of 0 acts like 1, and one past the
    // end gives empty text. For replace, a fourth argument of 0 stops after the first match and a
    // fifth of 0 makes case count. In the last row length gives 2, so the maximum is 3; arguments
    // 7 to 10 leaking into the outer call would raise it.
    calculVerifica({
        {"copy(s,2,3)", "\"bcd\""},
        {"copy(s,5)", "\"ef\""},
        {"copy(s,7,1)", "\"\""},
        {"copy(s,0,2)", "\"ab\""},
        {"copy( s , 2 , 3 )", "\"bcd\""},
        {"copyto(s,2,4)", "\"bcd\""},
        {"copyto(s,4,2)", "\"\""},
        {"pos(\"cd\",s)", "3"},
        {"pos(\"x\",s)", "0"},
        {"delete(s,2,3)", "aef"},     // not a text function: no quotes
        {"delete(s,9,1)", "abcdef"},
        {"replace(\"aXbxc\",\"x\",\"-\")", "\"a-b-c\""},
        {"replace(\"aXbxc\",\"x\",\"-\",0)", "\"a-bxc\""},
        {"replace(\"aXbxc\",\"x\",\"-\",1,0)", "\"aXb-c\""},
        {"replace(\"a,b\",\",\",\";\")", "\"a;b\""},
        {"maxval(3,9,4)", "9"},
        {"minval(3,9,4)", "3"},
        {"sumval(1,2,3)", "6"},
        {"avgval(1,2)", "1.5"},
        {"sumval(1,2,3,4,5,6,7)", "28"},
        {"iff(1,s,a)", "\"abcdef\""},
        {"iff(2,s,a)", "\"2\""},
        {"iff(0.9999999,\"si\",\"no\")", "\"si\""},
        {"insert(\"abc\",\"X\",2)", "\"aXbc\""},
        {"insert(\"abc\",\"X\",9)", "\"abcX\""},
        {"insert(\"abc\",\"X\",0)", "\"Xabc\""},
        {"insert(\"\",\"X\",3)", "\"X\""},
        {"numbase(255,16)", "\"FF\""},
        {"numbase(5,1)", "\"101\""},
        {"numbase(0,2)", "\"0\""},
        {"numbase(-10,20)", "\"-A\""},
        {"basenum(\"ff\",16)", "255"},
        {"basenum(\"00101\",2)", "5"},
        {"basenum(\"0\",2)", ""},
        {"basenum(\"1G\",16)", ""},
        {"maxval(1, minval(5,6), 3)", "5"},
        {"copy(s, maxval(1,2), 2)", "\"bc\""},
        // A call with more than five arguments keeps the extra ones to itself.
        {"maxval(1, length(copy(s,1,2,7,8,9,10)), 3)", "3"},
    }, kCalculVariabili);
}

TEST(CalculFunzioni, DateEOre) {
    // A stamp counts days from 1899/12/30, with the time as a fraction: 06:00 on that day is 0.25.
    // Before it the fraction grows away from zero, so 06:00 one day earlier is -1.25, not -0.75.
    // Parts out of range carry over: month 13 becomes January of the next year, day 0 the last day
    // of the month before, and 1500 milliseconds add a second and a half. Missing month or day
    // counts as 1.
    calculVerifica({
        {"weekday(d)", "7"},
        {"year(d)", "2024"},
        {"month(d)+day(d)", "6"},
        {"lastday(strtostamp(d))", "31"},
        {"stamptodatestr(strtostamp(\"2024/13/01\"))", "\"2025/01/01\""},
        {"stamptodatestr(strtostamp(\"2024/03/00\"))", "\"2024/02/29\""},
        {"stamptodatestr(strtostamp(\"2024/0/1\"))", "\"2023/12/01\""},
        {"stamptodatestr(strtostamp(\"2023/02/30\"))", "\"2023/03/02\""},
        {"stamptodatestr(strtostamp(\"2024 / 3\"))", "\"2024/03/01\""},
        {"stamptodatestr(strtostamp(\"2024\"))", "\"2024/01/01\""},
        {"stamptodatestr(strtostamp(\"0/5/5\"))", "\"0001/01/01\""},
        {"strtostamp(\"0/5/5\")", "-693593"},
        {"lastday(-693593)", "0"},
        {"strtostamp(\"1899/12/30 06:00\")", "0.25"},
        {"strtostamp(\"1899/12/29 06:00\")", "-1.25"},
        {"strtostamp(\"abc/1/1\")", "0"},
        {"strtostamp(\"\")", "0"},
        {"strtostamp(\"25:00\")", "1.041666666667"},
        {"stamptostr(strtostamp(\"2024/03/03 10:30:15.250\"))", "\"2024/03/03 10:30:15.250\""},
        {"stamptotimestr(strtostamp(\"10:59:59.1500\"))", "\"11:00:00.500\""},
        {"stamptostr(strtostamp(\"2024/02/28 23:60\"))", "\"2024/02/29 00:00:00.000\""},
        {"hour(\"2024/03/03 10:30:15.250\")", "10"},
        {"minute(\"10 : 30\")", "30"},
        {"sec(\"10:30:15.999\")", "15"},
        {"year(\"10000/1/1\")", "", "invalid formule"},
        {"stamptostr(99999999)", "", "invalid formule"},
    }, kCalculVariabili);
}

TEST(CalculFunzioni, VariabiliDiDataEOra) {
    const QString oggi = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    EXPECT_EQ(calculCalcola(QStringLiteral("date")).risultato, u'"' + oggi + u'"');
    // The round trip through a stamp drops the time of day, which leaves a value that can be
    // compared with today's date.
    EXPECT_EQ(calculCalcola(QStringLiteral("stamptodatestr(strtostamp(now))")).risultato, u'"' + oggi + u'"');
    // The clock moves on, so only the width is checked: hh:mm:ss.zzz has 12 characters.
    EXPECT_EQ(calculCalcola(QStringLiteral("length(time)")).risultato, QStringLiteral("12"));
}

// --- Variables, assignments and failures ---

TEST(CalculVariabili, AssegnazioneRestaTraLeVariabili) {
    TCalcul c;
    c.SetVariables(QStringLiteral("a=2\r\nb=\"xy\""));
    const CalculEsito e = calculCalcola(c, QStringLiteral("q:=a*10; q+1"));
    EXPECT_EQ(e.risultato, QStringLiteral("21"));
    EXPECT_TRUE(e.errore.isEmpty());
    const QStringList r = calculRighe(c);
    EXPECT_TRUE(r.contains(QStringLiteral("q=20"))) << r.join(u'|').toStdString();
    // A new variable must not disturb the lines already there, neither their order nor their text.
    EXPECT_EQ(r.mid(0, 2), (QStringList{QStringLiteral("a=2"), QStringLiteral("b=\"xy\"")}));
    EXPECT_TRUE(r.filter(QStringLiteral("@@")).isEmpty());
    // Running a formula with assignments must leave the caller's Formula as it was set.
    EXPECT_EQ(c.Formula, QStringLiteral("q:=a*10; q+1"));
}

// Each row starts from a=2 alone and checks the result together with the line the assignment
// leaves behind. The row with zz*2 shows that a failing assignment stores an empty value and the
// formula goes on to 5.
TEST(CalculVariabili, Script) {
    struct Caso { const char* formula; const char* risultato; const char* variabile; };
    for (auto [formula, risultato, variabile] : {
             Caso{"q:=1; q:=q+1; q", "2", "q=2"},
             {"A:=5; a", "5", "A=5"},                    // replaces the line of a
             {"t:=\"ab\"|\"c\"; t", "abc", "t=\"abc\""},  // ";" yields a number
             {"t:=\"a;b\"; length(t)", "3", "t=\"a;b\""},
             {"q:=zz*2; 5", "5", "q="},                   // an error inside is not an error here
             {"q:=copy(\"abc\",2,1)|\"!\"; q", "b!", "q=\"b!\""},
             // The expression of an assignment runs on a copy of the variables.
             {"n:=freevar(\"a\"); existvar(\"a\")", "1", "n=1"},
             {"freevar(\"a\"); existvar(\"a\")", "0", ""},
         }) {
        TCalcul c;
        c.SetVariables(QStringLiteral("a=2"));
        const CalculEsito e = calculCalcola(c, QString::fromUtf8(formula));
        EXPECT_EQ(e.risultato, QString::fromUtf8(risultato)) << formula;
        EXPECT_EQ(e.errore, QString()) << formula;
        // An empty variabile means there is no line to look for, as in the row that only frees a.
        if (*variabile) {
            EXPECT_TRUE(calculRighe(c).contains(QString::fromUtf8(variabile)))
                << formula << ": " << calculRighe(c).join(u'|').toStdString();
        }
    }
}

// A failing run is not rolled back: q:=7 and the removal of a took effect before zz failed, and
// both remain. The following q*3 = 21 depends on that q, so both runs must share one evaluator.
TEST(CalculVariabili, ErroreLasciaRisultatoEModifiche) {
    TCalcul c;
    c.SetVariables(QStringLiteral("a=2"));
    const CalculEsito e = calculCalcola(c, QStringLiteral("q:=7; freevar(\"a\"); zz"));
    EXPECT_EQ(e.risultato, kCalculIntatto);
    EXPECT_EQ(e.errore, QStringLiteral("Unknown variable:zz"));
    EXPECT_TRUE(calculRighe(c).contains(QStringLiteral("q=7")));
    EXPECT_FALSE(calculRighe(c).contains(QStringLiteral("a=2")));
    // The next run starts clean.
    EXPECT_EQ(calculCalcola(c, QStringLiteral("q*3")).risultato, QStringLiteral("21"));
    EXPECT_FALSE(c.Errore());
}

// An assignment counts only once it is executed. The unbalanced parenthesis stops the first
// formula, and "0 and" skips the right side of the second, so q must not exist after either.
TEST(CalculVariabili, AssegnazioneNonEseguitaNonResta) {
    TCalcul c;
    EXPECT_EQ(calculCalcola(c, QStringLiteral("q:=1; (2")).errore, QStringLiteral("Invalid formula (..)"));
    EXPECT_TRUE(calculRighe(c).filter(QStringLiteral("@@")).isEmpty());
    EXPECT_EQ(calculCalcola(c, QStringLiteral("0 and q:=1")).risultato, QStringLiteral("0"));
    // Has to come before the run that really assigns q. The evaluator began without variables, so
    // any line containing "q" would come from the two runs above.
    EXPECT_TRUE(calculRighe(c).filter(QStringLiteral("q")).isEmpty());
    EXPECT_EQ(calculCalcola(c, QStringLiteral("q:=5; q")).risultato, QStringLiteral("5"));
}

TEST(CalculVariabili, TipoEErroreImpostato) {
    TCalcul c;
    EXPECT_EQ(calculCalcola(c, QStringLiteral("\"ab\"")).risultato, QStringLiteral("\"ab\""));
    // The type belongs to the latest run: 2 after a text result, 1 after a number.
    EXPECT_EQ(c.TipoRisultato(), 2);
    EXPECT_EQ(calculCalcola(c, QStringLiteral("\"\"\"ab\"\"\"")).risultato, QStringLiteral("\"ab\""));
    EXPECT_EQ(calculCalcola(c, QStringLiteral("1+1")).risultato, QStringLiteral("2"));
    EXPECT_EQ(c.TipoRisultato(), 1);
    // An empty message still sets an error, with the general text "invalid formule". The second
    // call changes nothing, because the first error is kept.
    c.SetError(QString());
    c.SetError(QStringLiteral("altro"));
    EXPECT_EQ(c.TestoErrore(), QStringLiteral("invalid formule"));
}

// Formulas nested beyond reason fail instead of exhausting the stack.
TEST(CalculVariabili, AnnidamentoProfondo) {
    // Both sides of the limit are pinned: 300 levels must still work, 20000 must end in an
    // ordinary error.
    EXPECT_EQ(calculCalcola(QString(300, u'(') + u'1' + QString(300, u')')).risultato, QStringLiteral("1"));
    EXPECT_EQ(calculCalcola(QString(20000, u'(') + u'1' + QString(20000, u')')).errore,
              QStringLiteral("invalid formule"));
    // A long chain without parentheses is limited too: 500 additions give 501, while 50000 are
    // refused.
    EXPECT_EQ(calculCalcola(QStringLiteral("1") + QStringLiteral("+1").repeated(500)).risultato, QStringLiteral("501"));
    EXPECT_EQ(calculCalcola(QStringLiteral("1") + QStringLiteral("+1").repeated(50000)).errore,
              QStringLiteral("invalid formule"));
    // s evaluates itself for ever: the innermost run fails, which is no error outside.
    const CalculEsito e = calculCalcola(QStringLiteral("eval(s)"), QStringLiteral("s=\"eval(s)\""));
    EXPECT_EQ(e.errore, QString());
    // Empty, not kCalculIntatto: the outer run succeeded and wrote the empty text that a failed
    // eval yields.
    EXPECT_EQ(e.risultato, QString());
}

// --- Text rules ---

TEST(CalculTesti, NumeriEArgomenti) {
    // Large numbers are written out without an exponent. A negative value that rounds to nothing
    // at 12 decimals, such as -1e-13, must lose its minus sign as well.
    EXPECT_EQ(calcul::scriviNumero(1e20), QStringLiteral("100000000000000000000"));
    EXPECT_EQ(calcul::scriviNumero(-0.0), QStringLiteral("0"));
    EXPECT_EQ(calcul::scriviNumero(-1e-13), QStringLiteral("0"));
    EXPECT_EQ(calcul::scriviNumero(-2.5), QStringLiteral("-2.5"));
    EXPECT_EQ(calcul::leggiNumero(QStringLiteral(" 2,5 ")), 2.5);
    // "inf", "nan" and "0x10" are forms that C's strtod would accept, and 1e999 is too large for a
    // double; here none of them counts as a number.
    for (const char* no : {"", "abc", "1.2.3", "inf", "nan", "0x10", "1e999", "--1"}) {
        EXPECT_FALSE(calcul::leggiNumero(QString::fromLatin1(no))) << no;
    }
    struct Caso { const char* in; const char* atteso; };
    // Each argument gets its own parentheses, at every depth of nested calls. Commas inside quotes
    // don't split, and neither do those in a plain "(1,2)". A name is a call only if "(" follows
    // it directly, so "sin (1,2)" stays unchanged.
    for (auto [in, atteso] : {Caso{"copy(s,2,3)", "copy((s),(2),(3))"},
                              {"f(\"a,b\",g(1,2))", "f((\"a,b\"),(g((1),(2))))"},
                              {"(1,2)", "(1,2)"},
                              {"sin (1,2)", "sin (1,2)"}}) {
        EXPECT_EQ(calcul::avvolgiArgomenti(QString::fromLatin1(in)), QString::fromLatin1(atteso)) << in;
    }
}
