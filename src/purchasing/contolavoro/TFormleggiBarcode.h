#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "Leggi Barcode": one article barcode and a quantity, read by the caller
// after the dialog closes. No database work.
class TFormleggiBarcode : public QDialog {
    Q_OBJECT
public:
    explicit TFormleggiBarcode(QWidget* owner = nullptr);

    // The article code of a barcode: its text without the first two
    // characters (any prefix); empty for two characters or fewer.
    static QString articoloDaBarcode(const QString& barcode);

    // FormShow: barcode and article code cleared, quantity "0", focus on the barcode.
    void FormShow();
    // cxEditBarcodeExit: the article code from the barcode.
    void cxEditBarcodeExit();

    QLineEdit* cxEditBarcode;
    QLineEdit* cxEditCodiceArticolo;
    QLineEdit* cxEditQuantita;
    QPushButton* btnAggiornaPeriodo;   // "OK"

protected:
    void showEvent(QShowEvent* evento) override;
};
