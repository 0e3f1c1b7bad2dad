#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "shipping/packing/Packing.h"
#include <vector>

class KvaGriglia;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Gestione Packing": goods made ready for one subject. Saved packings are
// read-only until "Modifica"; a packing held by a delivery note cannot be
// changed or deleted. Rows come from the article registry, the open order
// rows, the serial and lot lists (drops onto the rows) or are typed in; the
// rules live in packing::.
class TFormGestionePacking : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormGestionePacking(QWidget* owner = nullptr);
    ~TFormGestionePacking() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    void SetStato(TFormGestioneStato Value) override;
    void AggiornaDati() override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;
    bool actStampaExecute() override;

    void btnModificaClick();
    void ImpostaSolaLettura(bool Value);
    bool SolaLettura() const { return solaLettura_; }
    bool NuovaPacking() const { return nuovaPacking_; }
    void ImpostaCausale();
    void ImpostaSoggetto(const QString& codice);
    void RicaricaOrdiniCliente();
    void RicaricaOrdiniFornitori();
    void RicaricaLotti(bool Tutti);
    // This window's list of the rows' article codes and serials (not shared with other windows).
    const QString& SerialiInPacking() const { return serialiInPacking_; }

    // Drops onto the rows; `riga` is the target row (-1: elsewhere). Tests call it.
    bool RilascioRighe(const PayloadRegistro& payload, int riga);
    void RimuoviRiferimentoOrdine();
    void AssociaOrdineAlleRighe();
    void EliminaRiga(int riga);

    RowSet& Testata() { return testata_; }
    RowSet& Righe() { return righe_; }
    RowSet& Ordini() { return ordini_; }
    RowSet& Seriali() { return seriali_; }
    RowSet& Lotti() { return lotti_; }

    // Components.
    QLineEdit* editIdPacking = nullptr;
    QDateTimeEdit* editDataCreazione = nullptr;
    QLineEdit* editDataConsegna = nullptr;
    QComboBox* editCausale = nullptr;
    QLabel* labelDescrizioneCausale = nullptr;
    QLabel* labelCodiceCliente = nullptr;
    QLabel* labelNomeCliente = nullptr;
    QLineEdit* editCodiceCliente = nullptr;
    QLineEdit* editNomeCliente = nullptr;
    QLineEdit* editCodiceBolla = nullptr;
    QLineEdit* editRicevuta = nullptr;
    QPushButton* btnModifica = nullptr;
    QComboBox* editTipologia = nullptr;
    KvaGriglia* gridRighePacking = nullptr;
    TFrameNavBarGriglia* navBarRighe = nullptr;
    KvaGriglia* gridOrdini = nullptr;
    KvaGriglia* gridSeriali = nullptr;
    KvaGriglia* gridLotti = nullptr;
    QLineEdit* editCercaOrdine = nullptr;
    QCheckBox* cxCBSoloSelezione = nullptr;
    QLineEdit* edFiltroLotti = nullptr;
    QLabel* labelTipoRicercaLotti = nullptr;
    QToolButton* btnTipoRicercaLotti = nullptr;
    TFrameRegistroSpalla* frameRegistroPacking = nullptr;
    TFrameRegistroSpalla* frameRegistroArticoli = nullptr;
    TFrameRegistroSpalla* frameRegistroSoggetti = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaTestata(QWidget* area);
    void creaRighe(QWidget* area);
    void creaRegistri();
    void creaListe();
    void ApriTabelleAppoggio();
    void mostraTestata();
    void leggiTestataDaForm();
    void apriRighe(int id);
    void fotografaSeriali();
    void ricaricaOrdiniLato();
    void ricaricaSeriali();
    void chiudiListe();
    void marcaModificata();
    void impostaTipologia();
    void impostaRicercaLotti(packing::RicercaLotti tipo);
    void mostraAvvisi(const QStringList& avvisi, int tipo);
    bool rilascioRighe(const PayloadRegistro& payload, int riga, int focalizzata);
    QList<std::pair<QString, int>> serialiDa(const PayloadRegistro& payload) const;
    bool mostraDDT(int id);

    Connection& db_;
    RowSet testata_;
    RowSet righe_;
    RowSet causali_;
    RowSet ordini_;
    RowSet seriali_;
    RowSet lotti_;
    packing::CausalePacking causale_;
    packing::RicercaLotti ricercaLotti_ = packing::RicercaLotti::IdLotto;
    QString serialiInPacking_;
    bool nuovaPacking_ = false;
    bool solaLettura_ = true;
    bool caricando_ = false;
    bool primaVolta_ = true;
    std::vector<QVariant> notiSn_;   // each row's serial as last seen
};
