#pragma once
#include <QDialog>
#include <optional>

class QComboBox;
class QPushButton;
class QRadioButton;

// "Stampa Obiettivi": every objective or those of one year. With the dialog
// seam on, the request "stampa_obiettivi" (valori: "anni") is asked instead:
// an empty answer is "Annulla", 0 "Stampa Tutto", a year "Stampa Anno".
class TFormStampaObiettivi : public QDialog {
    Q_OBJECT
public:
    explicit TFormStampaObiettivi(const QList<int>& anni, QWidget* parent = nullptr);

    struct Scelta {
        std::optional<int> anno;   // none: every year
    };
    // The user's choice; none after "Annulla".
    static std::optional<Scelta> Chiedi(const QList<int>& anni, QWidget* parent);

    QRadioButton* rbStampaTutto;
    QRadioButton* rbStampaAnno;
    QComboBox* cbAnno;
    QPushButton* btnStampa;
    QPushButton* btnAnnulla;
};
