#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "Stampa Elenco Fatture": the invoices of one year whose numbers lie in a
// range, printed by number through the invoice print module. Shown modally;
// "OK" prints and closes with the result OK, "Annulla" closes with Cancel.
class TFormStampaElencoFatture : public QDialog {
    Q_OBJECT
public:
    explicit TFormStampaElencoFatture(QWidget* owner = nullptr);

    void FormCreate();
    // Text that is not a whole number raises EKvaValidation and prints nothing.
    void btnOkClick();
    void btnAnnullaClick();

    // The first and the last number found by the last "OK" (0 when none).
    int PrimoNumero() const { return primo_; }
    int UltimoNumero() const { return ultimo_; }

    QLineEdit* editDalNumero;
    QLineEdit* editAlNumero;
    QLineEdit* editAnno;
    QPushButton* btnOk;
    QPushButton* btnAnnulla;

private:
    int primo_ = 0;
    int ultimo_ = 0;
};
