#pragma once
#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QSpinBox;

// "Modifica Commessa in Pianificazione": the BOM copy of a simulated job
// order, edited through the BOM frame (reached by name through the window
// registry) between the simulation's units of work.
class TFormModificaDistintaPianificazione : public QDialog {
    Q_OBJECT
public:
    explicit TFormModificaDistintaPianificazione(QWidget* owner = nullptr);

    // Loads the job order's BOM and shows the dialog modally.
    void ApriDistintaCommessa(const QString& codiceCommessa);
    void CaricaDistintaCommessa(const QString& codiceCommessa);
    // In a unit of work of its own; an error rolls back and is not reported.
    void ImportaDistintaSuCommessa(const QString& codiceArticolo, int revisioneArticolo, const QString& codiceCommessa);
    void ImportaDistinta();
    void RipristinaDistinta();

    QWidget* frameDistinta() const { return frameDistinta_; }
    QLineEdit* editArticolo = nullptr;
    QSpinBox* editRevisione = nullptr;
    QPushButton* btnImportaDistinta = nullptr;
    QPushButton* btnRipristinaDistinta = nullptr;
    QPushButton* btnProsegui = nullptr;

protected:
    void done(int esito) override;

private:
    QPointer<QWidget> frameDistinta_;
    QString codiceCommessa_;
};
