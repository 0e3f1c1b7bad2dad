#pragma once
#include "db/Decimal.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The row-fulfilment dialog: the caller fills the labels and the ordered
// quantity, shows it modally and reads the quantity to fulfil after "&Ok".
// It has no behaviour of its own.
class TFormEvadiRiga : public QDialog {
    Q_OBJECT
public:
    // The modal results of "&Ok" and "&Annulla".
    enum Esito { EsitoOk = 1, EsitoAnnulla = 3 };
    // The mask of both quantities.
    static inline const QString MascheraQuantita = QStringLiteral(" ,0.###;- ,0.###");

    explicit TFormEvadiRiga(QWidget* owner = nullptr);

    // "Q.tà in Ordine".
    void ImpostaQuantita(const Decimal& quantita);
    // The quantity typed in "Q.tà da Evadere" (0 when empty); EKvaValidation
    // when it is not a number.
    Decimal QuantitaDaEvadere() const;

    QLabel* labelCodice;
    QLabel* labelTesto;
    QLabel* labelUM;
    QLineEdit* editQtaOrdine;
    QLineEdit* editQtaEvadere;
    QPushButton* btnOk;
    QPushButton* btnAnnulla;
};
