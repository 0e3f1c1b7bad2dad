#pragma once
#include "core/TFormGestione.h"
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
class TFormGestioneAgenti : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormGestioneAgenti(QWidget* owner = nullptr);
    ~TFormGestioneAgenti() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void AnnullaModifiche() override;
    void AggiornaDati() override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;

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

private:
    void creaAnagrafica();
    void creaPagine();
    void creaRegistri();
    void mostraTestata();
    void mostraVuoto();
    void controllaPassword();
    void ripulisciEmail();
    gestione::ChiaviRecord chiaviAgente(const QString& codice) const;

    DatiAgente dati_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> categorie_;
};
