#pragma once
#include <QDateTime>
#include <QList>
#include <QWidget>

class Connection;

// The small Gantt chart of one job order's allocations: one line per phase
// (highest first), per machine day two bars from the day's start, the
// available time (#80FF80) and the allocated time (#5BADFF), both 15 %
// transparent; dates "dd:MM:yy" under the bars.
class TGanttCommessa : public QWidget {
    Q_OBJECT
public:
    struct Barra {
        int fase = 0;
        QString bolla, risorsa;
        QDateTime inizio, fineDisponibile, fineAllocato;
    };

    explicit TGanttCommessa(QWidget* parent = nullptr);

    void Carica(Connection& db, const QString& commessa);
    void Svuota();
    const QList<Barra>& Barre() const { return barre_; }
    QString Commessa() const { return commessa_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QList<Barra> barre_;
    QString commessa_;
};
