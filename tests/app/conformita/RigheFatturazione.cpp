#include "app/conformita/RigheConformita.h"

QList<RigaConformita> righeConformitaFatturazione() {
    return {};
}
