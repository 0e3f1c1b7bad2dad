#pragma once
#include "core/TFormRegistro.h"
#include "risorse/utenti/UtentiWeb.h"
#include <memory>

class LegameCampi;
class ListaLookup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TFrameRegistroSpalla;

// The agents' web accounts ("Utenti Web"): user name, password (stored as
// the digest the outside service checks) and the agent of the account.
class TformUtentiWeb : public TFormRegistro {
    Q_OBJECT
public:
    explicit TformUtentiWeb(QWidget* owner = nullptr);
    ~TformUtentiWeb() override;

    // A new account leaves the registry usable: the form is in fgInEdit,
    // with nothing marked as changed until something is typed.
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AggiornaDati() override;

    DatiUtenteWeb& Dati() { return dati_; }

    // Components.
    TFrameRegistroSpalla* frameRegistroUtentiWeb;
    QGroupBox* gbUtenteWeb;
    QLineEdit* editNomeUtente;
    QLineEdit* editPassword;
    QComboBox* cbCodiceAgente;
    QLabel* labelNomeAgente;

protected:
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override;
    QString codiceSalvato() const override { return dati_.nomeSalvato(); }
    QString didascaliaRecord() const override;
    void eliminaSalvato(UnitOfWork& uow) override;
    void scartaModificheTestata() override { dati_.utente.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return nullptr; }
    QWidget* campoNuovo() const override;

private:
    void creaTestata();
    void mostraNomeAgente();

    DatiUtenteWeb dati_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> agenti_;
};
