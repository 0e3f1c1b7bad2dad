#pragma once
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "db/Connection.h"
#include <QAction>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

// "&Stampa" or "Stampa Fax" of an order window with Shift held, the draft
// question answered Si and the stored template copied to the customised
// reports for the design: the texts of the designer's preview, joined by
// lines (empty when the designer was not reached).
inline QString anteprimaDelDisegno(Connection& db, QAction* azione) {
    db.exec("DELETE FROM report_personalizzati");
    risposte().azzera();
    for (const QVariant& r : {QVariant(KvaMessageDialog::Si), QVariant("copia"), QVariant(), QVariant(KvaMessageDialog::No)})
        risposte().push(r);
    azione->trigger();
    const auto& richieste = risposte().richieste();
    const auto disegno = std::find_if(richieste.begin(), richieste.end(),
                                      [](const RichiestaDialogo& r) { return r.genere == "progetta_report"; });
    if (disegno == richieste.end()) {
        ADD_FAILURE() << "designer not reached by " << azione->objectName().toStdString();
        return {};
    }
    return disegno->valori.value("anteprima").toStringList().join('\n');
}
