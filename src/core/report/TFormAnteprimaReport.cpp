/*
 * Shows a prepared report on screen, one page at a time, and sends it to a printer, a PDF or an
 * Excel file. The window prepares the report once, when it is built, and from then on reads page
 * counts and sizes from it. Each change of page goes through VaiAPagina, which hands the page to
 * the scrolling view and refreshes the label and buttons. The view turns zoom mode and page size
 * into one scale in pixels per millimetre, sizes its inner sheet with it, and the sheet paints at
 * that same scale. Printing and exports first consult the scripted answers and open a dialog only
 * when there is none.
 */
#include "core/report/TFormAnteprimaReport.h"
#include "core/Dialoghi.h"
#include "core/grid/Esportazione.h"
#include "core/report/KvaReport.h"
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vistaReport {

// Pixels per millimetre that make the page fit the area with a border on both sides. If the area
// without borders is 630 x 594 pixels, an A4 page of 210 x 297 mm gives 3 by width and 2 by
// height: page width mode takes 3 and scrolls vertically, whole page mode takes 2.
double scalaAdattata(QSizeF paginaMm, QSize area, ModoZoom modo) {
    // An empty or invalid size, as when there are no pages, would divide by zero or turn the scale
    // negative.
    if (paginaMm.width() <= 0 || paginaMm.height() <= 0) return 1;
    const double perLarghezza = (area.width() - 2.0 * Bordo) / paginaMm.width();
    const double perAltezza = (area.height() - 2.0 * Bordo) / paginaMm.height();
    const double scala = modo == ModoZoom::LarghezzaPagina ? perLarghezza : std::min(perLarghezza, perAltezza);
    // An area narrower than its borders gives a negative scale; the floor keeps it positive.
    return std::max(scala, 0.1);
}

// Same unit as scalaAdattata, with 25.4 mm to the inch: 100% at 96 dpi is about 3.78 pixels per
// mm, so a 210 mm page is 793 pixels wide.
double scalaPercentuale(double percentuale, double dpi) {
    return percentuale / 100.0 * dpi / 25.4;
}

// Window size that shows the first page whole. `extra` is the room taken by everything around the
// page area. On a free screen of 1920 x 1080 the limit is 1728 x 972; with an extra of 40 x 80 the
// page area is 1688 x 892, so a portrait A4 is bound by height and the width follows from the
// scale.
QSize dimensioneIniziale(QSizeF paginaMm, QSize schermo, QSize extra, int larghezzaMinima) {
    // A window never larger than nine tenths of the free screen.
    const int altezzaMassima = schermo.height() * 9 / 10;
    const int larghezzaMassima = schermo.width() * 9 / 10;
    const QSize areaPagina(larghezzaMassima - extra.width(), altezzaMassima - extra.height());
    const double scala = scalaAdattata(paginaMm, areaPagina, ModoZoom::PaginaIntera);
    const int larghezza = int(paginaMm.width() * scala) + 2 * Bordo + extra.width();
    const int altezza = int(paginaMm.height() * scala) + 2 * Bordo + extra.height();
    // The lower bound is itself cut to the screen limit, because std::clamp is undefined when the
    // minimum exceeds the maximum, as with a wide button row on a small screen.
    return {std::clamp(larghezza, std::min(larghezzaMinima, larghezzaMassima), larghezzaMassima),
            std::min(altezza, altezzaMassima)};
}

// `indice` counts from 0, the text from 1: index 0 of 3 reads "Pagina 1 di 3".
QString testoPagina(int indice, int totale) {
    if (totale <= 0) return QStringLiteral("Pagina 0 di 0");
    return QStringLiteral("Pagina %1 di %2").arg(indice + 1).arg(totale);
}

}  // namespace vistaReport

using vistaReport::Bordo;
using vistaReport::ModoZoom;

namespace {

// The surface inside the scroll area: the pages centred, one under the other.
class FoglioPagine : public QWidget {
public:
    explicit FoglioPagine(VistaPagineReport* vista) : QWidget(vista), vista_(vista) {}

protected:
    // Walks the pages with the same scale and borders ricalcola used for the widget's size, so the
    // two must change together.
    void paintEvent(QPaintEvent* evento) override {
        const KvaReport* report = vista_->report();
        if (!report) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const double scala = vista_->scala();
        int y = Bordo;
        for (int indice : vista_->pagine()) {
            const QSizeF mm = report->DimensionePagina(indice);
            const QRect pagina((width() - int(mm.width() * scala)) / 2, y, int(mm.width() * scala),
                               int(mm.height() * scala));
            // QRect::bottom() is top + height - 1, hence the 1: a page 594 pixels high at y puts
            // the next one at y + 594 + Bordo. It is advanced before the skip below, or the pages
            // after a skipped one would move up.
            y = pagina.bottom() + 1 + Bordo;
            // The 3 extra pixels are the shadow's, which needs repainting even when the page
            // itself is untouched.
            if (!evento->rect().intersects(pagina.adjusted(0, 0, 3, 3))) continue;
            painter.fillRect(pagina.translated(3, 3), QColor(90, 90, 90));
            painter.fillRect(pagina, Qt::white);
            // Clip, origin and scale belong to one page; without the restore they would pile up on
            // the next.
            painter.save();
            painter.setClipRect(pagina);
            painter.translate(pagina.topLeft());
            // From here one painter unit is one millimetre of paper.
            painter.scale(scala, scala);
            report->DisegnaPagina(painter, indice);
            painter.restore();
        }
    }

private:
    VistaPagineReport* vista_;
};

}  // namespace

VistaPagineReport::VistaPagineReport(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("vistaPagine"));
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The sheet must be in place before ricalcola, which resizes widget().
    setWidget(new FoglioPagine(this));
    ricalcola();
}

// Keeps the pointer without owning the report, which must outlive its use here. A null report also
// empties the page list, so the loops over pagine_ never reach a null report_.
void VistaPagineReport::impostaPagine(const KvaReport* report, const QList<int>& pagine) {
    report_ = report;
    pagine_ = report ? pagine : QList<int>();
    ricalcola();
}

// `percentuale` counts only in ModoZoom::Percentuale; the fitting modes take their scale from the
// viewport.
void VistaPagineReport::impostaZoom(ModoZoom modo, double percentuale) {
    modo_ = modo;
    percentuale_ = percentuale;
    ricalcola();
}

void VistaPagineReport::resizeEvent(QResizeEvent* evento) {
    QScrollArea::resizeEvent(evento);
    // A fixed percentage does not depend on the viewport, so only the fitting modes need a new
    // scale.
    if (modo_ != ModoZoom::Percentuale) ricalcola();
}

// Largest width and largest height taken separately: a portrait and a landscape A4 give 297 x 297,
// a size neither page has. Without pages the result is an invalid QSizeF, for which scalaAdattata
// answers 1.
QSizeF VistaPagineReport::dimensioneMassimaMm() const {
    QSizeF massima;
    for (int indice : pagine_) massima = massima.expandedTo(report_->DimensionePagina(indice));
    return massima;
}

// Brings scale and sheet size up to date; to be called after any change of pages, zoom mode or
// viewport.
void VistaPagineReport::ricalcola() {
    const QSizeF massima = report_ ? dimensioneMassimaMm() : QSizeF();
    if (modo_ == ModoZoom::Percentuale)
        scala_ = vistaReport::scalaPercentuale(percentuale_, logicalDpiX());
    else
        // Room for the vertical scroll bar, so fitting the width does not
        // make the horizontal one appear.
        scala_ = vistaReport::scalaAdattata(
            massima, viewport()->size() - QSize(verticalScrollBar()->sizeHint().width(), 0), modo_);
    // One border above the first page and one below each: two pages of 594 pixels take 1188 plus
    // three borders.
    double altezza = Bordo;
    for (int indice : pagine_) altezza += report_->DimensionePagina(indice).height() * scala_ + Bordo;
    widget()->resize(int(massima.width() * scala_) + 2 * Bordo, int(altezza));
    widget()->update();
}

// A scripted answer replaces the window altogether: it names the PDF to write, and an empty one
// just closes the preview.
void TFormAnteprimaReport::Mostra(KvaReport& report, QWidget* owner) {
    RichiestaDialogo richiesta;
    richiesta.genere = QStringLiteral("anteprima");
    richiesta.titolo = report.Nome();
    if (const auto risposta = risposte().rispondi(richiesta, QString())) {
        const QString pdf = risposta->toString();
        if (!pdf.isEmpty()) report.EsportaPdf(pdf);
        return;
    }
    // exec() blocks until the window closes, so the reference to `report` it holds stays valid
    // throughout.
    TFormAnteprimaReport finestra(report, owner);
    finestra.exec();
}

TFormAnteprimaReport::TFormAnteprimaReport(KvaReport& report, QWidget* owner) : QDialog(owner), report_(report) {
    setObjectName(QStringLiteral("FormAnteprimaReport"));
    setWindowTitle(report.Nome());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Comes first because the page count and sizes read below are those of the prepared report.
    report_.Prepara();

    vistaPagine = new VistaPagineReport(this);
    QHBoxLayout* barra = creaComandi();
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(4, 4, 4, 4);
    colonna->addLayout(barra);
    colonna->addWidget(vistaPagine, 1);

    // A report without pages still opens a window, sized as for a portrait A4.
    const QSizeF pagina = report_.PaginePreparate() > 0 ? report_.DimensionePagina(0) : QSizeF(210, 297);
    const QScreen* schermo = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (schermo)
        resize(vistaReport::dimensioneIniziale(pagina, schermo->availableGeometry().size(),
                                               QSize(40, barra->sizeHint().height() + 40),
                                               barra->sizeHint().width() + 8));
    // Last, since it writes to the view, the label and the four actions created above.
    VaiAPagina(0);
}

// A row of buttons rather than a tool bar: a tool bar would hide what does not
// fit behind its extension arrow, a layout makes the window wide enough.
QHBoxLayout* TFormAnteprimaReport::creaComandi() {
    auto* barra = new QHBoxLayout;
    barra->setSpacing(4);
    auto pulsante = [&](const char* nome, const QString& testo, auto metodo) {
        auto* p = new QPushButton(testo, this);
        p->setObjectName(QString::fromLatin1(nome));
        // In a QDialog push buttons are auto-default, and Enter would press one of them.
        p->setAutoDefault(false);
        connect(p, &QPushButton::clicked, this, metodo);
        barra->addWidget(p);
        return p;
    };
    btnStampa = pulsante("btnStampa", QStringLiteral("Stampa"), &TFormAnteprimaReport::Stampa);
    btnEsportaPdf = pulsante("btnEsportaPdf", QStringLiteral("Esporta PDF"), &TFormAnteprimaReport::EsportaPdf);
    btnEsportaExcel = pulsante("btnEsportaExcel", QStringLiteral("Esporta Excel"), &TFormAnteprimaReport::EsportaExcel);
    barra->addSpacing(12);

    // `pagina` is a function, not a number: it runs at each trigger, so "next" starts from the
    // page shown at that moment. It may go past either end, since VaiAPagina clamps the result.
    auto azione = [&](const char* nome, const QString& testo, QStyle::StandardPixmap icona, QKeySequence tasto,
                      auto pagina) {
        auto* a = new QAction(style()->standardIcon(icona), testo, this);
        a->setObjectName(QString::fromLatin1(nome));
        a->setShortcut(tasto);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, pagina] { VaiAPagina(pagina()); });
        auto* p = new QToolButton(this);
        // Swaps the "act" prefix: actPrimaPagina gets the button btnPrimaPagina. Names passed here
        // must start with three letters that can be dropped.
        p->setObjectName(QString::fromLatin1(nome).replace(0, 3, QStringLiteral("btn")));
        // The button follows its action's enabled state, so aggiornaNavigazione only has to touch
        // the actions.
        p->setDefaultAction(a);
        p->setAutoRaise(true);
        barra->addWidget(p);
        return a;
    };
    actPrimaPagina = azione("actPrimaPagina", QStringLiteral("Prima pagina"), QStyle::SP_MediaSkipBackward,
                            QKeySequence(Qt::CTRL | Qt::Key_Home), [] { return 0; });
    actPaginaPrecedente = azione("actPaginaPrecedente", QStringLiteral("Pagina precedente"),
                                 QStyle::SP_MediaSeekBackward, QKeySequence(Qt::Key_PageUp),
                                 [this] { return paginaCorrente_ - 1; });
    lblPagina = new QLabel(this);
    lblPagina->setObjectName(QStringLiteral("lblPagina"));
    lblPagina->setContentsMargins(6, 0, 6, 0);
    barra->addWidget(lblPagina);
    actPaginaSuccessiva = azione("actPaginaSuccessiva", QStringLiteral("Pagina successiva"),
                                 QStyle::SP_MediaSeekForward, QKeySequence(Qt::Key_PageDown),
                                 [this] { return paginaCorrente_ + 1; });
    actUltimaPagina = azione("actUltimaPagina", QStringLiteral("Ultima pagina"), QStyle::SP_MediaSkipForward,
                             QKeySequence(Qt::CTRL | Qt::Key_End), [this] { return report_.PaginePreparate() - 1; });
    barra->addSpacing(12);

    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    // Negative data marks the two fitting modes, which cannot clash with a percentage; zoomScelto
    // relies on the same values.
    cbZoom->addItem(QStringLiteral("Pagina intera"), -1);
    cbZoom->addItem(QStringLiteral("Larghezza pagina"), -2);
    for (int percentuale : {50, 75, 100, 150, 200}) cbZoom->addItem(QStringLiteral("%1%").arg(percentuale), percentuale);
    // Connected after filling, because the first addItem already changes the current index and
    // would call zoomScelto.
    connect(cbZoom, &QComboBox::currentIndexChanged, this, &TFormAnteprimaReport::zoomScelto);
    barra->addWidget(cbZoom);
    barra->addStretch();
    btnChiudi = pulsante("btnChiudi", QStringLiteral("Chiudi"), &QDialog::reject);
    return barra;
}

void TFormAnteprimaReport::zoomScelto(int voce) {
    const int valore = cbZoom->itemData(voce).toInt();
    if (valore == -1)
        vistaPagine->impostaZoom(ModoZoom::PaginaIntera);
    else if (valore == -2)
        vistaPagine->impostaZoom(ModoZoom::LarghezzaPagina);
    else
        vistaPagine->impostaZoom(ModoZoom::Percentuale, valore);
}

// Accepts any index: of 3 pages, -1 shows the first and 3 the last. With no pages the view gets an
// empty list and the current index stays 0.
void TFormAnteprimaReport::VaiAPagina(int indice) {
    const int totale = report_.PaginePreparate();
    paginaCorrente_ = totale > 0 ? std::clamp(indice, 0, totale - 1) : 0;
    vistaPagine->impostaPagine(&report_, totale > 0 ? QList<int>{paginaCorrente_} : QList<int>());
    aggiornaNavigazione();
}

void TFormAnteprimaReport::aggiornaNavigazione() {
    const int totale = report_.PaginePreparate();
    lblPagina->setText(vistaReport::testoPagina(paginaCorrente_, totale));
    actPrimaPagina->setEnabled(paginaCorrente_ > 0);
    actPaginaPrecedente->setEnabled(paginaCorrente_ > 0);
    // With no pages this compares 0 < -1, so all four actions end up disabled.
    actPaginaSuccessiva->setEnabled(paginaCorrente_ < totale - 1);
    actUltimaPagina->setEnabled(paginaCorrente_ < totale - 1);
}

void TFormAnteprimaReport::Stampa() {
    // Tests (and any scripted run) choose the printer through the seam: the
    // answer is a PDF file that stands for the printer, empty for "Annulla",
    // or a map with that "file" and the dialog's "da", "a" (pages from 1) and
    // "copie".
    RichiestaDialogo richiesta;
    richiesta.genere = QStringLiteral("stampa");
    richiesta.titolo = report_.Nome();
    QPrinter stampante(QPrinter::HighResolution);
    stampante.setDocName(report_.Nome());
    // Both stay 0 when the user picks no range, and go to KvaReport::Stampa that way.
    int da = 0, a = 0;
    if (const auto risposta = risposte().rispondi(richiesta, QString())) {
        // A plain text answer is wrapped as a map with only "file", so both forms take the same
        // path; missing "da" and "a" read as 0, missing "copie" as 1.
        const QVariantMap scelta = risposta->typeId() == QMetaType::QVariantMap
                                       ? risposta->toMap()
                                       : QVariantMap{{QStringLiteral("file"), risposta->toString()}};
        const QString pdf = scelta.value(QStringLiteral("file")).toString();
        if (pdf.isEmpty()) return;
        stampante.setOutputFormat(QPrinter::PdfFormat);
        stampante.setOutputFileName(pdf);
        stampante.setCopyCount(scelta.value(QStringLiteral("copie"), 1).toInt());
        da = scelta.value(QStringLiteral("da")).toInt();
        a = scelta.value(QStringLiteral("a")).toInt();
    } else {
        // At least 1, so the dialog's limits stay in order even for a report without pages.
        const int totale = std::max(report_.PaginePreparate(), 1);
        QPrintDialog dialogo(&stampante, this);
        dialogo.setOption(QAbstractPrintDialog::PrintPageRange);
        dialogo.setOption(QAbstractPrintDialog::PrintCurrentPage);
        dialogo.setMinMax(1, totale);
        stampante.setFromTo(1, totale);
        if (dialogo.exec() != QDialog::Accepted) return;
        if (stampante.printRange() == QPrinter::PageRange) {
            da = stampante.fromPage();
            a = stampante.toPage();
        } else if (stampante.printRange() == QPrinter::CurrentPage) {
            // paginaCorrente_ counts from 0, print ranges from 1.
            da = a = paginaCorrente_ + 1;
        }
    }
    report_.Stampa(stampante, da, a);
}

void TFormAnteprimaReport::EsportaPdf() {
    const QString file = ChiediFileSalva(QStringLiteral("Esporta PDF"), QStringLiteral("PDF (*.pdf)"),
                                         nomeFileProposto(QStringLiteral("pdf")));
    if (file.isEmpty()) return;
    int da = 1, a = report_.PaginePreparate();
    // A single page leaves nothing to choose. The question comes after the file name, and
    // cancelling either one writes nothing.
    if (a > 1 && !chiediPagine(QStringLiteral("Esporta PDF"), da, a)) return;
    report_.EsportaPdf(esportazione::conEstensione(file, QStringLiteral("pdf")), da, a);
}

// The report's name is the document's: the window that printed it chose it
// ("ORD_FOR_" and the order number) for the files made from it.
QString TFormAnteprimaReport::nomeFileProposto(const QString& estensione) const {
    return KvaReport::NomeFileSicuro(report_.Nome()) + '.' + estensione;
}

// On entry `a` is the last page and also the upper limit of both boxes; on return true `da` and
// `a` hold the choice. On false they are left as they were.
bool TFormAnteprimaReport::chiediPagine(const QString& titolo, int& da, int& a) {
    RichiestaDialogo richiesta;
    richiesta.genere = QStringLiteral("pagine");
    richiesta.titolo = titolo;
    richiesta.valori = {{QStringLiteral("da"), da}, {QStringLiteral("a"), a}};
    if (const auto risposta = risposte().rispondi(richiesta, richiesta.valori)) {
        // An answer that is not a map stands for cancelling.
        if (risposta->typeId() != QMetaType::QVariantMap) return false;
        const QVariantMap scelta = risposta->toMap();
        da = scelta.value(QStringLiteral("da"), da).toInt();
        a = scelta.value(QStringLiteral("a"), a).toInt();
        return true;
    }
    QDialog dialogo(this);
    dialogo.setObjectName(QStringLiteral("FormPagine"));
    dialogo.setWindowTitle(titolo);
    auto* editDa = new QSpinBox(&dialogo);
    editDa->setObjectName(QStringLiteral("editDa"));
    editDa->setRange(1, a);
    editDa->setValue(da);
    auto* editA = new QSpinBox(&dialogo);
    editA->setObjectName(QStringLiteral("editA"));
    // Range before value: a spin box stops at 99 by default and would cut a higher last page.
    editA->setRange(1, a);
    editA->setValue(a);
    // The two ends never cross.
    connect(editDa, &QSpinBox::valueChanged, editA, [editA](int v) { editA->setValue(std::max(editA->value(), v)); });
    // With 5 to 8 chosen, lowering the end to 3 gives 3 to 3. The two connections do not chase
    // each other, as valueChanged fires only when the value really changes.
    connect(editA, &QSpinBox::valueChanged, editDa, [editDa](int v) { editDa->setValue(std::min(editDa->value(), v)); });
    auto* pulsanti = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogo);
    pulsanti->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    connect(pulsanti, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    connect(pulsanti, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    auto* righe = new QHBoxLayout;
    righe->addWidget(new QLabel(QStringLiteral("Pagine dalla"), &dialogo));
    righe->addWidget(editDa);
    righe->addWidget(new QLabel(QStringLiteral("alla"), &dialogo));
    righe->addWidget(editA);
    auto* colonna = new QVBoxLayout(&dialogo);
    colonna->addLayout(righe);
    colonna->addWidget(pulsanti);
    if (dialogo.exec() != QDialog::Accepted) return false;
    da = editDa->value();
    a = editA->value();
    return true;
}

// Unlike the PDF export it asks for no page range. An empty file name means the user cancelled.
void TFormAnteprimaReport::EsportaExcel() {
    const QString file = ChiediFileSalva(QStringLiteral("Esporta Excel"), QStringLiteral("Excel (*.xlsx)"),
                                         nomeFileProposto(QStringLiteral("xlsx")));
    if (file.isEmpty()) return;
    report_.EsportaXlsx(esportazione::conEstensione(file, QStringLiteral("xlsx")));
}
