#pragma once
#include "core/TFormRegistro.h"
#include "risorse/utenti/Utenti.h"
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class PaginaGestione;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// The program's users ("Utenti Kanvatra"): name, full name, validity,
// administrator flag, linked person, e-mail, password and the user groups
// the account belongs to, dragged from the groups' registry. The save
// writes the row, the database login role and the memberships in one unit
// of work (Utenti.h).
class TFormUtenti : public TFormRegistro {
    Q_OBJECT
public:
    explicit TFormUtenti(QWidget* owner = nullptr);
    ~TFormUtenti() override;

    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AggiornaDati() override;

    // What a drop on the groups' grid does (tests call it).
    bool rilascioGruppi(const PayloadRegistro& payload);

    DatiUtente& Dati() { return dati_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroUtenti;
    TFrameRegistroSpalla* frameRegistroGruppi;   // in the panel "Gruppi utente"
    QGroupBox* gbUtente;
    QLineEdit* editNomeUtente;
    QLineEdit* editNomeCompleto;
    QLineEdit* editPassword;
    QLineEdit* editRipetiPassword;
    QLabel* labelStatoPassword;
    QCheckBox* cbScadenza;                       // "Con Scadenza"
    QLabel* labelValidita;
    KvaEditData* editValidita;
    QCheckBox* cbAmministratore;                 // "Amministratore di Sistema"
    QComboBox* cbRisorsaUmana;
    QLineEdit* editEmail;
    QTabWidget* schedeDettagli;                  // "pcDettagli"
    PaginaGestione* paginaGruppi;
    KvaGriglia* gridGruppi;
    TFrameNavBarGriglia* navBarGruppi;

protected:
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override;
    QString codiceSalvato() const override { return dati_.nomeSalvato(); }
    QString didascaliaRecord() const override { return utenti::didascalia(dati_); }
    void eliminaSalvato(UnitOfWork& uow) override;
    void scartaModificheTestata() override { dati_.utente.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return schedeDettagli; }
    QWidget* campoNuovo() const override;

private:
    void creaTestata();
    void creaPagine();
    void creaRegistri();
    // "Con Scadenza": the validity and its label enabled and shown only when checked.
    void mostraScadenza();
    void sceltaScadenza();
    void controllaPassword();
    void mostraStatoPassword();

    DatiUtente dati_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> operatori_;
};
