#pragma once
#include "db/RowSet.h"
#include <QDialog>
#include <QString>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

// "Comandi Personalizzati": follows one command written for a machine until
// the acquisition service has answered, polling its row every second. The
// user may cancel it, send a cancelled one again, or list the machine's
// earlier commands. Closing withdraws a command never sent or cancelled.
//
// Other subsystems reach it through the window registry: they create it by
// class name and call MostraComandi, after writing the command row with a
// NULL status; they free the window afterwards.
class TFormComandiPersonalizzati : public QDialog {
    Q_OBJECT
public:
    explicit TFormComandiPersonalizzati(QWidget* owner = nullptr);

    // Remembers the machine and the command and shows the window modally.
    Q_INVOKABLE void MostraComandi(const QString& CodiceRisorsa, const QString& UuidComando);
    // The same without the modal loop (tests drive the window shown this way).
    void Imposta(const QString& CodiceRisorsa, const QString& UuidComando);

    QLabel* LabelRisorsa;
    QLabel* cxLabelInvio;
    QProgressBar* ProgressBar1;
    QCheckBox* cxCBMostraTutti;
    QTableWidget* gridComandi;
    QPushButton* btnChiudi;
    QPushButton* cxBtnAnnullaOperazione;
    QPushButton* cxBtnRiprova;
    QTimer* TimerComando;

    const RowSet& Comandi() const { return comandi_; }

    void TimerComandoTimer();
    void cxCBMostraTuttiClick();
    void cxBtnAnnullaOperazioneClick();
    void cxBtnRiprovaClick();

    void done(int esito) override;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void apriComandi(bool tutti);
    void mostraComandi();
    QVariant statoRigaCorrente() const;
    QString uuidRigaCorrente() const;
    void fermaPolling();
    bool impostaStato(std::optional<int> stato);

    QString risorsa_;
    QString uuid_;
    int contatore_ = 0;
    RowSet comandi_;
    bool chiusa_ = false;
};
