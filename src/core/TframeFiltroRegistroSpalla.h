#pragma once
#include <QFrame>
#include <QStringList>

class QComboBox;
class QLabel;
class QToolButton;

// One filter row of a registry with stacked filter rows
// (TFrameRegistroSpallaConFiltro): the button that opens the registry's
// search menu, the caption of the row's entry, the text box with the row's
// own history, "+" and "-". The row only tells what the user did; the
// registry decides what follows.
class TframeFiltroRegistroSpalla : public QFrame {
    Q_OBJECT
public:
    explicit TframeFiltroRegistroSpalla(QWidget* parent = nullptr, const QString& nome = {});

    // The row's search entry: its index in the registry's menu and caption.
    void impostaFiltro(int indice, const QString& didascalia);
    int indiceFiltro() const { return indiceFiltro_; }
    QString testo() const;
    // The texts searched in this row, each once, in the order first used.
    const QStringList& Storico() const { return mdFiltroEseguito_; }

    QToolButton* btnMenu;
    QLabel* labelFiltro;
    QComboBox* edFiltro;
    QToolButton* btnAggiungi;
    QToolButton* btnRimuovi;

signals:
    void menuRichiesto();
    // The text changed (typed, or taken from the history).
    void testoModificato();
    // Enter, or leaving the box after a change: the search is wanted now.
    void testoConvalidato();
    void aggiungiRichiesto();
    void rimuoviRichiesto();

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void ricorda();
    void convalida();

    QStringList mdFiltroEseguito_;
    int indiceFiltro_ = 0;
    bool modificato_ = false;
};
