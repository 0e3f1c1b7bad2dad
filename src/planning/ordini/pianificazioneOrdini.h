#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "planning/simulazione.h"
#include <QDate>
#include <QList>
#include <QString>

class Connection;

// The rules of the open-order pivot, of the detail planning of one order line
// and of the planning hours chart, without widgets.
//
// Periods: months are calendar months of the calendar year; weeks follow the
// one ISO rule of KvaDate (a day belongs to its ISO week of its ISO year), so
// 31 December 2025 counts in week 1 of 2026 and the week columns are the
// chosen year's own weeks.
namespace pianificazioneOrdini {

enum class TipoPeriodo { Mesi = 1, Settimane = 2 };

// The kind an opening operation receives: 1 months, anything else weeks.
TipoPeriodo TipoDaCodice(int codice);
// 12, or the ISO weeks of the year (52 or 53).
int NumeroPeriodi(TipoPeriodo tipo, int anno);
// "Gennaio" ... "Dicembre".
QString NomeMese(int mese);
// The pivot's field of period k: "mese_k" / "mese_p_k", "settimana_k" / "settimana_p_k".
QString CampoPeriodo(TipoPeriodo tipo, int k, bool pianificato);
// First and last day of a period (numero 0: the whole year); invalid dates for
// a period the year does not have.
QPair<QDate, QDate> LimitiPeriodo(TipoPeriodo tipo, int anno, int numero);

// ---- pivot ----

// The header's lists: the years of the counters, the customers with orders.
RowSet LeggiAnni(Connection& db);
RowSet LeggiClienti(Connection& db);

// The one grouped query: per article, revision and period the open quantity
// of the customer's lines in state 0 and its planned part (codice_articolo,
// revisione_articolo, descrizione_articolo, periodo, quantita, pianificata).
// `primi` > 0: only the first that many articles by code (the first page).
RowSet LeggiPivotRaggruppato(Connection& db, TipoPeriodo tipo, int anno, const QString& cliente, int primi = 0);
// The grouped rows spread into one row per article and revision with the
// fields of CampoPeriodo (0 where a period has no line); periods beyond
// `periodi` are left out.
RowSet SpargiPivot(const RowSet& raggruppato, TipoPeriodo tipo, int periodi);
RowSet LeggiPivot(Connection& db, TipoPeriodo tipo, int anno, const QString& cliente, int primi = 0);
// The articles of the pivot's first page, drawn before the whole is read.
inline constexpr int ArticoliPrimaPagina = 60;

// The cell's style: Q not above 0 white, Q = P green, P = 0 red, else yellow.
QString StileCasella(const Decimal& quantita, const Decimal& pianificata);

// ---- detail planning ----

// "Settimana N Dal <Monday> Al <Sunday>", dates in the workstation's format.
QString EtichettaSettimana(int anno, int settimana);

// The lines in state 0 of the article revision delivered in the period, with
// `pianificato` (true or false from the line's kept link, NULL without one).
RowSet LeggiOrdiniPeriodo(Connection& db, const QString& articolo, int revisione, TipoPeriodo tipo, int anno,
                          int numero);
// Writes the edited descrizione_riga and data_consegna_prevista of the lines
// in one unit of work; a line another station changed since it was read is
// refused (ERecordModificato) and nothing is written.
void SalvaModifiche(Connection& db, RowSet& ordini);

// The production situation of an article (any revision).
RowSet LeggiOrdiniArticolo(Connection& db, const QString& articolo);
RowSet LeggiSnArticolo(Connection& db, const QString& articolo);
RowSet LeggiPackingArticolo(Connection& db, const QString& articolo);
// The direct components of the revision's BOM with need, stock, availability
// at the date and "ok".
RowSet LeggiMateriali(Connection& db, const QString& articolo, int revisione, int quantita, const QDate& data);

// The job order of the first link of the order line; empty when none.
QString CommessaDellaRiga(Connection& db, int idOrdine, int numeroRiga);
// valorizza_tempo_standard of the revision times the quantity.
Decimal TempoStimato(Connection& db, const QString& articolo, int revisione, const Decimal& quantita);

// The engine's options of the detail planning.
simulazione::Opzioni OpzioniDettaglio(const QDate& dataPianificazione);

struct RichiestaPianificazione {
    QString articolo;
    int revisione = 0;
    Decimal quantita;          // "Qta da Pianificare"
    QDate data;                // "Data Pianificazione"
    bool rigaPianificata = false;
    simulazione::RigaSelezionata riga;   // the focused line; quantitaPianificata is ignored
};
struct EsitoPianificazione {
    QString messaggio;
    bool confermata = false;
};
// "Pianifica Commessa": the checks, the deletion of the earlier simulation in
// a unit of work of its own, the simulation from the planning date and, when
// feasible, the confirmation of the focused line in one unit of work. All
// under the simulation's lock (refused while another planner holds it). A
// failed confirmation rolls back and raises EKvaError with the confirmation's
// message.
EsitoPianificazione PianificaCommessa(Connection& db, simulazione::Simulazione& s, const RichiestaPianificazione& r,
                                      const QDate& oggi);

// ---- planning hours chart ----

struct TempiPeriodo {
    int periodo = 0;
    Decimal daPianificare;
    Decimal pianificato;
    QString lblDaPianificare;
    QString lblPianificato;
};
// Lines in state 0 of every customer in the year (numero 0) or in one period:
// the standard time of lines without a link to plan, that of the linked job
// orders' remaining quantity planned.
QList<TempiPeriodo> LeggiRiepilogoTempi(Connection& db, TipoPeriodo tipo, int numero, int anno);

}  // namespace pianificazioneOrdini
