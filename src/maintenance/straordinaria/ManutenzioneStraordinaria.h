#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QString>
#include <QStringList>

class Connection;

// An extraordinary intervention in one step: a maintenance article with a
// one-phase task list, its links to the machines (flagged extraordinary),
// a job order with the task list copied and its one ticket.
namespace manutenzioneStraordinaria {

inline const QString ErroreTipo = QStringLiteral("Indicare il Tipo di Manutenzione");
inline const QString ErroreRisorse = QStringLiteral("Indicare le Risorse Tecnologiche Associate alla Manutenzione");

// "Manutenzione Straodinaria per Ris." + the codes, cut to 47 characters +
// "..." beyond 50.
QString descrizioneArticolo(const QStringList& risorse);
// "Manut Straod per Ris. " + the codes, whole.
QString descrizioneCommessa(const QStringList& risorse);

// The machines of an area: `check` false, code, description, group, area,
// `flag_macchina`.
RowSet risorseArea(Connection& db, const QString& area);

struct Creata {
    QString articolo;
    QString commessa;
};
// Everything in one unit of work; refused without a class or a machine.
// A close before the start is written as given.
Creata crea(Connection& db, const QString& classe, const QStringList& risorse, const QDate& avvio,
            const QDate& chiusura);

}  // namespace manutenzioneStraordinaria
