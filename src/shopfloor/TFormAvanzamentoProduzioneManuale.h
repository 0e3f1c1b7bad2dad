/*
 * Keeps the whole state of one production recording in a single window object: the ticket, the
 * mode flags, the row tables and pointers to the widgets. An entry operation opens the window on a
 * ticket or an existing work record, drops and commands then change the tables, and
 * DatiLavorazione gathers the state into the record handed to the save. The serial tables sit
 * apart in sezioneSn_, the structure that the shared pannelliAvanzamento functions work on.
 * Accessors and public widget pointers reach these same objects, so a change made through them is
 * a change to the window itself.
 */
#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "shopfloor/PannelliAvanzamento.h"
#include "shopfloor/avanzamento.h"
#include <QPointer>
#include <memory>

// Forward declarations are enough here because these types appear only behind pointers, references
// or shared_ptr. Ticket and SezioneSn are held by value, so their headers must be included in
// full.
class KvaGriglia;
class ListaLookup;
class PrelievoMaterialiProduzione;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolBar;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Avanzamento Produzione Manuale": one piece of work recorded after the fact
// against a work ticket, new or reopened. The rules and the save are in
// avanzamento.h; the window keeps the in-memory tables and wires them to the
// grids. The serial section lives in TFormAvanzamentoProduzioneManualeSn.cpp.
class TFormAvanzamentoProduzioneManuale : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormAvanzamentoProduzioneManuale(QWidget* owner = nullptr);
    ~TFormAvanzamentoProduzioneManuale() override;

    // ---- entry operations ----
    // [0] ticket, [2] mode (1 per ticket, 0 job-order level), [3] typology, [4] direct-cost flag.
    void ApriPerInserimentoDaBolla(const ParametriGestione& Parametri);
    // [1] work id, [2], [3], [4] as above.
    void ApriPerModificaLavorazione(const ParametriGestione& Parametri);
    void ImpostaTipologiaLavorazione(int Tipologia);

    // ---- commands ----
    void CalcolaMateriePrime(bool chiedi = true);
    void CreaMovimentiEdEsci();
    void salvaDati() override;
    void AggiungiOperatore();
    void AggiungiSospensione();
    void AggiungiLotto();
    void MostraConcomitanti();
    // Opens a listed record in a new recording window owned by this one.
    TFormAvanzamentoProduzioneManuale* ApriConcomitante(int riga);
    void MostraTuttiCambiato();

    // ---- drops (the registries' payloads) ----
    bool RilascioOperatore(const PayloadRegistro& payload);
    bool RilascioLotto(const PayloadRegistro& payload);
    bool RilascioSn(const PayloadRegistro& payload);
    // The definition ignores the payload and works from the state of the serial section alone,
    // unlike RilascioSn, which passes its payload on.
    bool RilascioSnNonConforme(const PayloadRegistro& payload);

    // ---- serial section ----
    void SelezionaTutti();
    void DeselezionaTutti();
    // The text goes to the shared section code exactly as received, with no parsing or range check
    // in this class; the same holds for SelezionaUltimi.
    void SelezionaPrimi(const QString& testo);
    void SelezionaUltimi(const QString& testo);
    void VisualizzaSnFasiPrecedenti(bool attivo);
    void RimuoviSnLavorati();
    void CopiaPerTuttiISn();

    // ---- state ----
    avanzamento::Tipo Tipo() const { return tipo_; }
    int IdLavorazione() const { return idLavorazione_; }
    // What the save gets: the window's state and tables.
    avanzamento::Lavorazione DatiLavorazione();
    // Returns the live table, not a copy: edits by the caller change what the window holds, and
    // the reference must not outlive the window.
    RowSet& Operatori() { return operatori_; }
    RowSet& NonConformita() { return nc_; }
    RowSet& MateriePrime() { return materie_; }
    RowSet& Sospensioni() { return sospensioni_; }
    // This accessor and the next three reach into sezioneSn_, so callers see the very rows that
    // the shared serial functions add and remove.
    RowSet& SnLavorati() { return sezioneSn_.sn; }
    RowSet& RichiesteSn() { return sezioneSn_.richieste; }
    RowSet& SnNonConformi() { return sezioneSn_.snNc; }
    RowSet& InfoPerNc() { return sezioneSn_.infoNc; }
    RowSet& Preformati() { return preformati_; }

    // ---- components ----
    QAction* actCalcolaMateriePrime = nullptr;
    // The component pointers start null. Those of the serial section are filled by creaGestioneSn
    // and creaRegistroSn, so code that runs before these calls must not dereference them.
    QAction* actCreaMovimenti = nullptr;
    QLineEdit* editBolla = nullptr;
    QLineEdit* editArticolo = nullptr;
    QLineEdit* editDescrizione = nullptr;
    QLineEdit* editRevisione = nullptr;
    QLineEdit* editFase = nullptr;
    QLineEdit* editAttivita = nullptr;
    QLineEdit* editDescrizioneAttivita = nullptr;
    QLineEdit* editCommessa = nullptr;
    QLineEdit* editTipologia = nullptr;
    QComboBox* cbRisorsa = nullptr;            // "Ris.Tecn."
    QLineEdit* editDescrizioneRisorsa = nullptr;
    KvaEditDataOra* editDataOraAvvio = nullptr;
    KvaEditDataOra* editDataOraFine = nullptr;
    QPlainTextEdit* memoNote = nullptr;
    QLabel* labelAllestimento = nullptr;
    QComboBox* cbAllestimento = nullptr;       // "Allestimento Usato"
    KvaGriglia* gridOperatori = nullptr;
    QGroupBox* pnlProduzione = nullptr;
    QLineEdit* editQtaBuoni = nullptr;
    QLabel* labelUnitaMisura = nullptr;
    QLabel* labelQuantitaTotale = nullptr;
    QLineEdit* editScarti = nullptr;
    KvaGriglia* gridNonConformita = nullptr;
    QGroupBox* pnlMateriePrime = nullptr;
    KvaGriglia* gridMateriePrime = nullptr;
    QCheckBox* ckConsideraEquivalenti = nullptr;
    QGroupBox* pnlPrelievi = nullptr;
    QWidget* FramePrelievoMaterialiProduzione1 = nullptr;   // null while unregistered
    QGroupBox* pnlPreformati = nullptr;        // "Attualizzazione Componenti"
    KvaGriglia* gridPreformati = nullptr;
    // From here to gridInfoNc the pointers are copies of those in sezioneSn_, taken once the panel
    // is built. Rebuilding the panel without refreshing them would leave them on the old widgets.
    QGroupBox* pnlGestioneSn = nullptr;
    KvaGriglia* gridSn = nullptr;
    KvaGriglia* gridRichieste = nullptr;
    QLabel* labelSnLavorati = nullptr;
    KvaGriglia* gridSnNc = nullptr;
    KvaGriglia* gridInfoNc = nullptr;
    KvaGriglia* gridSospensioni = nullptr;
    QComboBox* cbOperatoreConcomitanti = nullptr;   // "Lavorazioni Concomitanti"
    KvaGriglia* gridConcomitanti = nullptr;
    TFrameRegistroSpalla* FrameRegistroOperatori = nullptr;
    QCheckBox* ckMostraTutti = nullptr;
    TFrameRegistroSpalla* FrameRegistroLotti = nullptr;
    // This frame, the four radio buttons, the two edits and ckVisualizzaSnFasiPrecedenti are
    // likewise copied from sezioneSn_, by creaRegistroSn.
    TFrameRegistroSpalla* FrameRegistroSN = nullptr;
    QRadioButton* rbSelezionaTutti = nullptr;
    QRadioButton* rbDeselezionaTutti = nullptr;
    QRadioButton* rbSelezionaPrimi = nullptr;
    QRadioButton* rbSelezionaUltimi = nullptr;
    QLineEdit* editPrimi = nullptr;
    QLineEdit* editUltimi = nullptr;
    QCheckBox* ckVisualizzaSnFasiPrecedenti = nullptr;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    // TFormAvanzamentoProduzioneManuale.cpp
    pannelliAvanzamento::Contesto contesto();
    void creaIntestazione(QWidget* area);
    void creaOperatori(QWidget* area);
    void creaProduzione(QWidget* area);
    void creaMateriePrime(QWidget* area);
    void creaPrelievi(QWidget* area);
    void creaPreformati(QWidget* area);
    void caricaPreformati();
    // Takes the record by non-const reference, so changes made here reach the caller's copy.
    void controllaPreformati(avanzamento::Lavorazione& l);
    void creaSospensioni();
    void creaConcomitanti();
    void creaRegistri();
    void leggiParametri(const ParametriGestione& Parametri);
    void impostaBolla(const QString& codiceBolla);
    void mostraIntestazione();
    void disponiPerTipo();
    void applicaCondizioneOperatori();
    void caricaAllestimenti();
    void mostraLavorazione(const avanzamento::Lavorazione& l);
    void ricalcolaScarti();
    void operatoreScelto(int riga);
    void codiceNcScelto(int riga);
    void articoloScelto(int riga);
    void risorsaCambiata();
    void modificato();
    std::shared_ptr<ListaLookup> lottiDellaRiga(int riga);

    // TFormAvanzamentoProduzioneManualeSn.cpp
    void creaGestioneSn(QWidget* area);
    void creaRegistroSn();
    void impostaRegistroSn();

    // QPointer turns null by itself when the widget is destroyed, so test it before each use.
    QPointer<QWidget> owner_;
    // sezioneSn_ keeps the address of this member. Update it in place, and keep it declared before
    // sezioneSn_ so that it is destroyed after it.
    avanzamento::Ticket ticket_;
    avanzamento::Tipo tipo_ = avanzamento::Tipo::Semplice;
    bool modifica_ = false;
    // IdLavorazione() returns -1 until an id is assigned, so callers must check before using the
    // result as a key.
    int idLavorazione_ = -1;
    // The reopened record's row version as read, compared by the save.
    QString versioneLavorazione_;
    int modo_ = 1;
    int tipologia_ = 0;
    bool costoDiretto_ = false;
    // Copied by value into the serial section when its panel is built; setting it later does not
    // change the section's own flag.
    bool mostraSnCustom_ = false;
    bool caricamento_ = false;

    RowSet concomitanti_;
    RowSet operatori_, nc_, materie_, sospensioni_, preformati_;
    // Single source of state for the serial section: settings, tables and widgets. It also points
    // back to this window and to ticket_, so it must not be handed to anything that outlives the
    // window.
    pannelliAvanzamento::SezioneSn sezioneSn_;
    // Shared ownership lets a list stay alive while another holder still uses it. listaNc_ must be
    // filled before creaGestioneSn, which passes its current value to the serial section.
    std::shared_ptr<ListaLookup> listaOperatori_, listaNc_, listaArticoli_, listaSospensioni_, listaMovimento_;
};
