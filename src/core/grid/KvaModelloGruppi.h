#pragma once
#include "core/grid/KvaRowSetModel.h"
#include <QAbstractItemModel>
#include <memory>
#include <vector>

// The rows of a KvaRowSetModel grouped by one or more of its columns, as a
// tree: a group row per value ("Caption: value"), inside it the sub-groups or
// the data rows, and at its end a footer row with the group's sums of the
// columns that have one. Data rows are the source's own cells (edits go to
// the row set); the columns are the source's columns.
class KvaModelloGruppi : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TipoRiga { Dato = 0, Gruppo = 1, Piede = 2 };

    explicit KvaModelloGruppi(KvaRowSetModel* sorgente, QObject* parent = nullptr);

    KvaRowSetModel* sorgente() const { return sorgente_; }
    void impostaRaggruppamento(const std::vector<int>& colonne);
    const std::vector<int>& raggruppamento() const { return colonne_; }
    void impostaPiediGruppo(bool v);

    TipoRiga tipoRiga(const QModelIndex& index) const;
    int rigaSorgente(const QModelIndex& index) const;          // -1 for group and footer rows
    QModelIndex indiceDi(int rigaSorgente, int colonna = 0) const;
    std::vector<int> righeGruppo(const QModelIndex& gruppo) const;   // every data row under it
    QVariant sommaGruppo(const QModelIndex& gruppo, int colonna) const;
    // The values of the groups from the top down to this group (its path).
    QVariantList percorso(const QModelIndex& gruppo) const;
    // Every data row, groups expanded, in the order shown.
    std::vector<int> righeInOrdine() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Nodo {
        TipoRiga tipo = Dato;
        Nodo* padre = nullptr;
        int posizione = 0;                // row under the parent
        int livello = -1;                 // grouping level of a group row
        int riga = -1;                    // source row of a data row
        QVariant valore;                  // group value
        std::vector<int> righe;           // data rows under a group
        std::vector<std::unique_ptr<Nodo>> figli;
        mutable std::vector<std::optional<QVariant>> somme;
    };
    Nodo* nodo(const QModelIndex& index) const;
    void costruisci();
    std::vector<int> righeOrdinate() const;
    void sorgenteCambiata(const QModelIndex& da, const QModelIndex& a);
    void inizioCambio();
    void fineCambio();

    KvaRowSetModel* sorgente_;
    std::vector<int> colonne_;
    std::vector<int> livelli_;   // the grouping columns the source has
    bool piedi_ = true;
    int colonnaOrdine_ = -1;
    Qt::SortOrder ordine_ = Qt::AscendingOrder;
    Nodo radice_;
    std::vector<Nodo*> nodoDiRiga_;
    bool inCambio_ = false;
};
