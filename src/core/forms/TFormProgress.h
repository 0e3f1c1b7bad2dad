#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

// The shared "Attendi" window that long operations show while they work: one
// line of text and a bar from 0 to 100. One instance, FormProgress, created at
// start-up. Main thread only; a caller that fails must hide it itself.
class TFormProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFormProgress(QWidget* owner = nullptr);
    ~TFormProgress() override;

    // Text, bar at 0, shown (not modal).
    void Mostra(const QString& testo);
    // Text, bar at `posizione` (0 to 100), shown.
    void Avanza(const QString& testo, int posizione);
    void Nascondi();

    QString Testo() const;
    int Posizione() const;

private:
    void ridisegna();

    QLabel* lblProgress_;
    QProgressBar* progressBar_;
};

// The one instance (nullptr until start-up creates it).
extern TFormProgress* FormProgress;
