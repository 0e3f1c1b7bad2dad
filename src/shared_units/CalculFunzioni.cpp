// The functions of the formula evaluator: one argument ("sin(", "copy(" ...)
// and several arguments, which travel on the argument stack of the calls.
#include "shared_units/Calcul.h"
#include "shared_units/CalculTesti.h"
#include <QLocale>
#include <cmath>
#include <numbers>

namespace {

QString calculBooleano(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

// Control characters such as tab, CR and LF count as blanks here, since they all lie at or below
// U+0020; a no-break space (U+00A0) does not.
bool calculSpazio(QChar c) { return c.unicode() <= u' '; }

QString calculTrimSinistra(const QString& t) {
    qsizetype i = 0;
    while (i < t.size() && calculSpazio(t[i])) ++i;
    return t.mid(i);
}

QString calculTrimDestra(const QString& t) {
    qsizetype n = t.size();
    while (n > 0 && calculSpazio(t[n - 1])) --n;
    return t.left(n);
}

QString calculTrim(const QString& t) { return calculTrimDestra(calculTrimSinistra(t)); }

// `quanti` characters from `da` (1-based; a start below 1 is the first).
QString calculCopia(const QString& t, qint64 da, qint64 quanti) {
    if (da > t.size() || quanti < 1) return {};
    // Moving the start up to 1 leaves the count alone: start -1 with count 2 on "abcd" gives "ab",
    // not an empty text.
    da = std::max<qint64>(da, 1);
    // The count is capped at the text length before it is narrowed to qsizetype; mid() itself
    // stops at the end of the text.
    return t.mid(qsizetype(da - 1), qsizetype(std::min<qint64>(quanti, t.size())));
}

// Codes that name no character give empty text.
QString calculCarattere(qint64 codice) {
    // Surrogate halves (0xD800 to 0xDFFF) are refused because they are no characters on their own;
    // 0 is accepted and gives a text of one U+0000.
    if (codice < 0 || codice > 0x10FFFF || (codice >= 0xD800 && codice <= 0xDFFF)) return QString();
    const char32_t c = char32_t(codice);
    return QString::fromUcs4(&c, 1);
}

}   // namespace

// The type follows from the function alone, not from the value it returns: iff(1, 2, 3) gives "2"
// marked as text. Both evaluating methods below overwrite the type of their result with this
// answer, except for Eval.
bool TCalcul::risultatoTesto(int codice) {
    switch (codice) {
    case String: case Trim: case TrimLeft: case TrimRight: case Char: case Upper: case Lower:
    case StampToDateStr: case StampToTimeStr: case StampToStr:
    case Copy: case CopyTo: case Replace: case Iff: case Insert: case NumBase:
        return true;
    default:
        return false;
    }
}

// Looks the name up without regard to letter case and returns Fine (0) for a name that is no
// function. The code found also decides which group evaluates the function, because the callers
// test ranges of codes.
int TCalcul::codiceFunzione(const QString& nome) {
    struct Funzione {
        const char16_t* nome;
        int codice;
    };
    static const Funzione funzioni[] = {
        {u"sin", Sin}, {u"cos", Cos}, {u"tg", Tg}, {u"ctg", Ctg}, {u"arcsin", Arcsin}, {u"arccos", Arccos},
        {u"arctg", Arctg}, {u"arcctg", Arcctg}, {u"sh", Sh}, {u"ch", Ch}, {u"th", Th}, {u"cth", Cth},
        {u"abs", Abs}, {u"sqrt", Sqrt}, {u"ln", Ln}, {u"exp", Exp}, {u"sign", Sign}, {u"heaviside", Heaviside},
        {u"h", Heaviside}, {u"frac", Frac}, {u"trunc", Trunc}, {u"not", Not}, {u"logic", Logic},
        {u"numeric", Numeric}, {u"string", String}, {u"length", Length}, {u"trim", Trim},
        {u"trimleft", TrimLeft}, {u"trimright", TrimRight}, {u"upper", Upper}, {u"lower", Lower},
        {u"char", Char}, {u"ascii", Ascii}, {u"existvar", ExistVar}, {u"freevar", FreeVar}, {u"eval", Eval},
        {u"strtostamp", StrToStamp}, {u"stamptodatestr", StampToDateStr}, {u"stamptotimestr", StampToTimeStr},
        {u"stamptostr", StampToStr}, {u"lastday", LastDay}, {u"year", Year}, {u"month", Month}, {u"day", Day},
        {u"hour", Hour}, {u"minute", Minute}, {u"sec", Sec}, {u"weekday", WeekDay},
        {u"copy", Copy}, {u"copyto", CopyTo}, {u"pos", Pos}, {u"delete", Delete}, {u"replace", Replace},
        {u"maxval", MaxVal}, {u"minval", MinVal}, {u"sumval", SumVal}, {u"avgval", AvgVal}, {u"iff", Iff},
        {u"insert", Insert}, {u"numbase", NumBase}, {u"basenum", BaseNum},
    };
    for (const auto& [testo, codice] : funzioni) {
        if (nome.compare(QStringView(testo), Qt::CaseInsensitive) == 0) return codice;
    }
    return Fine;
}

// Evaluates the single argument first, then hands its value to the group the code belongs to.
// Functions of several arguments branch off before that, because their values must be collected on
// the call stack.
TCalcul::Valore TCalcul::valutaFunzione(const Nodo& nodo) {
    if (eFunzioneArgomenti(nodo.codice)) return valutaFunzioneArgomenti(nodo);
    const Valore argomento = valuta(nodo.sinistro);
    if (interrotto_) return {};
    // A "," at the top of the argument means a second argument was given. The test comes after the
    // evaluation, so assignments made inside the argument have already happened; an index below 0
    // stands for no node and must not be looked up.
    if (nodo.sinistro >= 0 && nodi_[size_t(nodo.sinistro)].codice == Virgola) {
        interrompi();   // one argument only
        return {};
    }
    Valore v;
    // The order of these tests relies on the order of the enum: up to Trunc (30) maths, from
    // StrToStamp (47) dates, from ExistVar (44) variables, and what remains, Not to Ascii, text.
    // Length is 36, so it reaches the last branch.
    if (nodo.codice <= Trunc) v = funzioneMatematica(nodo.codice, numero(argomento.testo));
    else if (nodo.codice >= StrToStamp) v = funzioneDataOra(nodo.codice, argomento.testo);
    else if (nodo.codice >= ExistVar) v = funzioneVariabili(nodo.codice, argomento.testo);
    else v = funzioneTesto(nodo.codice, argomento.testo);
    // Eval keeps the type its inner formula produced.
    if (nodo.codice != Eval) v.tipo = risultatoTesto(nodo.codice) ? 2 : 1;
    return v;
}

// Angles are in radians. The argument's domain is not tested here: sqrt(-1) reaches valoreNumero
// as NaN and ln(0) as minus infinity.
TCalcul::Valore TCalcul::funzioneMatematica(int codice, double x) {
    switch (codice) {
    case Sin: return valoreNumero(std::sin(x));
    case Cos: return valoreNumero(std::cos(x));
    case Tg: return valoreNumero(std::tan(x));
    case Ctg: return valoreNumero(1 / std::tan(x));
    case Arcsin: return valoreNumero(std::asin(x));
    case Arccos: return valoreNumero(std::acos(x));
    case Arctg: return valoreNumero(std::atan(x));
    // Subtracting from pi/2 keeps the result between 0 and pi and needs no division, so 0 is a
    // valid argument; -1 gives 3/4 of pi.
    case Arcctg: return valoreNumero(std::numbers::pi / 2 - std::atan(x));
    case Sh: return valoreNumero((std::exp(x) - std::exp(-x)) / 2);
    case Ch: return valoreNumero((std::exp(x) + std::exp(-x)) / 2);
    case Th: return valoreNumero((std::exp(x) - std::exp(-x)) / (std::exp(x) + std::exp(-x)));
    case Cth: return valoreNumero((std::exp(x) + std::exp(-x)) / (std::exp(x) - std::exp(-x)));
    case Abs: return valoreNumero(std::fabs(x));
    case Sqrt: return valoreNumero(std::sqrt(x));
    case Ln: return valoreNumero(std::log(x));
    case Exp: return valoreNumero(std::exp(x));
    case Sign: return {x < -0.0000001 ? QStringLiteral("-1") : x > 0.00000001 ? QStringLiteral("1")
                                                                               : QStringLiteral("0")};
    case Heaviside: return {calculBooleano(x >= 0)};
    // The fraction keeps the sign of x: -2.75 gives -0.75, and Trunc gives -2.
    case Frac: return valoreNumero(x - std::trunc(x));
    default: return valoreNumero(std::trunc(x));
    }
}

TCalcul::Valore TCalcul::funzioneTesto(int codice, const QString& t) {
    switch (codice) {
    // Any number below 1 counts as false, so 0.5 and -3 both give "1".
    case Not: return {calculBooleano(numero(t) < 1)};
    case Logic: return {calculBooleano(intero(t) >= 1)};
    case Numeric: {
        QString senzaSpazi = t;
        senzaSpazi.remove(u' ');
        return valoreNumero(numero(senzaSpazi));
    }
    // The text passes through unchanged; the effect of the function is the text type set by
    // valutaFunzione.
    case String: return {t};
    // Counts UTF-16 units, so a character above U+FFFF counts as 2.
    case Length: return {QString::number(t.size())};
    case Trim: return {calculTrim(t)};
    case TrimLeft: return {calculTrimSinistra(t)};
    case TrimRight: return {calculTrimDestra(t)};
    // Case conversion follows the application's default locale.
    case Upper: return {QLocale().toUpper(t)};
    case Lower: return {QLocale().toLower(t)};
    case Char: return {calculCarattere(intero(t))};
    default:   // Ascii
        // Reads a whole code point, so a surrogate pair gives one number, the reverse of Char. An
        // empty text has no first element to read and gives an empty result.
        return {t.isEmpty() ? QString() : QString::number(t.toUcs4().constFirst())};
    }
}

TCalcul::Valore TCalcul::funzioneVariabili(int codice, const QString& t) {
    if (codice == Eval) return calcolaInterno(t, nullptr);
    const int i = indiceVariabile(t);
    if (i >= 0 && codice == FreeVar) variabili_.removeAt(i);
    // The index was found before any removal, so FreeVar answers "1" when it has just removed the
    // variable.
    return {calculBooleano(i >= 0)};
}

TCalcul::Valore TCalcul::funzioneDataOra(int codice, const QString& t) {
    // These codes take a stamp as a number; StrToStamp and Year to WeekDay take a date text that
    // must be parsed first. The range relies on the enum order.
    const bool daNumero = codice >= StampToDateStr && codice <= LastDay;
    const auto dataOra = daNumero ? std::optional<double>(numero(t)) : calcul::testoInDataOra(t);
    if (codice == StrToStamp && dataOra) return valoreNumero(*dataOra);
    // Must come before the decomposition, so that such early stamps give "0" here.
    if (codice == LastDay && dataOra && std::trunc(*dataOra) <= calcul::kPrimoGiorno) return {QStringLiteral("0")};
    const auto p = dataOra ? calcul::scomponiDataOra(*dataOra) : std::nullopt;
    // Also reached when the text could not be read as a date, StrToStamp included, so the switch
    // below never meets that code.
    if (!p) {
        interrompi();   // beyond the years 1 to 9999
        return {};
    }
    switch (codice) {
    case StampToDateStr: return {calcul::testoData(*p)};
    case StampToTimeStr: return {calcul::testoOra(*p)};
    case StampToStr: return {calcul::testoData(*p) + u' ' + calcul::testoOra(*p)};
    case LastDay: return {QString::number(p->giorniDelMese)};
    case Year: return {QString::number(p->anno)};
    case Month: return {QString::number(p->mese)};
    case Day: return {QString::number(p->giorno)};
    case Hour: return {QString::number(p->ore)};
    case Minute: return {QString::number(p->minuti)};
    case Sec: return {QString::number(p->secondi)};
    default: return {QString::number(p->giornoSettimana)};
    }
}

// The call's entry stays on the stack while its argument expression runs:
// each "," adds one value to it (the last argument first), then the first
// argument is added. Values beyond the fifth are dropped with the entry.
TCalcul::Valore TCalcul::valutaFunzioneArgomenti(const Nodo& nodo) {
    const size_t livello = chiamate_.size();
    chiamate_.push_back({nodo.codice, {}});
    const Valore primo = valuta(nodo.sinistro);
    // Nested calls push and pop entries of their own, so exactly this call's entry must be on top
    // again. Otherwise the stack is cut back to the caller's depth before returning.
    if (chiamate_.size() != livello + 1 || !eFunzioneArgomenti(chiamate_.back().codice)) {
        SetError(QStringLiteral("Internal error, function with params"));
        chiamate_.resize(std::min(chiamate_.size(), livello));
        return {};
    }
    // Copied before the pop destroys the entry; popping before the failure test keeps the stack
    // balanced when the run has failed.
    QStringList pila = chiamate_.back().argomenti;
    chiamate_.pop_back();
    if (interrotto_) return {};
    pila.append(primo.testo);
    const bool aggregata = nodo.codice >= MaxVal && nodo.codice <= AvgVal;
    QStringList argomenti;
    // Walking backwards restores the written order: copy("abcd", 2, 3) leaves 3, 2, abcd in the
    // list. Only the aggregates take more than five values.
    for (qsizetype i = pila.size() - 1; i >= 0 && (aggregata || argomenti.size() < 5); --i) {
        // An argument made only of blanks arrives empty.
        argomenti.append(calculTrim(pila[i]));
    }
    if (aggregata) return funzioneAggregata(nodo.codice, argomenti);
    const int tipo = risultatoTesto(nodo.codice) ? 2 : 1;
    // Fewest arguments of each function, Copy to BaseNum.
    static constexpr int minimo[] = {2, 2, 2, 2, 3, 1, 1, 1, 1, 3, 3, 2, 2};
    // The table is indexed by code, so it must keep the enum order. This check is what allows
    // funzioneArgomenti to read a[1] and a[2] without testing the size.
    if (argomenti.size() < minimo[nodo.codice - Copy]) {
        SetError(QStringLiteral("Not enough params"));
        return {QString(), tipo};
    }
    Valore v = funzioneArgomenti(nodo.codice, argomenti);
    v.tipo = tipo;
    return v;
}

TCalcul::Valore TCalcul::funzioneAggregata(int codice, const QStringList& a) {
    if (a.isEmpty()) {
        SetError(QStringLiteral("Error, not enough params"));
        return {};
    }
    // Starting from the first value avoids an artificial limit for MaxVal and MinVal. Sum and
    // average share the last branch: 2, 4 and 9 add up to 15, and the average is 5.
    double risultato = numero(a[0]);
    for (qsizetype i = 1; i < a.size(); ++i) {
        const double x = numero(a[i]);
        if (codice == MaxVal) risultato = std::max(risultato, x);
        else if (codice == MinVal) risultato = std::min(risultato, x);
        else risultato += x;
    }
    return valoreNumero(codice == AvgVal ? risultato / double(a.size()) : risultato);
}

TCalcul::Valore TCalcul::funzioneArgomenti(int codice, const QStringList& a) {
    auto opzione = [&](qsizetype i, qint64 predefinito) { return i < a.size() ? intero(a[i]) : predefinito; };
    const QString& t = a[0];
    switch (codice) {
    case Copy: return {calculCopia(t, intero(a[1]), opzione(2, t.size()))};
    case CopyTo: {
        const qint64 da = intero(a[1]);
        // The third argument is the last position, included: copyto("abcdef", 2, 4) copies 4 - 2 +
        // 1 = 3 characters, "bcd".
        return {calculCopia(t, da, opzione(2, t.size()) - da + 1)};
    }
    // The text to find comes first. Adding 1 makes the position 1-based and turns "not found" (-1)
    // into 0.
    case Pos: return {QString::number(t.isEmpty() ? 0 : a[1].indexOf(t) + 1)};
    case Delete: {
        const qint64 da = intero(a[1]);
        const qint64 quanti = opzione(2, t.size());
        // Unlike Copy, a start below 1 is not moved to 1: the text comes back unchanged.
        if (da < 1 || da > t.size() || quanti < 1) return {t};
        return {QString(t).remove(qsizetype(da - 1), qsizetype(std::min<qint64>(quanti, t.size())))};
    }
    case Replace: {
        // The optional fourth and fifth arguments both default to 1: replace all occurrences, and
        // ignore letter case.
        const bool tutte = opzione(3, 1) == 1;
        const Qt::CaseSensitivity maiuscole = opzione(4, 1) == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // Qt would match an empty search text between all characters, so it is handled first.
        if (a[1].isEmpty()) return {t};
        if (tutte) return {QString(t).replace(a[1], a[2], maiuscole)};
        const qsizetype i = t.indexOf(a[1], 0, maiuscole);
        return {i < 0 ? t : QString(t).replace(i, a[1].size(), a[2])};
    }
    // Both alternatives were evaluated before this choice, so assignments in the unchosen one have
    // taken effect too. Only 1 selects the second argument; 2 selects the third.
    case Iff: return {intero(a[0]) == 1 ? a[1] : a[2]};
    case Insert: {
        // Position size + 1 appends, and positions outside the range move to the nearest end:
        // insert("ac", "b", 2) gives "abc".
        const qint64 posizione = std::clamp<qint64>(intero(a[2]), 1, t.size() + 1);
        return {QString(t).insert(qsizetype(posizione - 1), a[1])};
    }
    // Bases outside 2 to 16 become the nearest limit, so 20 is treated as 16.
    case NumBase: return {calcul::numeroInBase(intero(a[0]), int(std::clamp<qint64>(intero(a[1]), 2, 16)))};
    default:   // BaseNum
        return {calcul::baseInNumero(t, int(std::clamp<qint64>(intero(a[1]), 2, 16)))};
    }
}
