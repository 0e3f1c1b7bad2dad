#pragma once
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <any>
#include <functional>

// The windows, frames and services of every subsystem, by name. A subsystem
// registers what it offers in one function that main() calls at start-up
// (`registraFinestreAnagrafiche()` and so on); a caller of another subsystem
// asks for it by name and never includes its header. What is not registered
// yet gives nullptr or an empty function: the caller hides its button.
//
//     registroFinestre().registraFinestra("TFormClienti",
//         [](QWidget* owner) { return new TFormClienti(owner); }, Apertura::A);
//     registroFinestre().apri("TFormClienti", this);
//
// A later registration under the same name replaces the earlier one, so a
// stand-in registered by a lower subsystem (or by a test) gives way to the
// real thing.

// How a window opens once created.
enum class Apertura {
    A,   // shown, then its ApriDaRegistro() (a Q_INVOKABLE) loads the focused record of its registry
    B,   // the window shows itself; shown here when it did not
    S,   // shown, not modal
    M,   // shown modally (QDialog::exec for a dialog, application-modal otherwise)
    X,   // the factory runs the whole sequence itself; nothing is done after it
    Predefinita,   // as the registry entry says (only as an argument of apri)
};

class RegistroFinestre {
public:
    // Creates the window with its owner (the window that opens it; nullptr =
    // owned by the application).
    using Fabbrica = std::function<QWidget*(QWidget* owner)>;
    // Creates a frame inside `parent`.
    using FabbricaFrame = std::function<QWidget*(QWidget* parent)>;

    static const QString MessaggioFormAperta;   // "Attenzione!\rForm già aperta"

    // ---- windows ----
    void registraFinestra(const QString& classe, Fabbrica fabbrica, Apertura apertura = Apertura::S);
    // Only one open window of the class at a time: a second opening is refused
    // with `messaggio` (type Errore, Ok). The rule belongs to the class name and
    // stays when its factory is registered or replaced later.
    void impostaIstanzaUnica(const QString& classe, const QString& messaggio = MessaggioFormAperta);
    bool istanzaUnica(const QString& classe) const { return istanzaUnica_.contains(classe); }
    bool haFinestra(const QString& classe) const;
    // The names of every registered window, in alphabetical order.
    QStringList finestre() const;
    // The factory alone: a new window, not shown; nullptr when not registered.
    QWidget* crea(const QString& classe, QWidget* owner) const;
    // Creates and opens the window as `apertura` (or the entry) says. nullptr
    // when not registered, or when the single-instance rule refused it (the
    // message has been shown). Errors of the window's creation or opening reach
    // the caller.
    QWidget* apri(const QString& classe, QWidget* owner, Apertura apertura = Apertura::Predefinita);
    // The open windows created by the registry under that name (not closed, not destroyed). Only shown
    // windows count: a closed one stays alive, hidden, until its deferred delete, and a window created
    // hidden is shown by the same call that created it.
    QList<QWidget*> aperte(const QString& classe) const;

    // ---- frames embedded in other windows ----
    void registraFrame(const QString& nome, FabbricaFrame fabbrica);
    bool haFrame(const QString& nome) const;
    QWidget* creaFrame(const QString& nome, QWidget* parent) const;

    // ---- services: a typed function under a name ----
    template <class Firma>
    void registraServizio(const QString& nome, std::function<Firma> servizio) {
        servizi_.insert(nome, std::any(std::move(servizio)));
    }
    bool haServizio(const QString& nome) const { return servizi_.contains(nome); }
    // Empty when not registered, or registered with another signature.
    template <class Firma>
    std::function<Firma> servizio(const QString& nome) const {
        const auto it = servizi_.constFind(nome);
        if (it == servizi_.constEnd()) return {};
        if (const auto* f = std::any_cast<std::function<Firma>>(&*it)) return *f;
        segnalaFirmaErrata(nome);
        return {};
    }

    // Forget one name (window, frame and service) or everything (tests).
    void rimuovi(const QString& nome);
    void azzera();

private:
    static void segnalaFirmaErrata(const QString& nome);

    struct Finestra {
        Fabbrica fabbrica;
        Apertura apertura = Apertura::S;
    };
    QHash<QString, Finestra> finestre_;
    QHash<QString, QString> istanzaUnica_;   // class -> refusal message
    QHash<QString, FabbricaFrame> frame_;
    QHash<QString, std::any> servizi_;
    QHash<QString, QList<QPointer<QWidget>>> istanze_;
};

// The one registry of the process.
RegistroFinestre& registroFinestre();

// The core's own windows and services; main() calls it at start-up, before
// the registration functions of the other subsystems.
void registraFinestreCore();
