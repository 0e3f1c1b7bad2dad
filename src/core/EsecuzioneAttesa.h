#pragma once
#include <QPointer>
#include <QString>
#include <QThread>
#include <functional>

class TFormAttesa;
class TFormGestione;

// Runs one long operation of a management form on a worker thread, behind
// the wait window. The operation is a parameterless method of the form named
// as text (a Q_INVOKABLE or a slot; the name is compared without regard to
// case); a form that takes part also has a parameterless
// `refreshRegistroPrincipale` that shows the new data.
//
// The operation uses the one connection MDPrincipale->DB2 while the form is
// disabled and the application-modal wait window keeps the other windows from
// taking input (so from starting work on the connection). It must touch no
// widget: everything that changes windows happens on the main thread, handed
// over by the thread, which waits for each hand-over.
//
// Timers of other windows keep running: a window that reads the database on
// a timer must skip its turn while a form works behind the wait window (the
// form's own registry finishes its deferred load before the worker starts).
// The form must stay open until the operation has ended.
//
// After the operation, whatever its outcome: the wait window closes, then
// `refreshRegistroPrincipale` runs on the main thread, then the form is
// enabled again. Errors of the operation (a statement stopped by "Annulla"
// among them) show nothing; the exception log records them.
//
// One object per call; it runs once and frees itself when it has finished.
class TThExecWait : public QThread {
    Q_OBJECT
public:
    explicit TThExecWait(QObject* parent = nullptr);
    ~TThExecWait() override;

    // Before start().
    void ImpostaForm(TFormGestione* Form, const QString& Messaggio);
    void ImpostaMetodo(const QString& NomeMetodo);

    // Calls the method `NomeMetodo` of `Oggetto` in the calling thread; nothing
    // when there is none. The one step a descendant extends.
    virtual void EseguiMetodo(QObject* Oggetto, const QString& NomeMetodo);

    // The parameterless invokable method or slot of that name (any case);
    // false when the object has none. Errors of the method reach the caller.
    static bool InvocaMetodo(QObject* Oggetto, const QString& NomeMetodo);

protected:
    void run() override;
    // Runs `f` on the main thread and waits for it; an error of `f` is raised
    // again here. Called on the main thread, it runs `f` at once.
    void suThreadPrincipale(const std::function<void()>& f);

private:
    void MostraAttesa();
    void ChiudiAttesa();
    void AggiornaForm();
    void RiabilitaForm();
    void passaggioFinale(void (TThExecWait::*passo)());

    QPointer<TFormGestione> form_;
    TFormGestione* bersaglio_ = nullptr;   // the form, as the worker calls it
    QString messaggio_;
    QString metodo_;
    QPointer<TFormAttesa> attesa_;
};

// Starts `NomeMetodo` of `Form` behind a wait window showing `Messaggio` and
// returns at once: the caller's code goes on while the operation runs. The
// thread object frees itself when done (watch it with a QPointer).
TThExecWait* EseguiConAttesa(TFormGestione* Form, const QString& Messaggio, const QString& NomeMetodo);
