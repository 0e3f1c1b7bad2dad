#pragma once
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/ListaRevisioni.h"
#include "production/ordiniinterni/OrdiniInterni.h"
#include <QDateTime>
#include <map>
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QLineEdit;
class QPushButton;
class QWidget;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Ordini Interni": make-to-stock orders of the firm, their rows, the freeze
// of planned rows, cancelling a row's planning and the grouped ticket prints.
// The rules live in OrdiniInterni.h; the window wires widgets to them.
class TFormOrdiniInterni : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormOrdiniInterni(QWidget* owner = nullptr);
    ~TFormOrdiniInterni() override;

    // Windows and services of other subsystems, by name.
    static const QString ServizioPianificazioneProduzione;   // FirmaPianificazione
    using FirmaPianificazione = QWidget*(QWidget* owner, bool ricalcolaSaldo);
    static const QString ServizioEtichettaLottoProduzione;   // void(int IdLotto, bool Anteprima, int Copie)
    using FirmaEtichettaLotto = void(int IdLotto, bool Anteprima, int Copie);

    // The loaded order's header, read by the periodic-planning windows.
    Q_INVOKABLE int IdOrdineInterno() const;
    Q_INVOKABLE QDateTime DataInizioPeriodo() const;
    Q_INVOKABLE QDateTime DataFinePeriodo() const;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void AnnullaModifiche() override;
    void SetStato(TFormGestioneStato Value) override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;
    void actAnnullaExecute() override;
    void salvaDati() override;
    // F5: the article list and the revisions are read again.
    void AggiornaDati() override;

    // Drops on the row grid (tests call it).
    bool rilascioRighe(const PayloadRegistro& payload);
    // A typed article code on a row.
    void articoloDigitato(int riga, const QString& codice);
    // False, after the message, when the row is planned.
    bool verificaModificaRiga(int riga);
    void eliminaRiga();
    // Toolbar buttons and row actions.
    void btnPianificaClick();
    void btnPianificazionePeriodicaClick();
    void btnAssegnaRisorseUmaneClick();
    void btnAvanzamentoProduzioneClick();
    void annullaPianificazione();
    void stampaLotto();
    void stampaStaccatiRiga();
    void btnGiacenzaClick();
    void btnCalcolaClick();
    void stampaRaggruppata(ordiniInterni::SelezioneStaccati selezione);

    DatiOrdineInterno& Dati() { return dati_; }
    RowSet& Staccati() { return staccati_; }
    RowSet& Giacenze() { return giacenze_; }

    static inline const QString NomeSottoScorta = QStringLiteral("gridArticoliSottoScorta");

    TFrameRegistroSpalla* FrameRegistroSpallaOrdini = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoli = nullptr;
    QLineEdit* editIdOrdine;
    QLineEdit* editDescrizione;
    KvaEditData* editDataInizio;
    KvaEditData* editDataFine;
    KvaGriglia* gridRighe;
    TFrameNavBarGriglia* FrameNavBarGrigliaRighe;
    QAction* btnPianifica;
    QAction* btnAvanzamentoProduzione;
    QAction* btnPianificazionePeriodica;
    QAction* btnAssegnaRisorseUmane;
    QDockWidget* dpGiacenze;
    QPushButton* btnGiacenza;
    KvaGriglia* gridGiacenze;
    QDockWidget* dpStampaStaccati;
    QWidget* pnlPulsantiStaccati;
    QPushButton* btnCalcola;
    QPushButton* btnStampaStaccatiRaggruppati;
    QPushButton* btnStampaJVQ;
    QCheckBox* ckFiltraStaccati;
    QCheckBox* ckRaggruppaStaccati;
    QLineEdit* editFiltroStaccati;
    QComboBox* cbRaggruppaStaccati;
    KvaGriglia* tvStaccatiRaggruppati;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaTestata();
    void creaRighe();
    void creaBarraRighe();
    void creaRegistri();
    void creaPulsanti();
    void creaGiacenze();
    void creaStaccati();
    void mostraTestata();
    void mostraRighe();
    void aggiornaAzioniRiga();
    void filtraStaccati();
    void disponiPulsantiStaccati();
    QString stileRiga(int riga) const;
    QString commessaRigaCorrente() const;

    DatiOrdineInterno dati_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> articoli_;
    // The rows' "Rev" pick list.
    ListaRevisioni revisioni_{ConnessionePrincipale(), [this](int r) {
        return r >= 0 && r < dati_.righe.rowCount() ? dati_.righe.at(r, "codice_articolo").asString() : QString();
    }};
    RowSet staccati_;
    RowSet giacenze_;
};
