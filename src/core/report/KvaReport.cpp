/*
 * Turns a template, its datasets and variables and the caller's overrides into sheets, and sends
 * them to a printer, a PDF or a painter. Prepara does the layout and stores the result in
 * documento_, which the page queries and the drawing read. The printing methods first call
 * Prepara, then have fogliDaStampare choose the sheets, then pass the indices to stampaSu, the one
 * drawing loop. The spreadsheet export skips the layout and reads the dataset straight from the
 * feed.
 */
#include "core/report/KvaReport.h"
#include "core/grid/Esportazione.h"
#include "core/grid/Formati.h"
#include "core/report/DisegnoReport.h"
#include "core/report/EspressioniReport.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kvareport {

using namespace modelloreport;


// Visits bands as well as objects, so both answer to the same kind of name. Unnamed ones are
// passed too, with an empty string.
template <typename F>
void perOgniOggetto(const Modello& m, F&& f) {
    for (const Pagina& p : m.pagine)
        for (const Banda& b : p.bande) {
            f(b.nome);
            for (const Oggetto& o : b.oggetti) f(o.nome);
        }
}

// QPageSize takes the portrait size and QPageLayout turns it. A sheet of 297 x 210 mm is passed as
// 210 x 297 plus Landscape; a square one stays portrait. The margins are zero because the sheet's
// coordinates start at its corner.
QPageLayout layoutFoglio(const QSizeF& mm) {
    const bool orizzontale = mm.width() > mm.height();
    const QSizeF verticale = orizzontale ? mm.transposed() : mm;
    return QPageLayout(QPageSize(verticale, QPageSize::Millimeter), orizzontale ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The display formats a data band gives the fields of its dataset: the format
// of each text object whose only expression is one of those fields.
QHash<QString, FormatoColonna> formatiDeiCampi(const Banda& banda) {
    QHash<QString, FormatoColonna> formati;
    for (const Oggetto& o : banda.oggetti) {
        if (o.tipo != TipoOggetto::Testo || o.formato.isEmpty()) continue;
        espressionireport::TestoCompilato testo;
        try {
            testo = espressionireport::TestoCompilato(o.testo);
        } catch (const EKvaError&) {
            continue;   // the data export does not need that text; the print names the error
        }
        // A text that mixes several expressions, or computes something from a field, gives no
        // format, since it does not show the plain field. A field of another dataset is ignored as
        // well. When two objects show the same field, the later one wins.
        const std::vector<const espressionireport::Nodo*> alberi = testo.alberi();
        if (alberi.size() == 1 && alberi[0]->tipo == espressionireport::TipoNodo::Campo &&
            alberi[0]->nome.compare(banda.dataset, Qt::CaseInsensitive) == 0)
            formati.insert(alberi[0]->campo.toLower(), espressionireport::formatoColonna(o.formato));
    }
    return formati;
}

}  // namespace kvareport

KvaReport::KvaReport() : modello_(std::make_shared<const modelloreport::Modello>(modelloreport::modelloVuoto())) {}

// The new template is parsed before anything is replaced, so a text that fails to parse leaves the
// report as it was. Dropping documento_ means there are no prepared sheets until the next Prepara.
void KvaReport::CaricaDaTesto(const QString& testo) {
    modello_ = std::make_shared<const modelloreport::Modello>(modelloreport::leggi(testo));
    sostituzioni_ = {};
    documento_.reset();
}

QString KvaReport::SalvaInTesto() const { return modelloreport::scrivi(*modello_); }

// A null pointer removes the dataset. Keys are stored in lower case, so lookups must lower the
// name too, as EsportaXlsx does.
void KvaReport::ImpostaDataset(const QString& nome, const RowSet* righe) {
    if (righe) alimentazione_.dataset.insert(nome.toLower(), righe);
    else alimentazione_.dataset.remove(nome.toLower());
}

void KvaReport::ImpostaVariabile(const QString& nome, const QVariant& valore) {
    alimentazione_.variabili.insert(nome.toLower(), valore);
}

bool KvaReport::EsisteOggetto(const QString& nome) const {
    // Unnamed objects are visited with an empty name and would otherwise match.
    if (nome.isEmpty()) return false;
    bool trovato = false;
    kvareport::perOgniOggetto(*modello_, [&](const QString& n) { trovato = trovato || n.compare(nome, Qt::CaseInsensitive) == 0; });
    return trovato;
}

// The name is not checked against the template, and a document already prepared does not change:
// this and the other overrides count from the next Prepara.
void KvaReport::MostraOggetto(const QString& nome, bool visibile) {
    sostituzioni_.visibilita.insert(impaginazione::Sostituzioni::chiave(nome), visibile);
}

void KvaReport::ImpostaTestoOggetto(const QString& nome, const QString& testo) {
    sostituzioni_.testi.insert(impaginazione::Sostituzioni::chiave(nome), testo);
}

void KvaReport::ImpostaImmagineOggetto(const QString& nome, const QImage& immagine) {
    sostituzioni_.immagini.insert(impaginazione::Sostituzioni::chiave(nome), immagine);
}

// Counts the template's pages, not the sheets they produce; PaginePreparate counts those.
int KvaReport::NumeroPagine() const { return int(modello_->pagine.size()); }

void KvaReport::ImpostaPaginaVisibile(int indice, bool visibile) { sostituzioni_.pagine.insert(indice, visibile); }

void KvaReport::Prepara() {
    // The hook runs first so that the overrides it sets are part of this layout. It must not call
    // Prepara on the same report, which would recurse without end.
    if (inizioDocumento_) inizioDocumento_(*this);
    // A new document is made rather than the old one changed, so copies that share the old one
    // keep it. If the layout throws, documento_ still holds the previous sheets.
    documento_ = std::make_shared<const impaginazione::Documento>(
        impaginazione::prepara(modello_, alimentazione_, sostituzioni_));
}

const std::vector<impaginazione::PaginaPreparata>& KvaReport::PagineDelDocumento() const {
    // Gives the function something to return a reference to before the first Prepara. A reference
    // to real sheets can dangle after the next Prepara or CaricaDaTesto.
    static const std::vector<impaginazione::PaginaPreparata> nessuna;
    return documento_ ? documento_->pagine : nessuna;
}

int KvaReport::PaginePreparate() const { return int(PagineDelDocumento().size()); }

QSizeF KvaReport::DimensionePagina(int indice) const {
    const auto& pagine = PagineDelDocumento();
    // An index outside the document gives an invalid size rather than an error.
    if (indice < 0 || indice >= int(pagine.size())) return {};
    return pagine[size_t(indice)].dimensione;
}

void KvaReport::DisegnaPagina(QPainter& painter, int indice) const {
    const auto& pagine = PagineDelDocumento();
    if (indice < 0 || indice >= int(pagine.size())) return;
    disegnoreport::disegnaPagina(painter, pagine[size_t(indice)]);
}

void KvaReport::ScalaAMillimetri(QPainter& painter) {
    const QPaintDevice* d = painter.device();
    // At 600 dpi one millimetre becomes 600 / 25.4 = 23.62 device units. The scale multiplies the
    // painter's current transform, so calling it twice without a restore compounds it.
    painter.scale(d->logicalDpiX() / 25.4, d->logicalDpiY() / 25.4);
}

// Turns a range counted from 1 into indices counted from 0. Sheets 2 to 3 in two copies give 1, 2,
// 1, 2 when collated and 1, 1, 2, 2 otherwise. The value of copie must not be negative; Stampa
// keeps it at 1 or more.
std::vector<int> KvaReport::fogliDaStampare(int da, int a, int copie, bool fascicola) const {
    const int totale = PaginePreparate();
    if (totale == 0) return {};
    const int primo = std::max(da, 1);
    const int ultimo = a <= 0 ? totale : std::min(a, totale);
    // With three sheets, da = 5 and a = 0 give primo 5 and ultimo 3, which ends here.
    if (primo > ultimo)
        throw EKvaError(QStringLiteral("Intervallo di pagine non valido: dalla %1 alla %2, il report ha %3 pagine")
                            .arg(da)
                            .arg(a <= 0 ? totale : a)
                            .arg(totale));
    std::vector<int> fogli;
    if (fascicola) {
        for (int copia = 0; copia < copie; ++copia)
            for (int foglio = primo - 1; foglio < ultimo; ++foglio) fogli.push_back(foglio);
    } else {
        for (int foglio = primo - 1; foglio < ultimo; ++foglio) fogli.insert(fogli.end(), size_t(copie), foglio);
    }
    return fogli;
}

// Needs a prepared document and at least one index, since front() reads the first; the callers
// return early on an empty list. The first sheet's layout is set before the painter begins,
// because beginning opens the first page.
void KvaReport::stampaSu(QPagedPaintDevice& dispositivo, const std::vector<int>& fogli) {
    const auto& pagine = documento_->pagine;
    dispositivo.setPageLayout(kvareport::layoutFoglio(pagine[size_t(fogli.front())].dimensione));
    QPainter painter;
    if (!painter.begin(&dispositivo)) throw EKvaError(QStringLiteral("Impossibile avviare la stampa del report"));
    disegnoreport::DisegnoFogli disegno(painter);
    for (size_t i = 0; i < fogli.size(); ++i) {
        const impaginazione::PaginaPreparata& pagina = pagine[size_t(fogli[i])];
        if (i > 0) {
            // The layout has to change before newPage, as it applies to the page about to start.
            // Repeated copies of a sheet have equal sizes and skip this.
            if (pagina.dimensione != pagine[size_t(fogli[i - 1])].dimensione)
                dispositivo.setPageLayout(kvareport::layoutFoglio(pagina.dimensione));
            dispositivo.newPage();
        }
        // Without save and restore the millimetre scale would multiply again on each sheet.
        painter.save();
        ScalaAMillimetri(painter);
        disegno.disegna(pagina);
        painter.restore();
    }
    painter.end();
}

void KvaReport::Stampa(QPrinter& stampante, int da, int a) {
    Prepara();
    // A printer that makes the copies itself gets each sheet once; repeating them here too would
    // multiply the copies.
    const int copie = stampante.supportsMultipleCopies() ? 1 : std::max(stampante.copyCount(), 1);
    const std::vector<int> fogli = fogliDaStampare(da, a, copie, stampante.collateCopies());
    if (fogli.empty()) return;
    // Puts the origin at the corner of the paper instead of the printable area, as the sheet's
    // coordinates expect.
    stampante.setFullPage(true);
    if (!nome_.isEmpty()) stampante.setDocName(nome_);
    stampaSu(stampante, fogli);
}

void KvaReport::EsportaPdf(const QString& file, int da, int a) {
    Prepara();
    // The range is checked before the writer exists, so a wrong one leaves a file already at that
    // path untouched.
    const std::vector<int> fogli = fogliDaStampare(da, a);
    if (fogli.empty()) return;
    QPdfWriter pdf(file);
    stampaPdfSu(pdf, fogli);
}

void KvaReport::stampaPdfSu(QPdfWriter& pdf, const std::vector<int>& fogli) {
    pdf.setTitle(nome_);
    pdf.setCreator(QStringLiteral("Kanvatra"));
    stampaSu(pdf, fogli);
}

// Does not call Prepara: the start hook does not run and hidden or filled objects make no
// difference to the exported rows.
void KvaReport::EsportaXlsx(const QString& file) {
    const modelloreport::Banda* master = nullptr;
    // The loops run to the end, but the test on master keeps the first match.
    for (const modelloreport::Pagina& p : modello_->pagine)
        for (const modelloreport::Banda& b : p.bande)
            if (!master && b.tipo == modelloreport::TipoBanda::DatiMaster && !b.dataset.isEmpty()) master = &b;
    if (!master) throw EKvaError(QStringLiteral("Il report non ha dati da esportare"));
    const RowSet* righe = alimentazione_.dataset.value(master->dataset.toLower());
    if (!righe) throw EKvaError(QStringLiteral("Dataset sconosciuto \"%1\"").arg(master->dataset));
    esportazione::scriviXLSX(esportazione::tabellaDaRowSet(*righe, kvareport::formatiDeiCampi(*master)), file);
}

// "Fattura 12/24" becomes "Fattura 12_24". The second trim is for a space uncovered by removing
// dots: ". bozza" gives "bozza".
QString KvaReport::NomeFileSicuro(const QString& nome) {
    QString s;
    for (const QChar c : nome.trimmed())
        s += (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c)) ? u'_' : c;
    while (s.startsWith(u'.')) s.remove(0, 1);
    s = s.trimmed();
    return s.isEmpty() ? QStringLiteral("report") : s;
}

// Different report names can share a path: "A/B" and "A:B" both give A_B.pdf.
QString KvaReport::PdfSenzaStampante(const QString& nome) {
    return KvaUtilsFiles::CartellaPrivata(QStringLiteral("stampe")) + u'/' + NomeFileSicuro(nome) +
           QStringLiteral(".pdf");
}

QString KvaReport::StampaSuPredefinita() {
    const QPrinterInfo predefinita = QPrinterInfo::defaultPrinter();
    if (!predefinita.isNull()) {
        QPrinter stampante(predefinita, QPrinter::HighResolution);
        Stampa(stampante);
        return {};
    }
    // Stampa prepares by itself, but this branch does not go through it.
    Prepara();
    const std::vector<int> fogli = fogliDaStampare(0, 0);
    const QString file = PdfSenzaStampante(nome_);
    const QByteArray locale = QFile::encodeName(file);
    // The name stays the report's, so the last print is always found in the
    // same place; it is made anew rather than opened, so whatever stands at
    // that name (the last print, or a link) is dropped and never written
    // through. A document without sheets leaves no stale print behind.
    if (::unlink(locale.constData()) != 0 && errno != ENOENT)
        throw EKvaError(QStringLiteral("Impossibile sostituire il file %1: %2")
                            .arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    if (fogli.empty()) return {};
    // O_EXCL makes the open fail if something has appeared at the name since the unlink, and 0600
    // leaves the file to its owner alone.
    const int fd = ::open(locale.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EKvaError(
            QStringLiteral("Impossibile scrivere %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    QFile uscita;
    // AutoCloseHandle hands the descriptor to uscita, but only once the open succeeds; on failure
    // it must be closed here.
    if (!uscita.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(locale.constData());
        throw EKvaError(QStringLiteral("Impossibile scrivere %1: %2").arg(file, uscita.errorString()));
    }
    // The writer lives only inside this block, so it is gone before the file is flushed and
    // checked.
    try {
        QPdfWriter pdf(&uscita);
        stampaPdfSu(pdf, fogli);
    } catch (...) {
        uscita.close();
        ::unlink(locale.constData());
        throw;
    }
    // A full disk may show only when the buffer is flushed, so the outcome is tested here. The
    // message is copied before close, which clears it.
    const bool scritto = uscita.flush() && uscita.error() == QFileDevice::NoError;
    const QString errore = uscita.errorString();
    uscita.close();
    if (!scritto) {
        ::unlink(locale.constData());
        throw EKvaError(QStringLiteral("Impossibile scrivere %1: %2").arg(file, errore));
    }
    return file;
}
