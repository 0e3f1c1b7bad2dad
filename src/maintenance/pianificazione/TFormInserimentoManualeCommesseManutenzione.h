#pragma once
#include <QDialog>

class QDateEdit;
class QPushButton;

// "Crea Commessa": one maintenance job order of the planning window's focused
// maintenance on a chosen day.
class TFormInserimentoManualeCommesseManutenzione : public QDialog {
    Q_OBJECT
public:
    TFormInserimentoManualeCommesseManutenzione(int idDistinta, QWidget* owner = nullptr);

    // Shows the dialog modally; true when a job order was written.
    bool Esegui();
    // "&Crea Commessa": true when written (the dialog then closes).
    bool Crea();

    QDateEdit* editData;
    QPushButton* btnCrea;
    QPushButton* btnAnnulla;

private:
    int idDistinta_;
    bool creata_ = false;
};
