#pragma once
#include <QString>

class QGridLayout;
class QLabel;
class QWidget;

// Labelled fields laid out in a grid of `colonne` (label, field) pairs, left
// to right, then down: the header panels of the document windows.
class GrigliaCampi {
public:
    explicit GrigliaCampi(QGridLayout* griglia, int colonne = 3) : griglia_(griglia), colonne_(colonne) {}

    // The field under its label (the label's buddy). A field wider than one
    // grid column (`larghezza`) takes the rest of its row.
    QLabel* posa(const QString& etichetta, QWidget* campo, int larghezza = 1);
    // A field that names itself (a check box) across a label's and a field's column.
    void posaSenzaEtichetta(QWidget* campo);
    // The row after the one being filled, for widgets laid by hand, and the
    // row the next fields start from.
    int rigaSuccessiva() const { return posto_ / colonne_ + 1; }
    void vaiARiga(int riga) { posto_ = riga * colonne_; }

private:
    QGridLayout* griglia_;
    int colonne_;
    int posto_ = 0;
};
