#pragma once
#include "db/RowSet.h"
#include <QDialog>

class KvaGriglia;
class QPushButton;

// "Commesse da Agganciare": the open job orders of an article revision, one
// of which a simulated job order may be linked to instead of being produced.
class TFormCommesseDaAgganciare : public QDialog {
    Q_OBJECT
public:
    explicit TFormCommesseDaAgganciare(QWidget* owner = nullptr);

    // True when at least one job order is listed.
    bool CaricaCommesse(const QString& codiceArticolo, int revisioneArticolo);
    // Modal; on "Aggancia" CommessaScelta is the focused job order, else empty.
    int ScegliCommessa();
    QString CommessaScelta;

    KvaGriglia* gridCommesse = nullptr;
    QPushButton* btnAggancia = nullptr;
    QPushButton* btnAnnulla = nullptr;

private:
    RowSet commesse_;
};
