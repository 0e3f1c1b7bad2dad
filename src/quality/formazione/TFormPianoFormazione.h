#pragma once
#include "core/TFormGestione.h"
#include "core/grid/MimeRegistro.h"
#include "core/report/KvaReport.h"
#include "quality/formazione/PianoFormazione.h"
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;

// "Piano Formazione": the yearly training plan in revisions, with its
// courses, each course's training activities and attendees. Only a year's
// latest revision may be changed; "Revisiona Piano" has the server keep a
// copy of it and raise its revision.
class TFormPianoFormazione : public TFormGestione {
    Q_OBJECT
public:
    enum class Stampa { Piano, SingoloCorso, RegistroPresenze };

    explicit TFormPianoFormazione(QWidget* owner = nullptr);
    ~TFormPianoFormazione() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    bool actNuovoExecute() override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    bool actEliminaExecute() override;
    bool actStampaExecute() override;

    void stampa(Stampa tipo);
    void revisionaPiano();
    void aggiungiCorso();
    // Loads a revision chosen in "Revisioni".
    void caricaRevisione(const QVariant& idPiano);
    // A drop of operators on the attendees.
    bool rilascioOperatori(const PayloadRegistro& payload);
    void aggiungiAttivita();
    bool corsoDaSalvare();
    // The "Docente" choice of the focused activity.
    void impostaDocente(bool interno);

    DatiPianoFormazione& Dati() { return dati_; }
    bool SolaLettura() const { return solaLettura_; }
    const KvaReport& Report() const { return report_; }

    TFrameRegistroSpalla* frameRegistroPiani = nullptr;       // "Registro Piano Formazione"
    TFrameRegistroSpalla* frameRegistroRevisioni = nullptr;   // "Revisioni"
    TFrameRegistroSpalla* frameRegistroOperatori = nullptr;   // "Registro Operatori"
    QGroupBox* gbPiano;           // "Piano Formazione"
    QLineEdit* editId;
    QLineEdit* editRevisione;
    QLineEdit* editAnno;
    KvaEditData* editDataRevisione;
    QLineEdit* editBudget;
    KvaGriglia* gridCorsi;
    TFrameNavBarGriglia* navBarCorsi;
    KvaGriglia* gridAttivita;
    TFrameNavBarGriglia* navBarAttivita;
    QRadioButton* rbInterno;
    QRadioButton* rbEsterno;
    QComboBox* cbDocente;         // "Operatore"
    QComboBox* cbSocieta;         // "Società"
    KvaGriglia* gridDestinatari;
    TFrameNavBarGriglia* navBarDestinatari;
    QAction* actStampaPiano;      // "&Piano Formazione Anno/Revisione Corrente"
    QAction* actStampaCorso;      // "&Singolo Corso"
    QAction* actStampaRegistro;   // "&Registro Presenze"
    QAction* actRevisionaPiano;   // "Revisiona Piano"

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaPiano();
    QWidget* creaCorsi();
    QWidget* creaAttivita();
    QWidget* creaDestinatari();
    void creaRegistri();
    void creaAzioni();
    void mostra();
    void mostraDettagli();
    void mostraAttivita(int riga);
    void corsoCambiato(int riga);
    void aggiornaRevisioni(int anno, const QVariant& idPiano);
    void applicaSolaLettura();
    void focalizzaCorso(const QVariant& idCorso);
    QVariant idPiano() const;

    DatiPianoFormazione dati_;
    LegameCampi* legamiPiano_;
    LegameCampi* legamiAttivita_;
    std::shared_ptr<ListaLookup> societa_;
    std::shared_ptr<ListaLookup> operatori_;
    KvaReport report_;
    RowSet stampaTestata_;
    RowSet stampaCorsi_;
    RowSet stampaAttivita_;
    RowSet stampaDestinatari_;
    bool solaLettura_ = false;
    bool silenzioso_ = false;
};
