#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "planning/simulazioneProduzione/simulazioneProduzione.h"

class KvaGriglia;
class QCheckBox;
struct PayloadRegistro;

// "Simulazione Produzione": articles dragged from the registry with a
// revision and a quantity; "Calcola" lists the components their bills of
// materials need with the stock of each. Writes only its session's TEMP
// table, created when first shown and dropped on closing.
class TFormSimulazioneProduzione : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormSimulazioneProduzione(QWidget* owner = nullptr);
    ~TFormSimulazioneProduzione() override;

    bool RilascioArticoli(const PayloadRegistro& payload);
    void Calcola();
    void SvuotaRisultati();
    void CaricaFabbisogni();
    void MostraRisultati();
    void ApplicaFiltro();

    bool actNuovoExecute() override;
    bool actStampaExecute() override;
    // The window has no record of its own: the registry's focus loads nothing.
    void ApriPerModifica(const ParametriGestione&) override {}

    RowSet& Articoli() { return articoli_; }
    RowSet& Risultati() { return risultati_; }

    TFrameRegistroSpalla* registroArticoli = nullptr;
    KvaGriglia* gridArticoli = nullptr;
    KvaGriglia* gridRisultati = nullptr;
    QCheckBox* ckSufficiente = nullptr;
    QCheckBox* ckInsufficiente = nullptr;
    QAction* actCalcola = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    RowSet articoli_, tutti_, risultati_;
    simulazioneProduzione::Filtro filtro_ = simulazioneProduzione::Filtro::Nessuno;
    KvaReport report_;
    bool tabellaCreata_ = false;
};
