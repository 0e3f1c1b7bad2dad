#pragma once
#include "db/RowSet.h"
#include "production/commesse/FrameLavorazioni.h"
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <memory>

class KvaGriglia;
class ListaLookup;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSplitter;
class TFormGestione;
class TFrameNavBarGriglia;

// The work list of one job order, embedded by the job-order windows: its
// tickets (per ticket) or its typology cards (job-order level) and the work
// recorded against them. Work is added and edited in the recording window,
// which calls AggiornaDopoAvanzamento when it closes. The rules and the
// statements are in lavorazioniCommessa.h.
class TFrameLavorazioni : public QWidget, public FrameLavorazioni {
    Q_OBJECT
    Q_PROPERTY(bool LavorazioniModificate READ LavorazioniModificate WRITE ImpostaLavorazioniModificate)
public:
    explicit TFrameLavorazioni(QWidget* owner = nullptr);
    ~TFrameLavorazioni() override;

    // ---- FrameLavorazioni ----
    void Inizializza() override;
    void CaricaLavorazioni(bool perBolla, const QString& codiceCommessa) override;
    void AggiornaBolle() override;
    void SalvaBolle() override;
    void AggiornaDopoAvanzamento() override;
    QString AreaScelta() const override;
    bool TutteLeAttivita() const override;
    void ImpostaAltezzaPannelloLavorazioni(int altezza) override;
    void NascondiColonneQuantita() override;
    void AbilitaModifiche(int valore) override;
    bool LavorazioniModificate() const override { return modificate_; }
    void ImpostaLavorazioniModificate(bool v);

    // ---- commands ----
    void EliminaLavorazione(int idLavorazione);
    void AggiungiLavorazione();
    void ModificaLavorazione();
    void EliminaLavorazioneSelezionata();
    void ChiudiLavorazione();
    void ApriChiudiBolla();
    void CommutaTipologia(int riga);
    void FiltroAreaCambiato();

    // ---- state ----
    RowSet& Bolle() { return bolle_; }
    RowSet& Lavorazioni() { return lavorazioni_; }
    RowSet& Tipologie() { return tipologie_; }
    RowSet& InfoCommessa() { return info_; }

    // ---- components ----
    QWidget* PanelLavorazioni = nullptr;
    QWidget* pnl1 = nullptr;
    QRadioButton* rbTutteLeAttivita = nullptr;
    QRadioButton* rbSoloAttivitaArea = nullptr;
    QComboBox* lkAree = nullptr;
    QPushButton* btnChiudiFase = nullptr;
    KvaGriglia* gridBolle = nullptr;            // gridBolleDBTableLavorazioni
    KvaGriglia* gridTipologie = nullptr;        // cxGridTipologiaLavorazioneDBCardView1
    KvaGriglia* gridLavorazioni = nullptr;      // tvLavorazioni, resource cards as its detail
    TFrameNavBarGriglia* FrameNavBarGriglia1 = nullptr;

private:
    void creaBolle();
    void creaTipologie();
    void creaLavorazioni();
    void creaBarra();
    void disponiPerModo();
    void caricaLavorazioniFocalizzate();
    void caricaTipologie();
    void bollaCambiata();
    void applicaFiltroBolle();
    void impostaPermessi();
    void aggiornaBottoneBolla();
    void correggiOreBolla();
    int tipologiaCorrente() const;
    bool costoDirettoCorrente() const;
    QString bollaCorrente() const;
    bool commessaChiusa() const;
    bool generaSn() const;
    std::shared_ptr<ListaLookup> risorseDellaClasse(const QString& classe);

    QPointer<TFormGestione> form_;
    bool perBolla_ = true;
    QString codiceCommessa_;
    bool modificate_ = false;
    bool caricamento_ = false;
    RowSet info_, bolle_, lavorazioni_, tipologie_, aree_;
    QMap<QString, std::shared_ptr<ListaLookup>> risorseClasse_;
    QSplitter* divisore_ = nullptr;
};
