#include "app/conformita/RigheConformita.h"

QList<RigaConformita> righeConformitaProduzione() {
    return {};
}
