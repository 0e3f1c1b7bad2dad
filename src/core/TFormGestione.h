#pragma once
#include "core/Gestione.h"
#include "core/TFormKanvatra.h"
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QPlainTextEdit;
class QSplitter;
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
// Toolbar handlers return false when they end in a silent abort (the
// question answered Annulla, "Nuovo" while already inserting): an override
// calls the base first and stops when it returns false.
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

    // Components.
    QToolBar* dxBarManager1;          // the bar "Gestione"
    QToolBar* FormattazioneTesto;     // hidden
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

protected:
    // The key of a new record, drawn inside the save's unit of work; the base
    // has no numbering and raises.
    virtual QVariant NuovaChiave(UnitOfWork& uow);
    // After a successful save (committed, caches confirmed): the base
    // relocates the main registry on the key.
    virtual void DopoSalvataggio(const QVariant& chiave);

    // The base part of closing: may the form close.
    bool FormCloseQuery();
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

    // Runs a handler the way an action does: an exception is shown by the
    // application's handler; false when one was raised.
    bool eseguiProtetto(const std::function<void()>& f);

private:
    void creaBarra();
    void applicaPulsanti(const gestione::PulsantiGestione& p);
    void riceviComando(const std::function<void()>& f) { eseguiProtetto(f); }

    QWidget* area_;
    gestione::SalvataggioGestione salvataggio_;
    TFormGestioneStato stato_ = fgInactive;
    bool datiModificati_ = false;
    bool inserimento_ = false;
};
