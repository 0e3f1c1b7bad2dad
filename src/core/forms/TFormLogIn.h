#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "LogIn": account, password and (under "Opzioni >>") host, database and
// port. "Accedi" connects through the data module and closes the dialog only
// when the connection is open; a failed attempt leaves it open.
//
// Remembered for the desktop user: the list of user names, the last one and
// the check box in the user's settings; the password only in the desktop
// keyring, and only when the check box was ticked at a successful login.
class TFormLogIn : public QDialog {
    Q_OBJECT
public:
    static constexpr int AltezzaRidotta = 290;   // client area, 96 dpi
    static constexpr int AltezzaEstesa = 325;
    static constexpr int Larghezza = 470;

    explicit TFormLogIn(QWidget* owner = nullptr);

    // Shows the dialog modally: Accepted once connected, Rejected for
    // "Annulla". With the dialog seam on, each queued answer is one attempt: a
    // QVariantMap with any of "utente", "password", "host", "database",
    // "porta", "ricorda" (the fields not given keep what the dialog shows), or
    // an empty QVariant for "Annulla".
    int Esegui();

    void btnLogInClick();
    void cxButton1Click();   // "Opzioni >>"

    // The logo of the edition and the login picture, relative to the executable's folder.
    static QString FileLogo(const QString& cartellaEseguibile, const QString& nomeEseguibile);
    static QString FileImmagineLogin(const QString& cartellaEseguibile);

    // Settings keys (QSettings of the desktop user) and the keyring key.
    static const QString ChiaveUtenti;
    static const QString ChiaveUltimoUtente;
    static const QString ChiaveRicorda;
    static const QString ChiavePassword;

    bool OpzioniVisibili() const;

    // The accessible name of a field from its label's text: without the
    // mnemonic marker "&" and the ":".
    static QString NomeAccessibile(QString testoEtichetta);

public slots:
    void done(int esito) override;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void ripristinaValori();
    void memorizzaValori();
    QVariantMap valoriMostrati() const;
    double scala() const;

    QLabel* ImageLogoLogin_;
    QLabel* ImageLogIn_;
    QComboBox* cbUsername_;
    QLineEdit* edPassword_;
    QCheckBox* ckRicordaNomeUtente_;
    QPushButton* btnLogIn_;
    QPushButton* btnAnnullaLogIn_;
    QPushButton* cxButton1_;
    QLineEdit* edHost_;
    QLineEdit* edDatabase_;
    QLineEdit* edPort_;
    bool ricordaAbilitato_ = false;
    bool estesa_ = false;
    bool inChiusura_ = false;
};
