#pragma once
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QDate>
#include <QString>
#include <vector>

// Operators on the work tickets planned on a day (risorse_x_bolla_di_lavoro).
// No widget here.
namespace assegnaRisorse {

// Tickets of open job orders whose planned period covers `giorno`, by
// article, job order and ticket, with the hours they ask of a person:
// minutes per piece (the ticket's quantita) × the job order's total ×
// percentuale_uomo / 100, in hours.
RowSet leggiBolle(Connection& db, const QDate& giorno);
// The day's assignments with the operator's name (surname + " " + name).
RowSet leggiAssegnazioni(Connection& db, const QDate& giorno);
// Operators in service, by surname, with the hours of the day's tickets they
// are on (NULL when none).
RowSet leggiOperatori(Connection& db, const QDate& giorno);

// More than 8 hours that day: the operator is drawn bold red.
bool sovraccarico(const QVariant& impegnoOre);

struct BollaScelta {
    QString codiceBolla;
    QString codiceAttivita;
};

// Puts the operator on every chosen ticket for the day. Every ticket is
// checked first (a profile of his enabling the activity; not already his
// that day), then all are written in one unit of work: a refusal writes
// nothing. Refusals: "ERRORE: l'Operatore non è abilitato a svolgere
// l'attività", "Operatore Già Presente".
void assegnaOperatore(Connection& db, int idOperatore, const QDate& giorno, const std::vector<BollaScelta>& bolle);

// Removes one assignment, matched on its three columns (NULL matching NULL).
void eliminaAssegnazione(Connection& db, const QString& codiceBolla, const QVariant& idOperatore,
                         const QVariant& giorno);

}  // namespace assegnaRisorse
