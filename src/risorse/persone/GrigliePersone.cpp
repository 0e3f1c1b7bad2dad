/*
 * Places a grid and its navigation bar side by side in a new widget and returns both through the
 * reference parameters, ready for the window to connect.
 */
#include "risorse/persone/GrigliePersone.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include <QAction>
#include <QHBoxLayout>
#include <QWidget>

namespace grigliePersone {

QWidget* conBarra(QWidget* parent, KvaGriglia*& griglia, TFrameNavBarGriglia*& barra, const char* nomeGriglia,
                  const char* nomeBarra, RowSet* righe, std::vector<ColonnaGriglia> colonne,
                  const QString& titoloStampa) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    griglia = new KvaGriglia(w, nomeGriglia);
    // The grid works on the caller's row set, which must outlive that use.
    griglia->impostaRowSet(righe);
    griglia->modello()->impostaColonne(std::move(colonne));
    barra = new TFrameNavBarGriglia(w);
    barra->setObjectName(nomeBarra);
    barra->ImpostaGriglia(griglia);
    barra->ImpostaTitoloStampa(titoloStampa);
    barra->nbiAggiungi->setVisible(false);
    // Only the grid stretches.
    h->addWidget(griglia, 1);
    h->addWidget(barra);
    return w;
}

}  // namespace grigliePersone
