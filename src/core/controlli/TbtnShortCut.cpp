/*
 * Attaches a button to an existing editor and passes clicks to the stored action. The constructor
 * chooses between two placements: inserisciInLayout wraps editor and button in a row that takes
 * the editor's cell, while posiziona cuts the editor's width and sets the button beside it. At
 * each click eseguiAzione reads the editor's current text and calls the action only when there is
 * some.
 */
#include "core/controlli/TbtnShortCut.h"
#include "core/KvaEditData.h"
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>

namespace {
constexpr int LarghezzaPulsante = 20;

// `layout`, or the layout nested in it, that holds `w`.
QLayout* layoutCheContiene(QLayout* layout, QWidget* w) {
    if (!layout) return nullptr;
    if (layout->indexOf(w) >= 0) return layout;
    // indexOf sees direct items only, so nested layouts are searched in turn; an item that is not
    // a layout gives null and ends at the first test.
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* trovato = layoutCheContiene(layout->itemAt(i)->layout(), w)) return trovato;
    return nullptr;
}
}  // namespace

TbtnShortCut::TbtnShortCut(QWidget* owner, QWidget* editor, Azione azione)
    : QToolButton(editor->parentWidget() ? editor->parentWidget() : owner), editor_(editor),
      azione_(std::move(azione)) {
    setObjectName(QStringLiteral("btnShortCut%1").arg(editor->objectName()));
    setAutoRaise(true);   // flat look
    setFocusPolicy(Qt::NoFocus);
    setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    setToolTip(QStringLiteral("Apri"));
    connect(this, &QToolButton::clicked, this, &TbtnShortCut::eseguiAzione);
    if (editor->parentWidget() && layoutCheContiene(editor->parentWidget()->layout(), editor))
        inserisciInLayout();
    else
        posiziona();
    // Needed after inserisciInLayout, because setParent hides a widget.
    show();
}

void TbtnShortCut::posiziona() {
    QRect g = editor_->geometry();
    g.setWidth(g.width() - LarghezzaPulsante);
    editor_->setGeometry(g);
    // For an editor at 100 and 120 wide, now cut to 100, the button spans 198 to 218, overlapping
    // the editor by 2 px.
    setGeometry(g.left() + g.width() - 2, g.top() + 1, LarghezzaPulsante, g.height() - 2);
}

void TbtnShortCut::inserisciInLayout() {
    // The editor keeps its place in the layout and gives the button its
    // last 20 px.
    auto* riga = new QWidget(editor_->parentWidget());
    riga->setObjectName(editor_->objectName() + QStringLiteral("_shortcut"));
    QLayout* layout = layoutCheContiene(editor_->parentWidget()->layout(), editor_);
    // replaceWidget hands back the editor's old layout item, which the caller must delete; the
    // editor itself survives.
    delete layout->replaceWidget(editor_, riga);
    auto* h = new QHBoxLayout(riga);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(editor_, 1);
    setParent(riga);
    setFixedWidth(LarghezzaPulsante);
    h->addWidget(this);
}

void TbtnShortCut::ImpostaAzione(Azione azione) { azione_ = std::move(azione); }

QString TbtnShortCut::TestoEditor() const {
    if (!editor_) return {};
    if (auto* e = qobject_cast<QLineEdit*>(editor_.data())) return e->text();
    if (auto* e = qobject_cast<KvaEditData*>(editor_.data())) return e->testo();
    if (auto* e = qobject_cast<QComboBox*>(editor_.data())) return e->currentText();
    if (auto* e = qobject_cast<QAbstractSpinBox*>(editor_.data())) return e->text();
    return editor_->property("text").toString();
}

void TbtnShortCut::eseguiAzione() {
    // An empty std::function throws when called, hence the first test.
    if (azione_ && !TestoEditor().isEmpty()) azione_(this);
}
