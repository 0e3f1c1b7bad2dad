#pragma once
#include "db/RowSet.h"
#include <QDialog>

class QLabel;
class QPushButton;

// "Informazione Lotto": the read-only facts of one lot. A lot without an
// incoming delivery note (a production lot) still shows its article and
// quantity.
class TFormInfoLotto : public QDialog {
    Q_OBJECT
public:
    explicit TFormInfoLotto(QWidget* owner = nullptr);

    // Reads the lot and shows the dialog modally.
    void MostraLotto(int IdLotto);
    // Reads the lot into the fields (empty fields for a lot that does not exist).
    void CaricaLotto(int IdLotto);
    const RowSet& queryLotto() const { return lotto_; }

    QLabel* lblLotto;
    QLabel* lblArticolo;
    QLabel* lblDescrizioneArticolo;
    QLabel* lblDDT;
    QLabel* lblDataDDT;
    QLabel* lblFornitore;
    QLabel* lblLottoFornitore;
    QLabel* lblQtaIniziale;
    QLabel* lblUnitaMisura;
    QPushButton* btnOK;

private:
    RowSet lotto_;
};
