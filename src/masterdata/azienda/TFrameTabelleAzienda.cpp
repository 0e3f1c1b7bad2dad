/*
 * Edits a set of lookup tables through one shared grid, whose columns and cell editors are rebuilt
 * from tab_az::tabelle() whenever another table is chosen. righe_ holds one row set per table at
 * the same index, loaded together, so pending edits survive a change of table. For work types a
 * second panel shows the linked professional profiles; they are read the first time a code is
 * visited, kept in legami_ and added by dropping rows from a registry. Tables and links are saved
 * through two separate parts. Writing a table leaves its outcome in scritte_, which is taken over
 * into righe_ only when the save is confirmed.
 */
#include "masterdata/azienda/TFrameTabelleAzienda.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "masterdata/azienda/TabelleAzienda.h"
#include <QAction>
#include <QSignalBlocker>
#include <algorithm>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tab_az = tabelle_azienda;

namespace frame_tabelle {

// A key typed in lower case is stored in upper case.
class DelegatoMaiuscolo : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The conversion happens when the cell is committed, not while typing: "ab1" is stored as
    // "AB1". Emptied text becomes null, not an empty string. An editor that isn't a line edit is
    // left to the base class.
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e) return QStyledItemDelegate::setModelData(editor, modello, indice);
        modello->setData(indice, e->text().isEmpty() ? QVariant() : QVariant(e->text().toUpper()), Qt::EditRole);
    }
};

// A code chosen from another table; the cell shows its description (or the
// code, for lists that say so). The empty first entry clears the cell.
class DelegatoLista : public QStyledItemDelegate {
public:
    // The list is shared with the page's cache, so columns with the same kind of list use one
    // copy, and ricarica() refreshes it for delegates already installed.
    DelegatoLista(std::shared_ptr<ListaLookup> lista, bool mostraCodice, QObject* parent)
        : QStyledItemDelegate(parent), lista_(std::move(lista)), mostraCodice_(mostraCodice) {}

    // A code that isn't in the list is shown as it stands, so an unknown value remains visible
    // instead of looking like an empty cell.
    QString displayText(const QVariant& valore, const QLocale& locale) const override {
        if (!mostraCodice_ && lista_->indiceDi(valore) >= 0) return lista_->descrizioneDi(valore);
        return QStyledItemDelegate::displayText(valore, locale);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(parent);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        c->addItem(QString(), QVariant());
        // Entries are added in list order with none skipped, so list position i becomes entry i +
        // 1. setEditorData counts on this shift.
        for (int i = 0; i < lista_->count(); ++i) {
            const QString codice = lista_->codice(i).toString();
            const QString descrizione = lista_->descrizione(i);
            // A list whose code and description are the same shows the text once; otherwise both
            // appear, so the user can search by either.
            c->addItem(codice == descrizione ? codice : codice + "  " + descrizione, lista_->codice(i));
        }
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        const int i = lista_->indiceDi(indice.data(KvaRowSetModel::RuoloValore));
        // Position 2 in the list is entry 3 of the combo, after the empty one. A missing or
        // unknown code gives a negative position and selects the empty entry.
        c->setCurrentIndex(i < 0 ? 0 : i + 1);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        // Writes the code held as the entry's data; the text shown may also contain the
        // description.
        modello->setData(indice, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
    }

private:
    std::shared_ptr<ListaLookup> lista_;
    bool mostraCodice_;
};

// The named colours; a colour without a name shows no text.
class DelegatoColore : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Gives the position of the colour in coloriStandard(), or -1 for null, for text that isn't a
    // number and for a number without a name. Reading the value through its text works for both
    // numeric and string columns.
    static int indiceColore(const QVariant& valore) {
        if (valore.isNull()) return -1;
        bool ok = false;
        const qint64 n = valore.toString().trimmed().toLongLong(&ok);
        const auto& colori = tab_az::coloriStandard();
        for (size_t i = 0; ok && i < colori.size(); ++i)
            if (colori[i].valore == n) return int(i);
        return -1;
    }
    QString displayText(const QVariant& valore, const QLocale&) const override {
        const int i = indiceColore(valore);
        return i < 0 ? QString() : QString::fromUtf8(tab_az::coloriStandard()[size_t(i)].nome);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(parent);
        c->addItem(QString(), QVariant());
        for (const auto& colore : tab_az::coloriStandard()) {
            // The lowest byte is red, then green, then blue: 255 is pure red and 16711680
            // (0xFF0000) is pure blue. QColor takes red first, so the bytes are picked out one by
            // one instead of passing the number whole.
            const quint32 v = colore.valore;
            c->addItem(QString::fromUtf8(colore.nome), qint64(v));
            c->setItemData(c->count() - 1, QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)),
                           Qt::DecorationRole);
        }
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        // Adding 1 skips the empty entry, and turns the -1 of an unnamed colour into 0, the empty
        // entry itself.
        static_cast<QComboBox*>(editor)->setCurrentIndex(indiceColore(indice.data(KvaRowSetModel::RuoloValore)) + 1);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        modello->setData(indice, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
    }
};

// Has the fields of the links grid but no rows, so the grid stays bound to a valid set when there
// are no links to show.
RowSet legamiSenzaRighe() {
    return RowSet({{"tipologia_lavorazione"}, {"codice_profilo_professionale"}, {"descrizione_profilo"}});
}

}  // namespace frame_tabelle

// righe_ and scritte_ get their full size here. Pointers to elements of righe_ are handed to the
// grid and to callers of categorieGiorni(), so the vector must not be resized afterwards.
TFrameTabelleAzienda::TFrameTabelleAzienda(QWidget* parent)
    : QWidget(parent), righe_(tab_az::tabelle().size()), scritte_(tab_az::tabelle().size()),
      legamiVuoti_(frame_tabelle::legamiSenzaRighe()) {
    setObjectName("TFrameTabelleAzienda");
    creaTabelle();
    creaProfili();
}

// The grids are child widgets, destroyed by the base class after this page's row sets are gone.
// They are detached first so that they don't refer to dead rows.
TFrameTabelleAzienda::~TFrameTabelleAzienda() {
    gridTabelle->impostaRowSet(nullptr);
    gridProfili->impostaRowSet(nullptr);
}

void TFrameTabelleAzienda::creaTabelle() {
    auto* layout = new QHBoxLayout(this);
    auto* divisore = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(divisore);

    listaTabelle = new QListWidget(divisore);
    listaTabelle->setObjectName("lbTabelle");
    // The entries go in table order, so a row number of this list is used directly as an index
    // into tabelle() and righe_.
    for (const auto& t : tab_az::tabelle()) listaTabelle->addItem(t.voce);
    listaTabelle->setMaximumWidth(220);

    auto* centro = new QWidget(divisore);
    auto* verticale = new QVBoxLayout(centro);
    labelTitolo = new QLabel(centro);
    labelTitolo->setObjectName("labelTitolo");
    verticale->addWidget(labelTitolo);
    auto* rigaGriglia = new QHBoxLayout;
    gridTabelle = new KvaGriglia(centro, "gridTabelle");
    gridTabelle->vista()->header()->setDefaultAlignment(Qt::AlignCenter);
    // The view receives the keys while the grid has the focus; eventFilter picks out Insert and
    // Delete there.
    gridTabelle->vista()->installEventFilter(this);
    navBarTabelle = new TFrameNavBarGriglia(centro);
    navBarTabelle->setObjectName("navBarTabelle");
    navBarTabelle->ImpostaGriglia(gridTabelle);
    // "Aggiungi" builds the row as Insert does (a work type takes its code).
    navBarTabelle->nbiAggiungi->disconnect(navBarTabelle);
    connect(navBarTabelle->nbiAggiungi, &QAction::triggered, this, [this] {
        gridTabelle->setFocus();
        aggiungiRiga();
    });
    // The bar's own handler is removed because it would delete the row without the check made
    // below.
    navBarTabelle->nbiElimina->disconnect(navBarTabelle);
    connect(navBarTabelle->nbiElimina, &QAction::triggered, this, [this] {
        const int riga = gridTabelle->rigaCorrente();
        if (corrente_ < 0 || riga < 0) return;
        // The outcome isn't tested here, so the check can stop the deletion only by throwing,
        // which skips the next line.
        tab_az::verificaEliminazione(tab_az::tabelle()[size_t(corrente_)], righe_[size_t(corrente_)], riga);
        navBarTabelle->nbiEliminaClick();
    });
    rigaGriglia->addWidget(gridTabelle, 1);
    rigaGriglia->addWidget(navBarTabelle);
    verticale->addLayout(rigaGriglia, 1);

    pannelloProfili = new QWidget(centro);
    pannelloProfili->setObjectName("pannelloProfili");
    verticale->addWidget(pannelloProfili, 1);
    divisore->setStretchFactor(1, 1);

    connect(listaTabelle, &QListWidget::currentRowChanged, this, &TFrameTabelleAzienda::scegliTabella);
    connect(gridTabelle->modello(), &KvaRowSetModel::datiModificati, this, [this] { avvisaModifica(); });
    // Moving to another work type changes the links on show. For the other tables mostraLegami
    // just leaves the links grid empty.
    connect(gridTabelle, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraLegami(); });
    // The model calls this for a new row however it was asked for, so the bar and the Insert key
    // give the same starting values.
    gridTabelle->modello()->impostaNuovaRiga([this](RowSet& rs, int riga) { nuovaRiga(rs, riga); });
}

void TFrameTabelleAzienda::creaProfili() {
    auto* layout = new QHBoxLayout(pannelloProfili);
    layout->setContentsMargins(0, 0, 0, 0);
    gridProfili = new KvaGriglia(pannelloProfili, "gridProfili");
    gridProfili->impostaRowSet(&legamiVuoti_);
    gridProfili->modello()->impostaColonne(
        {{"descrizione_profilo", "Descrizione Profilo", false, true, 250},
         {"codice_profilo_professionale", "Codice Profilo Professionale", false, true, 150},
         {"tipologia_lavorazione", {}, false, false}});
    gridProfili->impostaSelezioneMultipla(true);
    // The drop position is ignored: links are a set for the work type, and where they land in the
    // grid doesn't matter.
    gridProfili->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioProfili(p); });
    navBarProfili = new TFrameNavBarGriglia(pannelloProfili);
    navBarProfili->setObjectName("navBarProfili");
    navBarProfili->ImpostaGriglia(gridProfili);
    navBarProfili->ImpostaTitoloStampa(QString::fromUtf8(tab_az::TitoloLegamiProfili));
    // Links come only from the profile registry.
    navBarProfili->nbiAggiungi->setVisible(false);
    connect(gridProfili->modello(), &KvaRowSetModel::datiModificati, this, [this] { avvisaModifica(); });

    // The registry is out of the way until asked for with its button.
    auto* colonnaRegistro = new QVBoxLayout;
    btnRegistroProfili = new QToolButton(pannelloProfili);
    btnRegistroProfili->setObjectName("btnRegistroProfili");
    btnRegistroProfili->setText("Registro Profili Professionali");
    btnRegistroProfili->setCheckable(true);
    frameRegistroProfili = new TFrameRegistroSpalla(pannelloProfili, "frameRegistroProfili");
    frameRegistroProfili->Inizializza(false);
    frameRegistroProfili->ImpostaCampi("codice_profilo_professionale,descrizione_profilo");
    frameRegistroProfili->ImpostaTabella("profili_professionali");
    frameRegistroProfili->ImpostaOrdinamento("descrizione_profilo");
    frameRegistroProfili->AggiungiColonna("descrizione_profilo", "Descrizione", false, true, 200);
    frameRegistroProfili->AggiungiColonna("codice_profilo_professionale", "Codice", true, true, 100);
    frameRegistroProfili->AggiungiFiltro("codice_profilo_professionale,descrizione_profilo",
                                         "Codice o Descrizione Attivita");
    frameRegistroProfili->ImpostaSelezioneMultipla(true);
    frameRegistroProfili->setVisible(false);
    // The button's checked state alone decides whether the registry is visible, so scegliTabella
    // hides it by unchecking the button.
    connect(btnRegistroProfili, &QToolButton::toggled, frameRegistroProfili, &QWidget::setVisible);
    colonnaRegistro->addWidget(btnRegistroProfili);
    colonnaRegistro->addWidget(frameRegistroProfili, 1);

    layout->addWidget(gridProfili, 1);
    layout->addWidget(navBarProfili);
    layout->addLayout(colonnaRegistro);
    // Stays hidden until scegliTabella finds that the chosen table is the one of work types.
    pannelloProfili->setVisible(false);
}

// ---- loading -----------------------------------------------------------------------------

void TFrameTabelleAzienda::caricaPer(const gestione::ChiaviRecord&) {
    // The tables belong to no company: the key is not used.
    const auto& t = tab_az::tabelle();
    // Every table is read at once, not when first chosen. The rows are assigned into the existing
    // elements, so pointers to them stay good.
    for (size_t i = 0; i < t.size(); ++i) righe_[i] = ConnessionePrincipale().query(t[i].select);
    // This drops the sets that legamiCorrenti_ and the links grid may point to. The refresh that
    // follows ends in mostraLegami, which binds the grid again; the two lines must stay together.
    legami_.clear();
    aggiornaGriglie();
}

void TFrameTabelleAzienda::ricarica() {
    const auto& t = tab_az::tabelle();
    // Only tables marked ricaricabile are read again; the others keep their rows and pending
    // edits, and so do the links already in legami_.
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].ricaricabile) righe_[i] = ConnessionePrincipale().query(t[i].select);
    // The lists are refreshed in place, so delegates already on the grid offer the new entries at
    // their next use.
    for (auto& [codice, lista] : liste_) lista->ricarica();
    aggiornaGriglie();
}

void TFrameTabelleAzienda::aggiornaGriglie() {
    // The table comes first: mostraLegami depends on its current row, which the refresh may have
    // changed.
    gridTabelle->modello()->aggiorna();
    mostraLegami();
}

// Lends the page's own rows, not a copy: edits made through the pointer become pending here and
// are saved with these tables. The pointer lasts as long as the page.
RowSet* TFrameTabelleAzienda::categorieGiorni() { return &righe_[size_t(tab_az::indiceDi("Categoria Giorni"))]; }

// ---- choosing a table --------------------------------------------------------------------

std::shared_ptr<ListaLookup> TFrameTabelleAzienda::lista(int tipo) {
    // The first request for a kind of list creates an empty entry, which is filled just below;
    // later requests return the same list without another query.
    auto& l = liste_[tipo];
    if (!l) {
        const tab_az::DefinizioneLista d = tab_az::definizioneLista(tab_az::Lista(tipo));
        l = std::make_shared<ListaLookup>(ConnessionePrincipale(), d.sql, d.colonnaCodice, d.colonnaDescrizione);
    }
    return l;
}

void TFrameTabelleAzienda::costruisciColonne(int indice) {
    const tab_az::TabellaAzienda& t = tab_az::tabelle()[size_t(indice)];
    QTreeView* vista = gridTabelle->vista();
    // Runs while the model still has the previous table's columns, so each of its delegates is
    // found. The view doesn't own delegates: without the delete they would pile up until the view
    // itself is destroyed, and one left in place would edit a column of the new table.
    for (int c = 0; c < gridTabelle->modello()->columnCount(); ++c) {
        delete vista->itemDelegateForColumn(c);
        vista->setItemDelegateForColumn(c, nullptr);
    }
    std::vector<ColonnaGriglia> colonne;
    for (const auto& c : t.colonne) {
        // A width of 120 is passed on as it is, while 0 or less becomes -1.
        ColonnaGriglia g = colonnaGriglia(c.campo, c.didascalia, c.larghezza > 0 ? c.larghezza : -1,
                                          {.modificabile = c.modificabile});
        // The key style wins for a column that is both key and read-only.
        if (c.chiave) g.stile = "cxStyleChiavePrimariaRegistroPrincipale";
        else if (c.solaLettura) g.stile = "cxStyleColonnaReadOnly";
        colonne.push_back(g);
    }
    gridTabelle->impostaRowSet(&righe_[size_t(indice)]);
    gridTabelle->modello()->impostaColonne(colonne);
    // The grid columns were pushed one for each entry of t.colonne, so the same index serves for
    // both. A column with no special editor keeps the view's default delegate.
    for (size_t i = 0; i < t.colonne.size(); ++i) {
        const tab_az::ColonnaTabella& c = t.colonne[i];
        QStyledItemDelegate* d = nullptr;
        if (c.editor == tab_az::Editor::Maiuscolo) d = new frame_tabelle::DelegatoMaiuscolo(vista);
        else if (c.editor == tab_az::Editor::Colore) d = new frame_tabelle::DelegatoColore(vista);
        else if (c.editor == tab_az::Editor::Lista)
            d = new frame_tabelle::DelegatoLista(lista(int(c.lista)), tab_az::definizioneLista(c.lista).mostraCodice,
                                                 vista);
        if (d) vista->setItemDelegateForColumn(int(i), d);
    }
}

void TFrameTabelleAzienda::scegliTabella(int indice) {
    pannelloProfili->setVisible(false);
    btnRegistroProfili->setChecked(false);
    // Set before the grid is rebound: a change of current row during the rebinding runs
    // mostraLegami, which uses corrente_ to pick the row set.
    corrente_ = indice;
    // An index outside the tables, such as the -1 a list sends when nothing is selected, leaves
    // corrente_ at -1. The methods that add, delete or clear cells test for that and do nothing.
    if (indice < 0 || indice >= int(tab_az::tabelle().size())) {
        corrente_ = -1;
        return;
    }
    // True when the choice comes from code and not from the list. The signals are blocked so that
    // moving the selection doesn't call this method a second time.
    if (listaTabelle->currentRow() != indice) {
        const QSignalBlocker fermo(listaTabelle);
        listaTabelle->setCurrentRow(indice);
    }
    const tab_az::TabellaAzienda& t = tab_az::tabelle()[size_t(indice)];
    costruisciColonne(indice);
    labelTitolo->setText(t.titolo);
    navBarTabelle->ImpostaTitoloStampa(t.titolo);
    // The registry is opened only for work types, the one table that can receive its rows.
    if (t.tipologieLavorazione()) {
        pannelloProfili->setVisible(true);
        frameRegistroProfili->Apri();
    }
    mostraLegami();
}

// ---- rows --------------------------------------------------------------------------------

void TFrameTabelleAzienda::nuovaRiga(RowSet& rs, int riga) {
    if (corrente_ < 0) return;
    const tab_az::TabellaAzienda& t = tab_az::tabelle()[size_t(corrente_)];
    // The defaults come from the table's description and go in first; the generated code is set
    // after them and so replaces any default for that field.
    for (auto it = t.nuovaRiga.cbegin(); it != t.nuovaRiga.cend(); ++it) rs.setValue(riga, it.key(), it.value());
    if (!t.tipologieLavorazione()) return;
    try {
        // If no code can be produced the error is shown and the row stays, with its code still to
        // be filled in. While the code is null mostraLegami shows no links for it.
        rs.setValue(riga, "tipologia_lavorazione", tab_az::nuovoCodiceLavorazione(ConnessionePrincipale(), rs));
    } catch (const EKvaError& e) {
        KvaMessageDialog::MessaggioDlg("Errore: " + QString::fromUtf8(e.what()), KvaMessageDialog::TipoErrore,
                                       KvaMessageDialog::Ok);
    }
}

// Returns the new row's index, or -1 when no table is chosen. Making the row current also brings
// the links panel into line through rigaCorrenteCambiata.
int TFrameTabelleAzienda::aggiungiRiga() {
    if (corrente_ < 0) return -1;
    const int riga = gridTabelle->modello()->aggiungiRiga();
    gridTabelle->impostaRigaCorrente(riga);
    return riga;
}

// Applies the same check as the bar's delete button but goes straight to the model; a refusal
// thrown by the check reaches the caller and the row stays.
void TFrameTabelleAzienda::eliminaRigaCorrente() {
    const int riga = gridTabelle->rigaCorrente();
    if (corrente_ < 0 || riga < 0) return;
    tab_az::verificaEliminazione(tab_az::tabelle()[size_t(corrente_)], righe_[size_t(corrente_)], riga);
    gridTabelle->modello()->eliminaRiga(riga);
}

bool TFrameTabelleAzienda::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto != gridTabelle->vista() || evento->type() != QEvent::KeyPress)
        return QWidget::eventFilter(oggetto, evento);
    const int tasto = static_cast<QKeyEvent*>(evento)->key();
    // Insert is consumed, so the view doesn't act on it as well.
    if (tasto == Qt::Key_Insert) {
        aggiungiRiga();
        return true;
    }
    // Delete is consumed only if a list cell was cleared; otherwise the view receives the key as
    // usual.
    if (tasto == Qt::Key_Delete) return svuotaCellaLista();
    return QWidget::eventFilter(oggetto, evento);
}

bool TFrameTabelleAzienda::svuotaCellaLista() {
    const QModelIndex indice = gridTabelle->vista()->currentIndex();
    const int riga = gridTabelle->rigaCorrente();
    if (corrente_ < 0 || riga < 0 || !indice.isValid()) return false;
    const auto& colonne = tab_az::tabelle()[size_t(corrente_)].colonne;
    const int c = indice.column();
    // Only cells chosen from a list are cleared this way. The column index of the view matches
    // t.colonne because costruisciColonne keeps the same order.
    if (c >= int(colonne.size()) || colonne[size_t(c)].editor != tab_az::Editor::Lista) return false;
    return gridTabelle->modello()->impostaValore(riga, c, QVariant());
}

// ---- profile links -----------------------------------------------------------------------

void TFrameTabelleAzienda::mostraLegami() {
    // Starting from null means that each path without links, be it another table, no row or no
    // code yet, ends on the empty set bound below.
    legamiCorrenti_ = nullptr;
    const bool lavorazioni = corrente_ >= 0 && tab_az::tabelle()[size_t(corrente_)].tipologieLavorazione();
    const int riga = gridTabelle->rigaCorrente();
    if (lavorazioni && riga >= 0) {
        const QVariant codice = righe_[size_t(corrente_)].value(riga, "tipologia_lavorazione");
        if (!codice.isNull()) {
            const int k = Campo(codice).asInteger();
            // A code is read from the database on its first visit only. Later visits find the same
            // set, so links added or removed stay pending while the user moves between work types,
            // until caricaPer clears them.
            auto it = legami_.find(k);
            if (it == legami_.end())
                it = legami_.emplace(k, tab_az::leggiLegamiProfili(ConnessionePrincipale(), k)).first;
            legamiCorrenti_ = &it->second;
        }
    }
    gridProfili->impostaRowSet(legamiCorrenti_ ? legamiCorrenti_ : &legamiVuoti_);
    gridProfili->modello()->aggiorna();
}

bool TFrameTabelleAzienda::rilascioProfili(const PayloadRegistro& payload) {
    // False means the drop isn't taken: the rows come from another registry, there is no work type
    // to link to, or nothing was dragged. The later exits return true even when nothing is added,
    // because the user has already been given an answer.
    if (payload.registro != frameRegistroProfili->objectName() || !legamiCorrenti_ || payload.isEmpty()) return false;
    const QVariant tipologia = righe_[size_t(corrente_)].value(gridTabelle->rigaCorrente(), "tipologia_lavorazione");
    if (Campo(tipologia).asInteger() == 0) return false;
    // The question names the profile focused in the registry.
    const int focalizzato = std::max(0, frameRegistroProfili->RigaCorrente());
    const RowSet& registro = frameRegistroProfili->GetQueryRegistro();
    const QVariant codice = registro.value(focalizzato, "codice_profilo_professionale");
    const QString descrizione = registro.at(focalizzato, "descrizione_profilo").asString();
    // Only the focused profile is tested here. If it is already linked the whole drop ends, even
    // when other profiles were dragged with it.
    if (tab_az::profiloCollegato(*legamiCorrenti_, codice)) {
        KvaMessageDialog::MessaggioDlg("Attenzione " + descrizione + " già Associata alla Tipologia Lavorazione",
                                       KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
        return true;
    }
    if (KvaMessageDialog::MessaggioDlg("Inserire l' Attività : \n" + descrizione + "?", KvaMessageDialog::TipoConferma,
                                       KvaMessageDialog::Si | KvaMessageDialog::No) != KvaMessageDialog::EsitoSi)
        return true;
    // The question names one profile, but all the dragged rows are passed on for linking.
    QList<std::pair<QVariant, QVariant>> profili;
    for (int i = 0; i < payload.righe.size(); ++i)
        profili.append({payload.valore(i, "codice_profilo_professionale"), payload.valore(i, "descrizione_profilo")});
    // The grid is refreshed and the host told only if at least one link was really added.
    if (tab_az::aggiungiLegami(*legamiCorrenti_, tipologia, profili) > 0) {
        gridProfili->modello()->aggiorna();
        avvisaModifica();
    }
    return true;
}

// ---- saving ------------------------------------------------------------------------------

bool TFrameTabelleAzienda::modificato() const {
    // Covers both save parts, tables and links, while each part's modificata looks only at its own
    // rows.
    for (const RowSet& r : righe_)
        if (r.hasPendingUpdates()) return true;
    for (const auto& [codice, r] : legami_)
        if (r.hasPendingUpdates()) return true;
    return false;
}

// The closures keep a pointer to the page, so the part must not be used after the page is
// destroyed. scrivi records the tables it wrote in daConfermare_, and conferma works from that
// list alone.
gestione::ParteSalvataggio TFrameTabelleAzienda::parteSalvataggio() {
    gestione::ParteSalvataggio p;
    p.nome = "tabelle_azienda";
    p.scrivi = [this](UnitOfWork& uow, gestione::ChiaviRecord&) {
        // Forgets the tables of an earlier attempt, so that conferma can't take over results that
        // don't belong to this save.
        daConfermare_.clear();
        // The tables are written in the order given by ordineSalvataggio(), not in the order of
        // the list on screen; tables without pending changes are skipped.
        for (int i : tab_az::ordineSalvataggio()) {
            if (!righe_[size_t(i)].hasPendingUpdates()) continue;
            tab_az::scriviTabella(uow, tab_az::tabelle()[size_t(i)], righe_[size_t(i)], scritte_[size_t(i)]);
            // Added only once the write has returned: a table whose write throws isn't listed as
            // written.
            daConfermare_.push_back(i);
        }
    };
    p.conferma = [this] {
        for (int i : daConfermare_) {
            const size_t t = size_t(i);
            // The written rows are moved out of scritte_, so each result can be confirmed once;
            // the next scrivi fills the slot again.
            tab_az::confermaScrittura(tab_az::tabelle()[t], righe_[t], std::move(scritte_[t]));
        }
        daConfermare_.clear();
        aggiornaGriglie();
    };
    // Only the list of written tables is dropped. The rows are left alone, so what the user typed
    // is still there for another attempt.
    p.ripristina = [this] { daConfermare_.clear(); };
    p.annulla = [this] {
        // Undoes every table, including those not on screen and those that scrivi never reached.
        for (RowSet& r : righe_) r.cancelUpdates();
        daConfermare_.clear();
        aggiornaGriglie();
    };
    p.modificata = [this] {
        for (const RowSet& r : righe_)
            if (r.hasPendingUpdates()) return true;
        return false;
    };
    return p;
}

// The links have a part of their own, so the host can decide where they go relative to the tables.
// Only work types visited since the last load can have pending links, because the others have no
// entry in legami_.
gestione::ParteSalvataggio TFrameTabelleAzienda::parteLegamiProfili() {
    gestione::ParteSalvataggio p;
    p.nome = "legami_profili";
    p.scrivi = [this](UnitOfWork& uow, gestione::ChiaviRecord&) {
        for (auto& [codice, r] : legami_)
            if (r.hasPendingUpdates()) r.applyUpdates(uow.db(), tab_az::sqlLegamiProfili());
    };
    p.conferma = [this] {
        // Marks the changes as stored only after the save has succeeded. Done inside scrivi, a
        // later failure would leave rows that look saved but aren't.
        for (auto& [codice, r] : legami_) r.commitUpdates();
        gridProfili->modello()->aggiorna();
    };
    p.annulla = [this] {
        // Restores the links of each visited work type, not only of the one on screen; the refresh
        // matters just for the set now bound to the grid.
        for (auto& [codice, r] : legami_) r.cancelUpdates();
        gridProfili->modello()->aggiorna();
    };
    p.modificata = [this] {
        for (const auto& [codice, r] : legami_)
            if (r.hasPendingUpdates()) return true;
        return false;
    };
    return p;
}
