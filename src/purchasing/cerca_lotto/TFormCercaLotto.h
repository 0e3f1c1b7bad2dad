#pragma once
#include <QDialog>
#include <QString>

class QPushButton;
class QWidget;
class TFrameCercaLottoCliente;
class TFrameCercaLottoFornitore;

// "Cerca Lotto": picks a lot the system already knows for a receipt, from
// the lots delivered to customers or the lots of the article's suppliers.
// "Inserisci" closes with 1, "Annulla" with 2.
class TFormCercaLotto : public QDialog {
    Q_OBJECT
public:
    enum Esito { EsitoInserisci = 1, EsitoAnnulla = 2 };

    explicit TFormCercaLotto(QWidget* owner = nullptr);

    // A new customer-lot frame for the article; modal. On 1 read the frame's selection.
    int ApriperRicerca(const QString& CodiceArticolo, const QString& DescrizioneArticolo);
    // A new supplier-lot frame, searched once; modal.
    int ApriperRicercaFornitore(const QString& CodiceSoggetto, const QString& CodiceArticolo,
                                const QString& DescrizioneArticolo);

    TFrameCercaLottoCliente* FrameCliente() const { return frameCliente_; }
    TFrameCercaLottoFornitore* FrameFornitore() const { return frameFornitore_; }

    QWidget* pannelloCentrale;
    QPushButton* btnInserisci;
    QPushButton* btnAnnulla;

private:
    void svuotaPannello();

    TFrameCercaLottoCliente* frameCliente_ = nullptr;
    TFrameCercaLottoFornitore* frameFornitore_ = nullptr;
};
