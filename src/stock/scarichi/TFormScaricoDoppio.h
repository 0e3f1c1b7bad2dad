#pragma once
#include "core/TFormDocumento.h"
#include "core/report/KvaReport.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QString>

class KvaGriglia;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Scarico Materiali": counter discharge documents. Rows come from the
// article registry, from open customer orders (dropped whole) or are typed;
// the save writes one "452" movement per row and fulfils or splits the
// linked order lines (rules in Scarichi.h). Totals, discounts on the total,
// payment and the printed receipt "scarico_materiale.fr3" live here too.
class TFormScaricoDoppio : public TFormDocumento {
    Q_OBJECT
public:
    static const QString ClasseArticoli;   // "TFormArticoli"

    explicit TFormScaricoDoppio(QWidget* owner = nullptr);
    ~TFormScaricoDoppio() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    bool actNuovoExecute() override;
    void SetStato(TFormGestioneStato Value) override;

    // What the controls do (tests call them).
    void ImpostaSolaLettura(bool Valore);
    bool SolaLettura() const { return solaLettura_; }
    bool AggiungiArticolo(const PayloadRegistro& payload);
    bool AggiungiRigheOrdine(const PayloadRegistro& payload);
    void AggiungiRiga();                                        // grid bar "Aggiungi", Insert
    void EliminaRiga();                                         // grid bar "Elimina"
    void ArticoloDigitato(int riga, const QString& codice);    // the article cell validated
    void QuantitaDigitata(int riga);                            // the quantity cell validated
    void AggiornaPrezzo(int riga);
    void CalcolaTotale();
    void ImpostaPercentuale(const QString& testo);              // "Sconto/Maggiorazione %"
    void ImpostaImporto(const QString& testo);                  // "Sconto/Maggiorazione"
    void Pagata();                                              // "Pagata"
    void NonPagata();                                           // "Non Pagata"
    void Modifica();                                            // "Modifica"
    void Scarica();                                             // "Scarica"
    void EliminaDocumento();                                    // "Elimina Documento"
    void StampaRicevuta();                                      // "Stampa Scarico"
    void ApriArticolo(int riga);                                // the row's button

    RowSet& Testata() { return testata_; }
    RowSet& Righe() { return righe_; }
    const RowSet& DatasetTestata() const { return stampaTestata_; }
    const RowSet& DatasetTotali() const { return stampaTotali_; }
    KvaReport& Report() { return report_; }
    Decimal Somma() const { return somma_; }
    Decimal TotaleMostrato() const { return totale_; }
    const QString& CodiceListino() const { return codiceListino_; }
    bool RicevuteAttive() const { return ricevute_; }

    // Components (objectName as the name).
    QLineEdit* editIdScarico = nullptr;
    QLineEdit* editDataDocumento = nullptr;
    QLineEdit* editAnno = nullptr;
    QLineEdit* editRiferimento = nullptr;
    QLineEdit* editListino = nullptr;
    QLineEdit* editDescrizioneListino = nullptr;
    QLineEdit* editTotaleDocumento = nullptr;
    QLineEdit* editPercentSconto = nullptr;
    QLineEdit* editScontoValuta = nullptr;
    QGroupBox* gbTipologiaPagamento = nullptr;
    QRadioButton* rbPagata = nullptr;
    QRadioButton* rbNonPagata = nullptr;
    QLabel* lblCorrispettivoPagato = nullptr;
    QLineEdit* editCorrispettivoPagato = nullptr;
    KvaGriglia* gridRigheVenditaDiretta = nullptr;
    TFrameNavBarGriglia* navBarRighe = nullptr;
    QAction* actModifica = nullptr;
    QAction* btnControllata = nullptr;
    QAction* btnEliminaDocumento = nullptr;
    QAction* btnStampaRicevuta = nullptr;
    QComboBox* cbTipologia = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaPrincipale = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoli = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaOrdini = nullptr;

protected:
    // The document's cycle (TFormDocumento). The empty window is the
    // document read with no key, not a blank one.
    void disegnaNuovo() override;
    void mostraDocumento() override;
    void caricaDocumento(const QVariant& id) override;
    void eliminaDocumento(const DocumentoBloccato& documento) override;
    QVariant versioneLetta() const override;
    void mostraNuovo() override;
    void preparaSalvataggio() override;
    bool documentoNuovo() const override;
    QVariant scriviDocumento(const DocumentoBloccato& scarico) override;
    void DopoSalvataggio(const QVariant& id, bool eraNuovo) override;
    void ricaricaDocumento(const QVariant& id) override;
    void dopoAnnullamento() override;

private:
    void creaTestata();
    void creaRighe();
    void creaRegistri();
    void creaAzioni();
    void applicaRicevute();
    void mostraTestata();
    void caricaRighe(int id);
    int nuovaRiga();
    void dopoPost(int riga);
    void impostaRevisione(int riga);
    void cellaModificata(const QModelIndex& da, const QModelIndex& a);
    void scriviIntestazione(const char* colonna, const QVariant& valore);
    void tipologiaCambiata(int indice);
    void preparaStampa();
    int idCorrente() const;

    RowSet testata_;
    RowSet righe_;
    RowSet stampaTestata_;
    RowSet stampaTotali_;
    KvaReport report_;
    QString codiceListino_;
    bool ricevute_ = false;
    bool solaLettura_ = true;
    bool inAggiornamento_ = false;
    int rigaMassima_ = 0;
    Decimal somma_;
    Decimal totale_;
};
