#pragma once
#include "db/RowSet.h"
#include <QVariant>
#include <QWidget>

class KvaGriglia;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Riversamento Prelievi": the returnable lines of an executed pick. A line
// is found by code, its returned quantity and store are written at once;
// "Conferma Riversamento" writes 0 on the lines left without one and runs
// the return in one unit of work, then closes. Not modal; owned by the
// picking frame, which is told through `confermato`.
class TFormRiversamentoPrelievi : public QWidget {
    Q_OBJECT
public:
    explicit TFormRiversamentoPrelievi(QWidget* owner = nullptr);
    ~TFormRiversamentoPrelievi() override;

    void ApriRiversamento(int idPrelievo);
    // Enter in "Lotto/CodiceArticolo", or "Cerca".
    void cercaRiga();
    void btnInserisciClick();
    void btnAnnullaClick();
    void btnConfermaRiversamentoClick();

    const RowSet& Righe() const { return righe_; }

    KvaGriglia* gridRighe;
    QLineEdit* edLotto;            // "Lotto/CodiceArticolo"
    QPushButton* btnCerca;
    QWidget* pnlInserimento;
    QLineEdit* edDaRiversare;      // "Da Riversare"
    QComboBox* lkMagazzino;        // "Magazzino"
    QPushButton* btnInserisci;
    QPushButton* btnAnnulla;
    QPushButton* btnConfermaRiversamento;

signals:
    void confermato();

private:
    void ricarica();
    void protetto(const std::function<void()>& f);

    int idPrelievo_ = 0;
    QVariant versione_;   // the pick's header as read at the opening
    int riga_ = -1;
    RowSet righe_;
};
