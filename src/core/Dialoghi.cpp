#include "core/Dialoghi.h"

std::optional<QVariant> RisposteDialoghi::rispondi(const RichiestaDialogo& richiesta,
                                                   const QVariant& predefinita) {
    if (!attiva_)
        return std::nullopt;
    richieste_.append(richiesta);
    if (coda_.isEmpty())
        return predefinita;
    return coda_.takeFirst();
}

void RisposteDialoghi::azzera() {
    coda_.clear();
    richieste_.clear();
}

RisposteDialoghi& risposte() {
    static RisposteDialoghi istanza;
    return istanza;
}
