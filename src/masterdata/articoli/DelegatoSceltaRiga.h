#pragma once
#include <QStyledItemDelegate>
#include <functional>

class RowSet;

// A grid cell chosen from the rows of a list (a code column and a caption
// column): the editor is a combo of the list's rows, and the choice goes to
// the page's handler with the grid row, so the page decides what the row takes.
class DelegatoSceltaRiga : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Scelta = std::function<void(int rigaGriglia, int rigaLista)>;
    DelegatoSceltaRiga(const RowSet* lista, QString colonnaCodice, QString colonnaDidascalia, Scelta scelta,
                       QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override;

private:
    const RowSet* lista_;
    QString colonnaCodice_;
    QString colonnaDidascalia_;
    Scelta scelta_;
};
