#pragma once
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <functional>
#include <vector>

class QCompleter;
class QStringListModel;

// Colours SQL text: key words, literals, numbers, comments and ":name"
// parameters.
class EvidenziatoreSql : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit EvidenziatoreSql(QTextDocument* documento);

protected:
    void highlightBlock(const QString& testo) override;

private:
    struct Regola {
        QRegularExpression modello;
        QTextCharFormat formato;
    };
    std::vector<Regola> regole_;
    QTextCharFormat commento_;
};

// A text editor that proposes completions of the word at the caret on
// Ctrl+Space (and, when asked, after typing "."): the proposals come from
// a callback, the chosen one replaces the word.
class EditorCompletamento : public QPlainTextEdit {
    Q_OBJECT
public:
    // The proposals for `parola`; `daTastiera` is true for Ctrl+Space and ".".
    using Fornitore = std::function<QStringList(const QString& parola, bool daTastiera)>;

    explicit EditorCompletamento(QWidget* parent = nullptr);

    void impostaFornitore(Fornitore f) { fornitore_ = std::move(f); }
    void impostaCompletaDopoPunto(bool v) { dopoPunto_ = v; }
    QCompleter* completatore() const { return completatore_; }

    // The word before the caret (letters, digits and "_").
    QString parolaAlCursore() const;
    // Asks the proposals and opens the list; returns them.
    QStringList proponi(bool daTastiera = true);
    // Puts `scelta` in place of the word before the caret.
    void inserisciCompletamento(const QString& scelta);

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    Fornitore fornitore_;
    QCompleter* completatore_;
    QStringListModel* proposte_;
    bool dopoPunto_ = false;
};
