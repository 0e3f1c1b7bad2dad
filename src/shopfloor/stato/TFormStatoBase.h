#pragma once
#include "core/TFormGestione.h"
#include "core/grid/KvaRowSetModel.h"
#include <functional>
#include <initializer_list>
#include <vector>

class KvaGriglia;
class QComboBox;
class QLabel;
class QTabWidget;
class TFrameGraficoAvanzamentoCommessa;
class TFrameTempistiche;

// What the read-only production status windows have in common: the tabs
// below the selection, whose first two pages hold the progress chart and
// the timings, the code combo of the selection, and the grid buttons that
// load a row or open the record behind a cell.
class TFormStatoBase : public TFormGestione {
    Q_OBJECT
public:
    QTabWidget* pcDettagli = nullptr;
    TFrameGraficoAvanzamentoCommessa* frameAvanzamento = nullptr;
    TFrameTempistiche* frameTempistiche = nullptr;

protected:
    // Hides the editing actions: these windows only read.
    TFormStatoBase(QWidget* owner, const QString& nome, const QString& titolo);

    // Called first by the destructors: the grids outlive this part of the
    // form, so their signals must not reach it, then they let go of the rows.
    void staccaGriglie(std::initializer_list<KvaGriglia*> griglie);

    // One page a title in pcDettagli (named "ts" + the title without blanks
    // when `nomina`), the progress chart on page 0 and the timings on page 1.
    void creaPagineDettagli(const std::vector<const char*>& titoli, bool nomina);

    // An editable combo of codes (the Delete key empties it) for `etichetta`.
    QComboBox* creaComboCodici(QWidget* parent, QLabel* etichetta, const QString& nome, int larghezza);

    // The "carica" button column of a grid.
    void colonnaCarica(KvaGriglia* griglia, std::function<void(int riga)> carica);
    // The button beside the cell `campo` opens `finestra` on the record whose
    // `chiave` is that of the grid's row (filter entry `indice`).
    void colonnaApertura(KvaGriglia* griglia, const QString& campo, const QString& finestra, const QString& chiave,
                         int indice);

    bool caricato_ = false;
    bool dimensionata_ = false;
};

namespace statoProduzione {

// The columns of a read-only grid, with the text shown while it is empty.
void colonneSolaLettura(KvaGriglia* griglia, std::vector<ColonnaGriglia> colonne);

}  // namespace statoProduzione
