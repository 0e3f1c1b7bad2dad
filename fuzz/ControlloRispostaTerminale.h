#pragma once
#include "risorse/accessi/ProtocolloTerminali.h"
#include <QByteArray>
#include <QString>

// What the access-terminal reply collector promises over any bytes a peer may
// send: the same outcome whether the bytes come at once or one by one, a
// reply made only of the bytes taken (ETXs that were data put back), a
// complete reply that covers its length byte, and no read past the limit.
// Empty when every promise holds, otherwise the one broken.
inline QString controllaRispostaTerminale(const QByteArray& letti) {
    namespace pt = protocolloTerminali;
    const pt::RaccoltaRisposta intera = pt::RaccogliRisposta(letti);
    pt::RaccoltaRisposta goccia;
    QByteArray arrivati;
    for (char c : letti) {
        if (goccia.stato != pt::StatoRisposta::InAttesa) break;
        arrivati.append(c);
        pt::ProseguiRaccolta(goccia, arrivati);
    }
    if (goccia.stato != intera.stato || goccia.risposta != intera.risposta)
        return QStringLiteral("byte per byte l'esito cambia");
    if (intera.consumati < 0 || intera.consumati > letti.size())
        return QStringLiteral("consumati fuori dai byte letti");
    const bool chiusa = intera.stato == pt::StatoRisposta::Completa || intera.stato == pt::StatoRisposta::Vuota;
    const QByteArray attesa = chiusa ? letti.left(intera.consumati - 1) : letti.left(intera.consumati);
    if (intera.risposta != attesa) return QStringLiteral("la risposta non e' fatta dei byte letti");
    switch (intera.stato) {
    case pt::StatoRisposta::Completa:
        if (!pt::RispostaCompleta(intera.risposta)) return QStringLiteral("completa senza coprire la lunghezza");
        break;
    case pt::StatoRisposta::Vuota:
        if (!intera.risposta.isEmpty()) return QStringLiteral("vuota con byte");
        break;
    case pt::StatoRisposta::TroppoLunga:
        if (letti.size() - intera.consumati <= pt::LunghezzaMassimaLettura)
            return QStringLiteral("troppo lunga entro il limite");
        break;
    case pt::StatoRisposta::InAttesa:
        if (letti.indexOf(pt::ETX, intera.consumati) >= 0) return QStringLiteral("in attesa con un ETX non letto");
        if (letti.size() - intera.consumati > pt::LunghezzaMassimaLettura)
            return QStringLiteral("in attesa oltre il limite");
        break;
    }
    return {};
}
