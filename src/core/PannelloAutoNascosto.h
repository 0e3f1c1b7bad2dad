#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <initializer_list>

class QAction;
class QDockWidget;
class QEvent;
class QMainWindow;
class QToolBar;
class QToolButton;

// A dock panel that folds to its window's edge. Folded, only its caption
// shows, as a tab on the strip along that edge (one strip per edge, shared
// by the panels folded there); pointing at the tab (or dragging something
// onto it) opens the panel over the window's content, beside the strip, and it folds back once the pointer
// has left both panel and tab, after a short pause so that crossing from
// the tab to the panel does not fold it, nor while a pop-up or a dialog is
// open (one opened from the panel takes the pointer off it). Pinned, it
// stands docked at its edge as an ordinary panel, its tab gone, until it is
// unpinned or closed by its button, which folds it back. The dock keeps its
// name, caption and contents, so rights and tests find it as before.
class PannelloAutoNascosto : public QObject {
    Q_OBJECT
public:
    // How a panel starts: folded to its tab, or pinned open at its edge.
    enum class Avvio { Piegato, Fissato };

    // One line of a window's declaration of its panels: the dock's
    // objectName, its edge and how it starts.
    struct Dichiarazione {
        const char* dock;
        Qt::DockWidgetArea lato;
        Avvio avvio = Avvio::Piegato;
    };

    // Folded, the dock is taken out of the window's dock area; pinned, it
    // stays where it is docked (docked at `lato` when it is not docked).
    // The panel lives as long as the dock.
    PannelloAutoNascosto(QMainWindow* finestra, QDockWidget* dock, Qt::DockWidgetArea lato,
                         Avvio avvio = Avvio::Piegato);
    ~PannelloAutoNascosto() override;
    // The dock named nomeDock of the window made auto-hiding; nullptr when
    // the window has no such dock. A dock that already is a panel keeps
    // its state.
    static PannelloAutoNascosto* Imposta(QMainWindow* finestra, const QString& nomeDock, Qt::DockWidgetArea lato,
                                         Avvio avvio = Avvio::Piegato);
    // A window's panels, one line each, called once its docks are made:
    //   PannelloAutoNascosto::Dichiara(this, {{"dockRegistroClienti", Qt::RightDockWidgetArea},
    //                                         {"dockRegistroDDT", Qt::LeftDockWidgetArea, Avvio::Fissato}});
    // The tabs stand on their strips in the order declared. A dock the
    // window has not made (its frame not registered, no right to it) is
    // passed over.
    static void Dichiara(QMainWindow* finestra, std::initializer_list<Dichiarazione> pannelli);
    // The panel of a dock; nullptr for a dock that stays docked.
    static PannelloAutoNascosto* Di(const QDockWidget* dock);

    bool Aperto() const;
    void Apri();
    // Folds the panel; a pinned one stays.
    void Chiudi();
    void Fissa(bool fissato);
    bool Fissato() const { return fissato_; }
    QDockWidget* Dock() const { return dock_; }
    QToolButton* Linguetta() const { return linguetta_; }
    QToolBar* Striscia() const { return striscia_; }
    // Folds the panel unless the pointer is on it or on its tab, or a
    // pop-up or dialog is open (then it looks again after another pause):
    // what the pause after the pointer left ends with.
    void VerificaChiusura();

    static constexpr int AttesaChiusuraMs = 400;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void posiziona();
    void mostraLinguetta(bool visibile);

    QMainWindow* finestra_;
    QPointer<QDockWidget> dock_;
    Qt::DockWidgetArea lato_;
    QPointer<QToolBar> striscia_;
    QPointer<QToolButton> linguetta_;
    QPointer<QAction> azioneLinguetta_;
    QTimer attesa_;
    bool sopraDock_ = false;
    bool sopraLinguetta_ = false;
    bool fissato_ = false;
};
