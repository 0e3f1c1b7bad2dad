#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include <QString>

class KvaGriglia;
class QAction;
class QLabel;
class QLineEdit;
class QTimer;
class ServerLotti;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Sezionatura Materiali": a received lot (typed, asked with "Inserisci
// Lotto" or sent by a barcode reader on this computer) is cut into lots of
// the articles dragged from the registry of its homogeneous category (rules
// in Sezionatura.h). The readers' server starts with "Lettura Automatica" and
// stops when the window closes.
class TFormSezionaturaMateriali : public TFormGestione {
    Q_OBJECT
public:
    // The lot-label print of goods receipt, reached through the window
    // registry; without it "&Stampa" stays hidden.
    static const QString ServizioEtichettaLotto;   // "TDataModuleStampaLottoIngresso.StampaEtichettaLotto"
    using FirmaEtichettaLotto = void(int IdLotto, bool Anteprima);

    explicit TFormSezionaturaMateriali(QWidget* owner = nullptr);
    ~TFormSezionaturaMateriali() override;

    void salvaDati() override;
    void actSalvaExecute() override;
    bool actStampaExecute() override;
    void actAnnullaExecute() override;

    // What the controls and the readers do (tests call them).
    void ConvalidaLotto();                                         // "Lotto" validated
    QString ElaboraRichiestaLotto(const QString& IdLottoTesto);    // the answer
    void InserisciLotto();                                         // "Inserisci Lotto"
    void LetturaAutomatica();                                      // "Lettura Automatica" clicked
    void timerQueryTimer();
    bool AggiungiFiglio(const PayloadRegistro& payload);
    void EliminaFiglio();
    QByteArray RichiestaTerminale(const QByteArray& richiesta);   // one reader request, its reply

    // The lot last accepted (typed or read), and the lot whose data the
    // window shows (the one a save sections), once loaded.
    int IdLottoCorrente() const { return idLottoCorrente_; }
    int IdLottoMostrato() const { return idLottoMostrato_; }
    bool SolaLetturaLotto() const { return solaLetturaLotto_; }
    RowSet& ArticoliFigli() { return figli_; }
    const RowSet& LottoIngresso() const { return lotto_; }
    ServerLotti* Server() const { return server_; }

    // Components (objectName as the name).
    QLineEdit* dbEditLotto = nullptr;
    QLineEdit* editCodiceArticolo = nullptr;
    QLineEdit* editDescrizione = nullptr;
    QLineEdit* editGiacenza = nullptr;
    QLineEdit* editUnitaMisura = nullptr;
    QLineEdit* editCaratteristica = nullptr;
    QLabel* lblStato = nullptr;
    KvaGriglia* gridArticoliEquivalenti = nullptr;
    TFrameNavBarGriglia* navBarFigli = nullptr;
    TFrameRegistroSpalla* frameRegistroLottiFigli = nullptr;
    QAction* btnLettura = nullptr;
    QAction* actInserisciLotto = nullptr;
    QTimer* timerQuery = nullptr;

protected:
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void creaTestata();
    void creaFigli();
    void creaRegistro();
    void accettaLotto(int id);
    void mostraLotto();
    void messaggio(const QString& testo);

    RowSet lotto_;
    RowSet figli_;
    ServerLotti* server_ = nullptr;
    int idLottoCorrente_ = -1;
    int idLottoMostrato_ = -1;
    bool solaLetturaLotto_ = true;
};
