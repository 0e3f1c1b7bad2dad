/*
 * Checks how whole panels of controls are enabled or locked, and how a single control blinks to
 * draw attention. Every test builds its own small form, calls one helper and compares the enabled
 * state, the style name kept on the widget and the background really in its palette. Name and
 * colour are checked together because either could change without the other.
 */
#include "core/ControlliEdit.h"

#include "core/Stili.h"
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace KvaDBUtils;

namespace {

// The background a style gives a line edit (StileControlli leaves the widget's own).
QColor sfondoStile(const QString& nome) {
    // A style without a background of its own falls back to that of a fresh, unstyled line edit.
    return Stili::controllo(nome).coloreSfondo().value_or(QLineEdit().palette().color(QPalette::Base));
}
QColor sfondo(const QWidget* w) { return w->palette().color(QPalette::Base); }

// A panel as the windows build them: edits, a read-only edit, a label, a
// group box and a plain sub-panel with edits inside, a button.
struct Pannello {
    // The form comes first because the members below are created in this order and hang from it.
    // As the parent of them all, it also deletes them, so the raw pointers need no cleaning up.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QWidget* pannello = new QWidget(form.get());
    QLineEdit* edit = new QLineEdit(pannello);
    QSpinBox* spin = new QSpinBox(pannello);
    QLineEdit* readOnly = new QLineEdit(pannello);
    QLabel* label = new QLabel("Codice", pannello);
    QGroupBox* gruppo = new QGroupBox(pannello);
    QLineEdit* editNelGruppo = new QLineEdit(gruppo);
    QFrame* sottoPannello = new QFrame(pannello);
    QLineEdit* editNelSottoPannello = new QLineEdit(sottoPannello);
    QPushButton* pulsante = new QPushButton("Ok", pannello);

    // Only these two get a style. The others start with an empty style name, and the tests rely on
    // that to tell an untouched control.
    Pannello() {
        ApplicaStile(readOnly, "StileControlliReadOnly");
        ApplicaStile(label, "StileLabelStatiche");
    }
};

}  // namespace

// Disabling changes the style of ordinary edits, while the label is disabled but keeps its own
// style. The read-only edit is left alone both ways.
TEST(ControlliEdit, AbilitaControlliRispettaReadOnlyGruppiEPannelli) {
    Pannello p;
    AbilitaControlli(p.pannello, false);
    for (QWidget* w : {static_cast<QWidget*>(p.edit), static_cast<QWidget*>(p.spin)}) {
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
        EXPECT_EQ(StileDi(w), "StileControlliDaAbilitare");
        EXPECT_EQ(sfondo(w), sfondoStile("StileControlliDaAbilitare"));
    }
    EXPECT_FALSE(p.label->isEnabled());
    EXPECT_EQ(StileDi(p.label), "StileLabelStatiche");
    EXPECT_TRUE(p.readOnly->isEnabled());
    EXPECT_EQ(StileDi(p.readOnly), "StileControlliReadOnly");
    EXPECT_EQ(sfondo(p.readOnly), sfondoStile("StileControlliReadOnly"));
    // Group boxes, plain panels and buttons are skipped with what they hold.
    for (QWidget* w : {static_cast<QWidget*>(p.gruppo), static_cast<QWidget*>(p.editNelGruppo),
                       static_cast<QWidget*>(p.editNelSottoPannello), static_cast<QWidget*>(p.pulsante)}) {
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
        EXPECT_EQ(StileDi(w), "") << w->metaObject()->className();
    }

    AbilitaControlli(p.pannello, true);
    EXPECT_TRUE(p.edit->isEnabled());
    // Enabling does not bring back the earlier state: the edit began without a style and now has
    // StileControlli.
    EXPECT_EQ(StileDi(p.edit), "StileControlli");
    EXPECT_TRUE(p.label->isEnabled());
    EXPECT_EQ(StileDi(p.label), "StileLabelStatiche");
    EXPECT_EQ(StileDi(p.readOnly), "StileControlliReadOnly");
    EXPECT_EQ(sfondo(p.readOnly), sfondoStile("StileControlliReadOnly"));
}

// Reaches a different set from AbilitaControlli: the read-only edit and the group box are locked
// too, while the label stays enabled. Styles are not touched in either direction.
TEST(ControlliEdit, BloccaControlliNonToccaGliStiliNeLeLabel) {
    Pannello p;
    BloccaControlli(p.pannello, true);
    for (QWidget* w : {static_cast<QWidget*>(p.edit), static_cast<QWidget*>(p.spin),
                       static_cast<QWidget*>(p.readOnly), static_cast<QWidget*>(p.gruppo)})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    // Follows from its parent: Qt disables the children of a disabled widget and enables them
    // again with it.
    EXPECT_FALSE(p.editNelGruppo->isEnabled());
    EXPECT_TRUE(p.label->isEnabled());
    EXPECT_TRUE(p.editNelSottoPannello->isEnabled());
    EXPECT_TRUE(p.pulsante->isEnabled());
    EXPECT_EQ(StileDi(p.readOnly), "StileControlliReadOnly");
    EXPECT_EQ(StileDi(p.edit), "");

    BloccaControlli(p.pannello, false);
    EXPECT_TRUE(p.readOnly->isEnabled());
    EXPECT_TRUE(p.editNelGruppo->isEnabled());
}

TEST(ControlliEdit, LampeggiaAlternaGliStiliERimetteQuelloDiPrima) {
    // An edit never styled, and one with a style other than StileControlli.
    for (const QString& originale : {QString(), QStringLiteral("StileControlliReadOnly")}) {
        Pannello p;
        if (!originale.isEmpty()) ApplicaStile(p.edit, originale);
        const QColor sfondoPrima = sfondo(p.edit);
        const QFont fontPrima = p.edit->font();

        // Ten style changes of 50 ms each. The attesa hook takes the place of the real wait, so
        // the test runs without delay and records the style in force at each step.
        TBlinkObject blink(p.edit, 10, 50);
        EXPECT_EQ(blink.Form(), p.form.get());
        QStringList visti;
        blink.attesa = [&](int ms) {
            EXPECT_EQ(ms, 50);
            visti << StileDi(p.edit);
            EXPECT_EQ(sfondo(p.edit), sfondoStile(StileDi(p.edit)));
        };
        blink.Lampeggia();

        QStringList attesi;
        // Ten steps make five pairs, each starting with the blinked style.
        for (int i = 0; i < 5; ++i) attesi << "StileControlliBlinked" << "StileControlli";
        EXPECT_EQ(visti, attesi);
        EXPECT_EQ(StileDi(p.edit), originale);
        EXPECT_EQ(sfondo(p.edit), sfondoPrima);
        EXPECT_EQ(p.edit->font(), fontPrima);
        // Equal colours would not show a palette left behind on the widget. An edit that never had
        // a style must end without one of its own, or it would stop following its parent's
        // palette.
        EXPECT_EQ(p.edit->testAttribute(Qt::WA_SetPalette), !originale.isEmpty());
        EXPECT_TRUE(p.form->isVisible());
        // Asks the form which child holds the focus, which works even when the window is not the
        // active one.
        EXPECT_EQ(p.form->focusWidget(), p.edit);
    }
}

// Uses the real wait, with no hook. Only the lower limit of 500 ms is checked, since a busy
// machine may take longer.
TEST(ControlliEdit, LampeggiaControlloMostraLaFormNascostaEDuraMezzoSecondo) {
    Pannello p;
    ApplicaStile(p.edit, "StileControlli");
    ASSERT_FALSE(p.form->isVisible());
    QElapsedTimer t;
    t.start();
    LampeggiaControllo(p.edit);
    EXPECT_GE(t.elapsed(), 500);
    EXPECT_TRUE(p.form->isVisible());
    EXPECT_EQ(StileDi(p.edit), "StileControlli");
    EXPECT_EQ(sfondo(p.edit), sfondoStile("StileControlli"));
    EXPECT_EQ(p.form->focusWidget(), p.edit);
}
