#pragma once
#include "core/TFormRegistro.h"
#include "core/grid/MimeRegistro.h"
#include "db/RowSet.h"
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTextEdit;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;

// "Gestione Controlli Tecnici Funzionali": a check of lots waiting in the
// warehouses flagged for technical checks; the lots are dragged in from the
// stock panel, each with its own outcome and destination warehouse.
class TformGestioneControlliTecnFunz : public TFormRegistro {
    Q_OBJECT
public:
    explicit TformGestioneControlliTecnFunz(QWidget* owner = nullptr);
    ~TformGestioneControlliTecnFunz() override;

    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    void AggiornaDati() override;

    // A drop of stock rows on the lots grid.
    bool rilascioGiacenze(const PayloadRegistro& payload);

    RowSet& Controllo() { return controllo_; }
    RowSet& Lotti() { return lotti_; }

    TFrameRegistroSpalla* frameRegistroPrincipale = nullptr;   // "Registro Principale CTF"
    TFrameRegistroSpalla* frameRegistroGiacenze = nullptr;     // "Inventario Mag. CTF"
    QGroupBox* gbTestata;                // "Info Di Testata Controlli"
    KvaEditData* editDataControllo;
    QComboBox* cbOperatore;
    QLineEdit* editEsito;
    QTextEdit* memoNote;   // "Note", formatted text
    QGroupBox* gbLotti;                  // "Griglia Articoli Controllati"
    KvaGriglia* gridLotti;
    TFrameNavBarGriglia* navBarLotti;

protected:
    void showEvent(QShowEvent* evento) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override { mostra(); }
    QString codiceSalvato() const override;
    // The caption stays the window's, whatever the check.
    QString didascaliaRecord() const override { return windowTitle(); }
    QString didascaliaNuovo() const override { return windowTitle(); }
    void eliminaSalvato(UnitOfWork& uow) override;
    void scartaModificheTestata() override { controllo_.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return nullptr; }
    QWidget* campoNuovo() const override;
    bool fuocoSulNuovo() const override { return true; }
    bool nuovoModificato() const override { return true; }

private:
    void creaTestata();
    void creaLotti();
    void creaRegistri();
    void mostra();
    void posizionaOperatoreUtente();
    bool caricandoNote_ = false;

    RowSet controllo_;
    RowSet lotti_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> operatori_;
    std::shared_ptr<ListaLookup> magazzini_;
};
