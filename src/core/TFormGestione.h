#pragma once
#include "core/Gestione.h"
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"
#include <QPointer>
#include <functional>

class BarraTesto;
class FrameGestione;
class PaginaGestione;
class QAction;
class QDockWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTextEdit;
class QToolBar;
class QToolButton;
class TFrameRegistroSpalla;
class UnitOfWork;

// Base of every management form: the toolbar "Gestione" (Nuovo, Salva,
// Elimina, Stampa, Annulla, Esci), the four states that enable it, the
// unsaved-changes flag shown as " *" after the caption, the one save question,
// and the operations through which other windows open the form on a record.
//
// A derived form puts its controls in AreaGestione(), sets up its registry
// and declares what its save writes: the header and then each page or frame,
// in order (Salvataggio().aggiungi); the base salvaDati validates every part,
// then writes them all in one unit of work, replacing the placeholder key
// "999999999" with the key NuovaChiave gives, and confirms the caches only
// after the commit. A form with statements of its own overrides salvaDati.
//
// Pages (PaginaGestione, registraPagina) and frames of other subsystems
// (FrameGestione, aggiungiFrame) join the form's load (caricaDettagli,
// nuoviDettagli) and its save, after the header, in the order they are added.
// The delete (EliminaRecord) runs the same parts backwards in one unit of
// work.
//
// Toolbar handlers return false when they end in a silent abort (the
// question answered Annulla, "Nuovo" while already inserting): an override
// calls the base first and stops when it returns false. A save may stop
// silently too by raising gestione::EAnnullaSilenzioso; a refused value that
// names its control (gestione::EValidazioneControllo) brings that control
// to the front.
//
// Every form also carries the "Interrogazioni" menu of the stored queries
// linked to it (built when first shown), the context-help mode
// (KvaHelpButton with RegistraControlliAiuto), the rich-text formatting bar
// for its rich editors (CollegaRichEdit...) and the debug memo (ScriviDebug).
//
// Naming: a widget's C++ member says what it is (barraGestione, editNome);
// its objectName is the component name the rights tables and the tests use
// ("dxBarManager1", "editNome").
class TFormGestione : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormGestione(QWidget* owner = nullptr);
    ~TFormGestione() override;

    // ---- state ----
    TFormGestioneStato Stato() const { return stato_; }
    virtual void SetStato(TFormGestioneStato Value);
    bool DatiModificati() const { return datiModificati_; }
    void SetDatiModificati(bool Value);
    // The caption ends with the marker this form added (not with a " *" of its own text).
    bool marcatoreMostrato() const;
    bool Inserimento() const { return inserimento_; }
    void ImpostaInserimento(bool Value);
    // 0 = delete question, 1 = save question; returns 6 (Si), 7 (No) or 2 (Annulla).
    int ChiediConferma(int Operazione);

    // The form's main side registry; may be null.
    QPointer<TFrameRegistroSpalla> AssociatedRegistroPrincipale;

    // ---- the virtual operations ----
    virtual void actSalvaExecute();
    void Salva();
    virtual void ApriPerModifica(const ParametriGestione& Parametri);
    // The record ApriPerModifica is about to get: a window may send its reads
    // ahead (Connection::anticipa) while the caller finishes its own work.
    virtual void AnticipaLettura(const ParametriGestione& Parametri) { Q_UNUSED(Parametri); }
    virtual void ApriConParametri(const ParametriGestione& Parametri);
    virtual void ApriPerInserimento(const ParametriGestione& Parametri);
    Q_INVOKABLE void ApriDaRegistro();
    virtual void salvaDati();
    virtual void AnnullaModifiche();
    virtual void AggiornaDati();
    virtual void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice = 0);

    void RicaricaRecordCorrente();
    void ConfermaControlloAttivo();
    void ForzaConfermaEdit();
    void InterrompiQuery();
    // A line at the top of the debug memo: "hh:mm:ss - messaggio".
    void ScriviDebug(const QString& Messaggio);

    // ---- toolbar handlers ----
    virtual bool actNuovoExecute();
    virtual bool actEliminaExecute();
    virtual bool actStampaExecute();
    virtual void actEsciExecute();
    virtual void actAnnullaExecute();

    // The change handler bound to the form's edits and row sets.
    void ImpostaDatiModificati();

    // What salvaDati writes, in order.
    gestione::SalvataggioGestione& Salvataggio() { return salvataggio_; }

    // ---- pages, frames and registries ----
    // The page joins the save (its part after those already declared) and
    // the loads; its changes mark the form modified.
    PaginaGestione* registraPagina(PaginaGestione* pagina);
    const QList<PaginaGestione*>& Pagine() const { return pagine_; }
    // A frame registered under `nome` in the window registry, created inside
    // `parent` (nullptr when none is registered: the host leaves the place
    // empty). It joins the loads and the save like a page.
    QWidget* aggiungiFrame(const QString& nome, QWidget* parent);
    // Reads the pages and frames for the record with these keys (each page
    // when it is first shown).
    void caricaDettagli(const gestione::ChiaviRecord& chiavi);
    // A new record: every page and frame starts empty (or with its defaults).
    void nuoviDettagli(const gestione::ChiaviRecord& chiavi);
    // A side registry in a dock of the form: the dock named `nomeDock` (its
    // name in saved layouts and rights), the frame `nomeFrame`. The frame is a
    // TFrameRegistroSpalla; aggiungiRegistro<TFrameRegistroSpallaConFiltro>
    // docks the registry with stacked filter rows the same way.
    template <class Registro = TFrameRegistroSpalla>
    Registro* aggiungiRegistro(const QString& titolo, const QString& nomeDock, const QString& nomeFrame,
                               Qt::DockWidgetArea area) {
        auto* frame = new Registro(nullptr, nomeFrame);
        mettiInDock(frame, titolo, nomeDock, area);
        return frame;
    }
    // A bar (a type filter, a combo) put above the registry of the dock
    // `nomeDock`, in the same dock.
    void mettiSopraRegistro(const QString& nomeDock, QWidget* barra);
    // Deletes the record shown through the parts' `elimina` (pages first, the
    // header last); Trattenuto when still referenced (nothing shown).
    gestione::EsitoEliminazione EliminaRecord();
    // Brings the page holding the control to the front and focuses it; false
    // when the form has no such control.
    bool MostraControllo(const QString& nomeControllo);

    // Components.
    QToolBar* barraGestione;          // "dxBarManager1": the bar "Gestione"
    QToolBar* barraFormattazione;     // "FormattazioneTesto", hidden
    QAction* actNuovo;
    QAction* actSalva;
    QAction* actElimina;
    QAction* actStampa;
    QAction* actEsci;
    QAction* actAnnulla;
    QAction* actAggiornaDati;         // F5 released anywhere in the form
    QToolButton* btnNuovo;
    QToolButton* btnSalva;
    QToolButton* btnElimina;
    QToolButton* btnStampa;
    QToolButton* btnAnnulla;
    QToolButton* btnEsci;
    QToolButton* btnInterrogazioni;   // hidden until stored queries are linked
    QMenu* menuInterrogazioni;
    QSplitter* splitterDebug;
    QPlainTextEdit* memoDebug;

    // Where a derived form puts its controls.
    QWidget* AreaGestione() const { return area_; }

    // ---- stored queries ----
    // The query builder's run of a stored query with preset, read-only
    // parameter values, owned by `owner`. The menu entries do nothing until
    // it is registered.
    static const QString ServizioInterrogazione;
    using FirmaInterrogazione = void(QWidget* owner, const QString& nomeQuery,
                                     const gestione::ParametriInterrogazione& parametri);
    // Fills the "Interrogazioni" menu from the links of this window's
    // component name; shown only with at least one link. Errors leave the menu
    // as far as it got. Runs when the form is first shown (the name is set by
    // then) and may run again.
    void CreaMenuInterrogazioni();
    // Runs the stored query of the entry at `riga` with the values its link
    // reads from this form's components.
    void InterrogazioneClick(int riga);
    // The value a stored query's parameter takes from the component `nome`:
    // the text of text and date editors and labels, the stored code of a
    // look-up combo; empty for anything else or a missing component.
    QString ValoreComponente(const QString& nome) const;

    // ---- context help ----
    // While help mode is on (KvaHelpButton checked), a click on one of these
    // controls opens its help text (messaggi: this form's name, the control's
    // name) at the mouse pointer instead of acting, and ends help mode.
    void RegistraControlliAiuto(const QList<QWidget*>& Controlli);
    bool ModalitaAiuto() const;
    void ImpostaModalitaAiuto(bool attiva);

    // ---- rich-text formatting bar ----
    void CollegaRichEdit(QTextEdit* Edit);
    void CollegaRichEditComponenti(QObject* Componente);
    void CollegaBarraTesto(QTextEdit* Edit);
    void NascondiBarraTesto();
    void AggiornaBarraTesto();
    BarraTesto* BarraFormattazione() const { return barraTesto_; }

    QAction* KvaHelpButton;           // checkable: the help mode

protected:
    // The key of a new record, drawn inside the save's unit of work; the base
    // has no numbering and raises.
    virtual QVariant NuovaChiave(UnitOfWork& uow);
    // After a successful save (committed, caches confirmed): a new record is
    // looked up in the reloaded registry; an existing one has only its row
    // refreshed.
    virtual void DopoSalvataggio(const QVariant& chiave, bool eraNuovo);

    // The base part of closing: may the form close.
    bool FormCloseQuery();
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

    // Runs a handler the way an action does: an exception is shown by the
    // application's handler; false when one was raised.
    bool eseguiProtetto(const std::function<void()>& f);

    // Before an action that works on the stored record: with unsaved changes,
    // "Applicare le modifiche?" (Si / Annulla) and, on Si, the save. False when
    // the user stops there or the record is still unsaved; save errors reach
    // the caller.
    bool ModificheApplicate();
    // For a form with nothing to print: "Stampa" hidden on the bar.
    void nascondiStampa();

private:
    void mettiInDock(TFrameRegistroSpalla* registro, const QString& titolo, const QString& nomeDock,
                     Qt::DockWidgetArea area);
    void creaBarra();
    void applicaPulsanti(const gestione::PulsantiGestione& p);
    void riceviComando(const std::function<void()>& f) { eseguiProtetto(f); }
    void creaStrumenti();
    friend class FiltroAiuto;
    // A click on a registered control in help mode.
    bool clickAiuto(QWidget* controllo, QEvent* evento);

    QWidget* area_;
    gestione::SalvataggioGestione salvataggio_;
    QList<PaginaGestione*> pagine_;
    QList<FrameGestione*> frame_;
    TFormGestioneStato stato_ = fgInactive;
    bool datiModificati_ = false;
    bool inserimento_ = false;
    QString didascaliaMarcata_;   // the caption as marked, while the marker is shown

    RowSet queryQBLink_;
    QAction* azioneInterrogazioni_ = nullptr;   // btnInterrogazioni's place on the bar
    bool interrogazioniCreate_ = false;
    BarraTesto* barraTesto_ = nullptr;
    QObject* filtroAiuto_ = nullptr;
    QList<QPointer<QWidget>> controlliAiuto_;
};
