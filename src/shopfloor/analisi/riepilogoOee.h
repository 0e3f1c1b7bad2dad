#pragma once
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;

// The OEE summary's figures without widgets. set_oee fills the session's own
// grafico_oee (one row per period, the total row last with anno 10000); the
// rest is computed here from it. Quotas are percentages, times hours unless
// said otherwise; a quota whose denominator is zero is left empty (NULL).
namespace riepilogoOee {

inline constexpr int AnnoTotale = 10000;
enum Periodicita { Mesi = 0, Settimane = 1 };

// First charted column and the layout of grafico_oee by position.
inline constexpr int PosBuoni = 16, PosScarti = 17, PosRilavorare = 18, PosMicrofermate = 19,
                     PosSospXEff = 20, PosSospNonEff = 21, PosPrimoGruppo = 22;

// The machines handed to set_oee: NULL (every machine) when the list is all
// selected or nothing is ticked, otherwise the ticked codes.
QVariant risorseSetOee(const QStringList& selezionati, bool tuttiSelezionati);
// Runs set_oee and reads grafico_oee ordered by anno and periodo.
RowSet calcolaGrafico(Connection& db, const QVariant& risorse, const QDate& inizio, const QDate& fine,
                      int periodicita);

// "anno/periodo": the one key the print links periods, breakdown rows
// ("anno/periodo/codice", chiave_gruppo) and suspension types by.
QString chiavePeriodo(int anno, int periodo);
// "Gennaio" ... "Dicembre", "Settimana n°: 7", or "Media Periodo".
QString descrizionePeriodo(int periodo, int periodicita);
// (A / 100) x (E / 100) x (Q / 100) x 100; NULL when a quota is.
QVariant indiceOee(const QVariant& disponibilita, const QVariant& efficienza, const QVariant& qualita);

// The sums the total row's quotas come from (period rows only).
struct Somme {
    double uptime = 0, sospXEff = 0, tempoStandard = 0, buoni = 0, scarti = 0, rilavorare = 0;
    int periodi = 0;
    double tempoStandardMedio() const { return periodi ? tempoStandard / periodi : 0; }
};
// mdPeriodo: anno, etichetta, periodo, indice_oee, quota_di_qualita,
// quota_efficienza, grado_disponibilita, descrizione_periodo. The total row
// takes "---" and the whole range's quotas from the sums.
RowSet calcolaPeriodi(const RowSet& grafico, int periodicita, Somme* somme = nullptr);

// mdGruppi (positions 16-18 and the groups from 22) and mdGruppiXEff
// (16-18, 20, 21): anno, periodo, codice, descrizione, valore, percentuale.
// The share is the column over the sum of the five charted columns.
struct Ripartizioni {
    RowSet gruppi;
    RowSet gruppiXEff;
};
Ripartizioni calcolaRipartizioni(const RowSet& grafico, const QMap<int, QString>& nomiGruppi);
QMap<int, QString> nomiGruppi(Connection& db);

// Suspension types of the session's last set_oee run per period and
// breakdown row (anno, periodo, codice, tipo, descrizione, tempo_sospensione),
// the whole range's under the total row. xEfficienza: codice is
// "sospensioni_x_efficienza" or "sospensioni_non_efficienza"; otherwise "g" +
// the group's id.
RowSet leggiDettagliSospensioni(Connection& db, bool xEfficienza);

// Pareto rows of the same run: n (1 for the most hours), id_gruppo_sospensione,
// codice_sospensione, descrizione_sospensione, anno, ore; group 1 and slices
// without a suspension left out.
RowSet leggiPareto(Connection& db);
// k + 0.5, k the n of the first row at which the running hours reach 80 %
// of the total; nothing without hours.
std::optional<double> fineBandaPareto(const RowSet& pareto);

// The hint of a clicked bar: title, line break, its share of the period's
// stacked total as "#.00" and " %".
QString suggerimentoBarra(const QString& titolo, double valore, double totale);
// "Diagramma OEE / Periodo: dal:..." with the trimmed machine codes.
QString titoloGrafico(const QString& inizio, const QString& fine, const QStringList& codici);
// The codes as they stand inside the condition's parentheses: 'A','B'.
QString risorseReport(const QStringList& selezionati, bool tuttiSelezionati);

// The five charted columns with their series titles, in order.
struct SerieOee {
    QString colonna;
    QString titolo;
    QString descrizione;   // the breakdown row's text
};
const QList<SerieOee>& serieGrafico();

}  // namespace riepilogoOee

namespace riepilogoOee {
// The rows of `righe` of one period (and one breakdown code, when given).
RowSet righeDi(const RowSet& righe, int anno, int periodo, const QString& codice = {});
}  // namespace riepilogoOee
