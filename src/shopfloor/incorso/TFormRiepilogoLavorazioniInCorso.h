#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "shopfloor/incorso/riepilogoLavorazioni.h"

class KvaGriglia;
class KvaSchede;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class TFrameDatiProcessoRisorsa;
class TformAvvioLavorazioniInCorso;
class TFormLavorazioniOperatori;

// "Riepilogo Lavorazioni In Corso": the live view of work in progress of an
// area, by machine or (ImpostaVistaOperatori) by operator. From it a work is
// closed and recorded, work is started or changed, an operator's day is
// opened, and the focused machine's event log, cards, process data and
// commands are shown. The rules are in riepilogoLavorazioni.h.
class TFormRiepilogoLavorazioniInCorso : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormRiepilogoLavorazioniInCorso(QWidget* owner = nullptr);

    void ImpostaVistaOperatori();
    void AggiornaLavorazioni();
    void ApriConParametri(const ParametriGestione& Parametri) override;
    bool actStampaExecute() override;

    // ---- commands ----
    void ChiudiLavorazione();
    TformAvvioLavorazioniInCorso* NuovaLavorazione();
    TformAvvioLavorazioniInCorso* CambiaAttivita();
    TFormLavorazioniOperatori* LavorazioniOperatore();
    // "Invia Comando" on a row of the focused machine's commands.
    void InviaComando(int riga);
    // One tick of the automatic refresh (the timer's handler).
    void TimerTick();
    // Chooses an area of the list by code; false when the list has none.
    bool ImpostaArea(const QString& codiceArea);

    // ---- state ----
    bool VistaOperatori() const { return vistaOperatori_; }
    QString AreaScelta() const;
    RowSet& Lavorazioni() { return lavorazioni_; }
    RowSet& LavorazioniAttive() { return attive_; }
    RowSet& Dettagli() { return dettagli_; }
    RowSet& Risorse() { return risorse_; }
    RowSet& Comandi() { return comandi_; }
    const riepilogoLavorazioni::StiliStati& Stili() const { return stili_; }
    // The state of a row of the main list, as it is drawn.
    riepilogoLavorazioni::Stato StatoRiga(int riga) const;
    riepilogoLavorazioni::Stato StatoScheda(int riga) const;
    // A machine card's colours: its state's background, its own text colour.
    riepilogoLavorazioni::StileStato StileScheda(int riga) const;
    int ContaTick() const { return tick_; }
    // The pieces chart, as printed.
    QImage ImmagineGrafico(const QSize& dimensione = QSize(900, 500));

    QAction* actAggiorna;
    QAction* actChiudiLavorazione;
    QAction* actNuovaLavorazione;
    QAction* actCambiaAttivita;
    QAction* actLavorazioniOperatore;
    QComboBox* editCodiceArea;       // "Reparto"
    QLabel* lblNomeArea;
    QCheckBox* ckDettagliLavorazione;
    QCheckBox* ckRisorseReparto;
    QCheckBox* ckTutteLeLavorazioni;
    QCheckBox* ckAggAutomatico;
    QCheckBox* ckSoloAperte;
    QProgressBar* ProgressBar1;
    KvaGriglia* gridLavorazioni;     // per machine
    KvaGriglia* gridOperatori;       // per operator
    QList<QLabel*> legenda;          // states 1 to 4
    QTabWidget* tabPannelli;
    QChartView* vistaGrafico;
    QChart* graficoPezzi;
    QWidget* tabLavorazioni;
    QWidget* tabDettagli;
    KvaGriglia* gridDettagli;
    KvaSchede* gridRisorse;           // the machine cards
    TFrameDatiProcessoRisorsa* FrameDravic;
    QWidget* tabDravic;
    QWidget* tabComandi;
    QComboBox* cbVisteComandi;       // "Viste disponibili"
    KvaGriglia* gridComandi;
    QPushButton* btnInviaComando;
    QTimer* TimerAggiornamento;

private:
    void creaBarra();
    void creaGriglie(QWidget* area);
    void creaPannelli();
    void applicaLegenda();
    KvaGriglia* grigliaPrincipale() const;
    int rigaPrincipale() const;
    QVariant valorePrincipale(const QString& campo) const;
    bool haColonna(const QString& campo) const;
    void apriPrincipale(const FrammentoSql& terminata);
    void apriAttive(const FrammentoSql& terminata);
    void ricostruisciGrafico();
    void mostraDettagli();
    void rigaPrincipaleCambiata();
    void areaScelta();
    void tutteLeLavorazioni();
    void automaticoCambiato();
    bool occupato() const;
    bool richiedeArea();
    void impostaColonneOperatori(const QString& configurazione);
    void mostraComandi();
    void aggiornaAzioniOperatore();

    Connection& db_;
    bool vistaOperatori_ = false;
    bool ricaricando_ = false;
    int tick_ = 0;
    riepilogoLavorazioni::VistaOperatori queryOperatori_;
    riepilogoLavorazioni::StiliStati stili_;
    RowSet aree_;
    RowSet lavorazioni_;
    RowSet vuota_;   // the per-machine grid's, once the per-operator view shows
    RowSet attive_;
    RowSet dettagli_;
    RowSet risorse_;
    RowSet comandi_;
    KvaReport report_;
    QByteArray immagineStampa_;
};
