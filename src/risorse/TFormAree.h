#pragma once
#include "core/TFormRegistro.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include <QString>
#include <QStringList>
#include <memory>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;

// One look-up of a header on row `riga` of `griglia`: its caption, the combo
// (objectName `nomeCombo`) bound to `colonna`, whose list shows codes, and
// beside it, over `ampiezzaNome` columns, a read-only box (`nomeBox`) with the
// chosen record's `colonnaNome` (empty when nothing is chosen). The Delete
// key empties the combo, which stores NULL. With `didascaliaNome` the
// drop-down lists "Codice" and the name under that caption.
struct LookupConNome {
    QComboBox* combo;
    QLineEdit* nome;
};
LookupConNome aggiungiLookupConNome(QGridLayout* griglia, int riga, LegameCampi* legami, const QString& etichetta,
                                    const char* nomeCombo, const char* nomeBox, const QString& colonna,
                                    std::shared_ptr<ListaLookup> lista, const QString& colonnaNome,
                                    int ampiezzaNome, const QString& didascaliaNome = QString());

// A choice of fixed entries (objectName `nome`) below a side registry in its
// dock, captioned `etichetta`: the registry's filter of a state or a kind.
QComboBox* aggiungiSceltaSottoRegistro(TFrameRegistroSpalla* registro, const char* nome, const QString& etichetta,
                                       const QStringList& voci);

// The areas of the plant: default warehouses, access-control settings, the
// access rules of the area (only their switch can be changed here; the
// wizard makes them), its terminals, activities and machines.
//
// Two layouts, fixed when the window is built: access control (rules,
// terminals, "Crea Regola", the registry's capacity column) and production
// (activities and machines). The ordinary constructor shows everything.
class TFormAree : public TFormRegistro {
    Q_OBJECT
public:
    // The wizard that makes access rules, opened modally by "Crea Regola".
    static const QString ClasseWizardRegole;   // "TFormWizardRegoleAccessi"

    explicit TFormAree(QWidget* owner = nullptr);
    // The window in one of its two layouts (true: access control).
    static TFormAree* CreateConModalita(QWidget* owner, bool ModalitaAccessi);
    ~TFormAree() override;

    bool actStampaExecute() override;

    // "Crea Regola" and "Dettaglio Area" (tests call them).
    void actCreaRegolaExecute();
    void StampaDettaglioArea();

    RowSet& Area() { return area_; }
    RowSet& Regole() { return regole_; }
    RowSet& Terminali() { return terminali_; }
    RowSet& Attivita() { return attivita_; }
    RowSet& Risorse() { return risorse_; }
    KvaReport& Report() { return report_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroAree;
    QGroupBox* gbArea;
    QLineEdit* editCodiceArea;
    QLineEdit* editNomeArea;
    QComboBox* comboMagazzinoRiferimento;
    QLineEdit* editNomeMagazzinoRiferimento;
    QComboBox* comboMagazzinoNC;
    QLineEdit* editNomeMagazzinoNC;
    QComboBox* comboMagazzinoScarti;
    QLineEdit* editNomeMagazzinoScarti;
    QTabWidget* schedeDettagli;            // "pcDettagli"
    QWidget* tabRegole;                    // "Regole di Accesso"
    QWidget* tabTerminali;                 // "Terminali Associati"
    QWidget* tabAttivita;                  // "Attivita x Area"
    QWidget* tabRisorse;                   // "Risorse x Area"
    QCheckBox* cbDaMonitorare;
    QSpinBox* spinAntiPassBack;
    QLabel* labelAntiPassBack;
    QLineEdit* editCapacitaArea;
    QLineEdit* editSogliaAttenzione;
    KvaGriglia* gridRegole;
    TFrameNavBarGriglia* navBarRegole;
    KvaGriglia* gridTerminali;
    KvaGriglia* gridAttivita;
    KvaGriglia* gridRisorse;
    QAction* actCreaRegola;
    QAction* actDettaglioArea;

protected:
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override;
    QString codiceSalvato() const override;
    QString didascaliaRecord() const override { return didascalia(); }
    QString didascaliaNuovo() const override { return QStringLiteral("Nuova Area"); }
    void eliminaSalvato(UnitOfWork& uow) override;
    // A refused delete leaves the area as the user edited it.
    void scartaModificheTestata() override {}
    QTabWidget* schedePagine() const override { return schedeDettagli; }
    QWidget* campoNuovo() const override;
    bool fuocoSulNuovo() const override { return true; }
    void recordMostrato(const QString& codice) override { caricaListe(codice); }
    const RowSet* testataMostrata() const override { return &area_; }

private:
    enum class Modalita { Completa, Accessi, Produzione };
    TFormAree(QWidget* owner, Modalita modalita);

    void creaTestata();
    void creaImpostazioniAccessi(QWidget* pagina);
    void creaSchede();
    void creaRegistro();
    void creaAzioni();
    void applicaModalita();
    void mostraArea();
    void caricaListe(const QString& codice);
    void antiPassBackCambiato(int valore);
    void preparaStampa();
    QString didascalia() const;

    Modalita modalita_;
    RowSet area_;
    RowSet regole_;
    RowSet terminali_;
    RowSet attivita_;
    RowSet risorse_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> magazziniStoccaggio_;
    std::shared_ptr<ListaLookup> magazziniNC_;
    std::shared_ptr<ListaLookup> magazziniScarti_;
    KvaReport report_;
    bool caricamento_ = false;
};
