#pragma once
#include "core/TFormRegistro.h"
#include "db/RowSet.h"
#include "masterdata/agenti.h"
#include <memory>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class PaginaGestione;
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
//
// The pattern later management forms copy: the header's editors are bound
// to the record's row by LegameCampi, each tab is a PaginaGestione declared
// in one place (rows, defaults, statements, drops), the registries are
// docks made by aggiungiRegistro, and the rules without widgets live in
// agenti.h. Members say what a widget is; objectName carries the component
// name rights and tests look for.
class TFormGestioneAgenti : public TFormRegistro {
    Q_OBJECT
public:
    explicit TFormGestioneAgenti(QWidget* owner = nullptr);
    ~TFormGestioneAgenti() override;

    void AggiornaDati() override;

    // What a drop on the customer and area grids does (tests call them).
    bool rilascioClienti(const PayloadRegistro& payload);
    bool rilascioAree(const PayloadRegistro& payload);

    DatiAgente& Dati() { return dati_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroAgenti;
    TFrameRegistroSpalla* frameRegistroClienti;
    TFrameRegistroSpalla* frameRegistroAreeGeografiche;
    QLineEdit* editCodiceAgente;
    QLineEdit* editNomeAgente;
    QLineEdit* editCognomeAgente;
    QLineEdit* editIndirizzo;
    QLineEdit* editCap;
    QLineEdit* editCitta;
    QLineEdit* editProvincia;
    QLineEdit* editTelefono;
    QLineEdit* editFax;
    QLineEdit* editCellulare;
    QLineEdit* editEmail;
    QLineEdit* editCodiceFiscale;
    QLineEdit* editPartitaIva;
    QLineEdit* editNomeUtente;
    QLineEdit* editPassword;
    QLineEdit* editRipetiPassword;
    QLabel* labelStatoPassword;
    QTabWidget* schedeDettagli;          // "pcDettagli"
    PaginaGestione* paginaClienti;
    PaginaGestione* paginaAree;
    PaginaGestione* paginaProvvigioni;
    KvaGriglia* gridClienti;
    KvaGriglia* gridAree;
    KvaGriglia* gridProvvigioni;
    TFrameNavBarGriglia* navBarClienti;
    TFrameNavBarGriglia* navBarAree;
    TFrameNavBarGriglia* navBarProvvigioni;

protected:
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override;
    QString codiceSalvato() const override { return dati_.codiceSalvato(); }
    QString didascaliaRecord() const override { return agenti::didascalia(dati_); }
    // The agent's parts backwards; an agent still referenced stays as it
    // was, without a message.
    void eliminaSalvato(UnitOfWork& uow) override;
    bool eliminazioneTrattenuta(const EDatabaseError& e) const override;
    void scartaModificheTestata() override { dati_.agente.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return schedeDettagli; }
    QWidget* campoNuovo() const override;
    // The default bands of a new agent are keyed by the placeholder.
    gestione::ChiaviRecord chiaviNuovo() const override { return chiaviCodice(gestione::ChiaveProvvisoria); }

private:
    void creaAnagrafica();
    void creaPagine();
    void creaRegistri();
    void controllaPassword();
    void ripulisciEmail();

    DatiAgente dati_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> categorie_;
};
