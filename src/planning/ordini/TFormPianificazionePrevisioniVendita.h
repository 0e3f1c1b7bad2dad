#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "planning/ordini/pianificazioneOrdini.h"
#include <functional>

class KvaGriglia;
class LetturaDifferita;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Pianificazione Ordini da Evadere": a customer's open order quantities of a
// year per article and revision, by month or by ISO week, each cell coloured
// by its planned part. It edits nothing. A cell's buttons open the detail
// planning ("...") and the planning hours chart ("P").
class TFormPianificazionePrevisioniVendita : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormPianificazionePrevisioniVendita(QWidget* owner = nullptr);
    ~TFormPianificazionePrevisioniVendita() override;

    void ApriPerModifica(const ParametriGestione&) override {}

    void ElaboraDati();              // "Elabora Dati"
    void TipoPeriodoCambiato();      // "Tipo Periodo" changed
    void CodiceClienteEntrato();     // the customer list read again
    // A load shows its first articles at once and reads the whole pivot on
    // the next turn of the event loop; this reads it now.
    void CompletaCaricamento();
    // A period cell's button (0 detail, 1 hours chart) on the grid's row and
    // column position (the first period column is 3).
    void PeriodoButtonClick(pianificazioneOrdini::TipoPeriodo tipo, int riga, int posizione, int pulsante);
    void ApriPianificazioneDettaglio(const QString& etichetta, int posizione, const QString& articolo,
                                     int revisione, const Decimal& quantita);
    void ApriRiepilogoTempiPeriodo(int tipo, int posizione, const QString& etichetta);
    void TempiPianificazione();      // "Vedi Tempi Pianif."

    int Anno() const;
    pianificazioneOrdini::TipoPeriodo TipoPeriodoScelto() const;
    RowSet& PivotMesi() { return pivotMesi_; }
    RowSet& PivotSettimane() { return pivotSettimane_; }
    QString StileCella(pianificazioneOrdini::TipoPeriodo tipo, int riga, int posizione) const;

    QComboBox* editAnno = nullptr;
    QComboBox* editTipoPeriodo = nullptr;
    QComboBox* editCodiceCliente = nullptr;
    QLineEdit* editRagSociale = nullptr;
    QPushButton* btnTempiPianificazione = nullptr;
    QPushButton* btnElaboraDati = nullptr;
    KvaGriglia* gridMesi = nullptr;
    KvaGriglia* gridSettimane = nullptr;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaTestata();
    KvaGriglia* creaGriglia(pianificazioneOrdini::TipoPeriodo tipo, const QString& nome, RowSet* rs);
    void impostaColonnePeriodo(pianificazioneOrdini::TipoPeriodo tipo, int periodi);
    void carica(pianificazioneOrdini::TipoPeriodo tipo);
    void mostraGriglia(pianificazioneOrdini::TipoPeriodo tipo);
    void aggiornaNomeCliente();
    KvaGriglia* griglia(pianificazioneOrdini::TipoPeriodo tipo) const;
    RowSet& pivot(pianificazioneOrdini::TipoPeriodo tipo);
    const RowSet& pivot(pianificazioneOrdini::TipoPeriodo tipo) const;

    RowSet pivotMesi_, pivotSettimane_;
    RowSet clienti_;
    QString clienteCaricato_;   // the customer of the last "Elabora Dati"
    int periodiSettimane_ = 0;
    LetturaDifferita* lettura_ = nullptr;
    std::function<void()> letturaCompleta_;
};
