#pragma once
#include "db/Connection.h"
#include <QStringList>
#include <string>

// "warehouse:quantity@row" of the stock movements in the order they were
// written: those of one header, or all of them when `idMovimento` is null.
inline std::string movimentiScritti(Connection& db, const QVariant& idMovimento = {}) {
    const RowSet rs = db.query("SELECT codice_magazzino, quantita_movimento, riga_documento FROM movimenti_magazzino"
                               " WHERE CAST(:id AS integer) IS NULL OR id_movimento_interno = :id"
                               " ORDER BY id_movimento_magazzino",
                               {{"id", idMovimento}});
    QStringList out;
    for (int i = 0; i < rs.rowCount(); ++i)
        out << rs.at(i, "codice_magazzino").asString() + ":" +
                   rs.at(i, "quantita_movimento").asDecimal().normalized().toString() + "@" +
                   rs.at(i, "riga_documento").asString();
    return out.join(' ').toStdString();
}
