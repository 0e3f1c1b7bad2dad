/*
 * Colours SQL in a text document and offers word completion in a plain text editor. The two
 * classes share no state. The highlighter builds an ordered list of patterns once, applies it to
 * one text block at a time, and carries an open block comment to the next block through the block
 * state. The editor reads the word before the caret, passes it to a callback for proposals, shows
 * them in a popup and puts the chosen one in that word's place.
 */
#include "core/querybuilder/EvidenziatoreSql.h"
#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>

EvidenziatoreSql::EvidenziatoreSql(QTextDocument* documento) : QSyntaxHighlighter(documento) {
    QTextCharFormat parolaChiave;
    parolaChiave.setForeground(QColor(0, 0, 160));
    parolaChiave.setFontWeight(QFont::Bold);
    const QStringList parole{
        "SELECT", "FROM",   "WHERE", "AND",   "OR",    "NOT",    "IN",       "IS",     "NULL",  "AS",
        "JOIN",   "LEFT",   "RIGHT", "INNER", "OUTER", "FULL",   "ON",       "USING",  "GROUP", "BY",
        "ORDER",  "HAVING", "UNION", "ALL",   "LIMIT", "OFFSET", "DISTINCT", "CASE",   "WHEN",  "THEN",
        "ELSE",   "END",    "LIKE",  "ILIKE", "ASC",   "DESC",   "BETWEEN",  "EXISTS", "WITH",  "CAST",
        "INSERT", "UPDATE", "DELETE", "INTO", "VALUES", "SET",   "TRUE",     "FALSE",  "COALESCE", "OVER"};
    // Order matters in this list: highlightBlock applies the rules in turn, and a later format
    // replaces an earlier one on the same characters, so a key word inside a literal takes the
    // literal's colour.
    regole_.push_back({QRegularExpression("\\b(" + parole.join('|') + ")\\b",
                                          QRegularExpression::CaseInsensitiveOption),
                       parolaChiave});
    QTextCharFormat numero;
    numero.setForeground(QColor(128, 0, 128));
    regole_.push_back({QRegularExpression(QStringLiteral("\\b\\d+(\\.\\d+)?\\b")), numero});
    QTextCharFormat parametro;
    parametro.setForeground(QColor(0, 128, 128));
    // The lookbehind leaves casts alone: in "x::text" the first colon has no letter after it and
    // the second has a colon before it.
    regole_.push_back({QRegularExpression(QStringLiteral("(?<!:):[A-Za-z_]\\w*")), parametro});
    QTextCharFormat letterale;
    letterale.setForeground(QColor(160, 0, 0));
    // The closing quote is optional, so a literal still being typed is coloured to the end of the
    // block.
    regole_.push_back({QRegularExpression(QStringLiteral("'[^']*'?")), letterale});
    commento_.setForeground(QColor(0, 128, 0));
    commento_.setFontItalic(true);
    regole_.push_back({QRegularExpression(QStringLiteral("--[^\\n]*")), commento_});
}

void EvidenziatoreSql::highlightBlock(const QString& testo) {
    for (const Regola& r : regole_) {
        auto it = r.modello.globalMatch(testo);
        while (it.hasNext()) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), r.formato);
        }
    }
    // Block comments may span lines: state 1 = still inside one.
    setCurrentBlockState(0);
    qsizetype inizio = previousBlockState() == 1 ? 0 : testo.indexOf(QStringLiteral("/*"));
    while (inizio >= 0) {
        const qsizetype fine = testo.indexOf(QStringLiteral("*/"), inizio);
        qsizetype lunghezza;
        if (fine < 0) {
            setCurrentBlockState(1);
            lunghezza = testo.length() - inizio;
        } else {
            lunghezza = fine - inizio + 2;
        }
        setFormat(int(inizio), int(lunghezza), commento_);
        inizio = testo.indexOf(QStringLiteral("/*"), inizio + lunghezza);
    }
}

EditorCompletamento::EditorCompletamento(QWidget* parent)
    : QPlainTextEdit(parent), proposte_(new QStringListModel(this)) {
    completatore_ = new QCompleter(proposte_, this);
    completatore_->setWidget(this);
    completatore_->setCompletionMode(QCompleter::PopupCompletion);
    completatore_->setCaseSensitivity(Qt::CaseInsensitive);
    connect(completatore_, qOverload<const QString&>(&QCompleter::activated), this,
            &EditorCompletamento::inserisciCompletamento);
}

QString EditorCompletamento::parolaAlCursore() const {
    QTextCursor c = textCursor();
    const QString riga = c.block().text();
    int inizio = c.positionInBlock();
    while (inizio > 0 && (riga[inizio - 1].isLetterOrNumber() || riga[inizio - 1] == '_')) --inizio;
    return riga.mid(inizio, c.positionInBlock() - inizio);
}

QStringList EditorCompletamento::proponi(bool daTastiera) {
    if (!fornitore_) return {};
    const QString parola = parolaAlCursore();
    const QStringList lista = fornitore_(parola, daTastiera);
    proposte_->setStringList(lista);
    if (lista.isEmpty()) return lista;
    // The completer filters by this prefix itself, so the popup may show fewer entries than the
    // list returned.
    completatore_->setCompletionPrefix(parola);
    QRect area = cursorRect();
    area.setWidth(completatore_->popup()->sizeHintForColumn(0) +
                  completatore_->popup()->verticalScrollBar()->sizeHint().width());
    completatore_->complete(area);
    return lista;
}

void EditorCompletamento::inserisciCompletamento(const QString& scelta) {
    QTextCursor c = textCursor();
    // The word is read again here, since typing may have gone on while the popup was open.
    const int lunghezza = int(parolaAlCursore().size());
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, lunghezza);
    c.insertText(scelta);
    setTextCursor(c);
}

void EditorCompletamento::keyPressEvent(QKeyEvent* evento) {
    if (completatore_->popup()->isVisible()) {
        switch (evento->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
            // An ignored event goes back to the completer's popup, which accepts the choice or
            // closes; handled here, Enter would break the line instead.
            evento->ignore();
            return;
        default: break;
        }
    }
    if (evento->key() == Qt::Key_Space && (evento->modifiers() & Qt::ControlModifier)) {
        proponi(true);
        return;
    }
    QPlainTextEdit::keyPressEvent(evento);
    // The base class has already inserted the dot, so the word before the caret is empty and the
    // callback gets an empty string.
    if (dopoPunto_ && evento->text() == QStringLiteral(".")) proponi(true);
}
