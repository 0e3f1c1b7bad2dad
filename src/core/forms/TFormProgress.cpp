/*
 * Keeps a long operation's progress on screen. Mostra and Avanza share one path that sets text and
 * bar, shows the window and repaints it before returning.
 */
#include "core/forms/TFormProgress.h"
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QThread>

TFormProgress* FormProgress = nullptr;

TFormProgress::TFormProgress(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName("FormProgress");
    setWindowTitle("Attendi");
    setModal(false);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setFixedSize(473, 161);

    lblProgress_ = new QLabel(this);
    lblProgress_->setObjectName("lblProgress");
    lblProgress_->setGeometry(16, 32, 433, 25);

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName("ProgressBar1");
    progressBar_->setGeometry(16, 64, 433, 49);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
}

TFormProgress::~TFormProgress() {
    // Another instance's destruction leaves the global pointer alone.
    if (FormProgress == this) FormProgress = nullptr;
}

void TFormProgress::Mostra(const QString& testo) { Avanza(testo, 0); }

void TFormProgress::Avanza(const QString& testo, int posizione) {
    Q_ASSERT(QThread::currentThread() == thread());
    lblProgress_->setText(testo);
    // QProgressBar ignores a value outside its range, so 120 is brought to 100 instead of leaving
    // the bar where it was.
    progressBar_->setValue(std::clamp(posizione, 0, 100));
    show();
    ridisegna();
}

void TFormProgress::Nascondi() { hide(); }

QString TFormProgress::Testo() const { return lblProgress_->text(); }
int TFormProgress::Posizione() const { return progressBar_->value(); }

// The caller keeps the main thread busy: the window repaints only if the
// pending events are processed here.
void TFormProgress::ridisegna() {
    // Clicks and keys stay queued, so the user cannot start a second operation inside the running
    // one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
