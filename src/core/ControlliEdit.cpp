/*
 * Switches, restyles, blinks and marks the edits of a form. abilita and blocca both walk the
 * widget tree through figliDiretti and go down only into children that IsEdit accepts, so a plain
 * container inside a panel closes off what it holds. TBlinkObject and SegnaCampiMancanti change
 * the look of an edit for a while and put it back, so both save the earlier look before touching
 * it.
 */
#include "core/ControlliEdit.h"

#include "core/Stili.h"
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QThread>
#include <QWidget>

namespace {

const QString StileControlli = QStringLiteral("StileControlli");
const QString StileControlliReadOnly = QStringLiteral("StileControlliReadOnly");
const QString StileControlliDaAbilitare = QStringLiteral("StileControlliDaAbilitare");
const QString StileControlliBlinked = QStringLiteral("StileControlliBlinked");

bool isLabel(const QWidget* w) { return qobject_cast<const QLabel*>(w) != nullptr; }

// The children an edit is walked into. The parts of a spin or combo box (its
// inner line edit) follow their owner and are not edits of the panel.
QList<QWidget*> figliDiretti(QWidget* w) {
    if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w)) return {};
    return w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

void abilita(QWidget* contenitore, bool abilitare) {
    for (QWidget* figlio : figliDiretti(contenitore)) {
        // Group boxes count as edits in IsEdit but are left out here together with what they
        // contain, while blocca does enter them. An edit with the read-only style is skipped
        // below, so enabling the panel does not open it.
        if (!KvaDBUtils::IsEdit(figlio) || qobject_cast<QGroupBox*>(figlio)) continue;
        if (KvaDBUtils::StileDi(figlio).compare(StileControlliReadOnly, Qt::CaseInsensitive) == 0) continue;
        figlio->setEnabled(abilitare);
        if (!isLabel(figlio))
            KvaDBUtils::ApplicaStile(figlio, abilitare ? StileControlli : StileControlliDaAbilitare);
        abilita(figlio, abilitare);
    }
}

void blocca(QWidget* contenitore, bool bloccare) {
    for (QWidget* figlio : figliDiretti(contenitore)) {
        if (!KvaDBUtils::IsEdit(figlio)) continue;
        // Labels are not disabled, but their children are still visited. Unlike abilita, this
        // leaves the style alone and does not look at the read-only one.
        if (!isLabel(figlio)) figlio->setEnabled(!bloccare);
        blocca(figlio, bloccare);
    }
}

}  // namespace

namespace KvaDBUtils {

void ApplicaStile(QWidget* edit, const QString& nomeStile) {
    if (edit) Stili::applica(edit, nomeStile);
}

QString StileDi(const QWidget* edit) {
    return edit ? edit->property(ProprietaStile).toString() : QString();
}

bool IsEdit(const QWidget* w) {
    if (!w) return false;
    // The property lets a widget of another class count as an edit; when it is unset or false, the
    // class decides.
    if (w->property("kvaEdit").toBool()) return true;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QCheckBox*>(w) ||
           qobject_cast<const QRadioButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QGroupBox*>(w);
}

void AbilitaControlli(QWidget* contenitore, bool abilitare) {
    if (contenitore) abilita(contenitore, abilitare);
}

void BloccaControlli(QWidget* contenitore, bool bloccare) {
    if (contenitore) blocca(contenitore, bloccare);
}

void LampeggiaControllo(QWidget* edit) {
    // Ten steps of 50 ms hold the calling thread for about half a second.
    TBlinkObject blink(edit, 10, 50);
    blink.Lampeggia();
}

TBlinkObject::TBlinkObject(QWidget* edit, int conteggio, int intervallo)
    : attesa([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }),
      edit_(edit),
      conteggio_(conteggio),
      intervallo_(intervallo) {
    if (!edit) return;
    stileOriginale_ = edit->property(ProprietaStile);
    palette_ = edit->testAttribute(Qt::WA_SetPalette) ? edit->palette() : QPalette();
    font_ = edit->testAttribute(Qt::WA_SetFont) ? edit->font() : QFont();
    riempiSfondo_ = edit->autoFillBackground();
    if (auto* line = qobject_cast<QLineEdit*>(edit)) conLinea_ = line->hasFrame();
    for (QWidget* p = edit->parentWidget(); p; p = p->parentWidget()) form_ = p;
}

void TBlinkObject::Lampeggia() {
    if (!edit_) return;
    if (form_) {
        form_->show();
        form_->repaint();
    }
    for (int i = 0; i < conteggio_ && edit_; ++i) {
        // Even steps use the blinked style and odd ones the normal: 10 steps give five of each,
        // ending on the normal one. repaint draws at once, where update would wait for an event
        // loop that does not run during the sleep.
        ApplicaStile(edit_, i % 2 == 0 ? StileControlliBlinked : StileControlli);
        edit_->repaint();
        if (attesa) attesa(intervallo_);
    }
    if (!edit_) return;

    // A palette or font never set on the edit goes back to the inherited one.
    edit_->setPalette(palette_);
    edit_->setFont(font_);
    edit_->setAutoFillBackground(riempiSfondo_);
    if (auto* line = qobject_cast<QLineEdit*>(edit_.data())) line->setFrame(conLinea_);
    // If the edit had no style, stileOriginale_ is an invalid QVariant and setProperty removes the
    // property again.
    edit_->setProperty(ProprietaStile, stileOriginale_);
    edit_->repaint();

    if (form_ && form_->isVisible()) edit_->setFocus(Qt::OtherFocusReason);
}

namespace {

// This name is also written out in the style sheet selector of SegnaCampiMancanti; the two must
// change together.
constexpr char Mancante[] = "kvaCampoMancante";
constexpr char FoglioPrima[] = "kvaFoglioPrimaDelSegno";
constexpr char SuggerimentoPrima[] = "kvaSuggerimentoPrimaDelSegno";

}  // namespace

bool SegnatoMancante(const QWidget* campo) { return campo && campo->property(Mancante).toBool(); }

void SegnaCampiMancanti(QWidget* finestra, const QList<QWidget*>& mancanti) {
    if (!finestra) return;
    // Fields no longer missing get their old sheet and tooltip back first. The search sees only
    // descendants of finestra, so the marked fields must be inside it.
    for (QWidget* w : finestra->findChildren<QWidget*>()) {
        if (!SegnatoMancante(w) || mancanti.contains(w)) continue;
        w->setProperty(Mancante, false);
        w->setStyleSheet(w->property(FoglioPrima).toString());
        w->setToolTip(w->property(SuggerimentoPrima).toString());
    }
    for (QWidget* w : mancanti) {
        // A field already marked is skipped, otherwise the red border and the hint would be saved
        // as its earlier look and stay after the mark is cleared.
        if (!w || SegnatoMancante(w)) continue;
        w->setProperty(FoglioPrima, w->styleSheet());
        w->setProperty(SuggerimentoPrima, w->toolTip());
        // Set before the style sheet, whose selector tests this property when setStyleSheet
        // applies it.
        w->setProperty(Mancante, true);
        // Only the field itself: its own parts (a combo's list) keep their look.
        w->setStyleSheet(w->styleSheet() + QStringLiteral("\n*[kvaCampoMancante=\"true\"] { border: 2px solid #d00000; }"));
        w->setToolTip(QStringLiteral("Campo da compilare"));
    }
}

}  // namespace KvaDBUtils
