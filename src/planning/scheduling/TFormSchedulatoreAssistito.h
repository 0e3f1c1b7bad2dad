#pragma once
#include "core/TFormKanvatra.h"
#include "core/grid/MimeRegistro.h"
#include "db/RowSet.h"
#include "planning/scheduling/DelegatoSettimanaRisorse.h"
#include "planning/scheduling/FiltroSettimanaRisorse.h"
#include <QDate>

class KvaGriglia;
class ModelloOperatoriSettimana;
class ModelloSettimanaRisorse;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class TGanttCommessa;
class VistaSettimanaRisorse;

// "Schedulatore Assistito": the planner's weekly capacity board (one row per
// machine of a class, a column per day), the open work tickets and the
// operators beside it. Dropping a ticket on a machine day allocates machine
// time ("Occupa Risorsa"), dropping an operator assigns operator hours in
// the shift band under the pointer. Every change is written at once by the
// dialogs or the menus; the window keeps no unsaved state and closing only
// hides it.
class TFormSchedulatoreAssistito : public TFormKanvatra {
    Q_OBJECT
public:
    static inline const QString RegistroBolle = QStringLiteral("BolleSchedulatore");

    explicit TFormSchedulatoreAssistito(QWidget* owner = nullptr);
    ~TFormSchedulatoreAssistito() override;

    void ImpostaSettimana(const QDate& data);
    void CaricaRisorse();
    void FiltraBolleRisorse();
    void CaricaBolle();
    void CaricaOperatori();
    void MostraDettaglio(const QString& risorsa, const QDate& giorno);
    void RimuoviAllocazioniOperatore(int idOperatore, const QString& periodo, int tipoMessaggio, const QDate& dal,
                                     const QDate& al);

    // Drag over the board: the target (cell, kind, band) and the caption trace.
    void AggiornaBersaglio(const PayloadRegistro& payload, int riga, int colonna, const QPoint& pos, const QRect& cella);
    // A drop at board cell (riga, colonna), the pointer at height y.
    void Rilascia(const PayloadRegistro& payload, int riga, int colonna, int y, const QRect& cella);
    bool RilasciaBolla(const QString& bolla, int riga, int colonna);
    bool RilasciaOperatore(int idOperatore, int riga, int colonna, int banda);
    void OperatoreDoppioClick(int riga, int colonna);

    // Menus.
    void RimuoviAllocazione();
    void ModificaDisponibilita();
    void RimuoviAllocazioneBolla();
    void FiltraQuestaCommessa();
    void RimuoviFiltroCommessa();
    void ApriCommessaSelezionata();
    void SelezionaClasseRisorsaCollegata();
    void AggiornaGanttPianificato();

    const FiltroSettimanaRisorse& Filtro() const { return filtro_; }
    ModelloSettimanaRisorse* ModelloRisorse() const { return modelloRisorse_; }
    ModelloOperatoriSettimana* ModelloOperatori() const { return modelloOperatori_; }
    DelegatoSettimanaRisorse* Delegato() const { return delegato_; }
    const RowSet& Bolle() const { return bolle_; }
    const RowSet& Dettaglio() const { return dettaglio_; }
    // Ticket rows the machine and job-order filters let through.
    QList<int> BolleVisibili() const;
    TGanttCommessa* Gantt() const { return gantt_; }

    QCheckBox* ckMostraTutteClassi = nullptr;
    QComboBox* cbClasse = nullptr;
    QPushButton* btnAggiorna = nullptr;
    QPushButton* btnIndietro = nullptr;
    QPushButton* btnAvanti = nullptr;
    QLabel* lblSettimana = nullptr;
    QLabel* lblPeriodo = nullptr;
    QLabel* lblDettaglio = nullptr;
    VistaSettimanaRisorse* tvRisorse = nullptr;
    KvaGriglia* gridDettaglio = nullptr;
    QPushButton* btnBolle = nullptr;
    QCheckBox* ckFiltraRisorseClasse = nullptr;
    QPushButton* btnOperatori = nullptr;
    QPushButton* btnRimuoviFiltroCommessa = nullptr;
    QStackedWidget* pagineDestra = nullptr;
    KvaGriglia* gridBolle = nullptr;
    QTableView* tvOperatori = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void costruisciSinistra(QWidget* pannello);
    void costruisciDestra(QWidget* pannello);
    void costruisciMenu();
    void classeCambiata();
    void tutteLeClassiCambiata(bool tutte);
    void cellaCorrenteCambiata(const QModelIndex& corrente, const QModelIndex& precedente);
    void aggiornaTutto();
    void mostraBolle();
    void mostraOperatori();
    void ricaricaBolleMantenendo(const QString& bolla);
    QString bollaCorrente() const;

    FiltroSettimanaRisorse filtro_;
    ModelloSettimanaRisorse* modelloRisorse_ = nullptr;
    ModelloOperatoriSettimana* modelloOperatori_ = nullptr;
    DelegatoSettimanaRisorse* delegato_ = nullptr;
    TGanttCommessa* gantt_ = nullptr;
    RowSet classi_;
    RowSet bolle_;
    RowSet dettaglio_;
    QString filtroCommessa_;
    QString didascalia_;
    bool inCaricamento_ = false;
};
