#include "core/EsecuzioneAttesa.h"
#include "core/TFormAttesa.h"
#include "core/TFormGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include <QMetaMethod>
#include <exception>
#include <optional>

TThExecWait::TThExecWait(QObject* parent) : QThread(parent) {
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TThExecWait::~TThExecWait() { wait(); }

void TThExecWait::ImpostaForm(TFormGestione* Form, const QString& Messaggio) {
    form_ = Form;
    messaggio_ = Messaggio;
}

void TThExecWait::ImpostaMetodo(const QString& NomeMetodo) { metodo_ = NomeMetodo; }

bool TThExecWait::InvocaMetodo(QObject* Oggetto, const QString& NomeMetodo) {
    if (!Oggetto) return false;
    const QMetaObject* mo = Oggetto->metaObject();
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Signal || m.access() != QMetaMethod::Public) continue;
        if (m.parameterCount() != 0) continue;
        if (QString::fromLatin1(m.name()).compare(NomeMetodo, Qt::CaseInsensitive) != 0) continue;
        // Direct: the method runs in the calling thread, whatever the object's affinity.
        return m.invoke(Oggetto, Qt::DirectConnection);
    }
    return false;
}

void TThExecWait::EseguiMetodo(QObject* Oggetto, const QString& NomeMetodo) { InvocaMetodo(Oggetto, NomeMetodo); }

void TThExecWait::suThreadPrincipale(const std::function<void()>& f) {
    std::exception_ptr errore;
    auto passo = [&f, &errore] {
        try {
            f();
        } catch (...) {
            errore = std::current_exception();
        }
    };
    // The object lives on the main thread, where it was created.
    if (QThread::currentThread() == thread())
        passo();
    else
        QMetaObject::invokeMethod(this, passo, Qt::BlockingQueuedConnection);
    if (errore) std::rethrow_exception(errore);
}

void TThExecWait::run() {
    try {
        suThreadPrincipale([this] { MostraAttesa(); });
        // Until the method ends, a statement from the main thread (a timer of
        // another window) is refused instead of sharing the connection.
        std::optional<Connection::UsoEsclusivo> uso;
        if (MDPrincipale) uso.emplace(MDPrincipale->DB2);
        EseguiMetodo(bersaglio_, metodo_);
    } catch (...) {
        // The operation's errors, a statement stopped by "Annulla" first of
        // all, end it quietly; the exception log has already recorded them.
    }
    passaggioFinale(&TThExecWait::ChiudiAttesa);
    passaggioFinale(&TThExecWait::AggiornaForm);
    passaggioFinale(&TThExecWait::RiabilitaForm);
}

void TThExecWait::passaggioFinale(void (TThExecWait::*passo)()) {
    try {
        suThreadPrincipale([this, passo] { (this->*passo)(); });
    } catch (...) {
        // Each closing step runs even when the one before failed: the form
        // must never stay disabled.
    }
}

void TThExecWait::MostraAttesa() {
    bersaglio_ = form_;
    if (!bersaglio_) return;
    // The registry's deferred load would use the connection from the main
    // thread while the worker holds it: it ends now, before the worker starts.
    if (TFrameRegistroSpalla* r = bersaglio_->AssociatedRegistroPrincipale) r->CompletaCaricamento();
    bersaglio_->setEnabled(false);
    QPointer<TFormGestione> form = form_;
    attesa_ = new TFormAttesa(messaggio_, [form] {
        if (form) form->InterrompiQuery();
    });
    attesa_->show();
    attesa_->raise();
}

void TThExecWait::ChiudiAttesa() {
    if (!attesa_) return;
    attesa_->close();
    delete attesa_.data();
}

void TThExecWait::AggiornaForm() {
    if (form_) EseguiMetodo(form_, QStringLiteral("refreshRegistroPrincipale"));
}

void TThExecWait::RiabilitaForm() {
    if (form_ && !form_->isEnabled()) form_->setEnabled(true);
}

TThExecWait* EseguiConAttesa(TFormGestione* Form, const QString& Messaggio, const QString& NomeMetodo) {
    auto* th = new TThExecWait;
    th->ImpostaForm(Form, Messaggio);
    th->ImpostaMetodo(NomeMetodo);
    th->start();
    return th;
}
