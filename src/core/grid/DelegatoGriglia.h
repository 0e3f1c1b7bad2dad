#pragma once
#include "core/grid/PerFont.h"
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QValidator>

// What a numeric cell takes while it is typed: digits, the decimal comma or
// point, thousands, sign, blanks and "€". A letter is refused as it is typed
// (and a pasted text holding one); whether the whole reads as a number is
// decided when the cell is confirmed.
class ValidatoreNumerico : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& testo, int& posizione) const override;
};

// The editor of every grid cell (KvaGriglia's view). A column with a look-up
// is edited with EditorLookup over its list. A column with a maschera
// refuses, as it is typed, what does not fit it; a numeric column's editor
// refuses letters, and a number that still does not read when confirmed is
// answered ("Errore: "1-2" non è un numero valido per Q.tà"), once the editor
// has closed, and the cell keeps its value.
class DelegatoGriglia : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A cell of one line of plain text is drawn from its text shaped once
    // and kept; any other cell (an icon, a check box, wrapped or elided text,
    // the focused cell, an open editor, a style sheet) is drawn by the style.
    void paint(QPainter* painter, const QStyleOptionViewItem& opzioni, const QModelIndex& indice) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opzioni,
                          const QModelIndex& indice) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override;
    // A row with a preview is taller by the preview's lines; the editor keeps
    // to the cell above them. A cell of one line of plain text keeps the
    // style's measure of its font and text.
    QSize sizeHint(const QStyleOptionViewItem& opzioni, const QModelIndex& indice) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opzioni,
                              const QModelIndex& indice) const override;

    // The height of a row's preview text under its cells (0 without one).
    static int altezzaAnteprima(const QModelIndex& indice, const QFontMetrics& metriche);

protected:
    // The style's measure of the cell, kept per font and text for one line of
    // plain text.
    QSize misura(const QStyleOptionViewItem& opzioni, const QModelIndex& indice) const;

private:
    // The texts shaped, and the cells measured, in a font the cells came in
    // (a grid uses one or few).
    struct TestiDelFont {
        QHash<QString, QStaticText> testi;
        QHash<QString, QSize> misure;
    };
    bool disegnaRigaDiTesto(QPainter* p, const QStyleOptionViewItem& o, const QStyle& stile) const;
    TestiDelFont& testiDel(const QFont& font) const;
    const QStaticText& testoPreparato(const QString& testo, const QFont& font) const;

    mutable PerFont<TestiDelFont> preparati_;
};
