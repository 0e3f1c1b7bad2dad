/*
 * Turns days and instants into the bounds that planning and shop-floor queries use: ISO weeks,
 * shifts, working days from 06:00, consumption periods and delivery dates. The week functions
 * build on one another: LunediSettimana finds a week's Monday, and its neighbours, its Sunday and
 * the year's list are derived from that date. The shift functions work in the same way, with
 * SelezioneTurni joining one shift start and one shift end. No state is kept, so calls can come in
 * any order.
 */
#include "KvaDate.h"

namespace KvaDate {

QDateTime InizioGiorno(const QDate& giorno) { return QDateTime(giorno, QTime(0, 0)); }

QDateTime FineGiorno(const QDate& giorno) { return QDateTime(giorno.addDays(1), QTime(0, 0)); }

// The comparison is strict: with `adesso` at 10:00:00 a start at 10:00:05 is not scheduled yet,
// one at 10:00:06 is.
bool InProgrammazione(const QDateTime& inizio, const QDateTime& adesso) { return inizio > adesso.addSecs(5); }

bool OltreOre(const QDateTime& inizio, const QDateTime& adesso, int ore) {
    // An invalid start gives false. The product is made in 64 bits so that a large `ore` cannot
    // overflow int, and exactly `ore` hours is not yet over.
    return inizio.isValid() && inizio.secsTo(adesso) > qint64(ore) * 3600;
}

SettimanaIso SettimanaDi(const QDate& giorno) {
    SettimanaIso s;
    // weekNumber also writes the ISO year into s.anno, which near New Year can differ from
    // giorno.year(). An invalid day gives week 0.
    s.settimana = giorno.weekNumber(&s.anno);
    return s;
}

int SettimaneAnno(int anno) {
    // 28 December always lies in the year's last ISO week.
    return QDate(anno, 12, 28).weekNumber();
}

QDate LunediSettimana(int anno, int settimana) {
    // This check keeps week 53 of a 52-week year from silently becoming week 1 of the next.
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

// Stepping by date rather than by number lets SettimanaDi settle the year change and the 52 or 53
// weeks.
SettimanaIso SettimanaPrecedente(const SettimanaIso& s) {
    return SettimanaDi(LunediSettimana(s.anno, s.settimana).addDays(-7));
}

SettimanaIso SettimanaSuccessiva(const SettimanaIso& s) {
    return SettimanaDi(LunediSettimana(s.anno, s.settimana).addDays(7));
}

// --- Process-data periods ---

Periodo UltimiMinuti(const QDateTime& adesso, int minuti) { return {adesso.addSecs(-qint64(minuti) * 60), adesso}; }

// --- Planning times ---

QString FormattaTempo(const Decimal& x) {
    const Decimal v = x * Decimal("2.5");
    const Decimal giorni = v.truncate(0);
    // Each unit is cut off, not rounded, and its remainder goes on to the next. For x = 0.41, v is
    // 1.025: 1 day, then 0.025 * 24 = 0.6 hours, so 0 hours and 36 minutes, giving "1gg 36m ".
    const Decimal oreEsatte = (v - giorni) * Decimal(24);
    const Decimal ore = oreEsatte.truncate(0);
    const Decimal minuti = ((oreEsatte - ore) * Decimal(60)).truncate(0);
    QString testo;
    if (!giorni.isZero()) testo += QString::number(giorni.toLongLong()) + "gg ";
    if (!ore.isZero()) testo += QString::number(ore.toLongLong()) + "h ";
    if (!minuti.isZero()) testo += QString::number(minuti.toLongLong()) + "m ";
    return testo;
}

// --- Working days from 06:00 and shift windows ---

QDateTime InizioGiornoLavorativo(const QDate& giorno) { return QDateTime(giorno, QTime(6, 0)); }

FinestraTurni FinestraLavorazioni(const QDate& d1, const QDate& d2) {
    // With d1 the 10th and d2 the 12th the window ends on the 12th at 06:00, so d2's own working
    // day is left out; FinestraEfficienza would end on the 13th.
    return {InizioGiornoLavorativo(d1), InizioGiornoLavorativo(d1 == d2 ? d1.addDays(1) : d2)};
}

FinestraTurni FinestraEfficienza(const QDate& d1, const QDate& d2) {
    return {InizioGiornoLavorativo(d1), InizioGiornoLavorativo((d1 == d2 ? d1 : d2).addDays(1))};
}

QDateTime InizioTurnoDi(const QDateTime& t) {
    const QDate g = t.date();
    const int h = t.time().hour();
    if (h < 6) return QDateTime(g.addDays(-1), QTime(22, 0));
    return QDateTime(g, QTime(h < 14 ? 6 : h < 22 ? 14 : 22, 0));
}

// The end is strictly after t: 14:00 sharp already belongs to the 14-22 shift and gives 22:00.
QDateTime FineTurnoDi(const QDateTime& t) {
    const QDate g = t.date();
    const int h = t.time().hour();
    if (h < 6) return QDateTime(g, QTime(6, 0));
    if (h >= 22) return QDateTime(g.addDays(1), QTime(6, 0));
    return QDateTime(g, QTime(h < 14 ? 14 : 22, 0));
}

FinestraTurni SelezioneTurni(const QDateTime& pressione, const QDateTime& rilascio) {
    // Ordering the two ends first keeps a backward drag from giving a window that ends before it
    // starts.
    const bool invertita = rilascio < pressione;
    return {InizioTurnoDi(invertita ? rilascio : pressione), FineTurnoDi(invertita ? pressione : rilascio)};
}

QList<SettimanaElenco> ElencoSettimane(int anno) {
    QList<SettimanaElenco> settimane;
    for (int s = 1; s <= SettimaneAnno(anno); ++s)
        settimane.append({s, LunediSettimana(anno, s), DomenicaSettimana(anno, s)});
    return settimane;
}

// --- material planning ---

PeriodoConsumi ConsumiStessaStagione(const QDate& oggi) {
    const int giorniAnno = oggi.daysInYear();
    // For 15 March 2025 (365 days) this gives 1 March 2024 less 60 days, 1 January 2024, to 15
    // March 2024 plus 30 days, 14 April 2024.
    return {QDate(oggi.year(), oggi.month(), 1).addDays(-giorniAnno - 60), oggi.addDays(-giorniAnno + 30)};
}

QDate FineMese(const QDate& giorno) { return QDate(giorno.year(), giorno.month(), giorno.daysInMonth()); }

QDate InizioNetting(const QDate& primo) { return primo.isValid() ? primo.addDays(-1) : QDate(); }

QDate DataConsegnaProposta(const QDate& primoScoperto, const QDate& limite, int anticipo, const QDate& oggi) {
    // Uncovered on 20 March with `anticipo` 10 gives 10 March; if `oggi` is 15 March, the result
    // is raised to 15 March.
    const QDate data = (primoScoperto.isValid() ? primoScoperto : limite).addDays(-anticipo);
    return data < oggi ? oggi : data;
}

}  // namespace KvaDate
