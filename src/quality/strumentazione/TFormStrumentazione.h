#pragma once
#include "core/TFormGestione.h"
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
class TFormStrumentazione : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormStrumentazione(QWidget* owner = nullptr);
    ~TFormStrumentazione() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    bool actNuovoExecute() override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    bool actEliminaExecute() override;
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

private:
    QWidget* creaDati();
    QWidget* creaControlli();
    void creaRegistro();
    void carica(const QString& codice);
    void mostra();
    void mostraControllo(int riga);
    void riposiziona(const QString& codice);
    QString codice() const;

    RowSet strumento_;
    RowSet controlli_;
    RowSet stampa_;
    LegameCampi* legami_;
    LegameCampi* legamiControllo_;
    KvaReport report_;
};
