#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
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

// What an archive read here may inflate to: one entry, and all the entries
// read from one archive together. A workbook of ours or a supplier's holds a
// few megabytes; a file of one megabyte can claim, or truly inflate to,
// gigabytes, and would take the program's memory with it.
inline constexpr qsizetype MassimoVoceArchivio = 50 * 1024 * 1024;
inline constexpr qsizetype MassimoTotaleArchivio = 100 * 1024 * 1024;

// An archive read entry by entry: its index is read when it is opened, an
// entry is inflated only when asked for, a piece at a time and counted, so
// that a lying header or a bomb is stopped at the bound, not after it. The
// file is mapped, not copied. EKvaError when the file is missing, is not a
// zip archive this reads (zip64, damaged), or an entry read is encrypted,
// damaged or inflates past the bounds.
class ArchivioLetto {
public:
    explicit ArchivioLetto(const QString& file);
    ArchivioLetto(const ArchivioLetto&) = delete;
    ArchivioLetto& operator=(const ArchivioLetto&) = delete;
    ~ArchivioLetto();

    QStringList nomi() const;
    // The entry of this name (the first, when the index repeats it); empty
    // when the archive has none.
    QByteArray voce(const QString& nome);
    QByteArray voce(int indice);

private:
    struct Indice;
    QString leggiIndice();
    [[noreturn]] void rifiuta(const QString& perche) const;
    [[noreturn]] void troppoGrande(const QString& dove, qsizetype massimo) const;
    QString file_;
    QFile dati_;
    QByteArray mappa_;
    std::vector<Indice> indice_;
    qsizetype inflati_ = 0;
};

// Every entry of the archive, in order, under the same bounds.
std::vector<VoceArchivio> leggiArchivio(const QString& file);
// The archive of these entries (deflated), ready to be written to a file.
QByteArray archivio(const std::vector<VoceArchivio>& voci);

// An entry as an archive holds it: its data stored (method 0) or already
// deflated (8), with the size and CRC the headers give of it once inflated.
struct VoceCompressa {
    QString nome;
    QByteArray dati;
    quint16 metodo = 8;
    quint32 lunghezza = 0;
    quint32 controllo = 0;
};
// The archive of these entries as they are: nothing compressed or checked.
QByteArray archivioTalQuale(const std::vector<VoceCompressa>& voci);

}  // namespace esportazionexlsx
