#include "app/conformita/RigheConformita.h"

QList<RigaConformita> righeConformitaQualita() {
    return {};
}
