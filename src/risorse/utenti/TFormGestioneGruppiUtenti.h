#pragma once
#include "core/TFormGestione.h"
#include "risorse/utenti/GruppiUtenti.h"

class KvaGriglia;
class LegameCampi;
class PaginaGestione;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// The user groups ("Gestione Gruppi Utenti"): each group's members, dragged
// from the users' registry, and the registered components it grants,
// dragged from the components' registry. Group, members and grants are
// saved together in one unit of work (GruppiUtenti.h).
class TFormGestioneGruppiUtenti : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormGestioneGruppiUtenti(QWidget* owner = nullptr);
    ~TFormGestioneGruppiUtenti() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void AnnullaModifiche() override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;

    // What a drop on the two grids does (tests call them).
    bool rilascioUtenti(const PayloadRegistro& payload);
    bool rilascioComponenti(const PayloadRegistro& payload);

    DatiGruppo& Dati() { return dati_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroGruppi;       // "Registro Gruppi"
    TFrameRegistroSpalla* frameRegistroUtenti;       // "Registro Utenti"
    TFrameRegistroSpalla* frameRegistroComponenti;   // "Registro Componenti"
    QGroupBox* gbGruppo;
    QLineEdit* editIdGruppo;                         // "Id Gruppo Utente"
    QLineEdit* editDescrizioneGruppo;                // "Descrizione Gruppo Utente"
    QTabWidget* schedeDettagli;                      // "pcDettagli"
    PaginaGestione* paginaUtenti;                    // "Utenti"
    PaginaGestione* paginaComponenti;                // "Componenti Abilitati"
    KvaGriglia* gridUtenti;
    KvaGriglia* gridComponenti;
    TFrameNavBarGriglia* navBarUtenti;
    TFrameNavBarGriglia* navBarComponenti;

protected:
    void showEvent(QShowEvent* evento) override;
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;

private:
    void creaTestata();
    void creaPagine();
    void creaRegistri();
    void mostraTestata();
    void mostraVuoto();
    // The registry on the group (the first one when it is gone).
    void riposiziona(const QVariant& id);
    // The navigation bars' delete: the current row goes at once, without a question.
    void eliminaRigaCorrente(KvaGriglia* griglia);
    static gestione::ChiaviRecord chiaviGruppo(const QVariant& id);

    DatiGruppo dati_;
    LegameCampi* legami_;
};
