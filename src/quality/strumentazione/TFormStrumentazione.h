#pragma once
#include "core/TFormRegistro.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include <QDateTime>
#include <functional>

class KvaGriglia;
class LegameCampi;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TFrameAllegati;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;

// "Strumentazione": the register of the measuring instruments with their
// control plan; each save of an instrument with a frequency plans its next
// control once the last one is carried out. Prints the list of instruments.
//
// The save and the delete take the instrument's guard in its module
// (strumentazione::TipoStrumento, its version read with the row).
class TFormStrumentazione : public TFormRegistro {
    Q_OBJECT
public:
    explicit TFormStrumentazione(QWidget* owner = nullptr);
    ~TFormStrumentazione() override;

    void salvaDati() override;
    void AnnullaModifiche() override;
    // "elenco_strumenti.fr3" over the registry's rows.
    bool actStampaExecute() override;

    // The "Tipologia" entry (0 to 3) chosen.
    void ImpostaTipologia(int indice);
    // The moment a save plans from (the database's now, unless a test sets it).
    std::function<QDateTime()> Adesso;

    RowSet& Strumento() { return strumento_; }
    RowSet& Controlli() { return controlli_; }
    const KvaReport& Report() const { return report_; }
    const RowSet& DatasetStampa() const { return stampa_; }

    TFrameRegistroSpalla* frameRegistroStrumenti = nullptr;   // "Registro Strumenti"
    QComboBox* cbTipologia;
    QGroupBox* gbStrumento;        // "Strumenti"
    QLineEdit* editCodice;
    QLineEdit* editDescrizione;
    QLineEdit* editTipo;
    QTabWidget* pcStrumento;
    QLineEdit* editFrequenza;      // "Controlli (in mesi)"
    QCheckBox* cbNonSoggetto;
    QCheckBox* cbDismesso;
    KvaGriglia* gridControlli;
    TFrameNavBarGriglia* navBarControlli;
    QPlainTextEdit* memoEsitoControllo;
    QPlainTextEdit* memoNoteControllo;
    TFrameAllegati* frameAllegati = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override { mostra(); }
    QString codiceSalvato() const override;
    QString didascaliaRecord() const override;
    void eliminaSalvato(UnitOfWork& uow) override;
    void scartaModificheTestata() override { strumento_.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return pcStrumento; }
    QWidget* campoNuovo() const override { return editCodice; }
    bool fuocoSulNuovo() const override { return true; }
    bool nuovoModificato() const override { return true; }
    void recordMostrato(const QString& codice) override;

private:
    QWidget* creaDati();
    QWidget* creaControlli();
    void creaRegistro();
    void mostra();
    void mostraControllo(int riga);
    QString codice() const;

    RowSet strumento_;
    RowSet controlli_;
    RowSet stampa_;
    LegameCampi* legami_;
    LegameCampi* legamiControllo_;
    KvaReport report_;
};
