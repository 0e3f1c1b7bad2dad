/*
 * Presents the node table to Qt's views as a tree without copying it. Each index carries a node id
 * as its internal id, and id 0 stands for the invisible root, which corresponds to the invalid
 * QModelIndex. Views go down through rowCount and index, climb back through parent, and read cells
 * through data, which takes its text from testo. Since indexes hold ids and row positions of the
 * moment, the table may change only between inizioModifica and fineModifica.
 */
#include "stock/tracciabilita/ModelloTracciabilita.h"
#include "core/grid/Formati.h"

ModelloTracciabilita::ModelloTracciabilita(AlberoTracciabilita* albero, QObject* parent)
    : QAbstractItemModel(parent), albero_(albero) {}

QModelIndex ModelloTracciabilita::index(int row, int column, const QModelIndex& parent) const {
    const std::vector<int>& figli = albero_->figli(parent.isValid() ? idNodo(parent) : 0);
    // An out-of-range row or column yields an invalid index, as Qt expects, instead of reading
    // past the vector.
    if (row < 0 || row >= int(figli.size()) || column < 0 || column >= NumeroColonne) return {};
    return createIndex(row, column, quintptr(figli[size_t(row)]));
}

QModelIndex ModelloTracciabilita::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const int padre = albero_->padre(idNodo(child));
    // The parent index is in column 0, the only column rowCount gives children to. Its row is the
    // parent's place among its own siblings.
    return padre == 0 ? QModelIndex() : createIndex(albero_->posizione(padre), 0, quintptr(padre));
}

int ModelloTracciabilita::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(albero_->figli(parent.isValid() ? idNodo(parent) : 0).size());
}

int ModelloTracciabilita::columnCount(const QModelIndex&) const { return NumeroColonne; }

int ModelloTracciabilita::idNodo(const QModelIndex& index) const {
    return index.isValid() ? int(index.internalId()) : 0;
}

QModelIndex ModelloTracciabilita::indiceNodo(int id, int colonna) const {
    if (!albero_->contiene(id)) return {};
    return createIndex(albero_->posizione(id), colonna, quintptr(id));
}

QVariant ModelloTracciabilita::valore(const NodoTracciabilita& n, int colonna) {
    switch (colonna) {
    case Codice: return n.codice;
    case Riferimento: return n.riferimento;
    case Descrizione: return n.descrizione_codice;
    case Quantita: return n.quantita;
    // A missing date becomes an empty QVariant, not one holding an invalid QDateTime.
    case Data: return n.data.isValid() ? QVariant(n.data) : QVariant();
    case DescrizioneRiferimento: return n.descrizione_riferimento;
    default: return {};
    }
}

QString ModelloTracciabilita::testo(const NodoTracciabilita& n, int colonna) {
    // Only quantity and date need formatting; valore keeps the raw types for the export.
    if (colonna == Quantita) return formati::formatta(n.quantita, TipoDato::Decimale);
    if (colonna == Data) return n.data.isValid() ? formati::formatta(n.data, TipoDato::DataOra) : QString();
    return valore(n, colonna).toString();
}

QVariant ModelloTracciabilita::data(const QModelIndex& index, int role) const {
    const NodoTracciabilita* n = albero_->nodo(idNodo(index));
    if (n == nullptr) return {};
    if (role == Qt::DisplayRole) return testo(*n, index.column());
    // The nature is the same for every column of the row.
    if (role == Qt::UserRole) return n->natura_nodo;
    if (role == Qt::TextAlignmentRole && index.column() == Quantita)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant ModelloTracciabilita::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titoli[NumeroColonne] = {"Codice", "Riferimento", "Descrizione", "Quantita", "Data",
                                                      "Descrizione Riferimento"};
    return section >= 0 && section < NumeroColonne ? QVariant(QString::fromLatin1(titoli[section])) : QVariant();
}
