#pragma once
#include "core/TFormKanvatra.h"
#include "core/report/KvaReport.h"
#include "maintenance/commesse/StampeCommessaManutenzione.h"
#include "maintenance/pianificazione/PianificazioneManutenzioni.h"
#include "db/RowSet.h"

class KvaGriglia;
class QAction;
class QComboBox;
class QDateEdit;
class QDateTime;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TcxKvaCustomListView;

// "Pianificazione Manutenzione": the planner ticks maintenances of the chosen
// machines, generates their job orders for a period, edits, deletes, launches
// them in bulk and looks at the spare parts' availability. The rules are in
// PianificazioneManutenzioni.h; the window only shows and asks.
class TFormPianificazioneManutenzioni : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormPianificazioneManutenzioni(QWidget* owner = nullptr);

    void AggiornaRisorse();
    void AggiornaManutenzioni();
    void CaricaCommessePianificate();
    void SelezionaTutteManutenzioni(bool selezionate);
    // "Pianifica Commesse Manutenzione".
    void PianificaCommesse();
    // "Lancio Commessa".
    void LanciaCommesse();
    // The job-order list's delete row.
    void EliminaCommesse();
    // The job-order list's add row and "Nuova Commessa Manutenzione": the manual
    // dialog for the focused maintenance; the list is reloaded however it closes.
    void InserisciCommessa();
    void Salva();
    void ApriCommessa();
    // "&Visualizza Dati" for the component chosen in the list.
    void VisualizzaDati();
    // "Stam&pa" > "Commesse Pianificate".
    void StampaCommessePianificate();
    // "Bolla lavoro", "Piking Card", "Piking Card e Bolla Lavoro" of the
    // focused launched job order: the tickets page, the picking page, both.
    void StampaBolleEPicking(bool picking, bool bolle);
    // "Ricambi per Fornitore" (the period's short spare parts) and "Ricambi per
    // Commessa" (those the focused job order moves).
    void StampaRicambiFornitore();
    void StampaRicambiCommessa();

    // The generation of the ticked maintenances behind the progress window
    // (hidden at the end, also after an error); returns the failures' messages.
    // `adesso` is the database's now, read once for the action.
    QStringList ElaboraManutenzioniSelezionate(const QDateTime& adesso);

    RowSet& Manutenzioni() { return manutenzioni_; }
    RowSet& Commesse() { return commesse_; }
    RowSet& Disponibilita() { return disponibilita_; }

    QDateEdit* editInizioPeriodo;
    QDateEdit* editFinePeriodo;
    QComboBox* editArea;
    QLineEdit* edFiltro;
    TcxKvaCustomListView* lvRisTecnologiche;
    KvaGriglia* gridArticoliManutenzione;
    KvaGriglia* gridCommesse;
    KvaGriglia* gridDisponibilita;
    QListWidget* lbComponenti;
    QLineEdit* edCodiceCommessa;
    QRadioButton* rbCommessa;
    QRadioButton* rbPeriodo;
    QPushButton* btnGrafico;
    QAction* btnCreaCommesse;
    QAction* btnLancioCommessa;
    QAction* btnApriCommessa;
    QAction* btnSalva;
    QAction* btnCommessePianificate;
    QAction* btnRicambiFornitore;
    QAction* btnRicambiCommessa;
    QAction* btnBolla;
    QAction* btnPicking;
    QAction* btnPickingBolla;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    QWidget* creaPannelloManutenzioni(QWidget* parent);
    QWidget* creaPannelloCommesse(QWidget* parent);
    QWidget* creaPannelloDisponibilita(QWidget* parent);
    void commessaCorrenteCambiata();
    QList<int> distinteSelezionate() const;
    // The marked job orders as the list read them (code and row version).
    QList<pianificazioneManutenzioni::CommessaLetta> commesseMarcate() const;
    pianificazioneManutenzioni::CommessaLetta commessaLetta(int riga) const;
    bool commessaLanciata(int riga) const;
    void verificaResponsabile(int riga);

    RowSet manutenzioni_;
    RowSet commesse_;
    RowSet disponibilita_;
    RowSet aree_;
    KvaReport report_;
    stampeCommessaManutenzione::Dataset stampa_;
    RowSet ricambi_;
    RowSet risorseCommessa_;
    bool mostrata_ = false;
};
