#pragma once
#include "core/TFormRegistro.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "risorse/Attivita.h"
#include <memory>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TbtnShortCut;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// The activities: what a production phase does, where (area), in which unit,
// with which default machine class and flags; the machine classes and the
// professional profiles enabled for it, dragged from the two registries on
// the right, with the machines of the focused class and the operators of the
// focused profile. Everything stays pending until the save writes it in one
// unit of work; a new activity is numbered by the counter "id_attivita".
class TFormAttivita : public TFormRegistro {
    Q_OBJECT
public:
    // Windows of other subsystems opened from the cell buttons.
    static const QString ClasseClassiRisorse;   // "TFormClassiRisorseTecnologiche"
    static const QString ClasseRisorse;         // "TFormRisorseTecnologiche"

    explicit TFormAttivita(QWidget* owner = nullptr);
    ~TFormAttivita() override;

    void salvaDati() override;
    void AggiornaDati() override;
    bool actStampaExecute() override;

    // What a drop on the two link lists does (tests call them).
    bool rilascioClassi(const PayloadRegistro& payload);
    bool rilascioProfili(const PayloadRegistro& payload);
    // The "Tipologia" filter.
    void ApplicaTipologia(const QString& tipologia);
    // The cell buttons and the area's shortcut.
    void ApriClasse(int riga);
    void ApriRisorsa(int riga);
    void ApriArea();

    DatiAttivita& Dati() { return dati_; }
    RowSet& RisorseClasse() { return risorseClasse_; }
    RowSet& OperatoriProfilo() { return operatoriProfilo_; }
    KvaReport& Report() { return report_; }
    const RowSet& DatasetStampa() const { return datasetStampa_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroAttivita;
    TFrameRegistroSpalla* frameRegistroClassi;
    TFrameRegistroSpalla* frameRegistroProfili;
    QComboBox* cbTipologia;
    QGroupBox* gbAttivita;                 // "Attività"
    QLineEdit* editCodiceAttivita;
    QLineEdit* editNomeAttivita;
    QComboBox* comboArea;
    QLineEdit* editNomeArea;
    TbtnShortCut* btnArea;
    QComboBox* comboGruppo;
    QLineEdit* editNomeGruppo;
    QComboBox* comboUnitaMisura;
    QLineEdit* editNomeUnitaMisura;
    QComboBox* comboClasseDefault;
    QLineEdit* editNomeClasseDefault;
    QPlainTextEdit* editNote;
    QPlainTextEdit* editIstruzioni;
    QGroupBox* gbProprieta;                // "Proprietà Attività"
    QCheckBox* cbDiSistema;
    QCheckBox* cbRiparazione;
    QCheckBox* cbRichiedeMP;
    QCheckBox* cbNonRilevabile;
    QCheckBox* cbContoLavoro;
    QCheckBox* cbNonReversibile;
    QCheckBox* cbPreformatura;
    QCheckBox* cbPrevedeAllestimento;
    QTabWidget* schedeDettagli;            // "pcDettagli"
    KvaGriglia* gridClassi;
    TFrameNavBarGriglia* navBarClassi;
    KvaGriglia* gridRisorseClasse;
    KvaGriglia* gridProfili;
    TFrameNavBarGriglia* navBarProfili;
    KvaGriglia* gridOperatoriProfilo;

protected:
    void showEvent(QShowEvent* evento) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override;
    QString codiceSalvato() const override { return dati_.codiceSalvato(); }
    QString didascaliaRecord() const override { return didascalia(); }
    QString didascaliaNuovo() const override { return QStringLiteral("Attivita"); }
    void eliminaSalvato(UnitOfWork& uow) override;
    void scartaModificheTestata() override { Salvataggio().annulla(); }
    QTabWidget* schedePagine() const override { return schedeDettagli; }
    QWidget* campoNuovo() const override;
    const RowSet* testataMostrata() const override { return &dati_.attivita; }

private:
    void creaTestata();
    void creaProprieta();
    void creaSchede();
    void creaRegistri();
    void mostraAttivita();
    void mostraLink();
    void classeFocalizzata(int riga);
    void profiloFocalizzato(int riga);
    void ricaricaLookup();
    QString didascalia() const;

    DatiAttivita dati_;
    RowSet risorseClasse_;
    RowSet operatoriProfilo_;
    RowSet datasetStampa_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> aree_;
    std::shared_ptr<ListaLookup> gruppi_;
    std::shared_ptr<ListaLookup> unita_;
    std::shared_ptr<ListaLookup> classi_;
    KvaReport report_;
    bool caricamento_ = false;
};
