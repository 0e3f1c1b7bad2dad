#include "app/conformita/RigheConformita.h"

QList<RigaConformita> righeConformitaAcquisti() {
    return {};
}
