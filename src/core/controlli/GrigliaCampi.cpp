/*
 * Turns posto_, a running count of label and field pairs, into a grid cell: the quotient by
 * colonne_ is the row, twice the remainder the label's column. With three pairs per row, 4 gives
 * row 1, column 2.
 */
#include "core/controlli/GrigliaCampi.h"
#include <QGridLayout>
#include <QLabel>

QLabel* GrigliaCampi::posa(const QString& etichetta, QWidget* campo, int larghezza) {
    auto* l = new QLabel(etichetta, griglia_->parentWidget());
    l->setBuddy(campo);
    const int riga = posto_ / colonne_, colonna = (posto_ % colonne_) * 2;
    griglia_->addWidget(l, riga, colonna);
    griglia_->addWidget(campo, riga, colonna + 1, 1, larghezza);
    posto_ += larghezza == 1 ? 1 : colonne_;
    return l;
}

void GrigliaCampi::posaSenzaEtichetta(QWidget* campo) {
    griglia_->addWidget(campo, posto_ / colonne_, (posto_ % colonne_) * 2, 1, 2);
    ++posto_;
}
