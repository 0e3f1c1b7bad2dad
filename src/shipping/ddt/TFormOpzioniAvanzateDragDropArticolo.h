#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Opzioni Avanzate Articolo": before an article goes on a document row, asks
// whether to insert the article itself (quantity, revision) or the first level
// of its bill of materials, each component's quantity multiplied by the
// chosen quantity.
class TFormOpzioniAvanzateDragDropArticolo : public QDialog {
    Q_OBJECT
public:
    explicit TFormOpzioniAvanzateDragDropArticolo(QWidget* owner = nullptr);

    // Loads the article, then shows the dialog modally; 1 after OK.
    int ApriPerArticolo(const QString& CodiceArticolo);
    // The loading step alone.
    void CaricaArticolo(const QString& CodiceArticolo);
    void btnOKClick();

    // What the callers read after OK.
    bool Esploso() const;
    Decimal Quantita() const;           // throws EKvaError on unreadable text
    QString Revisione() const;          // the text shown in "Revisione"
    const RowSet& PrimoLivello() const { return esploso_; }

    QLineEdit* editCodiceArticolo;
    QLineEdit* editDescrizioneArticolo;
    QLineEdit* editUnitaMisura;
    QCheckBox* ckGeneraDistinta;
    QComboBox* cbRevisione;
    QLineEdit* editQuantita;
    QRadioButton* rbArticoloPadre;
    QRadioButton* rbEsplosoPrimoLivello;
    QPushButton* btnOK;
    QPushButton* btnAnnulla;

private:
    RowSet revisioni_;
    RowSet esploso_;
};
