#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Connection;

// Serial-number labels on a label printer: a text template of printer
// commands whose placeholders are filled per label and whose lines are sent
// one after the other, with no line break between them. Nothing here writes
// to the database.
namespace stampeSN {

// The INI entry naming the template; a relative path is taken from the
// program folder.
inline constexpr const char* SezioneIni = "IMPOSTAZIONI STAMPA";
inline constexpr const char* ChiaveModello = "TEMPLATE_ETICHETTA_SN";
inline constexpr const char* ModelloPredefinito = "Etichetta1.txt";

// "SN" + label code + serial padded with "0" to 6 digits (longer numbers whole).
QString codiceBarre(const QString& codiceEtichetta, int sn);
// "SN" + serial padded to 6 digits.
QString snIniziale(int sn);
// article + " CM" + job order + " PN" + label code.
QString descrizione(const QString& codiceArticolo, const QString& codiceCommessa, const QString& codiceEtichetta);

// The data of one template run: the printer numbers `quantita` labels from `sn`.
struct Etichetta {
    QString codice;        // "[BCODE_START]"
    QString descrizione;   // "[DESCRIPTION]"
    int quantita = 1;      // "[QTY]"
    int sn = 0;            // "[SN_START]"
};

// Text to the printer's single-byte character set (ISO-8859-15); what it
// cannot hold becomes "?".
QByteArray inIso885915(const QString& testo);

// The template file's lines as bytes, without their line ends. A missing or
// unreadable file raises EKvaError naming it.
QList<QByteArray> leggiModello(const QString& percorso);
// The template path from the INI file of the program folder.
QString percorsoModello(const QString& cartellaProgramma);

// One template line with every placeholder replaced (each wherever it occurs);
// every other byte stays as it was.
QByteArray riempiRiga(const QByteArray& riga, const Etichetta& e);

inline const char* ErroreSerialiCommessa = "Errore: i Serial Number non corrispondono alla commessa indicata";

// The labels of the serials from `da` to `a` of the job order: one run for
// the range, from the first serial. Raises ErroreSerialiCommessa when the job
// order does not hold every serial of the range.
std::vector<Etichetta> etichetteIntervallo(Connection& db, const QString& commessa, int da, int a);
// One run of quantity 1 per entry, in order. Every entry is checked before
// anything is returned: an entry that is not a serial of the job order
// raises ErroreSerialiCommessa.
std::vector<Etichetta> etichetteElenco(Connection& db, const QString& commessa, const QStringList& elenco);

// Where the bytes go: one call per template line.
using InviaRiga = std::function<void(const QByteArray&)>;
void stampaEtichette(const QList<QByteArray>& modello, const std::vector<Etichetta>& etichette,
                     const InviaRiga& invia);

// The printer's line, open for one print. Failures raise EKvaError with the
// dialog's texts; the destructor closes the line.
class Collegamento {
public:
    virtual ~Collegamento() = default;
    virtual void invia(const QByteArray& riga) = 0;
    // Waits until every byte has left; raises when that fails.
    virtual void concludi() = 0;
};
// A serial port (a name from QSerialPortInfo or a device path) at 9600 8N1
// without flow control. Raises "Impossibile Aprire la Porta " + name.
std::unique_ptr<Collegamento> apriSeriale(const QString& porta);
// A TCP connection to the printer's address and port.
std::unique_ptr<Collegamento> apriTcp(const QString& indirizzo, int porta);

}  // namespace stampeSN
