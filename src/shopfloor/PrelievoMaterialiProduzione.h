#pragma once
#include "db/Decimal.h"
#include <QString>

// The production picking frame as the recording window uses it. The window
// creates it by name through the window registry (frame
// "TFramePrelievoMaterialiProduzione") and reaches it only through this
// interface; while no frame is registered the picking panel stays empty.
class PrelievoMaterialiProduzione {
public:
    virtual ~PrelievoMaterialiProduzione() = default;
    // Loads the picks of the job order for its total quantity.
    virtual void CaricaPrelieviCommessa(const QString& codiceCommessa, const Decimal& quantitaTotale) = 0;
    // btnNuovoPrelievo, btnConfermaPrelievo, btnEliminaPrelievo and
    // btnRiversaPrelievo always shown.
    virtual void MostraComandiPrelievo() = 0;
};
