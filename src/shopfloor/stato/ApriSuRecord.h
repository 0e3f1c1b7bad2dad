#pragma once
#include <QString>
#include <QVariant>

class KvaGriglia;
class QWidget;

namespace statoProduzione {

// Opens the window registered as `classe`, owned by `owner`, on the record
// whose `campo` is `valore` (PosizionaSuRecord with filter entry `indice`).
// Nothing happens when the class is not registered or its single-instance
// rule refused the opening (the registry has said so).
void apriSuRecord(QWidget* owner, const QString& classe, const QString& campo, const QVariant& valore, int indice);

// Replaces a grid's rows with the result of `leggi`, screen updates
// suspended meanwhile (resumed also when the read fails).
template <class Lettura>
void caricaGriglia(KvaGriglia* griglia, Lettura leggi);

// Empties a grid, keeping its columns.
void svuotaGriglia(KvaGriglia* griglia);

}  // namespace statoProduzione

#include "core/grid/KvaGriglia.h"
#include <QScopeGuard>

template <class Lettura>
void statoProduzione::caricaGriglia(KvaGriglia* griglia, Lettura leggi) {
    griglia->setUpdatesEnabled(false);
    const auto riprendi = qScopeGuard([griglia] { griglia->setUpdatesEnabled(true); });
    griglia->modello()->sostituisci(leggi());
}
