#pragma once
#include "stock/tracciabilita/AlberoTracciabilita.h"
#include <QAbstractItemModel>

// The tree list tlTracciabilita over the node table: one row per node under
// its parent, the columns "Codice", "Riferimento", "Descrizione", "Quantita",
// "Data", "Descrizione Riferimento". Not editable. The model index carries
// the node id.
class ModelloTracciabilita : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Colonna { Codice, Riferimento, Descrizione, Quantita, Data, DescrizioneRiferimento, NumeroColonne };

    explicit ModelloTracciabilita(AlberoTracciabilita* albero, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int idNodo(const QModelIndex& index) const;
    QModelIndex indiceNodo(int idNodo, int colonna = 0) const;
    // The text a cell shows (also used by the print and the export).
    static QString testo(const NodoTracciabilita& nodo, int colonna);
    static QVariant valore(const NodoTracciabilita& nodo, int colonna);

    // Around a change of the node table as a whole (an action of the window).
    void inizioModifica() { beginResetModel(); }
    void fineModifica() { endResetModel(); }

private:
    AlberoTracciabilita* albero_;
};
