#pragma once
#include "db/RowSet.h"
#include <QAbstractItemModel>
#include <QHash>
#include <QStringList>
#include <functional>
#include <vector>

// The bill-of-materials tree over the frame's rows (a RowSet it does not
// own): a row hangs under the row whose id is its parent_id, children in row
// order. Edits are handed to the frame's `modifica`, which applies the rules;
// after it changes the rows the frame calls ricostruisci().
class ModelloDistinta : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Colonna {
        QString campo;
        QString titolo;
    };
    // (row, field, typed value): true when the value was taken.
    using Modifica = std::function<bool(int riga, const QString& campo, const QVariant& valore)>;

    explicit ModelloDistinta(QObject* parent = nullptr);

    // Binds the rows; the attribute columns follow the fixed ones, captioned
    // with the attribute's description.
    void impostaRighe(RowSet* righe, const QStringList& attributi, const QStringList& titoliAttributi);
    void ricostruisci();
    void impostaSolaLettura(bool s) { solaLettura_ = s; }
    void impostaModifica(Modifica m) { modifica_ = std::move(m); }
    // The phase rows that have process-data links (the "Info" column).
    void impostaRichiedeInfo(std::function<bool(int fase)> f) { richiedeInfo_ = std::move(f); }

    const RowSet* righe() const { return righe_; }
    int rigaDi(const QModelIndex& i) const;            // -1 for an invalid index
    QModelIndex indiceDi(int riga, int colonna = 0) const;
    int colonnaDi(const QString& campo) const;         // -1 when not shown
    const std::vector<Colonna>& colonne() const { return colonne_; }
    bool modificabile(int riga, const QString& campo) const;
    // The row's depth in the tree: 0 the root, 1 a phase, 2 a component,
    // deeper the rows of sub-BOMs in an exploded tree.
    int profondita(int riga) const;
    // The named cell style of a row (Stili): the root cxStyleDistintaRoot,
    // phases cxStyleDistintaAttivita, components down to depth 2
    // cxStyleDistintaArticoliFigli, deeper rows cxStyleRigaDisabilitata.
    QString stileRiga(int riga) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QVariant testo(int riga, const QString& campo) const;

    RowSet* righe_ = nullptr;
    std::vector<Colonna> colonne_;
    // Row index -> its parent row (-1 top level), the children of each row, top-level rows.
    std::vector<int> padre_;
    std::vector<std::vector<int>> figli_;
    std::vector<int> radici_;
    std::vector<int> posizione_;   // row -> its position among its siblings
    bool solaLettura_ = false;
    Modifica modifica_;
    std::function<bool(int)> richiedeInfo_;
};
