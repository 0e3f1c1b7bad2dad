/*
 * Binds form widgets to the columns of one RowSet row and carries values both ways. The binding
 * calls connect each widget's signals and install an event filter; carica then brings the row set
 * by impostaRowSet to the widgets through mostra. User changes reach widgetCambiato: texts, check
 * boxes and combos are written at once by scrivi, while decimals and dates wait for conferma, run
 * by Enter, loss of focus or confermaEditorAttivo. The sessione_ flag marks an edit still open, so
 * confirm it before using the row or moving to another. The binder's own widget writes are told
 * from the user's by caricando_ and the interno_ counter.
 */
#include "core/LegameCampi.h"
#include "core/Gestione.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/controlli/TendinaColonne.h"
#include "core/grid/Formati.h"
#include "db/RowSet.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <algorithm>

namespace {

// ---- rules without widgets ---------------------------------------------------------------

// Empty as a stored value: NULL, and also the invalid dates and times that
// Qt 6 does not count as null; none of them is ever written to a row.
bool vuoto(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    switch (v.metaType().id()) {
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    default: return false;
    }
}

// Reduces each form of emptiness to one invalid QVariant, so later code needs only isNull. An
// empty string is a value here and passes unchanged.
QVariant normalizza(const QVariant& v) { return vuoto(v) ? QVariant() : v; }

// What a text box stores: the text, or for an empty box NULL or ''.
QVariant valoreTesto(const QString& testo, bool vuotoNullo) {
    if (!testo.isEmpty()) return testo;
    // The empty literal gives a real string, which the row keeps apart from NULL.
    return vuotoNullo ? QVariant() : QVariant(QStringLiteral(""));
}

// A label's text as an accessible name: no accelerator marks, no trailing colon.
QString nomeDaEtichetta(const QString& testo) {
    QString out;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        // A doubled mark is a literal one and is consumed as a pair: "&Nome:" gives "Nome", and "A
        // && B" gives "A & B".
        if (testo[i] != u'&') {
            out += testo[i];
        } else if (i + 1 < testo.size() && testo[i + 1] == u'&') {
            out += u'&';
            ++i;
        }
    }
    // Trimmed before the colons are looked for, or "Nome: " would keep its own; trimmed again
    // after, for the space left by "Nome :".
    out = out.trimmed();
    while (out.endsWith(u':')) out.chop(1);
    return out.trimmed();
}

// The value as a number for a decimal editor (text from a converter included).
bool comeNumero(const QVariant& v, Decimal& d) {
    if (v.metaType().id() == QMetaType::QString) return formati::leggiNumero(v.toString(), d);
    return formati::comeDecimal(v, d);
}

// The value in the form the column keeps (an integer column gets an int, a
// timestamp a QDateTime); false when it cannot be.
bool perColonna(const RowSet& righe, const QString& colonna, QVariant& v) {
    // NULL fits a column of any type, so there is nothing to convert.
    if (v.isNull()) return true;
    const int c = righe.indexOf(colonna);
    // With no such column in the row set the type is unknown, and the value goes on unconverted.
    if (c < 0) return true;
    const TipoDato tipo = formati::tipoDaOid(righe.colonne()[size_t(c)].oid);
    if (tipo == TipoDato::Testo || tipo == TipoDato::Binario) return true;
    if (formati::tipoDaValore(v) == tipo) return true;
    // The source is copied because v also receives the result.
    const QVariant dato = v;
    return formati::interpreta(dato, tipo, v);
}

// Keys that would change the value of the widget (not moving, copying, F5).
bool tastoDiModifica(const QKeyEvent* k, Legame::Tipo tipo) {
    // These shortcuts are tested first: most carry Ctrl, which the modifier test further down
    // takes as a sign of no change.
    if (k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Cut) || k->matches(QKeySequence::Undo) ||
        k->matches(QKeySequence::Redo))
        return true;
    switch (k->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    // On a check box or combo these keys can change the choice. In a text field they only move the
    // cursor, except the space, which the printable test at the end catches.
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_F4: case Qt::Key_Space:
        if (tipo == Legame::Tipo::Booleano || tipo == Legame::Tipo::Lookup) return true;
        break;
    default:
        break;
    }
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Enter, Tab and the function keys give no printable text, so they count as harmless to the
    // value.
    return !k->text().isEmpty() && k->text().at(0).isPrint();
}

// ---- widths --------------------------------------------------------------------------------

int larghezzaTesto(const QWidget* w, int caratteri) {
    // Uses the wider of the average character and the digit zero, so a field of digits is not cut:
    // 10 characters with widths 6 and 7 give 70 pixels.
    const QFontMetrics fm(w->font());
    return caratteri * std::max(fm.averageCharWidth(), fm.horizontalAdvance(u'0'));
}

int larghezzaLineEdit(const QLineEdit* e, int caratteri) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    // A frameless field passes a line width of 0, so the style is told of no frame to make room
    // for.
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QMargins tm = e->textMargins(), cm = e->contentsMargins();
    // QLineEdit keeps 2 pixels each side of the text.
    const int interno = larghezzaTesto(e, caratteri) + 4 + tm.left() + tm.right() + cm.left() + cm.right();
    return e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(interno, e->fontMetrics().height()), e).width();
}

int larghezzaCombo(const QComboBox* c, int caratteri) {
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    const QSize contenuto(larghezzaTesto(c, caratteri), c->fontMetrics().height());
    return c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contenuto, c).width();
}

// Room for the vertical scroll bar is counted even while it is hidden, so the requested characters
// still fit once it appears.
int larghezzaTestoLungo(const QPlainTextEdit* e, int caratteri) {
    return larghezzaTesto(e, caratteri) + 2 * e->frameWidth() + 2 * int(e->document()->documentMargin()) +
           e->verticalScrollBar()->sizeHint().width();
}

// QLineEdit's maxLength when the form set none.
constexpr int MaxLengthPredefinita = 32767;
// A field sized from its data's length asks for no more than this: a note of
// a hundred characters would otherwise widen its window past a laptop's
// screen; the layout still gives it more room where there is some.
constexpr int CaratteriMassimiDaLunghezza = 30;

// Marks the combo entry of a code that is not in the list (kept so the value shows).
constexpr int RuoloFuoriLista = Qt::UserRole + 1;

// Widgets written by the binder itself: their change signals are not edits.
class Interno {
public:
    // A counter rather than a flag, because the guards nest: mostra calls mostraDecimale, which
    // takes it from 1 to 2 and back to 1. The signals stay ignored until the outermost guard ends,
    // also when an exception ends it.
    explicit Interno(int& n) : n_(n) { ++n_; }
    ~Interno() { --n_; }
    Interno(const Interno&) = delete;
    Interno& operator=(const Interno&) = delete;
private:
    int& n_;
};

}  // namespace

// ---- Legame ----------------------------------------------------------------------------------

Legame::Legame(LegameCampi* legami, Tipo tipo, QWidget* widget, QString colonna)
    : legami_(legami), tipo_(tipo), widget_(widget), colonna_(std::move(colonna)) {}

// Until this is called the default depends on the type: text boxes follow what the column held at
// loading, the others that consult the setting take empty as NULL. Before the first filling of a
// combo the setting is only stored, and that filling applies it.
Legame& Legame::vuotoNullo(bool nullo) {
    vuotoNullo_ = nullo;
    // A look-up's empty entry depends on it.
    if (tipo_ == Tipo::Lookup && riempito_) legami_->riempiCombo(*this);
    return *this;
}

Legame& Legame::colonne(std::vector<tendinaColonne::Colonna> colonne) {
    colonne_ = std::move(colonne);
    if (tipo_ == Tipo::Lookup && riempito_) legami_->riempiCombo(*this);
    return *this;
}

Legame& Legame::larghezzaCaratteri(int n) {
    legami_->applicaLarghezza(*this, n);
    return *this;
}

// The limit on typing and the width are separate: 100 allows 100 characters but asks for the width
// of 30, while 8 gives 8 for both.
Legame& Legame::lunghezzaMassima(int n) {
    if (auto* e = qobject_cast<QLineEdit*>(widget_.data())) e->setMaxLength(n);
    legami_->applicaLarghezza(*this, std::min(n, CaratteriMassimiDaLunghezza));
    return *this;
}

// The first function turns the row's value into the shown one, the second turns it back for
// writing; an empty function leaves the value as it is. Both must accept a null value. A row
// already in place is shown again at once, as the widget still holds the unconverted value.
Legame& Legame::convertitore(std::function<QVariant(const QVariant&)> mostrato,
                             std::function<QVariant(const QVariant&)> memorizzato) {
    mostrato_ = std::move(mostrato);
    memorizzato_ = std::move(memorizzato);
    if (legami_->haRiga()) legami_->mostra(*this);
    return *this;
}

// The function is kept and asked again on focus, key presses and clicks on direct choices, so it
// should be quick and answer for the present state. A non-empty text locks the field and is also
// the message the user reads.
Legame& Legame::bloccato(std::function<QString()> motivo) {
    motivo_ = std::move(motivo);
    legami_->applicaSolaLettura(*this);
    return *this;
}

QString Legame::motivoBlocco() const { return motivo_ ? motivo_() : QString(); }

// ---- binding -------------------------------------------------------------------------------

LegameCampi::LegameCampi(QObject* parent) : QObject(parent) {}

LegameCampi::~LegameCampi() {
    // The keys are living widgets, since registra removes each one when it is destroyed.
    for (auto it = perOggetto_.cbegin(); it != perOggetto_.cend(); ++it)
        const_cast<QObject*>(it.key())->removeEventFilter(this);
}

// Only changes where the bindings point: the widgets keep their old contents until carica. Open
// edits are dropped, not confirmed, so a decimal or date still being typed must be confirmed
// before this call. The row set is not owned and must outlive its use here.
void LegameCampi::impostaRowSet(RowSet* righe, int riga) {
    righe_ = righe;
    riga_ = riga;
    for (auto& l : legami_) l->sessione_ = false;
}

bool LegameCampi::haRiga() const { return righe_ && riga_ >= 0 && riga_ < righe_->rowCount(); }

Legame* LegameCampi::legameDi(const QWidget* widget) const { return perOggetto_.value(widget, nullptr); }

Legame& LegameCampi::testo(QLineEdit* edit, const QString& colonna, QLabel* etichetta) {
    Legame& l = aggiungi(Legame::Tipo::Testo, edit, colonna, etichetta);
    // A length the form already gave the field sizes it.
    if (edit->maxLength() < MaxLengthPredefinita)
        applicaLarghezza(l, std::min(edit->maxLength(), CaratteriMassimiDaLunghezza));
    return l;
}

Legame& LegameCampi::testoLungo(QPlainTextEdit* edit, const QString& colonna, QLabel* etichetta) {
    return aggiungi(Legame::Tipo::TestoLungo, edit, colonna, etichetta);
}

Legame& LegameCampi::decimale(QLineEdit* edit, const QString& colonna, const QString& formato, QLabel* etichetta) {
    Legame& l = aggiungi(Legame::Tipo::Decimale, edit, colonna, etichetta);
    // An empty mask is allowed and shows the plain number.
    l.formato_ = formato;
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

Legame& LegameCampi::data(KvaEditData* edit, const QString& colonna, QLabel* etichetta) {
    Legame& l = aggiungi(Legame::Tipo::Data, edit, colonna, etichetta);
    applicaLarghezza(l, 10);
    return l;
}

Legame& LegameCampi::booleano(QCheckBox* box, const QString& colonna) {
    return aggiungi(Legame::Tipo::Booleano, box, colonna, nullptr);
}

Legame& LegameCampi::lookup(QComboBox* combo, const QString& colonna, std::shared_ptr<ListaLookup> lista,
                            QLabel* etichetta) {
    Q_ASSERT(lista);
    Legame& l = aggiungi(Legame::Tipo::Lookup, combo, colonna, etichetta);
    l.lista_ = std::move(lista);
    // The captured reference stays good because each Legame is held by its own unique_ptr and does
    // not move when the vector grows. A list may serve several combos, each with its own
    // connection.
    connect(l.lista_.get(), &ListaLookup::ricaricata, this, [this, &l] { riempiCombo(l); });
    return l;
}

Legame& LegameCampi::aggiungi(Legame::Tipo tipo, QWidget* widget, const QString& colonna, QLabel* etichetta) {
    Q_ASSERT(widget);
    legami_.push_back(std::unique_ptr<Legame>(new Legame(this, tipo, widget, colonna)));
    Legame& l = *legami_.back();
    if (etichetta) {
        etichetta->setBuddy(widget);
        const QString nome = nomeDaEtichetta(etichetta->text());
        widget->setAccessibleName(nome);
        // The focus lands on the inner line edit, so that one needs the name as well.
        if (auto* d = qobject_cast<KvaEditData*>(widget)) d->lineEdit()->setAccessibleName(nome);
    }
    collega(l);
    // A field bound after impostaSolaLettura takes over the read-only state already in force.
    applicaSolaLettura(l);
    return l;
}

void LegameCampi::collega(Legame& l) {
    auto cambiato = [this, &l] { widgetCambiato(l); };
    auto confermato = [this, &l] { conferma(l); };
    QWidget* w = l.widget_;
    switch (l.tipo_) {
    case Legame::Tipo::Testo:
    case Legame::Tipo::Decimale: {
        auto* e = static_cast<QLineEdit*>(w);
        connect(e, &QLineEdit::textChanged, this, cambiato);
        connect(e, &QLineEdit::returnPressed, this, confermato);
        osserva(l, e);
        break;
    }
    // There is no Enter signal here, since Enter is a line break in the text; the loss of focus
    // closes the edit.
    case Legame::Tipo::TestoLungo:
        connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged, this, cambiato);
        osserva(l, w);
        break;
    case Legame::Tipo::Data: {
        auto* d = static_cast<KvaEditData*>(w);
        connect(d, &KvaEditData::testoCambiato, this, cambiato);
        connect(d, &KvaEditData::dataScelta, this, confermato);
        connect(d, &KvaEditData::editingFinished, this, confermato);
        osserva(l, d->lineEdit());
        // The outer widget is only registered, so that legameDi finds it; the events are watched
        // on the inner line edit.
        registra(l, d);
        break;
    }
    // Check boxes and combos need no confirmation signal, as each change goes straight to the row.
    case Legame::Tipo::Booleano:
        connect(static_cast<QCheckBox*>(w), &QCheckBox::toggled, this, cambiato);
        osserva(l, w);
        break;
    case Legame::Tipo::Lookup:
        connect(static_cast<QComboBox*>(w), &QComboBox::currentIndexChanged, this, cambiato);
        osserva(l, w);
        break;
    }
}

void LegameCampi::osserva(Legame& l, QWidget* destinatario) {
    destinatario->installEventFilter(this);
    registra(l, destinatario);
}

void LegameCampi::registra(Legame& l, QWidget* widget) {
    perOggetto_.insert(widget, &l);
    // Removes the entry with the widget, so a later object at the same address cannot be taken for
    // it.
    connect(widget, &QObject::destroyed, this, [this, widget] { perOggetto_.remove(widget); });
}

// ---- row -> widgets -----------------------------------------------------------------------

QVariant LegameCampi::valoreRiga(const Legame& l) const {
    return haRiga() ? normalizza(righe_->value(riga_, l.colonna_)) : QVariant();
}

// The converter is called for NULL too, and its result is normalised so that callers can rely on
// isNull.
QVariant LegameCampi::mostrato(const Legame& l) const {
    const QVariant v = valoreRiga(l);
    return l.mostrato_ ? normalizza(l.mostrato_(v)) : v;
}

void LegameCampi::carica() {
    // Keeps the filling from being written back as edits. It must be lowered on a throw as well,
    // or every later edit would be ignored.
    caricando_ = true;
    try {
        for (auto& l : legami_) {
            if (!l->widget_) continue;
            l->sessione_ = false;
            // Remembers what empty meant for this row: a text that came in as NULL goes back to
            // NULL when cleared, while one that held a value becomes an empty string.
            l->nulloAlCaricamento_ = valoreRiga(*l).isNull();
            l->provvisoriaAlCaricamento_ = gestione::eProvvisoria(valoreRiga(*l));
            mostra(*l);
            applicaSolaLettura(*l);
        }
    } catch (...) {
        caricando_ = false;
        throw;
    }
    caricando_ = false;
}

void LegameCampi::mostra(Legame& l) {
    if (!l.widget_) return;
    Interno interno(interno_);
    const QVariant v = mostrato(l);
    switch (l.tipo_) {
    case Legame::Tipo::Testo:
        // A record not saved yet has no number to show: the placeholder key
        // would read as one, and typing would add to it.
        static_cast<QLineEdit*>(l.widget_.data())
            ->setText(v.isNull() || gestione::eProvvisoria(v) ? QString() : Campo(v).asString());
        break;
    case Legame::Tipo::TestoLungo:
        static_cast<QPlainTextEdit*>(l.widget_.data())->setPlainText(v.isNull() ? QString() : Campo(v).asString());
        break;
    case Legame::Tipo::Decimale:
        // A field with the focus keeps the editable form, so confirming with Enter does not put
        // the mask under the cursor.
        mostraDecimale(l, l.widget_->hasFocus());
        break;
    case Legame::Tipo::Data: {
        QVariant data;
        // A value that cannot be read as a date shows as an empty field.
        static_cast<KvaEditData*>(l.widget_.data())
            ->impostaData(formati::interpreta(v, TipoDato::Data, data) ? data.toDate() : QDate());
        break;
    }
    case Legame::Tipo::Booleano:
        static_cast<QCheckBox*>(l.widget_.data())->setChecked(!v.isNull() && Campo(v).asBoolean());
        break;
    case Legame::Tipo::Lookup:
        // The list is loaded into the combo at its first showing; riempiCombo then selects the
        // code itself, so the two calls are alternatives.
        if (l.riempito_) selezionaCodice(l);
        else riempiCombo(l);
        break;
    }
}

// Not being edited the number shows through the mask; being edited, as the
// user types it (decimal comma, no thousands).
void LegameCampi::mostraDecimale(Legame& l, bool perModifica) {
    Interno interno(interno_);
    const QVariant v = mostrato(l);
    Decimal d;
    QString testo;
    // Text that is no number is shown unchanged, so the user sees what the row holds.
    if (!comeNumero(v, d)) {
        testo = v.isNull() ? QString() : v.toString();
    } else if (perModifica || l.formato_.isEmpty()) {
        // The scale of a numeric column is no part of what the user reads or types.
        testo = formati::testoModifica(QVariant::fromValue(d.normalized()), TipoDato::Decimale);
    } else {
        testo = formati::formattaMaschera(d, l.formato_);
    }
    static_cast<QLineEdit*>(l.widget_.data())->setText(testo);
}

void LegameCampi::riempiCombo(Legame& l) {
    auto* combo = qobject_cast<QComboBox*>(l.widget_.data());
    if (!combo) return;
    Interno interno(interno_);
    // Clearing and refilling move the current index, which would write wrong codes to the row
    // without the guard above. The selection is afterwards taken again from the row.
    combo->clear();
    if (l.vuotoNullo_.value_or(true)) combo->addItem(QString(), QVariant());
    for (int i = 0; i < l.lista_->count(); ++i) combo->addItem(l.lista_->descrizione(i), l.lista_->codice(i));
    if (!l.colonne_.empty())
        tendinaColonne::Riempi(combo, l.lista_->righe(), l.vuotoNullo_.value_or(true) ? 1 : 0, l.colonne_);
    l.riempito_ = true;
    selezionaCodice(l);
}

void LegameCampi::selezionaCodice(Legame& l) {
    auto* combo = static_cast<QComboBox*>(l.widget_.data());
    Interno interno(interno_);
    // Drops the entry added for an earlier row's unknown code. Going backwards keeps the indexes
    // still to be visited valid.
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemData(i, RuoloFuoriLista).toBool()) combo->removeItem(i);
    const QVariant v = mostrato(l);
    // The empty entry shifts the list by one: with it NULL selects 0 and list position 3 becomes
    // 4; without it NULL gives -1, no selection, and position 3 stays 3.
    const int vuota = l.vuotoNullo_.value_or(true) ? 1 : 0;
    int indice = v.isNull() ? vuota - 1 : l.lista_->indiceDi(v);
    if (!v.isNull() && indice >= 0) {
        indice += vuota;
    } else if (!v.isNull()) {
        // A code no longer in the list still shows, so the value is not lost silently.
        combo->addItem(Campo(v).asString(), v);
        indice = combo->count() - 1;
        combo->setItemData(indice, true, RuoloFuoriLista);
    }
    combo->setCurrentIndex(indice);
}

// ---- widgets -> row -------------------------------------------------------------------------

void LegameCampi::widgetCambiato(Legame& l) {
    // Changes made by the binder itself, or with no row to receive them, end here.
    if (caricando_ || interno_ > 0 || !haRiga() || !l.widget_) return;
    const bool vuotoNullo = l.vuotoNullo_.value_or(l.nulloAlCaricamento_);
    switch (l.tipo_) {
    case Legame::Tipo::Testo: {
        const QString testo = static_cast<QLineEdit*>(l.widget_.data())->text();
        // Emptied again, a new record's key is again the one the save replaces.
        if (testo.isEmpty() && l.provvisoriaAlCaricamento_)
            scrivi(l, gestione::ChiaveProvvisoria);
        else
            scrivi(l, valoreTesto(testo, vuotoNullo));
        iniziaModifica(l);
        break;
    }
    case Legame::Tipo::TestoLungo:
        scrivi(l, valoreTesto(static_cast<QPlainTextEdit*>(l.widget_.data())->toPlainText(), vuotoNullo));
        iniziaModifica(l);
        break;
    // A half-typed number or date may not be readable yet, so the row keeps its old value until
    // conferma; only the start of the edit is announced.
    case Legame::Tipo::Decimale:
    case Legame::Tipo::Data:
        iniziaModifica(l);
        break;
    // Each toggle is a complete edit: it is written first and then announced, so listeners find
    // the new value in the row. No session is opened.
    case Legame::Tipo::Booleano:
        scrivi(l, static_cast<QCheckBox*>(l.widget_.data())->isChecked());
        emit modificato();
        break;
    case Legame::Tipo::Lookup:
        scrivi(l, static_cast<QComboBox*>(l.widget_.data())->currentData());
        emit modificato();
        break;
    }
}

void LegameCampi::iniziaModifica(Legame& l) {
    // One edit announces modificato once, however many keys are typed, until conferma or a new
    // load closes the session.
    if (l.sessione_) return;
    l.sessione_ = true;
    emit modificato();
}

bool LegameCampi::confermaEditorAttivo() {
    bool ok = true;
    for (auto& l : legami_)
        if (l->sessione_) ok = conferma(*l) && ok;
    return ok;
}

bool LegameCampi::conferma(Legame& l) {
    if (!l.sessione_) return true;
    // Closed before the work, so a second call, such as the loss of focus after Enter, returns at
    // once. A refused entry is therefore reported by one call only.
    l.sessione_ = false;
    if (!haRiga() || !l.widget_) return true;
    switch (l.tipo_) {
    case Legame::Tipo::Decimale: return confermaDecimale(l);
    case Legame::Tipo::Data: return confermaData(l);
    default: return true;   // already in the row
    }
}

bool LegameCampi::confermaDecimale(Legame& l) {
    const QString testo = static_cast<QLineEdit*>(l.widget_.data())->text().trimmed();
    QVariant valore;
    bool ok = true;
    // An empty field is NULL, or 0 when the binding was told that empty is not NULL.
    if (testo.isEmpty()) valore = l.vuotoNullo_.value_or(true) ? QVariant() : QVariant::fromValue(Decimal(0));
    else ok = formati::interpreta(testo, TipoDato::Decimale, valore);
    ok = ok && scrivi(l, valore);
    // Runs for both outcomes: an accepted number is shown in its regular form, a refused one gives
    // way to the value still in the row.
    mostra(l);
    return ok;
}

bool LegameCampi::confermaData(Legame& l) {
    QDate data;
    bool ok = KvaEditData::leggi(static_cast<KvaEditData*>(l.widget_.data())->testo(), data);
    // A date that may not be empty keeps the one it had.
    if (ok && !data.isValid() && !l.vuotoNullo_.value_or(true)) ok = false;
    // A successful reading with an invalid date means the field was left empty, and NULL is
    // stored.
    ok = ok && scrivi(l, data.isValid() ? QVariant(data) : QVariant());
    mostra(l);
    return ok;
}

// Takes the value as shown, converts it back, fits it to the column's type and only then writes,
// so false means the row is untouched. The caller must have checked haRiga, because righe_ is
// dereferenced here.
bool LegameCampi::scrivi(Legame& l, const QVariant& valoreMostrato) {
    const QVariant mostrato = normalizza(valoreMostrato);
    QVariant v = normalizza(l.memorizzato_ ? l.memorizzato_(mostrato) : mostrato);
    if (!perColonna(*righe_, l.colonna_, v)) return false;
    righe_->setValue(riga_, l.colonna_, v);
    return true;
}

// ---- read-only, locks, widths ----------------------------------------------------------------

void LegameCampi::impostaSolaLettura(bool solaLettura) {
    solaLettura_ = solaLettura;
    for (auto& l : legami_) {
        if (!l->widget_) continue;
        applicaSolaLettura(*l);
        // Check boxes and combos have no read-only state of their own.
        if (l->tipo_ == Legame::Tipo::Booleano || l->tipo_ == Legame::Tipo::Lookup) l->widget_->setEnabled(!solaLettura);
    }
}

// To be called when something the lock reasons depend on has changed; otherwise a field follows
// only at its next focus or input.
void LegameCampi::aggiornaBlocchi() {
    for (auto& l : legami_) applicaSolaLettura(*l);
}

void LegameCampi::applicaSolaLettura(Legame& l) {
    if (!l.widget_) return;
    // The form's own state comes first, so the lock function is not called while the whole form is
    // read-only.
    const bool ro = solaLettura_ || !l.motivoBlocco().isEmpty();
    switch (l.tipo_) {
    case Legame::Tipo::Testo:
    case Legame::Tipo::Decimale:
        static_cast<QLineEdit*>(l.widget_.data())->setReadOnly(ro);
        break;
    case Legame::Tipo::TestoLungo:
        static_cast<QPlainTextEdit*>(l.widget_.data())->setReadOnly(ro);
        break;
    case Legame::Tipo::Data:
        static_cast<KvaEditData*>(l.widget_.data())->impostaSolaLettura(ro);
        break;
    case Legame::Tipo::Booleano:
    case Legame::Tipo::Lookup:
        break;   // a locked one refuses the input in the event filter
    }
}

bool LegameCampi::tentativoBloccato(Legame& l, QEvent* evento) {
    const QString motivo = l.motivoBlocco();
    // Applied before the answer is used, so a lock that has just been lifted frees the field in
    // time for this very key.
    applicaSolaLettura(l);
    if (motivo.isEmpty()) return false;
    // Moving and copying still work in a locked field.
    if (evento->type() == QEvent::KeyPress && !tastoDiModifica(static_cast<QKeyEvent*>(evento), l.tipo_)) return false;
    // The wheel is refused silently, as one turn sends many events and each would open a message.
    // Returning true keeps the event from the widget.
    if (evento->type() != QEvent::Wheel)
        KvaMessageDialog::MessaggioDlg(motivo, KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
    return true;
}

void LegameCampi::applicaLarghezza(Legame& l, int caratteri) {
    QWidget* w = l.widget_;
    // Zero or a negative count leaves the width alone. The others set a minimum only, which the
    // layout may exceed.
    if (!w || caratteri <= 0) return;
    // For a date field the inner line edit is sized, and the outer widget's layout has to follow
    // it.
    if (auto* d = qobject_cast<KvaEditData*>(w)) d->lineEdit()->setMinimumWidth(larghezzaLineEdit(d->lineEdit(), caratteri));
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setMinimumWidth(larghezzaLineEdit(e, caratteri));
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->setMinimumWidth(larghezzaCombo(c, caratteri));
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setMinimumWidth(larghezzaTestoLungo(p, caratteri));
    else w->setMinimumWidth(larghezzaTesto(w, caratteri));
}

void LegameCampi::ricaricaListe() {
    std::vector<ListaLookup*> fatte;
    for (auto& l : legami_) {
        // A list shared by three combos is reloaded once; the combos follow through the signal
        // connected in lookup.
        if (!l->lista_ || std::find(fatte.begin(), fatte.end(), l->lista_.get()) != fatte.end()) continue;
        fatte.push_back(l->lista_.get());
        l->lista_->ricarica();
    }
}

// ---- events -------------------------------------------------------------------------------

bool LegameCampi::eventFilter(QObject* oggetto, QEvent* evento) {
    Legame* l = perOggetto_.value(oggetto, nullptr);
    if (!l || !l->widget_) return false;
    const bool sceltaDiretta = l->tipo_ == Legame::Tipo::Booleano || l->tipo_ == Legame::Tipo::Lookup;
    switch (evento->type()) {
    case QEvent::FocusIn:
        applicaSolaLettura(*l);
        // With a session still open, as when the focus returns from a popup, rewriting the field
        // would lose what was typed.
        if (l->tipo_ == Legame::Tipo::Decimale && !l->sessione_) mostraDecimale(*l, true);
        break;
    case QEvent::FocusOut:
        // A context menu or the calendar taking the focus is not the end of the edit.
        if (static_cast<QFocusEvent*>(evento)->reason() == Qt::PopupFocusReason) break;
        // Confirming shows the number again by itself; a decimal that was only visited still has
        // to go back to its mask.
        if (l->sessione_) conferma(*l);
        else if (l->tipo_ == Legame::Tipo::Decimale) mostraDecimale(*l, false);
        break;
    case QEvent::KeyPress:
        return tentativoBloccato(*l, evento);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Text fields let the mouse and wheel through even when locked, so their contents can be
        // selected and scrolled; on check boxes and combos these events can change the value.
        return sceltaDiretta && tentativoBloccato(*l, evento);
    default:
        break;
    }
    return false;
}
