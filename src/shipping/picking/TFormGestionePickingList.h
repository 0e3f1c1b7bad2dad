#pragma once
#include "core/TFormGestione.h"
#include "db/Decimal.h"
#include "db/RowSet.h"

class KvaGriglia;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TFrameNavBarGriglia;
class TFramePrelieviFile;
class TFrameRegistroSpalla;

// "Gestione Picking List": one picking list at a time with the rows it asks
// for beside what was picked, the manual entry of picks ("Inizio Prelievo"
// unlocks it), the picks grouped by packing, the batch files of the
// terminals ("Prelievi", dragged onto the rows) and the deletions. Picking
// lists are never created here. The rules live in picking:: (PickingList.h,
// LetturePicking.h).
class TFormGestionePickingList : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormGestionePickingList(QWidget* owner = nullptr);
    ~TFormGestionePickingList() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void AggiornaDati() override;
    void SetStato(TFormGestioneStato Value) override;
    bool actEliminaExecute() override;
    bool actStampaExecute() override;

    // The picking list shown; 0 when none.
    int IdPicking() const { return idPicking_; }

    void CaricaTestata(int IdPicking);
    void CaricaRighe(int IdPicking);
    void CaricaPacking(int IdPicking);
    void AbilitaInserimento(bool Abilita);
    bool InserimentoAbilitato() const { return inserimentoAbilitato_; }
    void CaricaRevisioniArticolo();
    void CaricaDatiArticolo();

    void btnInizioPrelievoClick();
    void btnTerminaPrelievoClick();
    void btnModificaPrelievoClick();
    void AnnullaInserimento();
    void btnRefreshPickingClick();
    void btnInserisciRigheClick();
    // A double click on a row of "Righe Inserite" (source row).
    void RigaRigheDoppioClick(int riga);
    void EliminaPrelievi();   // on the focused row of "Righe Inserite"
    void EliminaPrelievo();   // on the focused pick of "Elenco Ingressi"
    void CreaPacking();
    void EliminaPacking();    // on the focused packing of "Elenco Ingressi"

    // One reading as a pick of the shown list; false (after the message) when it failed.
    bool RegistraLettura(const QString& Barcode, const QString& Magazzino, const Decimal& Quantita);
    // A batch file of the "Prelievi" panel (plain name) dropped onto the rows.
    void ElaboraFilePrelievi(const QString& NomeFile);

    RowSet& Testata() { return testata_; }
    RowSet& Righe() { return righe_; }
    RowSet& Ordini() { return ordini_; }
    RowSet& Prelievi() { return prelievi_; }

    // Components.
    QComboBox* editFiltroAvanzato = nullptr;   // "Tipologia"
    QLineEdit* editCodiceSoggetto = nullptr;
    QLineEdit* editIdPicking = nullptr;
    QLineEdit* editDataPicking = nullptr;
    QCheckBox* editEseguita = nullptr;
    QLineEdit* editCausaleSpedizione = nullptr;
    QLineEdit* editRagioneSociale = nullptr;
    QLineEdit* editIndirizzoDestinazione = nullptr;
    QLineEdit* editCittaDestinazione = nullptr;
    KvaGriglia* gridOrdiniPicking = nullptr;
    KvaGriglia* gridRighePickingList = nullptr;
    TFrameNavBarGriglia* FrameNavBarGriglia1 = nullptr;
    KvaGriglia* gridElencoLotti = nullptr;
    TFrameNavBarGriglia* FrameNavBarGrigliaElencoLotti = nullptr;
    QAction* nbiEtichettaPacking = nullptr;
    QAction* nbiCreaPacking = nullptr;
    QAction* nbiEliminaPacking = nullptr;
    QComboBox* editCodiceArticolo = nullptr;
    QComboBox* editRevisione = nullptr;
    QLineEdit* editQuantita = nullptr;
    QLineEdit* editLotto = nullptr;
    QLineEdit* editSN = nullptr;
    QComboBox* editMagazzino = nullptr;
    QLineEdit* editDescrizione = nullptr;
    QLineEdit* editUM = nullptr;
    QPushButton* btnInserisciRighe = nullptr;
    QAction* btnInizioPrelievo = nullptr;
    QAction* btnModificaPrelievo = nullptr;
    QAction* btnTerminaPrelievo = nullptr;
    QAction* dxBarLargeButton2 = nullptr;      // "Annulla Inserimento"
    QAction* btnRefreshPicking = nullptr;
    TFrameRegistroSpalla* frameRegistroPicking = nullptr;
    TFramePrelieviFile* framePrelievi = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaBarra();
    QWidget* creaTestata(QWidget* area);
    QWidget* creaRighe(QWidget* area);
    QWidget* creaPacking(QWidget* area);
    QWidget* creaInserimento(QWidget* area);
    void creaRegistro();
    void creaPrelievi();
    void ApriTabelleAppoggio();
    void impostaTipologia();
    void mostraTestata();
    void chiudi();
    void pulsantiPrelievo();
    void dopoEliminazionePrelievi();
    int rigaPackingFocalizzata() const;
    QVariant packingFocalizzata(bool& trovata) const;

    Connection& db_;
    int idPicking_ = 0;
    bool inserimentoAbilitato_ = false;
    RowSet testata_;
    RowSet righe_;
    RowSet ordini_;
    RowSet prelievi_;
    RowSet articoli_;
    RowSet magazzini_;
};
