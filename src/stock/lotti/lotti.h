#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QString>
#include <QVariant>

class Connection;

// The rules of the lot register and of the lot dialog: the searches, the
// save of corrected lots, the scrap of a lot's job order.
namespace lotti {

enum class Ricerca { Nessuna, Articolo, LottoArticolo, LottoProduzione, DataProduzione };

// The message shown when the chosen search has no value ("Inserire ...").
QString messaggioValoreMancante(Ricerca ricerca);
// The value is missing: an empty or blank text, an invalid date, NULL.
bool valoreMancante(const QVariant& valore);

// The register's rows for one search, every value bound: the article code,
// the lot id, the production lot code (ILIKE, the user's "%" kept, none
// added) or the production date D (job orders planned to start from D to
// D + 1, both days whole). Ordered by lot id, newest first.
RowSet cerca(Connection& db, Ricerca ricerca, const QVariant& valore);

// The statement that writes a corrected lot, keyed by the id as loaded.
// The lot id itself is never written: movements and printed labels refer
// to it.
UpdateSql aggiornamento();
// Every changed row must keep an article code.
void valida(const RowSet& risultato);
// Writes the changed rows in one unit of work, then confirms them in memory.
// On an error nothing is written and the rows keep their edits.
void salva(Connection& db, RowSet& risultato);

// The scrap of a job order per unit of measure (no row without a job order).
RowSet scarti(Connection& db, const QString& codiceCommessa);

// The lot dialog's row: the lot with its article and, when it has one, its
// incoming delivery note and supplier.
RowSet infoLotto(Connection& db, int idLotto);

// The look-up lists of the search panel.
RowSet articoliAttivi(Connection& db);
RowSet lottiConArticolo(Connection& db);

}  // namespace lotti
