#pragma once
#include "core/grid/KvaRowSetModel.h"
#include <vector>

class KvaGriglia;
class QWidget;
class RowSet;
class TFrameNavBarGriglia;

// The lists of the people and profile windows: a grid over a row set the
// window owns, with its navigation bar on the right (rows are added by drag
// and drop, so the bar's "Aggiungi" starts hidden).
namespace grigliePersone {

// The grid `nomeGriglia` and its bar `nomeBarra`, inside a new widget of `parent`.
QWidget* conBarra(QWidget* parent, KvaGriglia*& griglia, TFrameNavBarGriglia*& barra, const char* nomeGriglia,
                  const char* nomeBarra, RowSet* righe, std::vector<ColonnaGriglia> colonne,
                  const QString& titoloStampa);

}  // namespace grigliePersone
