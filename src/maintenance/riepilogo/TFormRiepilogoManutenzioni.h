#pragma once
#include "core/TFormKanvatra.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"

class KvaGriglia;
class QChartView;
class QComboBox;
class TFrameRegistroSpalla;
struct PayloadRegistro;
class QDateEdit;
class QLineEdit;
class QRadioButton;

// "Riepilogo Manutenzioni": man-hours against standard times, spare parts
// consumed and the Pareto of the man-hours of the maintenance job orders of
// a period (rules in RiepilogoManutenzioni.h). Reads only.
class TFormRiepilogoManutenzioni : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormRiepilogoManutenzioni(QWidget* owner = nullptr);

    void Cerca();
    // Rows dropped from "Registro Materiali" onto "Materiale Utilizzato" and
    // from "Registro Centri di Costo" onto "Centro di Costo".
    bool RilascioMateriale(const PayloadRegistro& payload);
    bool RilascioCentroCosto(const PayloadRegistro& payload);
    void MeseAttuale();
    void TrimestreAttuale();
    void RicalcolaGrafico();
    void CaricaDettagli();
    // "&Stampa": "Riepilogo_Manutenzioni.fr3" when the times list has rows.
    void Stampa();

    RowSet& Tempi() { return tempi_; }
    RowSet& Materiali() { return materiali_; }
    RowSet& Lavorazioni() { return lavorazioni_; }
    RowSet& Pareto() { return pareto_; }
    // The style the grid draws the focused row's index with.
    QString StileIndice(int riga) const;

    QDateEdit* editDal;
    QDateEdit* editAl;
    QComboBox* editArea;
    QComboBox* editRisorsa;
    QComboBox* editGruppo;
    QComboBox* editManutenzione;
    QComboBox* editClasse;
    QComboBox* editCentro;
    QComboBox* editResponsabile;
    QLineEdit* editMateriale;
    // "Dettagli": the focused job order's code and article, read only.
    QLineEdit* editCommessaDettagli;
    QLineEdit* editArticoloDettagli;
    TFrameRegistroSpalla* registroMateriali = nullptr;
    TFrameRegistroSpalla* registroCentriCosto = nullptr;
    QRadioButton* rbStraordinarie;
    QRadioButton* rbOrdinarie;
    QRadioButton* rbParetoCentro;
    KvaGriglia* gridTempi;
    KvaGriglia* gridMateriali;
    KvaGriglia* gridLavorazioni;
    KvaGriglia* gridMaterialiCommessa;
    QChartView* grafico;
    QAction* btnStampa;

private:
    void creaRegistri();
    void caricaListe();
    void caricaCascata();

    RowSet tempi_;
    RowSet materiali_;
    RowSet lavorazioni_;
    RowSet materialiCommessa_;
    RowSet pareto_;
    KvaReport report_;
};
