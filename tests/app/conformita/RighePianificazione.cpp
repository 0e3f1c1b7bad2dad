/*
 * Supplies an empty list: planning contributes no conformity entries.
 */
#include "app/conformita/RigheConformita.h"

QList<RigaConformita> righeConformitaPianificazione() {
    return {};
}
