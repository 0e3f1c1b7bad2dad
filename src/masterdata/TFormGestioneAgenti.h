#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "masterdata/agenti.h"
#include <QHash>

class KvaGriglia;
class QDockWidget;
class QLabel;
class QLineEdit;
class QTabWidget;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// The sales agents: personal data and credentials, the customers the agent
// follows, the municipalities assigned with a commercial category, and the
// commission bands. The registries of customers and areas on the right are
// where rows are dragged from.
class TFormGestioneAgenti : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormGestioneAgenti(QWidget* owner = nullptr);

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void AnnullaModifiche() override;
    void AggiornaDati() override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;

    // Drops on the customer and area grids (what a drop does; tests call them).
    bool gridClientiDragDrop(const PayloadRegistro& payload);
    bool gridAreeDragDrop(const PayloadRegistro& payload);
    // The repeat-password box's change handler.
    void editRipetiPasswordPropertiesChange();
    // The e-mail editor's validation.
    void editEmailValidate();

    DatiAgente& Dati() { return dati_; }
    const RowSet& queryCategorieCommerciali() const { return categorie_; }

    // Components.
    TFrameRegistroSpalla* frameRegistroAgenti;
    TFrameRegistroSpalla* frameRegistroClienti;
    TFrameRegistroSpalla* frameRegistroAreeGeografiche;
    QDockWidget* dockRegistroAgenti;
    QDockWidget* dockRegistroClienti;
    QDockWidget* dockRegistroAreeGeografiche;
    QLineEdit* editCodiceAgente;
    QLineEdit* editNomeAgente;
    QLineEdit* editCognomeAgente;
    QLineEdit* editIndirizzo;
    QLineEdit* editEmail;
    QLineEdit* editCodiceFiscale;
    QLineEdit* editPartitaIva;
    QLineEdit* editNomeUtente;
    QLineEdit* editPassword;
    QLineEdit* editRipetiPassword;
    QLabel* labelStatoPassword;
    QTabWidget* pcDettagli;
    KvaGriglia* gridClienti;
    KvaGriglia* gridAree;
    KvaGriglia* gridProvvigioni;
    TFrameNavBarGriglia* navBarClienti;
    TFrameNavBarGriglia* navBarAree;
    TFrameNavBarGriglia* navBarProvvigioni;

private:
    void creaComponenti();
    void impostaRegistri();
    QLineEdit* editCampo(const char* nome, const QString& campo);
    void mostraDati();
    void campoModificato(QLineEdit* edit);
    void controllaPassword();

    DatiAgente dati_;
    RowSet categorie_;
    QHash<QLineEdit*, QString> campi_;   // editor -> column of queryAgenti
    bool mostrando_ = false;
};
