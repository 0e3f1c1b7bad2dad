#pragma once
// A look-up cell used as a user does: its editor opened, its drop-down opened
// whole (F4) and read, a row clicked in it, Tab to confirm. The grid's window
// must be shown.
#include "core/grid/EditorLookup.h"
#include "support/CellaGriglia.h"
#include <QAbstractItemView>
#include <QCompleter>

namespace tendinaLookup {

// The cell's look-up editor, open and focused; nullptr when the cell is not a look-up.
inline EditorLookup* apri(KvaGriglia* griglia, int riga, const QString& campo) {
    // An editor left open on the cell (its window not active, so the focus
    // never left it) is closed first: a new one reads the list again.
    const QModelIndex i = griglia->indiceVista(riga, griglia->modello()->colonnaDi(campo));
    if (QWidget* aperto = griglia->vista()->indexWidget(i)) QTest::keyClick(aperto, Qt::Key_Escape);
    return qobject_cast<EditorLookup*>(cellaGriglia::apri(griglia, riga, campo));
}

// The drop-down of an open editor, opened whole; nullptr when it did not show.
inline QAbstractItemView* tendina(EditorLookup* editor) {
    QTest::keyClick(editor, Qt::Key_F4);
    QAbstractItemView* t = editor->completer()->popup();
    return t->isVisible() ? t : nullptr;
}

// The codes the cell's drop-down offers, in order; empty when the cell is not a look-up.
inline QStringList offerti(KvaGriglia* griglia, int riga, const QString& campo) {
    EditorLookup* editor = apri(griglia, riga, campo);
    QAbstractItemView* t = editor ? tendina(editor) : nullptr;
    if (!t) return {};
    QStringList codici;
    const int colonna = editor->completer()->completionColumn();
    for (int r = 0; r < t->model()->rowCount(); ++r) codici << t->model()->index(r, colonna).data().toString();
    QTest::keyClick(t, Qt::Key_Escape);
    return codici;
}

// Clicks the row of `codice` in the cell's drop-down and confirms the cell
// with Tab; false when the cell is not a look-up or does not offer the code.
inline bool scegli(KvaGriglia* griglia, int riga, const QString& campo, const QString& codice) {
    EditorLookup* editor = apri(griglia, riga, campo);
    QAbstractItemView* t = editor ? tendina(editor) : nullptr;
    if (!t) return false;
    const int colonna = editor->completer()->completionColumn();
    for (int r = 0; r < t->model()->rowCount(); ++r) {
        const QModelIndex i = t->model()->index(r, colonna);
        if (i.data().toString() != codice) continue;
        t->scrollTo(i);
        const QPoint punto(4, t->visualRect(i).center().y());   // on the row, whatever its columns' widths
        QTest::mouseMove(t->viewport(), punto);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, punto);
        if (editor->text() != codice) return false;
        QTest::keyClick(editor, Qt::Key_Tab);
        QCoreApplication::processEvents();
        return true;
    }
    return false;
}

}  // namespace tendinaLookup
