#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"
#include "planning/ordini/pianificazioneOrdini.h"
#include "planning/simulazione.h"

class KvaGriglia;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Pianificazione Ordini Dettaglio": the open lines of one article revision in
// a month or ISO week, the article's production situation, and the planning
// of the focused line into job orders with one button, through the shared
// simulation engine and under its lock (released when the window closes).
class TFormPianificazioneOrdiniDettaglio : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormPianificazioneOrdiniDettaglio(QWidget* owner = nullptr);
    ~TFormPianificazioneOrdiniDettaglio() override;

    // Loads the window (period number = posizione - 2; tipo 1 months, else
    // weeks) and shows it modally; `quantita` is not used.
    void ApriPianificazione(const QString& etichetta, int posizione, int tipo, int anno, const Decimal& quantita,
                            int revisione, const QString& articolo);
    void ImpostaTestata(const QString& articolo, const QString& descrizione, const QDate& data,
                        const Decimal& quantita, int anno, int revisione, const QString& etichetta);

    void PianificaCommessa();          // "Pianifica Commessa"
    void SalvaModifiche();             // "Salva Modifiche"
    void ControllaGiacenzaMateriali(); // "Controlla Giacenza Materiali"
    void TempoStimatoConclusione();    // the button of "Tempo Stimato Conclusione"
    void ApriCommessa();               // "Apri Commessa"

    RowSet& OrdiniSelezionati() { return ordini_; }
    RowSet& Materiali() { return materiali_; }
    simulazione::Simulazione& Simulazione() { return simulazione_; }

    QLineEdit* editCodiceArticolo = nullptr;
    QLineEdit* editDescrizioneArticolo = nullptr;
    QLineEdit* editRevisioneArticolo = nullptr;
    QLineEdit* editPeriodo = nullptr;
    QLineEdit* editAnno = nullptr;
    QDateEdit* editDataPianificazione = nullptr;
    QSpinBox* editQtaDaPianificare = nullptr;
    QLineEdit* editTempoStimato = nullptr;
    QPushButton* btnTempoStimato = nullptr;
    QPushButton* btnEsci = nullptr;
    QPushButton* btnSalvaModifiche = nullptr;
    QPushButton* btnPianificaCommessa = nullptr;
    QPushButton* btnApriCommessa = nullptr;
    QPushButton* btnControllaGiacenza = nullptr;
    KvaGriglia* gridOrdiniSelezionati = nullptr;
    KvaGriglia* gridOrdiniArticolo = nullptr;
    KvaGriglia* gridSn = nullptr;
    KvaGriglia* gridPacking = nullptr;
    KvaGriglia* gridMateriali = nullptr;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    QWidget* creaTestata();
    QWidget* creaSituazione();
    void caricaOrdini();
    void rigaFocalizzata(int riga);
    int rigaCorrente() const;
    int revisione() const;

    RowSet ordini_, ordiniArticolo_, sn_, packing_, materiali_;
    simulazione::Simulazione simulazione_;
    pianificazioneOrdini::TipoPeriodo tipo_ = pianificazioneOrdini::TipoPeriodo::Mesi;
    int numero_ = 0;
};

// Shows `finestra` application-modal and returns when it is closed; under a
// scripted test run (the dialog seam on) it returns at once.
void MostraModaleFinoAllaChiusura(QWidget* finestra);
