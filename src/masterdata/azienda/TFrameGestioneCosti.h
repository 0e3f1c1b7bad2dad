#pragma once
#include "masterdata/azienda/GestioneCosti.h"
#include <QWidget>
#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The page "Gestione Costi" of the own company window: four buttons that
// start the bulk costing runs, each with its progress bar, "STOP", the job
// order being costed, a line of information, the period of the job orders
// and the list of errors, which grows across runs while the window is open.
//
// A run stays on the main thread and lets the window handle its events
// between items, so "STOP" can be pressed; meanwhile the four buttons are
// disabled: a second run on the one connection would end up inside the
// first one's unit of work.
class TFrameGestioneCosti : public QWidget {
    Q_OBJECT
public:
    explicit TFrameGestioneCosti(QWidget* parent = nullptr);

    // What the buttons do (tests call them). An error of the run is shown
    // by the application's handler.
    void valorizzaDistinteBase();
    void valorizzaPrevisionale();
    void valorizzaCommesse();
    void valorizzaConsuntivo();
    void stop() { fermato_ = true; }

    bool inCorso() const { return inCorso_; }
    gestioneCosti::Periodo periodo() const;
    // The clock the job-order run estimates with (tests fix it).
    void impostaOrologio(std::function<QDateTime()> adesso) { adesso_ = std::move(adesso); }

    // Components (objectName as the member).
    QPushButton* btnValorizzaDistinteBase;
    QPushButton* btnValorizzaPrevisionale;
    QPushButton* btnValorizzaCommesse;
    QPushButton* btnValorizzaConsuntivo;
    QProgressBar* pbDistinteBase;
    QProgressBar* pbPrevisionale;
    QProgressBar* pbCommesse;
    QProgressBar* pbConsuntivo;
    QPushButton* btnStop;
    QLineEdit* editCommessa;
    QLabel* lblInformazioni;
    QRadioButton* rbCommesseAnno;
    QRadioButton* rbCommesseDal;
    QDateEdit* editDal;
    QDateEdit* editAl;
    QPlainTextEdit* memoErrori;

private:
    QWidget* creaPulsanti();
    QWidget* creaPeriodo();
    // Runs `corsa` with the buttons disabled, the hourglass, "STOP" shown
    // when it can be stopped, and everything put back however it ends.
    void esegui(bool fermabile, const std::function<void()>& corsa);
    gestioneCosti::Avanzamento avanzamento(QProgressBar* barra);

    bool fermato_ = false;
    bool inCorso_ = false;
    std::function<QDateTime()> adesso_;
};
