/*
 * Computes formulas given as text, with numbers, strings, comparisons, variables, assignments and
 * function calls. Calculate is the entry: analizza reads Formula token by token and builds a
 * binary tree in nodi_, then valuta walks it from radice_. Values travel as text plus a type, 1
 * for numbers and 2 for strings. SetError keeps the first error and lets evaluation go on, while
 * interrompi also stops it. Variables are "name=value" lines that outlast a run, and an assignment
 * is computed by a nested TCalcul on a copy of them.
 */
#include "shared_units/Calcul.h"
#include "shared_units/CalculTesti.h"
#include <QRegularExpression>
#include <cmath>
#include <exception>

namespace {

// Deeper formulas (parentheses, chains of operators, nested eval) fail with
// "invalid formule" rather than overflow the stack.
constexpr int kCalculProfonditaMassima = 1000;

// ASCII only, unlike QChar::isLetter: a formula cannot start a name with an accented letter, which
// ends up in leggiSimbolo and closes the formula.
bool calculLettera(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool calculCifra(QChar c) { return c >= u'0' && c <= u'9'; }

// Drops the first character untested, so callers check for the opening quote first. The closing
// one is removed if present; quotes inside the text stay as they are.
QString calculSenzaVirgolette(const QString& valore) {
    QString t = valore.mid(1);
    if (t.endsWith(u'"')) t.chop(1);
    return t;
}

// Counts one level of recursion for as long as it lives.
class CalculLivello {
public:
    explicit CalculLivello(int& profondita) : profondita_(profondita) { ++profondita_; }
    ~CalculLivello() { --profondita_; }
    // A copy would lower the counter a second time for a single increase.
    CalculLivello(const CalculLivello&) = delete;
    CalculLivello& operator=(const CalculLivello&) = delete;
private:
    int& profondita_;
};

}   // namespace

// An evaluator whose Formula is never set yields 0.
TCalcul::TCalcul() : Formula(QStringLiteral("0")) {}

// Everything listed here binds as tightly as "*" and runs from left to right; only "+" and "-" are
// weaker. So 2*3=6 is (2*3)=6 and gives 1, but 2+2=4 is 2+(2=4) and gives 2. Sums next to a
// comparison need parentheses.
bool TCalcul::operatoreTermine(int c) {
    switch (c) {
    case Per: case Diviso: case Div: case Mod: case Unione: case And: case Or: case Uguale: case Minore:
    case MinoreUguale: case Maggiore: case MaggioreUguale: case Diverso: case Like: case Wildcard:
    case Virgola: case PuntoVirgola:
    // A string or a name where an operator belongs is taken for one and fails when evaluated.
    case Stringa: case Nome:
        return true;
    default:
        return false;
    }
}

int TCalcul::parolaChiave(const QString& nome) {
    static const std::pair<const char16_t*, int> parole[] = {
        {u"div", Div}, {u"mod", Mod}, {u"and", And}, {u"or", Or}, {u"like", Like}, {u"wildcard", Wildcard}};
    for (const auto& [parola, codice] : parole) {
        if (nome.compare(QStringView(parola), Qt::CaseInsensitive) == 0) return codice;
    }
    // Fine is no keyword's code, so it can stand for "not a keyword"; leggiNome relies on that.
    return Fine;
}

void TCalcul::SetVariables(const QString& testo) {
    static const QRegularExpression aCapo(QStringLiteral("\r\n|\n|\r"));
    variabili_ = testo.split(aCapo);
    // GetVariables ends each line with a line break, which split turns into one empty entry at the
    // end. Removing it makes the two methods round-trip, and an empty text gives an empty list.
    if (!variabili_.isEmpty() && variabili_.constLast().isEmpty()) variabili_.removeLast();
}

void TCalcul::GetVariables(QString& testo) const {
    testo.clear();
    for (const QString& riga : variabili_) testo += riga + QStringLiteral("\r\n");
}

void TCalcul::SetError(const QString& testo) {
    // The first error is the cause and later ones mostly follow from it, so it is not overwritten.
    if (errore_) return;
    errore_ = true;
    testoErrore_ = testo.isEmpty() ? QStringLiteral("invalid formule") : testo;
}

// For failures after which going on makes no sense: valuta returns at once from here on. A message
// recorded earlier is kept.
void TCalcul::interrompi() {
    SetError(QString());
    interrotto_ = true;
}

// `risultato` is written only on success; after an error it holds what the caller put in. Formula
// itself loses its trailing blanks and semicolons, because a final ";" would be an operator
// without a right side.
void TCalcul::Calculate(QString& risultato) {
    errore_ = false;
    testoErrore_.clear();
    interrotto_ = false;
    chiamate_.clear();
    argomentiLiberi_.clear();
    pendentiAggiunte_.clear();
    // A first guess, so that a failed run still has a type: string if the formula contains a
    // quote. Success replaces it with the type of the value.
    tipoRisultato_ = Formula.contains(u'"') ? 2 : 1;
    while (Formula.endsWith(u' ') || Formula.endsWith(u';')) Formula.chop(1);
    try {
        analizza();
        Valore v;
        // The root is negative when parsing failed or the parentheses do not match. If parsing
        // already recorded an error, that message stays.
        if (radice_ < 0) SetError(QStringLiteral("Invalid formula (..)"));
        else v = valuta(radice_);
        if (!errore_) {
            tipoRisultato_ = v.tipo;
            const QString t = v.testo.trimmed();
            const bool traVirgolette = t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"');
            // A string result goes out in quotes, so ab becomes "ab". A text that already has both
            // quotes is not wrapped again.
            risultato = v.tipo == 2 && !traVirgolette ? u'"' + v.testo + u'"' : v.testo;
        }
    } catch (const std::exception&) {
        SetError(QString());
    }
    // Outside the try, so that it runs after a failure too. The tree goes as well, since its
    // indexes mean nothing to the next run.
    rimuoviAssegnazioniPendenti();
    nodi_.clear();
    radice_ = -1;
}

// --- Variables ---

int TCalcul::indiceVariabile(const QString& nome) const {
    for (int i = 0; i < variabili_.size(); ++i) {
        // A line without "=" is skipped. The name is everything before the first "=", untrimmed,
        // so "a =1" defines "a " and not "a". Case does not matter and the first match wins.
        const qsizetype uguale = variabili_[i].indexOf(u'=');
        if (uguale >= 0 && QStringView(variabili_[i]).left(uguale).compare(nome, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

void TCalcul::impostaVariabile(const QString& nome, const QString& valore) {
    const int i = indiceVariabile(nome);
    const QString riga = nome + u'=' + valore;
    if (i < 0) variabili_.append(riga);
    else variabili_[i] = riga;
}

// A run that failed or skipped an assignment leaves its line behind; a later
// run would take it for its own assignment of the same name.
void TCalcul::rimuoviAssegnazioniPendenti() {
    // Lines are matched by their whole text. An assignment that was evaluated has already replaced
    // its line, so nothing is found for it here.
    for (const QString& riga : std::as_const(pendentiAggiunte_)) variabili_.removeOne(riga);
    pendentiAggiunte_.clear();
}

// --- Tokenizer ---

void TCalcul::analizza() {
    // pos_ and the tokenizer refer to testo_, which can differ from Formula when there are commas;
    // leggiNumeroToken still quotes Formula in its message.
    testo_ = Formula.contains(u',') ? calcul::avvolgiArgomenti(Formula) : Formula;
    // Set anew on each run, over any variable of the same name, and left in the list afterwards.
    // The quotes make valutaNome return them as strings.
    impostaVariabile(QStringLiteral("date"), u'"' + calcul::dataCorrente() + u'"');
    impostaVariabile(QStringLiteral("now"), u'"' + calcul::dataOraCorrente() + u'"');
    impostaVariabile(QStringLiteral("time"), u'"' + calcul::oraCorrente() + u'"');
    nodi_.clear();
    pos_ = 0;
    // leggiToken looks at the previous token to judge a minus sign, so the start needs a value of
    // its own.
    token_ = Inizio;
    profonditaParentesi_ = 0;
    leggiToken();
    radice_ = espressione();
    // "(1+2" ends with a count of 1 and "1)" with -1; both are rejected here.
    if (profonditaParentesi_ != 0) radice_ = -1;
}

void TCalcul::leggiToken() {
    const int precedente = token_;
    while (pos_ < testo_.size() && (testo_[pos_].unicode() <= 13 || testo_[pos_] == u' ')) ++pos_;
    testoToken_.clear();
    token_ = Fine;
    if (pos_ >= testo_.size()) return;
    const QChar c = testo_[pos_];
    // A minus belongs to the number only at the start or after "(", and only right before a digit.
    // So "-2^2" is (-2)^2 = 4, while "- 2^2" with a blank is -(2^2) = -4. In "5-3" it is an
    // operator, and "2*-3" is an error that 2*(-3) avoids.
    const bool segnoNumero = c == u'-' && pos_ + 1 < testo_.size() && calculCifra(testo_[pos_ + 1])
                             && (precedente == Inizio || precedente == Aperta);
    if (calculCifra(c) || segnoNumero) {
        const qsizetype inizio = pos_;
        if (segnoNumero) ++pos_;
        if (leggiNumeroToken(inizio)) token_ = Numero;
    } else if (c == u'"') {
        leggiStringa();
    } else if (calculLettera(c) || c == u'_') {
        leggiNome();
    } else if (c == u'\'') {
        ++pos_;   // quoted names are not supported: an empty name
        token_ = Nome;
    } else {
        leggiSimbolo(c);
    }
}

// `inizio` may lie one before pos_, on the minus sign. Digits are required after a point and after
// the exponent mark: 1.5e-3 is accepted, "5." and "1e" are not.
bool TCalcul::leggiNumeroToken(qsizetype inizio) {
    auto cifre = [this] {
        const qsizetype da = pos_;
        while (pos_ < testo_.size() && calculCifra(testo_[pos_])) ++pos_;
        return pos_ > da;
    };
    bool ok = cifre();
    if (pos_ < testo_.size() && testo_[pos_] == u'.') {
        ++pos_;
        ok = cifre();
    }
    if (ok && pos_ < testo_.size() && (testo_[pos_] == u'e' || testo_[pos_] == u'E')) {
        ++pos_;
        if (pos_ < testo_.size() && (testo_[pos_] == u'+' || testo_[pos_] == u'-')) ++pos_;
        ok = cifre();
    }
    if (!ok) {
        SetError(QStringLiteral("Wrong number in ") + Formula);
        // Going to the end of the text makes the following tokens Fine, so the parser winds up
        // without reading the rest.
        pos_ = testo_.size();
        return false;
    }
    testoToken_ = testo_.mid(inizio, pos_ - inizio);
    return true;
}

void TCalcul::leggiStringa() {
    ++pos_;
    while (pos_ < testo_.size()) {
        if (testo_[pos_] != u'"') {
            // Two quotes in a row stand for one, so "a""b" reads as a"b. A single quote ends the
            // string.
            testoToken_ += testo_[pos_++];
        } else if (pos_ + 1 < testo_.size() && testo_[pos_ + 1] == u'"') {
            testoToken_ += u'"';
            pos_ += 2;
        } else {
            ++pos_;
            token_ = Stringa;
            return;
        }
    }
    // The end came before the closing quote. token_ is still Fine from leggiToken, so no string
    // token results.
    SetError(QStringLiteral("String value end error"));
    testoToken_.clear();
}

void TCalcul::leggiNome() {
    const qsizetype inizio = pos_;
    while (pos_ < testo_.size() && calcul::carattereNome(testo_[pos_])) ++pos_;
    const QString nome = testo_.mid(inizio, pos_ - inizio);
    const QChar dopo = pos_ < testo_.size() ? testo_[pos_] : QChar();
    // Keywords are tested first, so a name such as mod is always an operator, even before "(" or
    // ":=".
    if (const int parola = parolaChiave(nome); parola != Fine) {
        token_ = parola;
    } else if (dopo == u':' && pos_ + 1 < testo_.size() && testo_[pos_ + 1] == u'=') {
        leggiAssegnazione(nome);
    } else if (dopo == u'(') {
        // The "(" must follow the name directly; with a blank between them the name is read as a
        // variable. An unknown function ends the formula.
        const int codice = codiceFunzione(nome);
        if (codice == Fine) {
            SetError(QStringLiteral("Invalid function ") + nome + QStringLiteral("(...)"));
            pos_ = testo_.size();
            return;
        }
        token_ = codice;
        // The "(" is added to the text but not consumed: fattore expects it as the next token.
        testoToken_ = nome + u'(';
    } else {
        token_ = Nome;
        testoToken_ = nome;
    }
}

// "nome:=expression" up to the next ";" outside a string: the expression is
// kept as a pending line "@@nome=[expression]", computed when the node is
// evaluated.
void TCalcul::leggiAssegnazione(const QString& nome) {
    pos_ += 2;
    const qsizetype inizio = pos_;
    bool inStringa = false;
    for (; pos_ < testo_.size(); ++pos_) {
        // A doubled quote inside a string flips the state twice and so leaves it unchanged.
        if (testo_[pos_] == u'"') inStringa = !inStringa;
        else if (testo_[pos_] == u';' && !inStringa) break;
    }
    const QString riga = QStringLiteral("@@") + nome + QStringLiteral("=[") + testo_.mid(inizio, pos_ - inizio)
                         + u']';
    // For "x:=2+3;x*2" the line "@@x=[2+3]" is added and the token is the name @@x. Evaluating
    // that name stores x=5, the ";" goes on to x, and the result is 10.
    variabili_.append(riga);
    pendentiAggiunte_.append(riga);
    token_ = Nome;
    testoToken_ = QStringLiteral("@@") + nome;
}

void TCalcul::leggiSimbolo(QChar c) {
    const QChar dopo = pos_ + 1 < testo_.size() ? testo_[pos_ + 1] : QChar();
    ++pos_;
    switch (c.unicode()) {
    case u'(': token_ = Aperta; break;
    case u')': token_ = Chiusa; break;
    case u'+': token_ = Piu; break;
    case u'-': token_ = Meno; break;
    case u'*': token_ = Per; break;
    case u'/': token_ = Diviso; break;
    case u'^': token_ = Potenza; break;
    case u',': token_ = Virgola; break;
    case u';': token_ = PuntoVirgola; break;
    case u'=': token_ = Uguale; break;
    case u'|':
        // "|" and "||" are the same operator, joining texts.
        token_ = Unione;
        if (dopo == u'|') ++pos_;
        break;
    case u'<':
        token_ = dopo == u'=' ? MinoreUguale : dopo == u'>' ? Diverso : Minore;
        if (token_ != Minore) ++pos_;
        break;
    case u'>':
        token_ = dopo == u'=' ? MaggioreUguale : Maggiore;
        if (token_ != Maggiore) ++pos_;
        break;
    default:   // any other character ends the formula
        // No error is recorded, so the rest is dropped silently: "1+2#9" gives 3.
        pos_ = testo_.size();
        token_ = Fine;
    }
}

// --- Parser ---

int TCalcul::nuovoNodo(int codice, const QString& testo, int sinistro, int destro) {
    // Nodes refer to each other by index, because push_back may move the vector and pointers would
    // not survive. A negative index is a failed or absent operand, which valuta reports.
    nodi_.push_back({codice, testo, sinistro, destro});
    return int(nodi_.size()) - 1;
}

bool TCalcul::troppoProfondo() {
    if (profondita_ <= kCalculProfonditaMassima) return false;
    interrompi();
    // With the text used up, the callers on the stack see Fine and return one after the other.
    pos_ = testo_.size();
    token_ = Fine;
    return true;
}

// Builds sums from the left, so 10-3-2 is (10-3)-2 = 5. It ends at ")" or at the end of the text.
int TCalcul::espressione() {
    int sinistro = termine();
    for (;;) {
        switch (token_) {
        case Piu:
        case Meno: {
            const int operatore = token_;
            leggiToken();
            sinistro = nuovoNodo(operatore, QString(), sinistro, termine());
            break;
        }
        case Chiusa:
            // The ")" is consumed here, so fattore, which counted the "(", must not look for it
            // again.
            --profonditaParentesi_;
            leggiToken();
            return sinistro;
        case Fine:
            return sinistro;
        default:
            // An operand without an operator before it, as in "2 3", arrives here.
            SetError(QStringLiteral("Invalid expression"));
            return sinistro;
        }
    }
}

int TCalcul::termine() {
    // The sign covers the whole term, so "- 2*3" is -(2*3). A leading plus is just skipped.
    const bool negativo = token_ == Meno;
    if (token_ == Meno || token_ == Piu) leggiToken();
    int sinistro = fattore();
    while (operatoreTermine(token_)) {
        const int operatore = token_;
        leggiToken();
        sinistro = nuovoNodo(operatore, QString(), sinistro, fattore());
    }
    return negativo ? nuovoNodo(Negazione, QString(), sinistro) : sinistro;
}

int TCalcul::fattore() {
    // Parentheses and calls come back here through espressione, so this counter limits how deeply
    // the parser nests.
    CalculLivello livello(profondita_);
    if (troppoProfondo()) return -1;
    int nodo = -1;
    if (token_ == Aperta) {
        ++profonditaParentesi_;
        leggiToken();
        nodo = espressione();
    } else if (token_ == Numero || token_ == Stringa || token_ == Nome) {
        nodo = nuovoNodo(token_, testoToken_);
        leggiToken();
    } else if (eFunzione(token_)) {
        const int codice = token_;
        const QString nome = testoToken_;
        leggiToken();
        if (token_ != Aperta) {
            SetError(QString());
            return -1;
        }
        ++profonditaParentesi_;
        leggiToken();
        // The arguments form one expression in which the comma is an operator; they are separated
        // during evaluation. An empty pair of parentheses has no operand and fails.
        nodo = nuovoNodo(codice, nome, espressione());
    } else {
        SetError(QStringLiteral("? operand "));
        return -1;
    }
    return potenza(nodo);
}

// Each "^" takes one number, string or name, optionally in one pair of
// parentheses; a^b^c is (a^b)^c.
int TCalcul::potenza(int base) {
    while (token_ == Potenza) {
        leggiToken();
        const bool parentesi = token_ == Aperta;
        if (parentesi) leggiToken();
        if (token_ != Numero && token_ != Stringa && token_ != Nome) {
            SetError(QStringLiteral("Invalid values"));
            return base;
        }
        // The left side is the tree built so far, the right side a single leaf: 2^3^2 is (2^3)^2 =
        // 64. An exponent such as -1 needs parentheses, since "2^-1" finds a minus where a value
        // must stand.
        base = nuovoNodo(Potenza, QString(), base, nuovoNodo(token_, testoToken_));
        leggiToken();
        if (parentesi) {
            if (token_ != Chiusa) {
                SetError(QString());
                return base;
            }
            leggiToken();
        }
    }
    return base;
}

// --- Evaluation ---

double TCalcul::numero(const QString& testo) {
    const auto v = calcul::leggiNumero(testo);
    if (!v) SetError(QStringLiteral("Error, convert to numeric value:") + testo);
    // After an error 0 stands in so that evaluation can go on; the recorded error keeps the result
    // from being returned.
    return v.value_or(0);
}

qint64 TCalcul::intero(const QString& testo) {
    const auto v = calcul::parteIntera(numero(testo));
    if (!v) interrompi();
    return v.value_or(0);
}

TCalcul::Valore TCalcul::valoreNumero(double v) {
    // Overflow and undefined results, such as 10^400, stop the run instead of being written as
    // text.
    if (!std::isfinite(v)) {
        interrompi();
        return {};
    }
    return {calcul::scriviNumero(v), 1};
}

// Only interrotto_ stops the walk; a plain error does not. The depth is counted here as well,
// because a long chain such as 1+1+1 is a tree that grows one level per operator, although the
// parser built it in a loop.
TCalcul::Valore TCalcul::valuta(int n) {
    if (interrotto_) return {};
    if (n < 0) {
        SetError(QString());
        return {};
    }
    CalculLivello livello(profondita_);
    if (profondita_ > kCalculProfonditaMassima) {
        interrompi();
        return {};
    }
    const Nodo nodo = nodi_[size_t(n)];
    switch (nodo.codice) {
    case Numero:
        return {nodo.testo, 1};
    case Stringa:
        if (nodo.sinistro >= 0) break;   // a string standing as an operator
        return {nodo.testo, 2};
    case Nome:
        // A name in the place of an operator was stored with empty text, so valutaNome rejects it.
        return valutaNome(nodo.testo);
    default:
        if (eFunzione(nodo.codice)) return valutaFunzione(nodo);
        return valutaOperatore(nodo);
    }
    SetError(QStringLiteral("Internal error oper code ") + QString::number(nodo.codice));
    return {};
}

TCalcul::Valore TCalcul::valutaOperatore(const Nodo& nodo) {
    switch (nodo.codice) {
    case Piu: case Meno: case Per: case Diviso: case Potenza: case Negazione:
        return valutaAritmetica(nodo);
    case Div: case Mod:
        return valutaIntera(nodo);
    case And: case Or:
        return valutaLogica(nodo);
    case Minore: case MinoreUguale: case Maggiore: case MaggioreUguale:
        return valutaConfronto(nodo);
    case Like: case Wildcard:
        return valutaMaschera(nodo);
    case Unione: {
        // The right side is evaluated first, but the texts are joined in the order written.
        const Valore destro = valuta(nodo.destro);
        return {valuta(nodo.sinistro).testo + destro.testo, 2};
    }
    case Uguale: case Diverso: {
        const Valore sinistro = valuta(nodo.sinistro);
        // Equality compares texts, not numbers, and minds case: 1=1.0 gives 0, while 1<=1.0 gives
        // 1 because valutaConfronto converts both sides.
        const bool uguali = sinistro.testo == valuta(nodo.destro).testo;
        return {uguali == (nodo.codice == Uguale) ? QStringLiteral("1") : QStringLiteral("0"), 1};
    }
    case Virgola: {
        // The argument goes to the innermost call being evaluated.
        const Valore destro = valuta(nodo.destro);
        (chiamate_.empty() ? argomentiLiberi_ : chiamate_.back().argomenti).append(destro.testo);
        // f(a,b,c) is the tree ((a,b),c), so c is appended first, then b, and a comes back as the
        // value. The list thus holds the arguments after the first in reverse order.
        return {valuta(nodo.sinistro).testo, 1};
    }
    case PuntoVirgola:
        // Evaluated for its effect, usually an assignment; its value is dropped.
        valuta(nodo.sinistro);
        return {valuta(nodo.destro).testo, 1};
    default:
        SetError(QStringLiteral("Internal error oper code ") + QString::number(nodo.codice));
        return {};
    }
}

TCalcul::Valore TCalcul::valutaAritmetica(const Nodo& nodo) {
    if (nodo.codice == Negazione) return valoreNumero(-numero(valuta(nodo.sinistro).testo));
    if (nodo.codice == Diviso) {
        // The divisor goes first, because a divisor of practically zero gives 0 without evaluating
        // the dividend: 5/0 is 0, not an error.
        const double divisore = numero(valuta(nodo.destro).testo);
        if (std::fabs(divisore) < 0.00000001) return {QStringLiteral("0"), 1};
        return valoreNumero(numero(valuta(nodo.sinistro).testo) / divisore);
    }
    const double a = numero(valuta(nodo.sinistro).testo);
    const double b = numero(valuta(nodo.destro).testo);
    switch (nodo.codice) {
    case Piu: return valoreNumero(a + b);
    case Meno: return valoreNumero(a - b);
    case Per: return valoreNumero(a * b);
    default: return valoreNumero(std::pow(a, b));
    }
}

TCalcul::Valore TCalcul::valutaIntera(const Nodo& nodo) {
    if (nodo.codice == Div) {
        const qint64 divisore = intero(valuta(nodo.destro).testo);
        // As with "/", a zero divisor gives 0 here; for mod, below, it stops the run.
        if (divisore == 0) return {QStringLiteral("0"), 1};
        const qint64 dividendo = intero(valuta(nodo.sinistro).testo);
        return {QString::number(divisore == -1 ? -dividendo : dividendo / divisore), 1};
    }
    const qint64 dividendo = intero(valuta(nodo.sinistro).testo);
    const qint64 divisore = intero(valuta(nodo.destro).testo);
    // A failed conversion also yields 0, so it is told apart before the divisor is tested.
    if (interrotto_) return {};
    if (divisore == 0) {
        interrompi();
        return {};
    }
    // The remainder by -1 is always 0, and computing it for the lowest qint64 would be undefined.
    // Otherwise the sign follows the dividend: -7 mod 3 is -1.
    return {QString::number(divisore == -1 ? 0 : dividendo % divisore), 1};
}

TCalcul::Valore TCalcul::valutaLogica(const Nodo& nodo) {
    // True means 1 or more, so 0.5 and -1 are false. The right side is evaluated only if the left
    // does not settle the result; an error or assignment there may thus never happen.
    const bool sinistro = numero(valuta(nodo.sinistro).testo) >= 1;
    bool vero = false;
    if (nodo.codice == And) vero = sinistro && numero(valuta(nodo.destro).testo) >= 1;
    else vero = sinistro || numero(valuta(nodo.destro).testo) >= 1;
    return {vero ? QStringLiteral("1") : QStringLiteral("0"), 1};
}

// Numbers compare as numbers; when a side is no number the two texts are
// compared as the locale orders them. An error inside a side stays recorded,
// and so does one recorded before the comparison.
TCalcul::Valore TCalcul::valutaConfronto(const Nodo& nodo) {
    const Valore sinistro = valuta(nodo.sinistro);
    const Valore destro = valuta(nodo.destro);
    // leggiNumero is called directly, since numero would record an error for each text that is not
    // a number. The types are ignored: "10">"9" compares 10 with 9 even in quotes.
    const auto a = calcul::leggiNumero(sinistro.testo);
    const auto b = calcul::leggiNumero(destro.testo);
    const int ordine = a && b ? (*a < *b ? -1 : *a > *b ? 1 : 0)
                              : QString::localeAwareCompare(sinistro.testo, destro.testo);
    bool vero = false;
    switch (nodo.codice) {
    case Minore: vero = ordine < 0; break;
    case MinoreUguale: vero = ordine <= 0; break;
    case Maggiore: vero = ordine > 0; break;
    default: vero = ordine >= 0; break;
    }
    return {vero ? QStringLiteral("1") : QStringLiteral("0"), 1};
}

TCalcul::Valore TCalcul::valutaMaschera(const Nodo& nodo) {
    const QString testo = valuta(nodo.sinistro).testo;
    QString maschera = valuta(nodo.destro).testo;
    // "a%" becomes "a*" and "a_" becomes "a?". A "*" or "?" already in a like pattern therefore
    // acts as a wildcard too.
    if (nodo.codice == Like) maschera.replace(u'%', u'*').replace(u'_', u'?');
    const auto corrisponde = calcul::corrispondeMaschera(testo, maschera);
    if (!corrisponde) {
        interrompi();
        return {};
    }
    return {*corrisponde ? QStringLiteral("1") : QStringLiteral("0"), 1};
}

TCalcul::Valore TCalcul::valutaNome(const QString& nome) {
    const bool assegnazione = nome.startsWith(QStringLiteral("@@"));
    const QChar primo = nome.isEmpty() ? QChar() : nome[0];
    // The range from A to z also contains a few signs between the two alphabets, the underscore
    // among them, which is why names may start with it.
    if (!assegnazione && !((primo >= u'A' && primo <= u'z') || primo == u'\'')) {
        SetError(QStringLiteral("Unknown variable:") + nome + QStringLiteral(", invalid character in name"));
        return {};
    }
    const int i = indiceVariabile(nome);
    if (i < 0) {
        SetError(QStringLiteral("Unknown variable:") + nome);
        return {};
    }
    if (assegnazione) return eseguiAssegnazione(i, nome.mid(2));
    const QString valore = variabili_[i].mid(variabili_[i].indexOf(u'=') + 1);
    // The opening quote alone makes the value a string. Any other value is typed as a number
    // without a check; numero reports it if it is used as one.
    if (valore.startsWith(u'"')) return {calculSenzaVirgolette(valore), 2};
    return {valore, 1};
}

// The pending line "@@nome=[expression]": the expression is computed on a copy
// of the variables and its result replaces the line as "nome=result".
TCalcul::Valore TCalcul::eseguiAssegnazione(int riga, const QString& nome) {
    const QString espressione = variabili_[riga].mid(variabili_[riga].indexOf(u'=') + 1);
    QString risultato;
    const Valore v = calcolaInterno(espressione, &risultato);
    variabili_.removeAt(riga);
    // The removal shifts the lines, so `riga` is no longer valid and the name is searched again. A
    // string result is stored with its quotes and keeps its type; a failed expression stores an
    // empty value.
    impostaVariabile(nome, risultato);
    return v;
}

// `espressione` with the brackets around it removed, computed by an evaluator
// of its own on a copy of the variables; an error inside gives empty text and
// is not an error here.
TCalcul::Valore TCalcul::calcolaInterno(const QString& espressione, QString* risultatoMemorizzato) {
    QString e = espressione.trimmed();
    if (e.startsWith(u'[')) e.remove(0, 1);
    if (e.endsWith(u']')) e.chop(1);
    TCalcul interno;
    interno.variabili_ = variabili_;
    // The depth is handed on, so formulas that evaluate each other share one limit and do not
    // start from 0 each time. Beyond it nothing is computed and the text stays empty.
    interno.profondita_ = profondita_ + 1;
    interno.Formula = e.trimmed();
    QString risultato;
    if (interno.profondita_ <= kCalculProfonditaMassima) interno.Calculate(risultato);
    // The caller's copy keeps the quotes for storing, while the returned value has them removed,
    // as the text of a Valore does elsewhere.
    if (risultatoMemorizzato) *risultatoMemorizzato = risultato;
    const int tipo = interno.TipoRisultato();
    return {tipo == 2 && risultato.startsWith(u'"') ? calculSenzaVirgolette(risultato) : risultato, tipo};
}
