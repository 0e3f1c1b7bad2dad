#pragma once
#include "db/RowSet.h"
#include <QString>
#include <QStringList>

class Connection;

// The figures of the job-order progress charts without widgets: pieces per
// phase with their serial numbers, and worked against planned hours per work
// typology with their operators. Job orders are given by their codes.
namespace avanzamentoCommessa {

// "PIANIFICAZIONE" / "GESTIONE MONOCOMMESSA" exactly "true" (no row: false).
bool gestioneMonocommessa(Connection& db);
// Whether the first job order's article class generates serial numbers.
bool generaSn(Connection& db, const QStringList& codici);

// "LANCIO" for phase 0, "UTILIZZATI" for 9999, else the phase and the
// activity's name, cut to 17 characters and "..." when it would reach 20.
QString etichettaFase(int fase, const QString& nomeAttivita);

// One row per phase, by phase: `codice_attivita`, `nome_attivita`, `fase`,
// `descrizione_stato`, `quantita_giacente_buoni`, `quantita_giacente_nc`,
// `quantita_giacente_scarto` (NULL where nothing stands).
RowSet leggiAvanzamento(Connection& db, const QStringList& codici);
// The serial numbers at a phase: the scrapped ones or the others, only the
// undelivered ones when asked; by serial number.
RowSet leggiSnFase(Connection& db, const QStringList& codici, int fase, bool scarto, bool nonConsegnati);

// The check combo box of the typology chart.
struct FiltroTipologie {
    bool soloConStandard = false;
    bool soloConLavorato = false;
};
QString testoFiltro(const FiltroTipologie& filtro);
// One row per direct-cost typology of the job orders, numbered from 1
// (`numero_riga`): `ore_standard`, `ore_lavorate`, `differenza`,
// `lblrimanenti`, `lblbottom`, `nome_tipologia`, `tipologia_lavorazione`.
RowSet leggiTipologie(Connection& db, const QStringList& codici, const FiltroTipologie& filtro);
// The operators of a typology on the job orders: `operatore`, `ore_lavorate`, latest first.
RowSet leggiOperatoriTipologia(Connection& db, const QStringList& codici, int tipologia);

}  // namespace avanzamentoCommessa
