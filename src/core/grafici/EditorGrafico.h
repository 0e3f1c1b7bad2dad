#pragma once
#include <QDialog>

class QChart;
class QLineEdit;
class QTableWidget;

// The chart's editor: its title, the titles of its axes, and per series
// (per bar set for bar series) title, colour and whether it is shown. "OK"
// writes the changes into the chart; "Annulla" leaves it as it was.
class EditorGrafico : public QDialog {
    Q_OBJECT
public:
    explicit EditorGrafico(QChart* grafico, QWidget* parent = nullptr);

    void Applica();   // what "OK" writes
    // Asks a new colour for row `riga` of the series (seam request "colore").
    void ScegliColore(int riga);

    QLineEdit* edTitolo = nullptr;
    QTableWidget* tbAssi = nullptr;    // "Asse", "Titolo"
    QTableWidget* tbSerie = nullptr;   // "Serie", "Visibile", "Colore"

private:
    QChart* grafico_;
};
