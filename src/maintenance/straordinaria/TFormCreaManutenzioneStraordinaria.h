#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"

class KvaGriglia;
class QComboBox;
class QDateEdit;
class QPushButton;

// "Crea Manutenzione Straordinaria": the machines of an area ticked, the
// intervention written in one step (ManutenzioneStraordinaria.h), then the
// new job order opened in the maintenance job-order window.
class TFormCreaManutenzioneStraordinaria : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormCreaManutenzioneStraordinaria(QWidget* owner = nullptr);

    void Inizializza();
    void CaricaRisorse();
    // "Conferma": the new job order's code (the window then closes).
    QString Conferma();

    RowSet& Risorse() { return risorse_; }

    QDateEdit* editDataAvvio;
    QDateEdit* editDataChiusura;
    QComboBox* lkAree;
    QComboBox* lkTipoManutenzione;
    KvaGriglia* gridRisorse;
    QPushButton* btnConferma;
    QPushButton* btnAnnulla;

private:
    QStringList GetRisorseSelezionate() const;

    RowSet risorse_;
};
