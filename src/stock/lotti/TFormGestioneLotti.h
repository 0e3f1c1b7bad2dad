#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "stock/lotti/lotti.h"

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// "FormGestioneLotti": finds lots by article, lot id, production lot code or
// production date and corrects their data. Lots are never created or
// deleted here; the lot id and the data of other records (article
// description and class, delivery note, supplier, job order) are read only.
class TFormGestioneLotti : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormGestioneLotti(QWidget* owner = nullptr);
    ~TFormGestioneLotti() override;

    void salvaDati() override;
    void AnnullaModifiche() override;

    void btnCercaClick();
    lotti::Ricerca RicercaScelta() const;
    RowSet& queryRisultatoRicerca() { return risultato_; }
    const RowSet& queryScarti() const { return scarti_; }

    QGroupBox* gbCodificaArticolo;
    QRadioButton* rbArticolo;
    QRadioButton* rbLottoArticolo;
    QRadioButton* rbLottoProduzione;
    QRadioButton* rbDataProduzione;
    QComboBox* editCodice;
    QComboBox* editLotto;
    QLineEdit* editLottoProduzione;
    KvaEditData* editDataProduzione;
    QPushButton* btnCerca;
    KvaGriglia* gridRisultato;

    QLineEdit* editIdLotto;
    QLineEdit* editCodiceArticolo;
    QLineEdit* editDescrizioneArticolo;
    QLineEdit* editRevisione;
    QLineEdit* editTipoArticolo;
    QLineEdit* editDataCreazione;
    QLineEdit* editQtaLotto;
    QLineEdit* editQtaProdotta;
    QLabel* lblUMLotto;
    QLabel* lblUMProdotta;
    QLineEdit* editCodiceCommessa;
    QLineEdit* editCodiceLottoAzienda;
    QLineEdit* editCodiceLottoFornitore;
    KvaEditData* editDataScadenza;
    QLineEdit* editDataScadenzaProdotto;
    QLineEdit* editIdDdtIngresso;
    QLineEdit* editCodiceDdtIngresso;
    KvaEditData* editDataDdtIngresso;
    QLineEdit* editCodiceFornitore;
    QLineEdit* editNomeFornitore;
    QLineEdit* editQtaScarti;
    QPlainTextEdit* memoNoteLotto;

private:
    QWidget* creaRicerca();
    QWidget* creaDettaglio();
    void collegaCampi();
    void rbClick();
    void caricaLookup(QComboBox* combo, const RowSet& righe);
    QVariant valoreRicerca() const;
    void rigaFocalizzata(int riga);
    void caricaScarti();
    void queryRisultatoRicercaAfterEdit();

    RowSet risultato_;
    RowSet scarti_;
    LegameCampi* legami_;
};
