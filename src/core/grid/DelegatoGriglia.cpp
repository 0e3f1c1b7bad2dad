#include "core/grid/DelegatoGriglia.h"
#include <QTreeView>
#include "core/KvaMessageDialog.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaRowSetModel.h"
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

// The column's type when the cell is a number, from the model's role.
std::optional<TipoDato> tipoNumerico(const QModelIndex& indice) {
    const QVariant tipo = indice.data(KvaRowSetModel::RuoloTipoDato);
    if (!tipo.isValid() || !formati::numerico(TipoDato(tipo.toInt()))) return std::nullopt;
    return TipoDato(tipo.toInt());
}

// The look-up editor of a column that has one: the row's list or the column's.
QWidget* editorLookup(QWidget* parent, const QModelIndex& indice) {
    const auto* lookup = indice.data(KvaRowSetModel::RuoloLookup).value<const LookupGriglia*>();
    if (!lookup) return nullptr;
    const int riga = indice.data(KvaRowSetModel::RuoloRigaSorgente).toInt();
    return new EditorLookup(*lookup, lookup->listaDellaRiga ? lookup->listaDellaRiga(riga) : lookup->lista, parent);
}

QString messaggioNumeroNonValido(const QString& testo, const QString& colonna) {
    return QStringLiteral("Errore: \"%1\" non è un numero valido per %2").arg(testo.trimmed(), colonna);
}

}  // namespace

QValidator::State ValidatoreNumerico::validate(QString& testo, int&) const {
    for (const QChar c : testo)
        if (!c.isDigit() && !c.isSpace() && !QStringLiteral(",.+-€").contains(c)) return Invalid;
    return Acceptable;
}

QWidget* DelegatoGriglia::createEditor(QWidget* parent, const QStyleOptionViewItem& opzioni,
                                       const QModelIndex& indice) const {
    QWidget* editor = editorLookup(parent, indice);
    if (!editor) editor = QStyledItemDelegate::createEditor(parent, opzioni, indice);
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e) return editor;
    const QString maschera = indice.data(KvaRowSetModel::RuoloMaschera).toString();
    if (!maschera.isEmpty())
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(maschera), e));
    else if (tipoNumerico(indice))
        e->setValidator(new ValidatoreNumerico(e));
    return editor;
}

void DelegatoGriglia::setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const {
    auto* e = qobject_cast<QLineEdit*>(editor);
    // Asked after the editor has closed: a modal message while it is open
    // would take its focus and have it confirmed a second time.
    const auto rifiuta = [modello](const QString& messaggio) {
        QTimer::singleShot(0, modello, [messaggio] {
            KvaMessageDialog::MessaggioDlg(messaggio, KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
        });
    };
    const std::optional<TipoDato> tipo = tipoNumerico(indice);
    QVariant letto;
    if (e && tipo && !formati::interpreta(e->text(), *tipo, letto)) {
        rifiuta(messaggioNumeroNonValido(e->text(), modello->headerData(indice.column(), Qt::Horizontal).toString()));
        return;
    }
    if (e && !tipo) {
        const std::optional<QString> codice =
            editorCella::codiceDigitato(indice.data(KvaRowSetModel::RuoloCampo).toString(), e->text());
        if (!codice) {
            rifiuta(editorCella::messaggioCodiceSconosciuto(e->text()));
            return;
        }
        if (*codice != e->text()) {
            modello->setData(indice, *codice, Qt::EditRole);
            return;
        }
    }
    QStyledItemDelegate::setModelData(editor, modello, indice);
}

int DelegatoGriglia::altezzaAnteprima(const QModelIndex& indice, const QFontMetrics& metriche) {
    const QString testo = indice.data(KvaRowSetModel::RuoloAnteprima).toString();
    if (testo.isEmpty()) return 0;
    return int(testo.count(QLatin1Char('\n')) + 1) * metriche.lineSpacing() + 4;
}

QSize DelegatoGriglia::sizeHint(const QStyleOptionViewItem& opzioni, const QModelIndex& indice) const {
    QSize s;
    // A tree view does not tell the delegate its column's width: wrapped text
    // is measured against it here.
    auto* vista = qobject_cast<const QTreeView*>(parent());
    if (vista && vista->wordWrap()) {
        QStyleOptionViewItem cella(opzioni);
        cella.rect = QRect(0, 0, vista->columnWidth(indice.column()), opzioni.fontMetrics.height());
        cella.features |= QStyleOptionViewItem::WrapText;
        s = QStyledItemDelegate::sizeHint(cella, indice);
    } else {
        s = QStyledItemDelegate::sizeHint(opzioni, indice);
    }
    s.rheight() += altezzaAnteprima(indice, opzioni.fontMetrics);
    return s;
}

void DelegatoGriglia::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opzioni,
                                           const QModelIndex& indice) const {
    QStyleOptionViewItem cella(opzioni);
    cella.rect.setHeight(cella.rect.height() - altezzaAnteprima(indice, opzioni.fontMetrics));
    QStyledItemDelegate::updateEditorGeometry(editor, cella, indice);
}
