#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QString>

class Connection;

// What the lot and receipt labels print, read without widgets: one query per
// dataset the label templates see.
namespace etichette_lotto {

inline const QString ReportIngresso = QStringLiteral("etichetta_ingresso_materiali.fr3");
inline const QString ReportIngressoSN = QStringLiteral("etichetta_ingresso_materiali_sn.fr3");
inline const QString ReportLottoProduzione = QStringLiteral("etichetta_lotto_produzione.fr3");
inline const QString ReportNuovoLotto = QStringLiteral("etichetta_nuovo_lotto.fr3");
inline const QString ReportPrelievo = QStringLiteral("etichetta_prelievo_materiali.fr3");

// "All'articolo X non è associata alcuna etichetta di ingresso" ...
QString MessaggioSenzaEtichetta(const QString& codiceArticolo);

// The `nome_report` of the article's incoming-label type; empty when it has none.
QString NomeReportEtichettaArticolo(Connection& db, const QString& codiceArticolo);

// The lot with its article, delivery note (and the note's delivered quantity
// of the article as `quantita`), subject, producing job order and the
// article's "COLOR" attribute as `color`; `lotto_azienda` is the company lot
// code, else the supplier's. No row for an unknown lot.
RowSet DatiLotto(Connection& db, int idLotto);
// The attributes of the article (detail of the lot row, by codice_articolo).
RowSet AttributiArticolo(Connection& db, const QString& codiceArticolo);

// The one row of an incoming-goods label without lot: the article and the
// note, `revisione` as revisione_articolo (NULL when negative), `quantita`
// as quantita_lotto and the note's total of the article as quantita. No row
// when the note does not exist (id 0).
RowSet DatiIngresso(Connection& db, const QString& codiceArticolo, int revisione, int idDdtIngresso,
                    const Decimal& quantita);

// The picking label: the lot's rows of the picking whose picked quantity is `quantita`.
RowSet DatiPrelievo(Connection& db, int idLotto, int idPrelievo, const Decimal& quantita);

// The serial number received on the note (a "997" movement in); etichetta_sn
// is "SN" + the article's label code + the number padded to six digits (a
// longer number whole).
RowSet DatiSN(Connection& db, const QString& codiceArticolo, int sn, int idDdtIngresso);

}  // namespace etichette_lotto
