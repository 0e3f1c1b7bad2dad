#pragma once
#include "db/RowSet.h"
#include <QString>
#include <QVariant>
#include <optional>

class Connection;

// A command written for a machine in acq.comandi_per_risorsa_in_corso and
// the acquisition service's answer in the same row, without a widget.
// stato_risposta: NULL waiting to be sent, -1 sent and waiting for the
// answer, -2 cancelled by the user; the service's other negative codes mean
// not finished, 0 or more finished.
namespace comandiPersonalizzati {

inline const QString TestoInvioInCorso = QStringLiteral("INVIO IN CORSO");
inline const QString TestoInAttesaRisposta = QStringLiteral("COMANDO INVIATO IN ATTESA DI RISPOSTA");
inline const QString TestoRisorsa = QStringLiteral("COMANDI INVIATI PER RISORSA ");
inline const QString DomandaUscita = QStringLiteral("Ci sono Comandi non completati, Uscire Comunque?");

constexpr int StatoInviato = -1;
constexpr int StatoAnnullato = -2;

// The command with this UUID (when still in progress) and every earlier
// command of the machine, newest first; only the newest one unless `tutti`.
RowSet LeggiComandi(Connection& db, const QString& risorsa, const QString& uuid, bool tutti);

// Polling goes on while some row is not finished; NULL is not negative, so a
// command nobody took yet does not keep it going.
bool CiSonoComandiNonFiniti(const RowSet& righe);
bool CiSonoComandiInAttesaDiRisposta(const RowSet& righe);

// The progress bar's next tick: 20, 40, ... 100, then from 0 again.
int ProssimoContatore(int contatore, int valoreBarra);
constexpr int PassoBarra = 20;

// Closing must be confirmed while the focused command is unsent or sent.
bool ChiusuraDaConfermare(const QVariant& stato);
// Sending again is possible only for a cancelled command.
bool RiprovaPossibile(const QVariant& stato);

// Sets stato_risposta of the command in one unit of work; std::nullopt
// writes NULL (the service sends it again).
void ImpostaStato(Connection& db, const QString& uuid, std::optional<int> stato);

// The window is closing: a command never sent or cancelled is withdrawn.
// True when the row was deleted.
bool RitiraSeNonInviato(Connection& db, const QString& uuid);

}  // namespace comandiPersonalizzati
