#pragma once
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

// The week, class and machine choice of a weekly board, without widgets:
// the week holding the current date (Monday 00:00 to Sunday's last instant,
// ISO number), seven days forward and back, the class parameter of the
// board's query ("*" for every class) and the client-side filter of a ticket
// list to the machines shown.
//
// Embedding: keep one per board; call impostaData, read lunedi() and
// parametroClasse() to load, then impostaRisorseMostrate(model codes) and
// ask ammetteRisorsa for each ticket's associated machine.
class FiltroSettimanaRisorse {
public:
    void impostaData(const QDate& data);
    void settimanaSuccessiva() { impostaData(data_.addDays(7)); }
    // Seven days back, also from week 1 (into the previous year).
    void settimanaPrecedente() { impostaData(data_.addDays(-7)); }

    QDate data() const { return data_; }
    QDate lunedi() const { return lunedi_; }
    QDate domenica() const { return lunedi_.addDays(6); }
    QDateTime inizioSettimana() const;
    QDateTime fineSettimana() const;   // Sunday 23:59:59.999
    int numeroSettimana() const { return numero_; }
    QString etichettaSettimana() const { return QStringLiteral("Week %1").arg(numero_); }
    QString etichettaPeriodo() const;

    void impostaTutteLeClassi(bool tutte) { tutte_ = tutte; }
    bool tutteLeClassi() const { return tutte_; }
    void impostaClasse(const QString& classe) { classe_ = classe; }
    QString classe() const { return classe_; }
    // "*" with every class, else the chosen class; empty when nothing is chosen
    // (the board stays empty).
    QString parametroClasse() const;

    void impostaFiltroRisorse(bool attivo) { filtroRisorse_ = attivo; }
    bool filtroRisorse() const { return filtroRisorse_; }
    void impostaRisorseMostrate(const QStringList& codici);
    // With the filter on, a machine passes when shown; with none shown, all pass.
    bool ammetteRisorsa(const QString& risorsaAssociata) const;

private:
    QDate data_;
    QDate lunedi_;
    int numero_ = 0;
    bool tutte_ = false;
    QString classe_;
    bool filtroRisorse_ = true;
    QSet<QString> mostrate_;
};
