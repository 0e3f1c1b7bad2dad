/*
 * Builds a two-button bar that sets or clears the `checked` column on each row of the grid handed
 * over through ImpostaDataSet; both buttons end in imposta, which does nothing while no grid or
 * row set is bound.
 */
#include "stock/inventario/TframeInventarioWizard.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/RowSet.h"
#include <QHBoxLayout>
#include <QPushButton>

TframeInventarioWizard::TframeInventarioWizard(QWidget* parent) : QWidget(parent) {
    setObjectName("TframeInventarioWizard");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    btnSelezionaTutti = new QPushButton("Seleziona Tutti", this);
    btnSelezionaTutti->setObjectName("btnSelezionaTutti");
    btnDeselezionaTutti = new QPushButton("Deseleziona Tutti", this);
    btnDeselezionaTutti->setObjectName("btnDeselezionaTutti");
    h->addWidget(btnSelezionaTutti);
    h->addWidget(btnDeselezionaTutti);
    h->addStretch(1);
    connect(btnSelezionaTutti, &QPushButton::clicked, this, [this] { SelezionaTutti(); });
    connect(btnDeselezionaTutti, &QPushButton::clicked, this, [this] { DeselezionaTutti(); });
}

void TframeInventarioWizard::ImpostaDataSet(KvaGriglia* griglia) { griglia_ = griglia; }

void TframeInventarioWizard::SelezionaTutti() { imposta(true); }

void TframeInventarioWizard::DeselezionaTutti() { imposta(false); }

void TframeInventarioWizard::imposta(bool valore) {
    if (!griglia_ || !griglia_->rowSet()) return;
    RowSet& rs = *griglia_->rowSet();
    // The values go straight into the row set, so the model has to be refreshed afterwards for the
    // grid to show them. The current row then returns to the first, except in an empty list, which
    // has no row 0.
    for (int r = 0; r < rs.rowCount(); ++r) rs.setValue(r, "checked", valore);
    griglia_->modello()->aggiorna();
    if (rs.rowCount() > 0) griglia_->impostaRigaCorrente(0);
}
