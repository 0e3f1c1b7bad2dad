#pragma once
// What a combo box's drop-down list shows: its captions, then one line per
// row, cells joined by " | ", a tick shown as "✓" and an empty box as "□".
#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QStringList>
#include <QTreeView>

namespace tendinaCombo {

inline QStringList righe(const QComboBox* combo) {
    const QAbstractItemModel* m = combo->model();
    QStringList righe;
    auto* vista = qobject_cast<QTreeView*>(combo->view());
    if (!vista || vista->isHeaderHidden()) righe << QStringLiteral("(senza intestazioni)");
    QStringList intestazioni;
    for (int c = 0; c < m->columnCount(); ++c) intestazioni << m->headerData(c, Qt::Horizontal).toString();
    righe << intestazioni.join(QStringLiteral(" | "));
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList celle;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QVariant spunta = m->index(r, c).data(Qt::CheckStateRole);
            celle << (spunta.isValid() ? (spunta.toInt() == Qt::Checked ? QStringLiteral("✓") : QStringLiteral("□"))
                                       : m->index(r, c).data().toString());
        }
        righe << celle.join(QStringLiteral(" | "));
    }
    return righe;
}

}  // namespace tendinaCombo
