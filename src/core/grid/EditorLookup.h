#pragma once
#include <QLineEdit>
#include <QMetaType>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ListaLookup;
class QAbstractItemView;
class QKeyEvent;
class QStandardItemModel;
class QTreeView;

// A grid column whose cells are chosen from a look-up list
// (ColonnaGriglia::lookup). The list is the window's own, read once and
// re-read on F5 (ListaLookup::ricarica); the cell stores the list's code.
struct LookupGriglia {
    std::shared_ptr<ListaLookup> lista{};   // the same list on every row
    // A list that depends on the row (the revisions of the row's article),
    // used in place of `lista` when set; null offers nothing.
    std::function<std::shared_ptr<ListaLookup>(int riga)> listaDellaRiga{};
    // The list's columns shown in the drop-down (field, caption), in order;
    // the code and its description when empty.
    std::vector<std::pair<QString, QString>> colonne{};
    int righeVisibili = 8;   // lines of the drop-down before it scrolls
};
Q_DECLARE_METATYPE(const LookupGriglia*)

// The cell editor of a look-up column (DelegatoGriglia makes it): a line edit,
// so the column's mask or numeric check applies as in any cell, whose
// drop-down offers the list's rows starting with what is typed; F4, Alt+Down
// or its arrow opens the whole list. Choosing a row writes its code; Tab or
// Enter confirms the cell as usual.
class EditorLookup : public QLineEdit {
    Q_OBJECT
public:
    EditorLookup(const LookupGriglia& lookup, const std::shared_ptr<ListaLookup>& lista, QWidget* parent);

    void apriTendina();
    // The rows offered: one row per list row, the shown columns in order (the
    // code first when they leave it out).
    QStandardItemModel* voci() const { return voci_; }

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    QStandardItemModel* voci_;
    QTreeView* tendina_;
};

namespace editorCella {

// A key that types into the current cell: a printable character without
// Ctrl, Alt or Meta, on an editable current cell of a view that edits on
// any key and is not editing it yet.
bool digitaNellaCella(const QAbstractItemView* vista, const QKeyEvent* evento);
// Hands the key that opened the current cell's editor to the editor.
void inoltraAllEditor(QAbstractItemView* vista, QKeyEvent* evento);

// The article code of any grid's "codice_articolo" cell is an article's:
// the stored code of the article typed (capitals aside), nothing when no
// article has it. An empty text, and the text of any other field, come back
// as typed.
std::optional<QString> codiceDigitato(const QString& campo, const QString& testo);
// "Il codice articolo "x100" non esiste in anagrafica articoli".
QString messaggioCodiceSconosciuto(const QString& testo);

}  // namespace editorCella
