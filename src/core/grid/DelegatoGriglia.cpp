#include "core/grid/DelegatoGriglia.h"
#include <QApplication>
#include <QPainter>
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

// Fonts and texts kept by a delegate before it starts again.
constexpr size_t FontPreparati = 8;
constexpr qsizetype TestiPerFont = 4096;

// One line of plain text, in a style without a style sheet.
bool rigaDiTesto(const QStyleOptionViewItem& o, const QStyle& stile) {
    constexpr auto altro = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                           QStyleOptionViewItem::HasDecoration;
    return !(o.features & altro) && o.direction == Qt::LeftToRight && !o.text.contains(QChar::LineSeparator) &&
           !stile.inherits("QStyleSheetStyle");
}

const QStyle& stileDi(const QStyleOptionViewItem& o) { return o.widget ? *o.widget->style() : *QApplication::style(); }

QString messaggioNumeroNonValido(const QString& testo, const QString& colonna) {
    return QStringLiteral("Errore: \"%1\" non è un numero valido per %2").arg(testo.trimmed(), colonna);
}

}  // namespace

QValidator::State ValidatoreNumerico::validate(QString& testo, int&) const {
    for (const QChar c : testo)
        if (!c.isDigit() && !c.isSpace() && !QStringLiteral(",.+-€").contains(c)) return Invalid;
    return Acceptable;
}

void DelegatoGriglia::paint(QPainter* p, const QStyleOptionViewItem& opzioni, const QModelIndex& indice) const {
    QStyleOptionViewItem o(opzioni);
    initStyleOption(&o, indice);
    const QStyle& stile = stileDi(o);
    if (!disegnaRigaDiTesto(p, o, stile)) stile.drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
}

// As the style draws an item view's cell (its background, then the text
// where the style places it); the style shapes the text three times at every
// paint (to place it, to elide it, to draw it). The focused cell, with its
// frame, is the style's.
bool DelegatoGriglia::disegnaRigaDiTesto(QPainter* p, const QStyleOptionViewItem& o, const QStyle& stile) const {
    if (!rigaDiTesto(o, stile) || (o.state & (QStyle::State_Editing | QStyle::State_HasFocus))) return false;
    const int margine = stile.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, o.widget) + 1;
    const QRect area = o.rect.adjusted(margine, 0, -margine, 0);
    const QStaticText* testo = o.text.isEmpty() ? nullptr : &testoPreparato(o.text, o.font);
    if (testo && testo->size().width() > area.width()) return false;   // elided
    p->save();
    p->setClipRect(o.rect);
    stile.drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p, o.widget);
    if (testo) {
        QPalette::ColorGroup gruppo = (o.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (gruppo == QPalette::Normal && !(o.state & QStyle::State_Active)) gruppo = QPalette::Inactive;
        p->setPen(o.palette.color(gruppo, (o.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        const QFontMetricsF metriche(o.font);
        const QSizeF misura(testo->size().width(), metriche.ascent() + metriche.descent());
        const QRect riga = QStyle::alignedRect(Qt::LeftToRight, o.displayAlignment & Qt::AlignVertical_Mask,
                                               misura.toSize(), area);
        qreal x = area.left();
        const Qt::Alignment orizzontale = QStyle::visualAlignment(Qt::LeftToRight, o.displayAlignment);
        if (orizzontale & Qt::AlignRight) x += area.width() - misura.width();
        else if (orizzontale & Qt::AlignHCenter) x += (area.width() - misura.width()) / 2;
        p->setFont(o.font);
        p->drawStaticText(QPointF(x, riga.top()), *testo);
    }
    p->restore();
    return true;
}

DelegatoGriglia::TestiDelFont& DelegatoGriglia::testiDel(const QFont& font) const {
    return voceDelFont(preparati_, font, FontPreparati);
}

const QStaticText& DelegatoGriglia::testoPreparato(const QString& testo, const QFont& font) const {
    QHash<QString, QStaticText>& testi = testiDel(font).testi;
    auto trovato = testi.find(testo);
    if (trovato != testi.end()) return *trovato;
    if (testi.size() >= TestiPerFont) testi.clear();
    QStaticText nuovo(testo);
    nuovo.setTextFormat(Qt::PlainText);
    nuovo.prepare(QTransform(), font);
    return *testi.insert(testo, nuovo);
}

// A cell of one line of plain text measures as every cell of its font and
// text: the style's measure is kept. The tree view asks a row's cells when
// it lays out its rows, and again when a row is selected.
QSize DelegatoGriglia::misura(const QStyleOptionViewItem& opzioni, const QModelIndex& indice) const {
    if (const QVariant propria = indice.data(Qt::SizeHintRole); propria.isValid()) return qvariant_cast<QSize>(propria);
    QStyleOptionViewItem o(opzioni);
    initStyleOption(&o, indice);
    const QStyle& stile = stileDi(o);
    const auto delloStile = [&] { return stile.sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), o.widget); };
    if (!rigaDiTesto(o, stile) || !(o.features & QStyleOptionViewItem::HasDisplay)) return delloStile();
    QHash<QString, QSize>& misure = testiDel(o.font).misure;
    auto trovata = misure.constFind(o.text);
    if (trovata != misure.constEnd()) return *trovata;
    if (misure.size() >= TestiPerFont) misure.clear();
    return *misure.insert(o.text, delloStile());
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
        s = misura(opzioni, indice);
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
