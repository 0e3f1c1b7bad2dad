#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>

class Connection;
class TZeranticPresenze;

// The rules of the terminal command dialog that need no widget: what it reads
// of the terminal, the command and the access rules, and how each command id
// becomes frames (protocolloTerminali) sent over one connection.
namespace comandiTerminale {

// Command ids of comandi_terminali_accessi, as the callers pass them.
enum IdComando {
    ComandoRegola = 1,
    ComandoProgramma = 3,
    ComandoDataOra = 5,
    ComandoTesto = 6,
    ComandoSirene = 13,
    ComandoCard = 14,
    ComandoNumeroTerminale = 26,
    ComandoProgrammaCard = 31,
};

struct Terminale {
    bool trovato = false;
    QString descrizione;
    QString nomeArea;
    QString indirizzoIp;   // empty for an unknown terminal: connecting then fails
};
Terminale leggiTerminale(Connection& db, int numeroTerminale);
QString descrizioneComando(Connection& db, int idComando);

// An access rule as it goes to a terminal. "Any period" goes as 1/1 to 31/12,
// "any time" as 00:00 to 23:59, a missing mask as 255 (any day), so a rule
// kept without those values still lets people in.
struct Regola {
    int id = 0;
    uint8_t giorniSettimana = 255;
    QDate dal;
    QDate al;
    QTime dalleOre;
    QTime alleOre;
};
std::optional<Regola> leggiRegola(Connection& db, int idRegola);
// The active rules of the terminal's area, by number.
QList<Regola> regoleAttiveTerminale(Connection& db, int numeroTerminale);

// The port of the terminals: 1235, unless Kanvatra.INI in the program folder
// says otherwise ([TERMINALI ACCESSI] Porta).
int portaTerminali(const QString& cartellaProgramma);

// The first card the acquisition service reports as programmed, 0 when none.
int primaCardProgrammata(Connection& db);

// Sends command `idComando` to the terminal: connects, sends its frames,
// disconnects (also when it fails). True when the terminal confirmed it: for
// the clock a reply came, for a rule the frames were written, for the other
// commands every frame got a reply that covers its length byte. Ids without a
// frame send nothing and give false. A parameter that does not fit its frame
// and a rule id with no row raise EKvaValidation; an unreachable terminal
// raises the connection error.
bool invia(Connection& db, TZeranticPresenze& terminale, int idComando, const QString& param1,
           const QString& param2);

}  // namespace comandiTerminale
