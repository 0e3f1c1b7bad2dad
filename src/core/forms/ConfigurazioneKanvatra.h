#pragma once
#include "db/RowSet.h"
#include <QString>

class Connection;

// The rows of sys_config_kanvatra as the configuration editor edits them,
// and the installation's e-mail method, without a widget.
namespace configurazioneKanvatra {

// What the grid tab is doing; it decides the text of the add button.
enum class Modalita { ModificaValori = 0, Inserimento = 1, Inattiva = 2 };

struct RigaConfigurazione {
    QString categoria;
    QString subCategoria;
    QString chiave;
    QString valore;
    QString commento;
};

inline const QString MessaggioInModifica =
    QStringLiteral("La pagina sta in modalità di modifica\r\nPrima di continuare confermare le modifiche");
inline const QString MessaggioCampiIncompleti = QStringLiteral("Completare tutti i campi per eseguire l'inserimento");
inline const QString DomandaElimina = QStringLiteral("Sicuro di Voler Eliminare la Categoria ");
inline const QString TestoAggiungiRiga = QStringLiteral("Aggiungi Riga");
inline const QString TestoSalva = QStringLiteral("Salva");

// Every row, in the server's order (categoria, sub_categoria, key, value, commento).
RowSet Leggi(Connection& db);

// Category, sub-category, key and value all given (blanks do not count).
bool RigaCompleta(const RigaConfigurazione& riga);

// A value shown and typed masked: passwords of the FTP and SMTP accounts
// and any other key that names a secret.
bool ValoreSegreto(const QString& chiave);
// What the grid paints for a value: a secret as a fixed mask, so that not
// even its length shows; an empty secret stays empty.
QString ValoreMostrato(const QString& chiave, const QString& valore);

// The value of one row, located by its key; EKvaError when no row has it.
void AggiornaValore(Connection& db, const RigaConfigurazione& riga);
void Inserisci(Connection& db, const RigaConfigurazione& riga);
// Only the row with this category, sub-category and key.
void Elimina(Connection& db, const RigaConfigurazione& riga);

// "Email Method" in section "IMPOSTAZIONI" of the INI file at `percorsoIni`,
// every other line kept; EKvaError when the file cannot be written.
void ScriviMetodoEmail(const QString& percorsoIni, int metodo);

// The program's image sent with the test message, beside the executable's
// folder; empty when the installation has no such file, so that a missing
// picture does not make the test of the mail system fail.
QString AllegatoProva(const QString& cartellaEseguibile);

// Who receives the test message: the "EMAIL" row "EMAIL_ASSISTENZA" when the
// installation has one, the vendor's support mailbox otherwise.
QString IndirizzoAssistenza(Connection& db);
inline const QString IndirizzoAssistenzaPredefinito = QStringLiteral("assistenza@quorvel.example");

}  // namespace configurazioneKanvatra
