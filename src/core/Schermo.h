#pragma once

class KvaGriglia;
class QLayout;
class QPushButton;
class QScrollArea;
class QWidget;

// No window asks for more than the screen it opens on. KvaApplication calls
// this each time a window (not a popup) is shown, after the window's own
// showEvent has sized it:
//  - the first time, the central grid (grigliaCentrale) is made at least
//    RighePrimaSchermata rows high; the content of a main window (its central
//    widget) is put in a scroll area, and so is the content (the layout) of
//    any other window whose minimum size does not fit the screen's available
//    area: the minimum comes from content that can scroll; a minimum still
//    too large (docks, a window without a layout) is capped to the area;
//  - a window larger than the area opens maximised to it;
//  - a main window whose central content needs more room grows up to the
//    area, then its docks give way down to their own minimum; only what is
//    still missing scrolls;
//  - a dialog (dialogo()) opens centred on its parent (genitoreDialogo()) and
//    closes with Escape, as a QDialog does, when no control of it took the key;
//    so does any other window but the program's main window (property
//    FinestraDelProgramma), through its own "Esci" or "Chiudi" when it has
//    one (which asks to save where it asks), as its close box otherwise;
//  - a window that sticks out of the area is moved inside it.
// On a screen large enough only the main windows' scroll areas are new.
namespace schermo {

// The property that marks the program's main window: Escape never closes it.
inline constexpr const char* FinestraDelProgramma = "finestraDelProgramma";

// The rows a window's central grid always shows.
inline constexpr int RighePrimaSchermata = 8;

void adattaFinestra(QWidget* finestra);

// A window that asks something and is then left: a QDialog, a window of the
// dialog type, or a modal window.
bool dialogo(const QWidget* finestra);
// The window a dialog is centred on: its parent's window, or lacking one
// the window the user last pressed a key or a mouse button in (the one that
// asks), then the active window of the application (nullptr: the screen's
// area). Without a window manager the active window may well be another.
QWidget* genitoreDialogo(const QWidget* finestra);
// Notes the window a key or mouse press of the user reaches (KvaApplication
// calls it for every event it delivers).
void annotaInput(QObject* destinatario, const QEvent* evento);
// "Esci", which closes the window it lies in: the way out of a dialog that
// has no other button for it (without a window manager there is no title
// bar to close it from).
QPushButton* pulsanteEsci(QWidget* parent);

// The grid a window is mostly about (the order's rows, the list of a tool
// window): the one whose objectName the window's property "grigliaCentrale"
// names (an empty name: the window has none, its body being a stack of
// panels of equal weight), otherwise the largest one shown outside the docks
// (the side registries). nullptr for a window that shows no grid.
KvaGriglia* grigliaCentrale(const QWidget* finestra);

// A column of controls (the group boxes beside a grid) that scrolls
// vertically inside `parent`, as wide as its content: its height no longer
// sets the window's minimum.
QScrollArea* colonnaScorrevole(QLayout* contenuto, QWidget* parent);

}  // namespace schermo
