#pragma once
#include <QDate>
#include <QString>

// "Rif. ns DDT n.<number> del dd/MM/yyyy": the line that heads an outgoing
// note's block in a sales invoice, the note's immediate invoice and the
// invoices that bill notes alike. Without a date nothing follows "del ".
inline QString riferimentoDDT(const QString& codiceBolla, const QDate& dataBolla) {
    return "Rif. ns DDT n." + codiceBolla + " del " + dataBolla.toString("dd/MM/yyyy");
}
