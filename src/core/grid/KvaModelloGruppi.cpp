/*
 * Turns the flat rows of the source model into a tree of group nodes, data rows and optional group
 * footers. costruisci() makes the whole tree at once from the sort order and the grouping columns,
 * and the index functions then only walk it. An index carries a raw pointer to its node, so a
 * rebuild after construction has to sit between beginResetModel() and endResetModel(). Data rows
 * hold no values: reads, edits and flags go to the source by row number, while group and footer
 * content is produced here.
 */
#include "core/grid/KvaModelloGruppi.h"
#include "core/Stili.h"
#include <QBrush>
#include <algorithm>

KvaModelloGruppi::KvaModelloGruppi(KvaRowSetModel* sorgente, QObject* parent)
    : QAbstractItemModel(parent), sorgente_(sorgente) {
    // The tree is rebuilt whenever the source changes shape; a cell edit only
    // refreshes its row and the sums above it, unless it moves the row to
    // another group.
    connect(sorgente_, &QAbstractItemModel::modelAboutToBeReset, this, &KvaModelloGruppi::inizioCambio);
    connect(sorgente_, &QAbstractItemModel::modelReset, this, &KvaModelloGruppi::fineCambio);
    connect(sorgente_, &QAbstractItemModel::rowsAboutToBeInserted, this, &KvaModelloGruppi::inizioCambio);
    connect(sorgente_, &QAbstractItemModel::rowsInserted, this, &KvaModelloGruppi::fineCambio);
    connect(sorgente_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &KvaModelloGruppi::inizioCambio);
    connect(sorgente_, &QAbstractItemModel::rowsRemoved, this, &KvaModelloGruppi::fineCambio);
    connect(sorgente_, &QAbstractItemModel::layoutAboutToBeChanged, this, &KvaModelloGruppi::inizioCambio);
    connect(sorgente_, &QAbstractItemModel::layoutChanged, this, &KvaModelloGruppi::fineCambio);
    connect(sorgente_, &QAbstractItemModel::dataChanged, this, &KvaModelloGruppi::sorgenteCambiata);
    connect(sorgente_, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    // No reset is needed around this first build, since nobody can hold an index of the model yet.
    costruisci();
}

void KvaModelloGruppi::impostaRaggruppamento(const std::vector<int>& colonne) {
    beginResetModel();
    colonne_ = colonne;
    costruisci();
    endResetModel();
}

void KvaModelloGruppi::impostaPiediGruppo(bool v) {
    beginResetModel();
    piedi_ = v;
    costruisci();
    endResetModel();
}

// Runs before the source changes, so that views drop their indexes while the nodes behind them
// still exist. The flag makes a second announcement during the same change a no-op, which keeps
// the begin and end calls paired.
void KvaModelloGruppi::inizioCambio() {
    if (inCambio_) return;
    inCambio_ = true;
    beginResetModel();
}

void KvaModelloGruppi::fineCambio() {
    if (!inCambio_) return;
    costruisci();
    // Cleared before endResetModel(), because slots that react to the reset may edit the source,
    // and sorgenteCambiata() ignores edits while the flag is set.
    inCambio_ = false;
    endResetModel();
}

// Source row numbers in the order to show. A sort column outside the source's columns, such as -1,
// leaves them in row set order.
std::vector<int> KvaModelloGruppi::righeOrdinate() const {
    std::vector<int> righe(size_t(sorgente_->rowCount()));
    for (size_t i = 0; i < righe.size(); ++i) righe[i] = int(i);
    if (colonnaOrdine_ >= 0 && colonnaOrdine_ < sorgente_->columnCount()) {
        // The keys are read once per row here, so the comparisons of the sort don't have to ask
        // the source again.
        std::vector<QVariant> chiavi(righe.size());
        for (size_t i = 0; i < righe.size(); ++i) chiavi[i] = sorgente_->valore(int(i), colonnaOrdine_);
        const bool discendente = ordine_ == Qt::DescendingOrder;
        std::stable_sort(righe.begin(), righe.end(), [&](int a, int b) {
            const int c = formati::confronta(chiavi[size_t(a)], chiavi[size_t(b)]);
            // Descending tests c > 0 instead of reversing an ascending result, so equal rows keep
            // their row set order both ways: values 5, 3, 5 give rows 0, 2, 1 descending and 1, 0,
            // 2 ascending.
            return discendente ? c > 0 : c < 0;
        });
    }
    return righe;
}

// Frees every node and builds new ones, so pointers and indexes taken earlier are dead afterwards.
// It sends no signals itself; the caller brackets it with the reset.
void KvaModelloGruppi::costruisci() {
    radice_.figli.clear();
    nodoDiRiga_.assign(size_t(sorgente_->rowCount()), nullptr);
    livelli_.clear();
    // Columns the source doesn't have are skipped, and a node's level counts in livelli_, not in
    // colonne_. With five columns, {2, 9, 0} becomes {2, 0}, so level 1 is column 0. colonne_
    // stays as requested and is checked again at the next build.
    for (int c : colonne_)
        if (c >= 0 && c < sorgente_->columnCount()) livelli_.push_back(c);
    const std::vector<int>& livelli = livelli_;
    bool conSomme = false;
    for (const auto& col : sorgente_->colonne()) conSomme = conSomme || col.somma != TipoSomma::Nessuna;

    // posizione must equal the node's place among its siblings, because parent() and indiceDi()
    // build indexes from it without searching. The returned address stays good as the list grows,
    // since the list owns pointers and not the nodes themselves.
    auto aggiungi = [](Nodo* padre, std::unique_ptr<Nodo> n) -> Nodo* {
        n->padre = padre;
        n->posizione = int(padre->figli.size());
        padre->figli.push_back(std::move(n));
        return padre->figli.back().get();
    };
    // Also fills nodoDiRiga_, the way back from a source row to its node.
    auto righeDati = [&](Nodo* padre, const std::vector<int>& righe) {
        for (int r : righe) {
            auto d = std::make_unique<Nodo>();
            d->tipo = Dato;
            d->riga = r;
            nodoDiRiga_[size_t(r)] = aggiungi(padre, std::move(d));
        }
    };
    const std::vector<int> righe = righeOrdinate();
    if (livelli.empty()) {
        righeDati(&radice_, righe);
        return;
    }
    // The rows go in already sorted.
    const auto gruppi = aggregati::raggruppa(righe, int(livelli.size()), [&](int r, int livello) {
        return sorgente_->valore(r, livelli[size_t(livello)]);
    });
    std::function<void(Nodo*, const std::vector<aggregati::GruppoRighe>&, int)> costruisciLivello =
        [&](Nodo* padre, const std::vector<aggregati::GruppoRighe>& gs, int livello) {
            for (const auto& g : gs) {
                auto n = std::make_unique<Nodo>();
                n->tipo = Gruppo;
                n->livello = livello;
                n->valore = g.valore;
                n->righe = g.righe;
                Nodo* gruppo = aggiungi(padre, std::move(n));
                // Only a group without subgroups gets data rows as children; the outer ones hold
                // groups, yet keep all their rows in righe for the sums.
                if (g.sottogruppi.empty()) righeDati(gruppo, g.righe);
                else costruisciLivello(gruppo, g.sottogruppi, livello + 1);
                // The footer goes in after the rows or subgroups, as the last child:
                // sorgenteCambiata() looks for it there. A group with two rows has them at
                // positions 0 and 1 and its footer at 2.
                if (piedi_ && conSomme) {
                    auto p = std::make_unique<Nodo>();
                    p->tipo = Piede;
                    p->livello = livello;
                    p->righe = g.righe;
                    aggiungi(gruppo, std::move(p));
                }
            }
        };
    costruisciLivello(&radice_, gruppi, 0);
}

void KvaModelloGruppi::sorgenteCambiata(const QModelIndex& da, const QModelIndex& a) {
    if (inCambio_ || !da.isValid()) return;
    // A row whose grouping values changed moves to another group: rebuild.
    for (int r = da.row(); r <= a.row(); ++r) {
        if (r < 0 || size_t(r) >= nodoDiRiga_.size() || !nodoDiRiga_[size_t(r)]) continue;
        // Climbs from the row through its groups and compares the row's present value with the one
        // each group was made for. A row under "A" whose grouping cell now reads "B" differs, and
        // one such row is enough to rebuild.
        for (const Nodo* g = nodoDiRiga_[size_t(r)]->padre; g && g != &radice_; g = g->padre) {
            if (g->tipo != Gruppo || g->livello < 0 || size_t(g->livello) >= livelli_.size()) continue;
            if (formati::confronta(sorgente_->valore(r, livelli_[size_t(g->livello)]), g->valore) != 0) {
                beginResetModel();
                costruisci();
                endResetModel();
                // The reset already covers the whole range, and the second loop runs only when no
                // row has to move.
                return;
            }
        }
    }
    for (int r = da.row(); r <= a.row(); ++r) {
        if (r < 0 || size_t(r) >= nodoDiRiga_.size() || !nodoDiRiga_[size_t(r)]) continue;
        Nodo* n = nodoDiRiga_[size_t(r)];
        emit dataChanged(createIndex(n->posizione, da.column(), n), createIndex(n->posizione, a.column(), n));
        for (Nodo* g = n->padre; g && g != &radice_; g = g->padre) {
            Nodo* piede = g->figli.empty() ? nullptr : g->figli.back().get();
            if (!piede || piede->tipo != Piede) continue;
            // An emptied cache no longer matches the column count, which makes sommaGruppo()
            // compute the sums again when they are next asked for.
            piede->somme.clear();
            emit dataChanged(createIndex(piede->posizione, 0, piede),
                             createIndex(piede->posizione, columnCount() - 1, piede));
        }
    }
}

// An invalid index stands for the invisible root, so top-level calls need no special case.
KvaModelloGruppi::Nodo* KvaModelloGruppi::nodo(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Nodo*>(index.internalPointer()) : const_cast<Nodo*>(&radice_);
}

// An invalid index also answers Gruppo, so a caller that must tell the root from a real group has
// to check validity itself.
KvaModelloGruppi::TipoRiga KvaModelloGruppi::tipoRiga(const QModelIndex& index) const {
    return index.isValid() ? nodo(index)->tipo : Gruppo;
}

int KvaModelloGruppi::rigaSorgente(const QModelIndex& index) const {
    if (!index.isValid()) return -1;
    const Nodo* n = nodo(index);
    return n->tipo == Dato ? n->riga : -1;
}

QModelIndex KvaModelloGruppi::indiceDi(int riga, int colonna) const {
    if (riga < 0 || size_t(riga) >= nodoDiRiga_.size() || !nodoDiRiga_[size_t(riga)]) return {};
    Nodo* n = nodoDiRiga_[size_t(riga)];
    return createIndex(n->posizione, colonna, n);
}

// A footer gives the rows of the group it closes, a data row gives just itself, and an invalid
// index gives all rows in the order shown.
std::vector<int> KvaModelloGruppi::righeGruppo(const QModelIndex& gruppo) const {
    const Nodo* n = nodo(gruppo);
    if (n->tipo == Dato) return {n->riga};
    if (!gruppo.isValid()) return righeInOrdine();
    return n->righe;
}

// Computes a sum on first request and keeps it in the node. Data rows and columns out of range
// give an empty value.
QVariant KvaModelloGruppi::sommaGruppo(const QModelIndex& gruppo, int colonna) const {
    if (colonna < 0 || colonna >= columnCount() || !gruppo.isValid()) return {};
    const Nodo* n = nodo(gruppo);
    if (n->tipo == Dato) return {};
    if (n->somme.size() != size_t(columnCount())) n->somme.assign(size_t(columnCount()), std::nullopt);
    auto& cache = n->somme[size_t(colonna)];
    // The optional tells "not computed yet" from "computed and empty", so an empty result is
    // remembered too.
    if (!cache) cache = sorgente_->somma(colonna, n->righe);
    return *cache;
}

// Grouping values from the outermost level inwards. A data row or a footer adds nothing of its own
// and gives the path of the group it is in.
QVariantList KvaModelloGruppi::percorso(const QModelIndex& gruppo) const {
    QVariantList valori;
    for (const Nodo* n = nodo(gruppo); n && n != &radice_; n = n->padre)
        if (n->tipo == Gruppo) valori.prepend(n->valore);
    return valori;
}

// Walks the tree depth first, whatever a view has collapsed. Footers have no children and so add
// no rows.
std::vector<int> KvaModelloGruppi::righeInOrdine() const {
    std::vector<int> righe;
    std::function<void(const Nodo*)> visita = [&](const Nodo* n) {
        for (const auto& f : n->figli) {
            if (f->tipo == Dato) righe.push_back(f->riga);
            else visita(f.get());
        }
    };
    visita(&radice_);
    return righe;
}

// Only column 0 has children, as rowCount() also reports; the two must agree for views to walk the
// tree.
QModelIndex KvaModelloGruppi::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0)) return {};
    const Nodo* p = nodo(parent);
    if (row < 0 || size_t(row) >= p->figli.size()) return {};
    return createIndex(row, column, p->figli[size_t(row)].get());
}

QModelIndex KvaModelloGruppi::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    Nodo* p = nodo(child)->padre;
    if (!p || p == &radice_) return {};
    return createIndex(p->posizione, 0, p);
}

int KvaModelloGruppi::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(nodo(parent)->figli.size());
}

int KvaModelloGruppi::columnCount(const QModelIndex&) const { return sorgente_->columnCount(); }

// The tree keeps the source's column numbers, so for a data row only the row is translated.
QVariant KvaModelloGruppi::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Nodo* n = nodo(index);
    const int c = index.column();
    if (n->tipo == Dato) {
        if (role == KvaRowSetModel::RuoloTipoRiga) return int(Dato);
        return sorgente_->data(sorgente_->index(n->riga, c), role);
    }
    if (role == KvaRowSetModel::RuoloTipoRiga) return int(n->tipo);
    if (role == Qt::FontRole) {
        QFont f = Stili::cella(QStringLiteral("cxStyleRigaStandard")).font();
        f.setBold(true);
        return f;
    }
    if (n->tipo == Gruppo) {
        // Valid because livelli_ is replaced together with the nodes whose level indexes it.
        const int colonnaGruppo = livelli_[size_t(n->livello)];
        switch (role) {
        case Qt::DisplayRole:
            // The title, caption and formatted value, is given in the first column only.
            if (c != 0) return {};
            return sorgente_->headerData(colonnaGruppo, Qt::Horizontal).toString() + QStringLiteral(": ") +
                   formati::formatta(n->valore, sorgente_->tipoColonna(colonnaGruppo),
                                     sorgente_->colonna(colonnaGruppo).formato);
        case KvaRowSetModel::RuoloValore:
            return c == 0 ? n->valore : QVariant();
        default:
            return {};
        }
    }
    // Group footer.
    switch (role) {
    case Qt::DisplayRole:
        return sorgente_->testoSomma(c, sommaGruppo(index, c));
    case KvaRowSetModel::RuoloValore:
        return sommaGruppo(index, c);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return QBrush(Stili::Colori::Crema);
    default:
        return {};
    }
}

// Groups and footers refuse edits. A successful edit can come back through sorgenteCambiata() and
// rebuild the tree, so the index passed in should not be used afterwards.
bool KvaModelloGruppi::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || nodo(index)->tipo != Dato) return false;
    return sorgente_->setData(sorgente_->index(nodo(index)->riga, index.column()), value, role);
}

Qt::ItemFlags KvaModelloGruppi::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Nodo* n = nodo(index);
    if (n->tipo == Dato) return sorgente_->flags(sorgente_->index(n->riga, index.column()));
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant KvaModelloGruppi::headerData(int section, Qt::Orientation orientation, int role) const {
    return sorgente_->headerData(section, orientation, role);
}

// Column and order are remembered, so later rebuilds after source changes sort the same way.
void KvaModelloGruppi::sort(int column, Qt::SortOrder order) {
    beginResetModel();
    colonnaOrdine_ = column;
    ordine_ = order;
    costruisci();
    endResetModel();
}
