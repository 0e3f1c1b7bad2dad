#pragma once
#include "db/RowSet.h"
#include <QString>

class Connection;
class KvaReport;

// The three prints of a maintenance job order: their datasets, read for the
// loaded job order, and the report variables they answer.
namespace stampeCommessaManutenzione {

inline const QString ReportDatiManutenzione = QStringLiteral("gestione_commessa_manutenzione.fr3");
inline const QString ReportPickingCard = QStringLiteral("picking_card_e_bolle_lavoro.fr3");
inline const QString ReportFoglioIntervento = QStringLiteral("scheda_intervento_manutenzione.fr3");
// The planning window's ticket prints (picking page, tickets page).
inline const QString ReportPickingStaccati = QStringLiteral("picking_card_e_staccati_manutenzione.fr3");

struct Dataset {
    RowSet commessa;      // frxdbCommessa
    RowSet staccati;      // frxDBStaccati
    RowSet pickingCard;   // frxDBPickingCard
    RowSet risorse;       // frxDBRisorseManutenzione
    RowSet oreCommessa;   // frxDBOrexCommessa
    RowSet orePerOperatore;   // frxDBLavorazionixOperatore
    RowSet movimenti;     // frxDBMovimenti
    RowSet lavorazioni;   // frxdbLavorazioni: the tickets' work records, each with its operators
    RowSet operatori;     // frxDBOperatori: the responsible list
};

// Reads every dataset of the job order.
Dataset leggi(Connection& db, const QString& codiceCommessa);
// Binds the datasets and the variables "risorse", "Istruzione" (ordinary
// maintenances only), "ActualUser" and the logo.
void prepara(Connection& db, KvaReport& report, const Dataset& d);

}  // namespace stampeCommessaManutenzione
