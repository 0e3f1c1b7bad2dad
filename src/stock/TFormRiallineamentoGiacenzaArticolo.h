#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "stock/Riallineamento.h"
#include <QDialog>
#include <QVariant>
#include <QVariantList>
#include <functional>

class KvaEditData;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Riallineamento Giacenza Articolo": corrects the stock of one article in one
// warehouse (and lot, for a traceable article) with one "999" movement, and
// creates a new lot with its opening movement. The caller hands over four
// texts with ImpostaArticolo and runs exec(): OK once a realignment went
// through (or there was nothing to change).
class TFormRiallineamentoGiacenzaArticolo : public QDialog {
    Q_OBJECT
public:
    // The lot-label services of purchasing, through the window registry.
    static const QString ServizioEtichettaProduzione;   // void(int IdLotto, bool Anteprima, int Copie)
    static const QString ServizioEtichettaNuovoLotto;   // void(int IdLotto)
    static const QString ServizioEtichettaIngresso;     // see FirmaEtichettaIngresso
    using FirmaEtichettaProduzione = void(int IdLotto, bool Anteprima, int Copie);
    using FirmaEtichettaNuovoLotto = void(int IdLotto);
    using FirmaEtichettaIngresso = void(const QString& CodiceArticolo, int Revisione, int IdDdtIngresso,
                                        const Decimal& QuantitaPerEtichetta, bool Anteprima);

    explicit TFormRiallineamentoGiacenzaArticolo(QWidget* owner = nullptr);
    ~TFormRiallineamentoGiacenzaArticolo() override;

    // Article code, revision ("-1" = none), warehouse, current stock.
    Q_INVOKABLE void ImpostaArticolo(QVariantList Parametri);

    const RowSet& Magazzini() const { return magazzini_; }
    const RowSet& Lotti() const { return lotti_; }
    QVariant IdNuovoLotto() const { return idNuovoLotto_; }

    QLineEdit* edArticolo;
    QLineEdit* edRevisione;
    QComboBox* edMagazzino;
    QLabel* lblLotto;
    QComboBox* cbLotto;
    QCheckBox* cbLottiNulli;
    QPushButton* btnStampaLotto;
    QLineEdit* edGiacenza;
    QLineEdit* edNuova;
    QLabel* lblUM;
    QDateTimeEdit* editDataOra;
    QPushButton* btnConferma;
    QPushButton* btnAnnulla;
    QGroupBox* gbNuovoLotto;
    QLineEdit* edQtaLotto;
    QLabel* lblCodiceLotto;
    QLineEdit* edCodiceLotto;
    KvaEditData* edScadenza;
    QLineEdit* edScadenzaStringa;
    QPushButton* btnCreaLotto;
    QPushButton* btnStampaNuovoLotto;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void costruisci();
    QWidget* costruisciNuovoLotto();
    void collega();
    void protetto(const std::function<void()>& f);

    void btnConfermaClick();
    void btnCreaLottoClick();
    void btnStampaLottoClick();
    void btnStampaNuovoLottoClick();
    void cbLottiNulliClick();
    void cbLottoPropertiesChange();
    void edMagazzinoPropertiesChange();
    void editDataOraPropertiesEditValueChanged();

    void caricaMagazzini(const QDateTime& momento);
    void caricaLotti();
    void mostraGiacenza(const QVariant& giacenza, bool ancheNuova);
    void posizionaMagazzino(const QString& codice);
    int rigaMagazzino(const QString& codice) const;
    QString magazzinoScelto() const;
    QVariant lottoScelto() const;
    void stampa(const QVariant& lotto);
    void aggiornaPulsantiStampa();

    riallineamento::Parametri parametri_;
    riallineamento::Articolo articolo_;
    Decimal giacenzaEsatta_;
    RowSet magazzini_;
    RowSet lotti_;
    QVariant idNuovoLotto_;
    bool caricamento_ = false;
};
