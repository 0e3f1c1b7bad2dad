#pragma once
#include "core/TFormGestione.h"
#include "core/grid/MimeRegistro.h"
#include "db/RowSet.h"
#include <QDate>

class KvaGriglia;
class QCheckBox;
class QDateEdit;
class QDockWidget;
class TFrameNavBarGriglia;

// "Assegna Risorse a Bolle": the operators in service dropped on the tickets
// planned on a day. Every assignment is written when it is made; the save
// only reads the day again.
class TFormAssegnaRisorseABolle : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormAssegnaRisorseABolle(QWidget* owner = nullptr);
    ~TFormAssegnaRisorseABolle() override;

    // The payload's registry name of the operator grid.
    static const QString RegistroOperatori;

    QDate DataAssegnazione() const;
    void ImpostaDataAssegnazione(const QDate& giorno);
    // The day's tickets, assignments and operators read again, in that order.
    void CaricaGiorno();

    // A drop of operators on the ticket grid: only the operator grid's
    // payload is taken, for the selected tickets (group rows skipped).
    bool RilascioOperatore(const PayloadRegistro& payload);
    void AssegnaOperatore(int idOperatore, const std::vector<int>& righeBolle);
    // Deletes the assignment at `riga` of the focused ticket's operator rows.
    void EliminaAssegnazione(int riga);

    void salvaDati() override;

    RowSet& Bolle() { return bolle_; }
    RowSet& Assegnazioni() { return assegnazioni_; }
    RowSet& Operatori() { return operatori_; }
    // The focused ticket's operators.
    RowSet* OperatoriBolla();

    // Components (objectName in quotes).
    QDateEdit* editDataAssegnazione;       // "editDataAssegnazione"
    QCheckBox* chkOpzioniAvanzate;         // "chkOpzioniAvanzate"
    KvaGriglia* gridBolle;                 // "gridBolleLavoro"
    TFrameNavBarGriglia* navOperatoriBolla;
    QDockWidget* dpOperatori;              // "dpOperatori"
    KvaGriglia* gridOperatori;             // "gridOperatori"

protected:
    void showEvent(QShowEvent* evento) override;

private:
    RowSet operatoriDellaBolla(int rigaBolla) const;

    RowSet bolle_, assegnazioni_, operatori_;
};
