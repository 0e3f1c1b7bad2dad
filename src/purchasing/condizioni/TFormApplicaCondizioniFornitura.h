#pragma once
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

// "Applica condizioni fornitura": which of the supplier's conditions the
// order window applies to its lines. A plain dialog: "OK" closes with 1,
// "Annulla" with 2.
class TFormApplicaCondizioniFornitura : public QDialog {
    Q_OBJECT
public:
    static constexpr int EsitoOk = 1;
    static constexpr int EsitoAnnulla = 2;

    explicit TFormApplicaCondizioniFornitura(QWidget* owner = nullptr);

    // "Solo se non caricato": only lines without a supplier code get one.
    bool SoloSenzaCodice() const;

    QCheckBox* ckApplicaListinoFornitore;
    QCheckBox* ckApplicaQuantitaMinima;
    QCheckBox* ckAggiornaCodiceArticoloFornitore;
    QGroupBox* rgTipoAggiornamento;
    QRadioButton* rbSoloSeNonCaricato;
    QRadioButton* rbTutti;
    QPushButton* btnOk;
    QPushButton* btnAnnulla;
};
