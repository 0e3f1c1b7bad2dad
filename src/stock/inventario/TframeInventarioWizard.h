#pragma once
#include <QWidget>

class KvaGriglia;
class QPushButton;

// The select-all frame at the foot of each selection page of the inventory
// wizard: "Seleziona Tutti" and "Deseleziona Tutti" set `checked` on every
// row of the list of the grid it is bound to.
class TframeInventarioWizard : public QWidget {
    Q_OBJECT
public:
    explicit TframeInventarioWizard(QWidget* parent = nullptr);

    void ImpostaDataSet(KvaGriglia* griglia);
    void SelezionaTutti();
    void DeselezionaTutti();

    QPushButton* btnSelezionaTutti;
    QPushButton* btnDeselezionaTutti;

private:
    void imposta(bool valore);
    KvaGriglia* griglia_ = nullptr;
};
