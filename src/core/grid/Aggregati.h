#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

// Footer and group sums of a grid column.
enum class TipoSomma { Nessuna, Somma, Conteggio, Media, Minimo, Massimo };

namespace aggregati {

// The sum of the values as a grid footer shows it. NULLs are skipped.
// Somma: exact Decimal of the numeric values (0 when there is none);
// Conteggio: how many values are not NULL (int); Media: the exact sum divided
// by that count, to the values' decimals plus six, trailing zeros dropped
// down to the values' decimals (NULL without values); Minimo/Massimo: the
// smallest/largest value in the grid's order (NULL without values).
QVariant calcola(TipoSomma tipo, const QList<QVariant>& valori);

// The caption shown before a sum in a footer ("Somma" shows none).
QString etichetta(TipoSomma tipo);

// A group of rows: the value its rows share in the grouping column, its rows
// in their given order, and its sub-groups by the next grouping column.
struct GruppoRighe {
    QVariant valore;
    std::vector<int> righe;
    std::vector<GruppoRighe> sottogruppi;
};

// Groups `righe` on `livelli` columns: `valore(riga, livello)` gives the
// value of a row in the grouping column of that level. Groups follow the
// order of their values (formati::confronta: NULL first, numbers by value,
// text without regard to case); rows keep their order inside a group.
std::vector<GruppoRighe> raggruppa(const std::vector<int>& righe, int livelli,
                                   const std::function<QVariant(int riga, int livello)>& valore);

}  // namespace aggregati
