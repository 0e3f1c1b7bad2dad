/*
 * Builds the demonstration on top of DbTest and takes it down in reverse, windows and registry
 * before the database.
 */
#include "app/DbDimostrativo.h"
#include "app/RegistrazioniProgramma.h"
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "db/Migrazioni.h"
#include <QApplication>
#include <QPointer>

void DbDimostrativo::SetUp() {
    DbTest::SetUp();
    migrazioni::caricaCartella(db(), migrazioni::cartellaDemo());
    // session_user is the role of the connection, so the administrator's row fits whoever runs the
    // tests.
    db().exec("INSERT INTO utenti_software (nome_utente, nome_completo, livello, login_kanvatra_abilitato,"
              " proprieta_amministrazione) VALUES (session_user, 'Amministratore', 9, true, true)");
    md().DB2AfterConnect();
    registraFinestreProgramma();
    risposte().azzera();
}

void DbDimostrativo::TearDown() {
    QList<QPointer<QWidget>> aperte;
    // Deleting one window may destroy others; their pointers turn null and are skipped.
    for (QWidget* w : QApplication::topLevelWidgets()) aperte << w;
    for (const QPointer<QWidget>& w : aperte)
        if (w && w->inherits("TFormGestione")) {
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            delete w.data();
        }
    registroFinestre().azzera();
    DbTest::TearDown();
}
