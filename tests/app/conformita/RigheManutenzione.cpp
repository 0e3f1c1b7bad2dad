#include "app/conformita/RigheConformita.h"

QList<RigaConformita> righeConformitaManutenzione() {
    return {};
}
