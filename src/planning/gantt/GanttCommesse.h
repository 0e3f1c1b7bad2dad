#pragma once
#include "db/TipoDocumento.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include <QDate>
#include <QMap>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// The job-order Gantt without widgets: the open job orders starting within
// the next 30 days with their tickets' planned periods over 60 shown days,
// the drag of a ticket bar's start or end and the write of the dates it
// changes, and the count of a machine's tickets per day.
namespace gantt {

constexpr int GiorniMostrati = 60;
constexpr int GiorniAvvio = 30;

// One ticket of the chart.
struct RigaGantt {
    QString codiceCommessa;
    QString codiceBolla;
    QDate inizioCommessa;
    QDate fineCommessa;
    QDate inizioBolla;
    QDate fineBolla;
    QString risorsa;                 // risorsa_tecnologica_default
    QString codiceArticolo;
    QString descrizioneArticolo;
    int fase = 0;
    Decimal prodotta;
    Decimal daProdurre;
    bool commessaAvviata = false;
    // The ticket's planned dates as read: the write refuses a ticket another
    // station changed meanwhile.
    QDate inizioLetto;
    QDate fineLetto;
};

// One job order of the chart, kept by its code.
struct TCommessa {
    QString codice;
    QString codiceArticolo;
    QString descrizioneArticolo;
    QDate inizio;
    QDate fine;
};

struct DatiGantt {
    QDate dal;                            // "Periodo dal": day column 1
    std::vector<RigaGantt> righe;         // in the query's order, each ticket once
    QMap<QString, TCommessa> commesse;
    QStringList ordineCommesse;           // job orders in the order of their first ticket

    QDate giorno(int colonna) const { return dal.addDays(colonna); }   // colonna 0 ... 59
    int colonnaDi(const QDate& d) const { return int(dal.daysTo(d)); }
};

// The tickets of the open job orders whose planned start is
// before `dal` + 30 days, by planned start, job order and phase.
DatiGantt carica(Connection& db, const QDate& dal);

// The day caption: "D" Sunday, "L" Monday, "M" Tuesday and Wednesday, "G",
// "V", "S".
QString letteraGiorno(const QDate& d);
bool festivo(const QDate& d);   // Saturday or Sunday

// Day columns (0-based) a bar covers: the start moved to the first shown
// day when earlier, the end to the last when later and never before the
// start; nothing when the bar lies wholly outside or has no start.
std::optional<std::pair<int, int>> colonneBarra(const QDate& inizio, const QDate& fine, const QDate& dal,
                                                int giorni = GiorniMostrati);
// The group bar of a job order: start moved to the chart's start when
// earlier; end moved to the start when earlier than it; capped at the last
// shown day.
std::optional<std::pair<int, int>> colonneCommessa(const TCommessa& c, const QDate& dal);

enum class Modo { Inizio = 0, Fine = 1, Mezzo = 2, Fuori = 3 };
// The drag mode of a mouse-down on day p of a ticket planned s ... e.
Modo modoTrascinamento(const QDate& p, const QDate& s, const QDate& e, bool primaColonna);

// A drop of the bar dragged in `modo` on day `d` of ticket `riga`, then the
// dates of its job order from its tickets (min start, max end), written in
// one unit of work: the tickets' planned dates and the job order's planned
// start and close together or not at all. On a failure the chart is as it
// was and the error reaches the caller.
void rilascia(Connection& db, DatiGantt& dati, int riga, Modo modo, const QDate& d);

// The writing half of rilascia: the job order's tickets and its dates from
// the chart's rows, in one unit of work. A ticket changed by another station
// since it was read raises ERecordModificato.
extern const ComandoDocumento ComandoDateSulGantt;
void aggiornaDateCommessa(Connection& db, DatiGantt& dati, const QString& codiceCommessa);

// How many of the machine's tickets are planned on each shown day.
std::vector<int> occupazioneRisorsa(const DatiGantt& dati, const QString& risorsa);
// A day with more than one ticket of the machine is overloaded.
inline bool sovraccarico(int tickets) { return tickets > 1; }

}  // namespace gantt
