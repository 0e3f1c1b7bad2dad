#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <vector>

class QMimeData;
class RowSet;

// The one payload of drag and drop between registries and grids: the name of
// the registry the rows come from, the names of its key columns, and for each
// dragged row its key (values in key-column order) and every value it shows.
// Values keep their type (text, integers, exact decimals, dates, booleans...).
struct RigaRegistro {
    QVariantList chiave;
    QVariantMap valori;   // column name -> value
};

struct PayloadRegistro {
    QString registro;
    QStringList campiChiave;
    QList<RigaRegistro> righe;

    bool isEmpty() const { return righe.isEmpty(); }
    // The first key value of a row (most registries have a one-column key).
    QVariant chiave(int riga) const;
    // A value of a row by column name, ignoring letter case; invalid when absent.
    QVariant valore(int riga, const QString& campo) const;
};

namespace mimeRegistro {

inline const QString Tipo = QStringLiteral("application/x-kanvatra-registro");

// The payload as bytes (UTF-8 JSON with typed values) and back. decodifica
// gives nothing for bytes that are not such a payload.
QByteArray codifica(const PayloadRegistro& payload);
std::optional<PayloadRegistro> decodifica(const QByteArray& dati);

// Mime data carrying the payload (the caller owns it), and the payload of
// mime data when it carries one.
QMimeData* creaMimeData(const PayloadRegistro& payload);
std::optional<PayloadRegistro> leggi(const QMimeData* mime);

// The payload of rows of a row set: their keys from `campiChiave` and every column.
PayloadRegistro daRowSet(const QString& registro, const RowSet& rs, const QStringList& campiChiave,
                         const std::vector<int>& righe);

}  // namespace mimeRegistro
