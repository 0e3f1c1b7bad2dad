/*
 * Presents a flat RowSet of id/parent_id rows as a Qt tree. impostaRighe sets the columns and
 * calls ricostruisci, which turns the ids into tables of row numbers; index, parent, rowCount and
 * profondita work from those tables, while data reads the cells from the bound rows at each
 * request. The internalId of an index is the row number in the RowSet, so after rows are added,
 * removed or moved ricostruisci has to run before the old tables are used again. setData writes
 * nothing itself: it hands a permitted edit to the modifica_ callback.
 */
#include "production/ModelloDistinta.h"
#include "production/distinta.h"
#include "db/Decimal.h"
#include "core/Stili.h"
#include "db/Valori.h"

namespace {

// The fixed columns, left to right; the attribute columns come after them.
const ModelloDistinta::Colonna modelloDistintaColonne[] = {
    {"fase", "Fase"},
    {"codice", "Codice"},
    {"livello", "Livello"},
    {"descrizione", "Descrizione"},
    {"revisione1", "Rev."},
    {"quantita", "Q.tà"},
    {"codice_unita_misura", "U.M."},
    {"richiede_info", "Info"},
    {"percentuale_uomo", "% Uomo"},
    {"magazzino", "Magazzino Di Linea"},
    {"classe_risorse", "Classe Risorse"},
};

}  // namespace

// The fixed columns are present before any binding, so headers can be shown while the row tables
// are empty.
ModelloDistinta::ModelloDistinta(QObject* parent) : QAbstractItemModel(parent) {
    for (const Colonna& c : modelloDistintaColonne) colonne_.push_back(c);
}

// The pointer is kept, not the rows, so the RowSet must live as long as it is bound; a null
// pointer gives an empty tree.
void ModelloDistinta::impostaRighe(RowSet* righe, const QStringList& attributi, const QStringList& titoliAttributi) {
    righe_ = righe;
    colonne_.clear();
    for (const Colonna& c : modelloDistintaColonne) colonne_.push_back(c);
    // A missing title falls back to the attribute's own name: with two attributes and one title,
    // the second column is captioned with its name.
    for (int i = 0; i < attributi.size(); ++i)
        colonne_.push_back({distinta::PrefissoAttributo + attributi[i], titoliAttributi.value(i, attributi[i])});
    ricostruisci();
}

// Rows with id/parent_id 1/0, 2/1 and 3/1 give radici_ {0}, figli_[0] {1, 2} and posizione_ 0, 0,
// 1. The reset makes views drop the indexes that carry old row numbers.
void ModelloDistinta::ricostruisci() {
    beginResetModel();
    const int n = righe_ ? righe_->rowCount() : 0;
    padre_.assign(size_t(n), -1);
    figli_.assign(size_t(n), {});
    posizione_.assign(size_t(n), 0);
    radici_.clear();
    QHash<int, int> rigaDiId;
    rigaDiId.reserve(n);
    const int colId = righe_ ? righe_->indexOf("id") : -1;
    const int colPadre = righe_ ? righe_->indexOf("parent_id") : -1;
    // The ids are mapped in a pass of their own, so a child may come before its parent in the
    // RowSet. Of rows with the same id, the last one receives the children.
    for (int r = 0; r < n; ++r) rigaDiId.insert(Campo(righe_->value(r, colId)).asInteger(), r);
    for (int r = 0; r < n; ++r) {
        const int p = rigaDiId.value(Campo(righe_->value(r, colPadre)).asInteger(), -1);
        // A row whose parent is not found, or that names itself, goes to the top level; it stays
        // visible, and the walk in profondita ends there.
        padre_[size_t(r)] = p == r ? -1 : p;
        auto& fratelli = p < 0 || p == r ? radici_ : figli_[size_t(p)];
        posizione_[size_t(r)] = int(fratelli.size());
        fratelli.push_back(r);
    }
    endResetModel();
}

int ModelloDistinta::rigaDi(const QModelIndex& i) const {
    return i.isValid() ? int(i.internalId()) : -1;
}

QModelIndex ModelloDistinta::indiceDi(int riga, int colonna) const {
    if (riga < 0 || riga >= int(padre_.size())) return {};
    // The index needs two numbers: the position among the siblings as its row, and the RowSet row
    // as its internalId.
    return createIndex(posizione_[size_t(riga)], colonna, quintptr(riga));
}

int ModelloDistinta::colonnaDi(const QString& campo) const {
    for (size_t c = 0; c < colonne_.size(); ++c)
        if (colonne_[c].campo.compare(campo, Qt::CaseInsensitive) == 0) return int(c);
    return -1;
}

QModelIndex ModelloDistinta::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= columnCount()) return {};
    const std::vector<int>& elenco = parent.isValid() ? figli_[size_t(rigaDi(parent))] : radici_;
    if (row < 0 || row >= int(elenco.size())) return {};
    return createIndex(row, column, quintptr(elenco[size_t(row)]));
}

QModelIndex ModelloDistinta::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return indiceDi(padre_[size_t(rigaDi(child))]);
}

int ModelloDistinta::rowCount(const QModelIndex& parent) const {
    // By Qt's convention for trees only column 0 has children.
    if (parent.column() > 0) return 0;
    return int(parent.isValid() ? figli_[size_t(rigaDi(parent))].size() : radici_.size());
}

int ModelloDistinta::columnCount(const QModelIndex&) const { return int(colonne_.size()); }

QVariant ModelloDistinta::testo(int riga, const QString& campo) const {
    if (campo == QLatin1String("richiede_info")) {
        // This cell comes from the callback by phase number, not from a field of the row; without
        // a phase or a callback it is empty.
        const QVariant f = righe_->value(riga, "fase");
        return !valori::nullo(f) && richiedeInfo_ && richiedeInfo_(Campo(f).asInteger()) ? QStringLiteral("i")
                                                                                      : QString();
    }
    const QVariant v = righe_->value(riga, campo);
    if (campo == QLatin1String("quantita") || campo == QLatin1String("percentuale_uomo"))
        return distinta::testoNumero(v);
    return Campo(v).asString();
}

QVariant ModelloDistinta::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !righe_) return {};
    const int riga = rigaDi(index);
    const QString& campo = colonne_[size_t(index.column())].campo;
    switch (role) {
    case Qt::DisplayRole: return testo(riga, campo);
    case Qt::EditRole: return testo(riga, campo);   // numbers too: the frame reads a decimal comma
    case Qt::TextAlignmentRole:
        if (campo == QLatin1String("fase") || campo == QLatin1String("quantita") ||
            campo == QLatin1String("percentuale_uomo"))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        const QString stile = stileRiga(riga);
        return stile.isEmpty() ? QVariant() : Stili::ruolo(stile, role);
    }
    default: return {};
    }
}

int ModelloDistinta::profondita(int riga) const {
    int livello = 0;
    // Counts the steps up to a row without parent: a component under a phase under the root takes
    // two steps, hence 2.
    for (int r = riga; r >= 0 && r < int(padre_.size()) && padre_[size_t(r)] >= 0; r = padre_[size_t(r)]) ++livello;
    return livello;
}

QString ModelloDistinta::stileRiga(int riga) const {
    if (!righe_ || riga < 0 || riga >= righe_->rowCount()) return {};
    const int tipo = distinta::tipoNodo(*righe_, riga);
    // A root node that does carry a phase matches none of the cases and gets no style.
    if (tipo == distinta::NodoRadice && valori::nullo(righe_->value(riga, "fase")))
        return QStringLiteral("cxStyleDistintaRoot");
    if (tipo == distinta::NodoFase) return QStringLiteral("cxStyleDistintaAttivita");
    if (tipo != distinta::NodoArticolo) return {};
    return profondita(riga) <= 2 ? QStringLiteral("cxStyleDistintaArticoliFigli")
                                 : QStringLiteral("cxStyleRigaDisabilitata");
}

QVariant ModelloDistinta::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return colonne_[size_t(section)].titolo;
}

bool ModelloDistinta::modificabile(int riga, const QString& campo) const {
    if (solaLettura_ || !righe_ || riga < 0) return false;
    // The row's livello field decides here, not the computed profondita that the styles use.
    if (righe_->at(riga, "livello").asInteger() >= 2) return false;
    const int tipo = distinta::tipoNodo(*righe_, riga);
    if (tipo != distinta::NodoFase && tipo != distinta::NodoArticolo) return false;
    static const QStringList perTutte{"fase", "quantita", "percentuale_uomo", "classe_risorse"};
    static const QStringList soloFasi{"descrizione", "magazzino"};
    // Phases and components share these fields except classe_risorse, which only a phase may
    // change.
    if (perTutte.contains(campo)) return campo != QLatin1String("classe_risorse") || tipo == distinta::NodoFase;
    if (soloFasi.contains(campo)) return tipo == distinta::NodoFase;
    return tipo == distinta::NodoArticolo && campo.startsWith(distinta::PrefissoAttributo);
}

Qt::ItemFlags ModelloDistinta::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (modificabile(rigaDi(index), colonne_[size_t(index.column())].campo)) f |= Qt::ItemIsEditable;
    return f;
}

bool ModelloDistinta::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !modifica_) return false;
    const int riga = rigaDi(index);
    const QString campo = colonne_[size_t(index.column())].campo;
    if (!modificabile(riga, campo)) return false;
    // The callback's answer is passed on as it is; no dataChanged is emitted here, so the refresh
    // is left to what the callback does.
    return modifica_(riga, campo, value);
}
