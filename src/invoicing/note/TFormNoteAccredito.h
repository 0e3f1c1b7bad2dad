#pragma once
#include "core/TFormDocumento.h"
#include "core/report/KvaReport.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "invoicing/note/NoteAccredito.h"
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QDockWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Note Accredito/Addebito": credit and debit notes on one sales invoice of a
// customer. The invoice rows are dragged into the note's working lines; with
// accounting each line takes a revenue account and a credit note is
// confirmed and its credit allocated over the customer's open invoices
// ("Conferma Nota Variazione"). Rules in NoteAccredito.h; the lines and the
// allocation in TFormNoteAccreditoRighe.cpp, print, e-mail and electronic
// document in TFormNoteAccreditoStampa.cpp.
class TFormNoteAccredito : public TFormDocumento {
    Q_OBJECT
public:
    explicit TFormNoteAccredito(QWidget* owner = nullptr);
    ~TFormNoteAccredito() override;

    // ---- TFormGestione ----
    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    bool actStampaExecute() override;
    void SetStato(TFormGestioneStato Value) override;

    // ---- header (what the controls do; tests call them) ----
    void rbNotaDiCreditoClick();
    void rbNotaDiDebitoClick();
    void ClienteDigitato(const QString& codice);            // the customer code validated
    bool ImpostaClientiTrascinati(const PayloadRegistro& payload);
    void DataDigitata(const QDate& data);                   // the note date validated
    void Modifica();                                        // "Modifica"

    // ---- invoice and lines (TFormNoteAccreditoRighe.cpp) ----
    bool AggiungiFattureTrascinate(const PayloadRegistro& payload);
    bool AggiungiRigheFatturaTrascinate(const PayloadRegistro& payload);
    bool SpostaRigaTrascinata(const PayloadRegistro& payload, int destinazione);
    void EliminaRiga();                                     // bar "Elimina"
    void CalcolaTotaleNota();
    void ConfermaNota();                                    // "Conferma Nota Variazione"

    // The note as the print and the tests read it.
    RowSet& Testata() { return testata_; }                  // the header row
    RowSet& Righe() { return righe_; }                      // the working lines, with prezzo_totale and sconto
    RowSet& RigheFattura() { return righeFattura_; }
    RowSet& RegistroFatture() { return fatture_; }
    RowSet& NoteEmesse() { return noteEmesse_; }
    RowSet& Storno() { return allocazione_.elenco; }        // the allocation list, or the stored allocation
    int IdNota() const;
    QVariant NumeroNota() const;
    noteAccredito::Tipo TipoNota() const;
    bool NuovaNota() const { return nuovaNota_; }
    bool ClienteEsente() const { return clienteEsente_; }
    bool Bloccata() const { return bloccata_; }
    const QVariant& TotaleFattura() const { return totaleFattura_; }   // "Totale Fatt."
    Decimal TotaleImponibile() const { return totaleImponibile_; }
    Decimal TotaleNoteEmesse() const { return totaleNoteEmesse_; }
    const noteAccredito::Allocazione& Allocazione() const { return allocazione_; }

    // Components (objectName as the name).
    QGroupBox* gbTipoNota = nullptr;
    QRadioButton* rbNotaDiCredito = nullptr;
    QRadioButton* rbNotaDiDebito = nullptr;
    QLineEdit* editNumeroNota = nullptr;
    QLineEdit* editAnno = nullptr;
    KvaEditData* editData = nullptr;
    QLineEdit* lcbCodiceCliente = nullptr;
    QLineEdit* editNomeCliente = nullptr;
    QLineEdit* editContatto = nullptr;
    QLineEdit* editNumeroFattura = nullptr;
    QLineEdit* editDataFattura = nullptr;
    QLineEdit* editTotaleFattura = nullptr;
    QLabel* lblRimanenza = nullptr;
    QLineEdit* editRimanenza = nullptr;
    QLineEdit* editTotaleNota = nullptr;
    QLineEdit* editUltimaCreazioneFE = nullptr;
    QLineEdit* editProgressivoInvio = nullptr;
    QPushButton* bConfermaNota = nullptr;
    KvaGriglia* gridFattureVenditaRighe = nullptr;
    KvaGriglia* gridNotaAccreditoAddebito = nullptr;
    KvaGriglia* gridNoteEmesse = nullptr;
    KvaGriglia* gridScadenze = nullptr;
    KvaGriglia* gridRegistroFatture = nullptr;
    QTabWidget* pcRighe = nullptr;
    QWidget* pnlScadenze = nullptr;
    QLabel* lblScadenze = nullptr;
    TFrameNavBarGriglia* FrameNavBarGrigliaRighe = nullptr;
    QAction* actModifica = nullptr;
    QAction* btnInviaXEmail = nullptr;
    QAction* btnCreaDocumentoElettronico = nullptr;
    QDockWidget* dpRegistroFatture = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaPrincipale = nullptr;
    TFrameRegistroSpalla* FrameRegistroClienti = nullptr;

protected:
    // "&Stampa": the note through its report.
    virtual void stampaNota();

    // The document's cycle (TFormDocumento). The empty window is the note
    // read with no key (caricaNota(-1)), not a blank note.
    QVariant idDocumento() const override;
    void disegnaNuovo() override;
    void mostraDocumento() override;
    void caricaDocumento(const QVariant& id) override;
    void eliminaDocumento(const DocumentoBloccato& documento) override;
    QVariant versioneLetta() const override;
    void mostraNuovo() override;
    bool documentoNuovo() const override;
    QVariant scriviDocumento(const DocumentoBloccato& nota) override;
    void DopoSalvataggio(const QVariant& id, bool eraNuovo) override;
    void documentoSalvato(const QVariant& id) override;
    void ricaricaDocumento(const QVariant& id) override;
    void dopoAnnullamento() override;
    void documentoEliminato() override;
    bool vuotoDopoEliminazione() const override { return false; }

private:
    // building (TFormNoteAccredito.cpp)
    void creaTestata();
    void creaAzioni();
    void creaRegistri();
    // header
    void mostraTestata();
    void scriviTestata(const char* colonna, const QVariant& valore);
    void BloccaDocumento(bool blocca);
    void ImpostaEsenzioneCliente();
    void impostaCliente(const QString& codice);
    bool apriRegistroFatture();
    void nuovaTestata(noteAccredito::Tipo tipo);
    void caricaNota(int id);
    void svuotaFattura();
    void mostraUltimaCreazioneFE();
    // invoice and lines (TFormNoteAccreditoRighe.cpp)
    void creaRighe();
    void creaScadenze();
    void CaricaFattura(const QVariant& idFattura);
    void mostraFattura();
    void mostraNoteEmesse();
    void mostraStorno(bool salvato);
    void nascondiStorno();
    // print, e-mail, electronic document (TFormNoteAccreditoStampa.cpp)
    bool notaSalvata() const;
    void preparaStampa();
    void inviaEmail();
    void creaDocumentoElettronico();

    Connection& db_;
    RowSet testata_;
    RowSet righe_;
    RowSet righeFattura_;
    RowSet fatture_;
    RowSet noteEmesse_;
    LegameCampi* legami_ = nullptr;
    std::shared_ptr<ListaLookup> listaIva_;
    noteAccredito::Allocazione allocazione_;
    bool condivisa_ = true;
    bool nuovaNota_ = false;
    bool clienteEsente_ = false;
    bool bloccata_ = true;
    bool inAggiornamento_ = false;
    int numeroProposto_ = 0;
    QDate inizioPeriodoFatture_;
    QVariant idFattura_;            // the invoice of the loaded invoice rows
    QVariant totaleFattura_;
    Decimal totaleImponibile_;
    Decimal totaleNoteEmesse_;
    KvaReport report_;
    RowSet stampaRighe_;
    RowSet stampaIva_;
    RowSet stampaCliente_;
    RowSet stampaBanche_;
};
