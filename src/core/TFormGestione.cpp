#include "core/TFormGestione.h"
#include "core/KvaMessageDialog.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTime>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace gestione;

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

    // FormCreate of the base.
    SetStato(fgInactive);
    SetDatiModificati(false);
    if (ModuloPrincipale::DebugMemo) {
        memoDebug->setFixedHeight(60);
        memoDebug->show();
    } else {
        memoDebug->hide();
    }
    if (Stili::flat()) dxBarManager1->setStyleSheet("QToolBar { border: 0px; }");

    resize(900, 650);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TFormGestione::~TFormGestione() = default;

void TFormGestione::creaBarra() {
    dxBarManager1 = new QToolBar("Gestione", this);
    dxBarManager1->setObjectName("dxBarManager1");
    dxBarManager1->setMovable(false);
    dxBarManager1->setFloatable(false);
    dxBarManager1->toggleViewAction()->setVisible(false);
    dxBarManager1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, dxBarManager1);
    addToolBarBreak();
    FormattazioneTesto = new QToolBar("FormattazioneTesto", this);
    FormattazioneTesto->setObjectName("FormattazioneTesto");
    FormattazioneTesto->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, FormattazioneTesto);
    FormattazioneTesto->hide();

    QStyle* st = style();
    auto azione = [&](const char* nome, const QString& testo, QStyle::StandardPixmap icona,
                      const std::function<void()>& gestore) {
        auto* a = new QAction(st->standardIcon(icona), testo, this);
        a->setObjectName(nome);
        a->setShortcut(QKeySequence::mnemonic(testo));
        connect(a, &QAction::triggered, this, [this, gestore] { riceviComando(gestore); });
        return a;
    };
    actNuovo = azione("actNuovo", "&Nuovo", QStyle::SP_FileIcon, [this] { actNuovoExecute(); });
    actSalva = azione("actSalva", "&Salva", QStyle::SP_DialogSaveButton, [this] { actSalvaExecute(); });
    actElimina = azione("actElimina", "&Elimina", QStyle::SP_TrashIcon, [this] { actEliminaExecute(); });
    actStampa = azione("actStampa", "&Stampa", QStyle::SP_FileDialogDetailedView, [this] { actStampaExecute(); });
    actEsci = azione("actEsci", "&Esci", QStyle::SP_DialogCloseButton, [this] { actEsciExecute(); });
    actAnnulla = azione("actAnnulla", "Annulla", QStyle::SP_DialogCancelButton, [this] { actAnnullaExecute(); });
    actAggiornaDati = new QAction("Aggiorna", this);
    actAggiornaDati->setObjectName("actAggiornaDati");
    connect(actAggiornaDati, &QAction::triggered, this, [this] { riceviComando([this] { AggiornaDati(); }); });
    addAction(actAggiornaDati);
    // The form sees the keys before its controls: F5 released in any of them refreshes.
    qApp->installEventFilter(this);

    auto pulsante = [&](QAction* a, const char* nome) {
        dxBarManager1->addAction(a);
        auto* b = qobject_cast<QToolButton*>(dxBarManager1->widgetForAction(a));
        b->setObjectName(nome);
        return b;
    };
    btnNuovo = pulsante(actNuovo, "btnNuovo");
    btnSalva = pulsante(actSalva, "btnSalva");
    btnElimina = pulsante(actElimina, "btnElimina");
    dxBarManager1->addSeparator();
    btnStampa = pulsante(actStampa, "btnStampa");
    dxBarManager1->addSeparator();
    btnAnnulla = pulsante(actAnnulla, "btnAnnulla");
    dxBarManager1->addSeparator();

    menuInterrogazioni = new QMenu("Interrogazioni", this);
    menuInterrogazioni->setObjectName("menuInterrogazioni");
    btnInterrogazioni = new QToolButton(dxBarManager1);
    btnInterrogazioni->setObjectName("btnInterrogazioni");
    btnInterrogazioni->setText("Interrogazioni");
    btnInterrogazioni->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    btnInterrogazioni->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnInterrogazioni->setPopupMode(QToolButton::InstantPopup);
    btnInterrogazioni->setMenu(menuInterrogazioni);
    dxBarManager1->addWidget(btnInterrogazioni)->setVisible(false);

    auto* spazio = new QWidget(dxBarManager1);
    spazio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    dxBarManager1->addWidget(spazio);
    btnEsci = pulsante(actEsci, "btnEsci");
}

// ---- state --------------------------------------------------------------------

void TFormGestione::applicaPulsanti(const PulsantiGestione& p) {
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
    std::optional<int> righe;
    if (AssociatedRegistroPrincipale) righe = AssociatedRegistroPrincipale->GetQueryRegistro().rowCount();
    applicaPulsanti(pulsantiPerStato(Value, righe));
    stato_ = Value;
}

void TFormGestione::SetDatiModificati(bool Value) {
    datiModificati_ = Value;
    actSalva->setEnabled(Value);
    setWindowTitle(didascaliaConMarcatore(windowTitle(), Value));
}

void TFormGestione::ImpostaInserimento(bool Value) {
    if (inserimento_ == Value) return;
    inserimento_ = Value;
    if (AssociatedRegistroPrincipale) AssociatedRegistroPrincipale->ImpostaRigaInserimento(Value);
    actNuovo->setEnabled(!Value);
}

int TFormGestione::ChiediConferma(int Operazione) {
    using namespace KvaMessageDialog;
    return MessaggioDlg(testoConferma(Operazione, windowTitle()), TipoConferma, Si | No | Annulla);
}

void TFormGestione::ImpostaDatiModificati() {
    // Nothing the form does while it is being set up is a change of the user.
    if (stato_ == fgInactive) return;
    SetDatiModificati(true);
    SetStato(fgInEdit);
}

// ---- the virtual operations ------------------------------------------------------

void TFormGestione::actSalvaExecute() { Salva(); }

void TFormGestione::Salva() {
    ConfermaControlloAttivo();
    salvaDati();
    SetDatiModificati(false);
    if (AssociatedRegistroPrincipale) AssociatedRegistroPrincipale->Abilita(true);
    inserimento_ = false;
}

void TFormGestione::ApriPerModifica(const ParametriGestione&) {}

void TFormGestione::ApriConParametri(const ParametriGestione&) { SetDatiModificati(false); }

void TFormGestione::ApriPerInserimento(const ParametriGestione&) {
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

void TFormGestione::DopoSalvataggio(const QVariant& chiave) {
    if (AssociatedRegistroPrincipale && !salvataggio_.campoChiave().isEmpty())
        AssociatedRegistroPrincipale->RicaricaEPosiziona(salvataggio_.campoChiave(), chiave);
}

void TFormGestione::salvaDati() {
    if (salvataggio_.vuoto()) throw EKvaError("Salvataggio non previsto per " + objectName());
    if (!MDPrincipale) throw EKvaError("Modulo dati non disponibile");
    const QVariant chiave = salvataggio_.salva(MDPrincipale->DB2);
    DopoSalvataggio(chiave);
    SetStato(fgIniziale);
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
    r->CompletaCaricamento();
    const int riga = registroSpalla::trova(r->GetQueryRegistro(), Campo, Valore);
    if (riga >= 0) r->FocalizzaRiga(riga);
}

void TFormGestione::RicaricaRecordCorrente() {
    if (AssociatedRegistroPrincipale && !AssociatedRegistroPrincipale->GetQueryRegistro().isEmpty())
        AssociatedRegistroPrincipale->CaricaDatiSuForm();
}

void TFormGestione::ConfermaControlloAttivo() {
    QWidget* w = focusWidget();
    if (!w || w == memoDebug) return;
    // What is being typed becomes the control's value before it is read.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->interpretText();
    if (auto* l = qobject_cast<QLineEdit*>(w)) emit l->editingFinished();
    const bool visibile = memoDebug->isVisible();
    memoDebug->setVisible(true);
    memoDebug->setFocus();
    w->setFocus();
    memoDebug->setVisible(visibile);
}

void TFormGestione::ForzaConfermaEdit() {
    QWidget* w = QApplication::focusWidget();
    try {
        if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->interpretText();
        if (auto* l = qobject_cast<QLineEdit*>(w)) emit l->editingFinished();
        const bool visibile = memoDebug->isVisible();
        memoDebug->setVisible(true);
        memoDebug->setFocus();
        QCoreApplication::processEvents();
        memoDebug->setVisible(visibile);
        if (w) w->setFocus();
    } catch (...) {
    }
}

void TFormGestione::InterrompiQuery() {
    if (MDPrincipale) MDPrincipale->AnnullaQueryInCorso();
}

void TFormGestione::ScriviDebug(const QString& Messaggio) {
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
    if (inserimento_) return false;
    SetDatiModificati(false);
    if (AssociatedRegistroPrincipale) AssociatedRegistroPrincipale->Abilita(false);
    ImpostaInserimento(true);
    return true;
}

bool TFormGestione::actEliminaExecute() {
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
    return true;
}

void TFormGestione::actEsciExecute() { close(); }

void TFormGestione::actAnnullaExecute() {
    ImpostaInserimento(false);
    AnnullaModifiche();
}

// ---- closing -----------------------------------------------------------------------

bool TFormGestione::FormCloseQuery() {
    using namespace KvaMessageDialog;
    if (!datiModificati_) return true;
    const int risposta = ChiediConferma(ConfermaSalvataggio);
    if (risposta == EsitoSi) {
        if (!eseguiProtetto([this] { actSalvaExecute(); })) return false;
    } else if (risposta == EsitoNo) {
        try {
            actAnnullaExecute();
        } catch (const EKvaError& e) {
            MessaggioDlg(e.messaggio(), TipoErrore, Ok);
        } catch (const std::exception& e) {
            MessaggioDlg(QString::fromUtf8(e.what()), TipoErrore, Ok);
        }
    }
    return risposta != EsitoAnnulla;
}

void TFormGestione::closeEvent(QCloseEvent* evento) {
    if (!FormCloseQuery()) {
        evento->ignore();
        return;
    }
    evento->accept();
}

bool TFormGestione::eventFilter(QObject* oggetto, QEvent* evento) {
    if (evento->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F5 &&
        !static_cast<QKeyEvent*>(evento)->isAutoRepeat()) {
        auto* w = qobject_cast<QWidget*>(oggetto);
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
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
        return false;
    }
}
