#include "app/conformita/RigheConformita.h"

QList<RigaConformita> righeConformitaSpedizioni() {
    return {};
}
