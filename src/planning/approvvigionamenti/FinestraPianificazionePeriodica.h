#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"
#include "planning/approvvigionamenti/PianificazionePeriodica.h"

class KvaEditData;
class KvaGriglia;
class ListaLookup;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class TFrameNavBarGriglia;
struct PayloadRegistro;

// The design both periodic planning windows share: candidates under stock,
// the list to plan, the sizing through the explosion and the creation of job
// orders and internal-order lines for the owner's internal order
// (IdOrdineInterno, DataInizioPeriodo, DataFinePeriodo of the owner). The
// rules are in PianificazionePeriodica.h; closing only hides the window.
class FinestraPianificazionePeriodica : public TFormKanvatra {
    Q_OBJECT
public:
    FinestraPianificazionePeriodica(QWidget* owner, pianificazionePeriodica::Variante variante);
    ~FinestraPianificazionePeriodica() override;

    void btnCalcolaClick();
    bool rilascioArticoli(const PayloadRegistro& payload);
    void AggiungiArticolo(int rigaCandidato);
    void EliminaRiga();
    void CalcolaTempi();          // "Calcola Tempi"
    void btnCreaCommesseClick();  // ">> Crea Commesse di Produzione"
    void btnVediArticoliClick();  // "<"
    void btnCreaClick();          // ">>" / ">> OK"

    const pianificazionePeriodica::Ordine& Ordine() const { return ordine_; }
    RowSet& Candidati() { return candidati_; }
    RowSet& DaPianificare() { return daPianificare_; }
    const QList<pianificazionePeriodica::Pianificato>& Pianificati() const { return pianificati_; }

    KvaEditData* edDataLimite;
    QDoubleSpinBox* edFattireSottoscorta;
    KvaEditData* edDataConsumiDal;
    KvaEditData* edDataConsumiAl;
    QPushButton* btnCalcola;
    KvaGriglia* gridArticoliDaProdurre;
    QStackedWidget* pagineLista;
    KvaGriglia* gridDaPianificare;
    KvaGriglia* gridPianificati;
    TFrameNavBarGriglia* navBarLista;
    QPushButton* btnCalcolaTempi;
    QLabel* lblOreNecessarie;
    QLabel* lblOreInCorso;
    QPushButton* btnCreaCommesse;
    QPushButton* btnVediArticoli;
    QPushButton* btnCrea;

private:
    void leggiOrdine(QWidget* owner);
    void articoloManualeScelto(int riga);   // its description and unit
    std::shared_ptr<ListaLookup> articoliManuali_;
    pianificazionePeriodica::Variante variante_;
    pianificazionePeriodica::Ordine ordine_;
    RowSet candidati_, daPianificare_, pianificatiRs_;
    QList<pianificazionePeriodica::Pianificato> pianificati_;
};
