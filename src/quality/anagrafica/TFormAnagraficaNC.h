#pragma once
#include "core/TFormGestione.h"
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
class TFormAnagraficaNC : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormAnagraficaNC(QWidget* owner = nullptr);
    ~TFormAnagraficaNC() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void AnnullaModifiche() override;
    void salvaDati() override;
    bool actNuovoExecute() override;
    // After the base question, the class stored is deleted with its codes;
    // a refusal of the database is shown and the window stays as it was.
    bool actEliminaExecute() override;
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

private:
    void creaClasse();
    void creaCodici();
    void creaInformazioni();
    void creaRegistro();
    // Reads the class (a new one when `nuova`) and shows it.
    void leggi(const QString& codiceClasse, bool nuova = false);
    void mostra();
    void mostraVuoto();
    // The information grid shows the focused code's.
    void mostraInformazioni(int rigaCodice);
    // The registry on the stored class (the first one when it is gone).
    void riposiziona(const QString& codiceClasse);
    void preparaStampa();

    DatiAnagraficaNC dati_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> informazioni_;
    KvaReport report_;
    RowSet stampaClassi_;
    RowSet stampaCodici_;
    int letture_ = 0;   // classes read so far
};
