/*
 * Compiles report expressions into trees of Nodo and evaluates them, alone or embedded in a text
 * between square brackets. The text is split into tokens, a recursive descent parser builds the
 * tree, risolvi replaces names with indexes obtained from a Risolutore, and valuta walks the tree
 * taking values from a Contesto. The order matters: fields, variables and aggregates are read by
 * index, so risolvi comes before valuta. Aggregates are not computed during the walk: accumula and
 * risultato do that value by value, and the tree asks the Contesto for the outcome. Errors of
 * syntax and of type are raised as EKvaError.
 */
#include "core/report/EspressioniReport.h"
#include "core/grid/Formati.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include <QDate>
#include <QTime>
#include <optional>

namespace espressionireport {

namespace {

// Single quotes make a Stringa, double quotes a NomeTraVirgolette: a name that is never taken for
// a keyword or a function.
enum class TipoToken { Fine, Numero, Stringa, Nome, NomeTraVirgolette, Simbolo };

// The text comes without its enclosing quotes. The position counts from 0; messages to the user
// add 1.
struct Token {
    TipoToken tipo = TipoToken::Fine;
    QString testo;
    qsizetype posizione = 0;
};

[[noreturn]] void errore(const QString& perche) { throw EKvaError(perche); }

// The list always ends with a Fine token, so the parser can look at the current token without
// checking bounds.
std::vector<Token> tokenizza(const QString& s) {
    std::vector<Token> t;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token k;
        k.posizione = i;
        // A dot starts a number only when a digit follows, as in .5; otherwise it is the symbol
        // between dataset and field. Digits and dots are taken greedily, so 1.2.3 is a single
        // token, left to the conversion in primario to judge.
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            const qsizetype inizio = i;
            while (i < n && (s[i].isDigit() || s[i] == u'.')) ++i;
            k.tipo = TipoToken::Numero;
            k.testo = s.mid(inizio, i - inizio);
        } else if (c == u'\'' || c == u'"') {
            k.tipo = c == u'\'' ? TipoToken::Stringa : TipoToken::NomeTraVirgolette;
            ++i;
            for (;;) {
                if (i >= n) errore(QStringLiteral("virgolette non chiuse"));
                if (s[i] == c) {
                    // A doubled quote stands for one quote inside the text: 'l''ora' gives l'ora.
                    if (i + 1 < n && s[i + 1] == c) {
                        k.testo += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                k.testo += s[i++];
            }
        } else if (c.isLetter() || c == u'_') {
            const qsizetype inizio = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_')) ++i;
            k.tipo = TipoToken::Nome;
            k.testo = s.mid(inizio, i - inizio);
        } else {
            static const QString doppi[] = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
            k.tipo = TipoToken::Simbolo;
            // Pairs are tried before single characters, or <= would be split into < and =. At the
            // end of the text mid returns one character, which matches no pair.
            for (const QString& d : doppi)
                if (s.mid(i, 2) == d) k.testo = d;
            if (k.testo.isEmpty()) {
                if (!QStringLiteral("+-*/(),.=<>[]").contains(c))
                    errore(QStringLiteral("carattere \"%1\" inatteso").arg(c));
                k.testo = c;
            }
            i += k.testo.size();
        }
        t.push_back(k);
    }
    t.push_back(Token{TipoToken::Fine, {}, n});
    return t;
}

std::shared_ptr<Nodo> nodo(TipoNodo tipo) {
    auto n = std::make_shared<Nodo>();
    n->tipo = tipo;
    return n;
}

// One method per level of precedence, from the loosest (oppure) to the tightest (primario), each
// calling the next for its operands. In 1 + 2 * 3 additivo reads 1, then gets 2 * 3 from
// moltiplicativo as a single node, so the sum ends up at the root. Each method leaves pos_ on the
// first token it did not use.
class Parser {
public:
    explicit Parser(const QString& testo) : token_(tokenizza(testo)) {}

    std::shared_ptr<Nodo> tutto() {
        if (corrente().tipo == TipoToken::Fine) errore(QStringLiteral("espressione vuota"));
        auto n = oppure();
        // What the grammar left over is an error: in "1 2" the tree is complete after 1, and 2 is
        // reported at position 3.
        if (corrente().tipo != TipoToken::Fine) inatteso();
        return n;
    }

private:
    const Token& corrente() const { return token_[pos_]; }
    bool simbolo(const char* s) const {
        return corrente().tipo == TipoToken::Simbolo && corrente().testo == QLatin1String(s);
    }
    // Keywords are recognised in any case, but only as plain names: "or" in double quotes stays a
    // name.
    bool parola(const char* s) const {
        return corrente().tipo == TipoToken::Nome && corrente().testo.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void inatteso() const {
        if (corrente().tipo == TipoToken::Fine) errore(QStringLiteral("espressione incompleta"));
        errore(QStringLiteral("\"%1\" inatteso alla posizione %2").arg(corrente().testo).arg(corrente().posizione + 1));
    }
    // Unlike simbolo, which only looks, this also moves past the symbol.
    void atteso(const char* s) {
        if (!simbolo(s)) {
            if (corrente().tipo == TipoToken::Fine) errore(QStringLiteral("manca \"%1\"").arg(QLatin1String(s)));
            inatteso();
        }
        ++pos_;
    }
    std::shared_ptr<Nodo> binario(const QString& op, std::shared_ptr<Nodo> a, std::shared_ptr<Nodo> b) {
        auto n = nodo(TipoNodo::Binario);
        n->operatore = op;
        n->figli = {std::move(a), std::move(b)};
        return n;
    }

    std::shared_ptr<Nodo> oppure() {
        auto a = e();
        while (parola("OR")) {
            ++pos_;
            a = binario(QStringLiteral("OR"), a, e());
        }
        return a;
    }
    std::shared_ptr<Nodo> e() {
        auto a = non();
        while (parola("AND")) {
            ++pos_;
            a = binario(QStringLiteral("AND"), a, non());
        }
        return a;
    }
    std::shared_ptr<Nodo> non() {
        // NOT sits above the comparisons, so NOT a = b negates the whole comparison, not just a.
        // The recursion allows NOT NOT a.
        if (parola("NOT")) {
            ++pos_;
            auto n = nodo(TipoNodo::Unario);
            n->operatore = QStringLiteral("NOT");
            n->figli = {non()};
            return n;
        }
        return confronto();
    }
    // Takes one comparison at most: in a < b < c the second < is left to the caller, which refuses
    // it. Chains need parentheses.
    std::shared_ptr<Nodo> confronto() {
        auto a = additivo();
        for (const char* op : {"=", "<>", "<", ">", "<=", ">="})
            if (simbolo(op)) {
                ++pos_;
                return binario(QLatin1String(op), a, additivo());
            }
        return a;
    }
    std::shared_ptr<Nodo> additivo() {
        auto a = moltiplicativo();
        // The loop makes equal operators group from the left: 10 - 4 - 3 becomes (10 - 4) - 3,
        // which is 3. The same holds for moltiplicativo, oppure and e.
        while (simbolo("+") || simbolo("-")) {
            const QString op = token_[pos_++].testo;
            a = binario(op, a, moltiplicativo());
        }
        return a;
    }
    std::shared_ptr<Nodo> moltiplicativo() {
        auto a = unario();
        while (simbolo("*") || simbolo("/")) {
            const QString op = token_[pos_++].testo;
            a = binario(op, a, unario());
        }
        return a;
    }
    std::shared_ptr<Nodo> unario() {
        if (simbolo("-") || simbolo("+")) {
            const QString op = token_[pos_++].testo;
            auto figlio = unario();
            // A plus sign leaves no node, so it checks nothing about its operand; a minus sign
            // makes valuta demand a number.
            if (op == u"+") return figlio;
            auto n = nodo(TipoNodo::Unario);
            n->operatore = op;
            n->figli = {figlio};
            return n;
        }
        return primario();
    }
    std::shared_ptr<Nodo> primario() {
        const Token t = corrente();
        // Square brackets group as parentheses do, but each must be closed by its own kind.
        if (simbolo("(") || simbolo("[")) {
            const bool quadra = simbolo("[");
            ++pos_;
            auto n = oppure();
            atteso(quadra ? "]" : ")");
            return n;
        }
        switch (t.tipo) {
        case TipoToken::Numero: {
            ++pos_;
            Decimal d;
            if (!Decimal::tryParse(t.testo, d)) errore(QStringLiteral("numero \"%1\" non valido").arg(t.testo));
            auto n = nodo(TipoNodo::Costante);
            n->valore = QVariant::fromValue(d);
            return n;
        }
        case TipoToken::Stringa: {
            ++pos_;
            auto n = nodo(TipoNodo::Costante);
            n->valore = t.testo;
            return n;
        }
        case TipoToken::Nome:
        case TipoToken::NomeTraVirgolette:
            ++pos_;
            return dopoNome(t);
        default:
            inatteso();
        }
    }
    // The name t has already been consumed; what follows it decides. A dot makes it a dataset,
    // whatever the name, so Date.Giorno is a field; an opening parenthesis makes it a function;
    // then come the reserved words, and whatever is left is a variable.
    std::shared_ptr<Nodo> dopoNome(const Token& t) {
        if (simbolo(".")) {
            ++pos_;
            if (corrente().tipo != TipoToken::Nome && corrente().tipo != TipoToken::NomeTraVirgolette) inatteso();
            auto n = nodo(TipoNodo::Campo);
            n->nome = t.testo;
            n->campo = token_[pos_++].testo;
            return n;
        }
        if (t.tipo == TipoToken::Nome && simbolo("(")) return funzione(t.testo);
        const QString u = t.testo.toUpper();
        // Double quotes are the way to reach a variable called like a reserved word: "Date" is a
        // variable, Date is today's date.
        if (t.tipo == TipoToken::Nome) {
            if (u == u"PAGE" || u == u"PAGE#") return nodo(TipoNodo::Pagina);
            if (u == u"TOTALPAGES" || u == u"TOTALPAGES#") return nodo(TipoNodo::TotalePagine);
            if (u == u"DATE") return nodo(TipoNodo::Data);
            if (u == u"TIME") return nodo(TipoNodo::Ora);
            if (u == u"LINE" || u == u"LINE#") return nodo(TipoNodo::Linea);
            if (u == u"TRUE" || u == u"FALSE") {
                auto n = nodo(TipoNodo::Costante);
                n->valore = u == u"TRUE";
                return n;
            }
        }
        auto n = nodo(TipoNodo::Variabile);
        n->nome = t.testo;
        return n;
    }
    // Expects the name in capitals, as funzione passes it; an empty result means it is no
    // aggregate.
    static std::optional<Aggregazione> aggregazione(const QString& nome) {
        if (nome == u"SUM") return Aggregazione::Somma;
        if (nome == u"COUNT") return Aggregazione::Conteggio;
        if (nome == u"MIN") return Aggregazione::Minimo;
        if (nome == u"MAX") return Aggregazione::Massimo;
        if (nome == u"AVG") return Aggregazione::Media;
        return std::nullopt;
    }

    // Entered with pos_ on the opening parenthesis. Arguments are full expressions, parsed before
    // the name is checked, so a syntax error inside them is reported ahead of an unknown function.
    std::shared_ptr<Nodo> funzione(const QString& nome) {
        const QString u = nome.toUpper();
        ++pos_;   // "("
        std::vector<std::shared_ptr<Nodo>> argomenti;
        if (!simbolo(")")) {
            argomenti.push_back(oppure());
            while (simbolo(",")) {
                ++pos_;
                argomenti.push_back(oppure());
            }
        }
        atteso(")");
        std::shared_ptr<Nodo> n;
        size_t attesi = 0;
        if (const auto a = aggregazione(u)) {
            n = nodo(TipoNodo::Aggregato);
            n->aggregazione = *a;
            n->operatore = u;
            attesi = 1;
        } else if (u == u"IIF") {
            n = nodo(TipoNodo::Se);
            attesi = 3;
        } else {
            errore(QStringLiteral("funzione \"%1\" sconosciuta").arg(nome));
        }
        // This check lets risolvi and valuta index the children directly: one for an aggregate,
        // COUNT included, and three for IIF.
        if (argomenti.size() != attesi)
            errore(QStringLiteral("%1 vuole %2 argomenti").arg(u).arg(attesi));
        n->figli = std::move(argomenti);
        return n;
    }

    std::vector<Token> token_;
    size_t pos_ = 0;
};

bool numero(const QVariant& v, Decimal& d) { return formati::comeDecimal(v, d); }

bool testuale(const QVariant& v) {
    const int t = v.metaType().id();
    return t == QMetaType::QString || t == QMetaType::QChar || t == QMetaType::QByteArray;
}

QVariant aritmetica(const QString& op, const QVariant& a, const QVariant& b) {
    // Text on either side turns + into concatenation. It is tested before null, so a null next to
    // a text counts as empty: 'A' + null gives A, while 1 + null gives null.
    if (op == u"+" && (testuale(a) || testuale(b))) return formattaValore(a, {}) + formattaValore(b, {});
    if (a.isNull() || b.isNull()) return {};
    Decimal x, y;
    if (!numero(a, x) || !numero(b, y))
        throw EKvaError(QStringLiteral("operazione \"%1\" tra valori non numerici").arg(op));
    if (op == u"+") return QVariant::fromValue(x + y);
    if (op == u"-") return QVariant::fromValue(x - y);
    if (op == u"*") return QVariant::fromValue(x * y);
    // Reached only with two numbers: null divided by zero has already returned null above.
    if (y.isZero()) throw EKvaError(QStringLiteral("divisione per zero"));
    return QVariant::fromValue(x.divide(y, 10).normalized());
}

QVariant confronta(const QString& op, const QVariant& a, const QVariant& b) {
    const int c = formati::confronta(a, b);
    if (op == u"=") return c == 0;
    if (op == u"<>") return c != 0;
    if (op == u"<") return c < 0;
    if (op == u">") return c > 0;
    if (op == u"<=") return c <= 0;
    // Only >= is left at this point, since valuta handles AND, OR and the arithmetic operators
    // before calling here.
    return c >= 0;
}

// A mask for dates has no digit placeholder of the number masks.
bool mascheraData(const QString& formato) {
    return !formato.contains(u'0') && !formato.contains(u'#');
}

}  // namespace

std::shared_ptr<Nodo> compila(const QString& espressione) { return Parser(espressione).tutto(); }

// Writes the indexes into the tree itself. Children go first, so the argument handed to
// r.aggregato already has its own names resolved.
void risolvi(Nodo& n, Risolutore& r) {
    for (auto& f : n.figli) risolvi(*f, r);
    switch (n.tipo) {
    case TipoNodo::Campo:
        n.indice = r.dataset(n.nome);
        n.colonna = r.colonna(n.indice, n.nome, n.campo);
        break;
    case TipoNodo::Variabile: n.indice = r.variabile(n.nome); break;
    case TipoNodo::Aggregato: n.indice = r.aggregato(n.aggregazione, n.figli[0]); break;
    default: break;
    }
}

QVariant valuta(const Nodo& n, const Contesto& c) {
    switch (n.tipo) {
    case TipoNodo::Costante: return n.valore;
    case TipoNodo::Campo: return c.campo(n.indice, n.colonna);
    case TipoNodo::Variabile: return c.variabile(n.indice);
    case TipoNodo::Pagina: return c.pagina();
    case TipoNodo::TotalePagine: return c.totalePagine();
    // Date and time are read from the clock at each evaluation, so two evaluations of the same
    // tree may differ.
    case TipoNodo::Data: return QDate::currentDate();
    case TipoNodo::Ora: return QTime::currentTime();
    case TipoNodo::Linea: return c.linea();
    case TipoNodo::Aggregato: return c.aggregato(n.indice);
    // Only the chosen branch is evaluated: IIF(n = 0, 0, 10 / n) does not divide when n is 0. A
    // null condition chooses the third argument.
    case TipoNodo::Se: return valuta(*n.figli[vero(valuta(*n.figli[0], c)) ? 1 : 2], c);
    case TipoNodo::Unario: {
        const QVariant v = valuta(*n.figli[0], c);
        // Tested before null, because null counts as false: NOT null is true, whereas minus null
        // stays null.
        if (n.operatore == u"NOT") return !vero(v);
        if (v.isNull()) return {};
        Decimal d;
        if (!numero(v, d)) throw EKvaError(QStringLiteral("segno meno davanti a un valore non numerico"));
        return QVariant::fromValue(-d);
    }
    case TipoNodo::Binario: {
        // AND and OR give a boolean even with null operands, and the right side is evaluated only
        // when the left one does not settle the result.
        if (n.operatore == u"AND") return vero(valuta(*n.figli[0], c)) && vero(valuta(*n.figli[1], c));
        if (n.operatore == u"OR") return vero(valuta(*n.figli[0], c)) || vero(valuta(*n.figli[1], c));
        const QVariant a = valuta(*n.figli[0], c), b = valuta(*n.figli[1], c);
        // A substring test: the arithmetic operators are single characters of this string, and no
        // comparison operator occurs in it.
        if (QStringLiteral("+-*/").contains(n.operatore)) return aritmetica(n.operatore, a, b);
        return confronta(n.operatore, a, b);
    }
    }
    return {};
}

bool usaTotalePagine(const Nodo& n) {
    if (n.tipo == TipoNodo::TotalePagine) return true;
    for (const auto& f : n.figli)
        if (usaTotalePagine(*f)) return true;
    return false;
}

bool usaPagina(const Nodo& n) {
    // The total counts as a page reference too, so this is true whenever usaTotalePagine is.
    if (n.tipo == TipoNodo::Pagina || n.tipo == TipoNodo::TotalePagine) return true;
    for (const auto& f : n.figli)
        if (usaPagina(*f)) return true;
    return false;
}

// Appends without clearing the list or removing duplicates: a dataset read by two fields appears
// twice. Fields inside aggregates are included, and those with a negative index are left out.
void datasetUsati(const Nodo& n, std::vector<int>& indici) {
    if (n.tipo == TipoNodo::Campo && n.indice >= 0) indici.push_back(n.indice);
    for (const auto& f : n.figli) datasetUsati(*f, indici);
}

// The number test comes before the text test, so a text that numero accepts is judged by its
// value. Anything else is true when its formatted text is not empty.
bool vero(const QVariant& v) {
    if (v.isNull()) return false;
    if (v.metaType().id() == QMetaType::Bool) return v.toBool();
    Decimal d;
    if (numero(v, d)) return !d.isZero();
    return !formattaValore(v, {}).isEmpty();
}

void accumula(Aggregazione funzione, Accumulo& a, const QVariant& v) {
    // Nulls are skipped before the count grows, so COUNT ignores them and AVG is not lowered by
    // them: 10, null, 20 gives a sum of 30 over 2 values, hence 15.
    if (v.isNull()) return;
    ++a.conteggio;
    switch (funzione) {
    case Aggregazione::Conteggio: return;
    case Aggregazione::Somma:
    case Aggregazione::Media: {
        Decimal x, y;
        if (!numero(v, y))
            throw EKvaError(QStringLiteral("%1 di un valore non numerico")
                                .arg(funzione == Aggregazione::Somma ? QStringLiteral("SUM") : QStringLiteral("AVG")));
        // The first value starts the sum rather than being added to a zero, so a sum without
        // values stays null.
        a.valore = a.valore.isNull() || !numero(a.valore, x) ? QVariant::fromValue(y) : QVariant::fromValue(x + y);
        return;
    }
    case Aggregazione::Minimo:
    case Aggregazione::Massimo: {
        if (a.valore.isNull()) {
            a.valore = v;
            return;
        }
        const int c = formati::confronta(v, a.valore);
        // The comparison is strict: among equal values the first one met is kept.
        if (funzione == Aggregazione::Minimo ? c < 0 : c > 0) a.valore = v;
        return;
    }
    }
}

// Without any value the result is null, except for COUNT, which returns its counter. For AVG a
// value that is not null implies at least one counted row, so the divisor is not zero.
QVariant risultato(Aggregazione funzione, const Accumulo& a) {
    if (funzione == Aggregazione::Conteggio) return a.conteggio;
    if (funzione != Aggregazione::Media || a.valore.isNull()) return a.valore;
    Decimal somma;
    numero(a.valore, somma);
    return QVariant::fromValue(somma.divide(Decimal(static_cast<long long>(a.conteggio)), 10).normalized());
}

// Cuts the text into segments, each a literal followed by an optional expression: "Pag. [PAGE] di
// [TOTALPAGES]" becomes "Pag. " with PAGE and " di " with TOTALPAGES. Syntax errors in an
// expression come out of the constructor.
TestoCompilato::TestoCompilato(const QString& testo) {
    QString letterale;
    qsizetype i = 0;
    const qsizetype n = testo.size();
    while (i < n) {
        const QChar c = testo[i];
        if (c != u'[') {
            letterale += c;
            ++i;
            continue;
        }
        // A doubled opening bracket is a literal one, and a closing bracket outside an expression
        // is ordinary text: "[[PAGE]" prints [PAGE].
        if (i + 1 < n && testo[i + 1] == u'[') {
            letterale += u'[';
            i += 2;
            continue;
        }
        // The matching bracket: nested brackets count, quoted text does not.
        int livello = 0;
        QChar virgolette;
        // The scan starts on the opening bracket itself, which brings livello to 1; the match is
        // where it returns to 0. In [IIF(a = ']', 1, 2)] the quoted bracket is passed over.
        qsizetype j = i;
        for (; j < n; ++j) {
            const QChar d = testo[j];
            if (!virgolette.isNull()) {
                if (d == virgolette) virgolette = QChar();
            } else if (d == u'\'' || d == u'"') {
                virgolette = d;
            } else if (d == u'[') {
                ++livello;
            } else if (d == u']' && --livello == 0) {
                break;
            }
        }
        if (j >= n) {   // no closing bracket: plain text
            letterale += testo.mid(i);
            break;
        }
        // The brackets themselves are left out: for "[PAGE]" i is 0 and j is 5, so four characters
        // from position 1 are compiled. An empty pair makes compila raise its error for an empty
        // expression.
        segmenti_.push_back(Segmento{letterale, compila(testo.mid(i + 1, j - i - 1))});
        letterale.clear();
        ++espressioni_;
        i = j + 1;
    }
    // An empty text still gets one segment, while a text ending in an expression gets no empty
    // tail: valore relies on this to recognise a lone expression.
    if (!letterale.isEmpty() || segmenti_.empty()) segmenti_.push_back(Segmento{letterale, nullptr});
}

bool TestoCompilato::usaTotalePagine() const {
    for (const Segmento& s : segmenti_)
        if (s.espressione && espressionireport::usaTotalePagine(*s.espressione)) return true;
    return false;
}

bool TestoCompilato::usaPagina() const {
    for (const Segmento& s : segmenti_)
        if (s.espressione && espressionireport::usaPagina(*s.espressione)) return true;
    return false;
}

void TestoCompilato::risolvi(Risolutore& r) {
    for (Segmento& s : segmenti_)
        if (s.espressione) espressionireport::risolvi(*s.espressione, r);
}

// The format applies to the value of each expression, never to the literals. Needs risolvi first
// if the text names fields, variables or aggregates.
QString TestoCompilato::valuta(const Contesto& c, const QString& formato) const {
    if (segmenti_.size() == 1 && !segmenti_[0].espressione) return segmenti_[0].letterale;
    QString uscita;
    for (const Segmento& s : segmenti_) {
        uscita += s.letterale;
        if (s.espressione) uscita += formattaValore(espressionireport::valuta(*s.espressione, c), formato);
    }
    return uscita;
}

// A text that is just one expression keeps the type of its value, so "[10 / 4]" yields a number;
// with anything around it, even a space, the result is a string.
QVariant TestoCompilato::valore(const Contesto& c) const {
    if (segmenti_.size() == 1 && segmenti_[0].letterale.isEmpty() && segmenti_[0].espressione)
        return espressionireport::valuta(*segmenti_[0].espressione, c);
    return valuta(c, {});
}

// The trees still belong to the segments: the pointers are valid only as long as this object keeps
// them.
std::vector<const Nodo*> TestoCompilato::alberi() const {
    std::vector<const Nodo*> a;
    for (const Segmento& s : segmenti_)
        if (s.espressione) a.push_back(s.espressione.get());
    return a;
}

// Sorts a single format string into the field it suits: "currency" in any case sets the flag,
// "dd/MM/yyyy" has neither 0 nor # and goes to dates, "#,##0.00" goes to numbers.
FormatoColonna formatoColonna(const QString& formato) {
    FormatoColonna f;
    if (formato.isEmpty()) return f;
    if (formato.compare(u"currency", Qt::CaseInsensitive) == 0) f.valuta = true;
    else if (mascheraData(formato)) f.formatoData = formato;
    else f.maschera = formato;
    return f;
}

QString formattaValore(const QVariant& valore, const QString& formato) {
    if (valore.isNull()) return {};
    const TipoDato tipo = formati::tipoDaValore(valore);
    const FormatoColonna scelto = formatoColonna(formato);
    // Only the part of the format that suits the value's type is copied, so a date mask on a
    // number, or any format on a text, is ignored instead of being misapplied. That lets one
    // format serve a text that mixes several kinds of value.
    FormatoColonna f;
    if (formati::numerico(tipo)) {
        f.valuta = scelto.valuta;
        f.maschera = scelto.maschera;
    } else if (tipo == TipoDato::Data || tipo == TipoDato::DataOra || tipo == TipoDato::Ora) {
        f.formatoData = scelto.formatoData;
    }
    return formati::formatta(valore, tipo, f);
}

}  // namespace espressionireport
