#include "KvaDate.h"

namespace KvaDate {

QDateTime InizioGiorno(const QDate& giorno) { return QDateTime(giorno, QTime(0, 0)); }

QDateTime FineGiorno(const QDate& giorno) { return QDateTime(giorno.addDays(1), QTime(0, 0)); }

bool InProgrammazione(const QDateTime& inizio, const QDateTime& adesso) { return inizio > adesso.addSecs(5); }

bool OltreOre(const QDateTime& inizio, const QDateTime& adesso, int ore) {
    return inizio.isValid() && inizio.secsTo(adesso) > qint64(ore) * 3600;
}

SettimanaIso SettimanaDi(const QDate& giorno) {
    SettimanaIso s;
    s.settimana = giorno.weekNumber(&s.anno);
    return s;
}

int SettimaneAnno(int anno) {
    // 28 December always lies in the year's last ISO week.
    return QDate(anno, 12, 28).weekNumber();
}

QDate LunediSettimana(int anno, int settimana) {
    if (settimana < 1 || settimana > SettimaneAnno(anno)) return {};
    // 4 January always lies in week 1.
    return LunediDi(QDate(anno, 1, 4)).addDays(7 * (settimana - 1));
}

QDate DomenicaSettimana(int anno, int settimana) {
    const QDate lunedi = LunediSettimana(anno, settimana);
    return lunedi.isValid() ? lunedi.addDays(6) : QDate();
}

QDate LunediDi(const QDate& giorno) { return giorno.addDays(1 - giorno.dayOfWeek()); }

QDate DomenicaDi(const QDate& giorno) { return giorno.addDays(7 - giorno.dayOfWeek()); }

SettimanaIso SettimanaPrecedente(const SettimanaIso& s) {
    return SettimanaDi(LunediSettimana(s.anno, s.settimana).addDays(-7));
}

SettimanaIso SettimanaSuccessiva(const SettimanaIso& s) {
    return SettimanaDi(LunediSettimana(s.anno, s.settimana).addDays(7));
}

}  // namespace KvaDate
