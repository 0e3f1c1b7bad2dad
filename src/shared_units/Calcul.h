#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// Evaluates the small formulas and scripts users write on bill-of-materials
// rows: arithmetic, comparisons and logic, text and date functions, and
// assignments to named variables ("q:=a*10; q+1").
//
// Every value inside is text; numbers are decimal text with "." and are
// converted at each operation, every intermediate number written back with at
// most 12 decimals. "*", "/", "div", "mod", "|", the comparisons, "and", "or",
// "like", "wildcard", "," and ";" share one level (so «1 < 2 + 1» is 2), "^"
// chains to the left and a "-" glued to a digit at the start or after "(" is
// part of the number («-2^2» is 4).
//
// Variables are lines "name=value" (names without regard to letter case); a
// value in double quotes is text. Calculate never raises: the first error of
// a run is kept, the result argument is left as it was and variables changed
// before the error stay changed. Names in single quotes are not supported:
// they end in "Unknown variable:, invalid character in name".
class TCalcul {
public:
    TCalcul();

    // The text Calculate evaluates; "0" at first. Calculate removes blanks and
    // ";" from its end.
    QString Formula;

    // The variables become the lines of `testo` (CR LF, LF or CR separated).
    void SetVariables(const QString& testo);
    // The variables, each line followed by CR LF, with what the formula assigned.
    void GetVariables(QString& testo) const;

    // On success `risultato` is the value: a number as text, or a text in
    // double quotes. On failure it is left as it was and Errore() is true.
    void Calculate(QString& risultato);

    // Records an error unless one is recorded already; empty text records
    // "invalid formule".
    void SetError(const QString& testo);

    bool Errore() const { return errore_; }
    const QString& TestoErrore() const { return testoErrore_; }
    // Type of the last result: 1 number, 2 text.
    int TipoRisultato() const { return tipoRisultato_; }

private:
    // Token and node codes.
    enum Codice : int {
        Inizio = -1,   // no token read yet
        Fine = 0,      // end of the formula, or a character that ends it
        Aperta = 1,
        Chiusa = 2,
        Piu = 3,
        Meno = 4,
        Per = 5,
        Diviso = 6,
        Numero = 7,
        Stringa = 8,
        Nome = 9,
        // Functions of one argument: 11 to 58 (31 is "^").
        Sin = 11, Cos, Tg, Ctg, Arcsin, Arccos, Arctg, Arcctg, Sh, Ch, Th, Cth, Abs, Sqrt, Ln, Exp, Sign,
        Heaviside, Frac, Trunc,
        Potenza = 31,
        Not = 32, Logic, Numeric, String, Length, Trim, TrimLeft, TrimRight, Upper, Lower, Char, Ascii,
        ExistVar, FreeVar, Eval, StrToStamp, StampToDateStr, StampToTimeStr, StampToStr, LastDay, Year, Month,
        Day, Hour, Minute, Sec, WeekDay,
        // Functions of several arguments: 60 to 72.
        Copy = 60, CopyTo, Pos, Delete, Replace, MaxVal, MinVal, SumVal, AvgVal, Iff, Insert, NumBase, BaseNum,
        Negazione = 199,   // the leading "-" of a term
        Div = 200,
        Mod = 201,
        Unione = 202,   // "|"
        And = 210,
        Or = 211,
        Uguale = 220, Minore, MinoreUguale, Maggiore, MaggioreUguale, Diverso,
        Like = 230,
        Wildcard = 231,
        Virgola = 250,
        PuntoVirgola = 251,
    };

    static constexpr bool eFunzione(int c) { return c >= 11 && c <= 198 && c != Potenza; }
    static constexpr bool eFunzioneArgomenti(int c) { return c >= Copy && c <= BaseNum; }
    static bool operatoreTermine(int c);
    static int parolaChiave(const QString& nome);
    static bool risultatoTesto(int codice);

    struct Nodo {
        int codice = 0;
        QString testo;
        int sinistro = -1;
        int destro = -1;
    };
    struct Valore {
        QString testo;
        int tipo = 1;
    };
    struct Chiamata {   // a function with several arguments being evaluated
        int codice = 0;
        QStringList argomenti;   // the last argument first
    };

    // Tokenizer and parser.
    void analizza();
    void leggiToken();
    bool leggiNumeroToken(qsizetype inizio);
    void leggiStringa();
    void leggiNome();
    void leggiAssegnazione(const QString& nome);
    void leggiSimbolo(QChar c);
    int espressione();
    int termine();
    int fattore();
    int potenza(int base);
    int nuovoNodo(int codice, const QString& testo, int sinistro = -1, int destro = -1);
    bool troppoProfondo();

    // Evaluation.
    Valore valuta(int nodo);
    Valore valutaOperatore(const Nodo& nodo);
    Valore valutaAritmetica(const Nodo& nodo);
    Valore valutaIntera(const Nodo& nodo);
    Valore valutaLogica(const Nodo& nodo);
    Valore valutaConfronto(const Nodo& nodo);
    Valore valutaMaschera(const Nodo& nodo);
    Valore valutaNome(const QString& nome);
    Valore eseguiAssegnazione(int riga, const QString& nome);
    Valore calcolaInterno(const QString& espressione, QString* risultatoMemorizzato);
    void interrompi();
    double numero(const QString& testo);
    qint64 intero(const QString& testo);
    Valore valoreNumero(double v);

    // Functions (CalculFunzioni.cpp).
    static int codiceFunzione(const QString& nome);
    Valore valutaFunzione(const Nodo& nodo);
    Valore funzioneMatematica(int codice, double x);
    Valore funzioneTesto(int codice, const QString& t);
    Valore funzioneDataOra(int codice, const QString& t);
    Valore funzioneVariabili(int codice, const QString& t);
    Valore valutaFunzioneArgomenti(const Nodo& nodo);
    Valore funzioneArgomenti(int codice, const QStringList& a);
    Valore funzioneAggregata(int codice, const QStringList& a);

    // Variables.
    int indiceVariabile(const QString& nome) const;
    void impostaVariabile(const QString& nome, const QString& valore);
    void rimuoviAssegnazioniPendenti();

    bool errore_ = false;
    QString testoErrore_;
    bool interrotto_ = false;   // the run failed: nothing more is evaluated

    QString testo_;   // the formula as parsed
    qsizetype pos_ = 0;
    int token_ = 0;
    QString testoToken_;
    int profonditaParentesi_ = 0;

    std::vector<Nodo> nodi_;
    int radice_ = -1;

    QStringList variabili_;
    QStringList pendentiAggiunte_;   // assignment lines this run added
    std::vector<Chiamata> chiamate_;
    QStringList argomentiLiberi_;   // values of "," outside any call
    int tipoRisultato_ = 1;

    // Recursion depth, counted on from the evaluator that created this one,
    // so a formula nested too deeply fails instead of exhausting the stack.
    int profondita_ = 0;
};
