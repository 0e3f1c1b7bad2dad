#pragma once
#include "core/grid/Formati.h"
#include <QHash>
#include <functional>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class QPrinter;
class QWidget;
class RowSet;

// What a grid shows, ready to be written out: the visible columns in their
// order, and every row (groups expanded) with its values and their texts.
struct TabellaEsportazione {
    struct Colonna {
        QString intestazione;
        TipoDato tipo = TipoDato::Testo;
        QString formatoNumero;   // the column's number mask (formati), empty when none
        int larghezza = -1;      // pixels on screen, -1 unknown
    };
    std::vector<Colonna> colonne;
    std::vector<std::vector<QVariant>> valori;   // [row][column]
    std::vector<std::vector<QString>> testi;     // what each cell shows
    // A tree's rows: each row's depth, printed as an indentation of its first
    // cell. Empty for a flat table.
    std::vector<int> livelli;
};

// One sheet of a workbook: its name (made valid by the writer) and its table.
struct FoglioEsportazione {
    QString nome;
    TabellaEsportazione tabella;
};

namespace esportazione {

// One CSV line: every value in double quotes (inner quotes doubled),
// separated by ";".
QString rigaCSV(const QStringList& valori);
// The whole text: the header with the captions, then one line per row, each
// line ended by CR LF.
QString testoCSV(const TabellaEsportazione& tabella);

// The file name with its extension replaced (or added): "a/b.xls" -> "a/b.csv".
QString conEstensione(const QString& file, const QString& estensione);

// Writes the CSV in UTF-8 to `file` (replaced atomically); EKvaError when it cannot.
void scriviCSV(const TabellaEsportazione& tabella, const QString& file);

// Writes a spreadsheet with one sheet: the captions in bold, then the rows
// with numbers as numbers (in the column's number format), dates and times
// as dates, booleans as booleans, text as text, NULL as an empty cell.
// EKvaError when the file cannot be written.
void scriviXLSX(const TabellaEsportazione& tabella, const QString& file);
// The same with one sheet per table, in order. Names are made valid sheet
// names (nomeFoglio) and distinct; an empty name gets "Foglio<n>". The file
// is replaced only once the new one is complete.
void scriviXLSX(const std::vector<FoglioEsportazione>& fogli, const QString& file);

// A text as a sheet name: the characters sheet names refuse ([]:*?/\ and
// control characters) become "_", no apostrophe at either end, at most 31
// characters; empty when nothing is left.
QString nomeFoglio(const QString& nome);

// The type of a row set's column: the server's, else that of its first
// non-NULL value (rows built in memory), else text.
TipoDato tipoColonna(const RowSet& righe, int colonna);
// A row set as a table to export: every column under its own name, every
// row with its values and their default texts (formati::formatta).
TabellaEsportazione tabellaDaRowSet(const RowSet& righe);
// The same with each column in its display format, as a grid shows it: the
// format `formati` gives it by column name (letter case ignored), else, for
// a decimal column, as many fixed decimals as its values have at most (a
// numeric(12,2) column "#,##0.00"). The texts follow the formats, and each
// column is as wide as its longest text or caption.
TabellaEsportazione tabellaDaRowSet(const RowSet& righe, const QHash<QString, FormatoColonna>& formati);

// Prints the table: `titolo` centred in the page header (Tahoma 16 bold),
// "  Kanvatra2006" at the left of the page footer and the print date and
// time with "<page> di <pages>" at its right (Tahoma 8 bold), the rows in
// Tahoma bold 11 px, columns fitted to the page width.
void stampa(QPrinter& stampante, const TabellaEsportazione& tabella, const QString& titolo);
// The same with the footer's left text and the word between page and pages
// chosen by the caller ("  Kanvatra One", "of").
struct PiedeStampa {
    QString sinistra = QStringLiteral("  Kanvatra2006");
    QString pagineDi = QStringLiteral("di");
};
void stampa(QPrinter& stampante, const TabellaEsportazione& tabella, const QString& titolo, const PiedeStampa& piede);
// The print of a table as the grids offer it: the modal print preview
// ("Report"), or, with the dialog seam on, request "anteprima" (testo =
// the title) whose answer is the PDF file to write (empty: nothing).
void anteprima(QWidget* parent, const TabellaEsportazione& tabella, const QString& titolo,
               const PiedeStampa& piede = {});
// Any print offered the same way: the preview captioned `finestra`, or the
// seam request "anteprima" (titolo = `finestra`, testo = `testo`) answered
// with the PDF to write; `disegna` draws the pages on the printer.
void anteprimaStampa(QWidget* parent, const QString& finestra, const QString& testo,
                     const std::function<void(QPrinter&)>& disegna);

}  // namespace esportazione
