#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"
#include <QDateTime>

class KvaGriglia;
class TFrameNavBarGriglia;
class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;

// "Calendario Manutenzioni": maintenance job orders by planned start,
// coloured by state, with the machines, periodicity and spare parts of the
// focused one (rules in ScadenzeManutenzioni.h).
class TFormGestioneScadenzeManutenzioni : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormGestioneScadenzeManutenzioni(QWidget* owner = nullptr);

    // The coming week, loaded and shown.
    void ApriScadenzario();
    // "&Cerca".
    void Cerca();
    void TrimestreAttuale();
    void MeseAttuale();
    void CaricaDettagli();
    void ApriCommessa();

    RowSet& Scadenzario() { return scadenzario_; }
    RowSet& Risorse() { return risorse_; }
    RowSet& Ricambi() { return ricambi_; }

    QDateEdit* editDal;
    QDateEdit* editAl;
    QComboBox* editArea;
    QComboBox* editRisorsa;
    QRadioButton* rbChiuse;
    QRadioButton* rbLanciate;
    QRadioButton* rbInLavorazione;
    QRadioButton* rbScadute;
    KvaGriglia* gridScadenzario;
    TFrameNavBarGriglia* navBarScadenzario;
    KvaGriglia* gridRisorse;
    KvaGriglia* gridRicambi;
    // "Dettagli di Magazzino" of the focused spare part.
    QLabel* lblSaldoAttuale;
    QLabel* lblDidascaliaSaldoAl;
    QLabel* lblSaldoAl;
    QLabel* lblLeadTime;
    QLabel* lblTipoManutenzione;
    QLabel* lblTipoFrequenza;
    QLabel* lblFrequenza;

private:
    void mostraMagazzinoRicambio();
    QRadioButton* coppia(QWidget* parent, const QString& titolo, class QHBoxLayout* riga);
    void caricaAree();
    void caricaRisorseArea();

    RowSet scadenzario_;
    QDateTime adessoScadenzario_;   // the database's now, read with the list
    RowSet risorse_;
    RowSet ricambi_;
    bool ricarica_ = false;
};
