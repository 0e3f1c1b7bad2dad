#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "planning/approvvigionamenti/PianificazioneApprovvigionamenti.h"
#include <QPointer>

class KvaGriglia;
class QDockWidget;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TFrameIntervalloTemporale;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
class TThExecWait;
struct PayloadRegistro;

// "Impegni/Approvvigionamenti Produzione": every demand netted against every
// supply, the articles that fall short, the rows of the focused one, and a
// shortage turned into a pre-filled job order or subcontracting order in the
// windows that own them. Showing it first recalculates the stock balances
// behind the wait window (TThExecWaitPA), then nets all dates. It keeps no
// record of its own: only "Stampa" and "Esci" of the base bar. Rules without
// widgets are in PianificazioneApprovvigionamenti.h.
class TFormPianificazioneApprovvigionamenti : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormPianificazioneApprovvigionamenti(QWidget* owner = nullptr);
    ~TFormPianificazioneApprovvigionamenti() override;

    // ---- operations of the background recalculation ----
    // On the worker: the server's recalculation; its error (not a cancel) is
    // kept and shown by externOperation.
    Q_INVOKABLE void calcolaSaldoMagazzinoLocal();
    // On the main thread: open job orders, netting by dates, article list, mode "Data".
    Q_INVOKABLE void externOperation();
    // Starts the recalculation (the first showing does it).
    TThExecWait* AvviaRicalcolo();

    // ---- operations (buttons, drops; tests call them) ----
    void CalcolaPerData();
    void CalcolaPerCommesse();
    void CaricaCommesseAperte();
    void CaricaArticoli();
    void CaricaDettaglio();
    void btnCalcolaClick();
    void btnCommessaClick();        // "Crea Commessa"
    void btnCreaOrdineCLClick();    // "Crea Ordine di C\L"
    void ApriRiferimento(int rigaDettaglio);
    bool rilascioCommessa(const PayloadRegistro& payload);
    void SelezionaTutto(bool selezionato);
    void ImpostaModalitaCommesse(bool commesse);
    void ImpostaSelezioneCommesse(bool seleziona);
    void ImpostaVisualizzazione(pianificazioneApprovvigionamenti::Visualizzazione v);
    void ImpostaCopertura(pianificazioneApprovvigionamenti::Copertura c);
    bool actStampaExecute() override;

    bool ModalitaCommesse() const { return modalitaCommesse_; }
    int Caricamenti() const { return caricamenti_; }
    RowSet& Commesse() { return commesse_; }
    RowSet& Articoli() { return articoli_; }
    RowSet& Dettaglio() { return dettaglio_; }
    QStringList CommesseScelte() const;

    // ---- components ----
    QDockWidget* dockFiltri;             // "dpFiltri"
    QPushButton* btnCalcola;
    QGroupBox* rgFiltraPer;
    QRadioButton* rbData;
    QRadioButton* rbCommesse;
    TFrameIntervalloTemporale* frameIntervallo;
    QGroupBox* gbFiltroCommessa;
    QRadioButton* rbTutte;
    QRadioButton* rbSeleziona;
    KvaGriglia* gridCommesse;
    QRadioButton* rbOrdiniCliente;
    QRadioButton* rbSemilavorati;
    QRadioButton* rbMateriePrime;
    QRadioButton* rbScoperti;
    QRadioButton* rbTutti;
    KvaGriglia* gridArticoli;
    TFrameNavBarGriglia* navBarArticoli;
    QDockWidget* dockDettaglio;          // "dpDettaglio"
    KvaGriglia* gridDettaglio;
    TFrameNavBarGriglia* navBarDettaglio;
    QPushButton* btnCommessa;
    QPushButton* btnCreaOrdineCL;
    QDockWidget* dockRegistroCommesse;   // "dpRegistroCommesse"
    TFrameRegistroSpalla* frameRegistroCommesse;
    QAction* btnPianificaProduzione;
    QAction* btnMostraGantt;
    QAction* btnSchedulatore;
    QAction* btnCalendarioRisorse;
    QAction* btnAssegnaLavorazioni;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaAzioni();
    QWidget* creaFiltri();
    QWidget* creaArticoli();
    void creaDettaglio();
    void creaRegistro();
    void aggiornaPulsantiDettaglio();
    void apriFinestraBarra(const QString& classe);
    int rigaArticolo() const;

    Connection& db_;
    RowSet commesse_;
    RowSet articoli_;
    RowSet dettaglio_;
    QDate oggiDettaglio_;   // the database's today, read with the detail
    RowSet mancantiOrd_, mancantiPr_, mancantiCm_;
    KvaReport report_;
    pianificazioneApprovvigionamenti::Visualizzazione visualizzazione_ =
        pianificazioneApprovvigionamenti::Visualizzazione::OrdiniCliente;
    pianificazioneApprovvigionamenti::Copertura copertura_ = pianificazioneApprovvigionamenti::Copertura::Scoperti;
    bool modalitaCommesse_ = false;
    bool ricalcoloAvviato_ = false;
    int caricamenti_ = 0;
    QString erroreRicalcolo_;
};
