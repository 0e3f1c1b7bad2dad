/*
 * Writes a table out as CSV, as a spreadsheet or on paper. The table comes from the caller or is
 * built by tabellaDaRowSet, and carries each cell twice, as a value and as the text shown. CSV and
 * print use the texts, while the spreadsheet writes the values by column type and falls back on
 * text when a value does not fit its type. Both file writers complete a new file first and then
 * put it in place of the old one, and they report failures as EKvaError. For printing,
 * anteprimaStampa picks the printer, a PDF or the preview, and stampa lays out and draws the
 * pages.
 */
#include "core/grid/Esportazione.h"
#include "core/Dialoghi.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "db/Valori.h"
#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <QTextDocument>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <xlsxwriter.h>

namespace esportazione {

// Quoting every value means a ";" or a line break inside one needs no special case. The values a"b
// and c give "a""b";"c", and an empty value gives "". The loop takes each value by copy because
// replace changes it in place.
QString rigaCSV(const QStringList& valori) {
    QStringList campi;
    campi.reserve(valori.size());
    for (QString v : valori) campi << u'"' + v.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return campi.join(u';');
}

QString testoCSV(const TabellaEsportazione& t) {
    QString out;
    QStringList intestazioni;
    for (const auto& c : t.colonne) intestazioni << c.intestazione;
    out += rigaCSV(intestazioni) + QStringLiteral("\r\n");
    // The lines come from the texts, so the CSV shows numbers and dates as formatted; a table
    // without rows gives the header alone.
    for (const auto& riga : t.testi) out += rigaCSV(QStringList(riga.begin(), riga.end())) + QStringLiteral("\r\n");
    return out;
}

// Only the last extension is replaced: "a/b.tar.gz" with "csv" gives "a/b.tar.csv". Dots in the
// folder do not count, so "v1.2/dati" gives "v1.2/dati.csv", and a bare name stays without a "./"
// in front.
QString conEstensione(const QString& file, const QString& estensione) {
    const QFileInfo info(file);
    const QString base = info.fileName().contains(u'.') ? info.completeBaseName() : info.fileName();
    const QString cartella = file.contains(u'/') ? info.path() + u'/' : QString();
    return cartella + base + u'.' + estensione;
}

void scriviCSV(const TabellaEsportazione& t, const QString& file) {
    // Written whole or not at all: an existing file is replaced only when the
    // new one is complete.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, f.errorString()));
    // The result of write needs no test here: QSaveFile remembers a failed write, and commit then
    // returns false and leaves the old file in place.
    f.write(testoCSV(t).toUtf8());
    if (!f.commit())
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, f.errorString()));
}

namespace {

// Owns the open workbook, so that an exception thrown while the sheets are written still releases
// it. Whoever closes the workbook must first set wb to null, or it would be closed twice.
struct Cartella {
    lxw_workbook* wb = nullptr;
    ~Cartella() {
        // A workbook left open (an error before closing) is closed without caring for the result.
        if (wb) workbook_close(wb);
    }
};

// The cut comes before the conversion because the limit counts characters, while accented letters
// take more than one byte in UTF-8.
QByteArray utf8Limitato(const QString& s) {
    // The longest text a cell holds.
    return (s.size() > 32767 ? s.left(32767) : s).toUtf8();
}

void controlla(lxw_error e, const QString& file) {
    if (e != LXW_NO_ERROR)
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, QString::fromUtf8(lxw_strerror(e))));
}

// Returns false for a value that cannot be written as a spreadsheet date, and the caller then
// writes its text.
bool comeDataExcel(const QVariant& v, TipoDato tipo, lxw_datetime& out) {
    QDateTime dt;
    if (tipo == TipoDato::Ora) {
        const QTime t = v.toTime();
        if (!t.isValid()) return false;
        // A zero date with a time gives a pure time of day. Milliseconds become a fraction of the
        // seconds: 5 s and 250 ms are 5.25.
        out = lxw_datetime{0, 0, 0, t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
        return true;
    }
    // A plain date becomes midnight of that day, so dates and date-times share the checks below.
    dt = v.metaType().id() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
    // Spreadsheet dates start in 1900 and have four-digit years; an older date goes out as text.
    if (!dt.isValid() || dt.date().year() < 1900 || dt.date().year() > 9999) return false;
    const QTime t = dt.time();
    out = lxw_datetime{dt.date().year(), dt.date().month(), dt.date().day(), t.hour(), t.minute(),
                       t.second() + t.msec() / 1000.0};
    return true;
}

}  // namespace

namespace {

// Writes one table on a sheet of the workbook.
void scriviFoglio(lxw_workbook* wb, lxw_worksheet* ws, lxw_format* grassetto, const TabellaEsportazione& t,
                  const QString& file) {
    // One format per column, shared by all its cells; null leaves the cell in the general format.
    // This vector hides the namespace only for the plain name: "formati::" still finds the
    // namespace.
    std::vector<lxw_format*> formati(t.colonne.size(), nullptr);
    std::vector<QByteArray> codici(t.colonne.size());
    for (size_t col = 0; col < t.colonne.size(); ++col) {
        const auto& colonna = t.colonne[col];
        switch (colonna.tipo) {
        case TipoDato::Data: codici[col] = "dd/mm/yyyy"; break;
        case TipoDato::DataOra: codici[col] = "dd/mm/yyyy hh:mm:ss"; break;
        case TipoDato::Ora: codici[col] = "hh:mm:ss"; break;
        case TipoDato::Intero:
        case TipoDato::Decimale:
        case TipoDato::Virgola:
            // The mask is translated because the spreadsheet has its own rules for literal text; a
            // number column without a mask gets no format.
            if (!colonna.formatoNumero.isEmpty()) codici[col] = formati::formatoExcel(colonna.formatoNumero).toUtf8();
            break;
        default: break;
        }
        if (!codici[col].isEmpty()) {
            formati[col] = workbook_add_format(wb);
            format_set_num_format(formati[col], codici[col].constData());
        }
        controlla(worksheet_write_string(ws, 0, lxw_col_t(col), utf8Limitato(colonna.intestazione).constData(), grassetto),
                  file);
        // Unknown (-1) and zero widths leave the sheet's default width.
        if (colonna.larghezza > 0)
            worksheet_set_column_pixels(ws, lxw_col_t(col), lxw_col_t(col), uint32_t(colonna.larghezza), nullptr);
    }

    for (size_t r = 0; r < t.valori.size(); ++r) {
        // Row 0 holds the captions, so the first row of values goes to row 1.
        const auto riga = lxw_row_t(r + 1);
        // A row with fewer values than there are columns leaves its last cells empty.
        for (size_t col = 0; col < t.colonne.size() && col < t.valori[r].size(); ++col) {
            const QVariant& v = t.valori[r][col];
            const auto cc = lxw_col_t(col);
            // Skipped before the type is looked at: a null Boolean, for one, would otherwise be
            // written as false.
            if (!v.isValid() || v.isNull()) continue;
            // Where the texts are fewer than the values, the value's own string stands in.
            const QString testo = r < t.testi.size() && col < t.testi[r].size() ? t.testi[r][col] : v.toString();
            lxw_error e = LXW_NO_ERROR;
            switch (t.colonne[col].tipo) {
            case TipoDato::Intero:
            case TipoDato::Decimale:
            case TipoDato::Virgola: {
                Decimal d;
                // comeDecimal does not convert strings, so a text found in a number column is
                // written as text, even when it reads "12".
                if (formati::comeDecimal(v, d)) e = worksheet_write_number(ws, riga, cc, d.toDouble(), formati[col]);
                else e = worksheet_write_string(ws, riga, cc, utf8Limitato(v.toString()).constData(), nullptr);
                break;
            }
            case TipoDato::Data:
            case TipoDato::DataOra:
            case TipoDato::Ora: {
                lxw_datetime dt;
                if (comeDataExcel(v, t.colonne[col].tipo, dt)) e = worksheet_write_datetime(ws, riga, cc, &dt, formati[col]);
                else e = worksheet_write_string(ws, riga, cc, utf8Limitato(testo).constData(), nullptr);
                break;
            }
            case TipoDato::Booleano:
                e = worksheet_write_boolean(ws, riga, cc, v.toBool() ? 1 : 0, nullptr);
                break;
            case TipoDato::Binario:
                // Binary data has no form in a cell, which stays empty.
                break;
            case TipoDato::Testo:
                e = worksheet_write_string(ws, riga, cc, utf8Limitato(testo).constData(), nullptr);
                break;
            }
            controlla(e, file);
        }
    }
}

// The sheet names of a workbook: valid, and distinct without regard to case
// as spreadsheet programs want them ("Dati", "Dati (2)").
QStringList nomiDistinti(const std::vector<FoglioEsportazione>& fogli) {
    // Names are compared in lower case but written with their own capitals: "Dati", "dati", "DATI"
    // become "Dati", "dati (2)", "DATI (3)".
    QStringList nomi;
    QSet<QString> usati;
    for (size_t i = 0; i < fogli.size(); ++i) {
        QString base = nomeFoglio(fogli[i].nome);
        // The number is the sheet's position from one, so an unnamed second sheet is "Foglio2".
        if (base.isEmpty()) base = QStringLiteral("Foglio%1").arg(i + 1);
        QString nome = base;
        for (int n = 2; usati.contains(nome.toLower()); ++n) {
            const QString suffisso = QStringLiteral(" (%1)").arg(n);
            // The base gives way to the suffix within the 31 characters: " (2)" takes 4, which
            // leaves 27. nomeFoglio runs again because the shorter cut may end in a blank or an
            // apostrophe.
            nome = nomeFoglio(base.left(31 - suffisso.size())) + suffisso;
        }
        usati.insert(nome.toLower());
        nomi << nome;
    }
    return nomi;
}

// Lets `scrivi` write a temporary file beside `file`, then puts it in place of
// `file`: a failure leaves any previous file as it was and no half file.
void sostituisciConFileCompleto(const QString& file, const std::function<void(const QString&)>& scrivi) {
    const QFileInfo info(file);
    // The temporary file sits in the target's own folder because a rename cannot move a file
    // across file systems.
    QTemporaryFile temporaneo(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    if (!temporaneo.open())
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, temporaneo.errorString()));
    // Only the reserved name is needed from here on; `scrivi` opens the path by itself.
    temporaneo.close();
    // If this throws, the temporary file is deleted by its destructor and `file` has not been
    // touched.
    scrivi(temporaneo.fileName());
    // The new file gets the permissions of the one it replaces, or the usual ones of a new file.
    temporaneo.setPermissions(info.exists() ? QFile::permissions(file)
                                            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // On POSIX systems the rename replaces an existing target in one step, so a reader finds
    // either the old file or the complete new one.
    if (std::rename(QFile::encodeName(temporaneo.fileName()).constData(), QFile::encodeName(file).constData()) != 0)
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    // Automatic removal stays on up to this point so that every earlier failure cleans up; the
    // file now bears its final name and must stay.
    temporaneo.setAutoRemove(false);
}

}  // namespace

void scriviXLSX(const TabellaEsportazione& t, const QString& file) {
    // The empty name makes the single sheet "Foglio1".
    scriviXLSX(std::vector<FoglioEsportazione>{{QString(), t}}, file);
}

void scriviXLSX(const std::vector<FoglioEsportazione>& fogli, const QString& file) {
    const QStringList nomi = nomiDistinti(fogli);
    sostituisciConFileCompleto(file, [&](const QString& temporaneo) {
        Cartella c;
        const QByteArray nome = QFile::encodeName(QDir::toNativeSeparators(temporaneo));
        c.wb = workbook_new(nome.constData());
        // Messages name the file the caller asked for, since the temporary path would mean nothing
        // to the user.
        if (!c.wb) throw EKvaError(QStringLiteral("Impossibile creare il file %1").arg(file));
        lxw_format* grassetto = workbook_add_format(c.wb);
        format_set_bold(grassetto);
        for (size_t i = 0; i < fogli.size(); ++i) {
            // The names are already valid and distinct here. The local variable hides the function
            // nomeFoglio inside this loop.
            const QByteArray nomeFoglio = nomi[qsizetype(i)].toUtf8();
            lxw_worksheet* ws = workbook_add_worksheet(c.wb, nomeFoglio.constData());
            if (!ws) throw EKvaError(QStringLiteral("Impossibile scrivere il file %1: foglio \"%2\" non valido").arg(file, nomi[qsizetype(i)]));
            scriviFoglio(c.wb, ws, grassetto, fogli[i].tabella, file);
        }
        // The library writes the file when the workbook is closed, so disk errors show up in this
        // result and must be checked. Closing also frees the workbook, even on failure, hence the
        // pointer is taken from Cartella first.
        lxw_workbook* wb = c.wb;
        c.wb = nullptr;
        controlla(workbook_close(wb), file);
    });
}

// The replacements come first, then the ends are cleaned, then the length is cut: "'Listino 1/2'"
// becomes "Listino 1_2".
QString nomeFoglio(const QString& nome) {
    QString s;
    for (const QChar c : nome) s += (c.unicode() < 32 || QStringLiteral("[]:*?/\\").contains(c)) ? u'_' : c;
    s = s.trimmed();
    auto senzaApici = [](QString x) {
        while (x.startsWith(u'\'')) x.remove(0, 1);
        while (x.endsWith(u'\'')) x.chop(1);
        return x;
    };
    s = senzaApici(s);
    // A character outside the basic plane takes two units. When the cut at 31 would fall between
    // them, the name ends at 30 instead of with half a character.
    if (s.size() > 31) s.truncate(s.at(30).isHighSurrogate() ? 30 : 31);
    // The cut can leave a blank or an apostrophe at the end, so both are removed once more.
    return senzaApici(s.trimmed());
}

// For rows without a server type one value decides for the whole column: mixed values take the
// type of the first filled cell.
TipoDato tipoColonna(const RowSet& rs, int c) {
    if (rs.colonne()[size_t(c)].oid != 0) return formati::tipoDaOid(rs.colonne()[size_t(c)].oid);
    for (int r = 0; r < rs.rowCount(); ++r)
        if (const QVariant v = rs.value(r, c); !valori::nullo(v)) return formati::tipoDaValore(v);
    return TipoDato::Testo;
}

namespace {

// `formati` must hold one entry per column, in column order. Widths stay at -1 here; the caller
// that wants them measures the finished texts.
TabellaEsportazione tabellaConFormati(const RowSet& righe, const std::vector<FormatoColonna>& formati) {
    TabellaEsportazione t;
    for (int c = 0; c < righe.columnCount(); ++c)
        t.colonne.push_back({righe.columnName(c), tipoColonna(righe, c), formati::mascheraNumero(formati[size_t(c)]), -1});
    for (int r = 0; r < righe.rowCount(); ++r) {
        std::vector<QVariant> valori;
        std::vector<QString> testi;
        for (int c = 0; c < righe.columnCount(); ++c) {
            valori.push_back(righe.value(r, c));
            // The type is the one already stored in the column, so every text of a column follows
            // the same rule, whatever type a single value has.
            testi.push_back(formati::formatta(valori.back(), t.colonne[size_t(c)].tipo, formati[size_t(c)]));
        }
        t.valori.push_back(std::move(valori));
        t.testi.push_back(std::move(testi));
    }
    return t;
}

// The most decimals the values of a column have; -1 when none is a number.
int decimaliDeiValori(const RowSet& righe, int colonna) {
    // The starting -1 is also what mascheraNumero takes as "no fixed decimals", so a column
    // without numbers ends up without a mask. Scales of 1 and 3 give 3.
    int decimali = -1;
    for (int r = 0; r < righe.rowCount(); ++r)
        if (Decimal d; formati::comeDecimal(righe.value(r, colonna), d)) decimali = std::max(decimali, d.scale());
    return decimali;
}

// Pixels that show `caratteri` characters in a spreadsheet's default font,
// margins included; a very long text does not make a column wider than 80.
int larghezzaPerCaratteri(qsizetype caratteri) { return int(std::min<qsizetype>(caratteri, 80)) * 7 + 12; }

}  // namespace

TabellaEsportazione tabellaDaRowSet(const RowSet& righe) {
    return tabellaConFormati(righe, std::vector<FormatoColonna>(size_t(righe.columnCount())));
}

TabellaEsportazione tabellaDaRowSet(const RowSet& righe, const QHash<QString, FormatoColonna>& formati) {
    std::vector<FormatoColonna> formatiColonne;
    for (int c = 0; c < righe.columnCount(); ++c) {
        // The column name is lowered before the search, so the keys of `formati` must be in lower
        // case to be found.
        const QString nome = righe.columnName(c).toLower();
        FormatoColonna f;
        // A format given by the caller wins over the one derived from the values, which is worked
        // out for decimal columns alone.
        if (formati.contains(nome)) f = formati.value(nome);
        else if (tipoColonna(righe, c) == TipoDato::Decimale) f.decimali = decimaliDeiValori(righe, c);
        formatiColonne.push_back(f);
    }
    TabellaEsportazione t = tabellaConFormati(righe, formatiColonne);
    for (size_t c = 0; c < t.colonne.size(); ++c) {
        qsizetype caratteri = t.colonne[c].intestazione.size();
        // Measured on the formatted texts, which are longer than the bare values when a mask adds
        // separators or a symbol. Each row has a text for every column, so the index needs no
        // check.
        for (const auto& riga : t.testi) caratteri = std::max(caratteri, riga[c].size());
        // Ten characters give 10 * 7 + 12 = 82 pixels; two hundred count as eighty and give 572.
        t.colonne[c].larghezza = larghezzaPerCaratteri(caratteri);
    }
    return t;
}

void stampa(QPrinter& stampante, const TabellaEsportazione& t, const QString& titolo) {
    stampa(stampante, t, titolo, PiedeStampa{});
}

// The rows become one HTML table that QTextDocument splits into pages of the body's height. Title
// and footer are drawn by hand around each slice, because the document knows nothing of them.
void stampa(QPrinter& stampante, const TabellaEsportazione& t, const QString& titolo, const PiedeStampa& piedeStampa) {
    QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
    for (const auto& c : t.colonne) html += QStringLiteral("<th>") + c.intestazione.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (size_t r = 0; r < t.testi.size(); ++r) {
        const auto& riga = t.testi[r];
        // A flat table has no levels, and a missing level counts as zero.
        const int livello = r < t.livelli.size() ? t.livelli[r] : 0;
        html += QStringLiteral("<tr>");
        for (size_t c = 0; c < riga.size(); ++c) {
            const bool destra = c < t.colonne.size() && formati::numerico(t.colonne[c].tipo);
            // Four non-breaking blanks per level, since HTML would collapse ordinary ones: level 2
            // gives eight.
            const QString rientro = c == 0 ? QStringLiteral("&nbsp;").repeated(4 * livello) : QString();
            // The text is escaped so that a "<" or "&" in a cell prints as itself instead of being
            // read as markup.
            html += (destra ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) + rientro +
                    riga[c].toHtmlEscaped() + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");

    QPainter p;
    if (!p.begin(&stampante)) throw EKvaError(QStringLiteral("Impossibile avviare la stampa"));
    // Just the size of this rectangle is used: the painter's origin is already the corner of the
    // printable area.
    const QRectF pagina = stampante.pageLayout().paintRectPixels(stampante.resolution());
    // Printer pixels in a millimetre; at 600 dpi about 23.6.
    const qreal mm = stampante.resolution() / 25.4;

    QFont fontTitolo(QStringLiteral("Tahoma"));
    fontTitolo.setPointSizeF(16);
    fontTitolo.setBold(true);
    QFont fontPiede(QStringLiteral("Tahoma"));
    fontPiede.setPointSizeF(8);
    fontPiede.setBold(true);
    QFont fontCorpo(QStringLiteral("Tahoma"));
    // 11 pixels on a 96 dpi screen, in points so the printer keeps the size.
    fontCorpo.setPointSizeF(11 * 72.0 / 96.0);
    fontCorpo.setBold(true);

    // The font is measured on the printer, whose pixels are far smaller than the screen's; 4 mm of
    // air are added.
    const qreal altezzaTitolo = QFontMetricsF(fontTitolo, &stampante).height() + 4 * mm;
    const qreal altezzaPiede = QFontMetricsF(fontPiede, &stampante).height() + 4 * mm;
    const QRectF corpo(0, altezzaTitolo, pagina.width(), pagina.height() - altezzaTitolo - altezzaPiede);

    QTextDocument doc;
    // The layout must know the printer before it measures text, or the point sizes would be turned
    // into pixels at screen resolution and print tiny.
    doc.documentLayout()->setPaintDevice(&stampante);
    doc.setDefaultFont(fontCorpo);
    doc.setHtml(html);
    // The page size is the body's, without title and footer, so page breaks fall where the slices
    // below are cut.
    doc.setPageSize(corpo.size());
    const int pagine = std::max(1, doc.pageCount());
    // Read once, so that all pages carry the same time however long the printing takes.
    const QString stampato = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));

    for (int n = 0; n < pagine; ++n) {
        // Starting the painter has already opened the first page.
        if (n > 0) stampante.newPage();
        p.setPen(Qt::black);
        p.setFont(fontTitolo);
        p.drawText(QRectF(0, 0, pagina.width(), altezzaTitolo), Qt::AlignHCenter | Qt::AlignVCenter, titolo);
        p.save();
        p.translate(corpo.topLeft());
        p.translate(0, -n * corpo.height());
        doc.drawContents(&p, QRectF(0, n * corpo.height(), corpo.width(), corpo.height()));
        // Undoes the shift, as the footer is placed in page coordinates.
        p.restore();
        const QRectF piede(0, pagina.height() - altezzaPiede, pagina.width(), altezzaPiede);
        p.setFont(fontPiede);
        p.drawText(piede, Qt::AlignLeft | Qt::AlignVCenter, piedeStampa.sinistra);
        p.drawText(piede, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 %2 %3 %4").arg(stampato).arg(n + 1).arg(piedeStampa.pagineDi).arg(pagine));
    }
    p.end();
}

void anteprimaStampa(QWidget* parent, const QString& finestra, const QString& testo,
                     const std::function<void(QPrinter&)>& disegna) {
    RichiestaDialogo richiesta;
    richiesta.genere = QStringLiteral("anteprima");
    richiesta.titolo = finestra;
    richiesta.testo = testo;
    // An answer takes the place of the dialog, so nothing is shown and `disegna` runs once,
    // straight into the PDF.
    if (const auto risposta = risposte().rispondi(richiesta, QString())) {
        const QString pdf = risposta->toString();
        if (pdf.isEmpty()) return;
        QPrinter stampante(QPrinter::HighResolution);
        stampante.setOutputFormat(QPrinter::PdfFormat);
        stampante.setOutputFileName(pdf);
        disegna(stampante);
        return;
    }
    QPrinter stampante(QPrinter::HighResolution);
    QPrintPreviewDialog dialogo(&stampante, parent);
    dialogo.setWindowTitle(finestra);
    // The preview asks for the pages again whenever its settings change, so `disegna` must be able
    // to run several times with the same result. Capturing by reference holds because exec returns
    // only when the dialog closes.
    QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested, &dialogo, [&](QPrinter* p) { disegna(*p); });
    dialogo.exec();
}

void anteprima(QWidget* parent, const TabellaEsportazione& tabella, const QString& titolo, const PiedeStampa& piede) {
    anteprimaStampa(parent, QStringLiteral("Report"), titolo,
                    [&](QPrinter& stampante) { stampa(stampante, tabella, titolo, piede); });
}

}  // namespace esportazione
