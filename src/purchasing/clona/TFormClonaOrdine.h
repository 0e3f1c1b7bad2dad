#pragma once
#include <QDialog>

class KvaEditData;
class QLabel;
class QLineEdit;
class QPushButton;

// "Clona Ordine": copies a purchase or customer order into a new one with a
// new planned delivery date. The caller creates it, calls ClonaOrdineFornitore
// or ClonaOrdineCliente (both return the modal result), and frees it: a result
// above 1000 is the new order's number, 3 means nothing was copied.
class TFormClonaOrdine : public QDialog {
    Q_OBJECT
public:
    static constexpr int Annullato = 3;

    explicit TFormClonaOrdine(QWidget* owner = nullptr);

    Q_INVOKABLE int ClonaOrdineCliente(int IdOrdine, const QString& Riferimento);
    Q_INVOKABLE int ClonaOrdineFornitore(int IdOrdine);
    // "CLONA": the copy by the server; the dialog closes with the new number,
    // or with 3 when nothing was copied. A number that is not an integer is
    // refused and the dialog stays open.
    void btnClonaClick();
    bool modoCliente() const { return cliente_; }

    QLineEdit* edtIdOrdineDaClonare;
    KvaEditData* edtDate;
    QLabel* lblRiferimentoOrdine;
    QLineEdit* edtRiferimentoOrdine;
    QPushButton* btnClona;
    QPushButton* btnAnnulla;

private:
    int apri(int IdOrdine, bool cliente);

    bool cliente_ = false;
};
