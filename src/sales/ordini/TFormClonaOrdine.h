#pragma once
#include <QDialog>

class KvaEditData;
class QLabel;
class QLineEdit;
class QPushButton;

// The clone dialog of a customer order: the order id, the customer reference
// (editable) and the planned delivery date (today at first). "CLONA" copies
// the order with the server's clona_ordine_cliente and closes with the new id
// as modal result (abort when nothing was created); "ANNULLA" closes. The
// caller frees it. Registered by sales until purchasing brings its own.
class TFormClonaOrdine : public QDialog {
    Q_OBJECT
public:
    explicit TFormClonaOrdine(QWidget* owner = nullptr);

    Q_INVOKABLE int ClonaOrdineCliente(int IdOrdine, const QString& Riferimento);
    void btnClonaClick();

    QLabel* labelIdOrdine;
    QLineEdit* editRiferimento;
    KvaEditData* editDataConsegna;
    QPushButton* btnClona;
    QPushButton* btnAnnulla;

private:
    int idOrdine_ = 0;
};
