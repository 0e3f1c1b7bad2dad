/*
 * Reads and edits the rows of the configuration table, and handles the few settings and paths
 * needed to test the e-mail. Changes to the table go through server functions that locate a row by
 * category, sub-category and key. The completeness check and the masking are separate helpers that
 * the writing functions do not call, so a caller must apply them itself.
 */
#include "core/forms/ConfigurazioneKanvatra.h"

#include "core/IniFile.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Segreti.h"
#include "shared_units/KvaDBUtils.h"

#include <QDir>
#include <QFileInfo>

namespace configurazioneKanvatra {

RowSet Leggi(Connection& db) {
    return db.query("select categoria,sub_categoria,key,value,commento from sys_config_kanvatra ");
}

// The comment is the one field not required; Inserisci stores an empty one as NULL. Trimming
// serves only this test, and the values are later bound with their blanks.
bool RigaCompleta(const RigaConfigurazione& riga) {
    return !riga.categoria.trimmed().isEmpty() && !riga.subCategoria.trimmed().isEmpty() &&
           !riga.chiave.trimmed().isEmpty() && !riga.valore.trimmed().isEmpty();
}

bool ValoreSegreto(const QString& chiave) { return nomeSegreto(chiave.trimmed()); }

// The mask always has eight asterisks, whether the value has 3 characters or 30. It is for display
// only: writing it back would replace the secret.
QString ValoreMostrato(const QString& chiave, const QString& valore) {
    return ValoreSegreto(chiave) && !valore.isEmpty() ? QStringLiteral("********") : valore;
}

void AggiornaValore(Connection& db, const RigaConfigurazione& riga) {
    // Parameters are matched by name, so their order in the list need not follow the statement.
    const int n = db.exec(
        "SELECT * FROM modifica_valore_sys_config_kanvatra(:categoria, :sub, :chiave, :valore)",
        {{"valore", riga.valore}, {"categoria", riga.categoria}, {"sub", riga.subCategoria}, {"chiave", riga.chiave}});
    // Another session removed the row since it was read: the value went nowhere.
    if (n != 1)
        throw EKvaError(QStringLiteral("Riga di configurazione non trovata: %1 / %2 / %3")
                            .arg(riga.categoria, riga.subCategoria, riga.chiave));
}

void Inserisci(Connection& db, const RigaConfigurazione& riga) {
    db.exec(
        "SELECT * FROM inserisci_sys_config_kanvatra(:categoria, :sub, :chiave, :valore, :commento)",
        {{"categoria", riga.categoria},
         {"sub", riga.subCategoria},
         {"chiave", riga.chiave},
         {"valore", riga.valore},
         {"commento", riga.commento.isEmpty() ? QVariant() : QVariant(riga.commento)}});
}

// The count is not checked, unlike in AggiornaValore: a row that is already gone raises no error
// here.
void Elimina(Connection& db, const RigaConfigurazione& riga) {
    db.exec("SELECT * FROM elimina_sys_config_kanvatra(:categoria, :sub, :chiave)",
            {{"categoria", riga.categoria}, {"sub", riga.subCategoria}, {"chiave", riga.chiave}});
}

void ScriviMetodoEmail(const QString& percorsoIni, int metodo) {
    IniFile ini(percorsoIni);
    ini.scriviIntero("IMPOSTAZIONI", "Email Method", metodo);
    // The new value reaches the disk only with salva, so its result decides whether the method was
    // stored.
    if (!ini.salva()) throw EKvaError(QStringLiteral("Impossibile scrivere il file ") + percorsoIni);
}

QString AllegatoProva(const QString& cartellaEseguibile) {
    // For /opt/app/bin this gives /opt/app/images/principale_kanvatraOne.png, cleanPath having
    // resolved the two dots.
    const QString percorso = QDir::cleanPath(cartellaEseguibile + "/../images/principale_kanvatraOne.png");
    return QFileInfo::exists(percorso) ? percorso : QString();
}

QString IndirizzoAssistenza(Connection& db) {
    // Trimmed so that a value made only of blanks also leads to the default mailbox.
    const QString v = KvaDBUtils::GetValoreConfigurazione(db, "EMAIL_ASSISTENZA", "EMAIL", "*").trimmed();
    return v.isEmpty() ? IndirizzoAssistenzaPredefinito : v;
}

}  // namespace configurazioneKanvatra
