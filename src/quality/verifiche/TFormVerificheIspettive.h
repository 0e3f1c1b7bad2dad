#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "quality/verifiche/VerificheIspettive.h"
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;

// "Verifiche Ispettive Interne": the audits of the firm's processes planned
// over the months of a year, each with its check list. The planning sheet
// shows every process; a double click on a month plans its audit there.
class TFormVerificheIspettive : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormVerificheIspettive(QWidget* owner = nullptr);
    ~TFormVerificheIspettive() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    bool actNuovoExecute() override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    bool actEliminaExecute() override;

    // A double click on the sheet: `riga` a row of the sheet, `campo` the
    // column clicked ("codice_processo" or a month).
    void pianificaDaGriglia(int riga, const QString& campo);
    // "Genera Nuovo Piano" and "Crea Nuova Check List".
    void generaNuovoPiano();
    void mostraCopiaChecklist();
    void creaNuovaChecklist();

    int Anno() const { return anno_; }
    RowSet& Verifica() { return verifica_; }
    RowSet& Checklist() { return checklist_; }
    RowSet& Pianificazione() { return pianificazione_; }
    verificheIspettive::LimitiData LimitiDataVerifica() const { return limiti_; }

    TFrameRegistroSpalla* frameRegistroAnni = nullptr;
    QGroupBox* gbPianificazione;       // "Prospetto di Pianificazione Processi"
    KvaGriglia* gridPianificazione;
    QGroupBox* gbDettaglio;            // "Dettaglio Processo"
    QLineEdit* editAnno;
    QLineEdit* editMese;
    QLineEdit* editIdVerifica;
    QLineEdit* editProcesso;
    QCheckBox* cbPianificato;
    QLineEdit* editIspettore;
    KvaEditData* editData;
    QComboBox* cbEsito;
    QCheckBox* cbEseguito;
    QGroupBox* gbChecklist;            // "Verifica Ispettiva - Check List"
    KvaGriglia* gridChecklist;
    TFrameNavBarGriglia* navBarChecklist;
    QDockWidget* dpNuovaPianificazione = nullptr;   // "Nuova Pianificazione Processi"
    QComboBox* cbAnnoNuovo;
    QComboBox* cbMeseNuovo;
    QComboBox* cbProcessoNuovo;
    QCheckBox* cbPianificatoNuovo;
    QPushButton* btnGeneraNuovoPiano;
    QDockWidget* dpCopiaChecklist = nullptr;        // "Copia Check List"
    QComboBox* cbAnnoCopia;
    QComboBox* cbMeseCopia;
    QComboBox* cbProcessoCopia;
    QPushButton* btnCreaNuovaChecklist;
    QAction* actCopiaChecklist;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaPianificazione();
    void creaDettaglio();
    void creaChecklist();
    QDockWidget* creaPannello(const QString& titolo, const QString& nome, QComboBox*& anno, QComboBox*& mese,
                              QComboBox*& processo, QWidget* extra);
    void creaRegistro();
    // The year's sheet, the focus on `processo` (the first row when absent);
    // the audit and check list of that row are read when `dettaglio`.
    void caricaAnno(int anno, const QString& processo = {}, bool dettaglio = true);
    void caricaDettaglio(int riga);
    void mostraDettaglio();
    void rigaPianificazioneCambiata(int riga);
    void abilitaPannelli(bool abilita);
    void impostaLimiti();
    QString processoCorrente() const;
    verificheIspettive::ChiaveVerifica chiavePannello(QComboBox* anno, QComboBox* mese, QComboBox* processo) const;
    void svuotaPannello(QComboBox* anno, QComboBox* mese, QComboBox* processo);
    void segnaModificato();

    int anno_ = 0;
    int rigaDettaglio_ = -1;
    bool senzaDettaglio_ = false;
    verificheIspettive::LimitiData limiti_;
    RowSet pianificazione_;
    RowSet verifica_;
    RowSet checklist_;
    RowSet processi_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> esiti_;
};
