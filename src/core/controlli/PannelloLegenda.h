#pragma once
#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

class QLabel;

// A line of coloured samples, each followed by its caption, explaining the
// colours of a grid. Each sample takes its colour from the grid cell style
// named (Stili::coloreLegenda), so the legend and the grid read one source.
class PannelloLegenda : public QFrame {
    Q_OBJECT
public:
    struct Voce {
        QString testo;
        QString stile;
    };
    PannelloLegenda(const QList<Voce>& voci, QWidget* parent = nullptr);

    int numeroVoci() const { return int(campioni_.size()); }
    QString testo(int i) const;
    QColor colore(int i) const;

private:
    QList<QFrame*> campioni_;
    QList<QLabel*> didascalie_;
};
