#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class QAbstractSeries;
class QBarSet;
class QChart;
class QCheckBox;
class QHBoxLayout;

// A chart's legend as a row of check boxes, one per series (one per bar set
// for bar series): unticking a box takes its series off the chart, ticking it
// puts it back in its place. The chart's own legend is hidden. The owner
// calls Aggiorna() after building the chart's series anew; a series unticked
// before keeps its box unticked when a series of the same title comes back.
class LegendaGrafico : public QWidget {
    Q_OBJECT
public:
    explicit LegendaGrafico(QChart* grafico, QWidget* parent = nullptr);
    ~LegendaGrafico() override;

    void Aggiorna();

    int NumeroVoci() const { return int(voci_.size()); }
    QCheckBox* Voce(int i) const;
    QCheckBox* Voce(const QString& titolo) const;
    // The box of that title is ticked (true for a title the legend lacks).
    bool Visibile(const QString& titolo) const;
    void ImpostaVisibile(const QString& titolo, bool visibile);

signals:
    // A box was ticked or unticked: owners that draw over the series
    // (labels, marks) draw again.
    void visibilitaCambiata();

private:
    struct VoceLegenda {
        QString titolo;
        QPointer<QAbstractSeries> serie;
        QPointer<QBarSet> insieme;   // null for a series that is not a bar series
        int posizione = 0;           // the bar set's place among its series' sets
        QCheckBox* casella = nullptr;
    };
    void applica(VoceLegenda& voce, bool visibile);
    void liberaTolti();

    QChart* grafico_;
    QHBoxLayout* riga_;
    std::vector<VoceLegenda> voci_;
    QStringList nascosti_;
};
