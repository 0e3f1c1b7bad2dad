/*
 * Declares a window that edits one objective at a time next to a registry of all of them. The base
 * class calls the protected overrides to load, show, start or delete a record, and these work on
 * the row sets held here. Widgets and bindings refer to those row sets by address, so they must be
 * detached before the members go.
 */
#pragma once
#include "core/TFormRegistro.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include <memory>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;

// "Gestione Obiettivi": the firm's strategic quality objectives, each with
// the activities planned to reach it; prints them for every year or one.
class TFormGestioneObiettivi : public TFormRegistro {
    Q_OBJECT
public:
    explicit TFormGestioneObiettivi(QWidget* owner = nullptr);
    ~TFormGestioneObiettivi() override;

    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    // "Stampa Obiettivi", then "Gestione_Obiettivi.fr3".
    bool actStampaExecute() override;

    // Gives the live row set behind the editors, pending changes included; a change made through
    // it bypasses the widgets.
    RowSet& Obiettivo() { return obiettivo_; }
    RowSet& Attivita() { return attivita_; }
    // Holds the rows of the last print until the next one replaces them, and is empty before the
    // first.
    const RowSet& DatasetStampa() const { return stampa_; }

    TFrameRegistroSpalla* frameRegistroObiettivi = nullptr;
    QGroupBox* gbObiettivo;
    QLineEdit* editCodice;
    QLineEdit* editDescrizione;
    QLineEdit* editAnno;
    QComboBox* cbProcesso;
    QPlainTextEdit* memoObiettivo;
    // Starts as null because eventFilter compares against it: an event arriving before
    // creaAttivita then matches nothing.
    QGroupBox* gbAttivita = nullptr;
    KvaGriglia* gridAttivita;
    TFrameNavBarGriglia* navBarAttivita;
    QPlainTextEdit* memoDescrizioneAttivita;
    QLineEdit* editIncaricato;
    QLineEdit* editPeriodo;
    QPlainTextEdit* memoIndicatoreCosto;
    QPlainTextEdit* memoIndicatoreRaggiungimento;

    // The activity's four boxes show only above this height of their panel.
    static constexpr int AltezzaMinimaRiquadri = 354;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override { mostra(); }
    QString codiceSalvato() const override;
    // The caption stays the window's, whatever the objective.
    QString didascaliaRecord() const override { return windowTitle(); }
    QString didascaliaNuovo() const override { return windowTitle(); }
    void eliminaSalvato(UnitOfWork& uow) override;
    void scartaModificheTestata() override { obiettivo_.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return nullptr; }
    QWidget* campoNuovo() const override;
    bool nuovoModificato() const override { return true; }

private:
    void creaObiettivo();
    void creaAttivita();
    void creaRegistro();
    void mostra();
    void mostraAttivita(int riga);
    QString codice() const;

    QList<QWidget*> riquadri_;
    RowSet obiettivo_;
    RowSet attivita_;
    RowSet stampa_;
    // Two bindings are needed because legami_ stays on the objective's single row, while
    // legamiAttivita_ moves with the grid's current row.
    LegameCampi* legami_;
    LegameCampi* legamiAttivita_;
    std::shared_ptr<ListaLookup> processi_;
    // Declared after stampa_ and therefore destroyed before it, so the rows handed to the report
    // outlive the report.
    KvaReport report_;
};
