#pragma once
#include <QObject>
#include <QString>
#include <functional>

class KvaReport;
class QAction;
class QMenu;
class QToolBar;
class RowSet;
class TFormKanvatra;

// The toolbar menu "Stampa" of the job-order window: data sheet, work
// tickets, bill of materials, lot, package and production labels. The
// window hands over what the prints read of it; datasets and rules are
// StampeCommessa.h. Entries whose service is not registered stay hidden.
class MenuStampaCommessa : public QObject {
    Q_OBJECT
public:
    struct Contesto {
        std::function<const RowSet*()> commessa;    // the window's record ("frxdbCommessa")
        std::function<QString()> area;              // the work frame's area, empty for all
        std::function<void()> stampaDistinta;       // the BOM frame's print
        std::function<int()> idLotto;               // the job lot, 0 for none
        std::function<int()> idPpp;                 // the planning link of the focused order row, 0 for none
        std::function<void(const std::function<void()>&)> esegui;   // the window's error handler
    };
    MenuStampaCommessa(TFormKanvatra* form, QToolBar* barra, Contesto contesto);

    // "Staccati" is enabled exactly when the loaded job order has work tickets.
    void AggiornaStato(bool haBolle);

    void StampaStaccati();
    void StampaDatiCommessa();
    void StampaEtichettaLotto();
    void StampaLegamiPianificazione();
    void StampaEtichetteConfezione();
    void StampaEtichetteProduzione();

    QMenu* menuStampa;
    QAction* actDatiCommessa;
    QAction* actStaccati;
    QAction* actDistintaBase;
    QAction* actEtichettaLotto;
    QAction* actLegamiPianificazione;
    QAction* actEtichetteConfezione;
    QAction* actEtichetteProduzione;

private:
    QAction* voce(const char* nome, const QString& testo, void (MenuStampaCommessa::*f)());
    QString codiceCommessa() const;

    TFormKanvatra* form_;
    Contesto contesto_;
};
