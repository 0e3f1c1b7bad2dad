#pragma once
#include "core/FrameGestione.h"
#include "db/RowSet.h"
#include <QWidget>

class KvaGriglia;
class LegameCampi;
class QCheckBox;
class QLineEdit;
class TFrameNavBarGriglia;

// The page "Parametri Aziendali" of the own company window: the one row of
// company parameters, whose switches change how other subsystems behave,
// and the yearly document counters behind the numbering. Everything stays
// pending until the company's save writes it in its unit of work (the host
// adds parteParametri() after the company record, parteSalvataggio() later).
class TFrameParametriAziendali : public QWidget, public FrameGestione {
    Q_OBJECT
public:
    explicit TFrameParametriAziendali(QWidget* parent = nullptr);
    ~TFrameParametriAziendali() override;

    // Reads the parameters (a failure is told and the page goes on without
    // them) and the counters, and puts the counters on the fiscal year.
    void caricaPer(const gestione::ChiaviRecord& chiavi) override;
    bool modificato() const override;
    // The counters (parametri_contatori).
    gestione::ParteSalvataggio parteSalvataggio() override;

    // The one parametri_aziendali row (a blank one while the table is empty,
    // stored once something is put in it). The company header binds
    // codice_regime_fiscale and the logo box edits the logo columns on it;
    // after caricaPer they must show it again.
    RowSet& parametri() { return parametri_; }
    // The parameters row, stored under the record's codice_soggetto.
    gestione::ParteSalvataggio parteParametri();
    // F5: the counters only; the parameters keep what the user typed.
    void ricaricaContatori();
    int annoEsercizio() const;
    // On the fiscal year's row (the first row when there is none).
    void posizionaContatori();
    // After a successful save: the switches go to the data module at once.
    void applicaAlModuloDati() const;

    RowSet& contatori() { return contatori_; }

    // Components (objectName as the member).
    QLineEdit* editAnnoEsercizio;
    QLineEdit* editSogliaQualificazioneFornitori;
    QCheckBox* chkGestioneNC;
    QCheckBox* chkSnCreatiInProduzione;
    KvaGriglia* gridContatori;
    TFrameNavBarGriglia* navBarContatori;

private:
    void creaParametri();
    void creaContatori();
    void leggiParametri();

    RowSet parametri_;
    RowSet contatori_;
    LegameCampi* legami_;
};
