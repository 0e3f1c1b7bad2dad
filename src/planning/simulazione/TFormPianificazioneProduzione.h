#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"
#include "planning/simulazione/PianificazioneProduzione.h"
#include <functional>

class KvaGriglia;
class QCheckBox;
class QPushButton;
class QTabWidget;
class TFrameIntervalloTemporale;
class TFrameSimulazioneFattibilita;

// "Pianificazione Produzione": the open customer-order lines of a date range
// with their uncovered balance (tab "Ordini da Pianificare"), the internal
// orders still listed (tab "Ordini Interni"), and the feasibility simulation
// (tab "Crea Commesse") into which the lines are dragged. A plain window:
// closing it lets the simulation go and hides it; its owner frees it. The
// rules are in PianificazioneProduzione.h.
class TFormPianificazioneProduzione : public TFormKanvatra {
    Q_OBJECT
public:
    // With `ricalcolaSaldo` the stock balance is recomputed first, behind the
    // wait window; an error there reaches the caller and no window is made.
    explicit TFormPianificazioneProduzione(QWidget* owner = nullptr, bool ricalcolaSaldo = false);
    ~TFormPianificazioneProduzione() override;

    // The wait window "Attendi Completamento Saldo Magazzino..." while the
    // server recomputes the stock balance; closed however that ends.
    static void MostraAttesaSaldo();

    void CaricaColonneAttributi();
    void MostraImpegni();
    void Raggruppa();
    // "Conferma Commesse" of the frame, rebound here: asked first; after a
    // confirmation every confirmed line is marked planned.
    void ConfermaCommesse();
    void StampaStaccati();
    void OrdineInevasoCliccato();
    void OrdineInternoCliccato();
    void ApriArticoloOrdineInterno(int riga);

    const RowSet& OrdiniInevasi() const { return ordini_; }
    const RowSet& OrdiniInterni() const { return interni_; }
    const QList<pianificazioneProduzione::Attributo>& Attributi() const { return attributi_; }

    // Components.
    TFrameIntervalloTemporale* FrameIntervalloTemporale;
    QPushButton* btnMostraImpegni;
    QCheckBox* cbRaggruppa;
    QCheckBox* cbSaldoPositivo;
    QPushButton* btnStampaStaccati;
    QTabWidget* pcOrdini;
    KvaGriglia* gridOrdiniInevasi;
    KvaGriglia* gridOrdiniInterni;
    QTabWidget* pcSimulazione;
    TFrameSimulazioneFattibilita* FrameSimulazione;

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    QWidget* creaSelezione(QWidget* parent);
    void creaOrdini();
    void creaOrdiniInterni();
    void caricaOrdini(bool saldoPositivo);
    void protetto(const std::function<void()>& f);

    QList<pianificazioneProduzione::Attributo> attributi_;
    RowSet ordini_;
    RowSet interni_;
};
