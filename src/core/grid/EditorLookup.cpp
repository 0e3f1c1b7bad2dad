/*
 * Gives look-up cells their line edit with a drop-down, and settles how a typed key or article
 * code enters a grid cell. The constructor copies the list's rows into a model and ties it to a
 * completer whose popup is a tree view. After that, typing filters the popup through the
 * completer, while F4, Alt+Down and the arrow all go through apriTendina. The editorCella
 * functions stand apart from the class: digitaNellaCella judges a key while the cell has no editor
 * yet, inoltraAllEditor needs the editor to be open, and codiceDigitato asks the database.
 */
#include "core/grid/EditorLookup.h"
#include "core/controlli/TendinaColonne.h"
#include "core/ListaLookup.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace {

// Without columns of its own the look-up shows code and description, or the code alone when the
// list uses one field for both, so that the same text does not appear twice.
std::vector<std::pair<QString, QString>> colonneMostrate(const LookupGriglia& lookup, const ListaLookup& lista) {
    std::vector<std::pair<QString, QString>> colonne = lookup.colonne;
    if (colonne.empty()) {
        colonne.emplace_back(lista.colonnaCodice(), QStringLiteral("Codice"));
        if (lista.colonnaDescrizione().compare(lista.colonnaCodice(), Qt::CaseInsensitive) != 0)
            colonne.emplace_back(lista.colonnaDescrizione(), QStringLiteral("Descrizione"));
    }
    return colonne;
}

}  // namespace

EditorLookup::EditorLookup(const LookupGriglia& lookup, const std::shared_ptr<ListaLookup>& lista, QWidget* parent)
    : QLineEdit(parent), voci_(new QStandardItemModel(this)) {
    setFrame(false);
    // Stays 0 when there is no list; the model is then empty and the completer offers nothing.
    int colonnaCodice = 0;
    if (lista) {
        auto colonne = colonneMostrate(lookup, *lista);
        const auto codice = std::find_if(colonne.begin(), colonne.end(), [&](const auto& c) {
            return c.first.compare(lista->colonnaCodice(), Qt::CaseInsensitive) == 0;
        });
        // The completer matches on a single model column, so the code must be in the model even
        // when the look-up leaves it out. With columns (descrizione, um) it is put in front and
        // the index stays 0; with (descrizione, codice) the order is kept and the index becomes 1.
        if (codice == colonne.end())
            colonne.insert(colonne.begin(), {lista->colonnaCodice(), QStringLiteral("Codice")});
        else
            colonnaCodice = int(codice - colonne.begin());
        const RowSet& righe = lista->righe();
        voci_->setColumnCount(int(colonne.size()));
        for (int c = 0; c < int(colonne.size()); ++c)
            voci_->setHeaderData(c, Qt::Horizontal, colonne[size_t(c)].second);
        for (int r = 0; r < righe.rowCount(); ++r) {
            QList<QStandardItem*> riga;
            for (const auto& colonna : colonne) {
                auto* voce = new QStandardItem(righe.at(r, colonna.first).asString());
                voce->setEditable(false);
                riga << voce;
            }
            voci_->appendRow(riga);
        }
    }

    // Created without a parent because setPopup hands its ownership to the completer.
    auto* tendina = tendina_ = new QTreeView;
    tendina->setRootIsDecorated(false);
    tendina->setUniformRowHeights(true);
    tendina->setAllColumnsShowFocus(true);
    tendina->setSelectionBehavior(QAbstractItemView::SelectRows);
    tendina->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* completamento = new QCompleter(voci_, this);
    completamento->setPopup(tendina);
    completamento->setCompletionColumn(colonnaCodice);
    completamento->setCaseSensitivity(Qt::CaseInsensitive);
    // Zero or a negative righeVisibili still leaves one line to choose from.
    completamento->setMaxVisibleItems(std::max(1, lookup.righeVisibili));
    // As wide as its columns: the drop-down is otherwise as narrow as the cell.
    tendina->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Measured only now, when the popup has its model and its header follows the contents.
    tendina->setMinimumWidth(tendinaColonne::LarghezzaNecessaria(tendina));
    tendina->installEventFilter(this);
    setCompleter(completamento);
    // The line edit takes a chosen row only while it has the focus; a choice
    // is the cell's value whatever window is active.
    connect(completamento, qOverload<const QString&>(&QCompleter::activated), this, &QLineEdit::setText);

    QAction* freccia = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    freccia->setObjectName(QStringLiteral("actTendina"));
    connect(freccia, &QAction::triggered, this, &EditorLookup::apriTendina);
}

// An empty prefix matches every row, so the whole list opens whatever the cell holds; the text in
// the line edit is not touched.
void EditorLookup::apriTendina() {
    completer()->setCompletionPrefix(QString());
    completer()->complete();
}

// QCompleter sizes the drop-down for its rows alone; the captions above them
// take room of their own, or the last line would hide under the frame.
bool EditorLookup::eventFilter(QObject* oggetto, QEvent* evento) {
    // The popup's model holds just the rows that match what is typed. With none there is no row
    // height to measure, so the size is left alone.
    if (oggetto == tendina_ && evento->type() == QEvent::Resize && tendina_->model()->rowCount() > 0) {
        // Three matches with a limit of eight give a height of three rows plus header and frame;
        // twenty matches give eight rows.
        const int righe = std::min(completer()->maxVisibleItems(), tendina_->model()->rowCount());
        const int altezza = righe * tendina_->sizeHintForRow(0) + tendina_->header()->sizeHint().height() +
                            2 * tendina_->frameWidth();
        // The resize raises another Resize event; the comparison stops the second pass from
        // resizing again.
        if (tendina_->height() != altezza) tendina_->resize(tendina_->width(), altezza);
    }
    return QLineEdit::eventFilter(oggetto, evento);
}

void EditorLookup::keyPressEvent(QKeyEvent* evento) {
    const bool altGiu = evento->key() == Qt::Key_Down && (evento->modifiers() & Qt::AltModifier);
    if (evento->key() == Qt::Key_F4 || altGiu) {
        apriTendina();
        // The key ends here, so the base class does not also act on it.
        return;
    }
    QLineEdit::keyPressEvent(evento);
}

namespace editorCella {

bool digitaNellaCella(const QAbstractItemView* vista, const QKeyEvent* evento) {
    // Each test rules out one reason why the key would not start an edit: the view's triggers, a
    // key without printable text, a shortcut, a cell that cannot be edited.
    if (!(vista->editTriggers() & QAbstractItemView::AnyKeyPressed)) return false;
    if (evento->text().isEmpty() || !evento->text().at(0).isPrint()) return false;
    if (evento->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QModelIndex i = vista->currentIndex();
    if (!i.isValid() || !(i.flags() & Qt::ItemIsEditable)) return false;
    // An open editor of the current cell takes its keys itself.
    return vista->indexWidget(i) == nullptr;
}

void inoltraAllEditor(QAbstractItemView* vista, QKeyEvent* evento) {
    QWidget* editor = vista->indexWidget(vista->currentIndex());
    if (!editor) return;
    // An editor made of several widgets names the one that takes the keys as its focus proxy; the
    // event must go there to have an effect.
    QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, evento);
}

std::optional<QString> codiceDigitato(const QString& campo, const QString& testo) {
    // The trimmed code serves the search alone: when no check applies, the text goes back with its
    // blanks.
    const QString codice = testo.trimmed();
    // Grids shown without a database (the designer's previews) take any text.
    if (campo != QLatin1String("codice_articolo") || codice.isEmpty() || !MDPrincipale) return testo;
    // Codes that differ only in case can both exist, so the exact spelling sorts first. With "ab1"
    // and "AB1" stored, typing "ab1" finds "ab1"; typing "Ab1" matches neither exactly and takes
    // the first in code order.
    const RowSet r = MDPrincipale->DB2.query(
        "SELECT codice_articolo FROM articoli WHERE upper(codice_articolo) = upper(:codice)"
        " ORDER BY codice_articolo = :codice DESC, codice_articolo LIMIT 1",
        {{"codice", codice}});
    if (r.isEmpty()) return std::nullopt;
    return r.at(0, "codice_articolo").asString();
}

QString messaggioCodiceSconosciuto(const QString& testo) {
    return QStringLiteral("Il codice articolo \"%1\" non esiste in anagrafica articoli").arg(testo.trimmed());
}

}  // namespace editorCella
