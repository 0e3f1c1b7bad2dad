#pragma once
#include "core/TFormRegistro.h"
#include "core/report/KvaReport.h"
#include "quality/anagrafica/AnagraficaNC.h"
#include <memory>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QCheckBox;
class QDockWidget;
class QGroupBox;
class QLineEdit;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;

// "Anagrafica Non Conformità": one class of non-conformity codes at a time,
// with its codes and the process information each code requires, and the
// print of every code with its bar code. Class, codes and information are
// saved together in one unit of work.
class TFormAnagraficaNC : public TFormRegistro {
    Q_OBJECT
public:
    explicit TFormAnagraficaNC(QWidget* owner = nullptr);
    ~TFormAnagraficaNC() override;

    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    // "codici_nc_x_classe.fr3": every class with its codes.
    bool actStampaExecute() override;

    DatiAnagraficaNC& Dati() { return dati_; }
    // What the last print was fed (tests read it).
    const KvaReport& Report() const { return report_; }
    const RowSet& DatasetCodici() const { return stampaCodici_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroClassi;   // "frameRegistroClassiNC"
    QGroupBox* gbClasse;                         // "Classi Non Conformità"
    QLineEdit* editCodiceClasse;                 // "editCodiceClasseNC"
    QLineEdit* editDescrizioneClasse;            // "editDescrizioneClasseNC"
    QCheckBox* cbNecessitaSegregazione;
    QGroupBox* gbCodici;                         // "Non Conformità per Classe"
    KvaGriglia* gridCodici;                      // "gridCodiciNC"
    TFrameNavBarGriglia* navBarCodici;           // "FrameNavBarGrigliaCodiciNC"
    QDockWidget* dpInformazioni;                 // "Informazioni di Processo per NC"
    KvaGriglia* gridInformazioni;                // "gridInformazioniProcesso"
    TFrameNavBarGriglia* navBarInformazioni;     // "FrameNavBarGrigliaInformazioni"

protected:
    void showEvent(QShowEvent* evento) override;
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override { mostra(); }
    QString codiceSalvato() const override { return dati_.codiceClasseSalvato(); }
    QString didascaliaRecord() const override { return anagraficaNC::didascaliaApertura(codiceLetto_); }
    // The class stored is deleted with its codes; a refusal of the database
    // is shown and the window stays as it was.
    void eliminaSalvato(UnitOfWork& uow) override;
    void scartaModificheTestata() override { Salvataggio().annulla(); }
    QTabWidget* schedePagine() const override { return nullptr; }
    QWidget* campoNuovo() const override;

private:
    void creaClasse();
    void creaCodici();
    void creaInformazioni();
    void creaRegistro();
    // Reads the class (a new one when `nuova`).
    void leggi(const QString& codiceClasse, bool nuova);
    void mostra();
    // The information grid shows the focused code's.
    void mostraInformazioni(int rigaCodice);
    void preparaStampa();

    DatiAnagraficaNC dati_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> informazioni_;
    KvaReport report_;
    RowSet stampaClassi_;
    RowSet stampaCodici_;
    QString codiceLetto_;   // the code the class was opened by
    int letture_ = 0;       // classes read so far
};
