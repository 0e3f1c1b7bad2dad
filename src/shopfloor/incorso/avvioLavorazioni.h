#pragma once
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// Starting and changing work in progress without widgets: what the start
// dialog reads (operators, ticket, causes, areas), the ticket registry's
// conditions, the checks and the start itself.
namespace avvioLavorazioni {

inline const QString ErroreCampiMancanti = QStringLiteral("Non tutti i campi sono stati compilati");
inline const QString AreaTutte = QStringLiteral("000");

// What the dialog collected. `terminale` and `causale` are the texts of
// their fields.
struct Avvio {
    QList<int> operatori;
    QString bolla;
    QString risorsa;
    QDateTime inizio;
    QString terminale;
    QString causale;
    bool modalitaCambio = false;
};

// Empty when every field is given, else ErroreCampiMancanti.
QString controllaAvvio(const Avvio& avvio);
// The fields left empty, in the dialog's order: "operatori", "bolla",
// "risorsa", "inizio", "terminale", "causale".
QStringList campiMancanti(const Avvio& avvio);

// `id_operatore`, `nome_operatore`, `cognome_operatore`, `codice_area`; no
// row for an unknown id.
RowSet leggiOperatore(Connection& db, int idOperatore);
// `codice_bolla_lavoro`, `descrizione_fase`, `codice_area` of a ticket; no
// row for an unknown code.
RowSet leggiBolla(Connection& db, const QString& codiceBolla);
// `id_causale_lavorazione`, `nome_causale_lavorazione` offered for an area.
RowSet leggiCausali(Connection& db, const QString& codiceArea);
// "000" "TUTTE", then every area (`codice_area`, `nome_area`).
RowSet leggiAree(Connection& db);
// "TUTTE" is "000".
QString normalizzaArea(const QString& area);

// The ticket registry's fixed condition at creation: open job orders, and
// with the department area filter on (setting "PRODUZIONE" /
// "FILTRO_AREA_REPARTO") the activities of the monitor area's
// `codice_attivita` or none.
bool filtroAreaReparto(Connection& db);
FrammentoSql condizioneIniziale(Connection& db, const QString& areaMonitor);
// The tickets' registry of the start dialog and of an operator's day, with
// the window's fixed condition.
DefinizioneRegistro registroBolle(const FrammentoSql& condizioneFissa);
// The operators registry's fixed condition: operators in service, with the
// department area filter on those of the monitor's area only.
FrammentoSql condizioneOperatori(Connection& db, const QString& areaMonitor);
// The condition of an area chosen in the dialog: every ticket for "000",
// else the area's tickets and those without area.
FrammentoSql condizioneArea(const QString& area);

// Starts one work per listed operator, as one unit of work: in change mode
// with a start that is not scheduled the operator's open works end at the
// start first; a scheduled work is closed at its start at once. Returns the
// new ids; a failure undoes every start and raises.
QList<int> avvia(Connection& db, const Avvio& avvio, const QDateTime& adesso);

}  // namespace avvioLavorazioni
