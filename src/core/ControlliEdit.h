#pragma once
#include "core/Stili.h"
#include <QFont>
#include <QList>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

// Switching the edits of a panel between editable and locked, and drawing the
// user's eye to one edit by making it blink. The looks are the edit styles of
// Stili ("StileControlli", "StileControlliReadOnly", "StileControlliDaAbilitare",
// "StileControlliBlinked").
//
// An "edit" is a data-entry control: line, text, spin, date and combo edits,
// check boxes and radio buttons, labels, group boxes, and any widget whose
// property "kvaEdit" is true (composite edits of the program). Buttons,
// plain panels and grids are not edits.
namespace KvaDBUtils {

using Stili::ProprietaStile;

// Puts the named edit style on the widget (Stili::applica, which records its
// name: AbilitaControlli reads it to spare read-only edits).
void ApplicaStile(QWidget* edit, const QString& nomeStile);
// The name of the edit style the widget wears; empty when none.
QString StileDi(const QWidget* edit);

bool IsEdit(const QWidget* widget);

// Goes through the container's direct children: a child that is not an edit,
// or that is a group box, is skipped with everything inside it. Every other
// edit, unless its style is "StileControlliReadOnly", is enabled or disabled
// and (labels excepted) given "StileControlli" or "StileControlliDaAbilitare";
// then its own child edits are handled the same way.
void AbilitaControlli(QWidget* contenitore, bool abilita);

// Enables (Blocca false) or disables every non-label edit among the
// container's children, recursing through edits (group boxes included). No
// style changes, read-only edits are not spared.
void BloccaControlli(QWidget* contenitore, bool blocca);

// Makes the edit blink: 10 switches of 50 ms between "StileControlliBlinked"
// and "StileControlli", then its look from before and the focus. The call
// returns when the blink is over; the user interface does not respond
// meanwhile (half a second).
void LampeggiaControllo(QWidget* edit);

// Marks the required fields left empty, beside the message that says some
// are ("Non tutti i campi sono stati compilati"): a red frame and the tooltip
// "Campo da compilare". The fields of `finestra` marked by an earlier check
// and not among `mancanti` now lose the mark and get their look back.
void SegnaCampiMancanti(QWidget* finestra, const QList<QWidget*>& mancanti);
bool SegnatoMancante(const QWidget* campo);

// One blink of an edit.
class TBlinkObject {
public:
    TBlinkObject(QWidget* edit, int conteggio, int intervallo);

    // Shows the form, switches the style Conteggio times starting with the
    // blink colour, waiting Intervallo ms after each switch, puts the earlier
    // look back and gives the edit the focus when the form is visible.
    void Lampeggia();

    QWidget* Edit() const { return edit_; }
    QWidget* Form() const { return form_; }
    int Conteggio() const { return conteggio_; }
    int Intervallo() const { return intervallo_; }

    // The pause after each switch; by default the thread sleeps, so no
    // event is handled during the blink.
    std::function<void(int millisecondi)> attesa;

private:
    QPointer<QWidget> edit_;
    QPointer<QWidget> form_;   // the outermost widget that holds the edit; none when it has no parent
    int conteggio_;
    int intervallo_;
    // The look before the blink.
    QVariant stileOriginale_;
    QPalette palette_;
    QFont font_;
    bool riempiSfondo_ = false;
    bool conLinea_ = true;
};

}  // namespace KvaDBUtils
