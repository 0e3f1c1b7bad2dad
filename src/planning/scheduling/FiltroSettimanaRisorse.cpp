/*
 * Keeps the date, class and machine choices of a weekly board; impostaData sets the date, its
 * Monday and its week number together, so the captions and the range read from them agree.
 */
#include "planning/scheduling/FiltroSettimanaRisorse.h"
#include "shared_units/KvaDate.h"

void FiltroSettimanaRisorse::impostaData(const QDate& data) {
    data_ = data;
    lunedi_ = KvaDate::LunediDi(data);
    numero_ = KvaDate::SettimanaDi(data).settimana;
}

QDateTime FiltroSettimanaRisorse::inizioSettimana() const { return KvaDate::InizioGiorno(lunedi_); }

QDateTime FiltroSettimanaRisorse::fineSettimana() const {
    return KvaDate::FineGiorno(domenica()).addMSecs(-1);
}

QString FiltroSettimanaRisorse::etichettaPeriodo() const {
    return lunedi_.toString("dd/MM/yyyy") + " - " + domenica().toString("dd/MM/yyyy");
}

// The chosen class stays stored under "*", so switching all classes off brings it back.
QString FiltroSettimanaRisorse::parametroClasse() const {
    return tutte_ ? QStringLiteral("*") : classe_;
}

void FiltroSettimanaRisorse::impostaRisorseMostrate(const QStringList& codici) {
    mostrate_ = QSet<QString>(codici.begin(), codici.end());
}

bool FiltroSettimanaRisorse::ammetteRisorsa(const QString& risorsaAssociata) const {
    if (!filtroRisorse_ || mostrate_.isEmpty()) return true;
    return mostrate_.contains(risorsaAssociata);
}
