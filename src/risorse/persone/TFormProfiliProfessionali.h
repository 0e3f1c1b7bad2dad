#pragma once
#include "core/TFormRegistro.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "risorse/persone/ProfiliProfessionali.h"

class KvaGriglia;
class LegameCampi;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QTextEdit;
class TFrameAllegati;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Profili Professionali": a job in the firm (duties, behaviour expected,
// requirements) and what its holders may do: the production activities and
// job-order work types enabled, the people holding it for a period, the
// database user groups and software users associated. Links are dragged in
// from the side registries; everything is written by one save in one unit of
// work, and a new profile is numbered from codice_profilo_professionale_seq.
class TFormProfiliProfessionali : public TFormRegistro {
    Q_OBJECT
public:
    explicit TFormProfiliProfessionali(QWidget* owner = nullptr);
    ~TFormProfiliProfessionali() override;

    void salvaDati() override;
    bool actStampaExecute() override;

    // Drops on the link lists (tests call them).
    bool rilascioAttivita(const PayloadRegistro& payload);
    bool rilascioTipologie(const PayloadRegistro& payload);
    bool rilascioOperatori(const PayloadRegistro& payload);
    bool rilascioUtenti(const PayloadRegistro& payload);
    // "Aggiungi" of the user groups, and the group chosen for the focused row.
    void AggiungiGruppo();
    void GruppoScelto(const QString& groname);
    // "Mostra anche non in servizio" clicked.
    void MostraNonInServizio();

    DatiProfilo& Dati() { return dati_; }

    // Components.
    TFrameRegistroSpalla* frameRegistroProfili;
    TFrameRegistroSpalla* frameRegistroAttivita;
    TFrameRegistroSpalla* frameRegistroTipologie;
    TFrameRegistroSpalla* frameRegistroOperatori;
    TFrameRegistroSpalla* frameRegistroUtenti;
    QLineEdit* editCodice;
    QLineEdit* editDescrizione;
    QTextEdit* editMansioniAssegnate;
    QTextEdit* editComportamentoRichiesto;
    QTextEdit* editRequisitiLegislativi;
    QTextEdit* editRequisitiMinimi;
    QTextEdit* editRequisitiIdeali;
    QTabWidget* schedeDettagli;          // "pcDettagli"
    KvaGriglia* gridAttivita;
    KvaGriglia* gridTipologie;
    KvaGriglia* gridOperatori;
    KvaGriglia* gridGruppi;
    KvaGriglia* gridUtenti;
    TFrameNavBarGriglia* navBarAttivita;
    TFrameNavBarGriglia* navBarTipologie;
    TFrameNavBarGriglia* navBarOperatori;
    TFrameNavBarGriglia* navBarGruppi;
    TFrameNavBarGriglia* navBarUtenti;
    QCheckBox* cbMostraNonInServizio;
    QTextEdit* editMansioniOperatore;
    QTextEdit* editNoteOperatore;
    QComboBox* comboGruppoUtenti;
    TFrameAllegati* frameAllegati;

protected:
    void showEvent(QShowEvent* evento) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override { mostraTutto(); }
    QString codiceSalvato() const override { return dati_.codiceSalvato(); }
    QString didascaliaRecord() const override { return didascalia(); }
    void eliminaSalvato(UnitOfWork& uow) override;
    // A profile some operator still holds is not deleted: the window shows them.
    bool eliminazioneAmmessa() override;
    void scartaModificheTestata() override { Salvataggio().annulla(); }
    QTabWidget* schedePagine() const override { return schedeDettagli; }
    QWidget* campoNuovo() const override;
    bool fuocoSulNuovo() const override { return true; }
    void recordMostrato(const QString& codice) override;
    const RowSet* testataMostrata() const override { return &dati_.profilo; }

private:
    QWidget* creaTestata();
    void creaSchede();
    QWidget* creaPaginaOperatori();
    QWidget* creaPaginaGruppi();
    void creaRegistri();
    void mostraTutto();
    void mostraOperatoreFocalizzato();
    void mostraGruppoFocalizzato();
    void aggiornaGriglie();
    bool conferma(const QString& testo);
    bool duplicato(bool presente, const QString& messaggio);
    QString didascalia() const;

    DatiProfilo dati_;
    RowSet gruppiServer_;
    LegameCampi* legami_;
    KvaReport report_;
    int operatoreMostrato_ = -1;
    bool caricamento_ = false;
};
