#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"
#include "purchasing/condizioni/CondizioniFornitura.h"
#include <vector>

class KvaGriglia;
class QCheckBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// "Controllo Conferma Ordine Fornitore": the articles of a confirmed order
// or a received delivery note whose price differs from the supplier's breaks
// or whose supplier is not the principal one; "Conferma" writes back what is
// ticked (CondizioniFornitura.h). The caller creates it, calls one entry
// point, which returns when the window closes (or at once when there is
// nothing to review), and frees it.
class TFormControlloConfermaOrdineFornitore : public TFormKanvatra {
    Q_OBJECT
public:
    static constexpr int EsitoConferma = 1;
    static constexpr int EsitoAnnulla = 2;

    explicit TFormControlloConfermaOrdineFornitore(QWidget* owner = nullptr);
    ~TFormControlloConfermaOrdineFornitore() override;

    // The modal result, 0 when nothing was shown.
    Q_INVOKABLE int ControllaOrdine(int IdOrdine);
    Q_INVOKABLE int ControllaDDT(int IdDDT);
    void btnConfermaClick();

    // mdControlloOrdineConfermato: the review rows with their ticks.
    RowSet& Righe() { return righe_; }
    // The rows shown, in order: those out of line, or all with
    // "Mostra Tutte le Righe dell'ordine" checked.
    std::vector<int> RigheMostrate() const;

    QLabel* lblIntestazione;
    KvaGriglia* gridControllo;
    QWidget* pnlPagamento;
    QCheckBox* ckAggiornaModalitaPagamento;
    QCheckBox* ckAggiornaTerminiPagamento;
    QLineEdit* editModalitaOrdine;
    QLineEdit* editModalitaFornitore;
    QLineEdit* editTerminiOrdine;
    QLineEdit* editTerminiFornitore;
    QCheckBox* ckAggiornaCodiciFornitore;
    QCheckBox* ckMostraTutteLeRighe;
    QPushButton* btnConferma;
    QPushButton* btnAnnulla;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    int controlla(condizioni_fornitura::Modo modo, int id);
    void applicaFiltro();
    void chiudi(int esito);

    condizioni_fornitura::Modo modo_ = condizioni_fornitura::Modo::Ordine;
    int id_ = 0;
    RowSet righe_;
    RowSet termini_;
    int esito_ = EsitoAnnulla;
    QEventLoop* attesa_ = nullptr;
};
