#pragma once
#include "core/FattureInterfacce.h"
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "invoicing/creazione/CreazioneFatture.h"
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// "Creazione Fatture": the sales invoices of a period in one run. The
// selection (customers, their DDTs and order rows, the DDTs' lines) is a
// three-level grid whose "Da Fatturare" boxes steer the run; after a run the
// window checks, prints, mails or deletes the invoices it created. The rules
// are in CreazioneFatture.h and RisultatiCreazione.h; the after-run actions in
// TFormCreazioneFattureRisultati.cpp. An invoice window opened from the list
// of invoices without prices checks them again when it closes.
class TFormCreazioneFatture : public TFormGestione, public IProprietarioFattura {
    Q_OBJECT
public:
    explicit TFormCreazioneFatture(QWidget* owner = nullptr);
    ~TFormCreazioneFatture() override;

    // ---- IProprietarioFattura ----
    void DopoChiusuraFattura() override;

    // ---- handlers ----
    void editClientePropertiesValidate();
    void btnVisualizzaDDTClick();
    void btnCreaFattureClick();
    // (TFormCreazioneFattureRisultati.cpp)
    void ControllaPrezziMancanti();
    void btnStampaFattureClick();
    void btnInviaFattureXemailClick();
    void btnEliminaFattureClick();
    void gridFattureErratenumero_fatturaPropertiesButtonClick(int riga);

    // ---- state ----
    creazioneFatture::Selezione& Selezione() { return selezione_; }
    const creazioneFatture::EsitoCreazione& Esito() const { return esito_; }
    const QList<int>& FattureCreate() const { return esito_.fattureCreate; }
    RowSet& FattureErrate() { return fattureErrate_; }   // mdFattureErrate
    bool PannelloRisultatiVisibile() const;

    // ---- components ----
    KvaEditData* editDataDal = nullptr;
    KvaEditData* editDataAl = nullptr;
    QComboBox* editCliente = nullptr;
    QLineEdit* editRagSociale = nullptr;
    KvaEditData* editDataFattura = nullptr;
    QPushButton* btnVisualizzaDDT = nullptr;
    QPushButton* btnCreaFatture = nullptr;
    QPushButton* btnStampaFatture = nullptr;
    QPushButton* btnEliminaFatture = nullptr;
    QPushButton* btnInviaFattureXemail = nullptr;
    QWidget* pnlRisultati = nullptr;
    KvaGriglia* gridClientiDaFatturare = nullptr;
    KvaGriglia* gridDDTDaFatturare = nullptr;
    KvaGriglia* gridRigheDDTDaFatturare = nullptr;
    KvaGriglia* gridFattureErrate = nullptr;
    QProgressBar* barraAvanzamento = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaParametri();
    void creaGriglie();
    void creaGrigliaErrori();
    void ApriTabelleAppoggio();
    void dateCambiate();
    void clienteCambiato(int riga);
    void ddtCambiato(int riga);
    RowSet ddtDelCliente(int rigaCliente) const;
    void mostraRisultati(bool visibili);
    void mostraFattureErrate();
    void abilitaRisultati(bool abilitati);
    creazioneFatture::Periodo periodo();
    QDate dataFattura();

    Connection& db_;
    RowSet parametri_;   // Dal, Al, Cliente, Data Fattura
    LegameCampi* legami_ = nullptr;
    std::shared_ptr<ListaLookup> clienti_;
    creazioneFatture::Selezione selezione_;
    creazioneFatture::Periodo periodoSelezione_;   // the period "Visualizza" read the selection for
    creazioneFatture::EsitoCreazione esito_;
    RowSet fattureErrate_;
};
