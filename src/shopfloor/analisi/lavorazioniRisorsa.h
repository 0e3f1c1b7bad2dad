#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class Connection;

// The per-machine work log and productivity without widgets. Work records'
// tempo_standard is minutes per piece; hours are hours, minutes minutes.
namespace lavorazioniRisorsa {

// Every machine with its area, by code; tempo_battuta is seconds per piece.
RowSet leggiRisorse(Connection& db);
// "Tempo di Ciclo  (min/pz)": tempo_battuta / 60; empty without one.
QString tempoCiclo(const QVariant& tempoBattuta);

// The machine's work records started from midnight of `dal` to midnight of
// `al` (the days of window W), with their ticket, job order (phantom
// articles left out) and the shift holding their start time, in the order
// id_lavorazione, job order, start, end; `index` is the Gantt line, a new
// one at each change of job order.
RowSet leggiLavorazioni(Connection& db, const QString& risorsa, const QDate& dal, const QDate& al);
// The suspensions ("SOSP", neither "MF" nor "L") of the same records, each on
// the line of the first work row of its job order (0 without one).
RowSet leggiSospensioni(Connection& db, const QString& risorsa, const QDate& dal, const QDate& al,
                        const RowSet& lavorazioni);

// The job orders of a window [S, E] over the Gantt rows, and the field text.
struct CommesseFinestra {
    QStringList codici;
    QString testo;   // "'C1', 'C2'" or "Nessuna commessa selezionata"
};
CommesseFinestra commesseFinestra(const RowSet& lavorazioni, const QDateTime& inizio, const QDateTime& fine);
// 100 x sum(good x minutes per piece) / minutes worked, over the machine's
// records started in [S, E] of the given job orders, rounded to 2 decimals;
// empty without job orders or worked time.
QVariant indiceEfficienza(Connection& db, const QString& risorsa, const QDateTime& inizio, const QDateTime& fine,
                          const QStringList& commesse);
// "Indice Efficienza (%):" text: the number, or "-".
QString testoIndice(const QVariant& indice);

// The articles and job orders of the machine's records in the period.
RowSet leggiArticoli(Connection& db, const QString& risorsa, const QDate& dal, const QDate& al);
RowSet leggiCommesse(Connection& db, const QString& risorsa, const QDate& dal, const QDate& al,
                     const QStringList& articoli);

// mdProduttivita: per tempo_standard (no article checked), per article and
// standard time (no job order checked) or per article, job order and
// standard time; t_netto is the "PROD" hours of the same records, summed
// on the same keys. The calculated columns are filled.
RowSet leggiProduttivita(Connection& db, const QString& risorsa, const QDate& dal, const QDate& al,
                         const QStringList& articoli, const QStringList& commesse);
// t_pz_lordo, t_reale, t_microf, D_scarti, D_rilav, D_microf, pz_ora of row r.
void calcolaRiga(RowSet& produttivita, int r);
// 60 / t_pz_lordo rounded to 2 decimals, halves to the even neighbour;
// empty for 0.
QVariant pezziOra(double tPzLordo);

// The company calendar's days from `dal` to `al`: data_di_lavoro, id_categoria.
// The caption of a Gantt row's column in the hint and in the question of a
// click (the field's name for a column it does not know), and the row as
// those lines: caption, ": " and the value, one per column.
QString didascalia(const QString& campo);
QString testoRiga(const RowSet& righe, int riga);
// "Vedi Turni" is checked while the time axis shows less than 11 days.
bool vediTurni(const QDateTime& inizio, const QDateTime& fine);

RowSet leggiCalendario(Connection& db, const QDate& dal, const QDate& al);
// The company's shifts: id, times of day.
RowSet leggiTurni(Connection& db);

}  // namespace lavorazioniRisorsa
