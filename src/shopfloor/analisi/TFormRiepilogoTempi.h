#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"

class KvaGriglia;
class QCheckBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

// "Riepilogo Tempi": the closed job orders of a fiscal year with their
// standard and recorded times per piece, and for one job order its times tree
// and its tickets. Read only.
class TFormRiepilogoTempi : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormRiepilogoTempi(QWidget* owner = nullptr);
    ~TFormRiepilogoTempi() override;

    void Calcola();                 // "Calcola"
    void CalcolaCommessa(int riga);  // "Calc" on a row
    void ApriCommessa(int riga);     // the job order's button

    const RowSet& Commesse() const { return commesse_; }
    const RowSet& Albero() const { return albero_; }
    const RowSet& Bolle() const { return bolle_; }

    QSpinBox* edAnnoEsercizio = nullptr;
    QCheckBox* ckSoloSignificative = nullptr;
    QPushButton* btnCalcola = nullptr;
    QTabWidget* pcPagine = nullptr;
    KvaGriglia* gridCommesse = nullptr;
    QTreeWidget* tlAlbero = nullptr;
    KvaGriglia* gridBolle = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void svuotaDettagli();

    RowSet commesse_, albero_, bolle_;
    bool dimensionata_ = false;
};
