/*
 * Shows a help page in a small floating window near a requested point and can pass the same page
 * to the system browser. Init chooses the text, styles it, keeps the styled copy with the class
 * and component id, then places and shows the window. The browser button writes its file from that
 * kept copy, so it needs Init to have run. Clicked links return to this class, which scrolls or
 * hands them on.
 */
#include "core/forms/THelpTopicWindow.h"
#include "core/Dialoghi.h"
#include "core/TMDPrincipale.h"
#include "core/forms/AiutoContestuale.h"
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpTopicWindow::THelpTopicWindow(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("HelpTopicWindow");
    setWindowTitle("Aiuto");
    // The object is gone once the window closes, so a pointer returned by Apri must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(420, 320);

    // Qt offers no button of our own in the caption bar: it sits in a bar on top.
    btnApriNelBrowser_ = new QPushButton("Apri nel browser", this);
    btnApriNelBrowser_->setObjectName("JvCaptionButton1");
    connect(btnApriNelBrowser_, &QPushButton::clicked, this, [this] { ApriNelBrowser(); });

    visore_ = new QTextBrowser(this);
    visore_->setObjectName("HTMLViewer1");
    // The viewer then follows no link itself and only emits anchorClicked, which leaves the
    // decision to apriCollegamento.
    visore_->setOpenLinks(false);
    visore_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    visore_->document()->setDefaultFont(QFont("Tahoma", 10));
    // Has to be set before setHtml, because a default style sheet applies only to HTML loaded
    // after it.
    visore_->document()->setDefaultStyleSheet("pre, code, tt { font-family: \"Courier New\", monospace; }");
    QPalette bianco = visore_->palette();
    bianco.setColor(QPalette::Base, Qt::white);
    visore_->setPalette(bianco);
    connect(visore_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { apriCollegamento(url); });

    auto* barra = new QHBoxLayout;
    barra->setContentsMargins(2, 2, 2, 0);
    barra->addStretch();
    barra->addWidget(btnApriNelBrowser_);
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(2);
    colonna->addLayout(barra);
    colonna->addWidget(visore_, 1);
}

THelpTopicWindow* THelpTopicWindow::Apri(QWidget* owner, const QString& classe, const QString& idComponente,
                                         const QString& testoHtml, int x, int y) {
    auto* finestra = new THelpTopicWindow(owner);
    finestra->Init(classe, idComponente, testoHtml, x, y);
    return finestra;
}

void THelpTopicWindow::Init(const QString& classe, const QString& idComponente, const QString& testoHtml, int x,
                            int y) {
    // Text made only of spaces or line breaks counts as missing and is replaced by the stored
    // help.
    const QString testo = testoHtml.trimmed().isEmpty() ? LeggiTestoAiuto(classe, idComponente) : testoHtml;
    testoHtml_ = aiuto::ApplicaStile(testo);
    classe_ = classe;
    idComponente_ = idComponente;
    visore_->setHtml(testoHtml_);

    const QPoint mouse = QCursor::pos();
    // Each axis falls back on its own: x = 300 and y = 0 with the mouse at (50, 80) give (300,
    // 80). This point only selects the screen.
    const QPoint richiesto(x > 0 ? x : mouse.x(), y > 0 ? y : mouse.y());
    const QScreen* schermo = QGuiApplication::screenAt(richiesto);
    // screenAt finds nothing for a point outside every screen.
    if (!schermo) schermo = QGuiApplication::primaryScreen();
    move(aiuto::PosizioneFinestraAiuto(x, y, mouse, size(), schermo ? schermo->availableGeometry() : QRect()));
    show();
}

QString THelpTopicWindow::LeggiTestoAiuto(const QString& classe, const QString& idComponente) {
    // Without the data module there is neither a connection nor a language to search with.
    if (!MDPrincipale) return {};
    return aiuto::TestoAiuto(MDPrincipale->DB2, MDPrincipale->Lingua, classe, idComponente);
}

void THelpTopicWindow::ApriNelBrowser() {
    ApriUrl(QUrl::fromLocalFile(aiuto::ScriviFileAiuto(classe_, idComponente_, testoHtml_)));
}

// "#nota" has a fragment and no path, so it scrolls; "pagina.html#nota" has a path and goes to
// ApriUrl.
void THelpTopicWindow::apriCollegamento(const QUrl& url) {
    // A link inside the page only scrolls; the rest goes to the system.
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
        visore_->scrollToAnchor(url.fragment());
        return;
    }
    ApriUrl(url);
}
