#pragma once
// A grid cell typed into as a user does: the cell's editor opened, the text
// typed over its value, Tab (or Enter) to confirm. The grid's window must be
// shown.
#include "core/grid/KvaGriglia.h"
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace cellaGriglia {

// The cell's editor, open and focused; nullptr when the cell cannot be edited.
inline QLineEdit* apri(KvaGriglia* griglia, int riga, const QString& campo) {
    QTreeView* vista = griglia->vista();
    // Tab opened the next cell: it is left as it was.
    if (QWidget* aperto = QApplication::focusWidget(); aperto && vista->isAncestorOf(aperto) && aperto != vista)
        QTest::keyClick(aperto, Qt::Key_Escape);
    const QModelIndex i = griglia->indiceVista(riga, griglia->modello()->colonnaDi(campo));
    vista->setCurrentIndex(i);
    vista->edit(i);
    auto* editor = qobject_cast<QLineEdit*>(vista->indexWidget(i));
    if (editor) {
        editor->setFocus();
        editor->selectAll();
    }
    return editor;
}

// Types `testo` over the cell and confirms it; false when no editor opened.
inline bool digita(KvaGriglia* griglia, int riga, const QString& campo, const QString& testo,
                   Qt::Key conferma = Qt::Key_Tab) {
    QLineEdit* editor = apri(griglia, riga, campo);
    if (!editor) return false;
    if (!testo.isEmpty()) QTest::keyClicks(editor, testo);
    QTest::keyClick(editor, conferma);
    // Enter commits through the event loop; what a commit answers arrives there too.
    QCoreApplication::processEvents();
    return true;
}

}  // namespace cellaGriglia
