#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"

class KvaGriglia;
class QPushButton;

// "FormAnalisiCommesse": the open job orders with their tickets, planned,
// worked and theoretical hours and feasibility level. It writes nothing but
// through check_fattibilita_commessa_pianificata ("Aggiornamento Dati").
class TFormAnalisiCommesse : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormAnalisiCommesse(QWidget* owner = nullptr);
    ~TFormAnalisiCommesse() override;

    void CaricaElenchi();
    void AggiornamentoDati();   // btnAggiornaDatiClick

    RowSet& Commesse() { return commesse_; }

    QPushButton* btnAggiornaDati = nullptr;
    QPushButton* btnEsci = nullptr;
    KvaGriglia* gridCommesse = nullptr;   // tickets as its detail

protected:
    void showEvent(QShowEvent* evento) override;

private:
    RowSet commesse_;
    bool dimensionata_ = false;
};
