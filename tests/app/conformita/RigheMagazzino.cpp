#include "app/conformita/RigheConformita.h"

QList<RigaConformita> righeConformitaMagazzino() {
    return {};
}
