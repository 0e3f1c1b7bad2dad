#pragma once
#include "core/Gestione.h"
#include "core/report/KvaReport.h"
#include "masterdata/fornitori/QualitaFornitore.h"
#include "masterdata/soggetti/OspiteFrameSoggetto.h"
#include <QByteArray>
#include <QString>
#include <QWidget>

class KvaEditData;
class KvaGriglia;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TFormKanvatra;
class TFrameNavBarGriglia;

// The page "Qualità" of the supplier window: the yearly evaluation of the
// supplier against the evaluation parameters, the trend of scores and
// non-conformities per year, the supplier's non-conformities (opening the
// non-conformity window through the window registry, absent while it is not
// registered) and the index of its quality documents. The rules are in
// QualitaFornitore.h; the window reads the page with the supplier and saves
// its two parts with its own unit of work.
class TFrameQualitaFornitore : public QWidget {
    Q_OBJECT
public:
    TFrameQualitaFornitore(OspiteFrameSoggetto ospite, QWidget* parent = nullptr);
    ~TFrameQualitaFornitore() override;

    // The supplier loaded by the window ("" none, or a new one): everything
    // is read for it, so nothing of the previous supplier stays.
    void caricaFornitore(const QString& codice);
    // After the window's save: the years and the trend are read again; the
    // evaluation shown stays.
    void dopoSalvataggio();
    // The two parts in place of the window's placeholders of the same names.
    void aggiungiParti(gestione::SalvataggioGestione& salvataggio);
    // F5: the evaluators are read again.
    void ricaricaListe();

    // The evaluation shown (its rows; empty when none), whose score the
    // supplier takes at the save.
    const RowSet& valutazioneMostrata() const { return dati_.valutazione; }
    DatiQualita& Dati() { return dati_; }

    // What the controls do (the tests call them).
    void NuovaQualificazione();
    // "Seleziona l'Anno": the shown year's changes are saved or dropped as
    // the user answers, then the chosen year is shown. When saving them fails
    // the error is raised and the shown year stays, its changes pending.
    void selezionaAnno(int anno);
    // A row of the trend focused: that year is shown the same way.
    void mostraAnnoTrend(int riga);
    void NuovaNonConformita();
    void apriNonConformita(int riga);
    // "Verbale di Qualificazione", through the window's stored-report print.
    // `tipo` is the qualification text, `fornitore` the supplier's code and name.
    void StampaVerbale(TFormKanvatra& finestra, const QString& tipo, const QString& fornitore,
                       const QByteArray& logo);

    // Components (objectName in quotes).
    QGroupBox* gbCheckList;                   // "gbCheckListQualificazione"
    QComboBox* comboSelezionaAnno;            // "cbSelezionaAnno"
    QLineEdit* editAnno;                      // "editAnno"
    QComboBox* comboResponsabile;             // "cbResponsabileQualificazione"
    KvaEditData* editDataQualificazione;      // "editDataQualificazione"
    QComboBox* comboIter;                     // "cbIterQualificazione"
    QPushButton* btnNuovaQualificazione;      // "btnNuovaQualificazione"
    KvaGriglia* gridValutazione;              // "gridValutazione"
    QPlainTextEdit* memoCriterio;             // "memoCriterioValutazione"
    KvaGriglia* gridTrend;                    // "gridTrendAnnuale"
    QPushButton* btnNuovaNonConformita;       // "btnNuovaNonConformita"
    KvaGriglia* gridNonConformita;            // "gridNonConformita"
    KvaGriglia* gridDocumenti;                // "gridDocumentazioneQualita"
    TFrameNavBarGriglia* navBarDocumenti;     // "navBarDocumentazioneQualita"

private:
    QWidget* creaCheckList();
    QWidget* creaTestata();
    QWidget* creaTrend();
    QWidget* creaNonConformita();
    QWidget* creaDocumenti();
    void collegaTestata();
    void riempiResponsabili();
    // Shows what dati_ holds now.
    void mostra();
    void mostraValutazione();
    void mostraAnni();
    void mostraCriterio();
    void aggiornaPulsanti();
    // The shown year's pending changes saved ("Si") or dropped ("No").
    void lasciaAnnoMostrato();
    void impostaTestata(const QString& colonna, const QVariant& valore);
    void confermaAnno();
    void confermaData();
    void confermaIter();
    QWidget* finestraNonConformita();

    OspiteFrameSoggetto ospite_;
    DatiQualita dati_;
    RowSet responsabili_;
    RowSet stampa_;
    KvaReport report_;
    bool caricando_ = false;
};
