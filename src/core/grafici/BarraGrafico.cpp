/*
 * Drives a chart view from a toolbar: the chosen tool decides what mouse input on the view's
 * viewport does, and the event filter turns drags into scrolling. Before a zoom or move begins,
 * the ranges of the axes are recorded in intervalli_, and Ripristina writes them back and empties
 * the record. Copying, saving and printing share the picture drawn by Immagine. Editing is handed
 * to EditorGrafico, which works on the chart directly.
 */
#include "core/grafici/BarraGrafico.h"
#include "core/Dialoghi.h"
#include "core/grafici/EditorGrafico.h"
#include "core/grid/Esportazione.h"
#include <QAbstractAxis>
#include <QActionGroup>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDateTimeAxis>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QValueAxis>

namespace {

// Wraps the limits in QVariant so that number, date and category axes fit one record; a category
// axis yields its first and last category names. Other kinds of axis give an invalid pair, which
// Ripristina skips.
QPair<QVariant, QVariant> bgIntervallo(QAbstractAxis* a) {
    if (auto* v = qobject_cast<QValueAxis*>(a)) return {v->min(), v->max()};
    if (auto* d = qobject_cast<QDateTimeAxis*>(a)) return {d->min(), d->max()};
    if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) return {c->min(), c->max()};
    return {};
}

// Fits the picture to the page from its top left corner without distortion: 800x500 on a 1000x1000
// page is drawn as 1000x625.
void bgStampa(QPrinter& stampante, const QImage& immagine) {
    QPainter p(&stampante);
    const QRect pagina = p.viewport();
    const QSize dimensione = immagine.size().scaled(pagina.size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(pagina.topLeft(), dimensione), immagine);
}

}  // namespace

BarraGrafico::BarraGrafico(QChartView* vista, QWidget* parent) : QToolBar(parent), vista_(vista) {
    setObjectName("ChartTool");
    auto* strumenti = new QActionGroup(this);
    const auto azione = [this](const QString& testo, const char* nome) {
        QAction* a = addAction(testo);
        a->setObjectName(nome);
        return a;
    };
    actNormale = azione("Normale", "actNormale");
    actZoom = azione("Zoom", "actZoom");
    actSposta = azione("Sposta", "actSposta");
    for (QAction* a : {actNormale, actZoom, actSposta}) {
        a->setCheckable(true);
        strumenti->addAction(a);
    }
    actNormale->setChecked(true);
    actRipristina = azione("Ripristina", "actRipristina");
    addSeparator();
    actModifica = azione("Modifica...", "actModifica");
    addSeparator();
    actCopia = azione("Copia", "actCopia");
    actSalva = azione("Salva...", "actSalva");
    actStampa = azione("Stampa...", "actStampa");
    // The triggered signal does not fire on setChecked, so the setChecked call in ImpostaStrumento
    // cannot call back into it.
    connect(actNormale, &QAction::triggered, this, [this] { ImpostaStrumento(Normale); });
    connect(actZoom, &QAction::triggered, this, [this] { ImpostaStrumento(Zoom); });
    connect(actSposta, &QAction::triggered, this, [this] { ImpostaStrumento(Sposta); });
    connect(actRipristina, &QAction::triggered, this, &BarraGrafico::Ripristina);
    connect(actModifica, &QAction::triggered, this, [this] { Modifica(); });
    connect(actCopia, &QAction::triggered, this, [this] { QApplication::clipboard()->setImage(Immagine()); });
    connect(actSalva, &QAction::triggered, this, [this] {
        const QString file = ChiediFileSalva("Salva Grafico", "Immagine PNG (*.png)");
        if (!file.isEmpty()) Salva(file);
    });
    connect(actStampa, &QAction::triggered, this, &BarraGrafico::Stampa);
    // A graphics view receives its mouse events on the viewport, so the filter has to sit there
    // and not on the view itself.
    vista_->viewport()->installEventFilter(this);
    ImpostaStrumento(Normale);
}

// Keeps tool, rubber band, cursor and checked button in step, also when called from code. Checking
// one action unchecks the other two through their exclusive group.
void BarraGrafico::ImpostaStrumento(Strumento strumento) {
    strumento_ = strumento;
    vista_->setRubberBand(strumento == Zoom ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
    vista_->viewport()->setCursor(strumento == Sposta ? Qt::OpenHandCursor : Qt::ArrowCursor);
    (strumento == Zoom ? actZoom : strumento == Sposta ? actSposta : actNormale)->setChecked(true);
}

// The ranges are taken before the chart first moves, per axis, so a chart
// built anew (new axes) starts a new record.
void BarraGrafico::ricordaIntervalli() {
    // An axis already recorded keeps its first range, so several zooms or drags in a row still
    // lead back to the start.
    for (QAbstractAxis* a : vista_->chart()->axes())
        if (!intervalli_.contains(a)) {
            intervalli_.insert(a, bgIntervallo(a));
            // Drops the entry with its axis, so Ripristina finds no stale key and a new axis at
            // the same address is recorded afresh.
            connect(a, &QObject::destroyed, this, [this, a] { intervalli_.remove(a); });
        }
}

void BarraGrafico::SpostaDi(const QPointF& pixel) {
    ricordaIntervalli();
    // The chart follows the pointer: a drag of 10 pixels right and 5 down becomes scroll(-10, 5).
    // Only x is negated, because screen y grows downwards while chart values grow upwards.
    vista_->chart()->scroll(-pixel.x(), pixel.y());
}

// Undoes the zoom first, then sets the recorded ranges, which also covers moves made by scrolling.
// Clearing the record lets the next zoom or drag take the ranges anew.
void BarraGrafico::Ripristina() {
    vista_->chart()->zoomReset();
    for (QAbstractAxis* a : vista_->chart()->axes()) {
        const auto i = intervalli_.constFind(a);
        if (i == intervalli_.constEnd() || !i->first.isValid()) continue;
        a->setRange(i->first, i->second);
    }
    intervalli_.clear();
}

// Returning true keeps an event from the view, as happens throughout a drag. With the zoom tool
// the press is passed on after the ranges are noted, because the view draws the rubber band
// itself.
bool BarraGrafico::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto != vista_->viewport()) return QToolBar::eventFilter(oggetto, evento);
    switch (evento->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(evento);
        if (strumento_ == Normale || e->button() != Qt::LeftButton) break;
        ricordaIntervalli();
        if (strumento_ == Sposta) {
            trascina_ = true;
            ultimo_ = e->position();
            vista_->viewport()->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (trascina_) {
            auto* e = static_cast<QMouseEvent*>(evento);
            // Moves by the distance since the last event: a pointer going from 100 to 104 to 110
            // scrolls by 4 and then 6. Without updating ultimo_ the earlier steps would be counted
            // again.
            SpostaDi(e->position() - ultimo_);
            ultimo_ = e->position();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (trascina_) {
            trascina_ = false;
            vista_->viewport()->setCursor(Qt::OpenHandCursor);
            return true;
        }
        break;
    default:
        break;
    }
    return QToolBar::eventFilter(oggetto, evento);
}

// Returns the dialog's result code. An answer from risposte() replaces showing the editor, so its
// OK handler does not run and Applica has to be called here.
int BarraGrafico::Modifica() {
    EditorGrafico editor(vista_->chart(), window());
    RichiestaDialogo r;
    r.genere = "editor_grafico";
    r.titolo = editor.windowTitle();
    r.testo = vista_->chart()->title();
    if (const auto risposta = risposte().rispondi(r, int(QDialog::Rejected))) {
        const int esito = risposta->toInt();
        if (esito == QDialog::Accepted) editor.Applica();
        return esito;
    }
    return editor.exec();
}

QImage BarraGrafico::Immagine() const {
    // A view without a size yet would give an empty image, so 800x500 is used instead.
    const QSize dimensione = vista_->size().isEmpty() ? QSize(800, 500) : vista_->size();
    QImage immagine(dimensione, QImage::Format_ARGB32);
    immagine.fill(Qt::white);
    QPainter p(&immagine);
    p.setRenderHint(QPainter::Antialiasing);
    vista_->render(&p);
    return immagine;
}

bool BarraGrafico::Salva(const QString& file) const { return Immagine().save(file, "PNG"); }

void BarraGrafico::Stampa() {
    const QImage immagine = Immagine();
    // The picture is taken once, before the preview. The callback holds it by reference, so it
    // must run before this method returns.
    esportazione::anteprimaStampa(window(), "Grafico", vista_->chart()->title(),
                                  [&](QPrinter& stampante) { bgStampa(stampante, immagine); });
}
