#pragma once
#include "core/TFormGestione.h"
#include "core/controlli/GrigliaCampi.h"
#include "db/Decimal.h"
#include <QList>
#include <exception>
#include <functional>
#include <initializer_list>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class KvaGriglia;
struct ColonnaGriglia;
class QAction;
class QRadioButton;
class LegameCampi;
class ListaLookup;
class QBoxLayout;
class QComboBox;
class QDockWidget;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QTextEdit;
class QVBoxLayout;
class RowSet;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
class TipoDocumento;
class DocumentoBloccato;
class Params;
class UnitOfWork;
struct PayloadRegistro;

// Base of a window that edits a stored document with a header and lines
// (orders, offers, notes, invoices): the document's cycle new → load → edit →
// save / delete → reload is written here once, with the states and the
// toolbar they enable; the window declares what differs.
//
// The declaration (dichiaraDocumento, from the window's constructor) names the
// document's kind (its table, key and version: the kind's own bloccaPerSalvare
// and bloccaPerEliminare guard the module's save and delete), the header row
// set, the captions and the field a new document starts from. The window then
// gives the cycle its parts:
//   disegnaNuovo      a new document drawn into the copy (nothing shown)
//   mostraDocumento   the copy's header and lines shown
//   caricaDocumento   a stored document read (version first) and shown
//   versioneLetta     the version the copy was read with (the kind's own)
//   eliminaDocumento  the module's delete, on the document the base holds
//   idDocumento       the copy's key (provisional for a new document; by
//                     default the declared header's key, null with no row)
// and, where its Parts add something, the optional steps below (each called
// at one fixed point of the cycle, so a window adds what its Part names and
// never rewrites the order of the cycle).
//
// Grids and field bindings on the window's row sets are hooked through
// collegaGriglia / collegaLegami; the window's destructor calls
// sganciaGriglie() first thing: the base's own destructor runs only after
// the window's row sets are gone.
class TFormDocumento : public TFormGestione {
    Q_OBJECT
public:
    struct Documento {
        const TipoDocumento* tipo = nullptr;   // its key column is the registry's
        RowSet* testata = nullptr;             // the header, emptied for the empty window
        QString titolo;                        // caption with no document ("Ordini Cliente")
        QString titoloNuovo;                   // caption of a new document
        QString titoloSalvato;                 // before the key, once saved ("Ordine Cliente: ")
        QWidget* campoNuovo = nullptr;         // flashed when a new document is shown
        double quotaSchermo = 0;               // > 0: the share of the screen it takes when first shown
    };

    explicit TFormDocumento(QWidget* owner = nullptr);
    ~TFormDocumento() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void AnticipaLettura(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;
    void salvaDati() override;
    void AnnullaModifiche() override;

    const Documento& documento() const { return documento_; }

protected:
    void dichiaraDocumento(const Documento& d) { documento_ = d; }

    // ---- what every document window gives ----
    virtual QVariant idDocumento() const;
    virtual void disegnaNuovo() = 0;
    virtual void mostraDocumento() = 0;
    virtual void caricaDocumento(const QVariant& id) = 0;
    // The reads caricaDocumento begins with, when it reads them together
    // (Connection::queryInsieme): sent ahead when the registry is about to
    // load the record. None by default.
    virtual std::vector<Istruzione> istruzioniDocumento(const QVariant& id) const {
        Q_UNUSED(id);
        return {};
    }
    // The version of the copy shown, read with it through the kind's own
    // statement and kept after each save.
    virtual QVariant versioneLetta() const = 0;
    // The delete: the base opens its unit of work with the kind's guard
    // (the header locked, its states refused, the copy's version compared)
    // and hands the document it holds to the module's delete.
    virtual void eliminaDocumento(const DocumentoBloccato& documento) = 0;
    // A delete refused (by the guard or the module), once its unit of work is
    // rolled back: by default the error goes on to the window's handling; a
    // window that tells it in words of its own does so here and then raises
    // EAnnullaSilenzioso.
    virtual void eliminazioneRifiutata(std::exception_ptr errore) { std::rethrow_exception(errore); }
    // Whether the copy is a document never stored (nothing to lock): by
    // default, the declared header's row is still to insert.
    virtual bool documentoNuovo() const;
    // Whether the save writes only what the document's forbidding states
    // leave open (an incoming note's non-conformities after its close): the
    // guard then takes the lock and the copy's version alone.
    virtual bool salvaSoloIlCorredo() const { return false; }
    // A save refused (by the guard or the module), once its unit of work is
    // rolled back: by default the error goes on to the window's handling.
    virtual void salvataggioRifiutato(std::exception_ptr errore) { std::rethrow_exception(errore); }
    // The stored document's key as the kind's columns (default, its one key
    // column given `id`; a key of more columns gives its own).
    virtual Params chiaveDocumento(const QVariant& id) const;

    // ---- optional steps, in the order the cycle runs them ----
    // Load (ApriPerModifica): after caricaDocumento, the state is the
    // initial one; then this.
    virtual void documentoCaricato(const QVariant& id) { Q_UNUSED(id); }
    // "Nuovo": after the save question, before the new document is drawn.
    virtual void primaDelNuovo() {}
    // A new document drawn: how it is shown (default mostraDocumento), and
    // what follows once its state is "after insert".
    virtual void mostraNuovo() { mostraDocumento(); }
    virtual void nuovoAperto() {}
    // Save: before the document is written (checks that name a control);
    // the writing itself, on the document the base holds (the base opens the
    // unit of work with the kind's guard: a stored header locked, its states
    // refused, the copy's version compared; default, the form's Salvataggio()
    // parts in that unit of work; a module with its own save function takes
    // the document and returns its key); after the caption names the saved key.
    virtual void preparaSalvataggio() {}
    virtual QVariant scriviDocumento(const DocumentoBloccato& documento);
    virtual void documentoSalvato(const QVariant& id);
    // "Annulla": after the base's cancel, before the stored document is read
    // again (ricaricaDocumento: default, the registry reloaded on it), and
    // after.
    virtual void modificheAnnullate();
    virtual void ricaricaDocumento(const QVariant& id);
    virtual void dopoAnnullamento() {}
    // "Elimina": the window's questions and refusals (default, the delete
    // question); after the delete, the registries refreshed (default, the
    // main one); whether the empty window follows (default, when the main
    // registry is left empty; a window that shows what remains of the
    // document, another revision, answers false and shows it itself).
    virtual bool eliminazioneConfermata(const QVariant& id);
    virtual void documentoEliminato();
    virtual bool vuotoDopoEliminazione() const;

    // ---- helpers of the skeleton ----
    // The parameters of the load under way (ApriPerModifica): a window whose
    // key has more than one value (a revision) reads the others here.
    const ParametriGestione& parametriApertura() const { return parametri_; }
    // The empty window: a blank document drawn, its header's pending rows
    // dropped (nothing shown, nothing to save or delete), the caption `titolo`.
    void mostraVuoto();
    // The key column of the document's kind ("" without a kind).
    QString campoChiave() const;
    static bool memorizzato(const QVariant& id);
    // The header box "dpIntestazione", its field grid and what lays and
    // makes the fields in it:
    //   Intestazione t = creaIntestazione("Intestazione Ordine");
    //   const auto posa = t.posatore();            // posa("Data", editData)
    //   auto combo = t.fabbrica<QComboBox>();      // combo("editCausale")
    struct Intestazione {
        QGroupBox* box;
        QGridLayout* griglia;
        GrigliaCampi campi;
        auto posatore() {
            return [c = &campi](const QString& etichetta, QWidget* w, int larghezza = 1) {
                return c->posa(etichetta, w, larghezza);
            };
        }
        template <class W>
        auto fabbrica() {
            return [b = box](const char* nome) {
                auto* w = new W(b);
                w->setObjectName(nome);
                return w;
            };
        }
    };
    Intestazione creaIntestazione(const QString& titolo);
    // The area's column: header, lines (stretched) and whatever the window adds.
    QVBoxLayout* colonnaDocumento();
    // The look-up lists document headers share (users, payment terms and
    // methods, carriers): a new list at each call, as each window reads its own.
    static std::shared_ptr<ListaLookup> listaUtenti();
    static std::shared_ptr<ListaLookup> listaTerminiPagamento();
    static std::shared_ptr<ListaLookup> listaModalitaPagamento();
    static std::shared_ptr<ListaLookup> listaVettori();
    // The lines' grid "gridRigheDBTableView1" with its navigation bar
    // "FrameNavBarGrigliaRighe" on its left, both put in `riga`.
    void creaGrigliaRighe(QWidget* parent, QBoxLayout* riga, KvaGriglia*& griglia, TFrameNavBarGriglia*& barra);
    // The grid shows `righe`; sganciaGriglie lets go of it.
    void collegaGriglia(KvaGriglia* griglia, RowSet* righe);
    void collegaLegami(LegameCampi* legami);
    void sganciaGriglie();

    // ---- captions, a cancelled new document, lines under another name ----
    // The caption of a new document (default the declaration's titoloNuovo)
    // and of a saved one (default titoloSalvato + key): a window whose caption
    // names the document's number, not its key, gives its own.
    virtual QString didascaliaNuovo() const;
    virtual QString didascaliaSalvato(const QVariant& id) const;
    // "Annulla" on a document never saved (default, the registry's current
    // document read again); a window that keeps the copy as it was shows it
    // itself in modificheAnnullate and does nothing here.
    virtual void nuovoAnnullato();
    // creaGrigliaRighe with the lines' grid under the window's own name.
    void creaGrigliaRighe(QWidget* parent, QBoxLayout* riga, KvaGriglia*& griglia, TFrameNavBarGriglia*& barra,
                          const char* nomeGriglia);
    // A plain Tab in the grid goes to `tab` first (a row added after the
    // last one); it passes on when `tab` answers false.
    static void intercettaTab(KvaGriglia* griglia, std::function<bool()> tab);

    // ---- later additions (each optional; nothing changes for a window that leaves them) ----
    // A line field named `nome` in the header, as wide as `caratteri`
    // characters (0: as wide as the layout makes it), fixed in height.
    static QLineEdit* campoTesto(QWidget* parent, const char* nome, bool solaLettura = false, int caratteri = 0);
    // The first showing sizes the window to `quotaSchermo` of the screen.
    void showEvent(QShowEvent* evento) override;
    // For a scriviDocumento whose module writes keys, numbers and links into
    // the window's own row sets as it goes: `scrivi` runs in the document's
    // unit of work; if that ends without a commit they are put back as they
    // were (then `ripristinati`, for what shows them) and the error goes on;
    // once committed they keep what was written, with no pending change.
    QVariant scriviRipristinando(const DocumentoBloccato& documento, std::initializer_list<RowSet*> insiemi,
                                 const std::function<QVariant()>& scrivi,
                                 const std::function<void()>& ripristinati = {});
    // A command of the window's own on the toolbar (`nome` its objectName),
    // run with the window's error handling.
    QAction* aggiungiComando(const QString& testo, const char* nome, const std::function<void()>& esegui);
    // Neither of a pair of choices checked (a new document's kind or
    // payment not chosen yet), with no signal of theirs.
    static void deselezionaCoppia(QRadioButton* a, QRadioButton* b);
    // An amount typed in a header field: empty is 0, text that is no number is refused.
    static Decimal leggiImporto(const QString& testo);
    // The lines' navigation bar `nome` on `griglia`, titled `titoloStampa`
    // for its print; its "Aggiungi" and "Elimina" run the window's own (an
    // empty one leaves the bar's), with the window's error handling.
    TFrameNavBarGriglia* creaBarraRighe(QWidget* parent, const char* nome, KvaGriglia* griglia,
                                        const QString& titoloStampa, const std::function<void()>& aggiungi,
                                        const std::function<void()>& elimina);
    // The customers' registry docked on the right (code and name, the three
    // searches), opened; `soloAttivi` leaves out customers no longer active.
    TFrameRegistroSpalla* aggiungiRegistroClienti(const QString& dock, const QString& nome, bool soloAttivi);
    // ---- the conditions panel (added with the offers and the supplier documents) ----
    // The docked panel of the conditions agreed with the other party: a body
    // with a form, and lista() putting a combo under its caption, bound to a
    // header column through `legami`. The window adds its other fields, then
    // sets the body in the dock and docks it where its Part wants it:
    //   PannelloCondizioni c = creaPannelloCondizioni("Condizioni", "dpPieDipagina", legami_);
    //   editTerminiPagamento = c.lista("editTerminiPagamento", "Termini Pagamento", "termini_pagamento", termini_);
    //   c.dock->setWidget(c.corpo);
    //   addDockWidget(Qt::BottomDockWidgetArea, c.dock);
public:
    // Public: a subsystem's module may lay in it the fields its windows share.
    struct PannelloCondizioni {
        QDockWidget* dock;
        QWidget* corpo;
        QFormLayout* modulo;
        LegameCampi* legami;
        QComboBox* lista(const char* nome, const QString& etichetta, const char* colonna,
                         const std::shared_ptr<ListaLookup>& elenco) const;
    };

protected:
    PannelloCondizioni creaPannelloCondizioni(const QString& titolo, const char* nome, LegameCampi* legami);
    // The transport look-up the customer documents share: none, "Incluso", "Escluso".
    static std::shared_ptr<ListaLookup> listaEsecuzioneTrasporto();

    // ---- the lines (added with the supplier documents) ----
    // The article code of the last row of a drop from one of `registri`; null
    // for a drop from elsewhere and for a group row.
    static QVariant articoloRilasciato(const PayloadRegistro& payload, std::initializer_list<const QObject*> registri);
    // "Eliminare la riga selezionata?" and, on yes, line `r` of `righe` gone
    // from `griglia` and the document modified; false when the line is kept.
    // A `rifiuto` is said instead of the question: the line stays.
    bool eliminaRigaChiesta(KvaGriglia* griglia, RowSet& righe, int r, const QString& rifiuto = {});

    // ---- the header's rich-text memos (added with the offers and the supplier documents) ----
    // A rich-text editor writing `colonna` of the header `testata` as it is
    // typed (nothing for an emptied memo, not the markup of an empty page),
    // the document then modified; not while `caricando` says the window is
    // showing the header.
    QTextEdit* creaMemoTestata(QWidget* parent, const char* nome, const char* colonna, RowSet& testata,
                               std::function<bool()> caricando);
    // The memo shows `colonna` of `testata` (rich text when it reads as such), its signals held back.
    static void mostraMemoTestata(QTextEdit* memo, const RowSet& testata, const char* colonna);

    // ---- the window as it opens ----
    // The end of a document window's constructor: the empty window, nothing
    // modified, the initial state.
    void apriVuota();

    // ---- what the supplier documents, the counter documents and the offers shared pair by pair ----
    // An article dropped from one of `registri` (articoloRilasciato) as a new
    // line: `aggiungi` makes it (its index, -1 when refused), `imposta` fills
    // and posts it; then the document is modified. False when nothing was added.
    bool rilascioArticolo(const PayloadRegistro& payload, std::initializer_list<const QObject*> registri,
                          const std::function<int()>& aggiungi, const std::function<void(const QVariant&)>& imposta);
    // The lines' bar made by creaGrigliaRighe: its "Aggiungi" and "Elimina"
    // run the window's own (an empty one leaves the bar's), with the window's
    // error handling.
    void comandiBarraRighe(TFrameNavBarGriglia* barra, const std::function<void()>& aggiungi,
                           const std::function<void()>& elimina);
    // The header `testata` shown through `legami` and its rich-text memos
    // (editor, column), with `caricando` set while they are filled.
    void mostraTestataLegata(LegameCampi* legami, RowSet& testata,
                             std::initializer_list<std::pair<QTextEdit*, const char*>> memo, bool& caricando);
    // aggiungiRegistroClienti with the registry's own captions.
    struct DidascalieClienti {
        QString codice = QStringLiteral("Codice Cliente");
        QString nome = QStringLiteral("Ragione Sociale");
        int larghezzaNome = 130;
        QString cercaCodiceONome = QStringLiteral("Codice o Ragione Sociale");
        QString cercaNome = QStringLiteral("Ragione Sociale Cliente");
    };
    TFrameRegistroSpalla* aggiungiRegistroClienti(const QString& dock, const QString& nome, bool soloAttivi,
                                                  const DidascalieClienti& didascalie);
    // A group box `nome` titled `titolo` in the window's area, with a grid
    // layout (a header whose fields the window lays itself).
    std::pair<QGroupBox*, QGridLayout*> creaRiquadro(const QString& titolo, const char* nome);
    // The lines typed in `griglia`: Insert adds one (`aggiungi`, the cursor on
    // `colonnaNuova`), a click on `colonnaApri` runs `apri` on its line, and the
    // bar `nome` (creaBarraRighe, titled `titoloStampa`) adds and deletes.
    TFrameNavBarGriglia* comandiRigheDigitate(KvaGriglia* griglia, const char* nome, const QString& titoloStampa,
                                              const QString& colonnaNuova, const QString& colonnaApri,
                                              const std::function<void()>& aggiungi,
                                              const std::function<void()>& elimina,
                                              const std::function<void(int)>& apri);
    // A window whose empty state is its document read with no key (the
    // counter documents) says so once, naming the copy's row sets; the steps'
    // defaults then follow it: "Annulla" drops the pending changes of the
    // copy, the caption stays `titolo` once saved, a delete reloads the
    // registry on no row and no blank document is drawn after it.
    void vuotoLetto(std::initializer_list<RowSet*> copia) { copiaLetta_.assign(copia.begin(), copia.end()); }
    std::vector<RowSet*> copiaLetta_;

    // ---- commands before the print, grids on the window's row sets (added with the incoming notes) ----
    // aggiungiComando with the command put before "Stampa" on the toolbar, in the order they are added.
    QAction* aggiungiComandoPrimaDellaStampa(const QString& testo, const char* nome,
                                             const std::function<void()>& esegui);
    // A grid `nome` in `parent` showing `righe` (collegaGriglia) in `colonne`.
    KvaGriglia* grigliaCollegata(QWidget* parent, const char* nome, RowSet* righe,
                                 std::vector<ColonnaGriglia> colonne);

private:
    QVariant scriviConGuardia();
    Documento documento_;
    ParametriGestione parametri_;
    QList<QPointer<KvaGriglia>> griglie_;
    QList<QPointer<LegameCampi>> legami_;
};
