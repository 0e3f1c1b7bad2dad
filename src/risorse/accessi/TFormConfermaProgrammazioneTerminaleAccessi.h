#pragma once
#include <QDialog>
#include <QString>

class Connection;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The one place from which a command reaches an access-control terminal. The
// caller creates the dialog with itself as owner and calls Esegui. A command
// the terminal confirmed ends the dialog with QDialog::Accepted (1) a second
// later, or when the user closes it while "Tieni aperta ..." is ticked, so
// the caller's follow-up runs; otherwise it ends with QDialog::Rejected.
// Command 31 (program a card) then waits for the card the programming
// terminal reports and hands it to an owner that is a RiceventeCardProgrammata.
class TFormConfermaProgrammazioneTerminaleAccessi : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfermaProgrammazioneTerminaleAccessi(QWidget* owner = nullptr, Connection* db = nullptr);
    ~TFormConfermaProgrammazioneTerminaleAccessi() override;

    int Esegui(int NumeroTerminale, int IdComando, const QString& Param1, const QString& Param2,
               bool AutoConferma);

    // Sends the command shown ("Conferma").
    void btnConfermaClick();

    // Polls of the card wait before it gives up.
    static constexpr int MassimoAttesaCard = 30;

    QLineEdit* editNumeroTerminale;
    QLineEdit* editDescrizioneTerminale;
    QLineEdit* editArea;
    QLineEdit* editIndirizzoIP;
    QLineEdit* editIdComando;
    QLineEdit* editDescrizioneComando;
    QLineEdit* editParam1;
    QLineEdit* editParam2;
    QProgressBar* pbProgresso;
    QLabel* shStato;        // the status light
    QLabel* lblStato;
    QCheckBox* ckTieniAperta;
    QPushButton* btnConferma;
    QPushButton* btnAnnulla;
    QTimer* tmrAttesaCard;
    QTimer* tmrChiusura;

public slots:
    void done(int risultato) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    Connection& db() const;
    void costruisci();
    void mostraSuccesso();
    void impostaLuce(const QString& colore);
    void pianificaChiusura();
    void avviaAttesaCard();
    void tmrAttesaCardTimer();
    void ripristinaImpostazioni();
    void memorizzaImpostazioni();

    Connection* db_;
    int numeroTerminale_ = 0;
    int idComando_ = 0;
    QString indirizzo_;
    int porta_ = 0;
    bool autoConferma_ = false;
    bool autoConfermaFatta_ = false;
    bool successo_ = false;
    int tentativiCard_ = 0;
};
