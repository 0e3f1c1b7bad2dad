#pragma once
#include "shopfloor/prelievi/TFormPrelieviRiversamentiProduzione.h"

// "Movimenti Interni" of a maintenance job order: the production dialog's
// twin without the activity choice. A pick goes from "Dal Magazzino" into
// the class type's work-in-progress store ("WP01" for maintenance, "WP03"
// for types 2 and 7), a return the other way; the operator is not preset;
// the pick list shows the job order's bill of materials with the held
// unloads; only types 2 and 7 update the job order's picked quantities.
class TFormPrelieviRiversamenti : public TFormPrelieviRiversamentiProduzione {
    Q_OBJECT
public:
    explicit TFormPrelieviRiversamenti(QWidget* owner = nullptr);
};
