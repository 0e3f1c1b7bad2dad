#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"

class KvaGriglia;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class ServerPrelievi;
class TFrameRegistroSpalla;

// "Prelievi Produzione": a production pick per job order and phases, its
// components and their stock lines, picked by hand or from the handheld
// terminals while "Prelievo Automatico" is down (ServerPrelievi), executed as
// "801" movements. Rules: PrelieviProduzione.h. The base record cycle's
// "Salva", "Elimina" and "Annulla" are hidden; closing deletes a shown pick
// not executed.
class TFormPrelieviProduzione : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormPrelieviProduzione(QWidget* owner = nullptr);
    ~TFormPrelieviProduzione() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    bool actNuovoExecute() override;
    void salvaDati() override;
    bool actStampaExecute() override;

    void btnCaricaComponentiClick();
    void actAnnullaPrelievoExecute();
    void actPrelievoAutomaticoExecute(bool attivo);
    void actMovimentaMagazzinoExecute();
    // An edit of "Qta da Prelevare" on a line.
    void impostaQuantitaRiga(int riga, const Decimal& quantita);

    int IdPrelievo() const { return id_; }
    const RowSet& Componenti() const { return componenti_; }
    const RowSet& Righe() const { return righe_; }
    ServerPrelievi* Server() const { return server_; }

    QLineEdit* edIdPrelievo;
    QLineEdit* edNote;
    QComboBox* lkCommessa;
    QComboBox* lkOperatore;
    QListWidget* lbFasi;           // "Fasi di Lavorazione"
    QPushButton* btnCaricaComponenti;
    KvaGriglia* gridComponenti;    // "Dettaglio Componenti"
    KvaGriglia* gridRighe;         // "Dettaglio Lotti/Magazzini"
    QAction* actAnnullaPrelievo;
    QAction* actPrelievoAutomatico;
    QAction* actMovimentaMagazzino;
    TFrameRegistroSpalla* frameRegistroPrelievi;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void carica(int id);
    void caricaRighe();
    void riempiFasi();
    void modoSolaLettura(bool salvato);
    QByteArray rispostaTerminale(const QByteArray& richiesta);

    int id_ = 0;
    bool movimentato_ = false;
    RowSet componenti_;
    RowSet righe_;
    ServerPrelievi* server_;
    KvaReport report_;
};
