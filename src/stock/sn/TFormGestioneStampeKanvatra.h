#pragma once
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;

// "Gestione Stampe SN": sends the labels of a job order's serials to a label
// printer on a serial port or over TCP/IP. The caller sets the properties
// "CodiceCommessa", "SNDa", "SNA" (0 and 0 in list mode), "Elenco" (serials
// as decimal texts) and "ModoElenco", then runs exec(): Accepted once the
// labels were sent. The dialog writes nothing to the database.
class TFormGestioneStampeKanvatra : public QDialog {
    Q_OBJECT
public:
    explicit TFormGestioneStampeKanvatra(QWidget* owner = nullptr);

    // OK: prints and closes with Accepted; a failure shows its message and
    // leaves the dialog open.
    void BitBtn2Click();

    QRadioButton* rbSeriale;
    QRadioButton* rbTcpIp;
    QComboBox* cbPorta;
    QLineEdit* editIndirizzoIP;
    QLineEdit* editPortaTCP;
    QPushButton* btnOk;
    QPushButton* btnAnnulla;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void costruisci();
    void caricaPorte();
    void aggiornaConnessione();
    void stampa();
};
