#pragma once
#include "db/RowSet.h"
#include "planning/simulazione.h"
#include "planning/simulazione/SimulazioneFattibilita.h"
#include <QWidget>
#include <functional>

class KvaEditData;
class KvaGriglia;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
struct PayloadRegistro;

// The feasibility simulation, embedded in the production planning window:
// order lines dropped on the list of selected lines give the header (article,
// revision, quantity, date); "Simula Creazione Commesse" builds the simulated
// job orders with their provisional tickets and the log; "Salva" writes the
// edits of the simulated job orders and tickets; "Conferma Commesse" turns
// them into real job orders. The rules are in simulazione.h and
// SimulazioneFattibilita.h; the shared provisional data are held through the
// engine's lock, let go by EliminaCommesseSimulate when the host closes.
class TFrameSimulazioneFattibilita : public QWidget {
    Q_OBJECT
public:
    // The weekly occupation chart, created owned by `owner`, loaded on the ISO
    // week and year given and shown, not modal.
    static const QString ServizioCaricaSettimana;   // FirmaCaricaSettimana
    using FirmaCaricaSettimana = void(QWidget* owner, int settimana, int anno);

    explicit TFrameSimulazioneFattibilita(QWidget* parent = nullptr);
    ~TFrameSimulazioneFattibilita() override;

    // Drop of order rows on the selected lines (the registry payload of a grid).
    bool RilasciaRighe(const PayloadRegistro& payload);
    void AggiornaTestata();
    void Pulisci();
    // "Simula Creazione Commesse": the date check, then the simulation.
    void SimulaCreazioneCommesse();
    // The confirmation entry: pending edits written, then the confirmation in
    // one unit of work; false (message shown) when it failed.
    bool ConfermaCommesse();
    void Salva();
    // Deletes the simulated data this frame holds and lets the simulation go;
    // nothing when it never held it.
    void EliminaCommesseSimulate();
    void CaricaCommesse();
    void MostraOccupazione();
    void Schedulazione();
    void ApriArticolo(int riga);

    simulazione::Simulazione& motore() { return sim_; }
    QList<simulazione::RigaSelezionata> RigheSelezionate() const;
    const RowSet& Commesse() const { return commesse_; }
    const RowSet& Log() const { return log_; }

    // Components.
    QLineEdit* editCodiceArticolo;
    QLineEdit* editRevisioneArticolo;
    QLineEdit* editQuantita;
    KvaEditData* editData;
    QLineEdit* editEsito;
    QCheckBox* cbAgganciaCommessa;
    QCheckBox* cbModificaDistinta;
    QCheckBox* cbFermaSeDisponibile;
    QCheckBox* cbArrotonda;
    QLabel* lblFuoriStandard;
    QPushButton* btnSimula;
    QPushButton* btnConfermaCommesse;
    QPushButton* btnPulisci;
    QPushButton* btnSalva;
    QPushButton* btnMostraOccupazione;
    QPushButton* btnSchedulazione;
    KvaGriglia* gridOrdiniSelezionati;
    KvaGriglia* gridLog;
    QTabWidget* pcCommesse;
    KvaGriglia* gridCommesse;
    KvaGriglia* gridBolle;

private:
    void creaTestata();
    void creaGriglie();
    void aggiungiLog(const QString& testo, int colore);
    QString scegliCommessaDaAgganciare(const QString& articolo, int revisione);
    void apriDistintaCommessa(const QString& codice);
    void impostaOpzioni();
    void commessaModificata(int riga);
    std::vector<RowSet*> bolleDiTutte();
    void protetto(const std::function<void()>& f);

    simulazione::Simulazione sim_;
    RowSet righe_;
    RowSet log_;
    RowSet commesse_;
    std::vector<simulazioneFattibilita::ValoriCommessa> prima_;
    bool inModifica_ = false;
    bool svuotaLog_ = false;
};
