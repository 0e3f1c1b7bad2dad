#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"

class KvaGriglia;
class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

// "Riepilogo Costi": the closed job orders of a fiscal year with their unit
// costs beside the article's standard costs, marked where the labour cost
// strays from the standard beyond "Soglia di Attenzione". Read only.
class TFormRiepilogoCosti : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormRiepilogoCosti(QWidget* owner = nullptr);
    ~TFormRiepilogoCosti() override;

    void Calcola();                // "Calcola" and "Mostra"
    void ApriCommessa(int riga);   // the job order's button

    const RowSet& Commesse() const { return commesse_; }

    QSpinBox* edAnnoEsercizio = nullptr;
    QCheckBox* ckSoloSignificative = nullptr;
    QDoubleSpinBox* edSoglia = nullptr;
    QPushButton* btnCalcola = nullptr;
    QPushButton* btnMostra = nullptr;
    KvaGriglia* gridCommesse = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    RowSet commesse_;
    bool caricata_ = false;
};
