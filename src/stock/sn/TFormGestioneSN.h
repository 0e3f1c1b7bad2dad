#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include <memory>

class KvaGriglia;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TFrameIntervalloTemporale;
class TFrameNavBarGriglia;

// "Gestione SN": one serial number at a time, with its phases, the people
// and machines that worked on it, its defects, movements and notes. Every
// change is written at once by its own button (no side registry, no
// new/save/delete): back to the previous phase, out of the process, notes,
// repair.
class TFormGestioneSN : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormGestioneSN(QWidget* owner = nullptr);
    ~TFormGestioneSN() override;

    // Searches `SN` of the article; other windows call it.
    Q_INVOKABLE void CercaSNArticolo(const QString& CodiceArticolo, int SN);

    void btnCercaClick();
    int FasePrecedente();
    void rgOperazioniClick();
    void btnConfermaModificaClick();
    void btnSalvaNoteClick();
    void btnMovimentiClick();
    void btnConfermaRiparazioneClick();
    void editOrdiniClienteDblClick();
    void editDDTUscitaDblClick();
    // The defect code chosen in a row: its name becomes the description.
    void impostaCodiceDifetto(int riga, const QString& codice);
    void CaricaListe();
    // F5: the defect codes are read again.
    void AggiornaDati() override;

    int SNCorrente = 0;
    const RowSet& vistaSN() const { return vista_; }
    const RowSet& queryFasi() const { return fasi_; }
    const RowSet& queryLavorazioni() const { return lavorazioni_; }
    const RowSet& QueryRisorse() const { return risorse_; }
    const RowSet& queryMovimenti() const { return movimenti_; }
    RowSet& queryDifettiSN() { return difetti_; }

    QRadioButton* rbArticolo;
    QRadioButton* rbPartNumber;
    QComboBox* editCodice;
    QComboBox* editSN;
    QPushButton* btnCerca;

    QLineEdit* editArticolo;
    QLineEdit* editDescrizione;
    QLineEdit* editRevisione;
    QLineEdit* editCommessa;
    QLineEdit* editAttivita;
    QLineEdit* editFase;
    QLineEdit* editArticoloBase;
    QLineEdit* editSNBase;
    QLineEdit* editQtaCommessa;
    QCheckBox* cbScarto;
    QCheckBox* cbConsegnato;
    QLineEdit* editMagazzino;
    QCheckBox* cbEliminato;
    QCheckBox* cbFinito;
    QLabel* lblStato;
    QLineEdit* editOrdiniCliente;
    QLineEdit* editLottoConsegna;
    QLineEdit* editDDTUscita;
    QLineEdit* editDataConsegna;
    QLineEdit* editCreazioneLotto;

    QTabWidget* pcDettagli;
    KvaGriglia* gridFasi;
    KvaGriglia* gridRisorse;

    QComboBox* editAttivitaRiparazione;
    QComboBox* editOperatore;
    QDateTimeEdit* EditInizio;
    QDateTimeEdit* EditFine;
    KvaGriglia* gridRighe;
    TFrameNavBarGriglia* navBarDifetti;
    QPlainTextEdit* memoNote;
    QPushButton* btnConfermaRiparazione;

    QCheckBox* cbFiltraPerData;
    TFrameIntervalloTemporale* frameIntervallo;
    QCheckBox* cbEscludiContropartita;
    QComboBox* cbTipoMovimento;
    QPushButton* btnMovimenti;
    KvaGriglia* gridMovimenti;

    QPlainTextEdit* memoNoteSN;
    QPushButton* btnSalvaNote;

    QRadioButton* rbTogliDalProcesso;
    QRadioButton* rbFasePrecedente;
    QLineEdit* editFaseDestinazione;
    QLineEdit* editAttivitaDestinazione;
    QPushButton* btnConfermaModifica;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* creaRicerca();
    QWidget* creaDettaglio();
    QWidget* creaFasi();
    QWidget* creaRiparazione();
    QWidget* creaMovimenti();
    QWidget* creaNote();
    QWidget* creaOperazioni();
    void collega();
    void caricaArticoli();
    void caricaSeriali();
    QString articoloScelto() const;
    void cerca(const QString& codiceArticolo, const QString& testoSN);
    void mostraSN();
    void filtraRisorse(int riga);
    void difettoFocalizzato(int riga);
    void nbiAggiungiDifettoClick();

    RowSet articoli_;
    RowSet vista_;
    RowSet fasi_;
    RowSet dove_;
    RowSet carico_;
    RowSet lavorazioni_;
    RowSet risorse_;
    RowSet risorseLavorazione_;
    RowSet difetti_;
    RowSet movimenti_;
    RowSet attivita_;
    RowSet operatori_;
    std::shared_ptr<ListaLookup> codiciDifetto_;
    int rigaNota_ = -1;
    bool mostrato_ = false;
};
