#pragma once
#include "shopfloor/stato/statoProduzione.h"
#include <QWidget>

class QCheckBox;
class QPushButton;
class TFrameIntervalloTemporale;

// The period bar of a status tab: "Attiva Filtro", "Esegui" and a date range
// with the presets "Ieri", "Ultima Settimana", "Ultimo mese" and "Ultimo Anno".
// Ticked, the controls are enabled and "Ieri" is chosen; unticked, they are
// disabled and no preset is chosen.
class FiltroPeriodo : public QWidget {
    Q_OBJECT
public:
    // `numero` names the controls "cbFiltro<n>" and "btnEsegui<n>".
    FiltroPeriodo(int numero, QWidget* parent);

    // The tab's period while the box is ticked, else none.
    statoProduzione::Periodo Periodo() const;

    QCheckBox* cbFiltro = nullptr;
    QPushButton* btnEsegui = nullptr;
    TFrameIntervalloTemporale* intervallo = nullptr;

signals:
    void esegui();

private:
    void applicaStato();
};
