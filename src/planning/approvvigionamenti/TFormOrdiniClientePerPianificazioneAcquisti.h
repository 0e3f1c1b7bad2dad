#pragma once
#include "db/RowSet.h"
#include <QDialog>

class KvaGriglia;
class QComboBox;
class QPushButton;

// The customer-order window's picker "Pianifica Ordini per Acquisti": orders
// with open lines are moved to the chosen list, stored as the session's
// acq_custom.ordini_clienti_array, and the purchase explosion of the query
// builder's stored query is run and printed for them.
class TFormOrdiniClientePerPianificazioneAcquisti : public QDialog {
    Q_OBJECT
public:
    explicit TFormOrdiniClientePerPianificazioneAcquisti(QWidget* owner = nullptr);
    ~TFormOrdiniClientePerPianificazioneAcquisti() override;

    void InserisciClick();   // "Inserisci >"
    void RimuoviClick();     // "< Rimuovi"
    void CalcolaClick();

    RowSet& Disponibili() { return disponibili_; }
    RowSet& Scelti() { return scelti_; }
    // The stored query "Calcola" runs for the chosen report type.
    QString NomeQuery() const;

    KvaGriglia* gridOrdini;
    KvaGriglia* gridScelti;
    QPushButton* btnInserisci;
    QPushButton* btnRimuovi;
    QComboBox* cbSoloMancanti;
    QComboBox* cbTipoReport;
    QPushButton* btnCalcola;

private:
    static void sposta(KvaGriglia* da, RowSet& origine, RowSet& destinazione, KvaGriglia* a);
    RowSet disponibili_, scelti_;
};
