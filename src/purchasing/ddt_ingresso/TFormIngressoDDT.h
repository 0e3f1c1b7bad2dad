#pragma once
#include "core/TFormDocumento.h"
#include "core/TMDPrincipale.h"
#include "core/grid/ListaRevisioni.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDateTime>
#include <QHash>
#include <functional>
#include <memory>

class FrameNonConformitaDDT;
class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDockWidget;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTextEdit;
class TbtnShortCut;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Carico DdT": the incoming delivery notes with their header and rows, from
// suppliers or, under an active causal, from customers. The rules live in
// IngressoDDT.h (load, save, receipt, closings, reopening, delete) and
// RigheIngressoDDT.h (the rows); the window wires widgets to them.
class TFormIngressoDDT : public TFormDocumento {
    Q_OBJECT
public:
    explicit TFormIngressoDDT(QWidget* owner = nullptr);
    ~TFormIngressoDDT() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void AggiornaDati() override;
    void SetStato(TFormGestioneStato Value) override;

    // Reopens the note and its rows; the direct-receipt window calls it back.
    Q_INVOKABLE void RicaricaDDT(int IdDDTIngresso);
    void AggiornaPulsanti(int NumeroRighe);
    void ImpostaClienteFornitore();
    void ImpostaSoggetto(const QString& codiceSoggetto);
    void ImpostaCausale(const QString& codiceCausale);
    void SelezionaTipologia(int indice);

    // receipt and closings
    void actIngressaEChiudiExecute();
    void actChiudiDDTExecute();
    void actApriDDTExecute();
    void actIngressoMaterialiExecute();
    void actIngressoMaterialiDirettoExecute();
    // end receipt and closings

    // rows
    void CaricaOrdiniSoggetto();
    void CaricaRigheOrdine();
    bool AggiungiArticolo(const PayloadRegistro& payload);
    bool rilascioRighe(const PayloadRegistro& payload, int riga);
    bool rilascioSoggetto(const PayloadRegistro& payload);
    // A whole supplier order (the focused one of the orders list).
    void AggiungiOrdineFornitore();
    // The focused line of the lines list, on the current row or a new one.
    void EvadiRigaOrdine();
    void AssegnaRigaOrdineCliente(int rigaGriglia);
    int aggiungiRiga();
    void eliminaRiga();
    void articoloDigitato(int riga);
    void quantitaDigitata(int riga);
    void MostraVista(int vista);   // 0 rows, 1 per order, 2 per article
    void ApriArticolo(int riga);
    void ApriSoggetto();
    // end rows

    RowSet& Testata() { return testata_; }
    RowSet& Righe() { return righe_; }
    const RowSet& OrdiniFornitore() const { return ordini_; }
    const RowSet& RigheOrdine() const { return righeOrdine_; }
    const RowSet& RaggruppamentoOrdine() const { return perOrdine_; }
    const RowSet& RaggruppamentoArticolo() const { return perArticolo_; }
    int IdDDT() const { return idDDT_; }
    int UltimoNumeroRiga() const { return ultimoNumeroRiga_; }
    bool ModoCliente() const { return modoCliente_; }
    bool BollaChiusa() const;
    // The note's row version as the window read it (null for a new note).
    QVariant Versione() const;
    FrameNonConformitaDDT* NonConformita() const { return nonConformita_; }

    TFrameRegistroSpalla* FrameRegistroSpallaDDT;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoli;
    TFrameRegistroSpalla* FrameRegistroSpallaFornitori;
    QComboBox* editTipologia;
    QLineEdit* editCodiceBolla;
    QComboBox* editCausale;
    QLabel* labelCausale;
    KvaEditData* editDataBolla;
    QDateTimeEdit* editDataRicevimento;
    QLabel* labelSoggetto;
    QLineEdit* editCodiceSoggetto;
    TbtnShortCut* btnApriSoggetto;
    QComboBox* editNomeSoggetto;
    QComboBox* editResponsabile;
    QLabel* labelOperatore;
    QLabel* labelIdDDT;
    QTextEdit* memoNote;
    QAction* actIngressoMateriali;
    QAction* actIngressoMaterialiDiretto;
    QAction* actIngressaEChiudi;
    QAction* actApriDDT;
    QAction* actChiudiDDT;

    // rows
    KvaGriglia* gridRighe;
    TFrameNavBarGriglia* FrameNavBarGrigliaRighe;
    QRadioButton* rbRigheDDT;
    QRadioButton* rbRaggruppaPerOrdine;
    QRadioButton* rbRaggruppaPerArticolo;
    QStackedWidget* pagineRighe;
    KvaGriglia* gridPerOrdine;
    KvaGriglia* gridPerArticolo;
    QDockWidget* dpRegistroOrdini;
    QStackedWidget* pagineOrdini;   // 0 supplier orders, 1 customer orders
    KvaGriglia* gridOrdini;
    KvaGriglia* gridRigheOrdine;
    QLabel* labelArticoliInOrdine;
    QCheckBox* ckMostraAncheEvasi;
    KvaGriglia* gridOrdiniCliente;
    KvaGriglia* gridRigheOrdineCliente;
    QLineEdit* editCercaOrdineCliente;
    // end rows

protected:
    // The document's cycle (TFormDocumento). A new note draws its key when
    // it is opened; the empty window is the note read with no key.
    QVariant idDocumento() const override { return idDDT_ == 0 || testata_.isEmpty() ? QVariant() : QVariant(idDDT_); }
    void disegnaNuovo() override;
    void mostraDocumento() override;
    void caricaDocumento(const QVariant& id) override { caricaNote(Campo(id).asInteger()); }
    void eliminaDocumento(const DocumentoBloccato& documento) override;
    QVariant versioneLetta() const override;
    Params chiaveDocumento(const QVariant& id) const override;
    void eliminazioneRifiutata(std::exception_ptr errore) override;
    void documentoCaricato(const QVariant&) override { aggiornaDidascalia(); }
    void primaDelNuovo() override;
    void mostraNuovo() override;
    void nuovoAperto() override;
    void preparaSalvataggio() override;
    bool salvaSoloIlCorredo() const override;
    QVariant scriviDocumento(const DocumentoBloccato& ddt) override;
    void salvataggioRifiutato(std::exception_ptr errore) override;
    void DopoSalvataggio(const QVariant& id, bool) override {
        dopoSalvataggio(Campo(id).asInteger(), rigaAlSalvataggio_);
    }
    void documentoSalvato(const QVariant&) override { aggiornaDidascalia(); }
    void modificheAnnullate() override;
    void ricaricaDocumento(const QVariant& id) override;
    bool eliminazioneConfermata(const QVariant& id) override;
    void documentoEliminato() override;

private:
    void creaTestata();
    void creaRegistri();
    void creaPulsanti();
    void creaNonConformita();
    void creaRighe();
    void creaPannelloOrdini();
    void creaRaggruppamenti();
    void mostraTestata();
    void mostraRighe();
    // The rows shown again, the cursor on `corrente` (none: where it was), the note modified.
    void righeCambiate(int corrente = -1);
    // The cursor back on row `riga` when the rows still have it.
    void rimettiRiga(int riga);
    // The two grouped views offered (a new note has none).
    void abilitaRaggruppamenti(bool abilitati);
    void mostraNomeSoggetto();
    void mostraOperatore();
    void titolaPannelloOrdini(bool perNote);
    void aggiornaDidascalia();
    void impostaSolaLettura(bool chiusa);
    void impostaParteSalvataggio();
    void leggiNote(int idDDT);
    void caricaNote(int idDDT);
    void controllaCondizioniFornitura();
    void dopoSalvataggio(int idDDT, int rigaCorrente);
    // After a refused command: a note another station changed is read again
    // as it is now; one it deleted leaves the window.
    void ricaricaSeCambiata();
    void dimenticaNota();
    bool eseguitoSullaNota(const std::function<void()>& comando);
    void apriRicevimento(bool daAreaIngresso);
    void modificato();
    int rigaCorrente() const;
    QString soggetto() const;   // the header's subject ("" without a header)
    void mostraRigheCliente();
    bool chiediEvasione(int riga, int rigaOrdine, Decimal& quantita);

    RowSet testata_, righe_;
    RowSet ordini_, righeOrdine_, ordiniCliente_, righeOrdineCliente_;
    RowSet perOrdine_, perArticolo_;
    int idDDT_ = 0;
    int ultimoNumeroRiga_ = 0;
    bool modoCliente_ = false;
    bool mostraAncheEvasi_ = false;
    bool solaLettura_ = false;
    bool caricando_ = false;
    int rigaAlSalvataggio_ = -1;   // the rows' current row when the save began
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> causali_, soggetti_, magazzini_, articoli_, codiciFornitore_;
    // The rows' "Rev" pick list.
    ListaRevisioni revisioni_{ConnessionePrincipale(), [this](int r) {
        return r >= 0 && r < righe_.rowCount() ? righe_.at(r, "codice_articolo").asString() : QString();
    }};
    void caricaCodiciFornitore();
    FrameNonConformitaDDT* nonConformita_ = nullptr;
    QWidget* frameNonConformita_ = nullptr;
};
