#pragma once
#include "core/grid/Formati.h"
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// Expressions of report templates (inside "[ ]", see docs/REPORT-FORMAT.md):
// compiled once per layout, their names bound to dataset columns and
// variables by index, then evaluated per row without any lookup by name.
namespace espressionireport {

enum class TipoNodo { Costante, Campo, Variabile, Pagina, TotalePagine, Data, Ora, Linea,
                      Aggregato, Se, Unario, Binario };

// The aggregate functions over the rows of a data band.
enum class Aggregazione { Somma, Conteggio, Minimo, Massimo, Media };

// The running state of one aggregate: exact decimals stay exact.
struct Accumulo {
    QVariant valore;       // sum, minimum or maximum so far
    qint64 conteggio = 0;  // values met that were not NULL
};
// Adds one row's value (NULL counts as nothing); EKvaError when SUM or AVG
// meet a value that is not a number.
void accumula(Aggregazione funzione, Accumulo& accumulo, const QVariant& valore);
// The aggregate's value: COUNT 0 and the others NULL when no value was met.
QVariant risultato(Aggregazione funzione, const Accumulo& accumulo);

struct Nodo {
    TipoNodo tipo = TipoNodo::Costante;
    QVariant valore;               // constant
    QString nome, campo;           // variable or dataset name; field name
    QString operatore;             // "-", "NOT", "+", "=", "AND", ...
    Aggregazione aggregazione = Aggregazione::Somma;
    std::vector<std::shared_ptr<Nodo>> figli;
    int indice = -1;               // bound: dataset, variable or aggregate
    int colonna = -1;              // bound: column of the dataset
};

// What an evaluation reads; the layout provides it.
class Contesto {
public:
    virtual ~Contesto() = default;
    virtual QVariant campo(int dataset, int colonna) const = 0;
    virtual QVariant variabile(int indice) const = 0;
    virtual QVariant aggregato(int indice) const = 0;
    virtual int pagina() const = 0;
    virtual int totalePagine() const = 0;
    virtual int linea() const = 0;
};

// Binds names to indexes; each call raises EKvaError ("Dataset sconosciuto
// \"x\"", ...) when the name is unknown.
class Risolutore {
public:
    virtual ~Risolutore() = default;
    virtual int dataset(const QString& nome) = 0;
    virtual int colonna(int dataset, const QString& dataset_nome, const QString& campo) = 0;
    virtual int variabile(const QString& nome) = 0;
    // An aggregate met while binding, its argument already bound; returns its index.
    virtual int aggregato(Aggregazione funzione, const std::shared_ptr<const Nodo>& argomento) = 0;
};

// Parses an expression (the text between the brackets); EKvaError with the
// reason when it is malformed.
std::shared_ptr<Nodo> compila(const QString& espressione);
// Binds every name of the tree; aggregate arguments are bound before their
// aggregate is handed to the resolver.
void risolvi(Nodo& nodo, Risolutore& risolutore);
QVariant valuta(const Nodo& nodo, const Contesto& contesto);
bool usaTotalePagine(const Nodo& nodo);
bool usaPagina(const Nodo& nodo);   // PAGE or TOTALPAGES
// The dataset indexes the tree reads, in order of appearance (bound trees).
void datasetUsati(const Nodo& nodo, std::vector<int>& indici);
// Truth of a value: booleans as they are, numbers not zero, texts not empty.
bool vero(const QVariant& valore);

// A text with "[...]" expressions, compiled.
class TestoCompilato {
public:
    TestoCompilato() = default;
    explicit TestoCompilato(const QString& testo);   // EKvaError on a malformed expression
    bool costante() const { return espressioni_ == 0; }
    bool usaTotalePagine() const;
    bool usaPagina() const;
    void risolvi(Risolutore& risolutore);
    // The text with each expression's value in its display format.
    QString valuta(const Contesto& contesto, const QString& formato) const;
    // A text made of one expression gives its value, typed; otherwise the text.
    QVariant valore(const Contesto& contesto) const;
    // Every expression tree, for analysis.
    std::vector<const Nodo*> alberi() const;

private:
    struct Segmento {
        QString letterale;
        std::shared_ptr<Nodo> espressione;
    };
    std::vector<Segmento> segmenti_;
    int espressioni_ = 0;
};

// A value as a report shows it: "currency" (the data module's currency
// mask), a number mask ("#,##0.00") or a date mask ("dd/MM/yyyy"); without a
// format as the grids show it. NULL shows empty.
QString formattaValore(const QVariant& valore, const QString& formato);
// A report's display format as a grid column's: "currency", a number mask
// (it holds 0 or #) or a date mask; none for an empty format.
FormatoColonna formatoColonna(const QString& formato);

}  // namespace espressionireport
