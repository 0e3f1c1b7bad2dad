/*
 * Builds the window that management forms share and drives its edit cycle: toolbar, caption
 * marker, save, cancel, print question and closing. A toolbar action runs its virtual handler
 * through riceviComando and eseguiProtetto, so an exception is dealt with in one place. A change
 * in a page or frame reaches ImpostaDatiModificati, which raises the modified flag and moves the
 * form to fgInEdit; Salva confirms the focused control, runs salvaDati, then clears the flag and
 * leaves insert mode. Change stato_, datiModificati_ and inserimento_ through their setters,
 * because these also update buttons, caption and registry. A derived form declares its parts
 * before the first save, since salvaDati raises when there are none.
 */
#include "core/TFormGestione.h"
#include "core/BarraTesto.h"
#include "core/FrameGestione.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/PaginaGestione.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/forms/THelpTopicWindow.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTime>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace gestione;

// Key under which InterrogazioneClick looks up the service in the window registry. The lookup
// happens at each click, so a service registered after the form was built is still found.
const QString TFormGestione::ServizioInterrogazione = QStringLiteral("TFormDebug.AvviaInterrogazioneConParametri");

// Help mode reroutes the clicks of the registered controls (and of what they
// hold, such as a combo's editor) without touching their own handlers.
class FiltroAiuto : public QObject {
public:
    // The form is also the QObject parent, so the filter is destroyed with it and form_ needs no
    // null check.
    explicit FiltroAiuto(TFormGestione* form) : QObject(form), form_(form) {}

    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        switch (evento->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: break;
        default: return false;
        }
        auto* w = qobject_cast<QWidget*>(oggetto);
        // True swallows the click. False, for an object that is not a widget or a click that help
        // mode does not want, lets it go on to the control.
        return w && form_->clickAiuto(w, evento);
    }

private:
    TFormGestione* form_;
};

// The order matters: creaBarra comes first because SetStato and SetDatiModificati enable and
// disable its actions, and creaStrumenti needs the formatting bar. SetStato is virtual, but inside
// this constructor the version of this class runs, so an override in a derived form does not see
// the initial fgInactive.
TFormGestione::TFormGestione(QWidget* owner) : TFormKanvatra(owner) {
    // A management form frees itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    creaBarra();

    splitterDebug = new QSplitter(Qt::Vertical, this);
    splitterDebug->setObjectName("splitterDebug");
    splitterDebug->setChildrenCollapsible(false);
    area_ = new QWidget(splitterDebug);
    area_->setObjectName("AreaGestione");
    memoDebug = new QPlainTextEdit(splitterDebug);
    memoDebug->setObjectName("memoDebug");
    memoDebug->setReadOnly(true);
    memoDebug->setPlainText("< DEBUG >");
    QPalette p = memoDebug->palette();
    p.setColor(QPalette::Base, QColor(0xFF, 0xEF, 0xBB));   // pale yellow
    memoDebug->setPalette(p);
    splitterDebug->addWidget(area_);
    splitterDebug->addWidget(memoDebug);
    splitterDebug->setHandleWidth(3);
    setCentralWidget(splitterDebug);
    creaStrumenti();

    // FormCreate of the base.
    SetStato(fgInactive);
    SetDatiModificati(false);
    if (ModuloPrincipale::DebugMemo) {
        memoDebug->setFixedHeight(60);
        memoDebug->show();
    } else {
        // Even when hidden the memo is needed: ConfermaControlloAttivo and ForzaConfermaEdit show
        // it for a moment to move the focus onto it.
        memoDebug->hide();
    }
    if (Stili::flat()) barraGestione->setStyleSheet("QToolBar { border: 0px; }");

    resize(900, 650);
    // Centres the form in the area left free by taskbars. With 1920x1080 available from (0,0) the
    // centre is (959,539), that of the 900x650 form is (449,324), and the form moves to (510,215).
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TFormGestione::~TFormGestione() = default;

void TFormGestione::creaBarra() {
    barraGestione = new QToolBar("Gestione", this);
    barraGestione->setObjectName("dxBarManager1");
    barraGestione->setMovable(false);
    barraGestione->setFloatable(false);
    // Without a visible toggle action the bar is not offered in the main window's context menu, so
    // the user cannot switch it off there.
    barraGestione->toggleViewAction()->setVisible(false);
    barraGestione->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, barraGestione);
    // Beside the bar "Gestione", not on a row of its own: shown while a rich
    // text is edited, it would take that row's height from the content.
    barraFormattazione = new QToolBar("FormattazioneTesto", this);
    barraFormattazione->setObjectName("FormattazioneTesto");
    barraFormattazione->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, barraFormattazione);
    barraFormattazione->hide();

    QStyle* st = style();
    auto azione = [&](const char* nome, const QString& testo, QStyle::StandardPixmap icona,
                      const std::function<void()>& gestore) {
        auto* a = new QAction(st->standardIcon(icona), testo, this);
        a->setObjectName(nome);
        a->setShortcut(QKeySequence::mnemonic(testo));
        // The slot keeps its own copy of gestore, because the parameter it came from is gone when
        // the action fires. Each gestore calls the virtual handler at that moment, so overrides in
        // derived forms run, and their bool result is dropped here.
        connect(a, &QAction::triggered, this, [this, gestore] { riceviComando(gestore); });
        return a;
    };
    actNuovo = azione("actNuovo", "&Nuovo", QStyle::SP_FileIcon, [this] { actNuovoExecute(); });
    actSalva = azione("actSalva", "&Salva", QStyle::SP_DialogSaveButton, [this] { actSalvaExecute(); });
    actElimina = azione("actElimina", "&Elimina", QStyle::SP_TrashIcon, [this] { actEliminaExecute(); });
    actStampa = azione("actStampa", "&Stampa", QStyle::SP_FileDialogDetailedView, [this] { actStampaExecute(); });
    actEsci = azione("actEsci", "&Esci", QStyle::SP_DialogCloseButton, [this] { actEsciExecute(); });
    actAnnulla = azione("actAnnulla", "Annulla", QStyle::SP_DialogCancelButton, [this] { actAnnullaExecute(); });
    // Built without the azione helper: it has no icon, no shortcut and no button. F5 reaches it
    // through eventFilter, which triggers it.
    actAggiornaDati = new QAction("Aggiorna", this);
    actAggiornaDati->setObjectName("actAggiornaDati");
    connect(actAggiornaDati, &QAction::triggered, this, [this] { riceviComando([this] { AggiornaDati(); }); });
    addAction(actAggiornaDati);
    // The form sees the keys before its controls: F5 released in any of them refreshes.
    qApp->installEventFilter(this);

    auto pulsante = [&](QAction* a, const char* nome) {
        barraGestione->addAction(a);
        // The toolbar creates the button while adding the action, so it can be fetched and named
        // only after addAction. The action and its button carry separate object names.
        auto* b = qobject_cast<QToolButton*>(barraGestione->widgetForAction(a));
        b->setObjectName(nome);
        return b;
    };
    btnNuovo = pulsante(actNuovo, "btnNuovo");
    btnSalva = pulsante(actSalva, "btnSalva");
    btnElimina = pulsante(actElimina, "btnElimina");
    barraGestione->addSeparator();
    btnStampa = pulsante(actStampa, "btnStampa");
    barraGestione->addSeparator();
    btnAnnulla = pulsante(actAnnulla, "btnAnnulla");
    barraGestione->addSeparator();

    menuInterrogazioni = new QMenu("Interrogazioni", this);
    menuInterrogazioni->setObjectName("menuInterrogazioni");
    btnInterrogazioni = new QToolButton(barraGestione);
    btnInterrogazioni->setObjectName("btnInterrogazioni");
    btnInterrogazioni->setText("Interrogazioni");
    btnInterrogazioni->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    btnInterrogazioni->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnInterrogazioni->setPopupMode(QToolButton::InstantPopup);
    btnInterrogazioni->setMenu(menuInterrogazioni);
    // A widget placed on a toolbar is shown and hidden through the action addWidget returns, so
    // this action is kept and btnInterrogazioni itself is left alone.
    azioneInterrogazioni_ = barraGestione->addWidget(btnInterrogazioni);
    azioneInterrogazioni_->setVisible(false);

    auto* spazio = new QWidget(barraGestione);
    // The empty expanding widget takes the spare width and pushes the help button and "Esci" to
    // the far end of the bar.
    spazio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    barraGestione->addWidget(spazio);
    // Qt offers no caption-bar help button on every desktop: the bar carries it.
    KvaHelpButton = new QAction(st->standardIcon(QStyle::SP_TitleBarContextHelpButton), "?", this);
    KvaHelpButton->setObjectName("KvaHelpButton");
    KvaHelpButton->setToolTip("Guida sui controlli");
    KvaHelpButton->setCheckable(true);
    // The cursor follows the checked state, so it is right both when the user clicks the button
    // and when ImpostaModalitaAiuto changes it from code.
    connect(KvaHelpButton, &QAction::toggled, this, [this](bool attiva) {
        if (attiva)
            setCursor(Qt::WhatsThisCursor);
        else
            unsetCursor();
    });
    barraGestione->addAction(KvaHelpButton);
    btnEsci = pulsante(actEsci, "btnEsci");
}

// ---- state --------------------------------------------------------------------

void TFormGestione::applicaPulsanti(const PulsantiGestione& p) {
    // An unset value leaves the action as it was, which differs from false: a state can decide
    // some buttons and not touch the others.
    auto imposta = [](QAction* a, const std::optional<bool>& v) {
        if (v) a->setEnabled(*v);
    };
    imposta(actNuovo, p.nuovo);
    imposta(actSalva, p.salva);
    imposta(actAnnulla, p.annulla);
    imposta(actElimina, p.elimina);
    imposta(actEsci, p.esci);
}

void TFormGestione::SetStato(TFormGestioneStato Value) {
    // Stays unset when the form has no registry, so pulsantiPerStato can tell "no registry" from a
    // registry with 0 rows.
    std::optional<int> righe;
    if (AssociatedRegistroPrincipale) righe = AssociatedRegistroPrincipale->GetQueryRegistro().rowCount();
    applicaPulsanti(pulsantiPerStato(Value, righe));
    stato_ = Value;
}

void TFormGestione::SetDatiModificati(bool Value) {
    datiModificati_ = Value;
    actSalva->setEnabled(Value);
    // Read before didascaliaMarcata_ is overwritten, since the answer depends on its old value.
    // Example: "Clienti" becomes "Clienti *" and that text is remembered; at the next call the
    // caption still equals it, so the marker is known to be the form's own and not part of the
    // title.
    const bool marcata = marcatoreMostrato();
    const QString titolo = didascaliaConMarcatore(windowTitle(), Value, marcata);
    didascaliaMarcata_ = Value ? titolo : QString();
    setWindowTitle(titolo);
}

bool TFormGestione::marcatoreMostrato() const {
    // The caption may have been replaced since the marker was added (a new
    // record loaded): then the marker went with it.
    return !didascaliaMarcata_.isEmpty() && windowTitle() == didascaliaMarcata_;
}

void TFormGestione::ImpostaInserimento(bool Value) {
    // A repeated value does nothing, so callers may leave insert mode twice without the registry
    // being told again or actNuovo being enabled again.
    if (inserimento_ == Value) return;
    inserimento_ = Value;
    if (AssociatedRegistroPrincipale) AssociatedRegistroPrincipale->ImpostaRigaInserimento(Value);
    actNuovo->setEnabled(!Value);
}

int TFormGestione::ChiediConferma(int Operazione) {
    using namespace KvaMessageDialog;
    return MessaggioDlg(testoConferma(Operazione, windowTitle(), marcatoreMostrato()), TipoConferma, Si | No | Annulla);
}

bool TFormGestione::ModificheApplicate() {
    if (!DatiModificati()) return true;
    using namespace KvaMessageDialog;
    // The question has no "No" button: the caller needs the stored record, so the user either
    // saves or stops. Salva is called directly, not through actSalvaExecute, so what an override
    // adds there does not run.
    if (MessaggioDlg(QStringLiteral("Applicare le modifiche?"), TipoConferma, Si | Annulla) != EsitoSi) return false;
    Salva();
    return !DatiModificati();
}

void TFormGestione::nascondiStampa() {
    actStampa->setVisible(false);
    btnStampa->setVisible(false);
}

void TFormGestione::ImpostaDatiModificati() {
    // Nothing the form does while it is being set up is a change of the user.
    if (stato_ == fgInactive) return;
    // The flag goes first and the state second, so the enabling that SetStato derives from
    // fgInEdit has the last word on the buttons.
    SetDatiModificati(true);
    SetStato(fgInEdit);
}

// ---- the virtual operations ------------------------------------------------------

void TFormGestione::actSalvaExecute() { Salva(); }

void TFormGestione::Salva() {
    // Must come before salvaDati, or a value still being typed would be missing from the save. If
    // this or salvaDati raises, the lines below are skipped: the form stays modified, and an
    // insert stays an insert, so the user can correct and save again.
    ConfermaControlloAttivo();
    salvaDati();
    SetDatiModificati(false);
    if (AssociatedRegistroPrincipale) AssociatedRegistroPrincipale->Abilita(true);
    // Through the setter: the registry drops its blank insert row.
    ImpostaInserimento(false);
}

void TFormGestione::ApriPerModifica(const ParametriGestione&) {}

void TFormGestione::ApriConParametri(const ParametriGestione&) { SetDatiModificati(false); }

void TFormGestione::ApriPerInserimento(const ParametriGestione&) {
    // Insert mode here and in actNuovoExecute comes with Abilita(false) on the registry. Salva and
    // the base AnnullaModifiche give the matching Abilita(true), so an override of
    // AnnullaModifiche that skips the base has to do it itself.
    SetDatiModificati(false);
    ImpostaInserimento(true);
    if (AssociatedRegistroPrincipale) AssociatedRegistroPrincipale->Abilita(false);
}

void TFormGestione::ApriDaRegistro() {
    if (AssociatedRegistroPrincipale) AssociatedRegistroPrincipale->CaricaDatiSuForm();
}

QVariant TFormGestione::NuovaChiave(UnitOfWork&) {
    throw EKvaError("Nessuna numerazione definita per " + objectName());
}

void TFormGestione::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    TFrameRegistroSpalla* r = AssociatedRegistroPrincipale;
    // Without a registry or a key field there is no row to look for, and the save ends here.
    const QString campo = salvataggio_.campoChiave();
    if (!r || campo.isEmpty()) return;
    // Only a new record changes the registry's rows; an existing one changes
    // at most what its own row shows.
    if (!eraNuovo && r->AggiornaRiga(campo, chiave)) return;
    // Reached for a new record, and also for an existing one when AggiornaRiga returns false; then
    // the whole registry is reloaded.
    r->RicaricaEPosiziona(campo, chiave);
}

void TFormGestione::salvaDati() {
    if (salvataggio_.vuoto()) throw EKvaError("Salvataggio non previsto per " + objectName());
    if (!MDPrincipale) throw EKvaError("Modulo dati non disponibile");
    // Worked out before the save, which replaces the placeholder key with the real one; afterwards
    // a new record could no longer be told by its key. The key test also catches a new record on a
    // form that is not in insert mode.
    const bool eraNuovo = inserimento_ || eProvvisoria(salvataggio_.chiavi().value(salvataggio_.campoChiave()));
    const QVariant chiave = salvataggio_.salva(MDPrincipale->DB2);
    // Pages get the saved keys before DopoSalvataggio, so that whatever a reload of the registry
    // sets off finds them already up to date.
    for (PaginaGestione* p : pagine_) p->aggiornaChiavi(salvataggio_.chiaviSalvate());
    DopoSalvataggio(chiave, eraNuovo);
    SetStato(fgIniziale);
    // Comes last because DopoSalvataggio and SetStato are virtual and may touch controls or
    // buttons: the form ends unmodified, with actSalva disabled.
    SetDatiModificati(false);
}

void TFormGestione::AnnullaModifiche() {
    ImpostaInserimento(false);
    salvataggio_.annulla();
    if (AssociatedRegistroPrincipale) AssociatedRegistroPrincipale->Abilita(true);
}

void TFormGestione::AggiornaDati() {}

void TFormGestione::PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int) {
    TFrameRegistroSpalla* r = AssociatedRegistroPrincipale;
    if (!r) return;
    // The load is completed before the search, since a row not yet in the row set could not be
    // found. When trova gives a negative index the current row stays where it is.
    r->CompletaCaricamento();
    const int riga = registroSpalla::trova(r->GetQueryRegistro(), Campo, Valore);
    if (riga >= 0) r->FocalizzaRiga(riga);
}

void TFormGestione::RicaricaRecordCorrente() {
    if (AssociatedRegistroPrincipale && !AssociatedRegistroPrincipale->GetQueryRegistro().isEmpty())
        AssociatedRegistroPrincipale->CaricaDatiSuForm();
}

void TFormGestione::ConfermaControlloAttivo() {
    // This is the focus widget of this form, which exists even while another window is active. In
    // an inactive window moving the focus sends no focus events, hence the explicit interpretText
    // and editingFinished. In an active one a line edit may report editingFinished again when it
    // loses the focus, so its handlers must bear being run twice.
    QWidget* w = focusWidget();
    if (!w || w == memoDebug) return;
    // What is being typed becomes the control's value before it is read.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->interpretText();
    if (auto* l = qobject_cast<QLineEdit*>(w)) emit l->editingFinished();
    const bool visibile = memoDebug->isVisible();
    // A hidden widget cannot take the focus, so the memo is shown first. It gets its old
    // visibility back only after the focus has returned to the control; hiding it while focused
    // would make Qt pass the focus to some other widget.
    memoDebug->setVisible(true);
    memoDebug->setFocus();
    w->setFocus();
    memoDebug->setVisible(visibile);
}

void TFormGestione::ForzaConfermaEdit() {
    // Unlike ConfermaControlloAttivo this takes the focus widget of the whole application, which
    // may be in another window or be null. The memo is focused in both cases.
    QWidget* w = QApplication::focusWidget();
    // A value the editor refuses is the caller's error, raised to the user.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->interpretText();
    if (auto* l = qobject_cast<QLineEdit*>(w)) emit l->editingFinished();
    const bool visibile = memoDebug->isVisible();
    memoDebug->setVisible(true);
    memoDebug->setFocus();
    // Events already queued by the focus change are handled before the method returns. Other
    // pending events run too, so a caller must expect handlers of the form to be executed here.
    QCoreApplication::processEvents();
    memoDebug->setVisible(visibile);
    if (w) w->setFocus();
}

void TFormGestione::InterrompiQuery() {
    if (MDPrincipale) MDPrincipale->AnnullaQueryInCorso();
}

void TFormGestione::ScriviDebug(const QString& Messaggio) {
    // A cursor of its own at the start puts the newest line on top and leaves the user's cursor
    // and selection alone. The memo is read-only for the user, not for text inserted from code.
    QTextCursor c(memoDebug->document());
    c.movePosition(QTextCursor::Start);
    c.insertText(QTime::currentTime().toString("hh:mm:ss") + " - " + Messaggio + "\n");
}

// ---- toolbar ---------------------------------------------------------------------

bool TFormGestione::actNuovoExecute() {
    using namespace KvaMessageDialog;
    if (datiModificati_) {
        switch (ChiediConferma(ConfermaSalvataggio)) {
        case EsitoSi: actSalvaExecute(); break;
        case EsitoNo: AnnullaModifiche(); break;
        default: return false;
        }
    }
    // After Si or No the insert has normally been closed by Salva or AnnullaModifiche, so this
    // stops a second "Nuovo" on an insert with no changes yet, or one that an override left open.
    // If the save raises, the exception leaves the method and no new record is started.
    if (inserimento_) return false;
    SetDatiModificati(false);
    if (AssociatedRegistroPrincipale) AssociatedRegistroPrincipale->Abilita(false);
    ImpostaInserimento(true);
    return true;
}

bool TFormGestione::actEliminaExecute() {
    // Asks only; nothing is deleted here. An override goes on to EliminaRecord, which asks no
    // question of its own.
    return ChiediConferma(ConfermaEliminazione) == KvaMessageDialog::EsitoSi;
}

bool TFormGestione::actStampaExecute() {
    using namespace KvaMessageDialog;
    if (datiModificati_) {
        switch (ChiediConferma(ConfermaSalvataggio)) {
        case EsitoSi: actSalvaExecute(); break;
        case EsitoNo: AnnullaModifiche(); break;
        default: break;   // prints what is shown, neither saved nor cancelled
        }
    }
    // The base lets the print go on after each of the three answers; a save that fails stops it by
    // raising.
    return true;
}

void TFormGestione::actEsciExecute() { close(); }

void TFormGestione::actAnnullaExecute() {
    // Done here as well as in AnnullaModifiche, so insert mode ends even if an override does not
    // call the base. When it does, the second call finds the value unchanged and returns at once.
    ImpostaInserimento(false);
    AnnullaModifiche();
}

// ---- closing -----------------------------------------------------------------------

bool TFormGestione::FormCloseQuery() {
    using namespace KvaMessageDialog;
    if (!datiModificati_) return true;
    const int risposta = ChiediConferma(ConfermaSalvataggio);
    if (risposta == EsitoSi) {
        // A save that raises keeps the window open, with the error already shown, so the typed
        // data is not lost.
        if (!eseguiProtetto([this] { actSalvaExecute(); })) return false;
    } else if (risposta == EsitoNo) {
        // A failing cancel is shown and the window closes all the same.
        try {
            actAnnullaExecute();
        } catch (const EDatabaseError& e) {
            MostraErroreDB(e);
        } catch (const EKvaError& e) {
            MessaggioDlg(e.messaggio(), TipoErrore, Ok);
        } catch (const EAnnullaSilenzioso&) {
        } catch (const std::exception& e) {
            MessaggioDlg(QString::fromUtf8(e.what()), TipoErrore, Ok);
        }
    }
    // Si after a good save and No both let the form close; Annulla keeps it open.
    return risposta != EsitoAnnulla;
}

void TFormGestione::closeEvent(QCloseEvent* evento) {
    // The form deletes itself on close, and Qt does so only when the event is accepted; ignoring
    // it keeps both the window and its data.
    if (!FormCloseQuery()) {
        evento->ignore();
        return;
    }
    evento->accept();
}

bool TFormGestione::eventFilter(QObject* oggetto, QEvent* evento) {
    // The filter sits on the application and sees events of every window, so the tests go from
    // cheap to specific. Auto-repeat releases are skipped: holding F5 down refreshes once.
    if (evento->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F5 &&
        !static_cast<QKeyEvent*>(evento)->isAutoRepeat()) {
        auto* w = qobject_cast<QWidget*>(oggetto);
        // The same key passes first through the native window object, which is not a QWidget and
        // is let through. Returning true at the first widget stops the event from climbing to its
        // parents and refreshing again.
        if (w && w->window() == this) {
            actAggiornaDati->trigger();
            return true;
        }
    }
    return TFormKanvatra::eventFilter(oggetto, evento);
}

bool TFormGestione::eseguiProtetto(const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (const EAnnullaSilenzioso&) {
        return false;
    } catch (const EValidazioneControllo& e) {
        // Without the data module there is nobody to show the error, so it goes on to the caller.
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
        // The message comes first, then the refused control is brought forward and focused, so the
        // user lands on it after reading.
        MostraControllo(e.controllo());
        return false;
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
        return false;
    }
}

// ---- pages, frames and registries -----------------------------------------------------

PaginaGestione* TFormGestione::registraPagina(PaginaGestione* pagina) {
    // The position in the list is the order of loading, and that of salvataggio_ the order of
    // saving. Register a page once, after the parts it depends on: a second call would load and
    // save it twice.
    pagine_ << pagina;
    salvataggio_.aggiungi(pagina->parteSalvataggio());
    connect(pagina, &PaginaGestione::modificata, this, [this] { ImpostaDatiModificati(); });
    return pagina;
}

QWidget* TFormGestione::aggiungiFrame(const QString& nome, QWidget* parent) {
    QWidget* w = registroFinestre().creaFrame(nome, parent);
    auto* frame = dynamic_cast<FrameGestione*>(w);
    // A null widget and a frame that is not a FrameGestione both end here: the latter is shown but
    // takes no part in loads, saves or change tracking.
    if (!frame) return w;
    frame_ << frame;
    gestione::ParteSalvataggio parte = frame->parteSalvataggio();
    // A frame that does not name its part takes the name it was registered under.
    if (parte.nome.isEmpty()) parte.nome = nome;
    salvataggio_.aggiungi(parte);
    frame->impostaAvvisoModifica([this] { ImpostaDatiModificati(); });
    return w;
}

void TFormGestione::caricaDettagli(const gestione::ChiaviRecord& chiavi) {
    // Pages load before frames, whichever was added first; nuoviDettagli keeps the same order.
    for (PaginaGestione* p : pagine_) p->caricaPer(chiavi);
    for (FrameGestione* f : frame_) f->caricaPer(chiavi);
}

void TFormGestione::nuoviDettagli(const gestione::ChiaviRecord& chiavi) {
    for (PaginaGestione* p : pagine_) p->nuovoRecord(chiavi);
    for (FrameGestione* f : frame_) f->nuovoRecord(chiavi);
}

void TFormGestione::mettiInDock(TFrameRegistroSpalla* registro, const QString& titolo, const QString& nomeDock,
                                Qt::DockWidgetArea area) {
    auto* dock = new QDockWidget(titolo, this);
    dock->setObjectName(nomeDock);
    // The close feature is left out, so the user can move or float the registry but not close it.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setWidget(registro);
    addDockWidget(area, dock);
}

void TFormGestione::mettiSopraRegistro(const QString& nomeDock, QWidget* barra) {
    auto* dock = findChild<QDockWidget*>(nomeDock);
    // The dock must exist already, so call aggiungiRegistro first; otherwise the bar is not placed
    // at all.
    if (!dock) return;
    auto* contenitore = new QWidget(dock);
    auto* v = new QVBoxLayout(contenitore);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(barra);
    // Adding the dock's present widget to the layout moves it into the new container, which then
    // takes its place. The stretch of 1 gives spare height to the registry and not to the bar. A
    // second call wraps the first container, so the later bar ends on top.
    v->addWidget(dock->widget(), 1);
    dock->setWidget(contenitore);
}

gestione::EsitoEliminazione TFormGestione::EliminaRecord() {
    if (!MDPrincipale) throw EKvaError("Modulo dati non disponibile");
    // The caller has to look at the result: a record that is still referenced comes back as a
    // value, not as an exception.
    return salvataggio_.elimina(MDPrincipale->DB2);
}

bool TFormGestione::MostraControllo(const QString& nomeControllo) {
    QWidget* controllo = nomeControllo.isEmpty() ? nullptr : findChild<QWidget*>(nomeControllo);
    if (!controllo) return false;
    // Every page on the way up is brought to the front, inner tabs included.
    for (QWidget* w = controllo; w && w != this; w = w->parentWidget()) {
        QWidget* padre = w->parentWidget();
        // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
        // grandparent. For a control on an inner tab of an outer tab the loop matches twice, once
        // per level.
        auto* schede = padre ? qobject_cast<QTabWidget*>(padre->parentWidget()) : nullptr;
        if (schede && schede->indexOf(w) >= 0) schede->setCurrentWidget(w);
    }
    // The focus is set after the pages are in front, because a control on a hidden page cannot
    // take it yet.
    controllo->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- stored queries, context help, formatting bar ---------------------------------------------

void TFormGestione::creaStrumenti() {
    // The formatting bar receives eseguiProtetto as its runner, so commands it runs through it
    // treat exceptions as the toolbar does.
    barraTesto_ = new BarraTesto(barraFormattazione, [this](const std::function<void()>& f) { eseguiProtetto(f); });
    filtroAiuto_ = new FiltroAiuto(this);
}

void TFormGestione::showEvent(QShowEvent* evento) {
    TFormKanvatra::showEvent(evento);
    // The links belong to the form's component name, which the derived form
    // sets after this base is built.
    if (!interrogazioniCreate_) CreaMenuInterrogazioni();
}

void TFormGestione::CreaMenuInterrogazioni() {
    // Set before anything can fail, so a failed read is not repeated each time the window is
    // shown. A direct call still rebuilds the menu.
    interrogazioniCreate_ = true;
    menuInterrogazioni->clear();
    // Menu and row set are emptied together, because an entry is tied to its row by index.
    queryQBLink_ = RowSet();
    azioneInterrogazioni_->setVisible(false);
    if (!MDPrincipale) return;
    try {
        // Both sides are compared in upper case, so the case in which a link stores the form name
        // does not matter.
        queryQBLink_ = MDPrincipale->DB2.query("SELECT * FROM querybuilder_links WHERE upper(form_name) = :form_name"
                                               " ORDER BY caption, querybuilder_name",
                                               {{"form_name", NomeForm().toUpper()}});
        azioneInterrogazioni_->setVisible(!queryQBLink_.isEmpty());
        for (int i = 0; i < queryQBLink_.rowCount(); ++i) {
            QAction* v = menuInterrogazioni->addAction(queryQBLink_.at(i, "caption").asString());
            v->setObjectName(QStringLiteral("btnInterrogazione%1").arg(i));
            v->setData(i);
            connect(v, &QAction::triggered, this, [this, i] { InterrogazioneClick(i); });
        }
    } catch (const std::exception&) {
        // A window opens even when its links cannot be read; the menu keeps
        // what it got (the exception log has the error).
    }
}

void TFormGestione::InterrogazioneClick(int riga) {
    // The index may come from any caller, so one outside the rows now held is ignored.
    if (riga < 0 || riga >= queryQBLink_.rowCount()) return;
    const auto servizio = registroFinestre().servizio<FirmaInterrogazione>(ServizioInterrogazione);
    if (!servizio) return;
    ParametriInterrogazione parametri;
    // Values are read from the controls at the click, so the query gets what the form shows now,
    // saved or not.
    for (const LegameFiltro& l : legamiFiltri(queryQBLink_.at(riga, "filters_form_link").asString()))
        parametri.append({l.parametro, ValoreComponente(l.componente)});
    try {
        servizio(this, queryQBLink_.at(riga, "querybuilder_name").asString(), parametri);
    } catch (const std::exception& e) {
        // These entries are not connected through riceviComando, so an error of the service is
        // shown here. EKvaError carries its own text; other exceptions give what() read as UTF-8.
        const auto* k = dynamic_cast<const EKvaError*>(&e);
        KvaMessageDialog::MostraMessaggio(k ? k->messaggio() : QString::fromUtf8(e.what()),
                                          QCoreApplication::applicationName(), -1, KvaMessageDialog::Ok, false, {});
    }
}

QString TFormGestione::ValoreComponente(const QString& nome) const {
    // A missing component leaves c null; every cast then fails and the result is an empty string.
    QObject* c = nome.isEmpty() ? nullptr : findChild<QObject*>(nome);
    if (auto* e = qobject_cast<QLineEdit*>(c)) return e->text();
    if (auto* d = qobject_cast<KvaEditData*>(c)) return d->testo();
    if (auto* d = qobject_cast<QDateTimeEdit*>(c)) return d->text();
    if (auto* l = qobject_cast<QLabel*>(c)) return l->text();
    // A look-up combo shows a description and holds the code.
    if (auto* cb = qobject_cast<QComboBox*>(c)) {
        const QVariant codice = cb->currentData();
        // With nothing selected, or an entry without a code, the result is empty and not the
        // description: an entry "Italia" holding "IT" gives "IT".
        return codice.isValid() ? codice.toString() : QString();
    }
    return {};
}

void TFormGestione::RegistraControlliAiuto(const QList<QWidget*>& Controlli) {
    for (QWidget* c : Controlli) {
        if (!c || controlliAiuto_.contains(c)) continue;
        controlliAiuto_ << c;
        c->installEventFilter(filtroAiuto_);
        // Qt delivers a click to the innermost widget, so the children need the filter too. Only
        // those present now get it; register a control after its children are built.
        for (QWidget* figlio : c->findChildren<QWidget*>()) figlio->installEventFilter(filtroAiuto_);
    }
}

bool TFormGestione::ModalitaAiuto() const { return KvaHelpButton->isChecked(); }

void TFormGestione::ImpostaModalitaAiuto(bool attiva) { KvaHelpButton->setChecked(attiva); }

bool TFormGestione::clickAiuto(QWidget* controllo, QEvent* evento) {
    if (!ModalitaAiuto()) return false;
    QWidget* registrato = nullptr;
    // Climbs from the clicked widget to the nearest registered one, so a click in a combo's editor
    // opens the help of the combo.
    for (QWidget* w = controllo; w && !registrato; w = w->parentWidget())
        if (controlliAiuto_.contains(w)) registrato = w;
    if (!registrato) return false;
    // The press never reaches the control, so its action does not run.
    if (evento->type() != QEvent::MouseButtonRelease) return true;
    // Help mode lasts until the release, so press and release are both swallowed. Unchecking the
    // button also restores the cursor.
    ImpostaModalitaAiuto(false);
    const QPoint dove = static_cast<QMouseEvent*>(evento)->globalPosition().toPoint();
    THelpTopicWindow::Apri(this, NomeForm(), registrato->objectName(), {}, dove.x(), dove.y());
    return true;
}

// This and the methods below pass straight on to barraTesto_, which the constructor has created,
// so a derived form can use them from its own constructor.
void TFormGestione::CollegaRichEdit(QTextEdit* Edit) { barraTesto_->CollegaRichEdit(Edit); }

void TFormGestione::CollegaRichEditComponenti(QObject* Componente) {
    barraTesto_->CollegaRichEditComponenti(Componente);
}

void TFormGestione::CollegaBarraTesto(QTextEdit* Edit) { barraTesto_->CollegaBarraTesto(Edit); }

void TFormGestione::NascondiBarraTesto() { barraTesto_->NascondiBarraTesto(); }

void TFormGestione::AggiornaBarraTesto() { barraTesto_->AggiornaBarraTesto(); }
