#pragma once
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>

class Connection;

// The work-in-progress monitor without widgets: its lists by machine and by
// operator, the row states and their colours, the custom per-operator query,
// the refresh count, closing a work and writing a machine command.
namespace riepilogoLavorazioni {

inline const QString AreaTutte = QStringLiteral("TUTTE");
inline const QString MessaggioNonAttiva = QStringLiteral("Risorsa selezionata non attiva!");
inline const QString MessaggioReparto = QStringLiteral("Inserire il Reparto da Visualizzare");
inline const QString InterrogazioneOperatori = QStringLiteral("lavorazioni_in_corso_x_operatore");
// A work started longer ago than this is "not closed at the end of the shift".
constexpr int OreTurno = 8;

// ---- lists ----

// "TUTTE" "Intera area aziendale", then every area (`codice_area`, `nome_area`).
RowSet leggiAree(Connection& db);
// The %area condition: everything for "TUTTE" (or no area), else the area.
FrammentoSql condizioneArea(const QString& codiceArea);
// The %terminata condition of the main list.
FrammentoSql condizioneTerminata(bool soloAperte);

// One row per machine of the area with its work in progress (per machine
// view); `terminata` is the condition on the works joined.
RowSet leggiLavorazioni(Connection& db, const QString& codiceArea, const FrammentoSql& terminata);
// The machines with open work, for the chart: pieces good, scrap, to rework
// and a `sequenza` ordering the bars.
RowSet leggiLavorazioniAttive(Connection& db, const QString& codiceArea, const FrammentoSql& terminata);
// The event log of a work, by start.
RowSet leggiDettagli(Connection& db, int idLavorazione);
// The machine cards of an area: the machines with an open work first, then the others.
RowSet leggiRisorse(Connection& db, const QString& codiceArea);
// The commands of a machine (`acq.comandi_per_risorsa`).
RowSet leggiComandi(Connection& db, const QString& codiceRisorsa);

// ---- per-operator view ----

// The query of the per-operator view: the custom one stored under
// InterrogazioneOperatori, else the program's. Both hold %area and %terminata.
struct VistaOperatori {
    QString sql;
    QString configurazioneCampi;   // JSON, empty when none
    QString configurazioneStati;   // JSON, empty when none
    bool personalizzata = false;
};
VistaOperatori leggiVistaOperatori(Connection& db);
// Runs the per-operator query read-only, with the two macros replaced by
// their fixed fragments (values bound). A query without one of them fails
// ("Macro 'area' non trovata").
RowSet apriVistaOperatori(Connection& db, const QString& sql, const QString& codiceArea,
                          const FrammentoSql& terminata);

// A custom column: its field, caption and width (0 hides it).
struct ColonnaPersonalizzata {
    QString campo;
    QString didascalia;
    int larghezza = 0;
};
// The `configurazione_campi` array; elements without a field name are left
// out, anything that is not an array gives none.
QList<ColonnaPersonalizzata> colonnePersonalizzate(const QString& json);

// ---- row states ----

enum class Stato { InCorso = 1, Sospesa = 2, NonChiusa = 3, NonAttiva = 4 };

struct StileStato {
    QString didascalia;
    QColor sfondo;
    QColor testo;
};
using StiliStati = std::array<StileStato, 4>;   // states 1 to 4

// The legend's captions and colours as the monitor starts.
StiliStati stiliPredefiniti();
// `configurazione_stati` over `stili`: up to four objects with "caption" and
// "color" (a colour number, 0xBBGGRR as the desktop writes it) for states 1
// to 4; further elements and malformed ones are ignored.
StiliStati stiliPersonalizzati(const QString& json, StiliStati stili);
const StileStato& stile(const StiliStati& stili, Stato stato);

// Per machine: no work is idle; a work started more than OreTurno hours ago
// is not closed whatever its suspension; else suspended or in progress.
Stato statoMacchina(bool haLavorazione, bool sospesa, const QDateTime& inizio, const QDateTime& adesso);
// Per operator, from the query's Booleans: stato4 first, then stato2, and
// stato3 overrides.
Stato statoOperatore(bool stato2, bool stato3, bool stato4);
// A machine card: no work idle, cause "SOSP" suspended, else in progress,
// and not closed overrides.
Stato statoScheda(bool haLavorazione, const QString& causaleProduzione, bool nonChiuso);
// A card's text: red for an idle machine, grey for a work standing on a
// suspension code (`sospesa`: the production events are none), else black.
QColor testoScheda(bool haLavorazione, bool sospesa);

// ---- refresh ----

// The automatic refresh count: each tick moves it on by one (1 to 5); the
// fifth tick reloads and the count starts again.
constexpr int TickPerRicarica = 5;
constexpr int PassoBarra = 20;
int prossimoTick(int conteggio);
inline bool ricaricaAlTick(int conteggio) { return conteggio == TickPerRicarica; }

// ---- commands ----

// Closes the work in progress now; a row without a work raises
// MessaggioNonAttiva before anything runs.
void chiudiLavorazione(Connection& db, int idLavorazione);
// Writes the command row for the machine with a new braced GUID and a NULL
// state, as one short statement; returns the GUID.
QString scriviComando(Connection& db, const QString& codiceComando, const QString& codiceRisorsa,
                      const QString& valore);

}  // namespace riepilogoLavorazioni
