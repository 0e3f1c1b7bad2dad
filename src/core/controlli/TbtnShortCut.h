#pragma once
#include <QPointer>
#include <QToolButton>
#include <functional>

// The small button glued to the right end of a code editor: a click opens the
// window of the record whose code the editor holds, through the action the
// owner window gives. An empty editor does nothing.
//
// An editor placed by coordinates is made 20 px narrower and the button takes
// the freed space; an editor inside a layout shares its cell with the button.
class TbtnShortCut : public QToolButton {
    Q_OBJECT
public:
    using Azione = std::function<void(TbtnShortCut* sender)>;

    TbtnShortCut(QWidget* owner, QWidget* editor, Azione azione);

    // Replaces the action only (a window that switches between customers and
    // suppliers points the same button at the other window).
    void ImpostaAzione(Azione azione);

    QWidget* Editor() const { return editor_; }
    // The editor's text, as the action reads it.
    QString TestoEditor() const;

private:
    void eseguiAzione();
    void posiziona();
    void inserisciInLayout();

    QPointer<QWidget> editor_;
    Azione azione_;
};
