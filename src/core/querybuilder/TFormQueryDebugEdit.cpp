/*
 * Lets the rows of a query be edited in a grid inside a dialog, writing a changed row when the
 * grid leaves it. Imposta must come first, since Prepara refuses to run without a connection;
 * Prepara then builds the columns, lays the definition's settings over them and decides whether
 * and how rows can be written. The column delegates draw and edit cells by asking the window for
 * its lookup lists. Writes go through ApplicaAggiornamenti, and inScrittura_ keeps row changes the
 * window itself causes from starting another one. Closing passes through done, which asks about
 * rows still pending.
 */
#include "core/querybuilder/TFormQueryDebugEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "core/querybuilder/Interrogazioni.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

// The list behind one lookup column. The window holds each one through a unique_ptr, so a pointer
// obtained from lookup() survives later additions to the vector, though not the replacement of
// that column's own entry in applicaCampo.
struct TFormQueryDebugEdit::Lookup {
    QString campo;
    interrogazioni::LookupCampo definizione;
    RowSet righe;
    // Index within righe of the field compared with the cell's value. Below zero means no usable
    // list, and testoLookup then shows the raw value.
    int colonnaChiave = -1;
};

namespace queryDebugEdit {

// Caps only the width measured from header and contents; a width given by the definition is
// applied later and is not cut.
constexpr int LarghezzaMassimaIniziale = 250;
// Painting, the click test and the editor's geometry all reserve this same width, so they have to
// change together.
constexpr int LarghezzaPulsante = 22;
// The edit format of floating-point fields: two decimals at least, five at most.
const QString MascheraModificaVirgola = QStringLiteral("0.00###");

// What a column of the definition asks beyond the grid's own column
// settings: its colour, the editing of floating-point values, a lookup list
// and an ellipsis button.
struct Aspetto {
    QString campo;
    // Unset leaves the background the style would give.
    std::optional<QColor> colore;
    // Set from the column's data type in applicaCampo, not from the definition.
    bool virgola = false;
    bool pulsante = false;
};

// Keeps no list of its own: it asks the window by field name at each call, so a list read again
// for another row shows up without a new delegate. It is a child of the view, because Qt's
// setItemDelegateForColumn does not take ownership.
class DelegatoColonna : public QStyledItemDelegate {
public:
    DelegatoColonna(TFormQueryDebugEdit* finestra, Aspetto aspetto)
        : QStyledItemDelegate(finestra->gridDati->vista()), finestra_(finestra), aspetto_(std::move(aspetto)) {}

    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A cell spanning x 0 to
    // 99 gets its button at 78 to 99, leaving 0 to 77 for the text.
    static QRect rettangoloPulsante(const QRect& cella) {
        return QRect(cella.right() - LarghezzaPulsante + 1, cella.top(), LarghezzaPulsante, cella.height());
    }

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        if (aspetto_.colore) o->backgroundBrush = *aspetto_.colore;
        // The cell's value is the key, so the text is replaced by what the list shows for it. The
        // raw value is read through RuoloValore, not from the text already formatted.
        if (lista()) o->text = finestra_->testoLookup(aspetto_.campo, i.data(KvaRowSetModel::RuoloValore));
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& i) const override {
        if (!aspetto_.pulsante) return QStyledItemDelegate::paint(p, option, i);
        // The text is drawn in a narrowed copy of the option, while the button is placed from the
        // full cell; using the narrowed rectangle for both would shift the button left, away from
        // where editorEvent looks for it.
        QStyleOptionViewItem testo = option;
        testo.rect.setRight(option.rect.right() - LarghezzaPulsante);
        QStyledItemDelegate::paint(p, testo, i);
        pulsanteCella::Disegna(p, rettangoloPulsante(option.rect), QStringLiteral("…"));
    }

    // A release inside the button's rectangle is consumed by returning true, so the base delegate
    // does not handle that event too. Everything else in the cell follows the ordinary path.
    bool editorEvent(QEvent* e, QAbstractItemModel* m, const QStyleOptionViewItem& o, const QModelIndex& i) override {
        if (aspetto_.pulsante && e->type() == QEvent::MouseButtonRelease &&
            rettangoloPulsante(o.rect).contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
            finestra_->PulsanteClick(aspetto_.campo);
            return true;
        }
        return QStyledItemDelegate::editorEvent(e, m, o, i);
    }

    // Columns without a lookup keep Qt's editor. For the others the combo shows the list fields
    // joined together, while each item carries the key as its data, which is what setModelData
    // stores.
    QWidget* createEditor(QWidget* genitore, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        const RowSet* l = lista();
        if (!l) return QStyledItemDelegate::createEditor(genitore, o, i);
        auto* combo = new QComboBox(genitore);
        combo->setObjectName(QStringLiteral("lookup_") + aspetto_.campo);
        const TFormQueryDebugEdit::Lookup& def = *lookup();
        for (int r = 0; r < l->rowCount(); ++r) {
            // List fields absent from the result are skipped, so a row holding "A1" and "Rosso"
            // reads "A1 - Rosso", or only "Rosso" when the first field is not there.
            QStringList parti;
            for (const QString& campo : def.definizione.campiLista)
                if (l->indexOf(campo) >= 0) parti << Campo(l->value(r, campo)).asString();
            combo->addItem(parti.join(QStringLiteral(" - ")), l->value(r, def.colonnaChiave));
        }
        // The drop-down is made as wide as the list's columns together: widths 50 and 150 give at
        // least 200. With no widths the popup keeps its own size.
        int larghezza = 0;
        for (int x : def.definizione.larghezze) larghezza += x;
        if (larghezza > 0) combo->view()->setMinimumWidth(larghezza);
        return combo;
    }

    // Three cases: a lookup combo is placed on the item whose key equals the cell's value, a
    // floating-point value is put in the line edit through the editing mask, and the rest is left
    // to Qt. A value that cannot be read as a Decimal also takes the last path.
    void setEditorData(QWidget* editor, const QModelIndex& i) const override {
        const QVariant valore = i.data(KvaRowSetModel::RuoloValore);
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && lista()) {
            // Stays -1 for a null value or a key missing from the list. Selecting nothing matters,
            // because setModelData then leaves the cell alone instead of storing the first item.
            int scelta = -1;
            for (int k = 0; k < combo->count() && scelta < 0; ++k)
                if (!valore.isNull() && valori::uguali(combo->itemData(k), valore)) scelta = k;
            combo->setCurrentIndex(scelta);
            return;
        }
        Decimal d;
        if (auto* riga = qobject_cast<QLineEdit*>(editor);
            riga && aspetto_.virgola && formati::comeDecimal(valore, d)) {
            riga->setText(formati::formattaMaschera(d, MascheraModificaVirgola));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, i);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && lista()) {
            // With no item chosen nothing is written, so opening and closing the editor on a key
            // the list lacks keeps that key.
            if (combo->currentIndex() >= 0) m->setData(i, combo->currentData(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, m, i);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QStyledItemDelegate::updateEditorGeometry(editor, o, i);
        // Keeps the editor off the ellipsis button, so the button stays visible and clickable
        // while the cell is being edited.
        if (aspetto_.pulsante) editor->setGeometry(editor->geometry().adjusted(0, 0, -LarghezzaPulsante, 0));
    }

private:
    const RowSet* lista() const { return finestra_->listaLookup(aspetto_.campo); }
    const TFormQueryDebugEdit::Lookup* lookup() const;

    TFormQueryDebugEdit* finestra_;
    Aspetto aspetto_;
};

}  // namespace queryDebugEdit

// ---- building ------------------------------------------------------------------

TFormQueryDebugEdit::TFormQueryDebugEdit(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FormQueryDebugEdit"));
    setWindowTitle(QStringLiteral("Edita dati"));
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);

    lblNonModificabile = new QLabel(this);
    lblNonModificabile->setObjectName(QStringLiteral("lblNonModificabile"));
    lblNonModificabile->setWordWrap(true);
    lblNonModificabile->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    lblNonModificabile->hide();
    layout->addWidget(lblNonModificabile);

    gridDati = new KvaGriglia(this, QStringLiteral("gridDati"));
    gridDati->modello()->impostaNomiCampi(true);
    layout->addWidget(gridDati, 1);
    connect(gridDati, &KvaGriglia::rigaCorrenteCambiata, this, &TFormQueryDebugEdit::rigaCambiata);

    auto* fondo = new QHBoxLayout;
    layout->addLayout(fondo);

    actClonaRiga = new QAction(QStringLiteral("Clona Riga"), this);
    actClonaRiga->setObjectName(QStringLiteral("actClonaRiga"));
    actClonaRiga->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    addAction(actClonaRiga);
    connect(actClonaRiga, &QAction::triggered, this, &TFormQueryDebugEdit::btnClonaRigaClick);
    btnClonaRiga = new QToolButton(this);
    btnClonaRiga->setObjectName(QStringLiteral("btnClonaRiga"));
    btnClonaRiga->setDefaultAction(actClonaRiga);
    btnClonaRiga->setToolTip(QStringLiteral("Clona Riga"));
    fondo->addWidget(btnClonaRiga);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in the
    // dialog could then trigger this one and close the window.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    fondo->addWidget(BitBtn1);

    cxDBNavigator1 = new QToolBar(this);
    cxDBNavigator1->setObjectName(QStringLiteral("cxDBNavigator1"));
    auto voce = [this](const char* nome, const QString& testo, const QString& suggerimento, auto gestore) {
        QAction* a = cxDBNavigator1->addAction(testo);
        a->setObjectName(QString::fromLatin1(nome));
        a->setToolTip(suggerimento);
        connect(a, &QAction::triggered, this, gestore);
        return a;
    };
    // Moves through the rows in the order shown: `verso` gives the new
    // position from the current one and the number of rows.
    auto spostamento = [this](std::function<int(int, int)> verso) {
        // The returned handler holds its own copy of verso, because it is called long after this
        // constructor has ended.
        return [this, verso] {
            const std::vector<int> righe = gridDati->righeVisualizzate();
            if (righe.empty()) return;
            // Positions count along the displayed order, not the row numbers. With rows shown as
            // 2, 0, 1 and row 0 current, the position is 1 and "next" goes to position 2, which is
            // row 1. A current row that is not displayed counts as position 0, and the clamp keeps
            // moves past either end on the first or last row.
            const auto it = std::find(righe.begin(), righe.end(), gridDati->rigaCorrente());
            const int n = int(righe.size());
            const int posizione = verso(it == righe.end() ? 0 : int(it - righe.begin()), n);
            vaiA(righe[size_t(std::clamp(posizione, 0, n - 1))]);
        };
    };
    actPrimo = voce("actPrimo", QStringLiteral("|◀"), QStringLiteral("Primo"), spostamento([](int, int) { return 0; }));
    actPrecedente = voce("actPrecedente", QStringLiteral("◀"), QStringLiteral("Precedente"),
                         spostamento([](int p, int) { return p - 1; }));
    actSuccessivo = voce("actSuccessivo", QStringLiteral("▶"), QStringLiteral("Successivo"),
                         spostamento([](int p, int) { return p + 1; }));
    actUltimo = voce("actUltimo", QStringLiteral("▶|"), QStringLiteral("Ultimo"),
                     spostamento([](int, int n) { return n - 1; }));
    actAggiungi = voce("actAggiungi", QStringLiteral("+"), QStringLiteral("Aggiungi"), [this] { aggiungiRiga(); });
    actElimina = voce("actElimina", QStringLiteral("−"), QStringLiteral("Elimina"), [this] { eliminaRiga(); });
    actRileggi = voce("actRileggi", QStringLiteral("⟳"), QStringLiteral("Aggiorna"), [this] { btnAggiornaClick(); });
    fondo->addWidget(cxDBNavigator1);
    fondo->addStretch(1);

    auto pulsante = [this, fondo](const char* nome, const QString& testo) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        fondo->addWidget(b);
        return b;
    };
    btnAggiorna = pulsante("btnAggiorna", QStringLiteral("Aggiorna Dati"));
    connect(btnAggiorna, &QPushButton::clicked, this, &TFormQueryDebugEdit::btnAggiornaClick);
    cxButton1 = pulsante("cxButton1", QStringLiteral("Stampa"));
    connect(cxButton1, &QPushButton::clicked, this, &TFormQueryDebugEdit::cxButton1Click);
    btnAzioni = pulsante("btnAzioni", QStringLiteral("Azioni"));
}

TFormQueryDebugEdit::~TFormQueryDebugEdit() {
    // The rows belong to the query builder: the grid lets go of them first,
    // without telling this half-destroyed window.
    disconnect(gridDati, nullptr, this, nullptr);
    gridDati->impostaRowSet(nullptr);
}

// Only stores what Prepara will need; the definition text is parsed there. The connection is kept
// as a pointer, so it must stay alive while this window uses it.
void TFormQueryDebugEdit::Imposta(Connection& db, const QString& definizione) {
    db_ = &db;
    definizione_ = definizione;
}

int TFormQueryDebugEdit::Mostra(const Contesto& contesto) {
    Prepara(contesto);
    return exec();
}

// The order of the steps matters: the definition changes columns that must already exist, and
// decidiScrittura comes after it because it takes back editing that applicaCampo may have allowed.
void TFormQueryDebugEdit::Prepara(const Contesto& contesto) {
    if (!db_ || !contesto.query) throw EKvaError(QStringLiteral("Edita dati: connessione o dati mancanti"));
    // A broken grid setting stops here, before anything is built.
    const interrogazioni::Definizione definizione = interrogazioni::Definizione::leggi(definizione_);
    const std::vector<interrogazioni::TabellaModificabile> tabelle = definizione.tabelleModificabili();
    contesto_ = contesto;
    setWindowTitle(definizione.didascalia().isEmpty() ? QStringLiteral("Edita dati") : definizione.didascalia());
    costruisciColonne();
    applicaDefinizione(tabelle);
    decidiScrittura(tabelle);
    // Later row changes are compared with this index to know which row was left, so it has to
    // match the grid before the user can move.
    rigaAttuale_ = gridDati->rigaCorrente();
    // Linked lists were first read while the columns were being set up; this reads them again for
    // the row the grid is on now.
    rileggiLookupCollegati();
}

// Gives each query column a grid column captioned with its field name, as a starting point that
// applicaDefinizione can override for the fields it names.
void TFormQueryDebugEdit::costruisciColonne() {
    gridDati->impostaRowSet(contesto_.query);
    std::vector<ColonnaGriglia> colonne;
    for (const auto& c : contesto_.query->colonne()) {
        ColonnaGriglia col;
        col.campo = c.nome;
        col.didascalia = c.nome;
        colonne.push_back(col);
    }
    KvaRowSetModel* m = gridDati->modello();
    m->impostaColonne(std::move(colonne));
    QAbstractItemView* v = gridDati->vista();
    QHeaderView* h = gridDati->vista()->header();
    for (int c = 0; c < m->columnCount(); ++c) {
        // The wider of header and contents, then limited: a natural width of 400 becomes 250, one
        // of 80 stays 80.
        const int naturale = std::max(h->sectionSizeHint(c), v->sizeHintForColumn(c));
        m->modificaColonna(c, [&](ColonnaGriglia& col) {
            col.larghezza = std::min(naturale, queryDebugEdit::LarghezzaMassimaIniziale);
        });
    }
}

// Tables are applied in order, so where two of them set the font size, the grid mode or the same
// field, the later one wins.
void TFormQueryDebugEdit::applicaDefinizione(const std::vector<interrogazioni::TabellaModificabile>& tabelle) {
    for (const interrogazioni::TabellaModificabile& t : tabelle) {
        if (t.dimensioneCarattere) {
            QFont f = gridDati->vista()->font();
            f.setPointSize(*t.dimensioneCarattere);
            gridDati->vista()->setFont(f);
        }
        modalitaGriglia_ = t.modalitaGriglia;
        for (const interrogazioni::CampoModificabile& campo : t.campi) applicaCampo(campo);
    }
}

// A defined field that the query does not return is ignored. One defined twice is applied again
// from the start, with its lookup and delegate replaced rather than added to.
void TFormQueryDebugEdit::applicaCampo(const interrogazioni::CampoModificabile& campo) {
    KvaRowSetModel* m = gridDati->modello();
    const int c = m->colonnaDi(campo.nome);
    if (c < 0) return;
    campi_.push_back(campo);
    const TipoDato tipo = m->tipoColonna(c);
    const bool virgola = tipo == TipoDato::Virgola || tipo == TipoDato::Decimale;
    m->modificaColonna(c, [&](ColonnaGriglia& col) {
        col.modificabile = !campo.solaLettura;
        col.visibile = campo.visibile;
        col.larghezza = campo.larghezza;
        // A header is never left blank: without a Caption it keeps the field name.
        if (!campo.didascalia.isEmpty()) col.didascalia = campo.didascalia;
        if (virgola) col.formato.maschera = campo.formato;
    });

    std::erase_if(lookup_, [&](const auto& l) { return l->campo.compare(campo.nome, Qt::CaseInsensitive) == 0; });
    if (campo.lookup) {
        auto l = std::make_unique<Lookup>();
        // Uses the grid's own spelling of the field, the same one the delegate passes back.
        // Searches ignore case in any event.
        l->campo = m->colonna(c).campo;
        l->definizione = *campo.lookup;
        // Read before being added: if the list cannot be read or lacks its key field, the error
        // leaves no half-filled entry in lookup_.
        rileggiLookup(*l);
        lookup_.push_back(std::move(l));
    }
    queryDebugEdit::Aspetto aspetto{m->colonna(c).campo, campo.colore, virgola, campo.pulsante.has_value()};
    // A delegate is needed only when the column departs from the standard behaviour. Otherwise the
    // column's delegate is reset, which also detaches one set by an earlier definition of the same
    // field.
    if (aspetto.colore || aspetto.virgola || campo.lookup || aspetto.pulsante)
        gridDati->vista()->setItemDelegateForColumn(c, new queryDebugEdit::DelegatoColonna(this, aspetto));
    else
        gridDati->vista()->setItemDelegateForColumn(c, nullptr);
}

// Asks scritturaPer how these rows can be written. When they cannot, the whole grid becomes
// read-only, the reason is shown above it and the three row actions are disabled, while rereading
// and printing stay available.
void TFormQueryDebugEdit::decidiScrittura(const std::vector<interrogazioni::TabellaModificabile>& tabelle) {
    scrittura_ = interrogazioni::scritturaPer(*db_, *contesto_.query, tabelle);
    KvaRowSetModel* m = gridDati->modello();
    if (!scrittura_.modificabile) {
        m->impostaSolaLettura(true);
        lblNonModificabile->setText(scrittura_.motivo);
        lblNonModificabile->show();
        for (QAction* a : {actClonaRiga, actAggiungi, actElimina}) a->setEnabled(false);
        return;
    }
    // By key only the table's own columns reach the database: the others
    // would look edited and be lost.
    for (int c = 0; c < m->columnCount(); ++c)
        if (!scrittura_.scrive(m->colonna(c).campo))
            m->modificaColonna(c, [](ColonnaGriglia& col) { col.modificabile = false; });
}

// ---- lookup lists ----------------------------------------------------------------

TFormQueryDebugEdit::Lookup* TFormQueryDebugEdit::lookup(const QString& campo) const {
    // Runs for each painted cell of a delegated column, so it stays a plain scan of the few
    // lookups; null means the column has no list.
    for (const auto& l : lookup_)
        if (l->campo.compare(campo, Qt::CaseInsensitive) == 0) return l.get();
    return nullptr;
}

const TFormQueryDebugEdit::Lookup* queryDebugEdit::DelegatoColonna::lookup() const {
    return finestra_->lookupDi(aspetto_.campo);
}

const TFormQueryDebugEdit::Lookup* TFormQueryDebugEdit::lookupDi(const QString& campo) const { return lookup(campo); }

const RowSet* TFormQueryDebugEdit::listaLookup(const QString& campo) const {
    const Lookup* l = lookup(campo);
    return l ? &l->righe : nullptr;
}

// Shows the first list field of the row whose key equals the value. A null value gives an empty
// text, and a key not found in the list is shown as it is, so the user still sees what the row
// holds.
QString TFormQueryDebugEdit::testoLookup(const QString& campo, const QVariant& valore) const {
    const Lookup* l = lookup(campo);
    if (valore.isNull()) return {};
    if (l && l->colonnaChiave >= 0) {
        const QString mostrato = l->definizione.campiLista.value(0);
        for (int r = 0; r < l->righe.rowCount(); ++r)
            if (valori::uguali(l->righe.value(r, l->colonnaChiave), valore) && l->righe.indexOf(mostrato) >= 0)
                return Campo(l->righe.value(r, mostrato)).asString();
    }
    return Campo(valore).asString();
}

// A list that follows the grid's row is read with the row's linking fields:
// the statement's parameters named after them take the row's values, and
// list rows whose same-named fields differ from the row's are left out.
void TFormQueryDebugEdit::rileggiLookup(Lookup& l) {
    const RowSet& rs = *contesto_.query;
    const int riga = gridDati->rigaCorrente();
    // Gives a value only for a linking field of a list that follows the row, and only when there
    // is a current row with that field. Any other parameter of the statement is set to an empty
    // QVariant.
    auto valoreRiga = [&](const QString& nome) -> QVariant {
        if (!l.definizione.seguePrincipale || riga < 0 || rs.indexOf(nome) < 0) return {};
        if (!l.definizione.campiPrincipale.contains(nome, Qt::CaseInsensitive)) return {};
        return rs.value(riga, nome);
    };
    Params p;
    for (const QString& nome : interrogazioni::parametriDi(l.definizione.sqlLista)) p.set(nome, valoreRiga(nome));
    RowSet lette = interrogazioni::leggiSolaLettura(*db_, l.definizione.sqlLista, p);
    if (l.definizione.seguePrincipale) {
        RowSet filtrate(lette.colonne());
        for (int r = 0; r < lette.rowCount(); ++r) {
            // A linking field is compared only when both the list and the query have it. With
            // CODICE in both and 7 in the current row, list rows with CODICE 7 stay and those with
            // 8 go. Without a current row, such a field leaves the list empty.
            bool collegata = true;
            for (const QString& campo : l.definizione.campiPrincipale)
                if (lette.indexOf(campo) >= 0 && rs.indexOf(campo) >= 0)
                    collegata = collegata && riga >= 0 && valori::uguali(lette.value(r, campo), rs.value(riga, campo));
            if (!collegata) continue;
            const int n = filtrate.appendRow();
            for (int c = 0; c < lette.columnCount(); ++c) filtrate.setValue(n, c, lette.value(r, c));
        }
        // The copied rows are a list to choose from, not edits to be written, so they are not left
        // pending.
        filtrate.commitUpdates();
        lette = std::move(filtrate);
    }
    l.colonnaChiave = lette.indexOf(l.definizione.campoChiave);
    if (l.colonnaChiave < 0)
        throw EKvaError(QStringLiteral("Lookup del campo %1: il campo %2 non è nella lista")
                            .arg(l.campo, l.definizione.campoChiave));
    // The list is replaced only once the key field has been found, so a failed check leaves the
    // previous rows in place, with colonnaChiave below zero.
    l.righe = std::move(lette);
}

void TFormQueryDebugEdit::rileggiLookupCollegati() {
    bool riletti = false;
    for (const auto& l : lookup_) {
        if (!l->definizione.seguePrincipale) continue;
        rileggiLookup(*l);
        riletti = true;
    }
    // Cells of a lookup column take their text from the list while being painted, so a new list
    // needs a repaint even though no cell value changed.
    if (riletti) gridDati->vista()->viewport()->update();
}

// ---- writing ----------------------------------------------------------------------

bool TFormQueryDebugEdit::modificheInSospeso() const {
    return contesto_.query && contesto_.query->hasPendingUpdates();
}

// Writes the pending rows and returns true when nothing is left to stop the caller. With
// daDefinizione set, a failure is shown here and gives false; otherwise the exception goes up to
// the caller. Callers must therefore handle both outcomes before moving on.
bool TFormQueryDebugEdit::ApplicaAggiornamenti() {
    if (!modificheInSospeso()) return true;
    // Updating the grid after the write can change its current row; with the flag up, rigaCambiata
    // only records the new index instead of writing again from inside this write. The rollback
    // restores the flag on exceptions too.
    QScopedValueRollback<bool> inScrittura(inScrittura_, true);
    if (!scrittura_.daDefinizione) {
        // Raised as it is: the application's handler shows it, the rows stay pending.
        interrogazioni::scriviRighe(*db_, *contesto_.query, scrittura_);
        dopoLaScrittura();
        return true;
    }
    try {
        interrogazioni::scriviRighe(*db_, *contesto_.query, scrittura_);
    } catch (const EKvaError& e) {
        // The grid is brought in line with the rows before the message opens, since the modal box
        // lets it repaint while it waits.
        dopoLaScrittura();
        KvaMessageDialog::MessaggioDlg(e.messaggio().trimmed(), KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
        return false;
    }
    dopoLaScrittura();
    return true;
}

// Written rows keep their places; cancelled ones may have gone (an insert).
void TFormQueryDebugEdit::dopoLaScrittura() {
    KvaRowSetModel* m = gridDati->modello();
    // A different row count means the model must be read again and the position limited: on row 5
    // of 6, losing one row leaves 0 to 4, so row 4 becomes current. With no rows left the target
    // is -1, which vaiA ignores.
    if (m->rowCount() != contesto_.query->rowCount()) {
        const int riga = gridDati->rigaCorrente();
        m->aggiorna();
        vaiA(std::min(riga, contesto_.query->rowCount() - 1));
    } else {
        m->rigaCambiata(-1);
    }
    rigaAttuale_ = gridDati->rigaCorrente();
}

// Reacts to the grid changing row: reads the linked lists for the new row, then writes the one
// just left if it was changed. The remembered index is updated before the early return, so it
// stays right even for moves made during a write.
void TFormQueryDebugEdit::rigaCambiata(int riga) {
    const int lasciata = rigaAttuale_;
    rigaAttuale_ = riga;
    if (inScrittura_) return;
    segnalaErrori([this] { rileggiLookupCollegati(); });
    const RowSet* rs = contesto_.query;
    // The row left may no longer exist, or there may have been none, so its index is checked
    // before its state is read.
    if (!rs || lasciata == riga || lasciata < 0 || lasciata >= rs->rowCount()) return;
    if (rs->stato(lasciata) == RowSet::Stato::Invariata) return;
    try {
        ApplicaAggiornamenti();
    } catch (...) {
        // The row that did not go stays the one being edited.
        QMetaObject::invokeMethod(this, [this, lasciata] { vaiA(lasciata); }, Qt::QueuedConnection);
        // The exception is captured by value and thrown again inside segnalaErrori, so it takes
        // the same path as other handler errors. The return to the row is queued because the grid
        // is still in the middle of its own row change here.
        segnalaErrori([e = std::current_exception()] { std::rethrow_exception(e); });
    }
}

void TFormQueryDebugEdit::vaiA(int riga) {
    // Callers may pass -1 or an index past the end, for instance after the last row has gone; the
    // current row then stays as it is.
    if (riga >= 0 && riga < gridDati->modello()->rowCount()) gridDati->impostaRigaCorrente(riga);
}

// Handlers run from signals: their errors go to the application's handler
// here rather than unwinding through Qt's code.
void TFormQueryDebugEdit::segnalaErrori(const std::function<void()>& azione) {
    try {
        azione();
    } catch (...) {
        // Without the main data module there is no one to report to, so the error continues to the
        // caller instead of being lost.
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

// ---- handlers -----------------------------------------------------------------------

void TFormQueryDebugEdit::btnClonaRigaClick() {
    segnalaErrori([this] {
        RowSet* rs = contesto_.query;
        const int riga = gridDati->rigaCorrente();
        if (!rs || riga < 0 || !scrittura_.modificabile) return;
        QVariantList valori;
        // Values are copied before the write, because ApplicaAggiornamenti may refresh the rows or
        // change their number, and the index would then point elsewhere.
        for (int c = 0; c < rs->columnCount(); ++c) valori << rs->value(riga, c);
        // Leaving the row writes it, as any move away from it would.
        if (!ApplicaAggiornamenti()) return;
        KvaRowSetModel* m = gridDati->modello();
        int nuova = -1;
        {
            // Held while the row is added and filled, so a row change raised meanwhile cannot
            // write a half-filled clone. The move to it comes after the flag is released, so the
            // linked lists are read for the new row; the clone itself stays pending until it is
            // left.
            QScopedValueRollback<bool> fermo(inScrittura_, true);
            nuova = m->aggiungiRiga();
            for (int c = 0; c < rs->columnCount(); ++c) rs->setValue(nuova, c, valori[c]);
            m->rigaCambiata(nuova);
        }
        vaiA(nuova);
    });
}

void TFormQueryDebugEdit::aggiungiRiga() {
    segnalaErrori([this] {
        if (!contesto_.query || !scrittura_.modificabile) return;
        // Pending changes go out first; if they are refused, no new row is added on top of them.
        if (!ApplicaAggiornamenti()) return;
        int nuova = -1;
        {
            QScopedValueRollback<bool> fermo(inScrittura_, true);
            nuova = gridDati->modello()->aggiungiRiga();
        }
        vaiA(nuova);
    });
}

void TFormQueryDebugEdit::eliminaRiga() {
    segnalaErrori([this] {
        const int riga = gridDati->rigaCorrente();
        if (!contesto_.query || riga < 0 || !scrittura_.modificabile) return;
        if (KvaMessageDialog::MessaggioDlg(QStringLiteral("Eliminare la riga selezionata?"),
                                           KvaMessageDialog::TipoConferma,
                                           KvaMessageDialog::Si | KvaMessageDialog::No) != KvaMessageDialog::EsitoSi)
            return;
        {
            // Removing a row can move the grid to another one. The flag keeps that from writing
            // the deletion early; the explicit call below does it once the remembered index is
            // settled.
            QScopedValueRollback<bool> fermo(inScrittura_, true);
            gridDati->modello()->eliminaRiga(riga);
        }
        rigaAttuale_ = gridDati->rigaCorrente();
        ApplicaAggiornamenti();
    });
}

void TFormQueryDebugEdit::btnAggiornaClick() {
    segnalaErrori([this] {
        if (!contesto_.query || !ApplicaAggiornamenti()) return;
        {
            // Whatever the re-read leaves, rows or none after a failure, the grid shows it.
            const auto mostra = qScopeGuard([this] {
                QScopedValueRollback<bool> fermo(inScrittura_, true);
                gridDati->modello()->aggiorna();
            });
            // Runs only after pending changes were written, since rereading would replace the rows
            // holding them. The enclosing block ends before the index is read below, so the grid
            // has been refreshed by then.
            if (contesto_.rileggi) contesto_.rileggi();
        }
        rigaAttuale_ = gridDati->rigaCorrente();
        rileggiLookupCollegati();
    });
}

void TFormQueryDebugEdit::cxButton1Click() {
    segnalaErrori([this] {
        if (contesto_.stampa) contesto_.stampa();
    });
}

const interrogazioni::CampoModificabile* TFormQueryDebugEdit::campoDefinito(const QString& campo) const {
    // Searched from the end, so a field defined more than once gives its last definition, the same
    // one whose settings the column carries.
    for (auto it = campi_.rbegin(); it != campi_.rend(); ++it)
        if (it->nome.compare(campo, Qt::CaseInsensitive) == 0) return &*it;
    return nullptr;
}

void TFormQueryDebugEdit::PulsanteClick(const QString& campo) {
    segnalaErrori([&] {
        const interrogazioni::CampoModificabile* c = campoDefinito(campo);
        if (!c || !c->pulsante || !contesto_.gestore) return;
        const QString& onClick = c->pulsante->onClick;
        // Only the part after the first "::" reaches the handler: "Modulo::Apri" has the separator
        // at 6 and passes "Apri". Text without a separator does nothing.
        const qsizetype separatore = onClick.indexOf(QStringLiteral("::"));
        if (separatore < 0) return;
        const RowSet& rs = *contesto_.query;
        const int riga = gridDati->rigaCorrente();
        QStringList valori;
        for (const QString& nome : c->pulsante->campiDati) {
            const QString n = nome.trimmed();
            if (n.isEmpty()) continue;
            // Without a current row each named field still yields an empty string, so the handler
            // receives the same number of values in the same positions. Blank names are dropped
            // and take no position.
            valori << (riga >= 0 ? Campo(rs.value(riga, n)).asString() : QString());
        }
        contesto_.gestore(onClick.mid(separatore + 2), valori);
    });
}

// ---- closing --------------------------------------------------------------------------

bool TFormQueryDebugEdit::puoChiudere() {
    // Decides whether the window may close. "Si" closes only if the write succeeds, "No" discards
    // the changes, and any other answer, including dismissing the box, keeps the window open.
    if (!modificheInSospeso()) return true;
    const int esito = KvaMessageDialog::MessaggioDlg(
        QStringLiteral("Ci sono modifiche non salvate, salvare prima di chiudere?"), KvaMessageDialog::TipoAttenzione,
        KvaMessageDialog::Si | KvaMessageDialog::No | KvaMessageDialog::Annulla);
    if (esito == KvaMessageDialog::EsitoSi) return ApplicaAggiornamenti();
    if (esito != KvaMessageDialog::EsitoNo) return false;
    // Nothing would ever write rows left pending here: the builder reads its
    // rows again before any other use. "No" drops them, so what the builder
    // holds is what the database holds.
    QScopedValueRollback<bool> fermo(inScrittura_, true);
    contesto_.query->cancelUpdates();
    gridDati->modello()->aggiorna();
    return true;
}

void TFormQueryDebugEdit::done(int esito) {
    // Stays false if puoChiudere throws, so a failed write leaves the window open with its rows.
    // OK, Escape and the title bar's close button all arrive here, because QDialog's accept and
    // reject both call done.
    bool chiudi = false;
    segnalaErrori([&] { chiudi = puoChiudere(); });
    if (chiudi) QDialog::done(esito);
}
