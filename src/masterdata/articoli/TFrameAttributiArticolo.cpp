/*
 * Keeps an article's attribute rows in one in-memory table, attributi_, and lets the user edit
 * them through a grid. Reads and category loads change that table through the attributiArticolo
 * functions, after which the model is refreshed. Edits in the grid come back through the model's
 * signals: dataChanged realigns the columns that depend on the attribute, datiModificati raises
 * the modified flag and tells the window. The article code and the category are asked from
 * callbacks at the moment of use. The catalogue is read on first need and then serves both the
 * combo and the realignment.
 */
#include "masterdata/articoli/TFrameAttributiArticolo.h"
#include "core/Gestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/articoli/AttributiArticolo.h"
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

namespace frame_attributi_articolo {

// The attribute cell: a combo whose list shows the catalogue's code,
// description and numeric flag; the code is what the cell stores.
class DelegatoAttributo : public QStyledItemDelegate {
public:
    // The catalogue is passed as a function and called each time an editor opens, so nothing is
    // read while the frame is built, and a catalogue read again later appears in the next editor.
    DelegatoAttributo(std::function<const RowSet&()> catalogo, QObject* parent)
        : QStyledItemDelegate(parent), catalogo_(std::move(catalogo)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(parent);
        c->setObjectName(QStringLiteral("cbAttributo"));
        c->setModel(modelloElenco(c));
        auto* vista = new QTableView(c);
        vista->setSelectionBehavior(QAbstractItemView::SelectRows);
        vista->verticalHeader()->hide();
        vista->horizontalHeader()->setStretchLastSection(true);
        vista->setMinimumWidth(360);
        c->setView(vista);
        c->setModelColumn(0);
        // A choice is a finished edit: the description and unit follow at once.
        auto* delegato = const_cast<DelegatoAttributo*>(this);
        // Qt emits activated only for a choice made by the user, so the setCurrentIndex in
        // setEditorData commits nothing. The const_cast is needed because createEditor is const
        // while emitting commitData is not.
        connect(c, &QComboBox::activated, delegato, [delegato, c] { emit delegato->commitData(c); });
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        const int i = c->findData(indice.data(Qt::EditRole).toString());
        c->setCurrentIndex(i < 0 ? 0 : i);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        // currentData reads the same Qt::UserRole. The blank line holds no data there, so choosing
        // it writes an invalid QVariant and clears the attribute.
        modello->setData(indice, c->currentData(), Qt::EditRole);
    }

private:
    QStandardItemModel* modelloElenco(QObject* parent) const {
        const RowSet& cat = catalogo_();
        auto* m = new QStandardItemModel(cat.rowCount() + 1, 3, parent);
        m->setHorizontalHeaderLabels({QStringLiteral("Cod. Attributo"), QStringLiteral("Descrizione Attributo"),
                                      QStringLiteral("Attr.to Numerico")});
        // The first line empties the cell.
        m->setItem(0, 0, new QStandardItem());
        for (int r = 0; r < cat.rowCount(); ++r) {
            auto* codice = new QStandardItem(cat.at(r, "codice_attributo").asString());
            // The code is stored twice: the display text for the user, and Qt::UserRole for
            // findData and currentData. Without the second, no cell would find its line again.
            codice->setData(cat.at(r, "codice_attributo").asString(), Qt::UserRole);
            m->setItem(r + 1, 0, codice);
            m->setItem(r + 1, 1, new QStandardItem(cat.at(r, "descrizione_attributo").asString()));
            m->setItem(r + 1, 2,
                       new QStandardItem(cat.at(r, "numerico").asBoolean() ? QStringLiteral("Sì") : QString()));
        }
        return m;
    }

    std::function<const RowSet&()> catalogo_;
};

// The value cell takes no more than the column holds.
class DelegatoValore : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opzioni,
                          const QModelIndex& indice) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, opzioni, indice);
        // The base class picks the editor from the value's type, so the limit of 1024 characters
        // applies only when that editor is a line edit.
        if (auto* testo = qobject_cast<QLineEdit*>(editor)) testo->setMaxLength(LunghezzaValore);
        return editor;
    }
    static constexpr int LunghezzaValore = 1024;
};

}  // namespace frame_attributi_articolo

using namespace frame_attributi_articolo;

TFrameAttributiArticolo::TFrameAttributiArticolo(QWidget* parent)
    : QWidget(parent), attributi_(attributiArticolo::tabellaVuota()) {
    setObjectName(QStringLiteral("FrameAttributiArticolo"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    gridAttributi = new KvaGriglia(this, QStringLiteral("gridAttributi"));
    gridAttributi->impostaRowSet(&attributi_);
    KvaRowSetModel* m = gridAttributi->modello();
    m->impostaColonne({colonnaGriglia("codice_attributo", "Attributo", 90, {.modificabile = true}),
                       colonnaGriglia("descrizione_attributo", "Descrizione", 220),
                       colonnaGriglia("codice_unita_misura", "U.M.", 50),
                       colonnaGriglia("valore", "Valore", 260, {.modificabile = true})});
    // The article code is asked when the row is added, not when the frame is built, so the
    // callback may be set after construction.
    m->impostaNuovaRiga([this](RowSet& rs, int riga) {
        if (codiceArticolo_) rs.setValue(riga, "codice_articolo", codiceArticolo_());
    });
    // colonnaDi looks the column up by name, so the delegates can be installed only after
    // impostaColonne.
    gridAttributi->vista()->setItemDelegateForColumn(
        m->colonnaDi("codice_attributo"),
        new DelegatoAttributo([this]() -> const RowSet& { return catalogo(); }, gridAttributi));
    gridAttributi->vista()->setItemDelegateForColumn(m->colonnaDi("valore"), new DelegatoValore(gridAttributi));
    connect(m, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& da, const QModelIndex& a) { allineaRighe(da.row(), a.row()); });
    connect(m, &KvaRowSetModel::datiModificati, this, &TFrameAttributiArticolo::segnaModificati);
    // A new row starts from the attribute.
    connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int, int ultima) {
        gridAttributi->vista()->setCurrentIndex(gridAttributi->indiceVista(ultima, 0));
    });

    navBarAttributi = new TFrameNavBarGriglia(this);
    navBarAttributi->setObjectName(QStringLiteral("navBarAttributi"));
    navBarAttributi->ImpostaGriglia(gridAttributi);
    navBarAttributi->ImpostaTitoloStampa(QStringLiteral("Attributi Articolo"));
    actCaricaAttributiCategoria = navBarAttributi->nbiAusiliario[0];
    actCaricaAttributiCategoria->setObjectName(QStringLiteral("actCaricaAttributiCategoria"));
    actCaricaAttributiCategoria->setText(QStringLiteral("Carica Attributi Categoria"));
    navBarAttributi->nbgRighe->aggiungiVoce(actCaricaAttributiCategoria);
    connect(actCaricaAttributiCategoria, &QAction::triggered, this,
            [this] { caricaAttributiCategoria(ConnessionePrincipale()); });

    layout->addWidget(gridAttributi, 1);
    layout->addWidget(navBarAttributi);
}

TFrameAttributiArticolo::~TFrameAttributiArticolo() = default;

// The flags are set after the rows are replaced, so a change reported by the model during the
// replacement does not leave the table marked as modified.
void TFrameAttributiArticolo::carica(Connection& db, const QString& codiceArticolo) {
    gridAttributi->modello()->sostituisci(attributiArticolo::leggi(db, codiceArticolo));
    modificati_ = false;
    caricato_ = true;
}

void TFrameAttributiArticolo::svuota() {
    gridAttributi->modello()->sostituisci(attributiArticolo::tabellaVuota());
    modificati_ = false;
    caricato_ = false;
}

QString TFrameAttributiArticolo::codiceArticolo() const { return codiceArticolo_ ? codiceArticolo_() : QString(); }

void TFrameAttributiArticolo::categoriaCambiata(Connection& db) {
    const QString categoria = categoria_ ? categoria_() : QString();
    if (categoria.isEmpty()) return;
    // The rows are written straight into attributi_, behind the model's back, so aggiorna has to
    // follow for the grid to show them.
    attributiArticolo::caricaObbligatori(db, attributi_, categoria, codiceArticolo());
    gridAttributi->modello()->aggiorna();
    tabellaCambiata();
}

void TFrameAttributiArticolo::caricaAttributiCategoria(Connection& db) {
    const QString categoria = categoria_ ? categoria_() : QString();
    // When the category adds no row the method leaves before tabellaCambiata: the table stays
    // unmodified and caricato_ keeps its value.
    if (attributiArticolo::aggiungiMancantiCategoria(db, attributi_, categoria, codiceArticolo()) == 0) return;
    gridAttributi->modello()->aggiorna();
    tabellaCambiata();
}

void TFrameAttributiArticolo::ricaricaCatalogo(Connection& db) {
    catalogo_ = attributiArticolo::catalogo(db);
    catalogoLetto_ = true;
}

// Returns a reference to the member, so a later ricaricaCatalogo changes the rows seen through it.
const RowSet& TFrameAttributiArticolo::catalogo() {
    if (!catalogoLetto_) ricaricaCatalogo(ConnessionePrincipale());
    return catalogo_;
}

gestione::ParteSalvataggio TFrameAttributiArticolo::parteSalvataggio() {
    // The flag is asked through a lambda at save time, not copied here. The lambdas hold this, so
    // the part must not be used after the frame is gone.
    gestione::ParteSalvataggio parte = attributiArticolo::parteAttributi(
        attributi_, [this] { return modificati_; }, [this] { modificati_ = false; });
    // "Annulla" shows the saved values again; a table never read stays empty.
    parte.annulla = [this] {
        if (caricato_) carica(ConnessionePrincipale(), codiceArticolo());
        else svuota();
    };
    return parte;
}

void TFrameAttributiArticolo::tabellaCambiata() {
    // The table now holds what the user is entering: a later look at the
    // page must not read the saved rows over it.
    caricato_ = true;
    segnaModificati();
}

void TFrameAttributiArticolo::segnaModificati() {
    // The flag is raised before the signal, so a slot that asks modificati() already gets true.
    modificati_ = true;
    emit modificato();
}

void TFrameAttributiArticolo::allineaRighe(int da, int a) {
    // rigaCambiata below can raise dataChanged again and lead back here. The guard stops that
    // inner call, so each change is aligned once.
    if (allineando_) return;
    allineando_ = true;
    KvaRowSetModel* m = gridAttributi->modello();
    // The range is clamped to existing rows: da = -1 and a = 5 on a table of 3 rows visits rows 0
    // to 2.
    for (int r = std::max(da, 0); r <= a && r < attributi_.rowCount(); ++r) {
        if (attributiArticolo::allineato(attributi_, r, catalogo())) continue;
        attributiArticolo::impostaAttributo(attributi_, r, catalogo(), attributi_.value(r, "codice_attributo"));
        // A row with an attribute takes the article code as it is now, which may have changed
        // since the row was added. A row whose attribute was emptied keeps the code it had.
        if (codiceArticolo_ && !attributi_.at(r, "codice_attributo").asString().isEmpty())
            attributi_.setValue(r, "codice_articolo", codiceArticolo_());
        m->rigaCambiata(r);
    }
    allineando_ = false;
}
