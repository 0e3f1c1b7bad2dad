#pragma once
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "shopfloor/PrelievoMaterialiProduzione.h"
#include "shopfloor/prelievi/PrelievoMateriali.h"
#include <QWidget>

class KvaGriglia;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TFormGestione;

// The production picking panel of the manual recording window: the job
// order's picks, the list of components from its bill of materials for the
// chosen phases, the lines read by barcode or imported from an automatic
// store, the execution and the return (TFormRiversamentoPrelievi), and on a
// second page the job order's kits. Rules: PrelievoMateriali.h.
class TFramePrelievoMaterialiProduzione : public QWidget, public PrelievoMaterialiProduzione {
    Q_OBJECT
public:
    explicit TFramePrelievoMaterialiProduzione(QWidget* parent = nullptr);
    ~TFramePrelievoMaterialiProduzione() override;

    void CaricaPrelieviCommessa(const QString& codiceCommessa, const Decimal& quantitaTotale) override;
    void MostraComandiPrelievo() override;

    void actNuovoPrelievoExecute();
    void btnPrelievoEliminaClick();
    void btnPrelievoEseguiClick();
    void btnPrelievoRiversaClick();
    void btnGeneraListaClick();
    void btnLetturaLottiClick();
    void btnStampaElencoClick();
    void edCodiceInvio();
    void btnInserisciClick();
    void btnEliminaArticoloClick();
    void btnStamLottoParelievoClick();
    void proponiQuantita();
    void eseguiMagazzinoAutomatico(const QString& nomeMagazzino, bool importa);
    void cxButton1Click();

    const RowSet& Prelievi() const { return prelievi_; }
    const RowSet& ListaArticoli() const { return lista_; }
    const RowSet& Allestimenti() const { return allestimenti_; }
    const RowSet& DettaglioAllestimento() const { return dettaglioAllestimento_; }
    int IdPrelievo() const;

    KvaGriglia* gridPrelievi;
    KvaGriglia* gridListaArticoli;
    KvaGriglia* gridAlternativi;
    KvaGriglia* gridAllestimenti;
    KvaGriglia* gridDettaglioAllestimento;
    QPushButton* btnNuovoPrelievo;
    QPushButton* btnEliminaPrelievo;
    QPushButton* btnConfermaPrelievo;
    QPushButton* btnRiversaPrelievo;
    QComboBox* lkAreaDestinazione;      // "Area di destinazione Prelievo"
    QComboBox* lkMagazzinoDestinazione;
    QLineEdit* edQtaProduzione;         // "Qta di Produzione"
    QPushButton* btnGeneraLista;
    QPushButton* btnLetturaLotti;       // "Lettura Dati"
    QPushButton* btnStampaElenco;
    QWidget* pnlCodice;
    QLineEdit* edCodice;
    QComboBox* lkMagazzino;             // "Mag"
    QLineEdit* edQtaPrelevata;          // "Qta Prelevata"
    QPushButton* btnInserisci;
    QPushButton* btnEliminaArticolo;
    QPushButton* btnStamLottoParelievo; // "Stampa LT"
    QRadioButton* rbGiacente;
    QRadioButton* rbRichiesta;
    QCheckBox* ckRistampaLotto;
    QCheckBox* ckPreview;
    QToolButton* btnEsportaListaMA;
    QToolButton* btnImportaListaMA;
    QComboBox* lkFasiCommessa;          // the phase number
    QLabel* lblDescrizioneFase;         // the chosen phase's description, beside it
    QPushButton* cxButton1;             // "Genera Allestimento per Fase"

private:
    // The focused pick's row version as read with the list (null for none).
    QVariant versionePrelievo() const;
    void creaPaginaPrelievo(QTabWidget* schede);
    void creaPaginaAllestimenti(QTabWidget* schede);
    void mostraPrelievo();
    void mostraAllestimento();
    void aggiornaComandi();
    void ricaricaPrelievi(int idDaMostrare);
    void ricaricaLista();
    void costruisciMenuMagazzini();
    void stampaEtichetta(int idLotto, const Decimal& quantita);
    bool eseguito() const;
    bool riversato() const;
    void protetto(const std::function<void()>& f);

    QString commessa_;
    Decimal quantita_;
    prelievoMateriali::Lettura lettura_;
    TFormGestione* owner_ = nullptr;
    RowSet prelievi_;
    RowSet lista_;
    RowSet alternativi_;
    RowSet stato_;
    RowSet allestimenti_;
    RowSet dettaglioAllestimento_;
    KvaReport report_;
};
