/*
 * Constructs the movements dialog in maintenance mode; the rest is inherited.
 */
#include "shopfloor/prelievi/TFormPrelieviRiversamenti.h"

TFormPrelieviRiversamenti::TFormPrelieviRiversamenti(QWidget* owner)
    : TFormPrelieviRiversamentiProduzione(owner, true) {}
