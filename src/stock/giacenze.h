#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDateTime>
#include <QString>
#include <QVariant>

class Connection;

// The stock questions of the stock windows. Stock is never stored: each
// question sums movimenti_magazzino under its own conditions, which differ on
// purpose (phase rows, inheriting tables, warehouse roles, the moment), so
// each has a function of its own. Every value is bound; nothing is written.
namespace giacenze {

// Stock calculator of the manual movements: per warehouse (codice_magazzino,
// giacenza), warehouses flagged determina_giacenza only, no phase rows, one
// revision when `revisione` is valid, warehouses whose sum is zero left out;
// ordered by warehouse.
RowSet calcolatore(Connection& db, const QString& codiceArticolo, const QVariant& revisione);

// Lots of an article for the manual movements: per lot (id_lotto_materiale as
// text, data_bolla, codice_bolla, codice_soggetto, nome_soggetto of the
// incoming delivery note, the article's quantita_minima, giacenza) the sum of
// the lot's movements in the article's default warehouse, any phase; lots
// whose sum is above zero; ordered by lot id.
RowSet lottiArticolo(Connection& db, const QString& codiceArticolo);

// Realignment: every warehouse (codice_magazzino, nome_magazzino, giacenza)
// ordered by code, with the article's stock at `momento`: movimenti_magazzino
// itself (not the tables inheriting from it), no phase rows, rows stamped at
// `momento` or before. A warehouse without such rows has a null giacenza.
RowSet magazziniAllaData(Connection& db, const QString& codiceArticolo, const QDateTime& momento);

// Realignment: every lot of the article (id_lotto_materiale,
// codice_magazzino, giacenza) with its stock per warehouse: the table itself,
// no phase rows, warehouses awaiting inspection left out, all dates. A lot
// without such rows is listed once with a null warehouse and stock. Highest
// lot first. `soloNonNulli` keeps only the rows whose stock is not zero.
RowSet lottiPerMagazzino(Connection& db, const QString& codiceArticolo, bool soloNonNulli);

// Realignment: the stock of one lot of the article in one warehouse at
// `momento`, under the rule of lottiPerMagazzino plus the moment.
Decimal giacenzaLottoAllaData(Connection& db, const QString& codiceArticolo, int idLotto,
                              const QString& codiceMagazzino, const QDateTime& momento);

}  // namespace giacenze
