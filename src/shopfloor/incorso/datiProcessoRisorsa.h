#pragma once
#include "db/RowSet.h"
#include "shared_units/KvaDate.h"
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

class Connection;

// The monitor's process-data panel without widgets: the tags of a machine,
// the numeric history of a charted tag, the table of every charted tag's
// values, the period ranges and the points of a series.
namespace datiProcessoRisorsa {

// One entry of the range list: caption and minutes.
struct Intervallo {
    QString didascalia;
    int minuti = 0;
};
// "1 min" to "24 ore", in the order of the list.
const QList<Intervallo>& intervalli();

// `nome_acquisizione`, `grafico` (the button's caption), `ultimo_valore`, `ultimo_valore_stringa`,
// `data_ora_ultimo_valore`, `allarme` of the machine's tags.
RowSet leggiTag(Connection& db, const QString& codiceRisorsa);
// A tag's values in the period that read as numbers (`timestamp_acquisizione`,
// `nome_acquisizione`, `valore_real`), oldest first.
RowSet leggiStorico(Connection& db, const QString& tag, const KvaDate::Periodo& periodo);
// Every value of the listed tags in the period, newest first
// (`timestamp_acquisizione`, `nome_acquisizione`, `valore`); no tag, no rows.
RowSet leggiTabella(Connection& db, const QStringList& tag, const KvaDate::Periodo& periodo);

// The series' name of a tag: ".", blank and "$" become "_".
QString nomeSerie(const QString& tag);
// The points of a series from its history (x = milliseconds since the epoch).
// As steps each value holds until the next one: a point at the next time with
// the previous value goes before it.
QList<QPointF> puntiSerie(const RowSet& storico, bool gradini);

}  // namespace datiProcessoRisorsa
