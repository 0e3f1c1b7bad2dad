#pragma once
#include <QWidget>

class QPushButton;
class QTextBrowser;
class QUrl;

// A small tool window that stays on top and shows one HTML page: the help
// text of a window's component (table messaggi) or a page the caller gives.
// Its owner decides its lifetime; closing it frees it.
class THelpTopicWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpTopicWindow(QWidget* owner = nullptr);

    // Creates the window, fills it and shows it.
    static THelpTopicWindow* Apri(QWidget* owner, const QString& classe, const QString& idComponente,
                                  const QString& testoHtml = {}, int x = 0, int y = 0);

    // The page is testoHtml, or the component's help text when testoHtml is
    // blank; x and y place the window (0: at the mouse pointer).
    void Init(const QString& classe, const QString& idComponente, const QString& testoHtml, int x, int y);

    // The component's help text in the data module's language; empty when
    // there is none.
    static QString LeggiTestoAiuto(const QString& classe, const QString& idComponente);

    // "Apri nel browser": the page written to the temporary folder and opened
    // with the system's browser.
    void ApriNelBrowser();

    const QString& TestoHtml() const { return testoHtml_; }
    const QString& Classe() const { return classe_; }
    const QString& IdComponente() const { return idComponente_; }

private:
    void apriCollegamento(const QUrl& url);

    QTextBrowser* visore_;
    QPushButton* btnApriNelBrowser_;
    QString testoHtml_;
    QString classe_;
    QString idComponente_;
};
