#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <vector>

class RowSet;

// "Esporta XLS" of a stored query: the workbook written from the run's
// datasets, generic or through a template (docs/XLSX-TEMPLATE.md).
namespace esportazionexlsx {

struct Dataset {
    QString nome;               // "ZQuery1", "query_" + name
    const RowSet* righe = nullptr;
};

// The file of an export: <cartella>/<nomeQuery>_yyyyMMdd_hhmmss.xlsx.
QString nomeFile(const QString& cartella, const QString& nomeQuery, const QDateTime& quando);

// Without a template: one sheet per dataset, named after it, the column
// names in bold on the first row, then the rows with numbers, dates and
// booleans as such and NULL as an empty cell. Replaces `file`; EKvaError
// when it cannot be written.
void scriviGenerico(const std::vector<Dataset>& datasets, const QString& file);

// With a template (.xlsx): the workbook is copied whole (styles, other
// sheets, column widths) and its first sheet's placeholders are filled:
// a row holding "{{dataset.field}}" cells is repeated once per row of that
// dataset, the rows below moving down; "{{name}}" outside such rows takes
// the variable's text. EKvaError when the template cannot be read (not an
// .xlsx, no sheet) or the file cannot be written.
void riempiModello(const QString& modello, const std::vector<Dataset>& datasets,
                   const QMap<QString, QString>& variabili, const QString& file);

// The entries of a zip archive (an .xlsx workbook), read and written with
// zlib alone: the zip library that reads archives exports the function names
// of the one the spreadsheet writer uses, and cannot be loaded beside it.
struct VoceArchivio {
    QString nome;
    QByteArray dati;
};
// Every entry of the archive, in order; EKvaError when the file is missing or
// is not a zip archive this reads (encrypted, zip64, damaged).
std::vector<VoceArchivio> leggiArchivio(const QString& file);
// The archive of these entries (deflated), ready to be written to a file.
QByteArray archivio(const std::vector<VoceArchivio>& voci);

}  // namespace esportazionexlsx
