#include "core/grid/Esportazione.h"
#include "db/Errors.h"
#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>
#include <xlsxwriter.h>

namespace esportazione {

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
    for (const auto& riga : t.testi) out += rigaCSV(QStringList(riga.begin(), riga.end())) + QStringLiteral("\r\n");
    return out;
}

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
    f.write(testoCSV(t).toUtf8());
    if (!f.commit())
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, f.errorString()));
}

namespace {

struct Cartella {
    lxw_workbook* wb = nullptr;
    ~Cartella() {
        // A workbook left open (an error before closing) is closed without caring for the result.
        if (wb) workbook_close(wb);
    }
};

QByteArray utf8Limitato(const QString& s) {
    // The longest text a cell holds.
    return (s.size() > 32767 ? s.left(32767) : s).toUtf8();
}

void controlla(lxw_error e, const QString& file) {
    if (e != LXW_NO_ERROR)
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, QString::fromUtf8(lxw_strerror(e))));
}

bool comeDataExcel(const QVariant& v, TipoDato tipo, lxw_datetime& out) {
    QDateTime dt;
    if (tipo == TipoDato::Ora) {
        const QTime t = v.toTime();
        if (!t.isValid()) return false;
        out = lxw_datetime{0, 0, 0, t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
        return true;
    }
    dt = v.metaType().id() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
    if (!dt.isValid() || dt.date().year() < 1900 || dt.date().year() > 9999) return false;
    const QTime t = dt.time();
    out = lxw_datetime{dt.date().year(), dt.date().month(), dt.date().day(), t.hour(), t.minute(),
                       t.second() + t.msec() / 1000.0};
    return true;
}

}  // namespace

void scriviXLSX(const TabellaEsportazione& t, const QString& file) {
    Cartella c;
    const QByteArray nome = QFile::encodeName(QDir::toNativeSeparators(file));
    c.wb = workbook_new(nome.constData());
    if (!c.wb) throw EKvaError(QStringLiteral("Impossibile creare il file %1").arg(file));
    lxw_worksheet* ws = workbook_add_worksheet(c.wb, nullptr);
    lxw_format* grassetto = workbook_add_format(c.wb);
    format_set_bold(grassetto);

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
            if (!colonna.formatoNumero.isEmpty()) codici[col] = formati::formatoExcel(colonna.formatoNumero).toUtf8();
            break;
        default: break;
        }
        if (!codici[col].isEmpty()) {
            formati[col] = workbook_add_format(c.wb);
            format_set_num_format(formati[col], codici[col].constData());
        }
        controlla(worksheet_write_string(ws, 0, lxw_col_t(col), utf8Limitato(colonna.intestazione).constData(), grassetto),
                  file);
        if (colonna.larghezza > 0)
            worksheet_set_column_pixels(ws, lxw_col_t(col), lxw_col_t(col), uint32_t(colonna.larghezza), nullptr);
    }

    for (size_t r = 0; r < t.valori.size(); ++r) {
        const auto riga = lxw_row_t(r + 1);
        for (size_t col = 0; col < t.colonne.size() && col < t.valori[r].size(); ++col) {
            const QVariant& v = t.valori[r][col];
            const auto cc = lxw_col_t(col);
            if (!v.isValid() || v.isNull()) continue;
            lxw_error e = LXW_NO_ERROR;
            switch (t.colonne[col].tipo) {
            case TipoDato::Intero:
            case TipoDato::Decimale:
            case TipoDato::Virgola: {
                Decimal d;
                if (formati::comeDecimal(v, d)) e = worksheet_write_number(ws, riga, cc, d.toDouble(), formati[col]);
                else e = worksheet_write_string(ws, riga, cc, utf8Limitato(v.toString()).constData(), nullptr);
                break;
            }
            case TipoDato::Data:
            case TipoDato::DataOra:
            case TipoDato::Ora: {
                lxw_datetime dt;
                if (comeDataExcel(v, t.colonne[col].tipo, dt)) e = worksheet_write_datetime(ws, riga, cc, &dt, formati[col]);
                else e = worksheet_write_string(ws, riga, cc, utf8Limitato(t.testi[r][col]).constData(), nullptr);
                break;
            }
            case TipoDato::Booleano:
                e = worksheet_write_boolean(ws, riga, cc, v.toBool() ? 1 : 0, nullptr);
                break;
            case TipoDato::Binario:
                break;
            case TipoDato::Testo:
                e = worksheet_write_string(ws, riga, cc, utf8Limitato(t.testi[r][col]).constData(), nullptr);
                break;
            }
            controlla(e, file);
        }
    }
    lxw_workbook* wb = c.wb;
    c.wb = nullptr;
    controlla(workbook_close(wb), file);
}

void stampa(QPrinter& stampante, const TabellaEsportazione& t, const QString& titolo) {
    QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
    for (const auto& c : t.colonne) html += QStringLiteral("<th>") + c.intestazione.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (const auto& riga : t.testi) {
        html += QStringLiteral("<tr>");
        for (size_t c = 0; c < riga.size(); ++c) {
            const bool destra = c < t.colonne.size() && formati::numerico(t.colonne[c].tipo);
            html += (destra ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) + riga[c].toHtmlEscaped() +
                    QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");

    QPainter p;
    if (!p.begin(&stampante)) throw EKvaError(QStringLiteral("Impossibile avviare la stampa"));
    const QRectF pagina = stampante.pageLayout().paintRectPixels(stampante.resolution());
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

    const qreal altezzaTitolo = QFontMetricsF(fontTitolo, &stampante).height() + 4 * mm;
    const qreal altezzaPiede = QFontMetricsF(fontPiede, &stampante).height() + 4 * mm;
    const QRectF corpo(0, altezzaTitolo, pagina.width(), pagina.height() - altezzaTitolo - altezzaPiede);

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&stampante);
    doc.setDefaultFont(fontCorpo);
    doc.setHtml(html);
    doc.setPageSize(corpo.size());
    const int pagine = std::max(1, doc.pageCount());
    const QString stampato = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));

    for (int n = 0; n < pagine; ++n) {
        if (n > 0) stampante.newPage();
        p.setPen(Qt::black);
        p.setFont(fontTitolo);
        p.drawText(QRectF(0, 0, pagina.width(), altezzaTitolo), Qt::AlignHCenter | Qt::AlignVCenter, titolo);
        p.save();
        p.translate(corpo.topLeft());
        p.translate(0, -n * corpo.height());
        doc.drawContents(&p, QRectF(0, n * corpo.height(), corpo.width(), corpo.height()));
        p.restore();
        const QRectF piede(0, pagina.height() - altezzaPiede, pagina.width(), altezzaPiede);
        p.setFont(fontPiede);
        p.drawText(piede, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("  Kanvatra2006"));
        p.drawText(piede, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 %2 di %3").arg(stampato).arg(n + 1).arg(pagine));
    }
    p.end();
}

}  // namespace esportazione
