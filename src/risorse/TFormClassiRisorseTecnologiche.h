#pragma once
#include "risorse/ClassiRisorse.h"
#include "core/TFormRegistro.h"
#include <memory>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class PaginaGestione;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// The machine classes: code, description and default machine of the class,
// the machines that belong to it and the activities it is enabled for. Both
// lists take rows dragged from the registries of machines and activities.
// Everything stays pending until the save, which writes the class and then
// the links in one unit of work; after any save, kept or refused, the lists
// show what is stored.
class TFormClassiRisorseTecnologiche : public TFormRegistro {
    Q_OBJECT
public:
    explicit TFormClassiRisorseTecnologiche(QWidget* owner = nullptr);
    ~TFormClassiRisorseTecnologiche() override;

    void AggiornaDati() override;
    void salvaDati() override;

    // What a drop on the two lists and "Elimina" of the members do (tests call them).
    bool rilascioRisorse(const PayloadRegistro& payload);
    bool rilascioAttivita(const PayloadRegistro& payload);
    void EliminaRisorsa();

    DatiClasse& Dati() { return dati_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroClassi;
    TFrameRegistroSpalla* frameRegistroRisorseTecnologiche;
    TFrameRegistroSpalla* frameRegistroAttivita;
    QGroupBox* gbClasse;                      // "Classi Risorse Tecnologiche"
    QLineEdit* editCodiceClasse;
    QLineEdit* editDescrizioneClasse;
    QComboBox* cbRisorsaDefault;
    QLabel* labelDescrizioneRisorsaDefault;
    QTabWidget* schedeDettagli;               // "pcDettagli"
    PaginaGestione* paginaRisorse;
    PaginaGestione* paginaAttivita;
    KvaGriglia* gridRisorse;
    KvaGriglia* gridAttivita;
    TFrameNavBarGriglia* navBarRisorse;
    TFrameNavBarGriglia* navBarAttivita;

protected:
    void showEvent(QShowEvent* evento) override;
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override;
    QString codiceSalvato() const override { return dati_.codiceSalvato(); }
    QString didascaliaRecord() const override { return classiRisorse::didascalia(dati_); }
    void eliminaSalvato(UnitOfWork& uow) override;
    void scartaModificheTestata() override { dati_.classe.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return schedeDettagli; }
    QWidget* campoNuovo() const override;

private:
    void creaTestata();
    void creaPagine();
    void creaRegistri();
    void mostraDescrizioneDefault();
    // The lookup, the members and the activities as stored.
    void ricaricaElenchi();

    DatiClasse dati_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> risorse_;
};
