#pragma once
#include "risorse/CentriDiCosto.h"
#include "core/TFormRegistro.h"
#include <array>

class KvaGriglia;
class LegameCampi;
class PaginaGestione;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// The cost centres: code, description, direct flag and the hourly standard
// and forecast rates, the operators that belong to the centre and the
// machines assigned to it. Operators and machines are dragged in from their
// registries; the save writes the centre, its operator links and its
// machines in one unit of work.
class TFormGestioneCentriDiCosto : public TFormRegistro {
    Q_OBJECT
public:
    explicit TFormGestioneCentriDiCosto(QWidget* owner = nullptr);
    ~TFormGestioneCentriDiCosto() override;

    // What a drop on the two lists and their "Elimina" do (tests call them).
    bool rilascioOperatori(const PayloadRegistro& payload);
    bool rilascioRisorse(const PayloadRegistro& payload);
    void EliminaOperatore();
    void EliminaRisorsa();

    DatiCentro& Dati() { return dati_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroCentriDiCosto;        // "FrameRegistroCentriDiCosto"
    TFrameRegistroSpalla* frameRegistroOperatori;            // "FrameRegistroOperatori"
    TFrameRegistroSpalla* frameRegistroRisorseTecnologiche;  // "FrameRegistroRisorseTecnologiche"
    QGroupBox* gbCentroDiCosto;
    QLineEdit* editCodiceCentroDiCosto;
    QLineEdit* editDescrizioneCentroDiCosto;
    QCheckBox* cbDiretto;
    QGroupBox* gbCosti;                                      // "Costi"
    std::array<QLineEdit*, 6> editCosti{};                   // standard MO, OH fixed, OH variable; forecast the same
    QTabWidget* schedeDettagli;                              // "pcDettagli"
    PaginaGestione* paginaOperatori;
    PaginaGestione* paginaRisorse;
    KvaGriglia* gridOperatori;                               // "cxGrid1"
    KvaGriglia* gridRisorse;                                 // "gridRisorseTecnologichexCentrodiCosto"
    TFrameNavBarGriglia* navBarOperatori;                    // "FrameNavBarGriglia1"
    TFrameNavBarGriglia* navBarRisorse;                      // "FrameNavBarGriglia2"

protected:
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override;
    QString codiceSalvato() const override { return dati_.codiceSalvato(); }
    QString didascaliaRecord() const override { return centriDiCosto::didascalia(dati_); }
    void eliminaSalvato(UnitOfWork& uow) override;
    void scartaModificheTestata() override { dati_.centro.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return schedeDettagli; }
    QWidget* campoNuovo() const override;

private:
    void creaTestata();
    void creaCosti();
    void creaPagine();
    void creaRegistri();

    DatiCentro dati_;
    LegameCampi* legami_;
};
