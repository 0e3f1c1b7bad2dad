/*
 * Turns a period code and a given day into a pair of dates, and supplies the captions and codes of
 * the four preset buttons. Periodo works from the Monday of the given day's week for the codes
 * counted in weeks and from the day itself for those counted in days. CodiceStandard and
 * DidascalieStandard go by the same button index, so their order must stay in step.
 */
#include "core/controlli/PeriodiTemporali.h"

namespace periodi {

QDate LunediDellaSettimana(const QDate& giorno) {
    // For a Wednesday the shift is 1 - 3 = -2 days, for a Sunday 1 - 7 = -6.
    return giorno.addDays(1 - giorno.dayOfWeek());   // Qt numbers Monday 1 .. Sunday 7
}

std::optional<Intervallo> Periodo(int codice, const QDate& oggi) {
    const QDate lunedi = LunediDellaSettimana(oggi);
    switch (codice) {
    case 1: return Intervallo{lunedi.addDays(-7), oggi};
    case 2: return Intervallo{lunedi.addDays(-14), oggi};
    case 3: return Intervallo{oggi.addDays(-31), oggi};
    case 4: return Intervallo{oggi.addDays(-180), oggi};
    case 5: return Intervallo{oggi.addDays(-365), oggi};
    case 6: return Intervallo{oggi.addDays(-1), oggi};
    case 11: return Intervallo{oggi, lunedi.addDays(7)};
    case 12: return Intervallo{oggi, lunedi.addDays(14)};
    case 13: return Intervallo{oggi, oggi.addDays(31)};
    case 14: return Intervallo{oggi, oggi.addDays(180)};
    case 15: return Intervallo{oggi, oggi.addDays(365)};
    case 16: return Intervallo{oggi, oggi.addDays(1)};
    case 21: {
        const QDate inizio = lunedi.addDays(1);
        return Intervallo{inizio, inizio.addDays(7)};
    }
    case 23: {
        const QDate primo(oggi.year(), oggi.month(), 1);
        // The last day has to be computed, since a date such as 31 April would be an invalid
        // QDate.
        return Intervallo{primo, QDate(oggi.year(), oggi.month(), GiorniDelMese(oggi.month(), oggi.year()))};
    }
    case 25: return Intervallo{QDate(oggi.year(), 1, 1), QDate(oggi.year(), 12, 31)};
    case 26: return Intervallo{oggi, oggi};
    default: return std::nullopt;
    }
}

int GiorniDelMese(int mese, int anno) {
    switch (mese) {
    case 2: return QDate::isLeapYear(anno) ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    default: return 0;
    }
}

QStringList DidascalieIniziali() {
    return {"Ultime 2 Setti.ne", "Ultimo Mese", "Ultimo Semestre", "Ultimo Anno"};
}

QStringList DidascalieStandard(bool passato) {
    if (passato) return {"Ultime 2 Sett.ne", "Ultimo Mese", "Ultimo Semestre", "Ultimo Anno"};
    return {"Prossime 2 Sett.ne", "Prossimo Mese", "Prossimo Semestre", "Prossimo Anno"};
}

int CodiceStandard(int indice, bool passato) {
    // Button 1 gives 3 looking back and 13 looking ahead.
    return (passato ? 2 : 12) + indice;
}

}  // namespace periodi
